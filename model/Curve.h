#pragma once

// An analytic curve that the model builder turns into polylines and polygons.
// The concrete curves (straight lines, ellipses) derive from it. Parameters
// and angles are radians; a curve is a small value object that none of its
// operations changes.

#include <numbers>

#include "model/Geometry.h"
#include "shell/DynArray.h"

constexpr int CURVE_STRAIGHT = 1;
constexpr int CURVE_ELLIPSE = 3;

class Curve {
public:
    Curve() = default;
    Curve(const Curve&) = default;
    Curve& operator=(const Curve&) = default;
    virtual ~Curve() = default;

    // The concrete class: 1 straight line, 3 ellipse; set by whoever builds the curve.
    int kind = 0;

    // The curve's own parameter range.
    virtual double StartParameter() const = 0;
    virtual double EndParameter() const = 0;
    // Parameter of the curve point nearest to point.
    virtual double ParameterOf(const Vec3d& point) const = 0;
    virtual void PointAt(Vec3d& out, double t) const = 0;
    // Derivative of the point by t, not normalised.
    virtual void TangentAt(Vec3d& out, double t) const = 0;
    // Unit normal at t; a straight line takes a reference vector in out.
    virtual void NormalAt(Vec3d& out, double t) const = 0;

    // Each tessellation gives out its new count (old contents discarded) and
    // writes every element. stepDegrees is the angular step (the settings'
    // tessellationStep), which only a chord tolerance of at least 1e-9 makes
    // finer (AngularStep).
    // From exactly p0 to exactly p1 along the curve.
    virtual void TessellateBetween(DynArray<Vec3d>& out, const Vec3d& p0, const Vec3d& p1, double chordTolerance,
                                   bool reversed, double stepDegrees) const = 0;
    // From PointAt(t0) to PointAt(t1).
    virtual void TessellateRange(DynArray<Vec3d>& out, double t0, double t1, double chordTolerance, bool reversed,
                                 double stepDegrees) const = 0;
    // The whole range, StartParameter to EndParameter.
    virtual void Tessellate(DynArray<Vec3d>& out, double chordTolerance, bool reversed,
                            double stepDegrees) const = 0;
};

// The finest angular step any tessellation takes: a full turn in at most 1024
// segments. A chord tolerance far below the radius (or a broken step setting)
// would otherwise ask for unbounded point counts, and a sphere's grows with
// the square of it.
constexpr double MIN_ANGULAR_STEP = 2 * std::numbers::pi / 1024.0;

// The angular step (radians) of every curve and surface tessellation:
// stepDegrees, made finer only by a chord tolerance of at least 1e-9 that
// the step's own chord error on referenceRadius exceeds. Never below
// MIN_ANGULAR_STEP; a NaN step becomes that floor too.
double AngularStep(double chordTolerance, double referenceRadius, double stepDegrees);
