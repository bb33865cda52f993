/*
 * Tests the triangle mesh that SphereSurface makes of a sphere, and its conversions between
 * points, normals and the pair of longitude and latitude. With n rows from pole to equator, ring i
 * from a pole has 4 * i vertices, which gives the 4 * n * n + 2 vertices and 8 * n * n triangles
 * the tests count on. Vertices run from one pole, ring by ring, to the other. A negative radius
 * mirrors the mesh through the centre and turns the normals inward; ExpectClosedSphere works that
 * sign into its checks.
 */
#include "model/SphereSurface.h"

#include <gtest/gtest.h>

#include <numbers>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "model/GeometryChecks.h"
#include "model/ModelTestSupport.h"
#include "model/SurfaceTestSupport.h"
#include "model/WorkScope.h"

namespace {

using modeltest::DEFAULT_STEP;

using surfacetest::Centroid;
using surfacetest::FaceNormal;
using surfacetest::Minus;
using surfacetest::VrmlSphere;
using surfacetest::Widen;

// A sphere in a frame of its own, off the origin.
SphereSurface TiltedSphere(double radius)
{
    // The two axes are perpendicular unit vectors, and the texture test depends on it: it takes
    // their cross product as the third axis without normalising it.
    SphereSurface sphere;
    sphere.centre.Set(1, -2, 3);
    sphere.radius = radius;
    const double c = std::cos(0.4), s = std::sin(0.4);
    sphere.xAxis.Set(c, s, 0);
    sphere.poleAxis.Set(0, 0, 1);
    return sphere;
}

TEST(SphereSurfaceTessellation, CountsFollowTheStep)
{
    struct Case {
        double stepDegrees;
        int vertices, triangles, texCoords;
    };
    // The row count n is 90 / step, here 9, 2, 2 and 3. Texture coordinates outnumber vertices by
    // 2n + 5: a seam copy for each of the 2n - 1 rings and three more for each pole. For n = 9
    // that is 326 + 17 + 6 = 349.
    const Case cases[] = {
        {10.0, 326, 648, 349},
        {45.0, 18, 32, 27},
        {90.0, 18, 32, 27},  // below two rows the minimum applies
        {30.0, 38, 72, 49},
    };
    for (const Case& c : cases) {
        MeshArrays mesh;
        VrmlSphere(1.0).Tessellate(mesh, 0.0, false, true, c.stepDegrees);
        EXPECT_EQ(mesh.vertices.Count(), c.vertices) << c.stepDegrees;
        EXPECT_EQ(mesh.normals.Count(), c.vertices) << c.stepDegrees;
        EXPECT_EQ(mesh.triangles.Count(), c.triangles) << c.stepDegrees;
        EXPECT_EQ(mesh.texCoords.Count(), c.texCoords) << c.stepDegrees;
        EXPECT_EQ(mesh.triangleTexCoords.Count(), c.triangles) << c.stepDegrees;
    }
}

TEST(SphereSurfaceTessellation, VrmlSphereLayout)
{
    MeshArrays mesh;
    VrmlSphere(1.0).Tessellate(mesh, 0.0, false, true, DEFAULT_STEP);
    ASSERT_EQ(mesh.vertices.Count(), 326);
    EXPECT_VEC_NEAR(mesh.vertices[0], Vec3d(0, 1, 0), 0.0);
    EXPECT_EQ(mesh.texCoords[0].u, 0.0f);
    EXPECT_EQ(mesh.texCoords[0].v, 1.0f);
    // Ring 1 starts at longitude 180 degrees: towards -Z.
    EXPECT_NEAR(mesh.vertices[1].x, 0.0, 1e-7);
    EXPECT_LT(mesh.vertices[1].z, -0.17);
    EXPECT_VEC_NEAR(mesh.vertices[325], Vec3d(0, -1, 0), 0.0);
    EXPECT_VEC_NEAR(Widen(mesh.normals[325]), Vec3d(0, -1, 0), 0.0);
    // Index 342 is the south pole's first coordinate: one for the north pole, 324 for the ring
    // vertices and 17 seam copies come before it.
    EXPECT_EQ(mesh.texCoords[349 - 7].u, 0.0f);
    EXPECT_EQ(mesh.texCoords[349 - 7].v, 0.0f);

    // The first four triangles fan out from the pole over the four vertices of ring 1. The pole is
    // a single vertex but has a different u in each quadrant, the one at which that quadrant
    // starts.
    const int corners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    const float poleU[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i) {
        const Triangle& t = mesh.triangles[i];
        EXPECT_EQ(t.v0, corners[i][0]);
        EXPECT_EQ(t.v1, corners[i][1]);
        EXPECT_EQ(t.v2, corners[i][2]);
        EXPECT_EQ(t.n0, t.v0);
        EXPECT_EQ(t.n2, t.v2);
        const Vec2f& pole = mesh.texCoords[mesh.triangleTexCoords[i].t0];
        EXPECT_EQ(pole.u, poleU[i]) << i;
        EXPECT_EQ(pole.v, 1.0f) << i;
    }
    // The fourth wraps to the ring's first vertex, whose seam coordinate has u = 1.
    EXPECT_EQ(mesh.texCoords[mesh.triangleTexCoords[3].t2].u, 1.0f);
}

TEST(SphereSurfaceTessellation, GridPositionsAreRoundedToFloat)
{
    // Rows 1 .. n-1 keep radius x direction rounded to single precision, in
    // every build: GCC 12's SLP vectoriser once dropped that rounding at -O2,
    // so optimised and sanitizer builds disagreed. In the VRML frame a vertex
    // is its grid position with the axes permuted.
    for (double radius : {1.0, 2.5, 0.3}) {
        for (double step : {10.0, 30.0, 4.0}) {
            SCOPED_TRACE(radius);
            SCOPED_TRACE(step);
            MeshArrays mesh;
            VrmlSphere(radius).Tessellate(mesh, 0.0, false, false, step);
            // Inverts the vertex count 4 * n * n + 2. The row count is taken from the mesh because
            // 90 / 4 is not whole, and the assertion that follows rejects a count that fits no n.
            const int n = static_cast<int>(std::lround(std::sqrt((mesh.vertices.Count() - 2) / 4.0)));
            ASSERT_EQ(4 * n * n + 2, mesh.vertices.Count());
            // The pole and rings 1 to n - 1 come before it: 1 + 4 * (1 + ... + (n - 1)), which is
            // 145 for n = 9.
            const int equator = 1 + 2 * n * (n - 1);  // the first vertex of ring n
            int checked = 0;
            for (int i = 1; i + 1 < mesh.vertices.Count(); ++i) {
                // The 4 * n equator vertices are not covered by the rounding rule, and the loop
                // bounds leave out both poles, so 288 vertices are checked for n = 9.
                if (i >= equator && i < equator + 4 * n)
                    continue;
                const Vec3d& v = mesh.vertices[i];
                for (double c : {v.x, v.y, v.z})
                    ASSERT_EQ(c, static_cast<double>(static_cast<float>(c))) << "vertex " << i;
                ++checked;
            }
            EXPECT_EQ(checked, 4 * n * n - 4 * n);
        }
    }
}

TEST(SphereSurfaceTessellation, ReversedGivesTheSameMesh)
{
    MeshArrays forward, reversed;
    const SphereSurface sphere = TiltedSphere(2.0);
    sphere.Tessellate(forward, 0.0, false, true, DEFAULT_STEP);
    sphere.Tessellate(reversed, 0.0, true, true, DEFAULT_STEP);
    ASSERT_EQ(forward.vertices.Count(), reversed.vertices.Count());
    for (int i = 0; i < forward.vertices.Count(); ++i)
        EXPECT_VEC_NEAR(forward.vertices[i], reversed.vertices[i], 0.0);
    for (int i = 0; i < forward.triangles.Count(); ++i)
        EXPECT_EQ(forward.triangles[i].v1, reversed.triangles[i].v1);
}

// Every edge in exactly two triangles, once each way (a closed, consistently
// wound mesh); unit radial normals; counter-clockwise seen from the side the
// normals point to, which is outside for a positive radius.
void ExpectClosedSphere(const SphereSurface& sphere, const MeshArrays& mesh)
{
    // Keyed by ordered pair, so the two directions of an edge are counted apart.
    std::map<std::pair<int, int>, int> directed;
    for (const Triangle& t : mesh.triangles) {
        ASSERT_TRUE(t.v0 != t.v1 && t.v1 != t.v2 && t.v2 != t.v0);
        ++directed[{t.v0, t.v1}];
        ++directed[{t.v1, t.v2}];
        ++directed[{t.v2, t.v0}];
    }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        // A hole leaves an edge with no reverse entry, and a triangle wound against its neighbours
        // uses one direction twice.
        const auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << edge.first << "-" << edge.second;
    }
    // The radius must not be zero, since the expected normal below divides by r.
    const double r = std::fabs(sphere.radius);
    const double sign = sphere.radius < 0 ? -1.0 : 1.0;
    for (int i = 0; i < mesh.vertices.Count(); ++i) {
        const Vec3d offset = Minus(mesh.vertices[i], sphere.centre);
        EXPECT_NEAR(std::sqrt(offset.LengthSquared()), r, 1e-6 * r);
        const Vec3d n = Widen(mesh.normals[i]);
        EXPECT_NEAR(n.LengthSquared(), 1.0, 1e-6);
        EXPECT_VEC_NEAR(n, Vec3d(sign * offset.x / r, sign * offset.y / r, sign * offset.z / r), 1e-6);
    }
    for (int i = 0; i < mesh.triangles.Count(); ++i) {
        const Triangle& t = mesh.triangles[i];
        const Vec3d face = FaceNormal(mesh, t);
        // With a negative radius the face normal points towards the centre, and sign makes the
        // product positive again. The check against the vertex normal needs no sign, because both
        // turn together.
        EXPECT_GT(sign * face.Dot(Minus(Centroid(mesh, t), sphere.centre)), 0.0) << i;
        EXPECT_GT(face.Dot(Widen(mesh.normals[t.n0])), 0.0) << i;
    }
}

