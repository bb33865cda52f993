#include "model/FaceTriangulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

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

// ---- Nearest outer node ----

// Ring nodes keyed on (u, v): up to four children by 4 (u greater) + 2 (v
// greater), visited node first, then children by ascending code, which fixes
// the nearest node among equally distant ones. On a ring inserted in order
// (a circle) the tree grows as deep as the ring, so it is built only when
// that order is needed, by replaying the inserts.
class PointTree {
public:
    void Insert(LoopNode* item)
    {
        Node fresh;
        fresh.item = item;
        const int parent = InsertCodedChild(nodes, fresh, [item](const Node& node) {
            const LoopNode& at = *node.item;
            return (item->u > at.u ? 4 : 0) | (item->v > at.v ? 2 : 0);
        });
        if (parent >= 0) {
            nodes.back().parent = parent;
            nodes.back().depth = nodes[parent].depth + 1;
        }
    }

    int Count() const { return static_cast<int>(nodes.size()); }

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

    // Whether node a (the a-th inserted) comes before node b in the search's
    // order: an ancestor before its descendants, subtrees by ascending code.
    bool Before(int a, int b) const
    {
        int x = a, y = b;
        bool climbedA = false;
        while (nodes[x].depth > nodes[y].depth) {
            CountWork();
            x = nodes[x].parent;
            climbedA = true;
        }
        while (nodes[y].depth > nodes[x].depth) {
            CountWork();
            y = nodes[y].parent;
        }
        if (x == y)
            return !climbedA;  // one is the other's ancestor
        while (nodes[x].parent != nodes[y].parent) {
            CountWork();
            x = nodes[x].parent;
            y = nodes[y].parent;
        }
        return nodes[x].code < nodes[y].code;
    }

private:
    struct Node {
        LoopNode* item = nullptr;
        int firstChild = -1;
        int next = -1;
        int parent = -1;
        int depth = 0;
        uint8_t code = 0;
    };

    std::vector<Node> nodes;
    mutable std::vector<int> scratch;
};

// A batch of items (points, or edges by their boxes) in a balanced tree
// built in place: the median of each range by alternating keys, with the box
// of the whole range kept at its median's slot.
template <class Item>
class StaticTree {
public:
    explicit StaticTree(std::vector<Item> all) : items(std::move(all)), boxes(items.size())
    {
        Build(0, static_cast<int>(items.size()), 0);
    }

    int Count() const { return static_cast<int>(items.size()); }
    std::vector<Item>& Items() { return items; }

    // Calls visit(item) for every item of the ranges whose box far(box) does
    // not rule out. lowFirst(median, byFirstKey) tells which half of a range
    // to walk first (the one a nearest search expects its best in).
    template <class Far, class Visit, class LowFirst>
    void Search(Far far, Visit visit, LowFirst lowFirst) const
    {
        std::vector<Range>& pending = scratch;
        pending.clear();
        pending.push_back(Range{0, static_cast<int>(items.size()), 0});
        while (!pending.empty()) {
            const Range range = pending.back();
            pending.pop_back();
            if (range.lo >= range.hi)
                continue;
            CountWork();
            const int mid = range.lo + (range.hi - range.lo) / 2;
            if (far(boxes[mid]))
                continue;
            visit(items[mid]);
            const Range low{range.lo, mid, range.depth + 1}, high{mid + 1, range.hi, range.depth + 1};
            const bool lowerFirst = lowFirst(items[mid], range.depth % 2 == 0);
            pending.push_back(lowerFirst ? high : low);
            pending.push_back(lowerFirst ? low : high);
        }
    }

private:
    void Build(int lo, int hi, int depth)
    {
        if (lo >= hi)
            return;
        CountWork(hi - lo);
        const int mid = lo + (hi - lo) / 2;
        const bool first = depth % 2 == 0;
        std::nth_element(items.begin() + lo, items.begin() + mid, items.begin() + hi,
                         [first](const Item& a, const Item& b) { return Item::Less(a, b, first); });
        Box2d range = items[lo].Box();
        for (int i = lo + 1; i < hi; ++i) {
            const Box2d b = items[i].Box();
            range.xmin = std::min(range.xmin, b.xmin);
            range.xmax = std::max(range.xmax, b.xmax);
            range.ymin = std::min(range.ymin, b.ymin);
            range.ymax = std::max(range.ymax, b.ymax);
        }
        boxes[mid] = range;
        Build(lo, mid, depth + 1);
        Build(mid + 1, hi, depth + 1);
    }

    struct Range {
        int lo, hi, depth;
    };

    std::vector<Item> items;
    std::vector<Box2d> boxes;
    mutable std::vector<Range> scratch;
};

