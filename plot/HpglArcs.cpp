// Arcs, circles and tick marks.

#include "plot/HpglArcs.h"

#include "plot/HpglContext.h"
#include "plot/HpglLimits.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr double TWO_PI = 2 * HPGL_PI;
constexpr double DEFAULT_CHORD_STEP = HPGL_PI / 36;
// Radii, offsets and turns below this count as none.
constexpr double NEGLIGIBLE = 1e-9;
// Three points whose change of direction stays this close to 0 or a half
// turn lie on one line.
constexpr double COLLINEAR_TURN = 0.0001;
// The two rays of an arc of infinite radius reach this many times the
// offset of its intermediate point.
constexpr double RAY_REACH = 1000.0;

bool ReadReals(HpglContext& ctx, std::initializer_list<double*> values)
{
    for (double* value : values)
        if (!ctx.ReadReal(*value))
            return false;
    return true;
}

HpglPoint Plus(const HpglPoint& a, const HpglPoint& b)
{
    return HpglPoint{a.x + b.x, a.y + b.y};
}

HpglPoint Scaled(const HpglPoint& a, double factor)
{
    return HpglPoint{a.x * factor, a.y * factor};
}

// The pen goes to a user point: a vertex of the buffer in polygon mode, a
// drawn move while the pen is down.
void PenTo(HpglContext& ctx, const HpglPoint& user)
{
    ctx.motion.current = UserToPlotExact(ctx, user);
    if (ctx.motion.polygonMode)
        AddPolygonPoint(ctx);
    if (ctx.motion.penDown)
        CommitMove(ctx);
}

// The straight forms of AT and RT.
void StraightTo(HpglContext& ctx, const HpglPoint& user)
{
    PenTo(ctx, user);
    ctx.motion.carriageReturnPoint = ctx.motion.current;
}

// AA and AR: the centre (AR: its offset from the pen) and the sweep in degrees.
void CentreArc(HpglContext& ctx, bool relative)
{
    HpglPoint centre;
    double degrees = 0.0;
    if (!ReadReals(ctx, {&centre.x, &centre.y, &degrees})) {
        ctx.Warning("Missing number of parameters.");
        return;
    }
    // Times pi, then 1/180: the last bit of the sweep decides whether a sliver chord is drawn.
    const double sweep = HpglRadians(BoundedSweepDegrees(ctx, degrees));
    const HpglPoint start = CurrentToUser(ctx, ctx.motion.current);
    const HpglPoint toCentre = relative ? centre : HpglPoint{centre.x - start.x, centre.y - start.y};
    DrawArc(ctx, toCentre, start, sweep);
}

// A tick through the current point: extent times the first tick length
// along the unrotated direction, and the second against it.
void DrawTick(HpglContext& ctx, const IntPoint& direction, double extent)
{
    if (PolygonCheck(ctx))
        return;
    HpglMotionState& motion = ctx.motion;
    const HpglPoint here = motion.current;
    const uint8_t penDown = motion.penDown;
    LiftPen(ctx);
    const IntPoint d = RotatePoint(ctx, direction);
    const double above = ctx.ticks.tickLengths[0] * extent;
    const double below = ctx.ticks.tickLengths[1] * extent;
    PlotPageBuilder& builder = ctx.builder;
    builder.FlushRecord();
    builder.AppendWord(PLOT_POLYLINE);
    motion.current = HpglPoint{here.x + d.x * above, here.y + d.y * above};
    builder.LineTo();
    motion.current = here;
    builder.LineTo();
    motion.current = HpglPoint{here.x - d.x * below, here.y - d.y * below};
    builder.LineTo();
    builder.FlushRecord();
    motion.current = here;
    motion.penDown = penDown;
    CommitMove(ctx);
}

}  // namespace

