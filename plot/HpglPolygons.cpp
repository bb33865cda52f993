// Polygon mode, the polygon buffer, and the rectangles and wedges edged or
// filled from it. None of the shape commands moves the pen: position, pen
// state and line type are the same afterwards.

#include "plot/HpglPolygons.h"

#include "plot/HpglArcs.h"
#include "plot/HpglContext.h"
#include "plot/HpglFills.h"
#include "plot/HpglPenMotion.h"
#include "plot/PlotPage.h"
#include "shell/Numeric.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds outlines in the one buffer ctx.polygon and then draws their edges or hands them to
// FillPolygon. They arrive by two routes: PM 0 starts afresh at entry 0, AddPolygonPoint appends
// and ClosePolygonPart seals each part, while Rectangle and Wedge write a single finished part
// over whatever was there. Both routes leave a chain of counted parts ended by a POLYGON_END
// header, so DrawEdges serves either. The shape commands and EP and FP go through PolygonCheck
// first, because running them inside polygon mode would overwrite or read a half-built buffer.
constexpr int POLYGON_LAST_ENTRY = HPGL_POLYGON_ENTRIES - 1;
// A wedge keeps the last entry for its end header.
constexpr int WEDGE_LAST_POINT = POLYGON_LAST_ENTRY - 1;


PolygonEntry ShapePoint(const HpglPoint& plot)
{
    return PolygonEntry{POLYGON_SHAPE, PlotCoordinate(plot.x), PlotCoordinate(plot.y)};
}

// Entry 0 becomes the header of a shape of the points 1 to last; the end header follows.
void EndShape(HpglPolygonState& p, int last)
{
    // For a rectangle last is 5: the header counts five points, entries 1 to 5 hold them and the
    // end mark goes into entry 6. The caller must leave entry last + 1 inside the buffer.
    p.polygon[0] = PolygonEntry{POLYGON_SHAPE, last, 0};
    p.polygon[last + 1] = PolygonEntry{POLYGON_END, 0, 0};
    p.polygonLast = last + 1;
    p.polygonPartStart = last + 1;
}

// Walks the buffer with the pen: polygon-mode edges in the current line
// type where they were made with the pen down, shapes solid all round.
void DrawEdges(HpglContext& ctx)
{
    const auto& buffer = ctx.polygon.polygon;
    if (buffer[0].flag == POLYGON_EMPTY)
        return;
    HpglMotionState& motion = ctx.motion;
    // The walk uses the same motion state as ordinary plotting, so pen, line type and position are
    // saved here and put back at the end.
    const uint8_t wasDown = motion.penDown;
    const int lineType = ctx.lineTypes.lineType;
    const HpglPoint at = motion.current;
    LiftPen(ctx);
    if (buffer[0].flag == POLYGON_SHAPE) {
        ctx.lineTypes.lineType = HPGL_LINE_SOLID;
        motion.penDown = 1;
    }
    // Only headers end the walk: a longer polygon's old end mark may lie
    // among the points of this one.
    for (int header = 0; header < HPGL_POLYGON_ENTRIES;) {
        // A negative count is taken as zero and one past the buffer is cut to its last entry, so
        // header grows on each pass and the loop ends even without an end mark.
        const int last = std::min(header + std::max(buffer[header].x, 0), POLYGON_LAST_ENTRY);
        for (int i = header + 1; i <= last; ++i) {
            const PolygonEntry& entry = buffer[i];
            if (entry.flag == POLYGON_MOVE) {
                LiftPen(ctx);
            } else if (entry.flag == POLYGON_DRAW && !motion.lastPenDown) {
                // The pen goes down while current still holds the entry before, so the stroke
                // starts there; set after the move below, it would lose this edge. A
                // POLYGON_CLOSING entry takes neither branch and keeps the pen as it is.
                motion.penDown = 1;
                CommitMove(ctx);
            }
            motion.current = HpglPoint{static_cast<double>(entry.x), static_cast<double>(entry.y)};
            CommitMove(ctx);
        }
        // Without this lift a line could join the end of one part to the start of the next.
        LiftPen(ctx);
        header = last + 1;
        if (header < HPGL_POLYGON_ENTRIES && buffer[header].flag == POLYGON_END)
            break;
    }
    ctx.lineTypes.lineType = lineType;
    motion.penDown = wasDown;
    motion.current = at;
    CommitMove(ctx);
    ctx.builder.MarkResumedRun();
}

