#pragma once

// The surfaces the VRML reader builds for its Cylinder, Cone and Sphere
// nodes, and mesh checks shared by the surface tests.

#include <numbers>
#include <cmath>

#include "model/ConeSurface.h"
#include "model/PolygonData.h"
#include "model/SphereSurface.h"

namespace surfacetest {


inline ConeSurface VrmlCylinder(double radius, double height)
{
    ConeSurface cylinder;
    cylinder.base.Set(Vec3d(0, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, radius), 1.0);
    cylinder.base.startAngle = -std::numbers::pi;
    cylinder.base.endAngle = std::numbers::pi;
    cylinder.height0 = height / 2;
    cylinder.height1 = -height / 2;
    cylinder.sinHalfAngle = -0.0;
    cylinder.cosHalfAngle = 1.0;
    return cylinder;
}

inline ConeSurface VrmlCone(double bottomRadius, double height)
{
    ConeSurface cone = VrmlCylinder(bottomRadius, height);
    cone.base.Set(Vec3d(0, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, bottomRadius / 2), 1.0);
    const double halfAngle = std::atan(bottomRadius / height);
    cone.sinHalfAngle = -std::sin(halfAngle);
    cone.cosHalfAngle = std::cos(halfAngle);
    return cone;
}

inline SphereSurface VrmlSphere(double radius)
{
    SphereSurface sphere;
    sphere.centre.Set(0, 0, 0);
    sphere.radius = radius;
    sphere.xAxis.Set(0, 0, 1);
    sphere.poleAxis.Set(0, 1, 0);
    return sphere;
}

inline Vec3d Minus(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.x - b.x, a.y - b.y, a.z - b.z);
}

// (v1 - v0) x (v2 - v0): along the side the triangle is wound counter-clockwise
// about. Mesh is anything with vertices (a MeshArrays, a ModelObject).
template <class Mesh>
Vec3d FaceNormal(const Mesh& mesh, const Triangle& t)
{
    Vec3d n;
    n.SetCross(Minus(mesh.vertices[t.v1], mesh.vertices[t.v0]), Minus(mesh.vertices[t.v2], mesh.vertices[t.v0]));
    return n;
}

template <class Mesh>
Vec3d Centroid(const Mesh& mesh, const Triangle& t)
{
    const Vec3d& a = mesh.vertices[t.v0];
    const Vec3d& b = mesh.vertices[t.v1];
    const Vec3d& c = mesh.vertices[t.v2];
    return Vec3d((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
}

inline Vec3d Widen(const Vec3f& v)
{
    return Vec3d(v.x, v.y, v.z);
}

} // namespace surfacetest
