#include "model/Normals.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/WorkCounter.h"


namespace {

// Faces within about half a degree: their common edge is flat.
constexpr double FLAT_COSINE = 0.9999619230642;

Vec3d UnitDifference(const Vec3d& from, const Vec3d& to)
{
    Vec3d d(to.x - from.x, to.y - from.y, to.z - from.z);
    d.Normalize();
    return d;
}

// acos of a dot product of unit vectors; rounding can push nearly straight
// corners just outside [-1, 1].
double CornerAngle(double dot)
{
    return std::acos(std::clamp(dot, -1.0, 1.0));
}

// The interior angle at a corner of a triangle.
double CornerAngleAt(const ModelObject& object, const Triangle& t, int corner)
{
    const Vec3d& p0 = object.vertices.Get(t.v0);
    const Vec3d& p1 = object.vertices.Get(t.v1);
    const Vec3d& p2 = object.vertices.Get(t.v2);
    if (corner == 0)
        return CornerAngle(UnitDifference(p0, p2).Dot(UnitDifference(p0, p1)));
    if (corner == 1)
        return CornerAngle(-UnitDifference(p0, p1).Dot(UnitDifference(p1, p2)));
    return CornerAngle(UnitDifference(p1, p2).Dot(UnitDifference(p0, p2)));
}

// What smoothing keeps per triangle: a fraction of a full link, as a large
// object's normals are made while it is still being read. The triangle and
// its corner angles are read from the object when needed.
// The face normals go in an array of their own, made after the pairing:
// a large object's pairing scratch is freed first, as the two together
// would be the load's peak (a small object's is kept for the next).
struct SmoothLink {
    int neighbour[3] = {-1, -1, -1};    // across edge e, -1 none
    uint8_t neighbourEdges = 0;         // the neighbour's number of edge e, two bits each
    uint8_t visited = 0;                // bit k: a fan walk reached corner k