bool ReadChordStep(HpglContext& ctx, double radius, bool deviationAsInteger, bool stopOnZero, double& magnitude)
{
    double value = 0.0;
    bool given = false;
    if (ctx.ticks.chordToleranceMode && deviationAsInteger) {
        int deviation = 0;
        given = ctx.ReadInt(deviation);
        value = deviation;
    } else {
        given = ctx.ReadReal(value);
    }
    if (!given) {
        magnitude = DEFAULT_CHORD_STEP;
        return true;
    }
    if (value == 0.0 && stopOnZero)
        return false;
    double step = 0.0;
    if (ctx.ticks.chordToleranceMode) {
        const double r = std::fabs(radius);
        step = 2 * std::acos((r - std::fabs(value)) / r);
    } else {
        step = value * HPGL_PI / 180;
    }
    step = std::fabs(step);
    const double low = HpglRadians(HPGL_MIN_CHORD_STEP_DEGREES);
    const double high = HpglRadians(HPGL_MAX_CHORD_STEP_DEGREES);
    if (std::isnan(step) || step > high) {
        step = high;
        WarnBoundActs(ctx);
    } else if (step < low) {
        step = low;
        WarnBoundActs(ctx);
    }
    magnitude = step;
    return true;
}

double BoundedSweepDegrees(HpglContext& ctx, double degrees)
{
    if (!(std::fabs(degrees) > HPGL_MAX_SWEEP_DEGREES))
        return degrees;
    WarnBoundActs(ctx);
    // An overflowed sweep has no remainder: one whole turn.
    if (!std::isfinite(degrees))
        return std::signbit(degrees) ? -360.0 : 360.0;
    // Between one and two turns: every point of the circle is drawn, and the
    // end lies where the whole sweep ends.
    const double turns = std::fmod(std::fabs(degrees), 360.0) + 360.0;
    return degrees < 0 ? -turns : turns;
}

void ArcAbsolute(HpglContext& ctx)
{
    CentreArc(ctx, false);
}

void ArcRelative(HpglContext& ctx)
{
    CentreArc(ctx, true);
}

void ArcThreePointAbsolute(HpglContext& ctx)
{
    DrawThreePointArc(ctx, false);
}

void ArcThreePointRelative(HpglContext& ctx)
{
    DrawThreePointArc(ctx, true);
}

void DrawArc(HpglContext& ctx, const HpglPoint& toCentre, const HpglPoint& start, double sweep)
{
    const double r = std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y);
    if (r <= NEGLIGIBLE)
        return;
    double magnitude = 0.0;
    if (!ReadChordStep(ctx, r, false, true, magnitude))
        return;
    // Only an overflowed pen position gets here without a finite sweep; the
    // loop below ends only on one.
    if (!std::isfinite(sweep))
        return;
    const HpglPoint centre = Plus(start, toCentre);
    const HpglPoint radius = Scaled(toCentre, -1.0);
    const double step = sweep > 0 ? magnitude : -magnitude;
    for (double t = step;; t += step) {
        const double a = std::fabs(t) > std::fabs(sweep) ? sweep : t;
        const double c = std::cos(a);
        const double s = std::sin(a);
        PenTo(ctx, HpglPoint{centre.x + radius.x * c - radius.y * s, centre.y + radius.x * s + radius.y * c});
        if (a == sweep)
            break;
    }
    ctx.motion.carriageReturnPoint = ctx.motion.current;
}

void DrawThreePointArc(HpglContext& ctx, bool relative)
{
    HpglPoint mid;
    HpglPoint end;
    if (!ReadReals(ctx, {&mid.x, &mid.y, &end.x, &end.y})) {
        ctx.Warning("Missing number of parameters.");
        return;
    }
    const HpglPoint p = CurrentToUser(ctx, ctx.motion.current);
    if (!relative) {
        mid = Plus(mid, Scaled(p, -1.0));
        end = Plus(end, Scaled(p, -1.0));
    }
    const HpglPoint endPoint = Plus(p, end);
    if ((mid.x == end.x && mid.y == end.y) || (std::fabs(mid.x) < NEGLIGIBLE && std::fabs(mid.y) < NEGLIGIBLE)) {
        StraightTo(ctx, endPoint);
        return;
    }
    // The change of direction at the intermediate point.
    double theta = std::atan2(end.y - mid.y, end.x - mid.x) - std::atan2(mid.y, mid.x);
    if (theta > HPGL_PI)
        theta -= TWO_PI;
    else if (theta < -HPGL_PI)
        theta += TWO_PI;
    if (std::fabs(theta) < COLLINEAR_TURN) {
        StraightTo(ctx, endPoint);
        return;
    }
    if (theta >= -HPGL_PI + COLLINEAR_TURN && theta <= HPGL_PI - COLLINEAR_TURN) {
        const double h = std::sqrt(end.x * end.x + end.y * end.y) / 2;
        const double c = h / std::tan(theta);
        const double cosPhi = end.x / (2 * h);
        const double sinPhi = end.y / (2 * h);
        DrawArc(ctx, HpglPoint{end.x / 2 - c * sinPhi, end.y / 2 + c * cosPhi}, p, 2 * theta);
        return;
    }
    // The intermediate point lies on the line back through the start.
    if (std::fabs(end.x) < NEGLIGIBLE && std::fabs(end.y) < NEGLIGIBLE) {
        DrawArc(ctx, Scaled(mid, 0.5), p, 2 * theta);
        return;
    }
    // An arc of infinite radius: a ray out past the intermediate point, and
    // one in from the far side to the end.
    const uint8_t penDown = ctx.motion.penDown;
    PenTo(ctx, Plus(p, Scaled(mid, RAY_REACH)));
    LiftPen(ctx);
    PenTo(ctx, Plus(endPoint, Scaled(mid, -RAY_REACH)));
    ctx.motion.penDown = penDown;
    if (penDown)
        CommitMove(ctx);
    StraightTo(ctx, endPoint);
}

