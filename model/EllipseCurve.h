#pragma once

// An elliptical arc (circular when the ratio is 1), parameterised by the angle
// from the major axis towards the minor axis: the DXF arcs, circles and
// ellipses, the caps of cones and cylinders and the cross-section of every
// cone surface.

#include "model/Curve.h"

class EllipseCurve : public Curve {
public:
    EllipseCurve() { kind = CURVE_ELLIPSE; }

    double startAngle = 0.0;
    double endAngle = 0.0;
    Vec3d centre;
    Vec3d normal;     // of the ellipse's plane, stored unnormalised
    Vec3d majorAxis;  // centre to the point at angle 0
    Vec3d minorAxis;  // centre to the point at angle pi/2: ratio * (normal x majorAxis)
    double ratio = 0.0;

    // Copies the vectors and the ratio and computes the minor axis; kind and
    // the two angles are the caller's.
    EllipseCurve& Set(const Vec3d& newCentre, const Vec3d& newNormal, const Vec3d& newMajorAxis, double newRatio);

    double StartParameter() const override { return startAngle; }
    double EndParameter() const override { return endAngle; }
    // Angle of the nearest ellipse point, not clamped to the arc's range.
    double ParameterOf(const Vec3d& point) const override;
    void PointAt(Vec3d& out, double t) const override;
    void TangentAt(Vec3d& out, double t) const override;
    // The in-plane outward normal at length 1 (zero stays zero).
    void NormalAt(Vec3d& out, double t) const override;

    // From the parameter of p0 to that of p1, ending exactly at p0 and p1.
    void TessellateBetween(DynArray<Vec3d>& out, const Vec3d& p0, const Vec3d& p1, double chordTolerance,
                           bool reversed, double stepDegrees) const override;
    // Forward runs counter-clockwise about the normal from t0 to t1 (a whole
    // turn when they are equal), reversed the other way.
    void TessellateRange(DynArray<Vec3d>& out, double t0, double t1, double chordTolerance, bool reversed,
                         double stepDegrees) const override;
    void Tessellate(DynArray<Vec3d>& out, double chordTolerance, bool reversed, double stepDegrees) const override;
};
