/*
 * Checks how a cone or cylinder side becomes a triangle mesh, and how it maps between 3D points
 * and its pair of angle and height parameters. The tests take surfaces from VrmlCone and
 * VrmlCylinder, sometimes alter a field, and tessellate them into a MeshArrays. Counts are
 * asserted before elements are read, since a failed ASSERT leaves the test and so keeps later
 * indexing in range. The expected indices rely on one layout: a column per angular step, two
 * vertices and one normal a column, and a single shared vertex where a height has radius zero. The
 * reversed flag negates the angle and turns the normals inward.
 */
#include "model/ConeSurface.h"

#include <gtest/gtest.h>

#include <numbers>
#include <cmath>
#include <limits>

#include "model/GeometryChecks.h"
#include "model/ModelTestSupport.h"
#include "model/SurfaceTestSupport.h"
#include "model/WorkScope.h"

namespace {

using modeltest::DEFAULT_STEP;

using surfacetest::Centroid;
using surfacetest::FaceNormal;
using surfacetest::VrmlCone;
using surfacetest::VrmlCylinder;
using surfacetest::Widen;

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Vertex and normal indices are compared separately because they count different things: a
// cylinder has two vertices but only one normal a column, so vertex 71 goes with normal 35.
void ExpectTriangle(const Triangle& t, int v0, int v1, int v2, int n0, int n1, int n2)
{
    EXPECT_EQ(t.v0, v0);
    EXPECT_EQ(t.v1, v1);
    EXPECT_EQ(t.v2, v2);
    EXPECT_EQ(t.n0, n0);
    EXPECT_EQ(t.n1, n1);
    EXPECT_EQ(t.n2, n2);
}

// Outward from the Y axis at p.
Vec3d Radial(const Vec3d& p)
{
    Vec3d r(p.x, 0, p.z);
    r.Normalize();
    return r;
}

// A default surface is a unit circle in the XY plane with heights 1 and 0. Sine 0 and cosine 1
// make it a cylinder until a half angle is set. The vector tolerances of 0.0 demand exact values.
TEST(ConeSurfaceState, StartsAsTheConeRecordDoes)
{
    const ConeSurface cone;
    EXPECT_EQ(cone.kind, SURFACE_CONE);
    EXPECT_EQ(cone.base.kind, CURVE_ELLIPSE);
    EXPECT_EQ(cone.base.startAngle, -std::numbers::pi);
    EXPECT_EQ(cone.base.endAngle, std::numbers::pi);
    EXPECT_VEC_NEAR(cone.base.normal, Vec3d(0, 0, 1), 0.0);
    EXPECT_VEC_NEAR(cone.base.majorAxis, Vec3d(1, 0, 0), 0.0);
    EXPECT_VEC_NEAR(cone.base.minorAxis, Vec3d(0, 1, 0), 0.0);
    EXPECT_EQ(cone.base.ratio, 1.0);
    EXPECT_EQ(cone.height0, 1.0);
    EXPECT_EQ(cone.height1, 0.0);
    EXPECT_EQ(cone.sinHalfAngle, 0.0);
    EXPECT_EQ(cone.cosHalfAngle, 1.0);
}

TEST(ConeSurfaceTessellation, VrmlCylinder)
{
    MeshArrays mesh;
    // The arguments after the mesh are the chord tolerance, the reversed flag, whether to write
    // texture coordinates, and the angular step in degrees. The default step of 10 degrees gives
    // 36 columns, hence 72 vertices, 36 normals and two triangles a column.
    VrmlCylinder(1.0, 2.0).Tessellate(mesh, 0.0, false, true, DEFAULT_STEP);
    ASSERT_EQ(mesh.vertices.Count(), 72);
    ASSERT_EQ(mesh.normals.Count(), 36);
    ASSERT_EQ(mesh.triangles.Count(), 72);
    // Column k holds vertex 2k at the first height and 2k + 1 at the second. Column 0 lies at
    // angle -pi, which is -Z because angle 0 points along +Z.
    EXPECT_VEC_NEAR(mesh.vertices[0], Vec3d(0, 1, -1), 1e-12);
    EXPECT_VEC_NEAR(mesh.vertices[1], Vec3d(0, -1, -1), 1e-12);
    // The triangles start at the seam and run down to column 0. Column 35 joins column 0, so
    // vertices 72 and 73 wrap to 0 and 1, while the last triangle, 71, is the second half of the
    // quad between columns 0 and 1.
    ExpectTriangle(mesh.triangles[0], 70, 71, 0, 35, 35, 0);
    ExpectTriangle(mesh.triangles[1], 71, 1, 0, 35, 0, 0);
    ExpectTriangle(mesh.triangles[71], 1, 3, 2, 0, 1, 1);

    // Texture coordinates do not wrap at the seam. A 37th column repeats the position of column 0
    // with u = 1, giving 2 * 37 = 74 entries, so the seam triangle uses entry 72 where its vertex
    // index is 0. Sharing entry 0 would squeeze the whole texture backwards into the last column.
    ASSERT_EQ(mesh.texCoords.Count(), 74);
    ASSERT_EQ(mesh.triangleTexCoords.Count(), 72);
    EXPECT_EQ(mesh.triangleTexCoords[0].t0, 70);
    EXPECT_EQ(mesh.triangleTexCoords[0].t1, 71);
    EXPECT_EQ(mesh.triangleTexCoords[0].t2, 72);
    EXPECT_EQ(mesh.texCoords[72].u, 1.0f);
    EXPECT_EQ(mesh.texCoords[72].v, 1.0f);
    EXPECT_EQ(mesh.texCoords[73].v, 0.0f);

    for (int i = 0; i < mesh.triangles.Count(); ++i) {
        const Triangle& t = mesh.triangles[i];
        const Vec3d outward = Radial(Centroid(mesh, t));
        EXPECT_GT(FaceNormal(mesh, t).Dot(outward), 0.0) << i;  // counter-clockwise seen from outside
        EXPECT_VEC_NEAR(Widen(mesh.normals[t.n0]), Radial(mesh.vertices[t.v0]), 1e-6);
    }
}

TEST(ConeSurfaceTessellation, VrmlCone)
{
    MeshArrays mesh;
    VrmlCone(1.0, 2.0).Tessellate(mesh, 0.0, false, true, DEFAULT_STEP);
    ASSERT_EQ(mesh.vertices.Count(), 37);
    ASSERT_EQ(mesh.normals.Count(), 36);
    ASSERT_EQ(mesh.triangles.Count(), 36);
    // The apex is one vertex stored after the 36 base vertices, so base vertex k has index k here,
    // not 2k. Each column then needs just one triangle.
    EXPECT_VEC_NEAR(mesh.vertices[36], Vec3d(0, 1, 0), 1e-12);
    EXPECT_VEC_NEAR(mesh.vertices[0], Vec3d(0, -1, -1), 1e-12);
    ExpectTriangle(mesh.triangles[0], 35, 0, 36, 35, 0, 0);
    ExpectTriangle(mesh.triangles[35], 0, 1, 36, 0, 1, 1);
    // Texture entries keep the two-row layout even though the apex is a single vertex. The base is
    // at the second height and takes odd entries 71 and 73, while the apex takes the even entry
    // 72.
    EXPECT_EQ(mesh.triangleTexCoords[0].t0, 71);
    EXPECT_EQ(mesh.triangleTexCoords[0].t1, 73);
    EXPECT_EQ(mesh.triangleTexCoords[0].t2, 72);

    // Radius 1 over height 2 gives a half angle of atan(0.5), with s about 0.447 and c about
    // 0.894. The slope goes 1 inward for 2 up, and (c, s) is perpendicular to it: -0.894 + 2 *
    // 0.447 = 0.
    const double s = std::sin(std::atan(0.5)), c = std::cos(std::atan(0.5));
    for (int i = 0; i < mesh.triangles.Count(); ++i) {
        const Triangle& t = mesh.triangles[i];
        const Vec3d r = Radial(Centroid(mesh, t));
        const Vec3d side(c * r.x, s, c * r.z);  // outward and up the slope
        EXPECT_GT(FaceNormal(mesh, t).Dot(side), 0.0) << i;
    }
    for (int k = 0; k < 36; ++k) {
        const Vec3d r = Radial(mesh.vertices[k]);
        EXPECT_VEC_NEAR(Widen(mesh.normals[k]), Vec3d(c * r.x, s, c * r.z), 1e-6);
    }
}

TEST(ConeSurfaceTessellation, ApexAtTheSecondHeight)
{
    ConeSurface cone = VrmlCone(1.0, 2.0);
    // Swapping the heights moves the apex to the second row. It stays vertex 36, but the triangle
    // order changes to base, apex, next base, which keeps the winding, and the apex now takes an
    // odd texture entry, 71.
    std::swap(cone.height0, cone.height1);
    MeshArrays mesh;
    cone.Tessellate(mesh, 0.0, false, true, DEFAULT_STEP);
    ASSERT_EQ(mesh.vertices.Count(), 37);
    EXPECT_VEC_NEAR(mesh.vertices[36], Vec3d(0, 1, 0), 1e-12);
    ExpectTriangle(mesh.triangles[0], 35, 36, 0, 35, 35, 0);
    EXPECT_EQ(mesh.triangleTexCoords[0].t0, 70);
    EXPECT_EQ(mesh.triangleTexCoords[0].t1, 71);
    EXPECT_EQ(mesh.triangleTexCoords[0].t2, 72);
}

TEST(ConeSurfaceTessellation, ZeroHeightBand)
{
    ConeSurface cylinder = VrmlCylinder(1.0, 2.0);
    // Equal heights with a nonzero radius must still give two full rows. Only a zero radius merges
    // a row into one vertex, so each pair 2k and 2k + 1 coincides and the triangles have no area.
    cylinder.height0 = cylinder.height1 = 0.5;
    MeshArrays mesh;
    cylinder.Tessellate(mesh, 0.0, false, false, DEFAULT_STEP);
    ASSERT_EQ(mesh.vertices.Count(), 72);
    ASSERT_EQ(mesh.triangles.Count(), 72);
    for (int k = 0; k < 36; ++k)
        EXPECT_VEC_NEAR(mesh.vertices[2 * k], mesh.vertices[2 * k + 1], 0.0);
}

TEST(ConeSurfaceTessellation, ReversedRunsBackAndTurnsTheNormals)
{
    const ConeSurface cylinder = VrmlCylinder(1.0, 2.0);
    MeshArrays forward, reversed;
    cylinder.Tessellate(forward, 0.0, false, false, DEFAULT_STEP);
    cylinder.Tessellate(reversed, 0.0, true, false, DEFAULT_STEP);
    ASSERT_EQ(reversed.vertices.Count(), 72);
    ASSERT_EQ(reversed.triangles.Count(), 72);
    for (int k = 0; k < 36; ++k) {
        // Reversed column k lies at the negated angle: -(-pi + 10k degrees) equals -pi + 10(36 -
        // k) degrees. Column 1 therefore matches forward column 35, and the modulo sends column 0
        // to itself.
        const int mirrored = (36 - k) % 36;
        EXPECT_VEC_NEAR(reversed.vertices[2 * k], forward.vertices[2 * mirrored], 1e-12);
        const Vec3d n = Widen(forward.normals[mirrored]);
        EXPECT_VEC_NEAR(Widen(reversed.normals[k]), Vec3d(-n.x, -n.y, -n.z), 1e-6);
    }
    for (int i = 0; i < reversed.triangles.Count(); ++i) {
        const Triangle& t = reversed.triangles[i];
        // The faces must turn together with the normals, so a reversed triangle winds clockwise
        // when seen from outside.
        EXPECT_LT(FaceNormal(reversed, t).Dot(Radial(Centroid(reversed, t))), 0.0) << i;
    }
}

TEST(ConeSurfaceTessellation, WithoutTexCoordsTheTextureArraysStay)
{
    MeshArrays mesh;
    // The arrays are filled beforehand with sizes and values that a cone would not produce, so
    // clearing, resizing or overwriting them would show up.
    mesh.texCoords.SetSize(3);
    mesh.texCoords[2] = Vec2f{0.5f, 0.25f};
    mesh.triangleTexCoords.SetSize(2);
    mesh.triangleTexCoords[1] = TriangleTexCoords{7, 8, 9};
    VrmlCone(1.0, 2.0).Tessellate(mesh, 0.0, false, false, DEFAULT_STEP);
    ASSERT_EQ(mesh.texCoords.Count(), 3);
    EXPECT_EQ(mesh.texCoords[2].u, 0.5f);
    ASSERT_EQ(mesh.triangleTexCoords.Count(), 2);
    EXPECT_EQ(mesh.triangleTexCoords[1].t1, 8);
    EXPECT_EQ(mesh.triangles.Count(), 36);
}

TEST(ConeSurfaceTessellation, ColumnsFollowTheStep)
{
    MeshArrays mesh;
    // A step of 45 degrees gives 8 columns: 2 * 8 vertices, 8 normals, and 2 * (8 + 1) texture
    // entries with the repeated seam column.
    VrmlCylinder(1.0, 2.0).Tessellate(mesh, 0.0, false, true, 45.0);
    EXPECT_EQ(mesh.vertices.Count(), 16);
    EXPECT_EQ(mesh.normals.Count(), 8);
    EXPECT_EQ(mesh.texCoords.Count(), 18);
}

TEST(ConeSurfaceGeometry, NormalsAtTheApexAndOnTheSide)
{
    const ConeSurface cone = VrmlCone(1.0, 2.0);  // apex at v = 1
    Vec3d n;
    // At the apex the side has no single normal, so the axis direction pointing away from the cone
    // is expected, whatever the angle. The same holds beyond the apex, at v = 1.5.
    const double apex[2] = {0.3, 1.0};
    cone.NormalAt(n, apex, false);
    EXPECT_VEC_NEAR(n, Vec3d(0, 1, 0), 0.0);
    cone.NormalAt(n, apex, true);
    EXPECT_VEC_NEAR(n, Vec3d(0, -1, 0), 0.0);
    const double beyond[2] = {0.3, 1.5};
    cone.NormalAt(n, beyond, false);
    EXPECT_VEC_NEAR(n, Vec3d(0, 1, 0), 0.0);

    const double side[2] = {0.0, 0.0};  // angle 0 lies along +Z
    cone.NormalAt(n, side, false);
    const double s = std::sin(std::atan(0.5)), c = std::cos(std::atan(0.5));
    EXPECT_VEC_NEAR(n, Vec3d(0, s, c), 1e-15);
    cone.NormalAt(n, side, true);
    EXPECT_VEC_NEAR(n, Vec3d(0, -s, -c), 1e-15);

    // Sine and cosine of one sign put the apex below the base: v = -1 here.
    ConeSurface opened = cone;
    // The base radius at v = 0 is 0.5 and the slope is 0.5 a unit. With a positive sine the radius
    // grows upward and reaches zero at v = -1, so the outward axis there points down.
    opened.sinHalfAngle = s;
    const double below[2] = {0.0, -1.0};
    opened.NormalAt(n, below, false);
    EXPECT_VEC_NEAR(n, Vec3d(0, -1, 0), 0.0);
    opened.NormalAt(n, below, true);
    EXPECT_VEC_NEAR(n, Vec3d(0, 1, 0), 0.0);

    // A cylinder's normal is the radial one.
    const ConeSurface cylinder = VrmlCylinder(2.0, 2.0);
    const double quarter[2] = {std::numbers::pi / 2, 0.7};
    cylinder.NormalAt(n, quarter, false);
    EXPECT_VEC_NEAR(n, Vec3d(1, 0, 0), 1e-15);
    cylinder.NormalAt(n, quarter, true);  // flip: the angle is negated and the normal turned
    EXPECT_VEC_NEAR(n, Vec3d(1, 0, 0), 1e-15);
}

TEST(ConeSurfaceGeometry, ParameterOfInvertsPointAt)
{
    const ConeSurface cone = VrmlCone(1.0, 2.0);
    const ConeSurface cylinder = VrmlCylinder(1.5, 3.0);
    for (const ConeSurface* surface : {&cone, &cylinder}) {
        for (bool reversed : {false, true}) {
            // The angles stay inside -pi to pi, because the two ends name the same point. The
            // heights stop short of the cone's apex at v = 1, where all angles give one point and
            // none could be recovered.
            for (double u : {-3.0, -1.5, 0.0, 0.7, 2.9}) {
                for (double v : {-1.0, -0.5, 0.0, 0.5}) {
                    const double uv[2] = {u, v};
                    Vec3d p;
                    surface->PointAt(p, uv, reversed);
                    double back[2];
                    surface->ParameterOf(back, p, reversed);
                    EXPECT_NEAR(back[0], u, 1e-6) << u << " " << v << " " << reversed;
                    EXPECT_NEAR(back[1], v, 1e-12) << u << " " << v << " " << reversed;
                }
            }
        }
    }
    // The cone's radius runs from 1 at the bottom to 0 at the apex.
    Vec3d p;
    const double bottom[2] = {std::numbers::pi / 2, -1.0};
    cone.PointAt(p, bottom, false);
    EXPECT_VEC_NEAR(p, Vec3d(1, -1, 0), 1e-15);
}

TEST(ConeSurfaceBadInput, DegenerateCones)
{
    // Counts of 37 and 36 mean that one row merged into a single vertex; 72 and 72 mean two full
    // rows. A cylinder of radius 0 merges only one of its rows, so it has 36 + 1 vertices.
    struct Case {
        const char* what;
        ConeSurface surface;
        int vertices;
        int triangles;
    };
    ConeSurface cosineZero = VrmlCone(1.0, 2.0);
    cosineZero.cosHalfAngle = 0.0;
    ConeSurface nanBase = VrmlCylinder(1.0, 2.0);
    nanBase.base.startAngle = NOT_A_NUMBER;
    const Case cases[] = {
        {"cylinder of radius 0", VrmlCylinder(0.0, 2.0), 37, 36},
        {"cylinder of height 0", VrmlCylinder(1.0, 0.0), 72, 72},
        {"cylinder of both 0", VrmlCylinder(0.0, 0.0), 37, 36},
        {"cone of radius 0", VrmlCone(0.0, 2.0), 37, 36},
        {"cone of height 0", VrmlCone(1.0, 0.0), 72, 72},
        {"cone of both 0: a NaN half angle", VrmlCone(0.0, 0.0), 72, 72},
        {"cosine 0", cosineZero, 72, 72},
        {"NaN start angle", nanBase, 72, 72},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            const modeltest::WorkScope work;
            MeshArrays mesh;
            c.surface.Tessellate(mesh, 0.0, reversed, true, DEFAULT_STEP);
            EXPECT_EQ(mesh.vertices.Count(), c.vertices) << c.what;
            EXPECT_EQ(mesh.normals.Count(), 36) << c.what;
            EXPECT_EQ(mesh.triangles.Count(), c.triangles) << c.what;
            EXPECT_EQ(mesh.texCoords.Count(), 74) << c.what;
            EXPECT_EQ(mesh.triangleTexCoords.Count(), c.triangles) << c.what;
            for (const Triangle& t : mesh.triangles) {
                EXPECT_TRUE(t.v0 >= 0 && t.v0 < c.vertices && t.v1 >= 0 && t.v1 < c.vertices && t.v2 >= 0 &&
                            t.v2 < c.vertices);
                EXPECT_TRUE(t.n0 >= 0 && t.n0 < 36 && t.n1 >= 0 && t.n1 < 36 && t.n2 >= 0 && t.n2 < 36);
            }
            mesh = MeshArrays();
            c.surface.Tessellate(mesh, 0.01, reversed, false, DEFAULT_STEP);  // a tolerance on a degenerate radius
            EXPECT_LE(mesh.normals.Count(), 1024) << c.what;
            // Work is allowed in proportion to the columns of both tessellations together: the 36
            // of the first and however many the tolerance gave the second.
            const int columns = 36 + mesh.normals.Count();  // one normal a column
            const double uv[2] = {0.5, 0.5};
            Vec3d p, n;
            c.surface.PointAt(p, uv, reversed);
            c.surface.NormalAt(n, uv, reversed);
            double back[2];
            c.surface.ParameterOf(back, p, reversed);
            // A NaN point has no nearest parameter, so the result is not checked. The call only
            // has to return within the step limit below.
            c.surface.ParameterOf(back, Vec3d(NOT_A_NUMBER, 1, 1), reversed);
            // A few steps a column and a short point search: no pass over the
            // columns per column.
            EXPECT_LE(work.Steps(), 10 * columns) << c.what;
        }
    }
}

} // namespace
