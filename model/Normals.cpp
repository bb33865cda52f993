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
bool WalkFan(TriangleLinkArray& links, int start, int startCorner, int edge, double cosCrease,
             std::vector<FanCorner>& fan, std::vector<uint8_t>& visited, Vec3d& sum)
{
    TriangleLink* base = links.Data();
    const TriangleLink* startLink = &links[start];
    const int pivot = startLink->triangle.Vertex(startCorner);
    const TriangleLink* t = startLink;
    int tCorner = startCorner;
    bool reversed = false;
    // Each step enters another triangle; more steps than triangles means a
    // cycle that misses the start.
    for (int steps = 0; steps < links.Count(); ++steps) {
        CountWork();
        TriangleLink* m = t->neighbour[edge];
        if (!m)
            return false;
        if (m == startLink)
            return true;
        if (t->normal.Dot(m->normal) < cosCrease)
            return false;
        int j = 2;
        while (j >= 0 && m->triangle.Vertex(j) != pivot)
            --j;
        if (j < 0)
            return false;
        const int shared = t->neighbourEdge[edge];
        if (shared != j && shared != PrevCorner(j))
            return false;

        // A consistent neighbour runs the shared edge the other way: the end
        // of the edge that is not the pivot sits on the other side of j.
        const bool pivotFirst = edge == tCorner;
        const int otherEnd = t->triangle.Vertex(pivotFirst ? NextCorner(edge) : edge);
        const int expected = pivotFirst ? PrevCorner(j) : NextCorner(j);
        if (m->triangle.Vertex(expected) != otherEnd)
            reversed = !reversed;

        const int index = static_cast<int>(m - base);
        fan.push_back(FanCorner{index, j, reversed});
        visited[3 * static_cast<size_t>(index) + j] = 1;
        sum.Set(sum.x + m->angle[j] * m->normal.x, sum.y + m->angle[j] * m->normal.y,
                sum.z + m->angle[j] * m->normal.z);

        edge = shared == j ? PrevCorner(j) : j;  // M's other edge at the pivot
        t = m;
        tCorner = j;
    }
    return false;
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

    // The partner of edge (a, b) is the first other triangle, in triangle
    // order, that holds both a and b: the first match in a's list of users.
    // Looking it up by the vertex pair instead of walking that list keeps a
    // vertex shared by very many triangles (a large fan) from going quadratic.
    // The uses are grouped by lo with a counting pass, which also leaves
    // where each lo's run starts, and each run is sorted by (hi, triangle):
    // linear for meshes whose vertices have a bounded number of users.
    using EdgeUse = TriangleLinkScratch::EdgeUse;
    const auto byHiThenTriangle = [](const EdgeUse& a, const EdgeUse& o) {
        CountWork();
        return a.hi != o.hi ? a.hi < o.hi : a.triangle < o.triangle;
    };
    const auto samePair = [](const EdgeUse& a, const EdgeUse& o) { return a.lo == o.lo && a.hi == o.hi; };
    const auto forEachUse = [&](auto&& use) {
        for (int i = 0; i < count; ++i)
            for (int e = 0; e < 3; ++e) {
                const int a = links[i].triangle.Vertex(e);
                const int b = links[i].triangle.Vertex(NextCorner(e));
                if (a >= 0 && b >= 0 && a != b)
                    use(EdgeUse{std::min(a, b), std::max(a, b), i});
            }
    };
    int highest = -1;
    forEachUse([&](const EdgeUse& use) { highest = std::max(highest, use.hi); });
    std::vector<size_t>& runStart = scratch.runStart;
    runStart.assign(static_cast<size_t>(highest) + 2, 0);
    forEachUse([&](const EdgeUse& use) { ++runStart[static_cast<size_t>(use.lo) + 1]; });
    for (size_t v = 1; v < runStart.size(); ++v)
        runStart[v] += runStart[v - 1];
    std::vector<EdgeUse>& uses = scratch.uses;
    uses.resize(runStart.back());
    {
        std::vector<size_t>& next = scratch.next;
        next.assign(runStart.begin(), runStart.end() - 1);
        forEachUse([&](const EdgeUse& use) { uses[next[static_cast<size_t>(use.lo)]++] = use; });
    }
    for (size_t v = 0; v + 1 < runStart.size(); ++v)
        std::sort(uses.begin() + static_cast<std::ptrdiff_t>(runStart[v]),
                  uses.begin() + static_cast<std::ptrdiff_t>(runStart[v + 1]), byHiThenTriangle);

    for (int i = 0; i < count; ++i) {
        TriangleLink& l = links[i];
        for (int e = 2; e >= 0; --e) {
            if (l.neighbour[e])
                continue;
            const int a = l.triangle.Vertex(e);
            const int b = l.triangle.Vertex(NextCorner(e));
            if (a < 0 || b < 0 || a == b)
                continue;
            const EdgeUse key{std::min(a, b), std::max(a, b), -1};
            const auto runEnd = uses.begin() + static_cast<std::ptrdiff_t>(runStart[key.lo + 1]);
            auto it = std::lower_bound(uses.begin() + static_cast<std::ptrdiff_t>(runStart[key.lo]), runEnd, key,
                                       byHiThenTriangle);
            while (it != runEnd && samePair(*it, key) && it->triangle == i) {
                CountWork();
                ++it;
            }
            if (it == runEnd || !samePair(*it, key))
                continue;
            TriangleLink& m = links[it->triangle];
            const Triangle& mt = m.triangle;
            int f;
            if (mt.v0 == b)
                f = mt.v1 == a ? 0 : 2;
            else if (mt.v1 == b)
                f = mt.v2 == a ? 1 : 0;
            else
                f = mt.v0 == a ? 2 : 1;
            // Only the first pairing of an edge counts.
            if (!m.neighbour[f]) {
                l.neighbour[e] = &m;
                l.neighbourEdge[e] = f;
                m.neighbour[f] = &l;
                m.neighbourEdge[f] = e;
            }
        }
    }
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

void SmoothNormals(ModelObject& object, double creaseAngleDegrees, const NormalSink& addNormal)
{
    TriangleLinkArray links;
    BuildTriangleLinks(object, links);
    const int count = links.Count();

    for (TriangleLink& l : links) {
        const Vec3d& p0 = object.vertices.Get(l.triangle.v0);
        const Vec3d& p1 = object.vertices.Get(l.triangle.v1);
        const Vec3d& p2 = object.vertices.Get(l.triangle.v2);
        const Vec3d a = UnitDifference(p0, p1);
        const Vec3d b = UnitDifference(p0, p2);
        const Vec3d c = UnitDifference(p1, p2);
        l.angle[0] = CornerAngle(b.Dot(a));
        l.angle[1] = CornerAngle(-a.Dot(c));
        l.angle[2] = CornerAngle(c.Dot(b));
        l.normal.SetCross(a, b);
        l.normal.Normalize();
    }

    const double cosCrease = CreaseCosine(creaseAngleDegrees);
    // A corner counts as visited once a walk reaches it, even if it keeps -1.
    std::vector<uint8_t> visited(3 * static_cast<size_t>(count), 0);
    std::vector<FanCorner> fan;
    for (int i = 0; i < count; ++i) {
        for (int k = 2; k >= 0; --k) {
            CountWork();
            if (visited[3 * static_cast<size_t>(i) + k])
                continue;
            const TriangleLink& l = links[i];
            fan.clear();
            fan.push_back(FanCorner{i, k, false});
            visited[3 * static_cast<size_t>(i) + k] = 1;
            Vec3d sum(l.angle[k] * l.normal.x, l.angle[k] * l.normal.y, l.angle[k] * l.normal.z);
            if (!WalkFan(links, i, k, k, cosCrease, fan, visited, sum))
                WalkFan(links, i, k, PrevCorner(k), cosCrease, fan, visited, sum);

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
    object.normals.Resize(object.normalCount);
}