// Static trees of sizes falling towards the last, merged like the digits of
// a binary counter as batches arrive: log n trees, each item rebuilt log n
// times.
template <class Item>
class GrowingIndex {
public:
    void Add(std::vector<Item> batch)
    {
        if (batch.empty())
            return;
        levels.emplace_back(std::move(batch));
        while (levels.size() >= 2 && levels[levels.size() - 2].Count() <= levels.back().Count()) {
            std::vector<Item> merged = std::move(levels[levels.size() - 2].Items());
            std::vector<Item>& last = levels.back().Items();
            merged.insert(merged.end(), last.begin(), last.end());
            levels.pop_back();
            levels.pop_back();
            levels.emplace_back(std::move(merged));
        }
    }

    template <class Far, class Visit, class LowFirst>
    void Search(Far far, Visit visit, LowFirst lowFirst) const
    {
        for (const StaticTree<Item>& level : levels)
            level.Search(far, visit, lowFirst);
    }

private:
    std::vector<StaticTree<Item>> levels;
};

struct PointItem {
    double u, v;
    LoopNode* node;
    int ordinal;  // insertion number, also the node's index in the point tree

    Box2d Box() const { return Box2d{u, u, v, v}; }
    static bool Less(const PointItem& a, const PointItem& b, bool byU) { return byU ? a.u < b.u : a.v < b.v; }
};

// The nearest node search of the point tree without walking it: a balanced
// index finds the nearest distance and every node at it, and the tree, built
// on need, only orders the ties.
class PointSearch {
public:
    void Insert(std::vector<LoopNode*> batch)
    {
        std::vector<PointItem> items;
        for (LoopNode* node : batch) {
            // A node off the finite plane is at no finite distance from any other.
            if (std::isfinite(node->u) && std::isfinite(node->v))
                items.push_back(PointItem{node->u, node->v, node, static_cast<int>(inserted.size())});
            inserted.push_back(node);
        }
        index.Add(std::move(items));
    }

    // What PointTree::FindNearest gives: d.nearest and d.value for the
    // nearest node not flagged as a bridge end.
    void FindNearest(LoopNode& d) const
    {
        if (!std::isfinite(d.u) || !std::isfinite(d.v))
            return;
        // Every node at the final distance is visited: a range is skipped only
        // when the distance to its box, rounded as the distances are (each
        // step monotone), already exceeds the best.
        double best = d.value;
        std::vector<const PointItem*>& ties = tieScratch;
        ties.clear();
        const auto far = [&d, &best](const Box2d& box) {
            const double gu = d.u < box.xmin ? box.xmin - d.u : d.u > box.xmax ? d.u - box.xmax : 0.0;
            const double gv = d.v < box.ymin ? box.ymin - d.v : d.v > box.ymax ? d.v - box.ymax : 0.0;
            return std::sqrt(gu * gu + gv * gv) > best;
        };
        const auto visit = [&d, &best, &ties](const PointItem& item) {
            if (item.node->flags & LOOPNODE_BRIDGE)
                return;
            const double du = item.u - d.u;
            const double dv = item.v - d.v;
            const double distance = std::sqrt(du * du + dv * dv);
            if (distance < best) {
                best = distance;
                ties.assign(1, &item);
            } else if (distance == best && !ties.empty()) {
                ties.push_back(&item);
            }
        };
        const auto lowFirst = [&d](const PointItem& median, bool byU) {
            return byU ? d.u <= median.u : d.v <= median.v;
        };
        index.Search(far, visit, lowFirst);
        if (ties.empty())
            return;

        const PointItem* first = ties[0];
        if (ties.size() > 1) {
            CatchUpTree();
            for (const PointItem* tie : ties)
                if (tree.Before(tie->ordinal, first->ordinal))
                    first = tie;
        }
        if (!TreeReaches(d, *first, best)) {
            CatchUpTree();
            tree.FindNearest(d);
            return;
        }
        d.value = best;
        d.nearest = first->node;
    }

private:
    // Whether the tree's search surely reaches x, the first node at the
    // nearest distance: until it does, its radius stays above that distance,
    // and no bound from such a radius prunes x. Only x's own box test can
    // drop it, when its distance came out below one of its coordinate
    // differences (squares that underflow).
    static bool TreeReaches(const LoopNode& d, const PointItem& x, double distance)
    {
        return std::fabs(x.u - d.u) <= distance && std::fabs(x.v - d.v) <= distance;
    }

    void CatchUpTree() const
    {
        for (int i = tree.Count(); i < static_cast<int>(inserted.size()); ++i)
            tree.Insert(inserted[i]);
    }

