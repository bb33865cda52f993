#include "model/Normals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/ModelTestSupport.h"
#include "model/PolygonData.h"
#include "model/WorkScope.h"

namespace {

using modeltest::AddUnitCube;
using modeltest::CreaseAngleScope;

constexpr double DEGREE = 0.017453292519943295;

void ExpectNormal(const ModelObject& object, int index, double x, double y, double z, double tolerance = 1e-6)
{
    ASSERT_GE(index, 0);
    ASSERT_LT(index, object.normalCount);
    const Vec3f& n = object.normals[index];
    EXPECT_NEAR(n.x, x, tolerance);
    EXPECT_NEAR(n.y, y, tolerance);
    EXPECT_NEAR(n.z, z, tolerance);
}

// Closes an object built by fill and returns it.
template <class Fill>
const ModelObject& Closed(PolygonData& model, bool binning, Fill fill)
{
    model.BeginLoad();
    model.binNormals = binning ? 1 : 0;
    model.BeginObject();
    fill(model);
    model.EndObject();
    return *model.Objects().Last();
}

TEST(NormalsSmoothing, CubeCornersTakeTheirFaceNormals)
{
    for (bool binning : {false, true}) {
        PolygonData model;
        const ModelObject& cube = Closed(model, binning, [](PolygonData& m) { AddUnitCube(m); });
        EXPECT_EQ(cube.normalCount, binning ? 6 : 24);
        EXPECT_EQ(cube.normals.Count(), cube.normalCount);
        for (int i = 0; i < cube.triangleCount; ++i) {
            Vec3d face;
            cube.TriangleNormal(face, cube.triangles[i]);
            for (int k = 0; k < 3; ++k)
                ExpectNormal(cube, cube.triangles[i].Normal(k), face.x, face.y, face.z, 0.0);
        }
    }
}

TEST(NormalsSmoothing, FlatSquareAndFan)
{
    for (bool binning : {false, true}) {
        PolygonData model;
        const ModelObject& square = Closed(model, binning, [](PolygonData& m) {
            for (int i = 0; i < 4; ++i)
                m.AddVertex(i & 1, i >> 1, 0);
            m.AddTriangle(0, 1, 3);
            m.AddTriangle(0, 3, 2);
        });
        EXPECT_EQ(square.normalCount, binning ? 1 : 4);
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                ExpectNormal(square, square.triangles[i].Normal(k), 0, 0, 1, 0.0);
    }

    // Six triangles around a centre: the walk comes full circle once, so the
    // centre has one normal and each rim vertex one.
    PolygonData model;
    const ModelObject& fan = Closed(model, false, [](PolygonData& m) {
        m.AddVertex(0, 0, 0);
        for (int i = 0; i < 6; ++i)
            m.AddVertex(std::cos(i * 60 * DEGREE), std::sin(i * 60 * DEGREE), 0);
        for (int i = 0; i < 6; ++i)
            m.AddTriangle(0, 1 + i, 1 + (i + 1) % 6);
    });
    EXPECT_EQ(fan.normalCount, 7);
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(fan.triangles[i].n0, fan.triangles[0].n0);
}

// Two triangles folded along the x axis by phi.
void AddFold(PolygonData& model, double phiDegrees)
{
    const double phi = phiDegrees * DEGREE;
    model.AddVertex(0, 0, 0);
    model.AddVertex(1, 0, 0);
    model.AddVertex(0.5, 1, 0);
    model.AddVertex(0.5, -std::cos(phi), -std::sin(phi));
    model.AddTriangle(0, 1, 2);
    model.AddTriangle(1, 0, 3);
}

TEST(NormalsSmoothing, FoldWithinAndBeyondTheCreaseAngle)
{
    {
        PolygonData model;
        const ModelObject& fold = Closed(model, false, [](PolygonData& m) { AddFold(m, 30); });
        EXPECT_EQ(fold.normalCount, 4);
        const double s = std::sin(15 * DEGREE), c = std::cos(15 * DEGREE);
        // Shared corners: triangle 0 corners 0 and 1, triangle 1 corners 1 and 0.
        ExpectNormal(fold, fold.triangles[0].n0, 0, -s, c);
        ExpectNormal(fold, fold.triangles[0].n1, 0, -s, c);
        EXPECT_EQ(fold.triangles[1].n1, fold.triangles[0].n0);
        EXPECT_EQ(fold.triangles[1].n0, fold.triangles[0].n1);
        ExpectNormal(fold, fold.triangles[0].n2, 0, 0, 1);
        ExpectNormal(fold, fold.triangles[1].n2, 0, -std::sin(30 * DEGREE), std::cos(30 * DEGREE));
    }
    for (double crease : {31.0, 149.0}) {
        // 149 degrees gives the same threshold as 31.
        CreaseAngleScope angle(crease);
        PolygonData model;
        const ModelObject& fold = Closed(model, false, [](PolygonData& m) { AddFold(m, 32); });
        EXPECT_EQ(fold.normalCount, 6);
        for (int k = 0; k < 3; ++k) {
            ExpectNormal(fold, fold.triangles[0].Normal(k), 0, 0, 1);
            ExpectNormal(fold, fold.triangles[1].Normal(k), 0, -std::sin(32 * DEGREE), std::cos(32 * DEGREE));
        }
        PolygonData smooth;
        EXPECT_EQ(Closed(smooth, false, [](PolygonData& m) { AddFold(m, 30); }).normalCount, 4);
    }
    EXPECT_NEAR(CreaseCosine(149), CreaseCosine(31), 1e-15);
}

TEST(NormalsCreases, FoldFlags)
{
    struct Case {
        double phi;
        int first, second;
    };
    const Case cases[] = {
        {32, LINK_CREASE, LINK_DECIDED},  // marked once, on the first triangle
        {0, LINK_FLAT, LINK_FLAT},        // both mark a flat edge
        {30, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phi);
        PolygonData model;
        const ModelObject& fold = Closed(model, false, [&](PolygonData& m) { AddFold(m, c.phi); });
        TriangleLinkArray links;
        BuildTriangleLinks(fold, links);
        ComputeCreaseEdges(fold, links, 31.0);
        ASSERT_EQ(links.Count(), 2);
        EXPECT_EQ(links[0].flags, c.first);
        EXPECT_EQ(links[1].flags, c.second);
        EXPECT_EQ(links[0].neighbour[0], &links[1]);
        EXPECT_EQ(links[0].neighbourEdge[0], 0);
        EXPECT_FALSE(links[0].IsReversed(0));
    }
}

TEST(NormalsLinks, EdgeOfThreeTrianglesLinksTheFirstTwo)
{
    ModelObject object;
    object.triangles.SetSize(3);
    object.triangles[0] = Triangle{0, 1, 2};
    object.triangles[1] = Triangle{1, 0, 3};
    object.triangles[2] = Triangle{0, 1, 4};
    object.triangleCount = 3;
    TriangleLinkArray links;
    BuildTriangleLinks(object, links);
    EXPECT_EQ(links[0].neighbour[0], &links[1]);
    EXPECT_EQ(links[1].neighbour[0], &links[0]);
    EXPECT_EQ(links[2].neighbour[0], nullptr);
    EXPECT_EQ(links[2].neighbourEdge[0], -1);
    for (int e = 1; e < 3; ++e)
        EXPECT_EQ(links[0].neighbour[e], nullptr);

    // Crease edges on a short vertex array read vertex 0 or a zero point.
    ComputeCreaseEdges(object, links, 31.0);
    EXPECT_EQ(links[0].normal.LengthSquared(), 0.0);

    // The cube: every edge has its neighbour, consistently wound.
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    AddUnitCube(model);
    model.EndObject();
    BuildTriangleLinks(*model.Objects().First(), links);
    for (const TriangleLink& link : links)
        for (int e = 0; e < 3; ++e) {
            ASSERT_NE(link.neighbour[e], nullptr);
            EXPECT_FALSE(link.IsReversed(e));
            EXPECT_EQ(link.neighbour[e]->neighbour[link.neighbourEdge[e]], &link);
        }
}

// The links point into their own block: the array moves with it and cannot be copied.
static_assert(!std::is_copy_constructible_v<TriangleLinkArray> && !std::is_copy_assignable_v<TriangleLinkArray>);

TEST(NormalsLinks, MovedLinksStillPointIntoTheirBlock)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    AddUnitCube(model);
    model.EndObject();
    TriangleLinkArray built;
    BuildTriangleLinks(*model.Objects().First(), built);
    const TriangleLink* block = built.Data();
    TriangleLinkArray moved(std::move(built));
    TriangleLinkArray assigned;
    assigned = std::move(moved);
    ASSERT_EQ(assigned.Data(), block);
    ASSERT_EQ(assigned.Count(), 12);
    for (const TriangleLink& link : assigned)
        for (const TriangleLink* neighbour : link.neighbour)
            EXPECT_TRUE(neighbour >= assigned.begin() && neighbour < assigned.end());
}

