/*
 * Evaluates a sphere from longitude and latitude, inverts that mapping, and builds its triangle
 * mesh. PointAt, ParameterOf and NormalAt share one flip rule, so a parameter pair must be used
 * with the same reversed argument throughout. Tessellate does not go through them: it computes a
 * single octant grid, mirrors it by signs into rings from the north pole to the south pole, and
 * then joins neighbouring rings with triangles. The rings have to be emitted first, because the
 * triangles refer to the vertex and texture indices recorded in them.
 */
#include "model/SphereSurface.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "model/ModelObject.h"
#include "model/WorkCounter.h"
#include "shell/Numeric.h"

namespace {

constexpr double HALF_PI = std::numbers::pi / 2;

// One point of the octant grid in the local frame.
struct SphereGridPoint {
    Vec3d position;
    Vec3f direction;
};

// Rounds to float precision while staying a double. Grid positions are rounded this way in the
// local frame, before the axes and the centre are applied in double.
double ToSingle(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

// Cosine and sine of k quarter turns over j, exact at both ends of the range.
void QuarterAngle(int k, int j, double& c, double& s)
{
    // std::cos(HALF_PI) is a tiny non-zero number, so the ends are set by hand. That puts the
    // equator at exactly z = 0 and the edges of the octant exactly on the axis planes.
    if (k == 0) {
        c = 1.0;
        s = 0.0;
    } else if (k == j) {
        c = 0.0;
        s = 1.0;
    } else {
        const double angle = (k * HALF_PI) / j;
        c = std::cos(angle);
        s = std::sin(angle);
    }
}

// Rows 0 .. n of one octant, row i holding points k = 0 .. i.
std::vector<std::vector<SphereGridPoint>> OctantGrid(int n, double radius)
{
    std::vector<std::vector<SphereGridPoint>> rows(static_cast<size_t>(n) + 1);
    rows[0].push_back({Vec3d(0.0, 0.0, radius), Vec3f{0.0f, 0.0f, 1.0f}});
    // Row i lies i / n of a quarter turn away from the pole and has i + 1 points. Row 0 is written
    // separately because its azimuth would divide by zero points.
    for (int i = 1; i <= n; ++i) {
        double polarCos, polarSin;
        QuarterAngle(i, n, polarCos, polarSin);
        std::vector<SphereGridPoint>& row = rows[static_cast<size_t>(i)];
        row.resize(static_cast<size_t>(i) + 1);
        for (int k = 0; k <= i; ++k) {
            CountWork();
            double c, s;
            QuarterAngle(k, i, c, s);
            SphereGridPoint& point = row[static_cast<size_t>(k)];
            point.direction.Set(polarSin * c, polarSin * s, polarCos);
            // The radius keeps its sign here. A negative one moves each position to the opposite
            // side of the centre while the direction stays, which is what makes the mesh normals
            // point inwards.
            point.position.Set(ToSingle(radius * point.direction.x), ToSingle(radius * point.direction.y),
                               ToSingle(radius * point.direction.z));
        }
        // The two equator corners get the radius itself, as the pole does, instead of its value
        // rounded to single.
        if (i == n) {
            row.front().position.Set(radius, 0.0, 0.0);
            row.back().position.Set(0.0, radius, 0.0);
        }
    }
    return rows;
}

// A ring of the mesh: where its vertices and texture coordinates start and
// how many vertices it has (1 for a pole). The texture coordinate after the
// ring's last vertex closes its seam.
struct Ring {
    int vertex = 0;
    int texCoord = 0;
    int size = 1;
    bool pole = false;
};

} // namespace

void SphereSurface::PointAt(Vec3d& out, const double (&uv)[2], bool reversed) const
{
    const bool flip = reversed != (radius < 0.0);
    const double u = flip ? -uv[0] : uv[0];
    const double v = uv[1];
    // The sign of the radius has already gone into flip, so only its size counts here. With radius
    // -2, reversed false and uv = (pi/2, 0), u becomes -pi/2 and the point lies 2 from the centre
    // along -Y.
    const double r = std::fabs(radius);
    Vec3d y;
    y.SetCross(poleAxis, xAxis);
    const double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    out.Set(centre.x + r * (cv * (cu * xAxis.x + su * y.x) + sv * poleAxis.x),
            centre.y + r * (cv * (cu * xAxis.y + su * y.y) + sv * poleAxis.y),
            centre.z + r * (cv * (cu * xAxis.z + su * y.z) + sv * poleAxis.z));
}

void SphereSurface::ParameterOf(double (&uv)[2], const Vec3d& point, bool reversed) const
{
    const bool flip = reversed != (radius < 0.0);
    Vec3d d(point.x - centre.x, point.y - centre.y, point.z - centre.z);
    // Only the direction from the centre matters, so a point off the sphere gets the parameters of
    // its radial projection.
    d.Normalize();
    const double w = d.Dot(poleAxis);
    // Rounding can push the dot product of two unit vectors slightly past 1 in size, where asin is
    // undefined. At the poles the longitude is arbitrary and is given as 0.
    if (w <= -1.0) {
        uv[0] = 0.0;
        uv[1] = -HALF_PI;
        return;
    }
    if (w >= 1.0) {
        uv[0] = 0.0;
        uv[1] = HALF_PI;
        return;
    }
    const double v = std::asin(w);
    // This close to a pole the cross product below is nearly zero and would give a meaningless
    // longitude.
    if (std::fabs(v) > HALF_PI - 1e-9) {
        uv[0] = 0.0;
        uv[1] = v;
        return;
    }
    Vec3d e;
    e.SetCross(d, poleAxis);
    e.Normalize();
    Vec3d reference;
    reference.SetCross(xAxis, poleAxis);
    // Both vectors are perpendicular to the pole axis, and the angle between them is the size of
    // the longitude. acos loses the sign, which side restores: for a point along +Y, e is X and
    // reference is -Y, so side points south and u stays +pi/2; for -Y it points north and u
    // becomes -pi/2.
    const double g = e.Dot(reference);
    double u = g <= -1.0 ? std::numbers::pi : g >= 1.0 ? 0.0 : std::acos(g);
    Vec3d side;
    side.SetCross(e, reference);
    if (side.Dot(poleAxis) > 0.0)
        u = -u;
    if (flip)
        u = -u;
    uv[0] = u;
    uv[1] = v;
}

void SphereSurface::NormalAt(Vec3d& out, const double (&uv)[2], bool reversed) const
{
    const bool flip = reversed != (radius < 0.0);
    // PointAt negates u itself, so it gets the raw uv and reversed; flip is used here only to turn
    // the finished normal.
    PointAt(out, uv, reversed);
    out.Set(out.x - centre.x, out.y - centre.y, out.z - centre.z);
    out.Normalize();
    if (flip)
        out.Set(-out.x, -out.y, -out.z);
}

void SphereSurface::Tessellate(MeshArrays& out, double chordTolerance, bool, bool withTexCoords,
                               double stepDegrees) const
{
    const double step = AngularStep(chordTolerance, radius, stepDegrees);
    // n is the number of bands from pole to equator. Subtracting 1e-9 puts the quotient just below
    // a whole number when the step divides the quarter turn exactly, as pi/6 does, so the + 1 need
    // not add a further band.
    int n = SaturateToInt((HALF_PI - 1e-9) / step) + 1;
    if (n < 2)
        n = 2;
    const std::vector<std::vector<SphereGridPoint>> grid = OctantGrid(n, radius);

    Vec3d yAxis;
    yAxis.SetCross(poleAxis, xAxis);
    // Rings 1 to n and n - 1 to 1 hold 4i vertices each, 4n² together, plus two poles. Texture
    // coordinates add one seam for each of the 2n - 1 rings and six extra pole entries. For n = 2
    // that is 18 vertices and 27 coordinates.
    const int vertexCount = 4 * n * n + 2;
    const int texCoordCount = 4 * n * n + 2 * n + 7;
    out.vertices.SetSize(vertexCount);
    out.normals.SetSize(vertexCount);
    if (withTexCoords)
        out.texCoords.SetSize(texCoordCount);

    int vertex = 0;
    int texCoord = 0;
    // Emits a grid point with the signs of the run applied to position and direction.
    const auto emit = [&](const SphereGridPoint& p, double sx, double sy, double sz, double u, double v) {
        CountWork();
        const double x = sx * p.position.x, y = sy * p.position.y, z = sz * p.position.z;
        const double dx = sx * p.direction.x, dy = sy * p.direction.y, dz = sz * p.direction.z;
        out.vertices[vertex].Set(centre.x + x * xAxis.x + y * yAxis.x + z * poleAxis.x,
                                 centre.y + x * xAxis.y + y * yAxis.y + z * poleAxis.y,
                                 centre.z + x * xAxis.z + y * yAxis.z + z * poleAxis.z);
        out.normals[vertex].Set(dx * xAxis.x + dy * yAxis.x + dz * poleAxis.x,
                                dx * xAxis.y + dy * yAxis.y + dz * poleAxis.y,
                                dx * xAxis.z + dy * yAxis.z + dz * poleAxis.z);
        if (withTexCoords)
            out.texCoords[texCoord] = Vec2f{static_cast<float>(u), static_cast<float>(v)};
        ++vertex;
        ++texCoord;
    };
    // Ring i in four runs, from azimuth 180 degrees counter-clockwise about
    // the pole, then its seam coordinate.
    const auto emitRing = [&](int i, double sz, double v) {
        // Records the start indices before any point is emitted, since emit advances both
        // counters.
        Ring ring{vertex, texCoord, 4 * i, false};
        const std::vector<SphereGridPoint>& row = grid[static_cast<size_t>(i)];
        int m = 0;
        const auto at = [&](int k, double sx, double sy) {
            emit(row[static_cast<size_t>(k)], sx, sy, sz, static_cast<double>(m) / (4 * i), v);
            ++m;
        };
        // Each run stops before its last point, because the next run starts with it. Odd runs walk
        // the row forwards and even runs backwards, which keeps the azimuth increasing.
        for (int k = 0; k < i; ++k)
            at(k, -1.0, -1.0);
        for (int k = i; k >= 1; --k)
            at(k, 1.0, -1.0);
        for (int k = 0; k < i; ++k)
            at(k, 1.0, 1.0);
        for (int k = i; k >= 1; --k)
            at(k, -1.0, 1.0);
        if (withTexCoords)
            out.texCoords[texCoord] = Vec2f{1.0f, static_cast<float>(v)};
        ++texCoord;
        return ring;
    };

    std::vector<Ring> rings;  // north pole, rings 1 .. n, southern rings n-1 .. 1, south pole
    rings.push_back(Ring{vertex, texCoord, 1, true});
    emit(grid[0][0], 1.0, 1.0, 1.0, 0.0, 1.0);
    for (int i = 1; i <= n; ++i)
        rings.push_back(emitRing(i, 1.0, 1.0 - static_cast<double>(i) / (2 * n)));
    // Starts at n - 1 because the equator, ring n, was already emitted and serves both halves.
    for (int i = n - 1; i >= 1; --i)
        rings.push_back(emitRing(i, -1.0, static_cast<double>(i) / (2 * n)));
    rings.push_back(Ring{vertex, texCoord, 1, true});
    emit(grid[0][0], 1.0, 1.0, -1.0, 0.0, 0.0);
    // Each quadrant has its own pole coordinate with u at 0, 0.25, 0.5 or 0.75. The first is the
    // one emitted with the pole, the others are appended below; these indices must be taken before
    // that loop moves texCoord, and their order must match extra.
    const int northPoleTex[4] = {0, texCoord, texCoord + 1, texCoord + 2};
    const int southPoleTex[4] = {rings.back().texCoord, texCoord + 3, texCoord + 4, texCoord + 5};
    if (withTexCoords) {
        const Vec2f extra[6] = {{0.25f, 1.0f}, {0.5f, 1.0f}, {0.75f, 1.0f}, {0.25f, 0.0f}, {0.5f, 0.0f}, {0.75f, 0.0f}};
        for (const Vec2f& t : extra)
            out.texCoords[texCoord++] = t;
    }

    // Band r has 2r + 1 triangles per quadrant, which sums to 4n² for each half.
    const int triangleCount = 8 * n * n;
    out.triangles.SetSize(triangleCount);
    if (withTexCoords)
        out.triangleTexCoords.SetSize(triangleCount);
    int triangle = 0;
    // Corner k of a ring (k == size wraps to the first vertex and the seam);
    // a pole corner takes the quadrant's pole coordinate.
    struct Corner {
        int vertex;
        int texCoord;
    };
    const auto corner = [&](const Ring& ring, int k, const int (&poleTex)[4], int quadrant) {
        if (ring.pole)
            return Corner{ring.vertex, poleTex[quadrant]};
        // In a ring of 8, k = 8 gives vertex 0 again but texture coordinate 8, the seam with u =
        // 1, so the texture does not run backwards across the last triangle.
        return Corner{ring.vertex + (k == ring.size ? 0 : k), ring.texCoord + k};
    };
    const auto add = [&](Corner a, Corner b, Corner c) {
        CountWork();
        // Normals were emitted in step with the vertices, so the same indices serve for both.
        out.triangles[triangle] = Triangle{a.vertex, b.vertex, c.vertex, a.vertex, b.vertex, c.vertex};
        if (withTexCoords)
            out.triangleTexCoords[triangle] = TriangleTexCoords{a.texCoord, b.texCoord, c.texCoord};
        ++triangle;
    };

    // Northern bands: the ring of 4r vertices (the pole for r = 0) above the ring of 4(r + 1).
    for (int r = 0; r < n; ++r) {
        const Ring& upper = rings[static_cast<size_t>(r)];
        const Ring& lower = rings[static_cast<size_t>(r) + 1];
        // Both positions carry on through all four quadrants: a quadrant advances u by r and l by
        // r + 1, so they end at the ring sizes, where corner wraps.
        int u = 0, l = 0;
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const auto a = [&] {
                add(corner(upper, u, northPoleTex, quadrant), corner(lower, l, northPoleTex, quadrant),
                    corner(lower, l + 1, northPoleTex, quadrant));
                ++l;
            };
            a();
            for (int p = 0; p < r; ++p) {
                add(corner(upper, u, northPoleTex, quadrant), corner(lower, l, northPoleTex, quadrant),
                    corner(upper, u + 1, northPoleTex, quadrant));
                ++u;
                a();
            }
        }
    }
    // Southern bands: the ring of 4(r + 1) vertices above the ring of 4r (the pole for r = 0).
    for (int r = n - 1; r >= 0; --r) {
        // There are 2n + 1 rings, the last being the south pole. For n = 2, r = 1 joins rings 2
        // and 3, and r = 0 joins rings 3 and 4.
        const size_t lowerIndex = rings.size() - 1 - static_cast<size_t>(r);
        const Ring& upper = rings[lowerIndex - 1];
        const Ring& lower = rings[lowerIndex];
        int u = 0, l = 0;
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const auto a = [&] {
                // The roles of the rings are swapped against the north, with the extra step on the
                // upper ring, but the corner order still runs counter-clockwise seen along the
                // inward view for a positive radius.
                add(corner(upper, u, southPoleTex, quadrant), corner(lower, l, southPoleTex, quadrant),
                    corner(upper, u + 1, southPoleTex, quadrant));
                ++u;
            };
            a();
            for (int p = 0; p < r; ++p) {
                add(corner(upper, u, southPoleTex, quadrant), corner(lower, l, southPoleTex, quadrant),
                    corner(lower, l + 1, southPoleTex, quadrant));
                ++l;
                a();
            }
        }
    }
}
