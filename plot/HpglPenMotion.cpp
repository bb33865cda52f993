// The pen of the reader: coordinate pairs become moves, moves become records,
// and user units map to plotter units through P1/P2, SC and RO.

#include "plot/HpglPenMotion.h"

#include "plot/HpglContext.h"
#include "plot/HpglFrameCommands.h"
#include "shell/Numeric.h"

#include <cmath>

namespace {

bool Turned(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// HpglPoint or IntPoint.
template <class Point>
Point Rotated(const Point& p, int rotation)
{
    switch (rotation) {
    case 90:
        return Point{-p.y, p.x};
    case 180:
        return Point{-p.x, -p.y};
    case 270:
        return Point{p.y, -p.x};
    default:
        return p;
    }
}

HpglPoint Unrotated(const HpglPoint& p, int rotation)
{
    switch (rotation) {
    case 90:
        return HpglPoint{p.y, -p.x};
    case 180:
        return HpglPoint{-p.x, -p.y};
    case 270:
        return HpglPoint{-p.y, p.x};
    default:
        return p;
    }
}

// A plotter coordinate plus an int offset, computed wide and held to the bound.
int OffsetCoordinate(int base, int offset)
{
    return ClampPlotCoordinate(static_cast<int64_t>(base) + offset);
}

// A coordinate moved by a truncated real amount (an isotropic shift).
int ShiftCoordinate(int base, double amount)
{
    return ClampPlotCoordinate(static_cast<int64_t>(base) + SaturateToInt(amount));
}

// One axis of the inverse mapping; an axis whose factor is 0 or not finite
// has no inverse and gives its minimum.
double ToUser(double plot, int origin, double factor, double userMin)
{
    if (factor == 0.0 || !std::isfinite(factor))
        return userMin;
    return (plot - origin) / factor + userMin;
}

// IP and IR once checked: no parameters give defaultFrame, two move P1
// and P2 with it, four set both; with percent the values are percentages
// of the page sides width and height.
void ReadP1P2(HpglContext& ctx, const HpglFrame& defaultFrame, bool percent, double width, double height)
{
    // IR gives percentages of the page sides.
    auto toX = [&](int v) { return ClampPlotCoordinate(percent ? SaturateToInt(v * 0.01 * width) : v); };
    auto toY = [&](int v) { return ClampPlotCoordinate(percent ? SaturateToInt(v * 0.01 * height) : v); };
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    HpglFrame frame = ctx.motion.p1p2;
    if (!ctx.ReadInt(x1)) {
        frame = defaultFrame;
    } else if (!ctx.ReadInt(y1)) {
        ctx.Warning("X without Y!");
        return;
    } else if (!ctx.ReadInt(x2)) {
        // P2 keeps its distance from P1.
        const int p1x = toX(x1);
        const int p1y = toY(y1);
        frame.p2x = OffsetCoordinate(frame.p2x, ClampToInt(static_cast<int64_t>(p1x) - frame.p1x));
        frame.p2y = OffsetCoordinate(frame.p2y, ClampToInt(static_cast<int64_t>(p1y) - frame.p1y));
        frame.p1x = p1x;
        frame.p1y = p1y;
    } else if (!ctx.ReadInt(y2)) {
        ctx.Warning("X without Y!");
        return;
    } else {
        frame = HpglFrame{toX(x1), toX(x2), toY(y1), toY(y2)};
    }
    ctx.motion.p1p2 = frame;
    UpdateScaling(ctx);
}

}  // namespace

IntPoint RotatePoint(const HpglContext& ctx, const IntPoint& point)
{
    return Rotated(point, ctx.motion.rotation);
}

HpglPoint UserToPlotExact(const HpglContext& ctx, const HpglPoint& user)
{
    HpglPoint p = user;
    if (ctx.motion.scalingOn) {
        p.x = (user.x - ctx.motion.scaleUser.xmin) * ctx.motion.scaleFactor.x + ctx.motion.scaleRect.p1x;
        p.y = (user.y - ctx.motion.scaleUser.ymin) * ctx.motion.scaleFactor.y + ctx.motion.scaleRect.p1y;
    }
    return Rotated(p, ctx.motion.rotation);
}

IntPoint UserToPlot(const HpglContext& ctx, const HpglPoint& user)
{
    IntPoint p;
    if (ctx.motion.scalingOn) {
        p.x = OffsetCoordinate(ctx.motion.scaleRect.p1x,
                               SaturateToInt((user.x - ctx.motion.scaleUser.xmin) * ctx.motion.scaleFactor.x));
        p.y = OffsetCoordinate(ctx.motion.scaleRect.p1y,
                               SaturateToInt((user.y - ctx.motion.scaleUser.ymin) * ctx.motion.scaleFactor.y));
    } else {
        p.x = ClampPlotCoordinate(SaturateToInt(user.x));
        p.y = ClampPlotCoordinate(SaturateToInt(user.y));
    }
    return RotatePoint(ctx, p);
}

HpglPoint CurrentToUser(const HpglContext& ctx, const HpglPoint& plot)
{
    HpglPoint p = Unrotated(plot, ctx.motion.rotation);
    if (ctx.motion.scalingOn) {
        p.x = ToUser(p.x, ctx.motion.scaleRect.p1x, ctx.motion.scaleFactor.x, ctx.motion.scaleUser.xmin);
        p.y = ToUser(p.y, ctx.motion.scaleRect.p1y, ctx.motion.scaleFactor.y, ctx.motion.scaleUser.ymin);
    }
    return p;
}

HpglPoint PlotToUser(const HpglContext& ctx, const IntPoint& plot)
{
    return CurrentToUser(ctx, HpglPoint{static_cast<double>(plot.x), static_cast<double>(plot.y)});
}

void LiftPen(HpglContext& ctx)
{
    ctx.motion.penDown = 0;
    CommitMove(ctx);
}

void CommitMove(HpglContext& ctx)
{
    if (!ctx.motion.penDown) {
        ctx.builder.FlushRecord();
        ctx.lineTypes.patternPhase = 0.0;
    } else if (!ctx.motion.polygonMode) {
        // Polygon mode collects points instead of drawing (it comes with PM);
        // line types 1 to 8 draw as solid until the dash patterns arrive with LT.
        if (ctx.lineTypes.lineType == 0) {
            // A one-vertex record per move: it closes as a dot.
            ctx.builder.FlushRecord();
            ctx.builder.AppendWord(PLOT_POLYLINE);
            ctx.builder.LineTo();
        } else {
            if (!ctx.builder.RecordOpen())
                ctx.builder.AppendWord(PLOT_POLYLINE);
            ctx.builder.LineTo();
        }
    }
    ctx.motion.lastPoint = ctx.motion.current;
    ctx.motion.lastPenDown = ctx.motion.penDown;
}

void AddPoint(HpglContext& ctx, HpglPoint& point)
{
    if (ctx.motion.relative) {
        const HpglPoint here = CurrentToUser(ctx, ctx.motion.current);
        point.x += here.x;
        point.y += here.y;
    }
    ctx.motion.current = UserToPlotExact(ctx, point);
    // Polygon mode (PM) and symbol mode (SM) hook in here when they arrive.
    if (ctx.motion.penDown)
        CommitMove(ctx);
}

void UpdateScaling(HpglContext& ctx)
{
    if (!ctx.motion.scalingOn)
        return;
    HpglFrame rect = ctx.motion.p1p2;
    const double dxp = static_cast<double>(rect.p2x) - rect.p1x;
    const double dyp = static_cast<double>(rect.p2y) - rect.p1y;
    const double dxu = ctx.motion.scaleUser.xmax - ctx.motion.scaleUser.xmin;
    const double dyu = ctx.motion.scaleUser.ymax - ctx.motion.scaleUser.ymin;
    switch (ctx.motion.scaleType) {
    case HPGL_SCALE_POINT_FACTOR:
        ctx.motion.scaleFactor = HpglPoint{ctx.motion.scaleUser.xmax, ctx.motion.scaleUser.ymax};
        break;
    case HPGL_SCALE_ISOTROPIC: {
        const double rp = dxp / dyp;
        const double ru = dxu / dyu;
        // The sign of a NaN ratio (P1 equal to P2) is 0.
        const double s = rp > 0 ? 1.0 : rp < 0 ? -1.0 : 0.0;
        const double left = ctx.motion.scaleLeftBottom.x;
        const double bottom = ctx.motion.scaleLeftBottom.y;
        if (std::fabs(rp) > std::fabs(ru)) {
            const double spare = dxp - s * std::fabs(ru) * dyp;
            rect.p1x = ShiftCoordinate(rect.p1x, spare * left);
            rect.p2x = ShiftCoordinate(rect.p2x, -(spare * (1 - left)));
            ctx.motion.scaleFactor = HpglPoint{(static_cast<double>(rect.p2x) - rect.p1x) / dxu, dyp / dyu};
        } else {
            const double spare = dyp - dxp / (s * std::fabs(ru));
            rect.p1y = ShiftCoordinate(rect.p1y, spare * bottom);
            rect.p2y = ShiftCoordinate(rect.p2y, -(spare * (1 - bottom)));
            ctx.motion.scaleFactor = HpglPoint{dxp / dxu, (static_cast<double>(rect.p2y) - rect.p1y) / dyu};
        }
        break;
    }
    default:
        ctx.motion.scaleFactor = HpglPoint{dxp / dxu, dyp / dyu};
        break;
    }
    ctx.motion.scaleRect = rect;

    // The default hatch spacings follow the scaling rectangle.
    const double dx = static_cast<double>(rect.p2x) - rect.p1x;
    const double dy = static_cast<double>(rect.p2y) - rect.p1y;
    const double diagonal = std::sqrt(dx * dx + dy * dy);
    for (int k = 0; k < 2; ++k)
        if (ctx.fill.hatchSpacingDefault[k])
            ctx.fill.hatchSpacing[k] = 0.01 * diagonal;

    if (ctx.window.inputWindowOn && ctx.window.inputWindowInUserUnits) {
        const Box2d& user = ctx.window.inputWindowUser;
        ctx.window.inputWindow.SetFromPoints(UserToPlot(ctx, HpglPoint{user.xmin, user.ymin}),
                                         UserToPlot(ctx, HpglPoint{user.xmax, user.ymax}));
    }
    if (ctx.fill.anchorInUserUnits)
        ctx.fill.anchor = UserToPlot(ctx, ctx.fill.anchorUser);
}

void InputP1P2(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    ReadP1P2(ctx, Turned(ctx.motion.rotation) ? HPGL1_FRAME_TURNED : HPGL1_FRAME, false, 0, 0);
}

void InputP1P2Hpgl2(HpglContext& ctx, bool percent)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    const bool turned = Turned(ctx.motion.rotation);
    ReadP1P2(ctx, turned ? HPGL2_FRAME_TURNED : HPGL2_FRAME, percent, turned ? HPGL2_PAGE_HEIGHT : HPGL2_PAGE_WIDTH,
             turned ? HPGL2_PAGE_WIDTH : HPGL2_PAGE_HEIGHT);
}

void SelectPen(HpglContext& ctx)
{
    const int pen = ctx.pens.currentPen;
    const int width = ctx.hpgl2 && pen > 0 && pen < HPGL_PEN_SLOTS ? SaturateToInt(ctx.pens.penWidths[pen] * 10000) : 0;
    const uint8_t wasDown = ctx.motion.penDown;
    ctx.motion.penDown = 0;
    CommitMove(ctx);
    ctx.builder.AppendWord(PLOT_SELECT_PEN | pen);
    ctx.builder.AppendWord(width);
    ctx.builder.recordStart = ctx.builder.wordIndex;
    ctx.motion.penDown = wasDown;
    if (wasDown)
        CommitMove(ctx);
}
