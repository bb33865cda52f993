#pragma once

// An object's geometry in view coordinates (x, y on the screen plane, z the
// depth, larger z nearer to the viewer) as the 3D view's renderers keep it,
// and the per-triangle steps they call on it: the depth plane, the box, the
// point test and the span on a scanline. The 3D view owns these records and
// fills the view normals of the links.

#include <cmath>

#include "model/BoxTree.h"
#include "model/Geometry.h"
#include "model/ModelObject.h"
#include "shell/DynArray.h"

struct ProjectedObject {
    const ModelObject* object = nullptr;
    DynArray<Vec3d> vertices;      // each object vertex in view coordinates
    DynArray<Vec3f> normals;       // each object normal in view coordinates, unit length
    TriangleLinkArray links;  // the object's triangles with neighbours and crease bits
    BoxTree triangleTree;     // the screen box of every triangle, item = its link
    Box3f box;                // of the projected vertices

    // Range-checked: an index outside the array reads vertex 0, or the origin
    // when there is none.
    const Vec3d& Vertex(int index) const { return vertices.Get(index); }
    const Vec3d& Corner(const TriangleLink& link, int corner) const { return Vertex(link.triangle.Vertex(corner)); }

    // Box of the triangle's three projected vertices.
    void TriangleBox(Box3f& out, const TriangleLink& link) const;
};

// Whether a triangle whose view normal has this z is seen edge-on: its
// depth plane, which divides by nz, is then undefined.
inline bool IsEdgeOn(double nz)
{
    return std::fabs(nz) < 1e-6;
}

// The depth plane z = a x + b y + c of a projected triangle, kept in the
// link's three doubles after edgeOn.
struct TrianglePlane {
    // From the link's view normal and its vertex v0. An edge-on normal
    // marks the triangle so and leaves a, b, c as they were.
    static void Set(const ProjectedObject& object, TriangleLink& link);
    static double DepthAt(const TriangleLink& link, double x, double y)
    {
        return link.angle[0] * x + link.angle[1] * y + link.angle[2];
    }
};

// Whether point lies in the projected triangle (x and y), bounds included:
// the rule of PointInTriangle2d.
bool PointInProjectedTriangle(const ProjectedObject& object, const Vec2d& point, const TriangleLink& link);

// One end of a triangle's span on a scanline: its x and the barycentric
// weights of the triangle's corners 0, 1, 2 there.
struct SpanEnd {
    double x = 0.0;
    double weight[3] = {0.0, 0.0, 0.0};
};

// The span of the triangle with these projected corners on the row
// y = row.ymin within [row.xmin, row.xmax]: ends[0] the left end, ends[1]
// the right. An edge crosses the row when one end has y >= row and the
// other y < row. False when fewer than two edges cross or the span lies
// outside the limits.
bool IntersectTriangleRow(SpanEnd (&ends)[2], const Vec3d* const (&corners)[3], const Box3d& row);
