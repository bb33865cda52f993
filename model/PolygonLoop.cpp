#include "model/PolygonLoop.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/WorkCounter.h"

namespace {

// Below this the turn at a corner counts as reflex, straight or degenerate.
constexpr double CONVEX_TURN = 1e-9;
// Ear value of a corner that cannot be cut.
constexpr double NO_EAR = 2.0;
// |X x d|^2 above this: the edge is more than 30 degrees off X.
constexpr double OBLIQUE_ENOUGH = 0.25;
// Relative margin of the ear index's half-plane pruning.
constexpr double SIDE_MARGIN = 1e-12;

Vec2d UnitStep(const LoopNode& from, const LoopNode& to)
{
    Vec2d d{to.u - from.u, to.v - from.v};
    d.Normalize();
    return d;
}

Vec2d PlanePoint(const LoopNode& node)
{
    return Vec2d{node.u, node.v};
}

// Nodes at one position are one corner for the clipper, whatever their
// vertex numbers: readers repeat a corner under a new number (keyholes), and
// a hole touching the outer loop gets a bridge of length 0.
bool SamePosition(const LoopNode& a, const LoopNode& b)
{
    return a.point.x == b.point.x && a.point.y == b.point.y && a.point.z == b.point.z;
}

// Drops every node at the position of the node kept before it, as welding
// drops a corner on the vertex of the one before (the last node is not
// compared with the first).
void MergeRepeatedCorners(PolygonLoop& ring)
{
    LoopNode* kept = ring.First();
    if (!kept)
        return;
    for (LoopNode* node = ring.After(kept); node;) {
        LoopNode* next = ring.After(node);
        if (SamePosition(*node, *kept))
            delete node;
        else
            kept = node;
        node = next;
    }
}

// The cosine of the turn at c, smallest for the sharpest convex corner; 2 for
// a corner that is no ear.
double EarValue(const LoopNode& p, const LoopNode& c, const LoopNode& n)
{
    const Vec2d e1 = UnitStep(p, c);
    const Vec2d e2 = UnitStep(c, n);
    if (e1.x * e2.y - e1.y * e2.x < CONVEX_TURN)
        return NO_EAR;
    return e1.x * e2.x + e1.y * e2.y;
}

// A static 2D tree over the ring's nodes for the ear test, so that each test
// looks only at nodes near the ear; clipped nodes are removed. Which blocking
// node is found does not matter, only whether there is one.
class EarBlockerIndex {
public:
    explicit EarBlockerIndex(const PolygonLoop& ring)
    {
        for (const LoopNode& node : ring)
            if (!std::isnan(node.u) && !std::isnan(node.v))  // NaN lies in no box
                items.push_back(Item{&node, node.u, node.v});
        const int n = static_cast<int>(items.size());
        boxes.resize(items.size());
        alive.resize(items.size());
        removed.assign(items.size(), 0);
        Build(0, n, 0);
        for (int i = 0; i < n; ++i)
            slotOf.emplace(items[i].node, i);
    }

    void Remove(const LoopNode* node)
    {
        const auto found = slotOf.find(node);
        if (found == slotOf.end())
            return;
        const int slot = found->second;
        slotOf.erase(found);
        removed[slot] = 1;
        int lo = 0, hi = static_cast<int>(items.size());
        while (lo < hi) {
            CountWork();
            const int mid = lo + (hi - lo) / 2;
            --alive[mid];
            if (slot == mid)
                break;
            if (slot < mid)
                hi = mid;
            else
                lo = mid + 1;
        }
    }