// Adjacency by the plain rule, for comparison: scan a's list of users (in
// triangle order) for the first other triangle that also holds b.
std::vector<std::array<int, 6>> ReferenceLinks(const std::vector<Triangle>& triangles, int vertexCount)
{
    const int n = static_cast<int>(triangles.size());
    std::vector<std::vector<int>> users(vertexCount);
    for (int i = 0; i < n; ++i)
        for (int k = 2; k >= 0; --k)
            users[triangles[i].Vertex(k)].push_back(i);
    std::vector<std::array<int, 6>> links(n, {-1, -1, -1, -1, -1, -1});  // neighbour, then its edge
    for (int i = 0; i < n; ++i)
        for (int e = 2; e >= 0; --e) {
            if (links[i][e] >= 0)
                continue;
            const int a = triangles[i].Vertex(e), b = triangles[i].Vertex((e + 1) % 3);
            for (int m : users[a]) {
                const Triangle& t = triangles[m];
                if (m == i || (t.v0 != b && t.v1 != b && t.v2 != b))
                    continue;
                const int f = t.v0 == b ? (t.v1 == a ? 0 : 2) : t.v1 == b ? (t.v2 == a ? 1 : 0) : (t.v0 == a ? 2 : 1);
                if (links[m][f] < 0) {
                    links[i][e] = m;
                    links[i][3 + e] = f;
                    links[m][f] = i;
                    links[m][3 + f] = e;
                }
                break;
            }
        }
    return links;
}

