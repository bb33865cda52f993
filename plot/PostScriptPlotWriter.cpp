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

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The line width the set-up writes, in plotter units.
int LineWidthUnits(const PlotView& view)
{
    return globalSettings.thinLines ? 1 : SaturateToInt(std::trunc(view.PenWidthMm() * PLOT_UNITS_PER_MM));
}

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
        file_.PutInt(LineWidthUnits(view_));
        file_.PutString(". setlinewidth\ns n\n");
        StartPath();
    }

private:
    void PutPoint(const IntPoint& p) override { file_.PutIntPair(p); }

    const PlotView& view_;
};

// Interpreters may ink part of a device pixel beyond the exact outline of a
// stroke: the ink box keeps this much more on each side.
constexpr double INK_SLACK_POINTS = 0.05;

// What the walk strokes, as a box in plotter units: every point and segment
// end widened by half the line width in force, rounded up to whole units,
// and by the slack. Round caps and joins keep the ink within it.
class InkBoxEmitter : public PlotEmitter {
public:
    InkBoxEmitter(const PlotView& view, double pointsPerUnit) : view_(view)
    {
        if (pointsPerUnit > 0.0)
            slack_ = std::max(1, SaturateToInt(std::ceil(INK_SLACK_POINTS / pointsPerUnit)));
    }

    // False when nothing was stroked.
    bool Box(Box2i& out) const
    {
        if (low_[0] > high_[0])
            return false;
        out = Box2i{ClampToInt(low_[0]), ClampToInt(high_[0]), ClampToInt(low_[1]), ClampToInt(high_[1])};
        return true;
    }

    void SetUpPen() override
    {
        // A width of 0 is the device's thinnest line: still a unit of ink.
        reach_ = std::max<int64_t>(1, (int64_t{LineWidthUnits(view_)} + 1) / 2) + slack_;
    }
    void Point(const IntPoint& p, int) override { Add(p); }
    void Segment(const IntPoint& start, const IntPoint& end, bool) override
    {
        Add(start);
        Add(end);
    }

private:
    void Add(const IntPoint& p)
    {
        const int64_t at[2] = {p.x, p.y};
        for (int axis = 0; axis < 2; ++axis) {
            low_[axis] = std::min(low_[axis], at[axis] - reach_);
            high_[axis] = std::max(high_[axis], at[axis] + reach_);
        }
    }

    const PlotView& view_;
    int64_t slack_ = 1;
    int64_t reach_ = 2;  // set by every pen set-up before a record
    int64_t low_[2] = {INT64_MAX, INT64_MAX};
    int64_t high_[2] = {INT64_MIN, INT64_MIN};
};

// The ink of the page as the walk will stroke it; the output box when no
// pen draws. The walk's pen state is set up again for the real pass.
Box2i InkBox(PlotView& view, PlotWriterFrame& frame, const PlotPage& page)
{
    InkBoxEmitter ink(view, globalSettings.plotScale * POINTS_PER_PLOT_UNIT);
    frame.WalkDrawing(page, ink);
    if (frame.HasMarkup(page, true))
        frame.WalkMarkup(page, ink);
    frame.SetUpPage(page);
    Box2i box = view.outputBox;
    ink.Box(box);
    return box;
}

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

// The bounding box is the device box: no turn and no centring. It holds
// the stroked ink, rounded outward to whole points, and the drawing is
// scaled to fill it. The four numbers pathbbox leaves stay on the stack.
void PutEpsHeader(TextOutputFile& file, const Box2i& ink)
{
    // At least a unit: with no ink the box is the window, which may be flat.
    const int64_t dwgX = std::max<int64_t>(1, int64_t{ink.xmax} - ink.xmin);
    const int64_t dwgY = std::max<int64_t>(1, int64_t{ink.ymax} - ink.ymin);
    const double pointsPerUnit = globalSettings.plotScale * POINTS_PER_PLOT_UNIT;
    // At least a point each way, so that the drawing's scale is never 0.
    const auto points = [&](int64_t units) {
        return std::max(1, SaturateToInt(std::ceil(static_cast<double>(units) * pointsPerUnit)));
    };
    const int boxWidth = points(dwgX);
    const int boxHeight = points(dwgY);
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
    PutOriginShift(file, ink);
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
    const Box2i ink = eps ? InkBox(view, frame, *page) : Box2i{};
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        if (eps) {
            PutEpsHeader(file, ink);
        } else {
            // Boxes reach +-2^30 plus the pen margins: sizes in 64 bits.
            const Box2i& box = view.outputBox;
            PutPostScriptHeader(file, box, int64_t{box.xmax} - box.xmin + 1, int64_t{box.ymax} - box.ymin + 1);
        }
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