TEST(SphereSurfaceTessellation, ClosedAndOutwardForEveryRowCount)
{
    for (int n = 2; n <= 9; ++n) {
        for (double radius : {1.0, 2.5, -1.5}) {
            const SphereSurface sphere = radius == 2.5 ? TiltedSphere(radius) : VrmlSphere(radius);
            MeshArrays mesh;
            sphere.Tessellate(mesh, 0.0, false, false, 90.0 / n);
            ASSERT_EQ(mesh.vertices.Count(), 4 * n * n + 2) << n;
            ASSERT_EQ(mesh.triangles.Count(), 8 * n * n) << n;
            SCOPED_TRACE(testing::Message() << "n " << n << " radius " << radius);
            ExpectClosedSphere(sphere, mesh);
        }
    }
}

TEST(SphereSurfaceTessellation, TextureCoordinatesFollowLongitudeAndLatitude)
{
    const SphereSurface sphere = TiltedSphere(2.0);
    Vec3d y;
    // Completes a right-handed frame, so that atan2 over y and xAxis gives the longitude.
    y.SetCross(sphere.poleAxis, sphere.xAxis);
    MeshArrays mesh;
    sphere.Tessellate(mesh, 0.0, false, true, DEFAULT_STEP);
    for (int i = 0; i < mesh.triangles.Count(); ++i) {
        const Triangle& t = mesh.triangles[i];
        const TriangleTexCoords& tt = mesh.triangleTexCoords[i];
        double lowest = 2.0, highest = -1.0;
        for (int corner = 0; corner < 3; ++corner) {
            Vec3d d = Minus(mesh.vertices[t.Vertex(corner)], sphere.centre);
            d.Normalize();
            const Vec2f& tex = mesh.texCoords[tt.TexCoord(corner)];
            const double latitude = std::asin(d.Dot(sphere.poleAxis));
            EXPECT_NEAR(tex.v, 0.5 + latitude / std::numbers::pi, 1e-6) << i;
            if (std::fabs(d.Dot(sphere.poleAxis)) > 0.999999)
                continue;  // pole corners take their quadrant's coordinate
            // u runs from 0 at longitude 180 degrees round to 1 at the seam.
            double u = (std::atan2(d.Dot(y), d.Dot(sphere.xAxis)) + std::numbers::pi) / (2 * std::numbers::pi);
            // At longitude 180 degrees rounding can make atan2 return either pi or -pi, which puts
            // u near 1 or near 0. Values near 1 are folded to 0, as a given 1 is in the
            // comparison.
            if (u > 1.0 - 1e-6)
                u -= 1.0;
            const double given = tex.u;
            EXPECT_NEAR(given == 1.0 ? 0.0 : given, u, 1e-6) << i;
            // The unfolded coordinate is used here. Ring 1 has four vertices, so a triangle may
            // cover 0.25, while one that joined u = 0.75 to 0 instead of 1 would cover 0.75 and
            // fail.
            lowest = std::min(lowest, given);
            highest = std::max(highest, given);
        }
        EXPECT_LT(highest - lowest, 0.3) << "triangle " << i << " spans the seam";
    }
}

