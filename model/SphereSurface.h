#pragma once

// A sphere in its own frame: X = xAxis (longitude 0), Z = poleAxis (north),
// Y = Z x X. A right-handed orthonormal frame is expected; nothing
// normalises the axes. The mesh subdivides each octant into a triangular
// grid, like an octahedron, with a longitude-latitude texture mapping.

#include "model/Surface.h"

class SphereSurface : public Surface {
public:
    SphereSurface() { kind = SURFACE_SPHERE; }

    Vec3d centre;
    double radius = 0.0;  // negative: the surface is reversed
    Vec3d xAxis;
    Vec3d poleAxis;

    // u the longitude from X towards Y, v the latitude towards the pole.
    void PointAt(Vec3d& out, const double (&uv)[2], bool reversed) const override;
    void ParameterOf(double (&uv)[2], const Vec3d& point, bool reversed) const override;
    void NormalAt(Vec3d& out, const double (&uv)[2], bool reversed) const override;
    // The reversed argument is not used: the mesh's orientation follows the
    // sign of the radius alone (a negative one turns the normals inwards).
    void Tessellate(MeshArrays& out, double chordTolerance, bool reversed, bool withTexCoords,
                    double stepDegrees) const override;
};