    // Whether a live node in box, not at the vertex or the position of p, c
    // or n, lies in the (counter-clockwise) triangle p, c, n.
    bool Blocks(const Box2d& box, const LoopNode& p, const LoopNode& c, const LoopNode& n) const
    {
        const Vec2d pp = PlanePoint(p), cp = PlanePoint(c), np = PlanePoint(n);
        const Vec2d corners[3] = {pp, cp, np};
        std::vector<std::pair<int, int>>& pending = scratch;
        pending.clear();
        pending.emplace_back(0, static_cast<int>(items.size()));
        while (!pending.empty()) {
            const auto [lo, hi] = pending.back();
            pending.pop_back();
            CountWork();
            if (lo >= hi)
                continue;
            const int mid = lo + (hi - lo) / 2;
            const Box2d& range = boxes[mid];
            if (alive[mid] == 0 || range.xmax < box.xmin || range.xmin > box.xmax || range.ymax < box.ymin ||
                range.ymin > box.ymax || OutsideTriangle(range, corners))
                continue;
            const Item& item = items[mid];
            if (!removed[mid] && item.u >= box.xmin && item.u <= box.xmax && item.v >= box.ymin &&
                item.v <= box.ymax) {
                const LoopNode& node = *item.node;
                if (node.vertex != p.vertex && node.vertex != c.vertex && node.vertex != n.vertex &&
                    !SamePosition(node, p) && !SamePosition(node, c) && !SamePosition(node, n) &&
                    PointInTriangle2d(Vec2d{item.u, item.v}, pp, cp, np))
                    return true;
            }
            pending.emplace_back(lo, mid);
            pending.emplace_back(mid + 1, hi);
        }
        return false;
    }

private:
    struct Item {
        const LoopNode* node;
        double u, v;
    };

    // Whether range lies wholly on the outer side of one edge of the
    // triangle, by a margin far above the rounding of PointInTriangle2d, so
    // that no node the exact test would accept is ever skipped.
    static bool OutsideTriangle(const Box2d& range, const Vec2d (&corners)[3])
    {
        double magnitude = std::max({std::fabs(range.xmin), std::fabs(range.xmax), std::fabs(range.ymin),
                                     std::fabs(range.ymax)});
        for (const Vec2d& corner : corners)
            magnitude = std::max({magnitude, std::fabs(corner.x), std::fabs(corner.y)});
        if (!std::isfinite(magnitude))
            return false;
        for (int e = 0; e < 3; ++e) {
            const Vec2d& a = corners[e];
            const Vec2d& b = corners[(e + 1) % 3];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double margin = SIDE_MARGIN * magnitude * (std::fabs(dx) + std::fabs(dy));
            double farthest = -INFINITY;  // the largest left-of-edge value over the box corners
            for (double x : {range.xmin, range.xmax})
                for (double y : {range.ymin, range.ymax})
                    farthest = std::max(farthest, dx * (y - a.y) - dy * (x - a.x));
            if (farthest < -margin)
                return true;
        }
        return false;
    }

    // Balanced tree in place: the median of [lo, hi) on alternating axes; the
    // tight box and live count of each range are kept at its median's slot.
    void Build(int lo, int hi, int depth)
    {
        if (lo >= hi)
            return;
        CountWork(hi - lo);
        const int mid = lo + (hi - lo) / 2;
        const bool byU = depth % 2 == 0;
        std::nth_element(items.begin() + lo, items.begin() + mid, items.begin() + hi,
                         [byU](const Item& a, const Item& b) { return byU ? a.u < b.u : a.v < b.v; });
        Box2d range{items[lo].u, items[lo].u, items[lo].v, items[lo].v};
        for (int i = lo + 1; i < hi; ++i) {
            range.xmin = std::min(range.xmin, items[i].u);
            range.xmax = std::max(range.xmax, items[i].u);
            range.ymin = std::min(range.ymin, items[i].v);
            range.ymax = std::max(range.ymax, items[i].v);
        }
        boxes[mid] = range;
        alive[mid] = hi - lo;
        Build(lo, mid, depth + 1);
        Build(mid + 1, hi, depth + 1);
    }

