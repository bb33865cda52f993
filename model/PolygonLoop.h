#pragma once

// A polygon's corners as a ring of nodes, projected onto its own plane, and
// the ear clipper that cuts the ring into triangles. PolygonData::AddPolygon
// and faces with holes (model/FaceTriangulation.h) use the same ring and
// clipper.

#include <vector>

#include "model/Geometry.h"
#include "model/Matrix.h"
#include "shell/OwningList.h"

constexpr int LOOPNODE_BRIDGE = 1;  // an end of a hole's bridge, or a copy of one

class LoopNode : public ListNode {
public:
    LoopNode() = default;

    // A new unlinked node with every field of this one.
    LoopNode* Clone() const;

    int vertex = -1;   // reader-side vertex number
    Vec3d point;       // position of its object vertex
    int normal = -1;   // reader-side normal number, -1 none
    int texCoord = -1; // reader-side texture-coordinate number, -1 none
    double u = 0.0;    // position in the working plane
    double v = 0.0;
    double value = 0.0;  // ear value; distance to the nearest outer node while bridging
    LoopNode* nearest = nullptr;
    int flags = 0;       // LOOPNODE_BRIDGE
};

// The ring order is the list order; neighbours are taken cyclically.
class PolygonLoop : public OwningListOf<LoopNode> {
public:
    Box2d box{BOX3D_EMPTY_MIN, BOX3D_EMPTY_MAX, BOX3D_EMPTY_MIN, BOX3D_EMPTY_MAX};  // of the nodes' (u, v)

    LoopNode* Pred(const LoopNode* node) const { return static_cast<LoopNode*>(node->PrevCyclic(this)); }
    LoopNode* Succ(const LoopNode* node) const { return static_cast<LoopNode*>(node->NextCyclic(this)); }

    // Fits the working plane to the ring, starting from the given basis
    // (callers pass the identity): origin at the first node, X along the first
    // edge of non-zero length, Z from the first later edge more than 30
    // degrees off X (else the most oblique one), Y = Z x X.
    void ComputePlaneBasis(Matrix3x4& basis) const;

    // Gives every node (u, v) = the first two coordinates of its point under
    // inverse (the inverted plane basis).
    void Project(const Matrix3x4& inverse);

    // +1 counter-clockwise, -1 clockwise, 0 degenerate, in (u, v).
    int Orientation() const;

    void MirrorV();
    void Reverse();

    // box from the nodes' (u, v); an empty ring keeps the empty box.
    void ComputeBox();
};

// A triangle cut from a ring: the vertex, normal and texture-coordinate
// numbers of its three corners, taken from the nodes.
struct LoopTriangle {
    int vertex[3];
    int normal[3];
    int texCoord[3];
};

// A face's outer ring with its holes joined in (model/FaceTriangulation.h)
// may run out along an edge and straight back, where a hole touches the
// outer loop; a polygon keeps what its corners give.
enum class RingKind { Polygon, JoinedFace };

// Cuts the ring into triangles appended to out, always the sharpest free ear
// first, keeping the ring's winding; consumes its nodes. Nodes at one
// position count as one corner, as if welded: a run of them keeps its first,
// and none blocks an ear at its position. A ring that has no cuttable ear
// left (self-intersecting or degenerate) leaves its rest uncut. A joined
// face also loses its spikes, a node between two at one position, with the
// second of those, before cutting and wherever a cut opens one up; and a run
// over its last and first nodes.
void TriangulatePolygon(PolygonLoop& ring, std::vector<LoopTriangle>& out, RingKind kind = RingKind::Polygon);

// Whether x lies in the triangle p, q, r by the crossings of the horizontal
// line through x, bounds included.
bool PointInTriangle2d(const Vec2d& x, const Vec2d& p, const Vec2d& q, const Vec2d& r);
