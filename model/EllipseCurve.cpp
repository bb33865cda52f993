/*
 * Evaluates an ellipse in space as centre + cos t * majorAxis + sin t * minorAxis, finds the angle
 * for a given point, and turns angle ranges into polylines. Set has to run before any evaluation,
 * because it derives the minor axis the other methods read. TessellateBetween obtains its two
 * angles from ParameterOf and Tessellate takes the stored ones; both then hand over to
 * TessellateRange, which settles the direction and number of segments and calls PointAt for the
 * vertices.
 */
#include "model/EllipseCurve.h"

#include <cmath>
#include <numbers>

#include "model/WorkCounter.h"
#include "shell/Numeric.h"

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

// Newton steps accepted before ParameterOf settles for what it has.
constexpr int MAX_REFINEMENTS = 100;

double DistanceSquared(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.x - b.x, a.y - b.y, a.z - b.z).LengthSquared();
}

// A forward span brought by whole turns into (1e-9, 2 pi + 1e-9], a reversed
// one into [-2 pi - 1e-9, -1e-9).
double WrapSpan(double span, bool reversed)
{
    double wrapped = std::fmod(span, TWO_PI);
    // One pass is not always enough: a forward span of -2 pi + 1e-10 becomes 1e-10, still too
    // small, and the second pass makes it 2 pi + 1e-10.
    for (int i = 0; i < 2; ++i) {
        if (!reversed && wrapped <= 1e-9)
            wrapped += TWO_PI;
        else if (reversed && wrapped >= -1e-9)
            wrapped -= TWO_PI;
    }
    return wrapped;
}

} // namespace

EllipseCurve& EllipseCurve::Set(const Vec3d& newCentre, const Vec3d& newNormal, const Vec3d& newMajorAxis,
                                double newRatio)
{
    centre = newCentre;
    normal = newNormal;
    majorAxis = newMajorAxis;
    ratio = newRatio;
    const Vec3d& n = normal;
    const Vec3d& m = majorAxis;
    // The normal's length enters the product, so the minor axis is ratio times as long as the
    // major one only for a unit normal perpendicular to it.
    minorAxis.Set((n.y * m.z - n.z * m.y) * ratio, (n.z * m.x - n.x * m.z) * ratio, (n.x * m.y - n.y * m.x) * ratio);
    return *this;
}

void EllipseCurve::PointAt(Vec3d& out, double t) const
{
    const double c = std::cos(t);
    const double s = std::sin(t);
    out.Set(centre.x + c * majorAxis.x + s * minorAxis.x, centre.y + c * majorAxis.y + s * minorAxis.y,
            centre.z + c * majorAxis.z + s * minorAxis.z);
}

void EllipseCurve::TangentAt(Vec3d& out, double t) const
{
    const double c = std::cos(t);
    const double s = std::sin(t);
    out.Set(-s * majorAxis.x + c * minorAxis.x, -s * majorAxis.y + c * minorAxis.y,
            -s * majorAxis.z + c * minorAxis.z);
}

void EllipseCurve::NormalAt(Vec3d& out, double t) const
{
    // Weighting the major part by ratio squared turns the radius direction into the gradient's.
    // With axes (2,0,0) and (0,1,0), ratio 0.5 and t = pi/4 the result points along (1,2), not
    // along the radius (2,1).
    const double c = std::cos(t) * ratio * ratio;
    const double s = std::sin(t);
    out.Set(c * majorAxis.x + s * minorAxis.x, c * majorAxis.y + s * minorAxis.y, c * majorAxis.z + s * minorAxis.z);
    out.Normalize();
}