TEST(SphereSurfaceGeometry, PointNormalAndParameter)
{
    const SphereSurface sphere = VrmlSphere(1.0);
    double uv[2];
    // The centre has no direction; longitude pi / 2 and latitude 0 are expected for it. At the
    // poles the longitude is 0, and the points at distances 2 and 5 show that only the direction
    // counts.
    sphere.ParameterOf(uv, Vec3d(0, 0, 0), false);
    EXPECT_DOUBLE_EQ(uv[0], std::numbers::pi / 2);
    EXPECT_EQ(uv[1], 0.0);
    sphere.ParameterOf(uv, Vec3d(0, 2, 0), false);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_DOUBLE_EQ(uv[1], std::numbers::pi / 2);
    sphere.ParameterOf(uv, Vec3d(0, -5, 0), true);
    EXPECT_EQ(uv[0], 0.0);
    EXPECT_DOUBLE_EQ(uv[1], -std::numbers::pi / 2);

    for (const SphereSurface& s : {TiltedSphere(2.0), TiltedSphere(-2.0)}) {
        for (bool reversed : {false, true}) {
            // The angles stay clear of the seam and the poles, where one point has more than one
            // pair of angles and the round trip could not be compared.
            for (double u : {-3.0, -1.0, 0.0, 0.5, 2.8}) {
                for (double v : {-1.2, 0.0, 0.3, 1.4}) {
                    const double at[2] = {u, v};
                    Vec3d p, n;
                    s.PointAt(p, at, reversed);
                    EXPECT_NEAR(std::sqrt(Minus(p, s.centre).LengthSquared()), 2.0, 1e-12);
                    double back[2];
                    s.ParameterOf(back, p, reversed);
                    EXPECT_NEAR(back[0], u, 1e-7) << u << " " << v;  // acos near 0
                    EXPECT_NEAR(back[1], v, 1e-9) << u << " " << v;
                    s.NormalAt(n, at, reversed);
                    Vec3d radial = Minus(p, s.centre);
                    radial.Normalize();
                    // Reversing and a negative radius each turn the normal, and together they
                    // cancel: at radius -2 with reversed set, it points away from the centre.
                    const bool flip = reversed != (s.radius < 0);
                    const double sign = flip ? -1.0 : 1.0;
                    EXPECT_VEC_NEAR(n, Vec3d(sign * radial.x, sign * radial.y, sign * radial.z), 1e-12);
                }
            }
        }
    }
    // Longitude 0 lies along the x axis, pi/2 along pole x x.
    const double quarter[2] = {std::numbers::pi / 2, 0.0};
    Vec3d p;
    sphere.PointAt(p, quarter, false);
    EXPECT_VEC_NEAR(p, Vec3d(1, 0, 0), 1e-15);
}

