#include "model/FaceTriangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/BoxChildCode.h"
#include "model/CodedTree.h"
#include "model/WorkCounter.h"

namespace {

constexpr double NO_DISTANCE = 1e20;
constexpr double PARALLEL = 1e-9;
constexpr double NO_INTERCEPT = 1e38;

Vec2d PlanePoint(const LoopNode& node)
{
    return Vec2d{node.u, node.v};
}

// Ring nodes keyed on (u, v): up to four children by 4 (u greater) + 2 (v
// greater), visited node first, then children by ascending code, which fixes
// the nearest node among equally distant ones.
class PointTree {
public:
    void Insert(LoopNode* item)
    {
        Node fresh;
        fresh.item = item;
        InsertCodedChild(nodes, fresh, [item](const Node& node) {
            const LoopNode& at = *node.item;
            return (item->u > at.u ? 4 : 0) | (item->v > at.v ? 2 : 0);
        });
    }

    // Sets d.nearest and d.value to the nearest node not flagged as a bridge
    // end; the search box shrinks with every closer node.
    void FindNearest(LoopNode& d) const
    {
        if (nodes.empty())
            return;
        std::vector<int>& pending = scratch;
        pending.clear();
        pending.push_back(0);
        while (!pending.empty()) {
            CountWork();
            const Node& node = nodes[pending.back()];
            pending.pop_back();
            const LoopNode& c = *node.item;
            const double radius = d.value;
            if (std::fabs(c.u - d.u) <= radius && std::fabs(c.v - d.v) <= radius && !(c.flags & LOOPNODE_BRIDGE)) {
                const double du = c.u - d.u;
                const double dv = c.v - d.v;
                const double distance = std::sqrt(du * du + dv * dv);
                if (distance < d.value) {
                    d.value = distance;
                    d.nearest = node.item;
                }
            }
            // Children in descending code onto the stack, so the lowest comes off first.
            const double r = d.value;
            int children[4];
            int count = 0;
            for (int child = node.firstChild; child >= 0; child = nodes[child].next) {
                const int code = nodes[child].code;
                const bool uGreater = code & 4;
                const bool vGreater = code & 2;
                if (uGreater ? d.u + r < c.u : d.u - r > c.u)
                    continue;
                if (vGreater ? d.v + r < c.v : d.v - r > c.v)
                    continue;
                children[count++] = child;
            }
            while (count > 0)
                pending.push_back(children[--count]);
        }
    }

private:
    struct Node {
        LoopNode* item = nullptr;
        int firstChild = -1;
        int next = -1;
        uint8_t code = 0;
    };

    std::vector<Node> nodes;
    mutable std::vector<int> scratch;
};

// Ring edges keyed on the x, y box of their end points (model coordinates:
// for points of one plane the box test never rejects a real crossing), in a
// sixteen-way box tree.
class EdgeTree {
public:
    void Insert(LoopNode* a, LoopNode* b)
    {
        Node fresh;
        fresh.a = a;
        fresh.b = b;
        fresh.box.SetFromPoints(Vec2d{a->point.x, a->point.y}, Vec2d{b->point.x, b->point.y});
        const int parent =
            InsertCodedChild(nodes, fresh, [&fresh](const Node& node) { return BoxChildCode(fresh.box, node.box); });
        if (parent >= 0)
            nodes[parent].childMask |= static_cast<uint16_t>(BoxChildBit(nodes.back().code));
    }

    // Whether an edge whose box overlaps the box of p and d, and that ends at
    // neither, meets the segment p-d.
    bool Crosses(const LoopNode* p, const LoopNode* d) const
    {
        if (nodes.empty())
            return false;
        Box2d query;
        query.SetFromPoints(Vec2d{p->point.x, p->point.y}, Vec2d{d->point.x, d->point.y});
        const Vec2d pp = PlanePoint(*p), dp = PlanePoint(*d);
        std::vector<int>& pending = scratch;
        pending.clear();
        pending.push_back(0);
        while (!pending.empty()) {
            CountWork();
            const Node& node = nodes[pending.back()];
            pending.pop_back();
            bool overlaps = false;
            const uint32_t keep = BoxChildPruneMask(query, node.box, overlaps) & node.childMask;
            if (overlaps && node.a != p && node.a != d && node.b != p && node.b != d &&
                IntersectSegmentsOverlap(PlanePoint(*node.a), PlanePoint(*node.b), pp, dp))
                return true;
            for (int child = node.firstChild; child >= 0; child = nodes[child].next)
                if (keep & BoxChildBit(nodes[child].code))
                    pending.push_back(child);
        }
        return false;
    }

private:
    struct Node {
        LoopNode* a = nullptr;
        LoopNode* b = nullptr;
        Box2d box;
        int firstChild = -1;
        int next = -1;
        uint16_t childMask = 0;
        uint8_t code = 0;
    };

