#include "plot/PostScriptPlotWriter.h"

#include "platform/ProgramName.h"
#include "plot/PlotPage.h"
#include "plot/PlotPathEmitter.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/PostScriptProlog.h"

#include <cmath>
#include <cstdint>

namespace {

// The pen set-ups and points of PostScript; the path is the shared one.
class PostScriptEmitter : public PlotPathEmitter {
public:
    PostScriptEmitter(const PlotView& view, TextOutputFile& file) : PlotPathEmitter(file, "\ns n\n"), view_(view) {}

    // Strokes what was drawn, sets colour (black on a device without colour)
    // and width, and starts a new path.
    void SetUpPen() override
    {
        RgbColor color;
        view_.PaperPenColor(color, view_.currentPen - 1);
        file_.PutString("\ns\nColor {");
        PutColorFractions(file_, color);
        file_.PutString("} {0.0 0.0 0.0} ifelse setrgbcolor\n");
        // The width in plotter units.
        file_.PutInt(globalSettings.thinLines ? 1 : SaturateToInt(std::trunc(view_.PenWidthMm() * PLOT_UNITS_PER_MM)));
        file_.PutString(". setlinewidth\ns n\n");
        StartPath();
    }

private:
    void PutPoint(const IntPoint& p) override { file_.PutIntPair(p); }

    const PlotView& view_;
};

// Up to and including the %%Creator line; EPS marks itself so that placing
// programs honour its bounding box.
void PutTitleLines(TextOutputFile& file, bool eps)
{
    file.PutString(eps ? "%!PS-Adobe-2.0 EPSF-2.0\n" : "%!PS-Adobe-2.0 PSF-2.0\n");
    file.PutString("%%Title:\t  Converted from HPGL file\n%%Creator:\t  ");
    file.PutString(PROGRAM_VERSION_TEXT);
    file.PutChar('\n');
}

// From %%EndComments to pathbbox: the short names, round joins and caps,
// the colour test, the drawing's size, and the device's box on the stack.
void PutProlog(TextOutputFile& file, int64_t dwgX, int64_t dwgY)
{
    file.PutString("%%EndComments\n"
                   "/m /moveto load def\n"
                   "/l /lineto load def\n"
                   "/s /stroke load def\n"
                   "/n /newpath load def\n"
                   "1 setlinejoin\n"
                   "1 setlinecap\n"
                   "1 setmiterlimit\n"
                   "/Color systemdict /colorimage known {true} {false} ifelse def\n"
                   "gsave\n"
                   "/DwgX ");
    file.PutInt64(dwgX);
    file.PutString(" def\n/DwgY ");
    file.PutInt64(dwgY);
    file.PutString(" def\n"
                   "1.0 1.0 1.0 setrgbcolor\n"
                   "0 0 m\n"
                   "clippath\n"
                   "pathbbox\n");
}

// The drawing's lower left corner to the origin; no line break, the first
// pen set-up begins with one.
void PutOriginShift(TextOutputFile& file, const Box2i& box)
{
    file.PutInt64(-int64_t{box.xmin});
    file.PutChar(' ');
    file.PutInt64(-int64_t{box.ymin});
    file.PutString(" translate");
}

// Fitted to the device's imageable area, centred, turned by 90 degrees when
// the drawing and the device differ in orientation.
void PutPostScriptHeader(TextOutputFile& file, const Box2i& box, int64_t dwgX, int64_t dwgY)
{
    PutTitleLines(file, false);
    PutProlog(file, dwgX, dwgY);
    file.PutString(POSTSCRIPT_FIT_TO_DEVICE);
    PutOriginShift(file, box);
}

// The bounding box is the device box: no turn and no centring. The four
// numbers pathbbox leaves stay on the stack.
void PutEpsHeader(TextOutputFile& file, const Box2i& box, int64_t dwgX, int64_t dwgY)
{
    const double pointsPerUnit = globalSettings.plotScale * POINTS_PER_PLOT_UNIT;
    const int boxWidth = SaturateToInt(std::trunc(static_cast<double>(dwgX) * pointsPerUnit));
    const int boxHeight = SaturateToInt(std::trunc(static_cast<double>(dwgY) * pointsPerUnit));
    PutTitleLines(file, true);
    file.PutString("%%BoundingBox:  0 0 ");
    file.PutInt(boxWidth);
    file.PutChar(' ');
    file.PutInt(boxHeight);
    file.PutChar('\n');
    PutProlog(file, dwgX, dwgY);
    file.PutString("/Ymax ");
    file.PutInt(boxHeight);
    file.PutString(" def /Xmax ");
    file.PutInt(boxWidth);
    file.PutString(" def /Ymin 0 def /Xmin 0 def\n"
                   "/DeviceX Xmax Xmin sub def\n"
                   "/DeviceY Ymax Ymin sub def\n"
                   "/ScaleX DeviceX DwgX div def\n"
                   "/ScaleY DeviceY DwgY div def\n"
                   "/Scale ScaleX ScaleY le {ScaleX} {ScaleY} ifelse def\n"
                   "Scale Scale scale\n");
    PutOriginShift(file, box);
}

// The current page only, as PostScript or as EPS.
void WritePage(PlotView& view, const std::string& path, bool eps)
{
    PlotWriterFrame frame(view);
    PlotPage* page = frame.PageToWrite();
    if (!page)
        return;
    frame.SetOutputBox();
    frame.SetUpPage(*page);
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        // Boxes reach +-2^30 plus the pen margins: sizes in 64 bits.
        const Box2i& box = view.outputBox;
        const int64_t dwgX = int64_t{box.xmax} - box.xmin + 1;
        const int64_t dwgY = int64_t{box.ymax} - box.ymin + 1;
        if (eps)
            PutEpsHeader(file, box, dwgX, dwgY);
        else
            PutPostScriptHeader(file, box, dwgX, dwgY);
        PostScriptEmitter emitter(view, file);
        frame.WalkDrawing(*page, emitter);
        if (frame.HasMarkup(*page, true))
            frame.WalkMarkup(*page, emitter);
        file.PutString("\ns\nshowpage\n");
    });
}

}  // namespace

void PlotView::WritePostScript(const std::string& path)
{
    WritePage(*this, path, false);
}

void PlotView::WriteEps(const std::string& path)
{
    WritePage(*this, path, true);
}