void Circle(HpglContext& ctx)
{
    double r = 0.0;
    if (!ctx.ReadReal(r)) {
        ctx.Warning("Circle radius?");
        return;
    }
    if (std::fabs(r) <= NEGLIGIBLE)
        return;
    double step = 0.0;
    ReadChordStep(ctx, r, false, false, step);

    HpglMotionState& motion = ctx.motion;
    const uint8_t penDown = motion.penDown;
    LiftPen(ctx);
    // Closing the part moves the pen to the part's first point; the circle
    // stays around the point the pen was at.
    const HpglPoint centrePlot = motion.current;
    if (motion.polygonMode)
        ClosePolygonPart(ctx, penDown);
    motion.current = centrePlot;
    motion.penDown = 1;
    const HpglPoint centre = CurrentToUser(ctx, centrePlot);
    // Multiples of the step rather than a running sum: the chain ends exactly
    // on its first point. A step of at least 0.5 degrees bounds the loop.
    for (int k = 0;; ++k) {
        const double a = std::fmin(k * step, TWO_PI);
        motion.current = UserToPlotExact(ctx, HpglPoint{centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        if (motion.polygonMode)
            AddPolygonPoint(ctx);
        CommitMove(ctx);
        if (a == TWO_PI)
            break;
    }
    HpglPolygonState& polygon = ctx.polygon;
    // A new part of one point, the pen's place after the circle, where a
    // header and its point fit.
    if (motion.polygonMode && polygon.polygonLast <= POLYGON_LAST_POINT) {
        PolygonEntry& header = polygon.polygon[++polygon.polygonLast];
        header.flag = 0;
        header.x = 1;
        polygon.polygonPartStart = polygon.polygonLast;
        PolygonEntry& point = polygon.polygon[++polygon.polygonLast];
        point.flag = POLYGON_MOVE;
        point.x = PlotCoordinate(motion.current.x);
        point.y = PlotCoordinate(motion.current.y);
    }
    motion.current = centrePlot;
    LiftPen(ctx);
    motion.penDown = penDown;
    if (penDown)
        CommitMove(ctx);
}

void ChordTolerance(HpglContext& ctx)
{
    int mode = 0;
    ctx.ticks.chordToleranceMode = ctx.ReadInt(mode) && mode != 0 ? 1 : 0;
}

void TickLength(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    double above = 0.0;
    double below = 0.0;
    if (!ctx.ReadReal(above)) {
        ctx.ticks.tickLengths = {0.005, 0.005};
        return;
    }
    if (!ctx.ReadReal(below))
        below = 0.0;
    above *= 0.01;
    below *= 0.01;
    if (!(std::fabs(above) <= 1) || !(std::fabs(below) <= 1)) {
        ctx.Warning("Parameter is out of range.");
        return;
    }
    ctx.ticks.tickLengths = {above, below};
}

void XTick(HpglContext& ctx)
{
    const HpglFrame& f = ctx.motion.p1p2;
    DrawTick(ctx, IntPoint{0, 1}, std::fabs(static_cast<double>(f.p2y) - f.p1y));
}

void YTick(HpglContext& ctx)
{
    const HpglFrame& f = ctx.motion.p1p2;
    DrawTick(ctx, IntPoint{1, 0}, std::fabs(static_cast<double>(f.p2x) - f.p1x));
}
