#include "plot/PostScriptPlotWriter.h"

#include "platform/ProgramName.h"
#include "plot/PlotPage.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/PostScriptProlog.h"
#include "shell/ValueRestorer.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double POINTS_PER_PLOT_UNIT = 0.07086614173228346;  // 72 / 1016
constexpr int ITEMS_PER_LINE = 5;

// The path of moveto and lineto items, five to a line, stroked and begun
// again before it grows too long.
class PostScriptEmitter : public PlotEmitter {
public:
    PostScriptEmitter(const PlotView& view, TextOutputFile& file) : view_(view), file_(file) {}

    // Strokes what was drawn, sets colour (black on a device without colour)
    // and width, and starts a new path.
    void SetUpPen() override
    {
        RgbColor color;
        view_.PenColor(color, view_.currentPen - 1);
        file_.PutString("\ns\nColor {");
        PutColorFractions(file_, color);
        file_.PutString("} {0.0 0.0 0.0} ifelse setrgbcolor\n");
        // The width in plotter units.
        file_.PutInt(globalSettings.thinLines ? 1 : SaturateToInt(std::trunc(view_.PenWidthMm() * PLOT_UNITS_PER_MM)));
        file_.PutString(". setlinewidth\ns n\n");
        pathItems_ = 0;
        pathSegments_ = 0;
    }

    // A zero-length line, which the round caps turn into a dot.
    void Point(const IntPoint& p, int) override
    {
        PutItem(p, " m");
        PutItem(p, " l");
        if (pathSegments_ > POSTSCRIPT_PATH_ITEMS) {
            file_.PutString("\ns n\n");
            pathItems_ = 0;
            pathSegments_ = 0;
        }
    }

    void Segment(const IntPoint& start, const IntPoint& end, bool continuing) override
    {
        if (!continuing)
            PutItem(start, " m");
        PutItem(end, " l");
        if (pathSegments_ > POSTSCRIPT_PATH_ITEMS) {
            // Stroked and begun again at the end reached, so the line goes on.
            file_.PutString("\ns n\n");
            file_.PutIntPair(end);
            file_.PutString(" m ");
            pathItems_ = 1;
            // The moveto is in the new path: counted, a path holds at most
            // two items beyond the limit however the records break.
            pathSegments_ = 1;
        }
    }

private:
    void PutItem(const IntPoint& p, const char* op)
    {
        file_.PutIntPair(p);
        file_.PutString(op);
        ++pathSegments_;
        if (++pathItems_ >= ITEMS_PER_LINE) {
            file_.PutChar('\n');
            pathItems_ = 0;
        } else {
            file_.PutChar(' ');
        }
    }

    const PlotView& view_;
    TextOutputFile& file_;
    int pathItems_ = 0;     // items on the current output line
    int pathSegments_ = 0;  // items in the current path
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
    ValueRestorer<uint8_t> savedPenOne(globalSettings.hpgl2PenEnabled[0]);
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
