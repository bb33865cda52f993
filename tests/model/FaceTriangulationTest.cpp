#include "model/FaceTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "model/ModelTestSupport.h"
#include "model/PolygonData.h"
#include "model/WorkScope.h"

namespace {

using modeltest::PointsXY;

using Loop = std::vector<std::array<double, 2>>;

// A model with an open object and one face collected from the loops: every
// loop's points are added as vertices and one closed polyline (its first
// point repeated at the end, as readers pass them).
struct Face {
    PolygonData model;
    std::vector<std::vector<int>> numbers;

    explicit Face(const std::vector<Loop>& loops, double z = 0.0)
    {
        model.BeginLoad();
        model.BeginObject();
        for (const Loop& loop : loops) {
            std::vector<int> ring;
            for (const auto& p : loop)
                ring.push_back(model.AddVertex(p[0], p[1], z));
            numbers.push_back(ring);
        }
        model.BeginFace();
        for (std::vector<int> ring : numbers) {
            model.BeginLoop();
            if (!ring.empty())
                ring.push_back(ring.front());
            model.AddPolyline(ring, 0, 0.0, 0);
            model.EndLoop();
        }
    }

    const ModelObject& Object() const { return *model.currentObject; }

    // The rings as TriangulateFace has them before the ear clipper.
    std::vector<int> BridgedRing(int* flagged = nullptr)
    {
        DynArray<PolygonLoop> rings;
        model.BuildFaceLoops(rings);
        PrepareFaceRings(rings);
        BridgeHoles(rings);
        std::vector<int> order;
        int bridges = 0;
        for (const LoopNode& node : rings[0]) {
            order.push_back(node.vertex);
            bridges += (node.flags & LOOPNODE_BRIDGE) != 0;
        }
        if (flagged)
            *flagged = bridges;
        return order;
    }
};

double SignedAreaSum(const ModelObject& object)
{
    double sum = 0.0;
    for (int i = 0; i < object.triangleCount; ++i)
        sum += modeltest::SignedAreaXY(object, object.triangles[i]);
    return sum;
}

// Counts triangles whose centroid lies strictly inside the box.
int CentroidsInside(const ModelObject& object, double xmin, double xmax, double ymin, double ymax)
{
    int inside = 0;
    for (int i = 0; i < object.triangleCount; ++i) {
        const Triangle& t = object.triangles[i];
        const double cx = (object.vertices[t.v0].x + object.vertices[t.v1].x + object.vertices[t.v2].x) / 3;
        const double cy = (object.vertices[t.v0].y + object.vertices[t.v1].y + object.vertices[t.v2].y) / 3;
        inside += cx > xmin && cx < xmax && cy > ymin && cy < ymax;
    }
    return inside;
}

const Loop OUTER = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
const Loop HOLE_CW = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};

TEST(FaceTriangulationBridge, SquareWithHole)
{
    Face face({OUTER, HOLE_CW});
    int flagged = 0;
    // (0,0), (1,1), (1,3), (3,3), (3,1), (1,1)', (0,0)', (4,0), (4,4), (0,4).
    EXPECT_EQ(face.BridgedRing(&flagged), (std::vector<int>{0, 4, 5, 6, 7, 4, 0, 1, 2, 3}));
    EXPECT_EQ(flagged, 4);

    face.model.TriangulateFace(2);
    const ModelObject& object = face.Object();
    EXPECT_EQ(object.triangleCount, 8);
    EXPECT_DOUBLE_EQ(SignedAreaSum(object), 12.0);
    for (int i = 0; i < object.triangleCount; ++i) {
        EXPECT_GT(modeltest::SignedAreaXY(object, object.triangles[i]), 0.0) << i;
        EXPECT_EQ(object.triangles[i].n0, -1);
        EXPECT_EQ(object.triangleMaterials[i], 2);
    }
    EXPECT_EQ(CentroidsInside(object, 1, 3, 1, 3), 0);
}