    std::vector<Item> items;
    std::vector<Box2d> boxes;
    std::vector<int> alive;
    std::vector<uint8_t> removed;
    std::unordered_map<const LoopNode*, int> slotOf;
    mutable std::vector<std::pair<int, int>> scratch;
};

// The nodes that are ears (value below 1) ordered by (value, position in
// the ring at the start), so that its first entry is what a scan of the
// ring from its first node, keeping the earliest of equal values, would
// choose. Positions stay in ring order as nodes are cut.
class EarQueue {
public:
    explicit EarQueue(const PolygonLoop& ring)
    {
        int position = 0;
        for (const LoopNode& node : ring) {
            positions.emplace(&node, position);
            if (node.value < 1.0)
                ears.emplace(node.value, position);
            ++position;
            nodes.push_back(const_cast<LoopNode*>(&node));
        }
    }

    // The sharpest ear, the earliest of equals; null when no value is below 1.
    LoopNode* Sharpest() const
    {
        CountWork();
        return ears.empty() ? nullptr : nodes[ears.begin()->second];
    }

    void SetValue(LoopNode* node, double value)
    {
        CountWork();
        const int position = positions.at(node);
        if (node->value < 1.0)
            ears.erase({node->value, position});
        node->value = value;
        if (value < 1.0)
            ears.emplace(value, position);
    }

    void Remove(LoopNode* node)
    {
        CountWork();
        const auto found = positions.find(node);
        if (node->value < 1.0)
            ears.erase({node->value, found->second});
        positions.erase(found);
    }

private:
    // -0 and 0 are one value here as in the scan's comparison; NaN values
    // are never below 1 and never enter.
    std::set<std::pair<double, int>> ears;
    std::unordered_map<const LoopNode*, int> positions;
    std::vector<LoopNode*> nodes;  // by position
};

void EmitTriangle(std::vector<LoopTriangle>& out, const LoopNode& a, const LoopNode& b, const LoopNode& c)
{
    out.push_back(LoopTriangle{{a.vertex, b.vertex, c.vertex},
                               {a.normal, b.normal, c.normal},
                               {a.texCoord, b.texCoord, c.texCoord}});
}

} // namespace

LoopNode* LoopNode::Clone() const
{
    LoopNode* copy = new LoopNode;
    copy->vertex = vertex;
    copy->point = point;
    copy->normal = normal;
    copy->texCoord = texCoord;
    copy->u = u;
    copy->v = v;
    copy->value = value;
    copy->nearest = nearest;
    copy->flags = flags;
    return copy;
}

// ---- Ring geometry ----

