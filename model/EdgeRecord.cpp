#include "model/EdgeRecord.h"

#include <cmath>

#include "model/CellKeys.h"
#include "model/WorkCounter.h"

namespace {

// The edge's two ends as the clipper sees them, possibly shortened at the
// triangle's plane, and how a parameter s on them maps back onto the edge.
struct ClipSegment {
    Vec3d a;
    Vec3d b;
    int sharedA = -1;  // the triangle corner at end a, -1 none
    int sharedB = -1;
    double offset = 0.0;  // t = offset + s * scale
    double scale = 1.0;
    bool split = false;

    double EdgeParameter(double s) const { return offset + s * scale; }
};

Vec2d XY(const Vec3d& p)
{
    return Vec2d{p.x, p.y};
}

Vec3d PointAlong(const Vec3d& a, const Vec3d& b, double t)
{
    return Vec3d(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
}

int Sign(double value)
{
    return (value > 0.0) - (value < 0.0);
}

bool Inside(const ProjectedObject& object, const TriangleLink& link, const Box3f& box, const Vec3d& p)
{
    return p.x >= box.xmin && p.x <= box.xmax && p.y >= box.ymin && p.y <= box.ymax &&
           PointInProjectedTriangle(object, XY(p), link);
}

// The first triangle edge (v0-v1, v1-v2, v2-v0, or only the one opposite
// corner) that the segment leaves through within range.
bool Exit(double& s, const ParameterRange& range, const ClipSegment& segment, const Vec3d (&corners)[3],
          int oppositeTo)
{
    for (int e = 0; e < 3; ++e) {
        if (oppositeTo >= 0 && e != (oppositeTo + 1) % 3)
            continue;
        if (IntersectSegmentsInRange(s, range, XY(segment.a), XY(segment.b), XY(corners[e]),
                                     XY(corners[(e + 1) % 3])))
            return true;
    }
    return false;
}

// The bound on the hidden end's side moves to p on every axis.
void ShrinkBox(Box3f& box, const Vec3d& hiddenEnd, const Vec3d& visibleEnd, const Vec3d& p)
{
    const auto axis = [](float& lo, float& hi, double hidden, double visible, double at) {
        if (visible >= hidden)
            lo = static_cast<float>(at);
        else
            hi = static_cast<float>(at);
    };
    axis(box.xmin, box.xmax, hiddenEnd.x, visibleEnd.x, p.x);
    axis(box.ymin, box.ymax, hiddenEnd.y, visibleEnd.y, p.y);
    axis(box.zmin, box.zmax, hiddenEnd.z, visibleEnd.z, p.z);
}

bool ClipSegmentByTriangle(EdgeRecord& edge, const ProjectedObject& object, const TriangleLink& link,
                           const Box3f& box, const ClipSegment& segment)
{
    const Vec3d corners[3] = {object.Corner(link, 0), object.Corner(link, 1), object.Corner(link, 2)};
    const bool insideA = segment.sharedA >= 0 || Inside(object, link, box, segment.a);
    const bool insideB = segment.sharedB >= 0 || Inside(object, link, box, segment.b);

    if (insideA && insideB) {
        if (!segment.split)
            return true;
        return edge.hidden.Add(segment.EdgeParameter(0.0), segment.EdgeParameter(1.0));
    }
    if (insideA || insideB) {
        double s = 0.0;
        const ParameterRange range = insideA ? ParameterRange{1e-6, 1.000001} : ParameterRange{-1e-6, 0.999999};
        if (!Exit(s, range, segment, corners, insideA ? segment.sharedA : segment.sharedB))
            return false;
        const bool hidden = insideA ? edge.hidden.Add(segment.EdgeParameter(0.0), segment.EdgeParameter(s))
                                    : edge.hidden.Add(segment.EdgeParameter(s), segment.EdgeParameter(1.0));
        if (hidden)
            return true;
        if (!segment.split) {
            const Vec3d p = PointAlong(segment.a, segment.b, s);
            if (insideA)
                ShrinkBox(edge.box, segment.a, segment.b, p);
            else
                ShrinkBox(edge.box, segment.b, segment.a, p);
        }
        return false;
    }

    // Neither end inside: the segment crosses the triangle between two edge crossings.
    double t[3] = {0.0, 0.0, 0.0};
    bool hit[3];
    for (int e = 0; e < 3; ++e)
        hit[e] = IntersectSegments2d(t[e], XY(segment.a), XY(segment.b), XY(corners[e]), XY(corners[(e + 1) % 3]));
    if (!hit[0] && !hit[1])
        return false;
    double first, second;
    if (hit[0] && hit[1] && std::fabs(t[0] - t[1]) > 1e-6) {
        first = t[0];
        second = t[1];
    } else {
        first = hit[0] ? t[0] : t[1];
        if (!hit[2] || !(std::fabs(t[2] - first) > 1e-6))
            return false;
        second = t[2];
    }
    const double lo = first < second ? first : second;
    const double hi = first < second ? second : first;
    return edge.hidden.Add(segment.EdgeParameter(lo), segment.EdgeParameter(hi));
}

} // namespace

bool HiddenIntervals::Add(double lo, double hi)
{
    const bool first = !started;
    started = true;
    if (!(lo <= hi))
        return !first && visibleGaps == 0;  // NaN or reversed: hides nothing
    const ParameterRange added{lo, hi};
    if (first) {
        Replace(-1, -1, -1, added);
        return false;
    }

    // The runs are disjoint and in order, so both their starts and their
    // ends increase: the first run that ends near or after lo is the only one
    // that lo can extend.
    const int extended = FirstWhere([lo](const ParameterRange& run) { return lo <= run.hi + 1e-6; });
    if (extended >= 0 && nodes[extended].run.lo <= lo) {
        const ParameterRange run = nodes[extended].run;
        if (hi <= run.hi + 1e-6)
            return false;
        // A run that starts within 1e-6 after hi joins too, as it would
        // have taken the new interval in front of it.
        const int next = FirstWhere([hi](const ParameterRange& r) { return r.lo > hi; });
        const double last = next >= 0 && nodes[next].run.lo - 1e-6 <= hi ? nodes[next].run.lo : hi;
        const Halves before = SplitBefore(root, run.lo, false);
        const Halves within = SplitBefore(before.right, last, true);
        const double end = nodes[Rightmost(within.left)].run.hi;
        Replace(before.left, within.left, within.right, ParameterRange{run.lo, end > hi ? end : hi});
        return visibleGaps == 0;
    }
    // Else the first run that ends at or after hi, when hi reaches its start.
    const int prefixed = FirstWhere([hi](const ParameterRange& run) { return hi <= run.hi; });
    if (prefixed >= 0 && lo < nodes[prefixed].run.lo && nodes[prefixed].run.lo - 1e-6 <= hi) {
        const ParameterRange run = nodes[prefixed].run;
        if (lo >= run.lo - 1e-6)
            return false;
        const Halves before = SplitBefore(root, lo, true);
        const Halves within = SplitBefore(before.right, run.lo, true);
        Replace(before.left, within.left, within.right, ParameterRange{lo, run.hi});
        return visibleGaps == 0;
    }
    // A run of its own, taking in the runs it contains.
    const Halves before = SplitBefore(root, lo, true);
    const Halves within = SplitBefore(before.right, hi, true);
    Replace(before.left, within.left, within.right, added);
    return visibleGaps == 0;
}

bool HiddenIntervals::NextVisible(ParameterRange& piece) const
{
    // Every step moves past one run at least, so a walk over all pieces
    // visits each run once.
    for (;;) {
        if (piece.hi >= 1.0 || std::isnan(piece.hi))
            return false;
        double lo = piece.hi;
        // Past the run that covers lo (half-open at its end); the next run
        // starts after its end, so one move is enough.
        const int covering = LastStartingBy(lo);
        if (covering >= 0 && lo < nodes[covering].run.hi)
            lo = nodes[covering].run.hi;
        double hi = 1.0;
        const int next = FirstWhere([lo](const ParameterRange& run) { return run.lo > lo; });
        if (next >= 0 && nodes[next].run.lo < hi)
            hi = nodes[next].run.lo;
        if (lo > 1.0 - 1e-6)
            return false;
        piece = ParameterRange{lo, hi};
        if (hi - lo >= 1e-6)
            return true;
    }
}

void HiddenIntervals::Clear()
{
    nodes.clear();
    freed.clear();
    root = -1;
    visibleGaps = VisibleGap(0.0, 1.0);
    started = false;
    serial = 0;
}

void HiddenIntervals::Reserve(int capacity)
{
    if (capacity > 0)
        nodes.reserve(static_cast<size_t>(capacity));
}

std::vector<ParameterRange> HiddenIntervals::Runs() const
{
    std::vector<ParameterRange> runs;
    runs.reserve(static_cast<size_t>(Count()));
    std::vector<int> path;
    for (int n = root; n >= 0 || !path.empty();) {
        if (n >= 0) {
            path.push_back(n);
            n = nodes[n].left;
            continue;
        }
        n = path.back();
        path.pop_back();
        runs.push_back(nodes[n].run);
        n = nodes[n].right;
    }
    return runs;
}

int HiddenIntervals::NewNode(const ParameterRange& run)
{
    // Priorities hashed from a serial number: independent of the order in
    // which intervals arrive, and the same on every run.
    Node node;
    node.run = run;
    node.priority = static_cast<uint32_t>(MixHash(serial++) >> 32);
    if (!freed.empty()) {
        const int index = freed.back();
        freed.pop_back();
        nodes[static_cast<size_t>(index)] = node;
        return index;
    }
    nodes.push_back(node);
    return static_cast<int>(nodes.size()) - 1;
}

HiddenIntervals::Halves HiddenIntervals::SplitBefore(int tree, double key, bool keepEqualLeft)
{
    if (tree < 0)
        return Halves{};
    CountWork();
    const double start = nodes[tree].run.lo;
    if (keepEqualLeft ? start <= key : start < key) {
        const Halves rest = SplitBefore(nodes[tree].right, key, keepEqualLeft);
        nodes[tree].right = rest.left;
        return Halves{tree, rest.right};
    }
    const Halves rest = SplitBefore(nodes[tree].left, key, keepEqualLeft);
    nodes[tree].left = rest.right;
    return Halves{rest.left, tree};
}

int HiddenIntervals::Join(int left, int right)
{
    if (left < 0)
        return right;
    if (right < 0)
        return left;
    CountWork();
    if (nodes[left].priority > nodes[right].priority) {
        const int joined = Join(nodes[left].right, right);
        nodes[left].right = joined;
        return left;
    }
    const int joined = Join(left, nodes[right].left);
    nodes[right].left = joined;
    return right;
}

int HiddenIntervals::Leftmost(int tree) const
{
    for (; tree >= 0 && nodes[tree].left >= 0; tree = nodes[tree].left)
        CountWork();
    return tree;
}

int HiddenIntervals::Rightmost(int tree) const
{
    for (; tree >= 0 && nodes[tree].right >= 0; tree = nodes[tree].right)
        CountWork();
    return tree;
}

int HiddenIntervals::LastStartingBy(double t) const
{
    int found = -1;
    for (int n = root; n >= 0;) {
        CountWork();
        if (nodes[n].run.lo <= t) {
            found = n;
            n = nodes[n].right;
        } else {
            n = nodes[n].left;
        }
    }
    return found;
}

template <class Keep>
int HiddenIntervals::FirstWhere(Keep keep) const
{
    int found = -1;
    for (int n = root; n >= 0;) {
        CountWork();
        if (keep(nodes[n].run)) {
            found = n;
            n = nodes[n].left;
        } else {
            n = nodes[n].right;
        }
    }
    return found;
}

void HiddenIntervals::Replace(int left, int middle, int right, const ParameterRange& run)
{
    const int last = Rightmost(left);
    const int next = Leftmost(right);
    const double before = last >= 0 ? nodes[last].run.hi : 0.0;
    const double after = next >= 0 ? nodes[next].run.lo : 1.0;
    double end = before;
    ReleaseTree(middle, end);
    visibleGaps += VisibleGap(before, run.lo) + VisibleGap(run.hi, after) - VisibleGap(end, after);
    root = Join(Join(left, NewNode(run)), right);
}

int HiddenIntervals::VisibleGap(double end, double start)
{
    // The walk's rules for one piece: it starts at the earlier run's end (or
    // at 0) and stops at the next start (or at 1).
    const double lo = end > 0.0 ? end : 0.0;
    const double hi = start < 1.0 ? start : 1.0;
    return lo <= 1.0 - 1e-6 && hi - lo >= 1e-6 ? 1 : 0;
}

void HiddenIntervals::ReleaseTree(int tree, double& before)
{
    if (tree < 0)
        return;
    CountWork();
    ReleaseTree(nodes[tree].left, before);
    visibleGaps -= VisibleGap(before, nodes[tree].run.lo);
    before = nodes[tree].run.hi;
    freed.push_back(tree);
    ReleaseTree(nodes[tree].right, before);
}

void EdgeRecord::Set(int newA, int newB, const TriangleLink* firstLink, const TriangleLink* secondLink,
                     const DynArray<Vec3d>& projected)
{
    a = newA;
    b = newB;
    first = firstLink;
    second = secondLink;
    vertices = &projected;
    hidden.Clear();
    box.SetFromPoints(Vertex(a), Vertex(b));
}

const Vec3d& EdgeRecord::Vertex(int index) const
{
    static const Vec3d origin;
    return vertices ? vertices->Get(index) : origin;
}

bool IntersectSegments2d(double& t, const Vec2d& a, const Vec2d& b, const Vec2d& c, const Vec2d& d)
{
    const double det = (d.x - c.x) * (b.y - a.y) - (d.y - c.y) * (b.x - a.x);
    t = ((a.x - c.x) * (d.y - c.y) - (a.y - c.y) * (d.x - c.x)) / det;
    if (std::fabs(det) < 1e-9)
        return false;
    const double s = ((a.x - c.x) * (b.y - a.y) - (a.y - c.y) * (b.x - a.x)) / det;
    return t >= -1e-6 && t <= 1.000001 && s > -1e-6 && s < 1.000001;
}

bool IntersectSegmentsInRange(double& t, const ParameterRange& range, const Vec2d& a, const Vec2d& b,
                              const Vec2d& c, const Vec2d& d)
{
    const double det = (d.x - c.x) * (b.y - a.y) - (d.y - c.y) * (b.x - a.x);
    t = ((a.x - c.x) * (d.y - c.y) - (a.y - c.y) * (d.x - c.x)) / det;
    if (std::fabs(det) < 1e-9)
        return false;
    const double s = ((a.x - c.x) * (b.y - a.y) - (a.y - c.y) * (b.x - a.x)) / det;
    return t >= range.lo && t <= range.hi && s >= -1e-6 && s <= 1.000001;
}

bool ClipEdgeByTriangle(EdgeRecord& edge, const ProjectedObject& object, const TriangleLink& link,
                        const Box3f& triangleBox)
{
    ClipSegment segment;
    segment.a = edge.Vertex(edge.a);
    segment.b = edge.Vertex(edge.b);
    return ClipSegmentByTriangle(edge, object, link, triangleBox, segment);
}

bool ClipEdgeByTriangleDepth(EdgeRecord& edge, const ProjectedObject& object, const TriangleLink& link,
                             const Box3f& triangleBox)
{
    if (&link == edge.first || &link == edge.second)
        return false;
    ClipSegment segment;
    segment.a = edge.Vertex(edge.a);
    segment.b = edge.Vertex(edge.b);
    const double hA = segment.a.z - TrianglePlane::DepthAt(link, segment.a.x, segment.a.y);
    const double hB = segment.b.z - TrianglePlane::DepthAt(link, segment.b.x, segment.b.y);
    if (hA + 1e-6 > 0.0 && hB + 1e-6 > 0.0)
        return false;  // both ends in front of or on the plane

    // A corner is shared only within one vertex array: equal indices into
    // another object's vertices are different points.
    if (edge.vertices == &object.vertices) {
        for (int k = 0; k < 3; ++k) {
            if (edge.a == link.triangle.Vertex(k))
                segment.sharedA = k;
            if (edge.b == link.triangle.Vertex(k))
                segment.sharedB = k;
        }
    }
    if (segment.sharedA < 0 && segment.sharedB < 0 && Sign(hA - 1e-6) != Sign(hB - 1e-6)) {
        // Through the plane: only the part behind it is clipped.
        const double u = std::fabs(hA) / std::fabs(hA - hB);
        const Vec3d crossing = PointAlong(segment.a, segment.b, u);
        if (hA >= 0.0) {
            segment.a = crossing;
            segment.offset = u;
            segment.scale = 1.0 - u;
        } else {
            segment.b = crossing;
            segment.scale = u;
        }
        segment.split = true;
    }
    return ClipSegmentByTriangle(edge, object, link, triangleBox, segment);
}