void EdgeOrFill(HpglContext& ctx, bool fill)
{
    // Rectangles and wedges pass false in both languages, whereas FP passes true in HP-GL/2.
    if (fill)
        FillPolygon(ctx, false);
    else
        DrawEdges(ctx);
}

}  // namespace

bool PolygonCheck(HpglContext& ctx)
{
    if (!ctx.motion.polygonMode)
        return false;
    ctx.Warning("Illegal instruction for polygon mode.");
    return true;
}

void AddPolygonPoint(HpglContext& ctx)
{
    HpglPolygonState& p = ctx.polygon;
    if (p.polygonLast >= POLYGON_LAST_POINT || p.polygonPartStart < 0 || p.polygonPartStart > p.polygonLast)
        return;
    PolygonEntry& header = p.polygon[p.polygonPartStart];
    // Read before the count goes up. After PM 0 the count is already 1, so a pen-down point
    // becomes a draw; after PM 1 it is 0, so the next point is a move even with the pen down.
    const bool first = header.x == 0;
    PolygonEntry& entry = p.polygon[++p.polygonLast];
    entry.x = PlotCoordinate(ctx.motion.current.x);
    entry.y = PlotCoordinate(ctx.motion.current.y);
    entry.flag = ctx.motion.penDown && !first ? POLYGON_DRAW : POLYGON_MOVE;
    ++header.x;
}

void ClosePolygonPart(HpglContext& ctx, bool penDown)
{
    HpglPolygonState& p = ctx.polygon;
    if (p.polygonPartStart < 0 || p.polygonPartStart > p.polygonLast)
        return;
    PolygonEntry& header = p.polygon[p.polygonPartStart];
    const int n = header.x;
    if (n <= 0)
        return;
    if (n == 1) {
        // The part stays open with its header in place, and the next point takes the freed entry.
        header.x = 0;
        --p.polygonLast;
        return;
    }
    const PolygonEntry firstPoint = p.polygon[p.polygonPartStart + 1];
    const PolygonEntry& lastPoint = p.polygon[p.polygonLast];
    // Example: a part with points (0,0), (100,0) and (100,100) in entries 1 to 3 gets (0,0) again
    // in entry 4, its count becomes 4, and entry 5 becomes the next header.
    if ((firstPoint.x != lastPoint.x || firstPoint.y != lastPoint.y) && p.polygonLast < POLYGON_LAST_ENTRY) {
        PolygonEntry& closing = p.polygon[++p.polygonLast];
        closing = firstPoint;
        closing.flag = penDown ? POLYGON_CLOSING : POLYGON_MOVE;
        ++header.x;
        ctx.motion.current = HpglPoint{static_cast<double>(firstPoint.x), static_cast<double>(firstPoint.y)};
    }
    if (p.polygonLast < POLYGON_LAST_ENTRY) {
        PolygonEntry& next = p.polygon[++p.polygonLast];
        next.x = 0;
        // The entry may hold an older polygon's flag; a leftover POLYGON_END would stop the edge
        // walk before this part.
        next.flag = 0;
        p.polygonPartStart = p.polygonLast;
    }
}

void PolygonModeCommand(HpglContext& ctx)
{
    int mode = 0;
    ctx.ReadInt(mode);
    HpglPolygonState& p = ctx.polygon;
    HpglMotionState& motion = ctx.motion;
    switch (mode) {
    case 0:
        p.polygonStartPoint = motion.current;
        motion.polygonMode = 1;
        // The position at PM 0 counts as the first point, hence the count of 1. A second PM 0
        // inside polygon mode drops the points gathered so far.
        p.polygon[0] = PolygonEntry{POLYGON_FROM_PM, 1, 0};
        p.polygon[1] = PolygonEntry{POLYGON_MOVE, PlotCoordinate(motion.current.x), PlotCoordinate(motion.current.y)};
        p.polygonLast = 1;
        p.polygonPartStart = 0;
        return;
    case 1:
        if (motion.polygonMode)
            ClosePolygonPart(ctx, motion.penDown != 0);
        return;
    case 2:
        if (!motion.polygonMode)
            return;
        motion.polygonMode = 0;
        ClosePolygonPart(ctx, motion.penDown != 0);
        // Still 0 means the first part never got a second point. Otherwise the part start is the
        // empty header opened by the last close, which turns into the end mark.
        if (p.polygonPartStart == 0) {
            p.polygon[0].flag = POLYGON_EMPTY;
        } else {
            p.polygon[p.polygonPartStart].flag = POLYGON_END;
            motion.current = p.polygonStartPoint;
        }
        return;
    default:
        ctx.Warning("Illegal parameter for PM command");
    }
}