    std::vector<LoopNode*> inserted;  // in order, the tree's replay
    GrowingIndex<PointItem> index;
    mutable PointTree tree;
    mutable std::vector<const PointItem*> tieScratch;
};

// ---- Crossing edges ----

// A ring edge with a box of its end points: the x, y box for the crossing
// search (model coordinates: for points of one plane the box test never
// rejects a real crossing), the u, v box for the nodes that touch it.
struct EdgeItem {
    Box2d box;
    LoopNode* a;
    LoopNode* b;

    Box2d Box() const { return box; }
    static bool Less(const EdgeItem& p, const EdgeItem& q, bool byX)
    {
        return byX ? p.box.xmin < q.box.xmin : p.box.ymin < q.box.ymin;
    }
};

Box2d EdgeBox(const LoopNode* a, const LoopNode* b)
{
    Box2d box;
    box.SetFromPoints(Vec2d{a->point.x, a->point.y}, Vec2d{b->point.x, b->point.y});
    return box;
}

// Boxes apart in x or y; NaN bounds never part them.
bool BoxesApart(const Box2d& query, const Box2d& box)
{
    return query.xmax < box.xmin || query.xmin > box.xmax || query.ymax < box.ymin || query.ymin > box.ymax;
}

bool HasNaN(const Box2d& box)
{
    return std::isnan(box.xmin) || std::isnan(box.xmax) || std::isnan(box.ymin) || std::isnan(box.ymax);
}

// Every ring and bridge edge, for the test whether a bridge would cross one.
// Only whether some edge crosses counts, not which.
class EdgeSearch {
public:
    void Insert(std::vector<EdgeItem> batch)
    {
        // An edge with a NaN bound has NaN in its plane position too, and
        // IntersectSegmentsOverlap never lets a NaN segment meet another.
        std::erase_if(batch, [](const EdgeItem& edge) { return HasNaN(edge.box); });
        index.Add(std::move(batch));
    }

    // Whether an edge whose box meets the box of p and d (closed), and that
    // ends at neither, meets the segment p-d.
    bool Crosses(const LoopNode* p, const LoopNode* d) const
    {
        const Box2d query = EdgeBox(p, d);
        const Vec2d pp = PlanePoint(*p), dp = PlanePoint(*d);
        bool crossed = false;
        const auto test = [&](const EdgeItem& edge) {
            if (!crossed && !BoxesApart(query, edge.box) && edge.a != p && edge.a != d && edge.b != p &&
                edge.b != d && IntersectSegmentsOverlap(PlanePoint(*edge.a), PlanePoint(*edge.b), pp, dp))
                crossed = true;
        };
        // A range's box is the union of its edges' boxes, so a range apart
        // from the query holds no edge that meets it.
        index.Search([&](const Box2d& range) { return crossed || BoxesApart(query, range); }, test,
                     [](const EdgeItem&, bool) { return true; });
        return crossed;
    }

private:
    GrowingIndex<EdgeItem> index;
};

void AddRingEdges(std::vector<EdgeItem>& edges, PolygonLoop& ring)
{
    for (LoopNode& node : ring) {
        LoopNode* pred = ring.Pred(&node);
        edges.push_back(EdgeItem{EdgeBox(pred, &node), pred, &node});
    }
}

// Tries every node of the hole, nearest first, for a bridge; when one is
// found the hole's nodes move into the outer ring after the bridge's outer end.
bool BridgeHole(PolygonLoop& hole, PointSearch& points, EdgeSearch& edges)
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
        points.Insert(sequence);
        LoopNode* pCopy = p->Clone();
        LoopNode* dCopy = d->Clone();
        ListNode* after = p->Next();  // the outer head when p is last: the ring goes on at its first node
        for (LoopNode* node : sequence)
            after->InsertBefore(node);
        after->InsertBefore(dCopy);
        after->InsertBefore(pCopy);
        for (LoopNode* end : {p, d, pCopy, dCopy})
            end->flags |= LOOPNODE_BRIDGE;
        edges.Insert({EdgeItem{EdgeBox(pCopy, dCopy), pCopy, dCopy}, EdgeItem{EdgeBox(p, d), p, d}});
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

// ---- Touching loops ----

// Relative to the face's size: how near an edge a node of another loop
// must lie to count as touching it.
constexpr double TOUCHING = 1e-9;