TEST(FaceTriangulationBridge, OrderAndOrientationVariants)
{
    const Loop outerCw(OUTER.rbegin(), OUTER.rend());
    const Loop holeCcw(HOLE_CW.rbegin(), HOLE_CW.rend());
    struct Case {
        const char* what;
        std::vector<Loop> loops;
        double signedArea;
    };
    const Case cases[] = {
        {"the hole given first", {HOLE_CW, OUTER}, 12.0},
        {"seen from behind", {outerCw, holeCcw}, -12.0},
        {"outer and hole both counter-clockwise", {OUTER, holeCcw}, 12.0},
        {"outer and hole both clockwise", {outerCw, HOLE_CW}, -12.0},
        {"the hole first, seen from behind", {holeCcw, outerCw}, -12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Face face(c.loops);
        face.model.TriangulateFace(0);
        const ModelObject& object = face.Object();
        EXPECT_EQ(object.triangleCount, 8);
        EXPECT_NEAR(SignedAreaSum(object), c.signedArea, 1e-12);
        EXPECT_EQ(CentroidsInside(object, 1, 3, 1, 3), 0);
    }

    // The face in the plane x = 0 (vertices (0, x, y)): the same area.
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    model.BeginFace();
    for (const Loop& loop : {OUTER, HOLE_CW}) {
        std::vector<int> ring;
        for (const auto& p : loop)
            ring.push_back(model.AddVertex(0, p[0], p[1]));
        ring.push_back(ring.front());
        model.BeginLoop();
        model.AddPolyline(ring, 0, 0, 0);
        model.EndLoop();
    }
    model.TriangulateFace(0);
    double area = 0.0;
    for (int i = 0; i < model.currentObject->triangleCount; ++i)
        area += modeltest::Area3d(*model.currentObject, model.currentObject->triangles[i]);
    EXPECT_NEAR(area, 12.0, 1e-12);
}

TEST(FaceTriangulationBridge, SecondHoleNeverBridgesToABridgeEnd)
{
    // Hole B lies nearest to the ends of hole A's bridge (0,0)-(1,1); it must
    // take A's node (1,2) instead.
    const Loop outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Loop holeB = {{0.3, 0.6}, {0.3, 0.8}, {0.5, 0.8}, {0.5, 0.6}};
    const Loop holeA = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    Face face({outer, holeB, holeA});
    int flagged = 0;
    const std::vector<int> ring = face.BridgedRing(&flagged);
    EXPECT_EQ(ring.size(), 4u + 6 + 6);
    EXPECT_EQ(flagged, 8);
    // The node before B's first bridge end is A's (1,2), vertex 9.
    const auto bEnd = std::find(ring.begin(), ring.end(), 6);
    ASSERT_NE(bEnd, ring.end());
    ASSERT_NE(bEnd, ring.begin());
    EXPECT_EQ(*(bEnd - 1), 9);

    face.model.TriangulateFace(0);
    EXPECT_NEAR(SignedAreaSum(face.Object()), 100.0 - 1.0 - 0.04, 1e-9);
}

TEST(FaceTriangulationBridge, RandomRectanglesWithRectangularHoles)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int columns = 1 + round % 5, rows = 1 + round / 5 % 4;
        const double cell = 10.0;
        const double x0 = unit(random) * 5, y0 = unit(random) * 5;
        std::vector<Loop> loops = {{{x0, y0},
                                    {x0 + columns * cell, y0},
                                    {x0 + columns * cell, y0 + rows * cell},
                                    {x0, y0 + rows * cell}}};
        double area = columns * cell * rows * cell;
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < rows; ++j) {
                if (unit(random) < 0.2)
                    continue;
                const double ax = x0 + i * cell + 1 + unit(random) * 3, ay = y0 + j * cell + 1 + unit(random) * 3;
                const double bx = ax + 1 + unit(random) * 4, by = ay + 1 + unit(random) * 4;
                loops.push_back({{ax, ay}, {ax, by}, {bx, by}, {bx, ay}});
                area -= (bx - ax) * (by - ay);
            }
        Face face(loops);
        face.model.TriangulateFace(0);
        EXPECT_NEAR(SignedAreaSum(face.Object()), area, 1e-9 * area);
    }
}