void EdgePolygon(HpglContext& ctx)
{
    if (!PolygonCheck(ctx))
        DrawEdges(ctx);
}

void FillPolygonCommand(HpglContext& ctx)
{
    // The fill method is HP-GL/2's.
    if (!PolygonCheck(ctx))
        FillPolygon(ctx, ctx.hpgl2 != 0);
}

void Rectangle(HpglContext& ctx, bool relative, bool fill)
{
    if (PolygonCheck(ctx))
        return;
    HpglPoint corner;
    if (!ctx.ReadReal(corner.x) || !ctx.ReadReal(corner.y)) {
        ctx.Warning("Missing number of parameters.");
        return;
    }
    if (relative) {
        // The offset is added in user units, so both forms share the conversion below.
        const HpglPoint here = CurrentToUser(ctx, ctx.motion.current);
        corner.x += here.x;
        corner.y += here.y;
    }
    const PolygonEntry a = ShapePoint(ctx.motion.current);
    const IntPoint b = UserToPlot(ctx, corner);
    HpglPolygonState& p = ctx.polygon;
    p.polygon[1] = a;
    // The corners are combined in plot coordinates, so the sides follow the plot axes. From (0,0)
    // to (400,200) the points are (0,0), (0,200), (400,200), (400,0), (0,0); the repeated first
    // point closes the outline.
    p.polygon[2] = PolygonEntry{POLYGON_SHAPE, a.x, b.y};
    p.polygon[3] = PolygonEntry{POLYGON_SHAPE, b.x, b.y};
    p.polygon[4] = PolygonEntry{POLYGON_SHAPE, b.x, a.y};
    p.polygon[5] = a;
    EndShape(p, 5);
    EdgeOrFill(ctx, fill);
}

void Wedge(HpglContext& ctx, bool fill)
{
    if (PolygonCheck(ctx))
        return;
    double radius = 0.0;
    double startDegrees = 0.0;
    double sweepDegrees = 0.0;
    if (!ctx.ReadReal(radius) || !ctx.ReadReal(startDegrees) || !ctx.ReadReal(sweepDegrees)) {
        ctx.Warning("Missing number of parameters.");
        return;
    }
    double step = 0.0;
    if (!ReadChordStep(ctx, radius, true, true, step))
        return;
    const double start = HpglRadians(startDegrees);
    const double sweep = HpglRadians(BoundedSweepDegrees(ctx, sweepDegrees));
    // The step takes the sign of the sweep, so t runs towards it.
    if (!(sweep > 0))
        step = -step;

    HpglPolygonState& p = ctx.polygon;
    const HpglPoint centre = CurrentToUser(ctx, ctx.motion.current);
    const PolygonEntry centreEntry = ShapePoint(ctx.motion.current);
    p.polygon[1] = centreEntry;
    int last = 1;
    // Unlike an arc the first point lies on the start angle. A full buffer
    // ends the arc: the points after it would not be stored.
    for (double t = 0.0; last < WEDGE_LAST_POINT; t += step) {
        // The last angle is set to sweep itself, which makes the exact comparison below reliable.
        // In degrees, a sweep of 90 with step 25 gives 0, 25, 50, 75 and 90. A zero sweep gives
        // one arc point.
        const double a = std::fabs(t) > std::fabs(sweep) ? sweep : t;
        const HpglPoint user{centre.x + radius * std::cos(start + a), centre.y + radius * std::sin(start + a)};
        p.polygon[++last] = ShapePoint(UserToPlotExact(ctx, user));
        if (a == sweep)
            break;
    }
    if (last < WEDGE_LAST_POINT)
        p.polygon[++last] = centreEntry;
    EndShape(p, last);
    EdgeOrFill(ctx, fill);
}

void EdgeRectangleAbsolute(HpglContext& ctx)
{
    Rectangle(ctx, false, false);
}

void EdgeRectangleRelative(HpglContext& ctx)
{
    Rectangle(ctx, true, false);
}

void FillRectangleAbsolute(HpglContext& ctx)
{
    Rectangle(ctx, false, true);
}

void FillRectangleRelative(HpglContext& ctx)
{
    Rectangle(ctx, true, true);
}

void EdgeWedge(HpglContext& ctx)
{
    Wedge(ctx, false);
}

void FillWedge(HpglContext& ctx)
{
    Wedge(ctx, true);
}