// Where x lies along a-b when it lies on the edge between its ends, within
// tolerance of the line; else -1.
double PlaceOnEdge(const LoopNode& x, const LoopNode& a, const LoopNode& b, double tolerance)
{
    const double du = b.u - a.u, dv = b.v - a.v;
    const double wu = x.u - a.u, wv = x.v - a.v;
    const double length2 = du * du + dv * dv;
    if (!(length2 > 0.0) || (x.u == a.u && x.v == a.v) || (x.u == b.u && x.v == b.v))
        return -1.0;
    const double t = (wu * du + wv * dv) / length2;
    const double off = std::fabs(du * wv - dv * wu);
    if (!(t > 0.0 && t < 1.0) || !(off <= tolerance * std::sqrt(length2)))
        return -1.0;
    return t;
}

struct EdgeInsert {
    LoopNode* a;  // the edge's first node
    double t;
    const LoopNode* node;
};

// The nodes of the given rings that lie on an edge of the others.
void FindTouches(const std::vector<PolygonLoop*>& edgeRings, const std::vector<PolygonLoop*>& nodeRings,
                 double tolerance, std::vector<EdgeInsert>& inserts)
{
    std::vector<EdgeItem> edges;
    for (PolygonLoop* ring : edgeRings)
        for (LoopNode& node : *ring) {
            LoopNode* pred = ring->Pred(&node);
            Box2d box;
            box.SetFromPoints(PlanePoint(*pred), PlanePoint(node));
            if (!HasNaN(box))
                edges.push_back(EdgeItem{box, pred, &node});
        }
    if (edges.empty())
        return;
    const StaticTree<EdgeItem> tree(std::move(edges));
    for (PolygonLoop* ring : nodeRings)
        for (const LoopNode& x : *ring) {
            const auto far = [&x, tolerance](const Box2d& box) {
                return !(x.u >= box.xmin - tolerance && x.u <= box.xmax + tolerance && x.v >= box.ymin - tolerance &&
                         x.v <= box.ymax + tolerance);
            };
            const auto visit = [&](const EdgeItem& edge) {
                if (far(edge.box))
                    return;
                const double t = PlaceOnEdge(x, *edge.a, *edge.b, tolerance);
                if (t > 0.0)
                    inserts.push_back(EdgeInsert{edge.a, t, &x});
            };
            tree.Search(far, visit, [](const EdgeItem&, bool) { return true; });
        }
}

// A hole that touches the outer ring at a point of its edge, or runs along
// it, shares that point with the outer ring once both have a node there:
// the bridge then joins them at no length, and the joined ring runs over
// the shared edges out and back, which the ear clipper takes away
// (RingKind::JoinedFace).
void AddTouchingNodes(DynArray<PolygonLoop>& rings)
{
    if (rings.Count() < 2 || rings[0].IsEmpty())
        return;
    const Box2d& box = rings[0].box;
    const double size = std::max(box.xmax - box.xmin, box.ymax - box.ymin);
    if (!std::isfinite(size))
        return;
    const double tolerance = TOUCHING * size;
    std::vector<PolygonLoop*> outer = {&rings[0]}, holes;
    for (int i = 1; i < rings.Count(); ++i)
        if (!rings[i].IsEmpty())
            holes.push_back(&rings[i]);
    std::vector<EdgeInsert> inserts;
    FindTouches(outer, holes, tolerance, inserts);
    FindTouches(holes, outer, tolerance, inserts);
    // Each goes in right after the edge's first node, the farthest first, so
    // that they end in order along the edge (the edge of the last node into
    // the first goes on at the end of the list).
    std::stable_sort(inserts.begin(), inserts.end(), [](const EdgeInsert& x, const EdgeInsert& y) {
        return x.a != y.a ? std::less<const LoopNode*>()(x.a, y.a) : x.t > y.t;
    });
    for (const EdgeInsert& insert : inserts) {
        CountWork();
        insert.a->Next()->InsertBefore(insert.node->Clone());
    }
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
    std::vector<EdgeItem> ringEdges;
    for (int i = count - 1; i >= 0; --i)
        AddRingEdges(ringEdges, rings[i]);
    EdgeSearch edges;
    edges.Insert(std::move(ringEdges));
    PointSearch points;
    std::vector<LoopNode*> outer;
    for (LoopNode& node : rings[0])
        outer.push_back(&node);
    points.Insert(std::move(outer));

    // After every bridge the scan starts again from the last hole; bridged
    // holes are empty and leave the list (ascending, tried from its end), so
    // each pass bridges one more or ends.
    std::vector<int> open;
    for (int i = 1; i < count; ++i)
        if (!rings[i].IsEmpty())
            open.push_back(i);
    for (bool bridged = true; bridged;) {
        bridged = false;
        for (size_t k = open.size(); k-- > 0 && !bridged;) {
            CountWork();
            if (BridgeHole(rings[open[k]], points, edges)) {
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
                bridged = true;
            }
        }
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
    AddTouchingNodes(rings);
}