TEST(SphereSurfaceBadInput, ZeroAndNegativeRadius)
{
    // Created before the meshes, because Steps() has to cover the work for all three.
    const modeltest::WorkScope work;
    int64_t elements = 0;  // vertices and triangles made
    {
        const SphereSurface point = VrmlSphere(0.0);
        MeshArrays mesh;
        // With radius 0 the default nine rows are still expected. The vertices all fall on the
        // centre, yet the normals keep unit length, so they cannot be derived from the positions.
        point.Tessellate(mesh, 0.01, false, true, DEFAULT_STEP);
        ASSERT_EQ(mesh.vertices.Count(), 326);
        ASSERT_EQ(mesh.triangles.Count(), 648);
        elements += 326 + 648;
        for (int i = 0; i < mesh.vertices.Count(); ++i) {
            EXPECT_EQ(mesh.vertices[i].LengthSquared(), 0.0);
            EXPECT_NEAR(Widen(mesh.normals[i]).LengthSquared(), 1.0, 1e-6);
        }
        double uv[2];
        point.ParameterOf(uv, Vec3d(0, 0, 0), false);
        EXPECT_DOUBLE_EQ(uv[0], std::numbers::pi / 2);
    }
    {
        // Inward normals over a mesh reflected through the centre.
        const SphereSurface inside = VrmlSphere(-1.0);
        MeshArrays mesh;
        inside.Tessellate(mesh, 0.0, false, false, DEFAULT_STEP);
        EXPECT_VEC_NEAR(mesh.vertices[0], Vec3d(0, -1, 0), 0.0);
        EXPECT_VEC_NEAR(Widen(mesh.normals[0]), Vec3d(0, 1, 0), 0.0);
        ExpectClosedSphere(inside, mesh);
        elements += mesh.vertices.Count() + mesh.triangles.Count();
    }
    {
        // A tolerance far below a huge radius stops at the finest step.
        SphereSurface huge = VrmlSphere(1e12);
        MeshArrays mesh;
        huge.Tessellate(mesh, 1e-9, false, false, DEFAULT_STEP);
        // The row count stops at 256, which gives 262146 vertices.
        EXPECT_EQ(mesh.vertices.Count(), 4 * 256 * 256 + 2);
        elements += mesh.vertices.Count() + mesh.triangles.Count();
    }
    // A step for each grid point, vertex and triangle: linear in the mesh.
    EXPECT_LE(work.Steps(), 2 * elements);
}

} // namespace