TEST(FaceTriangulationBridge, OneLoopIsLikeAPolygonWithoutTheClosingPoint)
{
    const Loop l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Face face({l});
    face.model.TriangulateFace(0);
    EXPECT_EQ(modeltest::TriangleCorners(face.Object()),
              (std::vector<modeltest::Corners>{{0, 1, 2}, {0, 2, 3}, {5, 0, 3}, {5, 3, 4}}));

    // Reversed polylines are walked backwards: the loop as two pieces, the
    // second given backwards.
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    for (const auto& p : l)
        model.AddVertex(p[0], p[1], 0);
    model.BeginFace();
    model.BeginLoop();
    model.AddPolyline(std::vector<int>{0, 1, 2, 3}, 0, 0, 0);
    model.AddPolyline(std::vector<int>{0, 5, 4, 3}, 0, 0, POLYLINE_REVERSED);
    model.EndLoop();
    model.TriangulateFace(0);
    EXPECT_EQ(modeltest::TriangleCorners(*model.currentObject),
              (std::vector<modeltest::Corners>{{0, 1, 2}, {0, 2, 3}, {5, 0, 3}, {5, 3, 4}}));
}

TEST(FaceTriangulationSegments, IntersectTable)
{
    struct Case {
        const char* what;
        Vec2d a, b, c, d;
        bool meet;
    };
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"touching at an end", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
        {"T junction", {0, 0}, {2, 0}, {1, 0}, {1, 5}, true},
        {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 2}, false},
        {"would cross beyond the end", {0, 0}, {1, 1}, {3, 0}, {0, 3}, false},
        {"parallel lines", {0, 0}, {1, 1}, {0, 1}, {1, 2}, false},
        {"collinear overlap", {0, 0}, {2, 2}, {1, 1}, {3, 3}, true},
        {"collinear apart", {0, 0}, {1, 1}, {2, 2}, {3, 3}, false},
        {"collinear touching", {0, 0}, {1, 1}, {1, 1}, {3, 3}, true},
        {"horizontal overlap", {0, 5}, {2, 5}, {1, 5}, {3, 5}, true},
        {"horizontal apart", {0, 5}, {1, 5}, {2, 5}, {3, 5}, false},
        {"horizontal on other lines", {0, 5}, {2, 5}, {0, 6}, {2, 6}, false},
        {"vertical overlap", {4, 0}, {4, 2}, {4, 1}, {4, 3}, true},
        {"vertical apart", {4, 0}, {4, 1}, {4, 2}, {4, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectSegmentsOverlap(c.a, c.b, c.c, c.d), c.meet) << c.what;
}

TEST(FaceTriangulationBadInput, LoopsThatAreEmptyShortOrMisplaced)
{
    {
        // No loops, and loops never closed.
        Face face({});
        face.model.TriangulateFace(0);
        face.model.BeginFace();
        face.model.BeginLoop();
        face.model.TriangulateFace(0);
        EXPECT_EQ(face.Object().triangleCount, 0);
    }
    {
        // An empty loop and a one-point loop next to a valid outer loop.
        Face face({{}, OUTER, {{2, 2}}});
        face.model.TriangulateFace(0);
        EXPECT_DOUBLE_EQ(SignedAreaSum(face.Object()), 16.0);
    }
    {
        // EndLoop without BeginLoop counts an empty loop.
        Face face({OUTER});
        face.model.EndLoop();
        face.model.EndLoop();
        face.model.TriangulateFace(0);
        EXPECT_EQ(face.Object().triangleCount, 2);
    }
    {
        // A hole outside the outer loop: no ring holds all, ring 0 stays outer.
        Face face({OUTER, {{10, 10}, {10, 11}, {11, 11}, {11, 10}}});
        face.model.TriangulateFace(0);
        EXPECT_GT(face.Object().triangleCount, 0);
    }
    {
        // A hole touching the outer loop along an edge.
        Face face({OUTER, {{0, 1}, {0, 3}, {2, 3}, {2, 1}}});
        face.model.TriangulateFace(0);
        EXPECT_LE(std::fabs(SignedAreaSum(face.Object())), 16.0 + 1e-9);
    }
    {
        // Triangulating twice adds the triangles twice; the loops stay.
        Face face({OUTER, HOLE_CW});
        face.model.TriangulateFace(0);
        face.model.TriangulateFace(0);
        EXPECT_EQ(face.Object().triangleCount, 16);
        face.model.BeginFace();
        face.model.TriangulateFace(0);
        EXPECT_EQ(face.Object().triangleCount, 16);
    }
}

