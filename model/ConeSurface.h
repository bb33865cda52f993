#pragma once

// Right circular and elliptic cones and cylinders: a cross-section ellipse,
// the axis along its normal and a half angle. The mesh is always the whole
// turn around the axis between two heights; caps are the caller's.

#include "model/EllipseCurve.h"
#include "model/Surface.h"

class ConeSurface : public Surface {
public:
    // The state a cone record starts in: a unit circle about +Z from -pi to
    // pi, heights 1 and 0, a cylinder.
    ConeSurface();

    // Cross-section at height 0. Its centre lies on the axis, its normal is
    // the axis direction (a unit vector in practice), its start angle is
    // where the mesh's columns begin; its end angle is not used.
    EllipseCurve base;
    double height0 = 1.0;  // first end of the tessellated band
    double height1 = 0.0;  // second end
    double sinHalfAngle = 0.0;  // 0 (within 1e-9): a cylinder
    double cosHalfAngle = 1.0;  // negative: the surface is reversed

    // u is the base ellipse's angle, v the signed height along its normal.
    void PointAt(Vec3d& out, const double (&uv)[2], bool reversed) const override;
    void ParameterOf(double (&uv)[2], const Vec3d& point, bool reversed) const override;
    // At or beyond the apex, plus or minus the axis.
    void NormalAt(Vec3d& out, const double (&uv)[2], bool reversed) const override;
    // Not reversed, with c > 0, the triangles run counter-clockwise seen
    // from outside; reversed runs the columns the other way and negates the
    // normals.
    void Tessellate(MeshArrays& out, double chordTolerance, bool reversed, bool withTexCoords,
                    double stepDegrees) const override;
};