void PolygonLoop::ComputePlaneBasis(Matrix3x4& basis) const
{
    std::vector<const LoopNode*> nodes;
    for (const LoopNode& node : *this)
        nodes.push_back(&node);
    if (nodes.empty())
        return;
    basis.t = nodes[0]->point;
    const int n = static_cast<int>(nodes.size());

    // Two leading corners at one position would make the basis singular.
    int first = -1;
    Vec3d x;
    for (int i = 0; i + 1 < n; ++i) {
        x.Set(nodes[i + 1]->point.x - nodes[i]->point.x, nodes[i + 1]->point.y - nodes[i]->point.y,
              nodes[i + 1]->point.z - nodes[i]->point.z);
        if (x.LengthSquared() > 0.0) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return;
    x.Normalize();
    basis.X = x;

    double best = 0.0;
    for (int i = first + 1; i + 1 < n; ++i) {
        Vec3d d(nodes[i + 1]->point.x - nodes[i]->point.x, nodes[i + 1]->point.y - nodes[i]->point.y,
                nodes[i + 1]->point.z - nodes[i]->point.z);
        d.Normalize();
        Vec3d c;
        c.SetCross(x, d);
        const double lengthSquared = c.LengthSquared();
        if (lengthSquared > OBLIQUE_ENOUGH) {
            basis.Z = c;
            break;
        }
        if (lengthSquared > best) {
            best = lengthSquared;
            basis.Z = c;
        }
    }
    basis.Z.Normalize();
    basis.Y.SetCross(basis.Z, basis.X);
    basis.Y.Normalize();
}

void PolygonLoop::Project(const Matrix3x4& inverse)
{
    for (LoopNode& node : *this) {
        Vec3d q;
        inverse.Apply(q, node.point);
        node.u = q.x;
        node.v = q.y;
    }
}

int PolygonLoop::Orientation() const
{
    const LoopNode* first = First();
    if (!first)
        return 0;
    double total = 0.0;
    int count = 0;
    for (const LoopNode* a = After(first); a; a = After(a)) {
        ++count;
        const LoopNode* b = After(a);
        if (!b)
            break;
        total += (a->u - first->u) * (b->v - first->v) - (a->v - first->v) * (b->u - first->u);
    }
    if (count < 2)
        return 0;
    return total > 0.0 ? 1 : total < 0.0 ? -1 : 0;
}

void PolygonLoop::MirrorV()
{
    for (LoopNode& node : *this)
        node.v = -node.v;
}

void PolygonLoop::Reverse()
{
    std::vector<LoopNode*> nodes;
    for (LoopNode& node : *this)
        nodes.push_back(&node);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        InsertBefore(*it);  // before the head: appended last
}

void PolygonLoop::ComputeBox()
{
    box = Box2d{BOX3D_EMPTY_MIN, BOX3D_EMPTY_MAX, BOX3D_EMPTY_MIN, BOX3D_EMPTY_MAX};
    for (const LoopNode& node : *this)
        box.Extend(PlanePoint(node));
}

// ---- Ear clipping ----

bool PointInTriangle2d(const Vec2d& x, const Vec2d& p, const Vec2d& q, const Vec2d& r)
{
    // The edge a-b straddles the line v = x.v; its crossing's u goes to at.
    const auto straddles = [&x](const Vec2d& a, const Vec2d& b, double& at) {
        if (!((a.y < x.y && x.y <= b.y) || (b.y < x.y && x.y <= a.y)))
            return false;
        at = a.x + (x.y - a.y) / (b.y - a.y) * (b.x - a.x);
        return true;
    };
    double first = 0.0, second = 0.0;
    const bool pq = straddles(p, q, first);
    const bool qr = straddles(q, r, pq ? second : first);
    if (!pq && !qr)
        return false;
    if (!(pq && qr) && !straddles(r, p, second))
        return false;
    return (first <= x.x && x.x <= second) || (second <= x.x && x.x <= first);
}

void TriangulatePolygon(PolygonLoop& ring, std::vector<LoopTriangle>& out)
{
    MergeRepeatedCorners(ring);
    int count = ring.Count();
    if (count < 3)
        return;
    for (LoopNode& node : ring)
        node.value = EarValue(*ring.Pred(&node), node, *ring.Succ(&node));
    if (count == 3) {
        const LoopNode* a = ring.First();
        const LoopNode* b = ring.After(a);
        EmitTriangle(out, *a, *b, *ring.After(b));
        return;
    }

    EarBlockerIndex index(ring);
    EarQueue ears(ring);
    for (;;) {
        LoopNode* candidate = ears.Sharpest();
        if (!candidate)
            return;
        const double threshold = candidate->value;

        while (candidate) {
            CountWork();
            LoopNode* p = ring.Pred(candidate);
            LoopNode* n = ring.Succ(candidate);
            Box2d box;
            box.SetFromTriangle(PlanePoint(*p), PlanePoint(*candidate), PlanePoint(*n));
            if (index.Blocks(box, *p, *candidate, *n)) {
                ears.SetValue(candidate, NO_EAR);
                break;
            }
            EmitTriangle(out, *p, *candidate, *n);
            index.Remove(candidate);
            ears.Remove(candidate);
            delete candidate;
            if (--count == 3) {
                EmitTriangle(out, *p, *n, *ring.Succ(n));
                return;
            }
            ears.SetValue(p, EarValue(*ring.Pred(p), *p, *n));
            ears.SetValue(n, EarValue(*p, *n, *ring.Succ(n)));
            candidate = n->value < p->value ? n : p;
            if (!(candidate->value <= threshold))
                candidate = nullptr;
        }
    }
}
