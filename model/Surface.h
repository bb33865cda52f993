#pragma once

// An analytic surface over two parameters: u the angle around its axis, v the
// position along it. The 3D readers tessellate cones, cylinders and spheres
// into mesh blocks for PolygonData::AddMesh.
//
// Each surface carries its own reversal sign; in PointAt, ParameterOf and
// NormalAt it combines with the reversed argument by exclusive or into a
// flip, under which u is negated on the way in and on the way out.

#include "model/Curve.h"

struct MeshArrays;

constexpr int SURFACE_CONE = 1;
constexpr int SURFACE_SPHERE = 2;

class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = default;
    Surface& operator=(const Surface&) = default;
    virtual ~Surface() = default;

    // The concrete class: 1 cone or cylinder, 2 sphere; set by whoever builds it.
    int kind = 0;

    virtual void PointAt(Vec3d& out, const double (&uv)[2], bool reversed) const = 0;
    virtual void ParameterOf(double (&uv)[2], const Vec3d& point, bool reversed) const = 0;
    // Unit normal.
    virtual void NormalAt(Vec3d& out, const double (&uv)[2], bool reversed) const = 0;
    // Gives the block new vertex, normal and triangle arrays (each count its
    // element count, normal indices into the block's own normals) and, only
    // with withTexCoords, texture coordinates and one triple per triangle;
    // without it those two arrays are left as they were. The angular step is
    // that of the curves (Curve::Tessellate).
    virtual void Tessellate(MeshArrays& out, double chordTolerance, bool reversed, bool withTexCoords,
                            double stepDegrees) const = 0;
};