double EllipseCurve::ParameterOf(const Vec3d& point) const
{
    const Vec3d d(point.x - centre.x, point.y - centre.y, point.z - centre.z);
    // In units of the two axes the ellipse is a unit circle, so the angle can be read from a and b
    // once they are normalised.
    double a = d.Dot(majorAxis) / majorAxis.LengthSquared();
    double b = d.Dot(minorAxis) / minorAxis.LengthSquared();
    if (a != 0.0 || b != 0.0) {
        const double length = std::sqrt(a * a + b * b);
        a /= length;
        b /= length;
    }
    double angle;
    // Rounding can leave a just outside [-1, 1], where acos would give NaN. A NaN fails all three
    // tests and ends at pi.
    if (a >= 1.0)
        angle = 0.0;
    else if (std::fabs(a) < 1e-38 && std::fabs(b) < 1e-38)
        angle = 0.0;
    else if (a > -1.0)
        angle = std::acos(a);
    else
        angle = std::numbers::pi;
    // acos only covers 0 to pi; a point on the far side of the major axis, seen about the normal,
    // takes the negative angle.
    Vec3d side = majorAxis;
    side.CrossWith(d);
    if (side.Dot(normal) <= -1e-9)
        angle = -angle;

    // Newton steps along the tangent, halved while they do not come closer.
    // A degenerate ellipse or a point at NaN or infinity has no useful step:
    // the angle so far is the answer.
    Vec3d at;
    PointAt(at, angle);
    double best = DistanceSquared(point, at);
    for (int accepted = 0; accepted < MAX_REFINEMENTS; ++accepted) {
        CountWork();
        Vec3d tangent;
        TangentAt(tangent, angle);
        const double tt = tangent.Dot(tangent);
        if (tt == 0.0)
            return angle;
        double s = tangent.Dot(Vec3d(point.x - at.x, point.y - at.y, point.z - at.z)) / tt;
        if (!std::isfinite(s))
            return angle;
        for (;;) {
            CountWork();
            const double candidate = angle + s;
            if (!std::isfinite(candidate))
                return angle;
            // Tested before the distance, so halving a step that brings no gain ends here: 0.001
            // drops below the limit after ten halvings.
            if (std::fabs(s) < 1e-6)
                return candidate;
            Vec3d next;
            PointAt(next, candidate);
            const double distance = DistanceSquared(point, next);
            if (distance >= best) {
                s /= 2.0;
                continue;
            }
            angle = candidate;
            at = next;
            best = distance;
            break;
        }
    }
    return angle;
}

void EllipseCurve::TessellateRange(DynArray<Vec3d>& out, double t0, double t1, double chordTolerance, bool reversed,
                                   double stepDegrees) const
{
    double span = t1 - t0;
    if (!std::isfinite(span)) {
        out.SetSize(2);
        PointAt(out[0], t0);
        PointAt(out[1], t1);
        return;
    }
    double step = AngularStep(chordTolerance, std::sqrt(majorAxis.LengthSquared()), stepDegrees);
    if (reversed)
        step = -step;

    // The single whole-turn adjustment: an empty or backward range is the
    // rest of the turn. Spans that it leaves with no segment, or that are
    // more than a turn long, are first brought by whole turns into one turn.
    const auto adjusted = [reversed](double s) {
        if (!reversed)
            return s <= 1e-9 ? s + TWO_PI : s;
        return s >= -1e-9 ? s - TWO_PI : s;
    };
    const auto segments = [reversed, step](double s) {
        // The 1e-9 keeps an exact multiple from gaining a segment: pi/2 at a step of pi/4 gives
        // just under 2, hence 1 + 1.
        const double e = reversed ? s + 1e-9 : s - 1e-9;
        return SaturateToInt64(e / step) + 1;
    };
    double full = adjusted(span);
    const bool tooLong = reversed ? full < -TWO_PI - 1e-9 : full > TWO_PI + 1e-9;
    // A forward span of -3 pi is still -pi after one turn, which yields no segment; wrapping the
    // original span gives pi.
    if (tooLong || segments(full) < 1)
        full = WrapSpan(span, reversed);
    span = full;
    const int n = static_cast<int>(segments(span));

    out.SetSize(n + 1);
    CountWork(n + 1);
    const double dt = span / n;
    double t = t0;
    for (int i = 0; i < n; ++i) {
        PointAt(out[i], t);
        t += dt;
    }
    // Taken from t1 itself, so the rounding summed up in t does not reach the end point.
    PointAt(out[n], t1);
}

void EllipseCurve::TessellateBetween(DynArray<Vec3d>& out, const Vec3d& p0, const Vec3d& p1, double chordTolerance,
                                     bool reversed, double stepDegrees) const
{
    const double t1 = ParameterOf(p1);
    const double t0 = ParameterOf(p0);
    TessellateRange(out, t0, t1, chordTolerance, reversed, stepDegrees);
    // The computed ends lie on the ellipse, which p0 and p1 need not. Equal parameters produce a
    // whole turn.
    out[0] = p0;
    out[out.Count() - 1] = p1;
}

void EllipseCurve::Tessellate(DynArray<Vec3d>& out, double chordTolerance, bool reversed, double stepDegrees) const
{
    TessellateRange(out, startAngle, endAngle, chordTolerance, reversed, stepDegrees);
}
