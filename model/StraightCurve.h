#pragma once

// A line through a root point, parameterised by the distance from it. Its
// polylines are always the two end points of the asked range.

#include "model/Curve.h"

class StraightCurve : public Curve {
public:
    StraightCurve() { kind = CURVE_STRAIGHT; }

    Vec3d root;       // the point at parameter 0
    Vec3d direction;  // unit direction of increasing parameter
    double length = 0.0;

    // Root a, length |b - a|, direction (b - a) / length; two equal points
    // give length 0 and the zero direction.
    void SetFromPoints(const Vec3d& a, const Vec3d& b);

    double StartParameter() const override { return 0.0; }
    double EndParameter() const override { return length; }
    // The projection onto the direction, not clamped to the range.
    double ParameterOf(const Vec3d& point) const override;
    void PointAt(Vec3d& out, double t) const override;
    void TangentAt(Vec3d& out, double t) const override;
    // out = out x direction at length 1 (zero stays zero); the caller puts a
    // reference vector into out first.
    void NormalAt(Vec3d& out, double t) const override;

    // Tolerance, reversed flag and step play no part in a straight line's polylines.
    void TessellateBetween(DynArray<Vec3d>& out, const Vec3d& p0, const Vec3d& p1, double chordTolerance,
                           bool reversed, double stepDegrees) const override;
    void TessellateRange(DynArray<Vec3d>& out, double t0, double t1, double chordTolerance, bool reversed,
                         double stepDegrees) const override;
    void Tessellate(DynArray<Vec3d>& out, double chordTolerance, bool reversed, double stepDegrees) const override;
};
