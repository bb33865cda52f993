#include "model/PolygonLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "model/ModelTestSupport.h"
#include "model/PolygonData.h"
#include "model/WorkScope.h"

namespace {

using modeltest::Corners;
using modeltest::OpenModel;
using modeltest::PointsXY;
using modeltest::TriangleCorners;

std::vector<Corners> ClipPolygon(const std::vector<Vec3d>& points, std::vector<int> corners = {})
{
    OpenModel open(points);
    if (corners.empty())
        corners = open.Numbers(static_cast<int>(points.size()));
    open.model.AddPolygon(corners, {}, -1, {});
    return TriangleCorners(open.Object());
}

double TotalSignedArea(const ModelObject& object)
{
    double sum = 0.0;
    for (int i = 0; i < object.triangleCount; ++i)
        sum += modeltest::SignedAreaXY(object, object.triangles[i]);
    return sum;
}

struct EarCase {
    const char* what;
    std::vector<Vec3d> points;
    std::vector<Corners> triangles;
};

TEST(PolygonLoopEarClipping, ExamplePolygons)
{
    const EarCase cases[] = {
        {"square: every value 0, the first node wins the scan", PointsXY({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
         {{3, 0, 1}, {3, 1, 2}}},
        {"square clockwise keeps its winding", PointsXY({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), {{3, 0, 1}, {3, 1, 2}}},
        {"L: the first ear is blocked by the reflex corner on its diagonal",
         PointsXY({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}), {{0, 1, 2}, {0, 2, 3}, {5, 0, 3}, {5, 3, 4}}},
        {"arrow", PointsXY({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}), {{1, 2, 3}, {0, 1, 3}, {0, 3, 4}}},
        {"U", PointsXY({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}),
         {{1, 2, 3}, {1, 3, 4}, {0, 1, 4}, {0, 4, 5}, {7, 0, 5}, {7, 5, 6}}},
        {"the L in the plane x = 0",
         {{0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}},
         {{0, 1, 2}, {0, 2, 3}, {5, 0, 3}, {5, 3, 4}}},
        {"a straight corner is never cut while its neighbours stay",
         PointsXY({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}), {{4, 0, 1}, {3, 4, 1}, {3, 1, 2}}},
    };
    for (const EarCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClipPolygon(c.points), c.triangles);
    }
}

TEST(PolygonLoopEarClipping, AreasOfTheExamples)
{
    OpenModel arrow(PointsXY({{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}));
    arrow.model.AddPolygon(arrow.Numbers(5), {}, -1, {});
    EXPECT_DOUBLE_EQ(TotalSignedArea(arrow.Object()), 10.0);

    OpenModel u(PointsXY({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}));
    u.model.AddPolygon(u.Numbers(8), {}, -1, {});
    EXPECT_DOUBLE_EQ(TotalSignedArea(u.Object()), 7.0);

    // Clockwise input: every triangle clockwise too.
    OpenModel clockwise(PointsXY({{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
    clockwise.model.AddPolygon(clockwise.Numbers(4), {}, -1, {});
    for (int i = 0; i < clockwise.Object().triangleCount; ++i)
        EXPECT_LT(modeltest::SignedAreaXY(clockwise.Object(), clockwise.Object().triangles[i]), 0.0);
}

TEST(PolygonLoopEarClipping, ClosingDuplicateAndWeldedCorners)
{
    // A, B, C, D, A: the duplicate has value 2 and the last triangle (A, D, A)
    // is refused by AddTriangle.
    EXPECT_EQ(ClipPolygon(PointsXY({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), {0, 1, 2, 3, 0}),
              (std::vector<Corners>{{0, 1, 2}, {0, 2, 3}}));

    // A corner repeated right after itself counts once.
    EXPECT_EQ(ClipPolygon(PointsXY({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), {0, 1, 1, 2, 3}),
              (std::vector<Corners>{{3, 0, 1}, {3, 1, 2}}));

    // Two corners that weld to one vertex count as one.
    OpenModel welded(PointsXY({{0, 0}, {1, 0}, {1, 5e-7}, {1, 1}, {0, 1}}), true);
    ASSERT_EQ(welded.Object().vertexCount, 4);
    welded.model.AddPolygon(std::vector<int>{0, 1, 2, 3, 4}, {}, -1, {});
    EXPECT_EQ(TriangleCorners(welded.Object()), (std::vector<Corners>{{3, 0, 1}, {3, 1, 2}}));
}

TEST(PolygonLoopEarClipping, CornersCarryNormalsAndTexCoords)
{
    OpenModel open(PointsXY({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    PolygonData& model = open.model;
    const int n = model.AddNormal(0, 0, 1);
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f})
        model.AddTexCoord(t, t);
    model.AddPolygon(std::vector<int>{0, 1, 2, 3}, std::vector<int>{n, n, 99, n}, 7, std::vector<int>{0, 1, 2, 3});
    const ModelObject& object = open.Object();
    ASSERT_EQ(object.triangleCount, 2);
    // (3, 0, 1) and (3, 1, 2): the out-of-range normal of corner 2 gives -1.
    EXPECT_EQ(object.triangles[1].n2, -1);
    EXPECT_EQ(object.triangles[0].n0, 0);
    EXPECT_EQ(object.triangleTexCoords[0].t0, 3);
    EXPECT_EQ(object.triangleTexCoords[1].t2, 2);
    EXPECT_EQ(object.triangleMaterials[0], 7);
}

TEST(PolygonLoopEarClipping, RandomStarShapedPolygons)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> radius(0.3, 1.0);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    for (int round = 0; round < 200; ++round) {
        const int n = 4 + round % 60;
        std::vector<double> angles(n);
        for (double& a : angles)
            a = angle(random);
        std::sort(angles.begin(), angles.end());
        std::vector<Vec3d> points;
        for (double a : angles) {
            const double r = radius(random);
            points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
        }
        if (round % 2)
            std::reverse(points.begin(), points.end());
        SCOPED_TRACE(round);

        OpenModel open(points);
        open.model.AddPolygon(open.Numbers(n), {}, -1, {});
        const ModelObject& object = open.Object();
        const double area = modeltest::ShoelaceArea(points);
        EXPECT_EQ(object.triangleCount, n - 2);
        EXPECT_NEAR(TotalSignedArea(object), area, 1e-9);
        for (int i = 0; i < object.triangleCount; ++i)
            EXPECT_GT(modeltest::SignedAreaXY(object, object.triangles[i]) * area, 0.0);
    }
}

TEST(PolygonLoopEarClipping, TiltedPlaneGivesTheSameArea)
{
    // The L turned about an oblique axis: the working plane recovers it.
    std::vector<Vec3d> points = PointsXY({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    for (Vec3d& p : points) {
        p.RotateAboutAxis(1.0, 2.0, 0.5, 0.7);
        p.Set(p.x + 3.0, p.y - 1.0, p.z + 2.0);
    }
    OpenModel open(points);
    open.model.AddPolygon(open.Numbers(6), {}, -1, {});
    const ModelObject& object = open.Object();
    ASSERT_EQ(object.triangleCount, 4);
    double area = 0.0;
    for (int i = 0; i < 4; ++i)
        area += modeltest::Area3d(object, object.triangles[i]);
    EXPECT_NEAR(area, 3.0, 1e-12);
}

TEST(PolygonLoopEarClipping, CircleOfHundredThousandCorners)
{
    constexpr int corners = 100000;
    std::vector<Vec3d> points;
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * i / corners;
        points.emplace_back(std::cos(a), std::sin(a), 0.0);
    }
    OpenModel open(points);
    const modeltest::WorkScope work;
    open.model.AddPolygon(open.Numbers(corners), {}, -1, {});
    EXPECT_EQ(open.Object().triangleCount, corners - 2);
    // Ears cut one after another around the ring, each checked through the
    // spatial index: n log n, where a full scan per ear would be n^2 / 2.
    EXPECT_LE(work.Steps(), 8 * corners * std::log2(corners));
}

// The clipper with the plain ear test over every node and a scan of the
// ring for every fresh start, for comparison with the spatial index and the
// ordered set of the real one. Corners at one position are one corner: a
// run of them keeps its first, and none blocks an ear at its position.
std::vector<Corners> ReferenceClip(const std::vector<Vec2d>& uv, const std::vector<int>& vertices = {})
{
    struct Node {
        int vertex;
        Vec2d at;
        double value;
    };
    const auto samePosition = [](const Vec2d& a, const Vec2d& b) { return a.x == b.x && a.y == b.y; };
    std::vector<Node> ring;
    for (int i = 0; i < static_cast<int>(uv.size()); ++i)
        if (ring.empty() || !samePosition(ring.back().at, uv[i]))
            ring.push_back({vertices.empty() ? i : vertices[i], uv[i], 0.0});
    if (ring.size() < 3)
        return {};
    if (ring.size() == 3)
        return {{ring[0].vertex, ring[1].vertex, ring[2].vertex}};
    const auto at = [&](int i) -> Node& { return ring[(i + ring.size()) % ring.size()]; };
    const auto value = [&](int i) {
        Vec2d e1{at(i).at.x - at(i - 1).at.x, at(i).at.y - at(i - 1).at.y};
        Vec2d e2{at(i + 1).at.x - at(i).at.x, at(i + 1).at.y - at(i).at.y};
        e1.Normalize();
        e2.Normalize();
        return e1.x * e2.y - e1.y * e2.x < 1e-9 ? 2.0 : e1.x * e2.x + e1.y * e2.y;
    };
    std::vector<Corners> out;
    for (int i = 0; i < static_cast<int>(ring.size()); ++i)
        ring[i].value = value(i);
    for (;;) {
        int c = -1;
        double threshold = 1.0;
        for (int i = 0; i < static_cast<int>(ring.size()); ++i)
            if (ring[i].value < threshold)
                threshold = ring[i].value, c = i;
        if (c < 0)
            return out;
        while (c >= 0) {
            const Node &p = at(c - 1), &m = at(c), &n = at(c + 1);
            Box2d box;
            box.SetFromTriangle(p.at, m.at, n.at);
            bool blocked = false;
            for (const Node& x : ring)
                if (x.at.x >= box.xmin && x.at.x <= box.xmax && x.at.y >= box.ymin && x.at.y <= box.ymax &&
                    x.vertex != p.vertex && x.vertex != m.vertex && x.vertex != n.vertex &&
                    !samePosition(x.at, p.at) && !samePosition(x.at, m.at) && !samePosition(x.at, n.at) &&
                    PointInTriangle2d(x.at, p.at, m.at, n.at))
                    blocked = true;
            if (blocked) {
                ring[c].value = 2.0;
                break;
            }
            out.push_back({p.vertex, m.vertex, n.vertex});
            ring.erase(ring.begin() + c);
            const int pi = (c - 1 + static_cast<int>(ring.size())) % static_cast<int>(ring.size());
            const int ni = c % static_cast<int>(ring.size());
            if (ring.size() == 3) {
                out.push_back({at(pi).vertex, at(ni).vertex, at(ni + 1).vertex});
                return out;
            }
            ring[pi].value = value(pi);
            ring[ni].value = value(ni);
            c = ring[ni].value < ring[pi].value ? ni : pi;
            if (!(ring[c].value <= threshold))
                c = -1;
        }
    }
}

std::vector<Corners> ClipRing(const std::vector<Vec2d>& uv, const std::vector<int>& vertices = {},
                              RingKind kind = RingKind::Polygon)
{
    PolygonLoop ring;
    for (int i = 0; i < static_cast<int>(uv.size()); ++i) {
        auto node = std::make_unique<LoopNode>();
        node->vertex = vertices.empty() ? i : vertices[i];
        node->point = Vec3d(uv[i].x, uv[i].y, 0.0);
        node->u = uv[i].x;
        node->v = uv[i].y;
        ring.Append(std::move(node));
    }
    std::vector<LoopTriangle> cut;
    TriangulatePolygon(ring, cut, kind);
    std::vector<Corners> corners;
    for (const LoopTriangle& t : cut)
        corners.push_back({t.vertex[0], t.vertex[1], t.vertex[2]});
    return corners;
}

TEST(PolygonLoopEarClipping, IndexAgreesWithThePlainEarTest)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 300; ++round) {
        const int n = 5 + round % 120;
        std::vector<double> angles(n);
        for (double& a : angles)
            a = 6.283185307179586 * unit(random);
        std::sort(angles.begin(), angles.end());
        std::vector<Vec2d> uv;
        for (double a : angles) {
            // Spiky radii give many reflex corners; a coarse grid gives nodes on
            // other nodes' edges and equal ear values.
            double r = 0.1 + unit(random);
            Vec2d p{r * std::cos(a), r * std::sin(a)};
            if (round % 3 == 0)
                p = Vec2d{std::round(p.x * 8) / 8, std::round(p.y * 8) / 8};
            uv.push_back(p);
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(ClipRing(uv), ReferenceClip(uv));
    }
}

// The triangles of the open object as the positions of their corners.
std::vector<std::array<double, 6>> TrianglePositions(const ModelObject& object)
{
    std::vector<std::array<double, 6>> out;
    for (int i = 0; i < object.triangleCount; ++i) {
        const Triangle& t = object.triangles[i];
        const Vec3d &a = object.vertices[t.v0], &b = object.vertices[t.v1], &c = object.vertices[t.v2];
        out.push_back({a.x, a.y, b.x, b.y, c.x, c.y});
    }
    return out;
}

TEST(PolygonLoopEarClipping, KeyholesCutAsTheirWeldedForm)
{
    // The square (0,0)-(4,4) joined to the clockwise hole (1,1)-(3,3) by a
    // slit from outer corner k to hole corner j and back: the slit's ends
    // appear twice. Given the second time under new vertex numbers (welded or
    // not), each end once blocked every ear it touched, and most keyholes
    // gave no triangle at all; now they cut as with the numbers repeated.
    const std::array<double, 2> outer[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::array<double, 2> hole[] = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    int whole = 0;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(k * 4 + j);
            std::vector<Vec3d> points;
            points.emplace_back(outer[k][0], outer[k][1], 0);
            for (int t = 0; t <= 4; ++t)
                points.emplace_back(hole[(j + t) % 4][0], hole[(j + t) % 4][1], 0);
            points.emplace_back(outer[k][0], outer[k][1], 0);
            for (int t = 1; t < 4; ++t)
                points.emplace_back(outer[(k + t) % 4][0], outer[(k + t) % 4][1], 0);
            std::vector<int> repeated;
            for (int i = 0; i < 10; ++i)
                repeated.push_back(i == 5 ? 1 : i == 6 ? 0 : i);
            OpenModel once(points);
            once.model.AddPolygon(repeated, {}, -1, {});
            for (bool weld : {false, true}) {
                OpenModel twice(points, weld);
                twice.model.AddPolygon(twice.Numbers(10), {}, -1, {});
                EXPECT_EQ(TrianglePositions(twice.Object()), TrianglePositions(once.Object())) << weld;
            }
            if (once.Object().triangleCount == 8) {
                ++whole;
                EXPECT_DOUBLE_EQ(TotalSignedArea(once.Object()), 12.0);
            }
        }
    // The slits that do not cross the hole.
    EXPECT_EQ(whole, 12);
}

// Rings of every kind the scan's choice depends on: stars with random and
// with lattice radii (equal ear values, nodes on other nodes' edges),
// regular polygons (every value equal), random walks on a small lattice
// (self-intersecting, corners repeated at one position), and spirals.
std::vector<Vec2d> RandomRing(std::mt19937& random, int round)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int n = 4 + static_cast<int>(unit(random) * (round % 10 == 0 ? 200 : 40));
    std::vector<Vec2d> uv;
    switch (round % 5) {
    case 0:
    case 1: {
        std::vector<double> angles(n);
        for (double& a : angles)
            a = 6.283185307179586 * unit(random);
        std::sort(angles.begin(), angles.end());
        for (double a : angles) {
            const double r = 0.1 + unit(random);
            Vec2d p{r * std::cos(a), r * std::sin(a)};
            if (round % 5 == 1)
                p = Vec2d{std::round(p.x * 4) / 4, std::round(p.y * 4) / 4};
            uv.push_back(p);
        }
        break;
    }
    case 2:
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            uv.push_back(Vec2d{std::cos(a), std::sin(a)});
        }
        break;
    case 3: {
        Vec2d p{0, 0};
        std::uniform_int_distribution<int> step(0, 3);
        for (int i = 0; i < n; ++i) {
            const int s = step(random);
            p.x += s == 0 ? 1 : s == 1 ? -1 : 0;
            p.y += s == 2 ? 1 : s == 3 ? -1 : 0;
            uv.push_back(p);
        }
        break;
    }
    default:
        for (int i = 0; i < n; ++i) {
            const double a = 0.5 * i, r = 1.0 + 0.1 * i;
            uv.push_back(Vec2d{r * std::cos(a), r * std::sin(a)});
        }
        for (int i = n - 1; i >= 0; --i) {
            const double a = 0.5 * i, r = 1.05 + 0.1 * i;
            uv.push_back(Vec2d{r * std::cos(a), r * std::sin(a)});
        }
        break;
    }
    if (unit(random) < 0.5)
        std::reverse(uv.begin(), uv.end());
    return uv;
}

TEST(PolygonLoopEarClipping, TenThousandRandomRingsAgreeWithThePlainClipper)
{
    std::mt19937 random(29);
    int differing = 0;
    for (int round = 0; round < 10000; ++round) {
        const std::vector<Vec2d> uv = RandomRing(random, round);
        if (ClipRing(uv) != ReferenceClip(uv) && ++differing <= 5)
            ADD_FAILURE() << "round " << round << ", " << uv.size() << " corners";
    }
    EXPECT_EQ(differing, 0);
}

// Shapes whose ears run along rows of other nodes, as (u, v) before turning.
std::vector<Vec2d> Comb(int teeth, double width, double length)
{
    std::vector<Vec2d> uv = {{0, 0}, {static_cast<double>(teeth), 0}};
    for (int k = teeth - 1; k >= 0; --k)
        uv.insert(uv.end(), {{k + 1.0, length}, {k + 1.0 - width, length}, {k + 1.0 - width, 1}, {k + 0.0, 1}});
    return uv;
}

// A w x 1 rectangle whose top edge zigzags through nodes at the given
// height and spacing.
std::vector<Vec2d> SerratedRectangle(int nodes, double width, double height)
{
    std::vector<Vec2d> uv = {{0, 0}, {width, 0}};
    for (int i = nodes; i >= 0; --i)
        uv.push_back(Vec2d{width * i / nodes, 1 + (i % 2 ? height : 0.0)});
    return uv;
}

std::vector<Vec2d> Spikes(int spikes, double height)
{
    std::vector<Vec2d> uv = {{0, 0}, {static_cast<double>(spikes), 0}};
    for (int k = spikes - 1; k >= 0; --k)
        uv.insert(uv.end(), {{k + 1.0, 1}, {k + 0.5, height}});
    return uv;
}

double Cross(const Vec2d& o, const Vec2d& a, const Vec2d& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

void Turn(std::vector<Vec2d>& uv, double angle)
{
    for (Vec2d& p : uv)
        p.Rotate(std::sin(angle), std::cos(angle));
}

// Combs, serrated edges and spikes of random sizes at random angles, some
// on a lattice (nodes on other nodes' edges, equal values), and rings that
// cycle over a few positions under repeated or fresh vertex numbers.
struct NumberedRing {
    std::vector<Vec2d> uv;
    std::vector<int> vertices;  // empty: the corner's index
};

NumberedRing RandomRowRing(std::mt19937& random, int round)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> count(1, 40);
    NumberedRing ring;
    switch (round % 4) {
    case 0:
        ring.uv = Comb(count(random), 0.05 + 0.9 * unit(random), 1.5 + 20 * unit(random));
        break;
    case 1:
        ring.uv = SerratedRectangle(2 * count(random), 0.1 + 50 * unit(random), 1e-3 + unit(random) * unit(random));
        break;
    case 2:
        ring.uv = Spikes(count(random), 1.1 + 100 * unit(random));
        break;
    default: {
        const int positions = 3 + round / 4 % 3;
        std::vector<Vec2d> at;
        for (int i = 0; i < positions; ++i)
            at.push_back(Vec2d{unit(random), unit(random)});
        const int corners = positions * count(random) + round / 12 % positions;
        const bool fresh = unit(random) < 0.5;
        for (int i = 0; i < corners; ++i) {
            ring.uv.push_back(at[i % positions]);
            ring.vertices.push_back(fresh ? i : i % positions);
        }
        break;
    }
    }
    if (round % 4 != 3) {
        Turn(ring.uv, 6.283185307179586 * unit(random));
        if (unit(random) < 0.3)
            for (Vec2d& p : ring.uv)
                p = Vec2d{std::round(p.x * 16) / 16, std::round(p.y * 16) / 16};
    }
    if (unit(random) < 0.5) {
        std::reverse(ring.uv.begin(), ring.uv.end());
        std::reverse(ring.vertices.begin(), ring.vertices.end());
    }
    return ring;
}

TEST(PolygonLoopEarClipping, TenThousandRowRingsAgreeWithThePlainClipper)
{
    std::mt19937 random(41);
    int differing = 0;
    for (int round = 0; round < 10000; ++round) {
        const NumberedRing ring = RandomRowRing(random, round);
        if (ClipRing(ring.uv, ring.vertices) != ReferenceClip(ring.uv, ring.vertices) && ++differing <= 5)
            ADD_FAILURE() << "round " << round << ", " << ring.uv.size() << " corners";
    }
    EXPECT_EQ(differing, 0);
}

TEST(PolygonLoopEarClipping, CombsAndSerrationsGrowLinearly)
{
    // Cut as fans from one corner, the ears' long edges pass just beside the
    // rows of teeth; once the working plane turns the rows off its axes, the
    // boxes of the ear index straddled those edges and every ear test walked
    // the row. 10^5 corners took tens of seconds.
    struct Shape {
        const char* what;
        std::vector<Vec2d> uv;
        double angle;
    };
    constexpr int size = 100000;
    Shape shapes[] = {
        {"comb", Comb(size / 4, 0.5, 10), 0.3},
        {"spikes", Spikes(size / 2, 100), 0.785},
        {"serrated edge", SerratedRectangle(size, 1, 1e-3), 1.1},
        {"coarse serration", SerratedRectangle(size, size, 1), 0.5},
    };
    for (Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        std::vector<Vec2d>& uv = shape.uv;
        Turn(uv, shape.angle);
        const int corners = static_cast<int>(uv.size());
        const modeltest::WorkScope work;
        const std::vector<Corners> cut = ClipRing(uv);
        EXPECT_LE(work.Steps(), 16 * corners * std::log2(corners));
        ASSERT_EQ(static_cast<int>(cut.size()), corners - 2);
        double area = 0.0, expected = 0.0;
        for (const Corners& t : cut)
            area += Cross(uv[t[0]], uv[t[1]], uv[t[2]]) / 2;
        for (int i = 0; i < corners; ++i)
            expected += Cross(Vec2d{0, 0}, uv[i], uv[(i + 1) % corners]) / 2;
        EXPECT_NEAR(area, expected, 1e-9 * expected);
    }
}

TEST(PolygonLoopEarClipping, FaceCyclingOverThreeCornersGrowsLinearly)
{
    // 0 1 2 0 1 2 ...: every node sits on a corner of every ear, excluded
    // from it one by one, so each ear test looked at the whole ring.
    const std::vector<Vec2d> corners = {{0, 0}, {1, 0}, {0, 1}};
    for (bool weld : {false, true}) {
        SCOPED_TRACE(weld);
        OpenModel open(PointsXY({{0, 0}, {1, 0}, {0, 1}}), weld);
        constexpr int count = 100000;
        std::vector<int> cycle;
        for (int i = 0; i < count; ++i)
            cycle.push_back(i % 3);
        const modeltest::WorkScope work;
        open.model.AddPolygon(cycle, {}, -1, {});
        EXPECT_LE(work.Steps(), 16 * count * std::log2(count));

        // The same cut as the plain clipper's, which is quadratic: on a
        // shorter cycle.
        std::vector<Vec2d> uv;
        for (int i = 0; i < 3000; ++i)
            uv.push_back(corners[i % 3]);
        OpenModel shorter(PointsXY({{0, 0}, {1, 0}, {0, 1}}), weld);
        shorter.model.AddPolygon(std::span(cycle).first(3000), {}, -1, {});
        EXPECT_EQ(TriangleCorners(shorter.Object()),
                  ReferenceClip(uv, std::vector<int>(cycle.begin(), cycle.begin() + 3000)));
        EXPECT_EQ(open.Object().triangleCount, count / 3);
    }
}

TEST(PolygonLoopEarClipping, JoinedFaceDropsSpikesWhereverTheRingStarts)
{
    // The square with a spike out to its middle from (0,4) and back, and
    // with its first corner repeated at the end, started at every node: the
    // spike and the repeat go, so that the square's two triangles remain.
    const std::vector<std::vector<Vec2d>> rings = {
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {0, 4}},
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}},
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}, {0, 4}, {0, 0}},
    };
    for (const std::vector<Vec2d>& ring : rings)
        for (size_t start = 0; start < ring.size(); ++start) {
            SCOPED_TRACE(std::to_string(ring.size()) + " nodes from " + std::to_string(start));
            std::vector<Vec2d> uv(ring.begin() + start, ring.end());
            uv.insert(uv.end(), ring.begin(), ring.begin() + start);
            const std::vector<Corners> cut = ClipRing(uv, {}, RingKind::JoinedFace);
            ASSERT_EQ(cut.size(), 2u);
            double area = 0.0;
            for (const Corners& t : cut) {
                EXPECT_GT(Cross(uv[t[0]], uv[t[1]], uv[t[2]]), 0.0);
                area += Cross(uv[t[0]], uv[t[1]], uv[t[2]]) / 2;
            }
            EXPECT_DOUBLE_EQ(area, 16.0);
        }
}

TEST(PolygonLoopEarClipping, RandomStarIsNoLongerRescanned)
{
    // Thirty thousand corners at random radii: most cuts expose no new ear
    // below the threshold, and a scan of the ring for each made the clipper
    // quadratic. The ear test's index stays near n log n on such spikes.
    constexpr int corners = 30000;
    std::mt19937 random(16);
    std::uniform_real_distribution<double> radius(0.2, 1.0);
    std::vector<Vec3d> points;
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * i / corners, r = radius(random);
        points.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
    }
    OpenModel open(points);
    const modeltest::WorkScope work;
    open.model.AddPolygon(open.Numbers(corners), {}, -1, {});
    EXPECT_EQ(open.Object().triangleCount, corners - 2);
    EXPECT_LE(work.Steps(), 16 * corners * std::log2(corners));
}

// Two leading corners at one position (welding off) used to make the basis
// singular and lose the polygon.
TEST(PolygonLoopPlaneBasis, SkipsLeadingZeroEdges)
{
    const std::vector<Vec3d> points = {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 2, 1}, {0, 1, 1}, {0, 1, 2}, {0, 0, 2}};
    OpenModel open(points);
    open.model.AddPolygon(open.Numbers(7), {}, -1, {});
    const ModelObject& object = open.Object();
    double area = 0.0;
    for (int i = 0; i < object.triangleCount; ++i)
        area += modeltest::Area3d(object, object.triangles[i]);
    EXPECT_NEAR(area, 3.0, 1e-12);

    PolygonLoop ring;
    for (const Vec3d& p : points) {
        auto node = std::make_unique<LoopNode>();
        node->point = p;
        ring.Append(std::move(node));
    }
    Matrix3x4 basis;
    ring.ComputePlaneBasis(basis);
    EXPECT_EQ(basis.X.y, 1.0);
    EXPECT_EQ(basis.Z.x, 1.0);
    EXPECT_EQ(basis.Y.z, 1.0);
}

TEST(PolygonLoopPointInTriangle, BoundsAndOutside)
{
    const Vec2d p{0, 0}, q{4, 0}, r{0, 4};
    struct Case {
        Vec2d x;
        bool inside;
    };
    const Case cases[] = {
        {{1, 1}, true},  {{2, 2}, true},   {{0, 2}, true},  {{3, 1}, true},
        {{3, 3}, false}, {{-1, 1}, false}, {{1, 5}, false}, {{1, -1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInTriangle2d(c.x, p, q, r), c.inside) << c.x.x << ", " << c.x.y;
}

TEST(PolygonLoopBadInput, InvalidCornersDropThePolygon)
{
    const std::vector<Vec3d> square = PointsXY({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 2}});
    for (int bad : {-1, INT_MIN, 5, INT_MAX}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(ClipPolygon(square, {0, 1, 2, 4, bad}).empty());
        EXPECT_TRUE(ClipPolygon(square, {bad, 1, 2}).empty());
    }
    EXPECT_TRUE(ClipPolygon(square, {0, 1}).empty());
}

TEST(PolygonLoopBadInput, HugeAndTinySquares)
{
    // Sides whose squares overflow or underflow once gave zero edge
    // directions, so no corner was an ear. The builder refuses corners past
    // a float's range, so the largest side that reaches the clipper is 3e38.
    for (double side : {3e38, 1e-200, 1e-310}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(ClipPolygon(PointsXY({{0, 0}, {side, 0}, {side, side}, {0, side}})),
                  (std::vector<Corners>{{3, 0, 1}, {3, 1, 2}}));
    }
}

TEST(PolygonLoopBadInput, DegenerateAndSelfIntersecting)
{
    // 1000 corners on one vertex: one node, nothing to cut.
    EXPECT_TRUE(ClipPolygon(PointsXY({{1, 1}}), std::vector<int>(1000, 0)).empty());

    // 1000 vertices at one position: every corner degenerate.
    EXPECT_TRUE(ClipPolygon(std::vector<Vec3d>(1000, Vec3d(1, 1, 1))).empty());

    // Collinear corners give no triangle.
    EXPECT_TRUE(ClipPolygon(PointsXY({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}})).empty());

    // A bow-tie: what is cut lies in the figure; its rest stays uncut.
    const std::vector<Corners> bowTie = ClipPolygon(PointsXY({{0, 0}, {2, 2}, {2, 0}, {0, 2}}));
    EXPECT_LE(bowTie.size(), 2u);

    // Non-finite corners end without triangles or hanging.
    const double nan = std::nan("");
    const double inf = INFINITY;
    EXPECT_LE(ClipPolygon({{nan, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}).size(), 2u);
    EXPECT_LE(ClipPolygon({{inf, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-inf, 5, 0}}).size(), 3u);
    EXPECT_LE(ClipPolygon({{1e308, 0, 0}, {-1e308, 0, 0}, {-1e308, 1e308, 0}, {1e308, 1e308, 0}}).size(), 2u);
}

} // namespace