    int NeighbourEdge(int e) const { return (neighbourEdges >> (2 * e)) & 3; }
};

// One corner of a fan around a pivot vertex; reversed is relative to the
// fan's start triangle.
struct FanCorner {
    int triangle;
    int corner;
    bool reversed;
};

// Walks from the start triangle across edge, from neighbour to neighbour
// around the pivot, as long as the faces meet within the crease angle.
// Returns true when the walk came back to the start triangle.
bool WalkFan(const ModelObject& object, std::vector<SmoothLink>& links, const std::vector<Vec3d>& faceNormals,
             int start, int startCorner, int edge, double cosCrease, std::vector<FanCorner>& fan, Vec3d& sum)
{
    const int pivot = object.triangles[start].Vertex(startCorner);
    int t = start;
    int tCorner = startCorner;
    bool reversed = false;
    // Each step enters another triangle; more steps than triangles means a
    // cycle that misses the start.
    const size_t count = links.size();
    for (size_t steps = 0; steps < count; ++steps) {
        CountWork();
        const SmoothLink& tl = links[static_cast<size_t>(t)];
        const int m = tl.neighbour[edge];
        if (m < 0)
            return false;
        if (m == start)
            return true;
        SmoothLink& ml = links[static_cast<size_t>(m)];
        const Vec3d& normal = faceNormals[static_cast<size_t>(m)];
        if (faceNormals[static_cast<size_t>(t)].Dot(normal) < cosCrease)
            return false;
        const Triangle& mt = object.triangles[m];
        int j = 2;
        while (j >= 0 && mt.Vertex(j) != pivot)
            --j;
        if (j < 0)
            return false;
        const int shared = tl.NeighbourEdge(edge);
        if (shared != j && shared != PrevCorner(j))
            return false;

        // A consistent neighbour runs the shared edge the other way: the end
        // of the edge that is not the pivot sits on the other side of j.
        const bool pivotFirst = edge == tCorner;
        const int otherEnd = object.triangles[t].Vertex(pivotFirst ? NextCorner(edge) : edge);
        const int expected = pivotFirst ? PrevCorner(j) : NextCorner(j);
        if (mt.Vertex(expected) != otherEnd)
            reversed = !reversed;

        fan.push_back(FanCorner{m, j, reversed});
        ml.visited |= static_cast<uint8_t>(1 << j);
        const double angle = CornerAngleAt(object, mt, j);
        sum.Set(sum.x + angle * normal.x, sum.y + angle * normal.y, sum.z + angle * normal.z);

        edge = shared == j ? PrevCorner(j) : j;  // M's other edge at the pivot
        t = m;
        tCorner = j;
    }
    return false;
}

// Pairs the edges of the object's first count triangles: the partner of
// edge (a, b) is the first other triangle, in triangle order, that holds
// both a and b and whose own edge there is still free. linked(i, e) tells
// whether edge e of triangle i has its partner; link(i, e, m, f) pairs it
// with edge f of triangle m.
template <class Linked, class Link>
void PairEdges(const ModelObject& object, int count, TriangleLinkScratch& scratch, const Linked& linked,
               const Link& link)
{
    // Looking the partner up by the vertex pair instead of walking a
    // vertex's list of users keeps a vertex shared by very many triangles (a
    // large fan) from going quadratic. The uses are grouped by lo with a
    // counting pass, which also leaves where each lo's run starts, and each
    // run is sorted by (hi, triangle): linear for meshes whose vertices have
    // a bounded number of users. The counts sit one entry further on, so
    // that the filling advances each run's start into its end, which is the
    // next run's start: no array of cursors beside them.
    using EdgeUse = TriangleLinkScratch::EdgeUse;
    const auto byHiThenTriangle = [](const EdgeUse& a, const EdgeUse& o) {
        CountWork();
        return a.hi != o.hi ? a.hi < o.hi : a.triangle < o.triangle;
    };
    const auto forEachEdge = [&](auto&& use) {
        for (int i = 0; i < count; ++i) {
            const Triangle& t = object.triangles[i];
            for (int e = 0; e < 3; ++e) {
                const int a = t.Vertex(e);
                const int b = t.Vertex(NextCorner(e));
                if (a >= 0 && b >= 0 && a != b)
                    use(std::min(a, b), std::max(a, b), i);
            }
        }
    };
    int highest = -1;
    forEachEdge([&](int, int hi, int) { highest = std::max(highest, hi); });
    std::vector<size_t>& runStart = scratch.runStart;
    runStart.assign(static_cast<size_t>(highest) + 3, 0);
    forEachEdge([&](int lo, int, int) { ++runStart[static_cast<size_t>(lo) + 2]; });
    for (size_t v = 1; v < runStart.size(); ++v)
        runStart[v] += runStart[v - 1];
    std::vector<EdgeUse>& uses = scratch.uses;
    uses.resize(runStart.back());
    forEachEdge([&](int lo, int hi, int i) { uses[runStart[static_cast<size_t>(lo) + 1]++] = EdgeUse{hi, i}; });
    runStart.pop_back();
    for (size_t v = 0; v + 1 < runStart.size(); ++v)
        std::sort(uses.begin() + static_cast<std::ptrdiff_t>(runStart[v]),
                  uses.begin() + static_cast<std::ptrdiff_t>(runStart[v + 1]), byHiThenTriangle);

    for (int i = 0; i < count; ++i) {
        const Triangle& t = object.triangles[i];
        for (int e = 2; e >= 0; --e) {
            if (linked(i, e))
                continue;
            const int a = t.Vertex(e);
            const int b = t.Vertex(NextCorner(e));
            if (a < 0 || b < 0 || a == b)
                continue;
            const size_t lo = static_cast<size_t>(std::min(a, b));
            const EdgeUse key{std::max(a, b), -1};
            const auto runEnd = uses.begin() + static_cast<std::ptrdiff_t>(runStart[lo + 1]);
            auto it = std::lower_bound(uses.begin() + static_cast<std::ptrdiff_t>(runStart[lo]), runEnd, key,
                                       byHiThenTriangle);
            while (it != runEnd && it->hi == key.hi && it->triangle == i) {
                CountWork();
                ++it;
            }
            if (it == runEnd || it->hi != key.hi)
                continue;
            const int m = it->triangle;
            const Triangle& mt = object.triangles[m];
            int f;
            if (mt.v0 == b)
                f = mt.v1 == a ? 0 : 2;
            else if (mt.v1 == b)
                f = mt.v2 == a ? 1 : 0;
            else
                f = mt.v0 == a ? 2 : 1;
            // Only the first pairing of an edge counts.
            if (!linked(m, f))
                link(i, e, m, f);
        }
    }
}

} // namespace

double CreaseCosine(double creaseAngleDegrees)
{
    return std::fabs(std::cos(creaseAngleDegrees * RADIANS_PER_DEGREE));
}

// ---- Adjacency and creases ----

