#include "model/EdgeRecord.h"

#include <cmath>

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
    if (count == 0) {
        intervals.GrowToIndex(0) = ParameterRange{lo, hi};
        count = 1;
        return false;
    }
    bool merged = false;
    ParameterRange* stored = intervals.Data();
    for (int i = 0; i < count; ++i, ++stored) {
        CountWork();
        if (stored->lo <= lo && lo <= stored->hi + 1e-6) {
            if (hi <= stored->hi + 1e-6)
                return false;
            stored->hi = hi;
            merged = true;
            break;
        }
        if (lo < stored->lo && stored->lo - 1e-6 <= hi && hi <= stored->hi) {
            if (lo >= stored->lo - 1e-6)
                return false;
            stored->lo = lo;
            merged = true;
            break;
        }
    }
    if (!merged) {
        intervals.GrowToIndex(count) = ParameterRange{lo, hi};
        ++count;
    }
    ParameterRange piece;
    return !NextVisible(piece);
}

bool HiddenIntervals::NextVisible(ParameterRange& piece) const
{
    const ParameterRange* const first = intervals.Data();
    const ParameterRange* const last = first + count;
    for (;;) {
        if (piece.hi >= 1.0 || std::isnan(piece.hi))
            return false;
        double lo = piece.hi;
        double hi = 1.0;
        // Past every interval that covers lo (half-open at its end); each
        // interval moves lo at most once, so the passes end. The pass that
        // moves nothing also finds the next start above lo.
        for (;;) {
            bool moved = false;
            hi = 1.0;
            CountWork(count);
            for (const ParameterRange* stored = first; stored != last; ++stored) {
                if (stored->lo <= lo && lo < stored->hi) {
                    lo = stored->hi;
                    moved = true;
                } else if (lo < stored->lo && stored->lo < hi) {
                    hi = stored->lo;
                }
            }
            if (!moved)
                break;
        }
        if (lo > 1.0 - 1e-6)
            return false;
        piece = ParameterRange{lo, hi};
        if (hi - lo >= 1e-6)
            return true;
    }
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