    std::vector<Node> nodes;
    mutable std::vector<int> scratch;
};

void InsertRingEdges(EdgeTree& edges, PolygonLoop& ring)
{
    for (LoopNode& node : ring)
        edges.Insert(ring.Pred(&node), &node);
}

// Tries every node of the hole, nearest first, for a bridge; when one is
// found the hole's nodes move into the outer ring after the bridge's outer end.
bool BridgeHole(PolygonLoop& hole, PointTree& points, EdgeTree& edges)
{
    std::vector<LoopNode*> queue;
    for (LoopNode& d : hole) {
        d.value = NO_DISTANCE;
        d.nearest = nullptr;
        points.FindNearest(d);
        queue.push_back(&d);
    }
    // Equal distances keep the ring order.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const LoopNode* a, const LoopNode* b) { return a->value < b->value; });

    for (LoopNode* d : queue) {
        LoopNode* p = d->nearest;
        if (!p)
            return false;
        if (edges.Crosses(p, d))
            continue;

        std::vector<LoopNode*> sequence;
        for (LoopNode* node = d;;) {
            sequence.push_back(node);
            node = hole.Succ(node);
            if (node == d)
                break;
        }
        for (LoopNode* node : sequence)
            points.Insert(node);
        LoopNode* pCopy = p->Clone();
        LoopNode* dCopy = d->Clone();
        ListNode* after = p->Next();  // the outer head when p is last: the ring goes on at its first node
        for (LoopNode* node : sequence)
            after->InsertBefore(node);
        after->InsertBefore(dCopy);
        after->InsertBefore(pCopy);
        for (LoopNode* end : {p, d, pCopy, dCopy})
            end->flags |= LOOPNODE_BRIDGE;
        edges.Insert(pCopy, dCopy);
        edges.Insert(p, d);
        return true;
    }
    return false;
}

bool BoxHolds(const PolygonLoop& outer, const PolygonLoop& inner)
{
    if (inner.IsEmpty())
        return true;
    if (outer.IsEmpty())
        return false;
    return outer.box.xmin <= inner.box.xmin && inner.box.xmax <= outer.box.xmax && outer.box.ymin <= inner.box.ymin &&
           inner.box.ymax <= outer.box.ymax;
}

void SwapNodes(PolygonLoop& a, PolygonLoop& b)
{
    PolygonLoop held;
    held.AppendList(a);
    a.AppendList(b);
    b.AppendList(held);
}

// The u and v intercepts of the line through origin along direction.
void Intercepts(const Vec2d& origin, const Vec2d& direction, double& uIntercept, double& vIntercept)
{
    if (std::fabs(direction.y) < PARALLEL) {
        uIntercept = NO_INTERCEPT;
        vIntercept = origin.y;
    } else if (std::fabs(direction.x) < PARALLEL) {
        uIntercept = origin.x;
        vIntercept = NO_INTERCEPT;
    } else {
        uIntercept = origin.x - origin.y * direction.x / direction.y;
        vIntercept = origin.y - origin.x * direction.y / direction.x;
    }
}

bool RangesOverlap(double a0, double a1, double b0, double b1)
{
    return std::max(a0, a1) >= std::min(b0, b1) && std::max(b0, b1) >= std::min(a0, a1);
}

} // namespace

bool IntersectSegmentsOverlap(const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d)
{
    const double det = (b.y - a.y) * (d.x - c.x) - (d.y - c.y) * (b.x - a.x);
    if (std::fabs(det) >= PARALLEL) {
        const double s = ((d.y - c.y) * (a.x - c.x) - (d.x - c.x) * (a.y - c.y)) / det;
        const double r = ((b.y - a.y) * (a.x - c.x) - (b.x - a.x) * (a.y - c.y)) / det;
        return s >= 0.0 && s <= 1.0 && r >= 0.0 && r <= 1.0;
    }
    double abU, abV, cdU, cdV;
    Intercepts(a, Vec2d{b.x - a.x, b.y - a.y}, abU, abV);
    Intercepts(c, Vec2d{d.x - c.x, d.y - c.y}, cdU, cdV);
    if (!(std::fabs(abU - cdU) <= PARALLEL && std::fabs(abV - cdV) <= PARALLEL))
        return false;
    if (std::fabs(b.y - a.y) >= PARALLEL)
        return RangesOverlap(a.y, b.y, c.y, d.y);
    return RangesOverlap(a.x, b.x, c.x, d.x);
}

void BridgeHoles(DynArray<PolygonLoop>& rings)
{
    const int count = rings.Count();
    if (count < 2)
        return;
    EdgeTree edges;
    for (int i = count - 1; i >= 0; --i)
        InsertRingEdges(edges, rings[i]);
    PointTree points;
    for (LoopNode& node : rings[0])
        points.Insert(&node);

    // After every bridge the scan starts again from the last hole; bridged
    // holes are empty, so each pass bridges one more or ends.
    for (bool bridged = true; bridged;) {
        bridged = false;
        for (int i = count - 1; i >= 1 && !bridged; --i)
            if (!rings[i].IsEmpty())
                bridged = BridgeHole(rings[i], points, edges);
    }
}

void PrepareFaceRings(DynArray<PolygonLoop>& rings)
{
    const int count = rings.Count();
    if (count == 0)
        return;
    Matrix3x4 basis;
    rings[0].ComputePlaneBasis(basis);
    basis.Invert();
    for (PolygonLoop& ring : rings) {
        ring.Project(basis);
        ring.ComputeBox();
    }

    // The outer ring is the first whose box holds every other; its nodes move
    // to ring 0 (the boxes stay where they are).
    for (int c = 0; c < count; ++c) {
        bool holdsAll = true;
        for (int r = 0; r < count && holdsAll; ++r)
            holdsAll = BoxHolds(rings[c], rings[r]);
        if (holdsAll) {
            if (c != 0)
                SwapNodes(rings[0], rings[c]);
            break;
        }
    }

    // A clockwise outer ring means the face is seen from behind: mirror all of
    // it. A hole that then runs counter-clockwise disagrees with the outer
    // ring; reversing its order keeps it in place.
    if (rings[0].Orientation() == -1)
        for (PolygonLoop& ring : rings)
            ring.MirrorV();
    for (int r = 1; r < count; ++r)
        if (rings[r].Orientation() == 1)
            rings[r].Reverse();
}