TEST(NormalsLinks, AgreeWithThePerVertexScan)
{
    std::mt19937 random(23);
    for (int round = 0; round < 200; ++round) {
        // Few vertices and many triangles: edges shared by two, three or more
        // triangles, wound either way.
        const int vertices = 4 + round % 12;
        std::uniform_int_distribution<int> vertex(0, vertices - 1);
        ModelObject object;
        std::vector<Triangle> triangles;
        for (int i = 0; i < 5 + round % 40; ++i) {
            Triangle t{vertex(random), vertex(random), vertex(random)};
            if (t.v0 == t.v1 || t.v1 == t.v2 || t.v0 == t.v2)
                continue;
            triangles.push_back(t);
            object.triangles.GrowToIndex(object.triangleCount++) = t;
        }
        TriangleLinkArray links;
        BuildTriangleLinks(object, links);
        const auto expected = ReferenceLinks(triangles, vertices);
        ASSERT_EQ(links.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < links.Count(); ++i)
            for (int e = 0; e < 3; ++e) {
                const int neighbour = links[i].neighbour[e] ? static_cast<int>(links[i].neighbour[e] - links.Data()) : -1;
                EXPECT_EQ(neighbour, expected[i][e]) << "round " << round << " triangle " << i << " edge " << e;
                EXPECT_EQ(links[i].neighbourEdge[e], expected[i][3 + e]);
            }
    }
}

// A fan of 100000 triangles around one vertex closes quickly.
TEST(NormalsLinks, LargeFanAroundOneVertex)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    constexpr int rim = 100000;
    model.AddVertex(0, 0, 0);
    for (int i = 0; i < rim; ++i)
        model.AddVertex(std::cos(i * 6.283185307179586 / rim), std::sin(i * 6.283185307179586 / rim), 0);
    for (int i = 0; i < rim; ++i)
        model.AddTriangle(0, 1 + i, 1 + (i + 1) % rim);
    const modeltest::WorkScope work;
    model.EndObject();
    const ModelObject& object = *model.Objects().First();
    EXPECT_EQ(object.normalCount, rim + 1);
    // Edges paired through runs grouped by counting and every fan walked once: n log n,
    // where scanning the centre's list of users per edge would be n^2 / 2.
    EXPECT_LE(work.Steps(), 16 * rim * std::log2(rim));
}

