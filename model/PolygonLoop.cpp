#include "model/PolygonLoop.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

// For a joined face, in place of MergeRepeatedCorners: drops runs of nodes at
// one position (keeping the first) and spikes, a node between two at one
// position, with the second of those; around the ring's end too.
void DropRunsAndSpikes(PolygonLoop& ring)
{
    std::vector<LoopNode*> kept;
    for (LoopNode* node = ring.First(); node;) {
        LoopNode* next = ring.After(node);
        kept.push_back(node);
        for (;;) {
            CountWork();
            const size_t n = kept.size();
            if (n >= 2 && SamePosition(*kept[n - 2], *kept[n - 1])) {
                delete kept[n - 1];
                kept.pop_back();
            } else if (n >= 3 && SamePosition(*kept[n - 3], *kept[n - 1])) {
                delete kept[n - 1];
                delete kept[n - 2];
                kept.resize(n - 2);
            } else {
                break;
            }
        }
        node = next;
    }
    // The inside of kept is clean now; only where the ring closes can a run
    // or a spike remain, and each removal there can only make another there.
    size_t first = 0;
    while (kept.size() - first >= 3) {
        CountWork();
        LoopNode* head = kept[first];
        if (SamePosition(*kept.back(), *head) || SamePosition(*kept[kept.size() - 2], *head)) {
            delete kept.back();
            kept.pop_back();
        } else if (SamePosition(*kept.back(), *kept[first + 1])) {
            delete head;
            ++first;
        } else {
            break;
        }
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

// Ranges of the ear index keep their convex hull when it has at most this
// many corners; a larger one (an arc) falls back on the range's box.
constexpr int HULL_LIMIT = 16;
// Within these magnitudes the rounding of a hull, and the underflow of its
// turns, stay far below the pruning margin.
constexpr double HULL_MAGNITUDE_MIN = 1e-130;
constexpr double HULL_MAGNITUDE_MAX = 1e150;

double Turn(const Vec2d& o, const Vec2d& a, const Vec2d& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The corners of the convex hull of points (sorted by x, then y), collinear
// ones left out.
std::vector<Vec2d> ConvexHull(std::vector<Vec2d>& points)
{
    std::sort(points.begin(), points.end(),
              [](const Vec2d& a, const Vec2d& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3)
        return points;
    std::vector<Vec2d> hull(2 * points.size());
    size_t k = 0;
    for (const Vec2d& p : points) {  // lower chain
        while (k >= 2 && Turn(hull[k - 2], hull[k - 1], p) <= 0.0)
            --k;
        hull[k++] = p;
    }
    const size_t lower = k + 1;
    for (size_t i = points.size() - 1; i-- > 0;) {  // upper chain
        while (k >= lower && Turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// The ear test's index: a static 2D tree over the ring's positions (nodes at
// one position are one entry, so that a corner repeated many times costs
// one), each range with its box and, when small, its convex hull. An ear
// whose long edge runs along a row of nodes just outside it (the fans of a
// comb or a serrated edge, at any angle) is told apart from the row by the
// hull, where a box straddles the edge. Clipped nodes are removed; which
// blocking node is found does not matter, only whether there is one.
class EarBlockerIndex {
public:
    explicit EarBlockerIndex(const PolygonLoop& ring)
    {
        std::vector<const LoopNode*> nodes;
        for (const LoopNode& node : ring)
            if (!std::isnan(node.u) && !std::isnan(node.v))  // NaN lies in no box
                nodes.push_back(&node);
        GroupByPosition(nodes);
        const int n = static_cast<int>(spots.size());
        boxes.resize(spots.size());
        alive.resize(spots.size());
        hullStart.assign(spots.size(), 0);
        hullSize.assign(spots.size(), 0);
        Build(0, n, 0);
        for (int slot = 0; slot < n; ++slot)
            for (int i = spots[slot].first; i < spots[slot].first + spots[slot].live; ++i) {
                const LoopNode* node = nodes[i];
                slotOf.emplace(node, slot);
                ++liveByVertex[VertexKey(slot, node->vertex)];
            }
    }

    void Remove(const LoopNode* node)
    {
        const auto found = slotOf.find(node);
        if (found == slotOf.end())
            return;
        const int slot = found->second;
        slotOf.erase(found);
        --liveByVertex[VertexKey(slot, node->vertex)];
        if (--spots[slot].live > 0)
            return;
        int lo = 0, hi = static_cast<int>(spots.size());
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
        const double cornerMagnitude =
            std::max({std::fabs(pp.x), std::fabs(pp.y), std::fabs(cp.x), std::fabs(cp.y), std::fabs(np.x),
                      std::fabs(np.y)});
        std::vector<std::pair<int, int>>& pending = scratch;
        pending.clear();
        pending.emplace_back(0, static_cast<int>(spots.size()));
        while (!pending.empty()) {
            const auto [lo, hi] = pending.back();
            pending.pop_back();
            CountWork();
            if (lo >= hi)
                continue;
            const int mid = lo + (hi - lo) / 2;
            const Box2d& range = boxes[mid];
            if (alive[mid] == 0 || range.xmax < box.xmin || range.xmin > box.xmax || range.ymax < box.ymin ||
                range.ymin > box.ymax || OutsideTriangle(mid, corners, cornerMagnitude))
                continue;
            const Spot& spot = spots[mid];
            if (spot.live > 0 && spot.u >= box.xmin && spot.u <= box.xmax && spot.v >= box.ymin &&
                spot.v <= box.ymax) {
                if (!AtPoint(p, spot.point) && !AtPoint(c, spot.point) && !AtPoint(n, spot.point) &&
                    PointInTriangle2d(Vec2d{spot.u, spot.v}, pp, cp, np) && HoldsOtherVertex(mid, p, c, n))
                    return true;
            }
            pending.emplace_back(lo, mid);
            pending.emplace_back(mid + 1, hi);
        }
        return false;
    }

private:
    // The nodes at one point, at first .. first + live of the grouped nodes
    // while the index is built; live counts those not yet removed (any of
    // them may be gone).
    struct Spot {
        Vec3d point;
        double u, v;
        int first;
        int live;
    };

    static bool AtPoint(const LoopNode& node, const Vec3d& point)
    {
        return node.point.x == point.x && node.point.y == point.y && node.point.z == point.z;
    }

    static uint64_t VertexKey(int slot, int vertex)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(slot)) << 32 | static_cast<uint32_t>(vertex);
    }

    // Orders nodes so that runs of them at one point (and plane position)
    // become one spot each; a node at a NaN point is at no position.
    void GroupByPosition(std::vector<const LoopNode*>& nodes)
    {
        const auto hasNaN = [](const LoopNode* node) {
            return std::isnan(node->point.x) || std::isnan(node->point.y) || std::isnan(node->point.z);
        };
        const auto split = std::stable_partition(nodes.begin(), nodes.end(), hasNaN);
        const auto key = [](const LoopNode* node) {
            return std::array<double, 5>{node->point.x, node->point.y, node->point.z, node->u, node->v};
        };
        std::stable_sort(split, nodes.end(),
                         [&key](const LoopNode* a, const LoopNode* b) { return key(a) < key(b); });
        CountWork(static_cast<int64_t>(nodes.size()));
        const int count = static_cast<int>(nodes.size());
        const int firstGrouped = static_cast<int>(split - nodes.begin());
        for (int i = 0; i < count;) {
            int end = i + 1;
            if (i >= firstGrouped)
                while (end < count && key(nodes[end]) == key(nodes[i]))
                    ++end;
            spots.push_back(Spot{nodes[i]->point, nodes[i]->u, nodes[i]->v, i, end - i});
            i = end;
        }
    }

    // Whether one of the spot's live nodes has a vertex other than those of
    // p, c and n.
    bool HoldsOtherVertex(int slot, const LoopNode& p, const LoopNode& c, const LoopNode& n) const
    {
        int others = spots[slot].live;
        const int vertices[3] = {p.vertex, c.vertex, n.vertex};
        for (int i = 0; i < 3; ++i) {
            if ((i > 0 && vertices[i] == vertices[0]) || (i > 1 && vertices[i] == vertices[1]))
                continue;
            const auto found = liveByVertex.find(VertexKey(slot, vertices[i]));
            if (found != liveByVertex.end())
                others -= found->second;
        }
        return others > 0;
    }

    // Whether the range's points lie wholly on the outer side of one edge of
    // the triangle, by a margin far above the rounding of PointInTriangle2d,
    // so that no node the exact test would accept is ever skipped: first by
    // the corners of its box, then by those of its hull.
    bool OutsideTriangle(int slot, const Vec2d (&corners)[3], double cornerMagnitude) const
    {
        const Box2d& range = boxes[slot];
        const double magnitude = std::max({cornerMagnitude, std::fabs(range.xmin), std::fabs(range.xmax),
                                           std::fabs(range.ymin), std::fabs(range.ymax)});
        if (!std::isfinite(magnitude))
            return false;
        const Vec2d boxCorners[4] = {
            {range.xmin, range.ymin}, {range.xmax, range.ymin}, {range.xmin, range.ymax}, {range.xmax, range.ymax}};
        if (BeyondOneEdge(boxCorners, 4, corners, magnitude))
            return true;
        return hullSize[slot] > 0 && magnitude <= HULL_MAGNITUDE_MAX &&
               BeyondOneEdge(&hullPoints[hullStart[slot]], hullSize[slot], corners, magnitude);
    }

    static bool BeyondOneEdge(const Vec2d* points, int count, const Vec2d (&corners)[3], double magnitude)
    {
        for (int e = 0; e < 3; ++e) {
            const Vec2d& a = corners[e];
            const Vec2d& b = corners[(e + 1) % 3];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double margin = SIDE_MARGIN * magnitude * (std::fabs(dx) + std::fabs(dy));
            double farthest = -INFINITY;  // the largest left-of-edge value over the points
            for (int i = 0; i < count; ++i)
                farthest = std::max(farthest, dx * (points[i].y - a.y) - dy * (points[i].x - a.x));
            if (farthest < -margin)
                return true;
        }
        return false;
    }

    // Balanced tree in place: the median of [lo, hi) on alternating axes; the
    // tight box, live count and hull of each range are kept at its median's
    // slot. Returns the range's hull, or nothing when it is not kept.
    std::vector<Vec2d> Build(int lo, int hi, int depth)
    {
        if (lo >= hi)
            return {};
        CountWork(hi - lo);
        const int mid = lo + (hi - lo) / 2;
        const bool byU = depth % 2 == 0;
        std::nth_element(spots.begin() + lo, spots.begin() + mid, spots.begin() + hi,
                         [byU](const Spot& a, const Spot& b) { return byU ? a.u < b.u : a.v < b.v; });
        Box2d range{spots[lo].u, spots[lo].u, spots[lo].v, spots[lo].v};
        for (int i = lo + 1; i < hi; ++i) {
            range.xmin = std::min(range.xmin, spots[i].u);
            range.xmax = std::max(range.xmax, spots[i].u);
            range.ymin = std::min(range.ymin, spots[i].v);
            range.ymax = std::max(range.ymax, spots[i].v);
        }
        boxes[mid] = range;
        alive[mid] = hi - lo;
        std::vector<Vec2d> low = Build(lo, mid, depth + 1);
        std::vector<Vec2d> high = Build(mid + 1, hi, depth + 1);

        // A range takes a hull only when both halves have one.
        const double magnitude =
            std::max({std::fabs(range.xmin), std::fabs(range.xmax), std::fabs(range.ymin), std::fabs(range.ymax)});
        if ((low.empty() && mid > lo) || (high.empty() && hi > mid + 1) || !(magnitude >= HULL_MAGNITUDE_MIN) ||
            !(magnitude <= HULL_MAGNITUDE_MAX))
            return {};
        low.insert(low.end(), high.begin(), high.end());
        low.push_back(Vec2d{spots[mid].u, spots[mid].v});
        CountWork(static_cast<int64_t>(low.size()));
        std::vector<Vec2d> hull = ConvexHull(low);
        if (static_cast<int>(hull.size()) > HULL_LIMIT)
            return {};
        hullStart[mid] = static_cast<int>(hullPoints.size());
        hullSize[mid] = static_cast<int>(hull.size());
        hullPoints.insert(hullPoints.end(), hull.begin(), hull.end());
        return hull;
    }

    std::vector<Spot> spots;               // in tree order
    std::vector<Box2d> boxes;
    std::vector<int> alive;  // spots with a live node, by range
    std::vector<int> hullStart, hullSize;
    std::vector<Vec2d> hullPoints;
    std::unordered_map<const LoopNode*, int> slotOf;
    std::unordered_map<uint64_t, int> liveByVertex;  // live nodes by (slot, vertex)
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

// After a cut of a joined face, p and n are neighbours; a spike next to them
// (a node between two at one position) goes with the second of those,
// until none is left. p and n stay the neighbours where the ring was cut.
void DropSpikesAt(PolygonLoop& ring, LoopNode*& p, LoopNode*& n, int& count, EarBlockerIndex& index,
                  EarQueue& ears)
{
    const auto drop = [&](LoopNode* node) {
        index.Remove(node);
        ears.Remove(node);
        delete node;
        --count;
    };
    while (count >= 3) {
        CountWork();
        if (LoopNode* before = ring.Pred(p); SamePosition(*before, *n)) {
            drop(p);
            drop(n);
            p = before;
            n = ring.Succ(before);
        } else if (LoopNode* after = ring.Succ(n); SamePosition(*p, *after)) {
            drop(n);
            drop(after);
            n = ring.Succ(p);
        } else {
            return;
        }
    }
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

void TriangulatePolygon(PolygonLoop& ring, std::vector<LoopTriangle>& out, RingKind kind)
{
    const bool joined = kind == RingKind::JoinedFace;
    if (joined)
        DropRunsAndSpikes(ring);
    else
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
            --count;
            if (joined)
                DropSpikesAt(ring, p, n, count, index, ears);
            if (count < 3)
                return;
            if (count == 3) {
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