void BuildTriangleLinks(const ModelObject& object, TriangleLinkArray& links)
{
    TriangleLinkScratch scratch;
    BuildTriangleLinks(object, links, scratch);
}

void BuildTriangleLinks(const ModelObject& object, TriangleLinkArray& links, TriangleLinkScratch& scratch)
{
    const int count = object.UsableTriangleCount();
    links.SetSize(count);
    for (int i = 0; i < count; ++i)
        links[i].triangle = object.triangles[i];
    PairEdges(
        object, count, scratch, [&](int i, int e) { return links[i].neighbour[e] != nullptr; },
        [&](int i, int e, int m, int f) {
            links[i].neighbour[e] = &links[m];
            links[i].neighbourEdge[e] = f;
            links[m].neighbour[f] = &links[i];
            links[m].neighbourEdge[f] = e;
        });
}

void ComputeCreaseEdges(const ModelObject& object, TriangleLinkArray& links, double creaseAngleDegrees)
{
    const double cosCrease = CreaseCosine(creaseAngleDegrees);
    for (TriangleLink& l : links)
        object.TriangleNormal(l.normal, l.triangle);
    for (TriangleLink& l : links) {
        for (int e = 2; e >= 0; --e) {
            TriangleLink* m = l.neighbour[e];
            if ((l.flags & (LINK_DECIDED << e)) || !m)
                continue;
            Vec3d other = m->normal;
            if (l.IsReversed(e))
                other.Set(-other.x, -other.y, -other.z);
            const double d = l.normal.Dot(other);
            if (d < cosCrease) {
                // Marked once, on the first triangle that reaches the edge.
                l.flags |= LINK_CREASE << e;
                m->flags |= LINK_DECIDED << l.neighbourEdge[e];
            } else if (d > FLAT_COSINE) {
                l.flags |= LINK_FLAT << e;
            }
        }
    }
}

// ---- Normals at EndObject ----

void CompleteGivenNormals(ModelObject& object, const NormalSink& addNormal)
{
    const bool withTexCoords = object.texCoordCount > 0;
    for (int i = 0; i < object.UsableTriangleCount(); ++i) {
        Triangle& t = object.triangles[i];
        Vec3d face;
        object.TriangleNormal(face, t);
        if (t.n0 < 0 || t.n1 < 0 || t.n2 < 0) {
            int index = addNormal(face.x, face.y, face.z);
            if (index < 0)
                index = addNormal(0.0, 0.0, 1.0);
            t.n0 = t.n1 = t.n2 = index;
            continue;
        }
        const Vec3f& a = object.normals.Get(t.n0);
        const Vec3f& b = object.normals.Get(t.n1);
        const Vec3f& c = object.normals.Get(t.n2);
        const Vec3d given(static_cast<double>(a.x) + b.x + c.x, static_cast<double>(a.y) + b.y + c.y,
                          static_cast<double>(a.z) + b.z + c.z);
        if (face.Dot(given) < 0.0) {
            // The triangle faces away from its normals: turn it.
            std::swap(t.v1, t.v2);
            std::swap(t.n1, t.n2);
            if (withTexCoords && i < object.triangleTexCoords.Count())
                std::swap(object.triangleTexCoords[i].t1, object.triangleTexCoords[i].t2);
        }
    }
    object.normals.Resize(object.normalCount);
}

namespace {

// The working arrays of one smoothing. Objects of a few triangles come by
// the hundred thousand, so a small object's arrays are kept for the next
// one (per thread); a large object's go with it, lest a big mesh's scratch
// stay for the rest of the run.
struct SmoothScratch {
    std::vector<SmoothLink> links;
    TriangleLinkScratch pairing;
    std::vector<Vec3d> faceNormals;
    std::vector<FanCorner> fan;
};

// The most triangles, and array entries, whose arrays are kept.
constexpr size_t KEPT_SMOOTHING_ENTRIES = 4096;

template <class T>
void DropIfLarge(std::vector<T>& v)
{
    if (v.capacity() > 3 * KEPT_SMOOTHING_ENTRIES)
        std::vector<T>().swap(v);
}

// A lone triangle has no neighbours, so each corner's fan is the corner
// alone: the general path's unit edges, face normal, angles and sink calls,
// corner 2 first, with each unit edge made once.
void SmoothLoneTriangle(ModelObject& object, const NormalSink& addNormal)
{
    Triangle& t = object.triangles[0];
    const Vec3d& p0 = object.vertices.Get(t.v0);
    const Vec3d& p1 = object.vertices.Get(t.v1);
    const Vec3d& p2 = object.vertices.Get(t.v2);
    const Vec3d d01 = UnitDifference(p0, p1);
    const Vec3d d02 = UnitDifference(p0, p2);
    const Vec3d d12 = UnitDifference(p1, p2);
    Vec3d normal;
    normal.SetCross(d01, d02);
    normal.Normalize();
    const double angles[3] = {CornerAngle(d02.Dot(d01)), CornerAngle(-d01.Dot(d12)), CornerAngle(d12.Dot(d02))};
    for (int k = 2; k >= 0; --k) {
        CountWork();
        const double angle = angles[k];
        t.Normal(k) = addNormal(angle * normal.x, angle * normal.y, angle * normal.z);
    }
    object.normals.Resize(object.normalCount);
}

} // namespace

