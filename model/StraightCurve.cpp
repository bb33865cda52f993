/*
 * Evaluates the line as root + t * direction, so a parameter is a distance only while direction
 * has unit length, as SetFromPoints leaves it for distinct points. Tessellate hands the curve's
 * own start and end to TessellateRange, which computes both points with PointAt, whereas
 * TessellateBetween stores the given points without checking that they lie on the line.
 */
#include "model/StraightCurve.h"

#include <cmath>

void StraightCurve::SetFromPoints(const Vec3d& a, const Vec3d& b)
{
    root = a;
    const Vec3d d(b.x - a.x, b.y - a.y, b.z - a.z);
    length = std::sqrt(d.LengthSquared());
    if (length > 0.0)
        direction.Set(d.x / length, d.y / length, d.z / length);
    else
        direction.Set(0.0, 0.0, 0.0);  // no direction to divide out of a zero length
}

double StraightCurve::ParameterOf(const Vec3d& point) const
{
    // With root (1, 0, 0) and direction (1, 0, 0), the point (4, 5, 0) gives 3. A zero direction
    // gives 0 for finite points.
    return Vec3d(point.x - root.x, point.y - root.y, point.z - root.z).Dot(direction);
}

void StraightCurve::PointAt(Vec3d& out, double t) const
{
    out.Set(root.x + t * direction.x, root.y + t * direction.y, root.z + t * direction.z);
}

void StraightCurve::TangentAt(Vec3d& out, double) const
{
    out = direction;
}

void StraightCurve::NormalAt(Vec3d& out, double) const
{
    out.CrossWith(direction);
    out.Normalize();
}

void StraightCurve::TessellateBetween(DynArray<Vec3d>& out, const Vec3d& p0, const Vec3d& p1, double, bool,
                                      double) const
{
    out.SetSize(2);
    out[0] = p0;
    out[1] = p1;
}

void StraightCurve::TessellateRange(DynArray<Vec3d>& out, double t0, double t1, double, bool, double) const
{
    out.SetSize(2);
    PointAt(out[0], t0);
    PointAt(out[1], t1);
}

void StraightCurve::Tessellate(DynArray<Vec3d>& out, double chordTolerance, bool reversed, double stepDegrees) const
{
    TessellateRange(out, StartParameter(), EndParameter(), chordTolerance, reversed, stepDegrees);
}
