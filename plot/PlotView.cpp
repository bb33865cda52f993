/*
 * Converts between plot units and screen pixels under four rotations, and settles the colour,
 * width and enabled state of pens. FitToScreen derives the scales from extents, rotation and
 * screenRect, and the conversions in both directions read these same fields, so a change to one of
 * them calls for a new fit. The fit also writes the narrowed rectangle back into screenRect, so
 * the whole target has to be set again before the next one. PlotFittingKeeper puts the fitting
 * back after a temporary one.
 */
#include "plot/PlotView.h"

#include "platform/ZafColors.h"
#include "plot/HpglReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

#include <algorithm>
#include <cmath>

namespace {

// Default colours of pens 1 to 8, repeated for the pens above.
constexpr RgbColor DEFAULT_PEN_COLORS[8] = {
    {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

uint8_t ColorByte(int level)
{
    // Clamped before the cast, which would otherwise wrap: a level of 300 gives 255, not 44.
    return static_cast<uint8_t>(std::clamp(level, 0, 255));
}

// A rounded pixel offset from the origin, kept within the screen bound.
int ScreenCoordinate(double offset, int origin, int limit)
{
    const int pixel = SaturateToInt(std::trunc(offset + 0.5) + origin);
    return std::clamp(pixel, -limit, limit);
}

// Pixels back to plot units from the origin; a zero scale (an empty target)
// maps everything onto the origin rather than divide by it.
int64_t PlotOffset(int pixel, int origin, double scale)
{
    if (scale == 0.0)
        return 0;
    // Saturated to int but returned in 64 bits, so ScreenToPlot can add an extent edge without
    // overflow.
    return SaturateToInt(std::trunc((static_cast<double>(pixel) - origin) / scale + 0.5));
}

// The scaled offset of a plot point from the screen origin, in doubles:
// plot coordinates reach 2^30, so their differences do not fit an int.
Vec2d ScaledOffset(const PlotView& view, int x, int y)
{
    const Box2i& e = view.extents;
    const double px = x;
    const double py = y;
    double rx = px - e.xmin;
    double ry = py - e.ymin;
    // At 90 degrees plot y runs along the columns, backwards: with ymax 100, a y of 100 has column
    // offset 0 and a y of 30 has 70, before scaling.
    switch (view.rotation) {
    case 90:
        rx = e.ymax - py;
        ry = px - e.xmin;
        break;
    case 180:
        rx = e.xmax - px;
        ry = e.ymax - py;
        break;
    case 270:
        rx = py - e.ymin;
        ry = e.xmax - px;
        break;
    default:
        break;
    }
    return Vec2d{rx * view.screenScaleX, ry * view.screenScaleY};
}

}  // namespace

PlotView::PlotView() : SelectionView(true) {}

PlotView::~PlotView()
{
    // A file a writer left open is unfinished: the old file stays.
    outputFile.CloseQuietly();
    ReleasePen();
    ClearDirty();
}

// Drops a drag in progress and the grabbed handle before the base class marks the view; the result
// is false in every case.
bool PlotView::MarkDirty()
{
    dragging = false;
    grabbedHandle = -1;
    ScrolledView::MarkDirty();
    return false;
}

PlotPage* PlotView::CurrentPage() const
{
    return reader ? reader->currentPage : nullptr;
}

// Neither rounded nor held within screenLimit, unlike PlotToScreen.
void PlotView::PlotToScreenExact(Vec2d& out, int x, int y) const
{
    const Vec2d offset = ScaledOffset(*this, x, y);
    out.x = offset.x + screenRect.left;
    out.y = offset.y + screenRect.bottom;
}

void PlotView::PlotToScreen(IntPoint& out, int x, int y) const
{
    // Rounded as an offset, before the origin is added.
    const Vec2d offset = ScaledOffset(*this, x, y);
    out.x = ScreenCoordinate(offset.x, screenRect.left, screenLimit);
    out.y = ScreenCoordinate(offset.y, screenRect.bottom, screenLimit);
}

void PlotView::ScreenToPlot(IntPoint& out, int x, int y) const
{
    const int64_t c = PlotOffset(x, screenRect.left, screenScaleX);
    const int64_t r = PlotOffset(y, screenRect.bottom, screenScaleY);
    int64_t px = extents.xmin + c;
    int64_t py = extents.ymin + r;
    // The inverse of ScaledOffset, with c counted along the columns and r along the rows. At 90
    // degrees the column offset was ymax - y, so y comes back as ymax - c.
    switch (rotation) {
    case 90:
        px = extents.xmin + r;
        py = extents.ymax - c;
        break;
    case 180:
        px = extents.xmax - c;
        py = extents.ymax - r;
        break;
    case 270:
        px = extents.xmax - r;
        py = extents.ymin + c;
        break;
    default:
        break;
    }
    out.x = ClampToInt(px);
    out.y = ClampToInt(py);
}

void PlotView::PlotToScreenRect(Box2i& out, const Box2i& in) const
{
    // Two opposite corners are enough, because quarter turns keep the sides parallel to the axes.
    // Which corner has the smaller coordinates depends on the rotation, so the box is rebuilt from
    // both points.
    IntPoint a;
    IntPoint b;
    PlotToScreen(a, in.xmin, in.ymin);
    PlotToScreen(b, in.xmax, in.ymax);
    out.SetFromPoints(a, b);
}

void PlotView::ScreenToPlotRect(Box2i& out, const Box2i& in) const
{
    IntPoint a;
    IntPoint b;
    ScreenToPlot(a, in.xmin, in.ymin);
    ScreenToPlot(b, in.xmax, in.ymax);
    out.SetFromPoints(a, b);
}

void PlotView::FitToScreen()
{
    // A copy, because screenRect is narrowed below while clipBox at the end still needs the whole
    // target.
    const PlotScreenRect target = screenRect;
    const double dxs = static_cast<double>(target.right) - target.left;
    const double dys = static_cast<double>(target.top) - target.bottom;
    double rawW = static_cast<double>(extents.xmax) - extents.xmin;
    double rawH = static_cast<double>(extents.ymax) - extents.ymin;
    if (rotation == 90 || rotation == 270)
        std::swap(rawW, rawH);
    // Fitted as at least 1 mm on each axis: a page that is a lone dot (its
    // box one pen width wide) keeps the dot's size instead of filling the target.
    const double pw = std::max(rawW, PLOT_MIN_FIT_EXTENT);
    const double ph = std::max(rawH, PLOT_MIN_FIT_EXTENT);

    if (dxs == 0.0 || dys == 0.0) {
        // An empty target: nothing is drawn into it.
        screenScaleX = 0.0;
        screenScaleY = 0.0;
    } else {
        const double rp = pw / ph;
        const double rs = dxs / dys;
        // Carries the sign of a target whose top is below its bottom in value. With dxs 1000, dys
        // -500 and a square plot, the spare is 1000 - (-1 * 1 * -500) = 500, so 250 columns go on
        // each side; without the sign it would come out as 1500.
        const double s = rs > 0.0 ? 1.0 : -1.0;
        if (std::fabs(rs) > std::fabs(rp)) {
            // Too wide: half the spare columns on each side.
            const int64_t a = SaturateToInt(std::round((dxs - s * std::fabs(rp) * dys) / 2));
            screenRect.left = ClampToInt(target.left + a);
            screenRect.right = ClampToInt(target.right - a);
            // Taken from the rounded edges, so that the fitted extent ends on the rectangle's own
            // columns.
            screenScaleX = (static_cast<double>(screenRect.right) - screenRect.left) / pw;
            screenScaleY = dys / ph;
        } else {
            // Too tall or exact: half the spare rows above and below.
            const int64_t a = SaturateToInt(std::round((dys - s * dxs / std::fabs(rp)) / 2));
            screenRect.bottom = ClampToInt(target.bottom + a);
            screenRect.top = ClampToInt(target.top - a);
            screenScaleX = dxs / pw;
            screenScaleY = (static_cast<double>(screenRect.top) - screenRect.bottom) / ph;
        }
        // The plot in the middle of its widened extent.
        const int64_t cx = SaturateToInt(std::round((pw - rawW) / 2 * screenScaleX));
        const int64_t cy = SaturateToInt(std::round((ph - rawH) / 2 * screenScaleY));
        // The scales stay; only the rectangle shrinks, so that xmin still maps to its left edge.
        // With pw 40, rawW 20 and 10 pixels a unit, each side moves in by 100 and the plot keeps
        // 200 of 400 columns. Nothing moves on an axis that was not widened.
        screenRect.left = ClampToInt(screenRect.left + cx);
        screenRect.right = ClampToInt(screenRect.right - cx);
        screenRect.bottom = ClampToInt(screenRect.bottom + cy);
        screenRect.top = ClampToInt(screenRect.top - cy);
    }
    // Both boxes come last, since the conversion reads the final rectangle and scales. clipBox
    // covers the whole target, the spare margins included.
    ScreenToPlotRect(windowBox, screenClip);
    ScreenToPlotRect(clipBox, Box2i{target.left, target.right, target.bottom, target.top});
}

void PlotView::RotatePoint(IntPoint& p) const
{
    // Copied first, as p.x is overwritten before p.y is computed from it. The turn is about the
    // origin, without the extents: at 90 degrees (3, 1) becomes (-1, 3).
    const IntPoint q = p;
    switch (rotation) {
    case 90:
        p.x = -q.y;
        p.y = q.x;
        break;
    case 180:
        p.x = -q.x;
        p.y = -q.y;
        break;
    case 270:
        p.x = q.y;
        p.y = -q.x;
        break;
    default:
        break;
    }
}

RgbColor PlotView::DefaultPenColor(int pen)
{
    // Pen 9 takes the colour of pen 1. The added 8 keeps the index from going negative: pen 0
    // gives -1, then 7.
    return DEFAULT_PEN_COLORS[((pen - 1) % 8 + 8) % 8];
}

void PlotView::DefinePenColor(const DisplayListRecord& record)
{
    const int pen = record.Pen();
    // Pen 0 stands for the whole table. It also leaves no pen current, so PenWidthMm falls back to
    // 0.35 unless a width word is set.
    if (pen == 0) {
        for (int k = 1; k <= PLOT_PEN_COUNT; ++k)
            penColors[k - 1] = DefaultPenColor(k);
        currentPen = 0;
        emittedPen = 0;
        return;
    }
    // Operands reach 0xFFFF; the table holds 256 pens.
    if (pen > PLOT_PEN_COUNT || record.dataCount < 1)
        return;
    if (record.IsDefaultColor()) {
        penColors[pen - 1] = DefaultPenColor(pen);
        return;
    }
    // A record with too few values for a colour leaves the pen as it was.
    if (record.dataCount < 3)
        return;
    penColors[pen - 1] = RgbColor{ColorByte(record.Red()), ColorByte(record.Green()), ColorByte(record.Blue())};
    emittedPen = 0;
}

bool PlotView::IsPenEnabled(int pen) const
{
    if (pen < 1)
        return false;
    // The flag chooses between two settings tables, both indexed by pen - 1; a pen beyond the
    // chosen table counts as disabled.
    if (hpgl2Pens)
        return pen <= PLOT_PEN_COUNT && globalSettings.hpgl2PenEnabled[pen - 1] != 0;
    return pen <= static_cast<int>(globalSettings.hpglPenEnabled.size()) && globalSettings.hpglPenEnabled[pen - 1] != 0;
}

void PlotView::PenColor(RgbColor& out, int index) const
{
    // The index starts at 0, whereas IsPenEnabled takes the pen number itself. An index outside
    // the table gives black.
    const int pen = index + 1;
    RgbColor color = RgbColor::Black;
    if (hpgl2Pens) {
        if (pen >= 1 && pen <= PLOT_PEN_COUNT)
            color = penColors[pen - 1];
    } else if (pen >= 1 && pen <= static_cast<int>(globalSettings.hpglPenColorKeys.size())) {
        color = PaletteColor(globalSettings.hpglPenColorKeys[pen - 1]);
    }
    switch (globalSettings.colorMode) {
    case COLOR_MODE_MONOCHROME:
        out = RgbColor::Black;
        break;
    case COLOR_MODE_GREY: {
        const uint8_t level = ColorByte(Luminance(color.red, color.green, color.blue));
        out = RgbColor{level, level, level};
        break;
    }
    default:
        out = color;
        break;
    }
}

void PlotView::PaperPenColor(RgbColor& out, int index) const
{
    RgbColor color;
    PenColor(color, index);
    // PenColor has already applied the colour mode, so the contrast with white is judged on the
    // converted colour.
    out = ContrastingPenColor(ZAF_CLR_WHITE, color.red, color.green, color.blue);
}

double PlotView::PenWidthMm() const
{
    // A width word comes before the user's settings and counts in ten-thousandths of a millimetre:
    // 3500 gives 0.35 mm.
    if (penWidthWord != 0)
        return penWidthWord * 0.0001;
    if (hpgl2Pens)
        return 0.35;
    if (currentPen >= 1 && currentPen <= static_cast<int>(globalSettings.hpglPenWidths.size()))
        return globalSettings.hpglPenWidths[currentPen - 1];
    return 0.35;
}

// Holds what FitToScreen writes, together with the extents and the screen limit. Neither rotation
// nor screenClip is kept, so changes to those remain.
PlotFittingKeeper::PlotFittingKeeper(PlotView& view)
    : view_(view), extents_(view.extents), windowBox_(view.windowBox), clipBox_(view.clipBox),
      screenRect_(view.screenRect), scaleX_(view.screenScaleX), scaleY_(view.screenScaleY),
      screenLimit_(view.screenLimit)
{
}

// Runs on every way out of the scope, exceptions included, and copies the values back without a
// new fit. The view must outlive the keeper.
PlotFittingKeeper::~PlotFittingKeeper()
{
    view_.extents = extents_;
    view_.windowBox = windowBox_;
    view_.clipBox = clipBox_;
    view_.screenRect = screenRect_;
    view_.screenScaleX = scaleX_;
    view_.screenScaleY = scaleY_;
    view_.screenLimit = screenLimit_;
}
