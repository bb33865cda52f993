// Pen motion: the PA, PR, PD and PU commands, the moves they commit as
// records, and the mapping of user units to plotter units.

#include "plot/HpglPenMotion.h"

#include "plot/HpglContext.h"
#include "plot/HpglLabels.h"
#include "plot/HpglLineTypes.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

#include <cmath>

namespace {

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

// One axis of the inverse mapping; an axis whose factor is 0 or not finite
// has no inverse and gives its minimum.
double ToUser(double plot, int origin, double factor, double userMin)
{
    if (factor == 0.0 || !std::isfinite(factor))
        return userMin;
    return (plot - origin) / factor + userMin;
}

// The points become the same word point.
bool SameWordPoint(const HpglPoint& a, const HpglPoint& b)
{
    return PlotCoordinate(a.x) == PlotCoordinate(b.x) && PlotCoordinate(a.y) == PlotCoordinate(b.y);
}

// The pairs after PA, PR, PD or PU, each a point of the move.
void PlotPairs(HpglContext& ctx)
{
    HpglPoint point;
    while (ctx.ReadReal(point.x)) {
        if (!ctx.ReadReal(point.y)) {
            ctx.Warning("X without Y!");
            break;
        }
        AddPoint(ctx, point);
    }
    ctx.motion.carriageReturnPoint = ctx.motion.current;
}

}  // namespace

void PlotAbsolute(HpglContext& ctx)
{
    ctx.motion.relative = 0;
    PlotPairs(ctx);
}

void PlotRelative(HpglContext& ctx)
{
    ctx.motion.relative = 1;
    PlotPairs(ctx);
}

void PenDown(HpglContext& ctx)
{
    ctx.motion.penDown = 1;
    // A new run starts at the current point.
    if (!ctx.motion.lastPenDown)
        CommitMove(ctx);
    PlotPairs(ctx);
}

void PenUp(HpglContext& ctx)
{
    LiftPen(ctx);
    PlotPairs(ctx);
}

void LiftPen(HpglContext& ctx)
{
    ctx.motion.penDown = 0;
    CommitMove(ctx);
}

void CommitMove(HpglContext& ctx)
{
    HpglMotionState& motion = ctx.motion;
    PlotPageBuilder& builder = ctx.builder;
    HpglLineTypeState& lineTypes = ctx.lineTypes;
    if (!motion.penDown) {
        builder.FlushRecord();
        lineTypes.patternPhase = 0.0;
        lineTypes.runPatterned = 0;
    } else if (!motion.polygonMode) {
        // Polygon mode collects points instead of drawing.
        const int lineType = lineTypes.lineType;
        if (lineType == 0) {
            // A one-vertex record per move: it closes as a dot. A move that
            // ends on the dot the run already has adds none, but draws that
            // dot when the run was only put back there (after SP, say).
            if (!(motion.lastPenDown && SameWordPoint(motion.current, motion.lastPoint))) {
                builder.FlushRecord();
                builder.AppendWord(PLOT_POLYLINE);
                builder.LineTo();
            } else {
                builder.resumedRun = false;
            }
            lineTypes.runPatterned = 1;
        } else if (lineType >= 1 && lineType < HPGL_LINE_PATTERN_TYPES) {
            DrawPatternSegment(ctx, LinePatternOf(ctx, lineType));
            lineTypes.runPatterned = 1;
        } else {
            if (!builder.RecordOpen()) {
                builder.AppendWord(PLOT_POLYLINE);
                // LT; in the middle of a run: the line goes on from the last point.
                if (lineTypes.runPatterned && motion.lastPenDown) {
                    const HpglPoint here = motion.current;
                    motion.current = motion.lastPoint;
                    builder.LineTo();
                    motion.current = here;
                }
            }
            builder.LineTo();
            lineTypes.runPatterned = 0;
        }
    }
    motion.lastPoint = motion.current;
    motion.lastPenDown = motion.penDown;
}

void AddPoint(HpglContext& ctx, HpglPoint& point)
{
    HpglMotionState& motion = ctx.motion;
    if (motion.relative) {
        const HpglPoint here = CurrentToUser(ctx, motion.current);
        point.x += here.x;
        point.y += here.y;
    }
    motion.current = UserToPlotExact(ctx, point);
    if (motion.polygonMode) {
        AddPolygonPoint(ctx);
        return;
    }
    if (motion.penDown)
        CommitMove(ctx);
    if (ctx.labels.symbolChar)
        DrawSymbol(ctx);
}

IntPoint RotatePoint(const HpglContext& ctx, const IntPoint& point)
{
    return Rotated(point, ctx.motion.rotation);
}

HpglPoint RotatePoint(const HpglContext& ctx, const HpglPoint& point)
{
    return Rotated(point, ctx.motion.rotation);
}

HpglPoint UserToPlotExact(const HpglContext& ctx, const HpglPoint& user)
{
    const HpglMotionState& m = ctx.motion;
    HpglPoint p = user;
    if (m.scalingOn) {
        p.x = (user.x - m.scaleUser.xmin) * m.scaleFactor.x + m.scaleRect.p1x;
        p.y = (user.y - m.scaleUser.ymin) * m.scaleFactor.y + m.scaleRect.p1y;
    }
    return Rotated(p, m.rotation);
}

IntPoint UserToPlot(const HpglContext& ctx, const HpglPoint& user)
{
    // Rounded as the vertices are, so a window or a corner at a drawn point meets it exactly.
    const HpglPoint p = UserToPlotExact(ctx, user);
    return IntPoint{PlotCoordinate(p.x), PlotCoordinate(p.y)};
}

HpglPoint CurrentToUser(const HpglContext& ctx, const HpglPoint& plot)
{
    const HpglMotionState& m = ctx.motion;
    HpglPoint p = Unrotated(plot, m.rotation);
    if (m.scalingOn) {
        p.x = ToUser(p.x, m.scaleRect.p1x, m.scaleFactor.x, m.scaleUser.xmin);
        p.y = ToUser(p.y, m.scaleRect.p1y, m.scaleFactor.y, m.scaleUser.ymin);
    }
    return p;
}

HpglPoint PlotToUser(const HpglContext& ctx, const IntPoint& plot)
{
    return CurrentToUser(ctx, HpglPoint{static_cast<double>(plot.x), static_cast<double>(plot.y)});
}

int OffsetCoordinate(int base, int offset)
{
    return ClampPlotCoordinate(static_cast<int64_t>(base) + offset);
}