// Around one vertex: T1 (P, A, B), T2 (P, C, B) folded over it and wound the
// other way, T3 (P, C, D) wound against T2. Reversed counts from the fan's
// start: T3 agrees with T1 and shares its normal, T2 gets the opposite one.
TEST(NormalsSmoothing, ReversedIsRelativeToTheFanStart)
{
    PolygonData model;
    const ModelObject& object = Closed(model, false, [](PolygonData& m) {
        m.AddVertex(0, 0, 0);           // P
        m.AddVertex(1, 0, 0);           // A
        m.AddVertex(0.5, 1, 0.05);      // B
        m.AddVertex(0.8, 0.6, 0.05);    // C
        m.AddVertex(0.2, 0.9, 0.05);    // D
        m.AddTriangle(0, 1, 2);
        m.AddTriangle(0, 3, 2);
        m.AddTriangle(0, 3, 4);
    });
    const int first = object.triangles[0].n0;
    EXPECT_EQ(object.triangles[2].n0, first);
    const int second = object.triangles[1].n0;
    ASSERT_NE(second, first);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(object.normals[second].x, -object.normals[first].x);
    EXPECT_EQ(object.normals[second].y, -object.normals[first].y);
    EXPECT_EQ(object.normals[second].z, -object.normals[first].z);
    // The last corner of the fan adds its normal first.
    EXPECT_LT(first, second);
}