void SmoothNormals(ModelObject& object, double creaseAngleDegrees, const NormalSink& addNormal)
{
    const int count = object.UsableTriangleCount();
    if (count == 1) {
        SmoothLoneTriangle(object, addNormal);
        return;
    }
    static thread_local SmoothScratch kept;
    SmoothScratch fresh;
    const bool keep = static_cast<size_t>(count) <= KEPT_SMOOTHING_ENTRIES;
    SmoothScratch& scratch = keep ? kept : fresh;
    std::vector<SmoothLink>& links = scratch.links;
    links.assign(static_cast<size_t>(count), SmoothLink{});
    {
        PairEdges(
            object, count, scratch.pairing, [&](int i, int e) { return links[static_cast<size_t>(i)].neighbour[e] >= 0; },
            [&](int i, int e, int m, int f) {
                SmoothLink& l = links[static_cast<size_t>(i)];
                SmoothLink& o = links[static_cast<size_t>(m)];
                l.neighbour[e] = m;
                l.neighbourEdges = static_cast<uint8_t>(l.neighbourEdges | f << (2 * e));
                o.neighbour[f] = i;
                o.neighbourEdges = static_cast<uint8_t>(o.neighbourEdges | e << (2 * f));
            });
        if (!keep)
            scratch.pairing = TriangleLinkScratch{};
    }

    std::vector<Vec3d>& faceNormals = scratch.faceNormals;
    faceNormals.assign(static_cast<size_t>(count), Vec3d{});
    for (int i = 0; i < count; ++i) {
        const Triangle& t = object.triangles[i];
        const Vec3d& p0 = object.vertices.Get(t.v0);
        Vec3d& normal = faceNormals[static_cast<size_t>(i)];
        normal.SetCross(UnitDifference(p0, object.vertices.Get(t.v1)), UnitDifference(p0, object.vertices.Get(t.v2)));
        normal.Normalize();
    }

    const double cosCrease = CreaseCosine(creaseAngleDegrees);
    // A corner counts as visited once a walk reaches it, even if it keeps -1.
    std::vector<FanCorner>& fan = scratch.fan;
    for (int i = 0; i < count; ++i) {
        for (int k = 2; k >= 0; --k) {
            CountWork();
            SmoothLink& l = links[static_cast<size_t>(i)];
            if (l.visited & (1 << k))
                continue;
            fan.clear();
            fan.push_back(FanCorner{i, k, false});
            l.visited |= static_cast<uint8_t>(1 << k);
            const double angle = CornerAngleAt(object, object.triangles[i], k);
            const Vec3d& normal = faceNormals[static_cast<size_t>(i)];
            Vec3d sum(angle * normal.x, angle * normal.y, angle * normal.z);
            if (!WalkFan(object, links, faceNormals, i, k, k, cosCrease, fan, sum))
                WalkFan(object, links, faceNormals, i, k, PrevCorner(k), cosCrease, fan, sum);

            // From the last corner back: each orientation adds its normal once.
            int consistent = -2;
            int reversed = -2;
            for (auto it = fan.rbegin(); it != fan.rend(); ++it) {
                int& index = it->reversed ? reversed : consistent;
                if (index == -2) {
                    const double sign = it->reversed ? -1.0 : 1.0;
                    index = addNormal(sign * sum.x, sign * sum.y, sign * sum.z);
                }
                object.triangles[it->triangle].Normal(it->corner) = index;
            }
        }
    }
    if (keep) {
        // Sized by the highest vertex index, which a few triangles may name.
        DropIfLarge(scratch.pairing.runStart);
    }
    object.normals.Resize(object.normalCount);
}