TEST(FaceTriangulationBadInput, InvalidNumbersEndRingBuilding)
{
    for (int bad : {-1, INT_MIN, 8, INT_MAX}) {
        SCOPED_TRACE(bad);
        PolygonData model;
        model.BeginLoad();
        model.BeginObject();
        for (const Loop& loop : {OUTER, HOLE_CW})
            for (const auto& p : loop)
                model.AddVertex(p[0], p[1], 0);
        model.BeginFace();
        model.BeginLoop();
        model.AddPolyline(std::vector<int>{0, 1, 2, 3, bad, 0}, 0, 0, 0);
        model.EndLoop();
        model.BeginLoop();
        model.AddPolyline(std::vector<int>{4, 5, 6, 7, 4}, 0, 0, 0);
        model.EndLoop();
        model.TriangulateFace(0);
        // The nodes before the bad number still make the outer square; the
        // hole ring stays empty.
        EXPECT_EQ(model.currentObject->triangleCount, 2);
        EXPECT_DOUBLE_EQ(SignedAreaSum(*model.currentObject), 16.0);
    }
}

TEST(FaceTriangulationBadInput, HundredHoles)
{
    std::vector<Loop> loops = {{{0, 0}, {100, 0}, {100, 10}, {0, 10}}};
    for (int i = 0; i < 100; ++i) {
        const double x = i * 1.0 + 0.25;
        loops.push_back({{x, 4}, {x, 6}, {x + 0.5, 6}, {x + 0.5, 4}});
    }
    Face face(loops);
    const modeltest::WorkScope work;
    face.model.TriangulateFace(0);
    EXPECT_NEAR(SignedAreaSum(face.Object()), 1000.0 - 100.0, 1e-9);
    // The holes lie in a row, so the point tree of the bridge search grows
    // into a chain and each nearest search walks it: quadratic in the 404
    // nodes, with the ear clipper's rescans on top. A search repeated per
    // node or per restart would go far past this.
    const int64_t nodes = 4 + 4 * 100;
    EXPECT_LE(work.Steps(), 2 * nodes * nodes);
}

TEST(FaceTriangulationBadInput, NonFinitePoints)
{
    // No triangle takes a corner at NaN or infinity, and the finite corners
    // around them are still cut, counter-clockwise.
    const auto finite = [](const ModelObject& object, const Triangle& t) {
        for (int corner = 0; corner < 3; ++corner) {
            const Vec3d& p = object.vertices[t.Vertex(corner)];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
        }
        return true;
    };
    const double nan = std::nan("");
    Face face({{{0, 0}, {nan, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, INFINITY}, {3, 3}, {3, 1}}});
    face.model.TriangulateFace(0);
    const ModelObject& cut = face.Object();
    ASSERT_EQ(cut.triangleCount, 2);
    for (int i = 0; i < cut.triangleCount; ++i) {
        EXPECT_TRUE(finite(cut, cut.triangles[i])) << i;
        EXPECT_GT(modeltest::SignedAreaXY(cut, cut.triangles[i]), 0.0) << i;
    }
    EXPECT_DOUBLE_EQ(SignedAreaSum(cut), 3.0);  // (0,4) (0,0) (1,1) and (3,1) (1,1) (0,0)

    // Corners near the largest double overflow the working plane: nothing can
    // be cut, and nothing non-finite comes out either.
    Face huge({{{-1e308, -1e308}, {1e308, -1e308}, {1e308, 1e308}, {-1e308, 1e308}}, HOLE_CW});
    huge.model.TriangulateFace(0);
    EXPECT_EQ(huge.Object().triangleCount, 0);
}

} // namespace