TEST(NormalsSmoothing, DegenerateAndNearlyStraightCorners)
{
    // A sliver whose corner 2 is nearly straight: the dot product of its unit
    // edges rounds to 1.0000000000000002. With a neighbour in the same plane
    // across edge 2 the corner's fan has a normal; an unclamped acos made it NaN
    // and left both corners without one.
    const Vec3d v1(5.9713486164514054, 6.7382276098927507, 0.68650765155472815);
    const Vec3d v2(40.302874105340599, 45.478828401752828, 4.6334989298873435);
    // The neighbour's third corner: in the sliver's plane, across the edge from v1.
    Vec3d n, w;
    n.SetCross(v1, v2);
    n.Normalize();
    w.SetCross(n, v2);
    w.Normalize();
    const Vec3d v3(v2.x * 0.5 + w.x, v2.y * 0.5 + w.y, v2.z * 0.5 + w.z);
    PolygonData model;
    const ModelObject& object = Closed(model, false, [&](PolygonData& m) {
        m.AddVertex(0, 0, 0);
        m.AddVertexFrom(v1);
        m.AddVertexFrom(v2);
        m.AddVertexFrom(v3);
        m.AddTriangle(0, 1, 2);
        m.AddTriangle(0, 2, 3);
        // Collinear: a zero face normal, the corners keep -1.
        m.AddVertex(0, 0, 9);
        m.AddVertex(1, 0, 9);
        m.AddVertex(2, 0, 9);
        m.AddTriangle(4, 5, 6);
    });
    EXPECT_GE(object.triangles[0].n2, 0);
    EXPECT_EQ(object.triangles[0].n2, object.triangles[1].n1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(object.triangles[2].Normal(k), -1);
    for (int i = 0; i < object.normalCount; ++i)
        EXPECT_TRUE(std::isfinite(object.normals[i].x) && std::isfinite(object.normals[i].z)) << i;
}

// An object of one triangle takes its own path; beside a second triangle
// that shares nothing with it, the same triangle takes the general one.
// Both must hand the sink the same bits in the same order.
TEST(NormalsSmoothing, LoneTriangleGivesTheGeneralPathsBits)
{
    struct Sunk {
        std::vector<std::array<uint64_t, 3>> calls;
        NormalSink Sink()
        {
            return [this](double x, double y, double z) {
                calls.push_back({std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(y), std::bit_cast<uint64_t>(z)});
                return static_cast<int>(calls.size()) - 1;
            };
        }
    };
    const auto smooth = [](const std::array<Vec3d, 3>& corners, bool alone, Sunk& sunk) {
        ModelObject object;
        const int vertexCount = alone ? 3 : 6;
        object.vertices.SetSize(vertexCount);
        object.vertexCount = vertexCount;
        for (int i = 0; i < vertexCount; ++i)
            object.vertices[i] = i < 3 ? corners[i] : Vec3d(1e3 + i, 2e3 * i, -i);
        object.triangles.SetSize(alone ? 1 : 2);
        object.triangleCount = object.triangles.Count();
        object.triangles[0] = Triangle{0, 1, 2};
        if (!alone)
            object.triangles[1] = Triangle{3, 4, 5};
        SmoothNormals(object, 30.0, sunk.Sink());
        return object.triangles[0];
    };

    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<std::array<Vec3d, 3>> cases;
    for (const double scale : {1.0, 1e-3, 1e6, 1e-300, 1e200}) {
        for (int i = 0; i < 200; ++i) {
            std::array<Vec3d, 3> c;
            for (Vec3d& p : c)
                p.Set(scale * unit(random), scale * unit(random), scale * unit(random));
            cases.push_back(c);
            // Degenerate: a repeated point, and a third point on the first edge.
            cases.push_back({c[0], c[0], c[2]});
            const double t = unit(random);
            cases.push_back({c[0], c[1],
                             Vec3d(c[0].x + t * (c[1].x - c[0].x), c[0].y + t * (c[1].y - c[0].y),
                                   c[0].z + t * (c[1].z - c[0].z))});
        }
    }
    // A sliver with a nearly straight corner, and all three corners alike.
    cases.push_back({Vec3d(0, 0, 0), Vec3d(5.9713486164514054, 6.7382276098927507, 0.68650765155472815),
                     Vec3d(40.302874105340599, 45.478828401752828, 4.6334989298873435)});
    cases.push_back({Vec3d(1, 2, 3), Vec3d(1, 2, 3), Vec3d(1, 2, 3)});

    for (size_t i = 0; i < cases.size(); ++i) {
        Sunk lone, general;
        const Triangle a = smooth(cases[i], true, lone);
        const Triangle b = smooth(cases[i], false, general);
        ASSERT_EQ(lone.calls.size(), 3u) << i;
        ASSERT_GE(general.calls.size(), 3u) << i;
        EXPECT_TRUE(std::equal(lone.calls.begin(), lone.calls.end(), general.calls.begin())) << "case " << i;
        EXPECT_TRUE(a.n0 == b.n0 && a.n1 == b.n1 && a.n2 == b.n2) << "case " << i;
    }
}

TEST(NormalsGiven, CompletedAndTurned)
{
    PolygonData model;
    const ModelObject& object = Closed(model, false, [](PolygonData& m) {
        m.AddVertex(0, 0, 0);
        m.AddVertex(1, 0, 0);
        m.AddVertex(0, 1, 0);
        m.AddVertex(1, 1, 0);
        m.AddVertex(2, 0, 0);
        m.AddVertex(3, 0, 0);
        const int down = m.AddNormal(0, 0, -1);
        const int side = m.AddNormal(1, 0, 0);
        for (float t : {0.0f, 0.5f, 1.0f})
            m.AddTexCoord(t, t);
        m.AddTriangle(0, 1, 2, down, down, down, -1, 0, 1, 2);  // against its normals: turned
        m.AddTriangle(1, 3, 2, side, side, -1);                  // one missing: the face normal everywhere
        m.AddTriangle(1, 4, 5, -1, -1, -1);                      // collinear and missing: (0, 0, 1)
    });
    const Triangle& turned = object.triangles[0];
    EXPECT_EQ(turned.v0, 0);
    EXPECT_EQ(turned.v1, 2);
    EXPECT_EQ(turned.v2, 1);
    EXPECT_EQ(object.triangleTexCoords[0].t1, 2);
    EXPECT_EQ(object.triangleTexCoords[0].t2, 1);

    const Triangle& completed = object.triangles[1];
    EXPECT_EQ(completed.n0, completed.n1);
    EXPECT_EQ(completed.n1, completed.n2);
    ExpectNormal(object, completed.n0, 0, 0, 1, 0.0);

    const Triangle& flat = object.triangles[2];
    EXPECT_EQ(flat.n0, flat.n2);
    ExpectNormal(object, flat.n0, 0, 0, 1, 0.0);
    EXPECT_EQ(object.normals.Count(), object.normalCount);
    EXPECT_EQ(object.normalCount, 4);
}

} // namespace
