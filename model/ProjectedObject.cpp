/*
 * Handles one triangle at a time, taking its corners from the object through the link's vertex
 * indices. TrianglePlane::Set needs the link's view normal filled first, and whoever calls DepthAt
 * has to look at edgeOn before trusting the result. IntersectTriangleRow needs neither object nor
 * link: it works on bare corner pointers and hands back weights that can blend any per-corner
 * value along the row.
 */
#include "model/ProjectedObject.h"

#include <cmath>
#include <utility>

#include "model/PolygonLoop.h"

void ProjectedObject::TriangleBox(Box3f& out, const TriangleLink& link) const
{
    out.SetFromTriangle(Corner(link, 0), Corner(link, 1), Corner(link, 2));
}

void TrianglePlane::Set(const ProjectedObject& object, TriangleLink& link)
{
    const Vec3d& n = link.viewNormal;
    if (IsEdgeOn(n.z)) {
        link.edgeOn = 1;
        return;
    }
    link.edgeOn = 0;
    const Vec3d& p = object.Corner(link, 0);
    // The plane equation solved for z; c then makes it pass through p. Normal (0, 0.6, 0.8) at p =
    // (1, 2, 5) gives a = 0, b = -0.75, c = 6.5, and the depth at (1, 2) is 5 again.
    const double a = -n.x / n.z;
    const double b = -n.y / n.z;
    link.angle[0] = a;
    link.angle[1] = b;
    link.angle[2] = p.z - a * p.x - b * p.y;
}

bool PointInProjectedTriangle(const ProjectedObject& object, const Vec2d& point, const TriangleLink& link)
{
    const Vec3d& p = object.Corner(link, 0);
    const Vec3d& q = object.Corner(link, 1);
    const Vec3d& r = object.Corner(link, 2);
    return PointInTriangle2d(point, Vec2d{p.x, p.y}, Vec2d{q.x, q.y}, Vec2d{r.x, r.y});
}

bool IntersectTriangleRow(SpanEnd (&ends)[2], const Vec3d* const (&corners)[3], const Box3d& row)
{
    const double y = row.ymin;
    constexpr int EDGES[3][2] = {{2, 0}, {1, 2}, {0, 1}};
    SpanEnd found[2];
    int crossings = 0;
    for (const auto& edge : EDGES) {
        const Vec3d& p = *corners[edge[0]];
        const Vec3d& q = *corners[edge[1]];
        // A corner exactly on the row counts as above it, so a horizontal edge never passes this
        // test and the division below has a non-zero divisor.
        if (!((p.y >= y && q.y < y) || (q.y >= y && p.y < y)))
            continue;
        const double a = (y - p.y) / (q.y - p.y);
        SpanEnd& end = found[crossings];
        end.x = p.x + a * (q.x - p.x);
        // The corner opposite the edge keeps its default weight of 0.
        end.weight[edge[0]] = 1.0 - a;
        end.weight[edge[1]] = a;
        if (++crossings == 2)
            break;
    }
    if (crossings < 2)
        return false;
    if (found[1].x < found[0].x)
        std::swap(found[0], found[1]);
    const SpanEnd& left = found[0];
    const SpanEnd& right = found[1];
    // A span that only touches a limit is rejected. What passes has left.x < row.xmax and right.x
    // > row.xmin, so clipping at either limit implies left.x < right.x and the division in the
    // lambda is not by zero.
    if (row.xmin >= right.x || left.x >= row.xmax)
        return false;

    // An end beyond a limit moves onto it, its weights interpolated along the span.
    const auto at = [&left, &right](double x) {
        SpanEnd end;
        end.x = x;
        const double f = (x - left.x) / (right.x - left.x);
        for (int i = 0; i < 3; ++i)
            end.weight[i] = left.weight[i] + f * (right.weight[i] - left.weight[i]);
        return end;
    };
    ends[0] = left.x < row.xmin ? at(row.xmin) : left;
    ends[1] = right.x > row.xmax ? at(row.xmax) : right;
    return true;
}
