#include "model/FaceTriangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/CodedTree.h"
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

    explicit Face(const std::vector<Loop>& loops, double z = 0.0, bool weld = false)
    {
        model.BeginLoad();
        model.weldVertices = weld;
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

// A loop's last point is dropped only when it closes the loop: a loop whose
// last edge gave no points (a gap) ends on a real corner and keeps it.
TEST(FaceTriangulationLoops, OnlyTheClosingRepeatIsDropped)
{
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "gap at the end");
        PolygonData model;
        model.BeginLoad();
        model.BeginObject();
        std::vector<int> ring;
        for (const auto& p : Loop{{0, 0}, {1, 0}, {1, 1}, {0, 1}})
            ring.push_back(model.AddVertex(p[0], p[1], 0.0));
        if (closed)
            ring.push_back(ring.front());
        model.BeginFace();
        model.BeginLoop();
        // Two edges, as a face reader adds them: the second starts where the first ended.
        model.AddPolyline(std::vector<int>(ring.begin(), ring.begin() + 3), 0, 0.0, 0);
        model.AddPolyline(std::vector<int>(ring.begin() + 2, ring.end()), 0, 0.0, 0);
        model.EndLoop();
        DynArray<PolygonLoop> rings;
        model.BuildFaceLoops(rings);
        ASSERT_EQ(rings.Count(), 1);
        int corners = 0;
        for (const LoopNode& node : rings[0])
            corners += node.vertex >= 0;
        EXPECT_EQ(corners, 4);
        model.TriangulateFace(0);
        EXPECT_EQ(model.currentObject->triangleCount, 2);
    }
}

// A loop of one point is its own closing point, and a last number that
// names no vertex is dropped with it: neither adds to the square's two.
TEST(FaceTriangulationLoops, LonePointAndUnknownLastNumberAddNothing)
{
    for (const bool lone : {true, false}) {
        SCOPED_TRACE(lone ? "one-point loop" : "unknown last number");
        PolygonData model;
        model.BeginLoad();
        model.BeginObject();
        std::vector<int> square;
        for (const auto& p : Loop{{0, 0}, {4, 0}, {4, 4}, {0, 4}})
            square.push_back(model.AddVertex(p[0], p[1], 0.0));
        square.push_back(square.front());
        const int inside = model.AddVertex(2, 2, 0.0);
        model.BeginFace();
        model.BeginLoop();
        std::vector<int> outer(square);
        if (!lone)
            outer.push_back(inside + 1000);
        model.AddPolyline(outer, 0, 0.0, 0);
        model.EndLoop();
        if (lone) {
            model.BeginLoop();
            model.AddPolyline(std::vector<int>{inside}, 0, 0.0, 0);
            model.EndLoop();
        }
        model.TriangulateFace(0);
        EXPECT_EQ(model.currentObject->triangleCount, 2);
    }
}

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

TEST(FaceTriangulationBridge, HoleTouchingACornerOfTheOuterLoop)
{
    // The hole's first corner lies on the outer corner (0,0): the bridge
    // between them has length 0, and its two pairs of nodes at one position
    // once left every ear blocked or unusable. Welded or not, and with the
    // corner's number shared, the face is cut the same way.
    const Loop hole = {{0, 0}, {1, 2}, {2, 2}, {2, 1}};
    std::vector<std::vector<double>> cuts;
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        PolygonData model;
        model.BeginLoad();
        model.weldVertices = form == 1;
        model.BeginObject();
        std::vector<int> outerNumbers, holeNumbers;
        for (const auto& p : OUTER)
            outerNumbers.push_back(model.AddVertex(p[0], p[1], 0));
        for (const auto& p : hole)
            holeNumbers.push_back(model.AddVertex(p[0], p[1], 0));
        if (form == 2)
            holeNumbers[0] = outerNumbers[0];
        model.BeginFace();
        for (std::vector<int> ring : {outerNumbers, holeNumbers}) {
            ring.push_back(ring.front());
            model.BeginLoop();
            model.AddPolyline(ring, 0, 0, 0);
            model.EndLoop();
        }
        model.TriangulateFace(0);
        const ModelObject& object = *model.currentObject;
        EXPECT_EQ(object.triangleCount, 6);
        EXPECT_DOUBLE_EQ(SignedAreaSum(object), 16.0 - 2.0);
        std::vector<double> cut;
        for (int i = 0; i < object.triangleCount; ++i) {
            const Triangle& t = object.triangles[i];
            EXPECT_GT(modeltest::SignedAreaXY(object, t), 0.0) << i;
            for (int v : {t.v0, t.v1, t.v2})
                cut.insert(cut.end(), {object.vertices[v].x, object.vertices[v].y});
        }
        cuts.push_back(cut);
    }
    EXPECT_EQ(cuts[1], cuts[0]);
    EXPECT_EQ(cuts[2], cuts[0]);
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
        // A hole touching the outer loop along an edge: the area of the
        // difference, where a bound of 16 let no triangles at all pass.
        Face face({OUTER, {{0, 1}, {0, 3}, {2, 3}, {2, 1}}});
        face.model.TriangulateFace(0);
        EXPECT_DOUBLE_EQ(SignedAreaSum(face.Object()), 12.0);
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
    for (int holes : {100, 2000}) {
        SCOPED_TRACE(holes);
        std::vector<Loop> loops = {{{0, 0}, {1.0 * holes, 0}, {1.0 * holes, 10}, {0, 10}}};
        for (int i = 0; i < holes; ++i) {
            const double x = i * 1.0 + 0.25;
            loops.push_back({{x, 4}, {x, 6}, {x + 0.5, 6}, {x + 0.5, 4}});
        }
        Face face(loops);
        const modeltest::WorkScope work;
        face.model.TriangulateFace(0);
        EXPECT_NEAR(SignedAreaSum(face.Object()), 10.0 * holes - holes, 1e-9 * holes);
        // The holes lie in a row, and the point tree of the bridge search
        // grows into a chain that each search and insert walked. The bridge
        // search's balanced indexes, rebuilt as they grow, and the ear
        // clipper's ordered set keep it near n log^2 n.
        const double nodes = 4 + 4 * holes;
        EXPECT_LE(work.Steps(), 4 * nodes * std::log2(nodes) * std::log2(nodes));

    }
}

TEST(FaceTriangulationBadInput, NonFinitePoints)
{
    // A face whose outer loop or hole names a point at NaN or infinity is
    // dropped whole: the builder stored no such point to cut around.
    const double nan = std::nan("");
    const std::vector<Loop> broken[] = {
        {{{0, 0}, {nan, 0}, {4, 4}, {0, 4}}, HOLE_CW},
        {OUTER, {{1, 1}, {1, INFINITY}, {3, 3}, {3, 1}}},
        {{{-1e308, -1e308}, {1e308, -1e308}, {1e308, 1e308}, {-1e308, 1e308}}, HOLE_CW},
    };
    for (const auto& loops : broken) {
        Face face(loops);
        face.model.TriangulateFace(0);
        const ModelObject& cut = face.Object();
        EXPECT_EQ(cut.triangleCount, 0);
        for (int i = 0; i < cut.vertexCount; ++i)
            EXPECT_TRUE(std::isfinite(cut.vertices[i].x) && std::isfinite(cut.vertices[i].y)) << i;
    }
    // The same face with finite corners is cut.
    Face sound({OUTER, HOLE_CW});
    sound.model.TriangulateFace(0);
    EXPECT_DOUBLE_EQ(SignedAreaSum(sound.Object()), 12.0);
}

// ---- Against the bridging as it was ----

// The point tree searched from its root for every hole node, and every edge
// tested for every bridge: the bridging the faster searches must reproduce.
class ReferencePointTree {
public:
    void Insert(LoopNode* item)
    {
        Node fresh;
        fresh.item = item;
        InsertCodedChild(nodes, fresh, [item](const Node& node) {
            return (item->u > node.item->u ? 4 : 0) | (item->v > node.item->v ? 2 : 0);
        });
    }

    void FindNearest(LoopNode& d) const
    {
        std::vector<int> pending;
        if (!nodes.empty())
            pending.push_back(0);
        while (!pending.empty()) {
            const Node& node = nodes[pending.back()];
            pending.pop_back();
            const LoopNode& c = *node.item;
            const double radius = d.value;
            if (std::fabs(c.u - d.u) <= radius && std::fabs(c.v - d.v) <= radius && !(c.flags & LOOPNODE_BRIDGE)) {
                const double du = c.u - d.u;
                const double dv = c.v - d.v;
                const double distance = std::sqrt(du * du + dv * dv);
                if (distance < d.value) {
                    d.value = distance;
                    d.nearest = node.item;
                }
            }
            const double r = d.value;
            std::vector<int> children;
            for (int child = node.firstChild; child >= 0; child = nodes[child].next) {
                const int code = nodes[child].code;
                if ((code & 4) ? d.u + r < c.u : d.u - r > c.u)
                    continue;
                if ((code & 2) ? d.v + r < c.v : d.v - r > c.v)
                    continue;
                children.push_back(child);
            }
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }

private:
    struct Node {
        LoopNode* item = nullptr;
        int firstChild = -1;
        int next = -1;
        uint8_t code = 0;
    };
    std::vector<Node> nodes;
};

struct ReferenceEdge {
    LoopNode* a;
    LoopNode* b;
};

bool ReferenceCrosses(const std::vector<ReferenceEdge>& edges, const LoopNode* p, const LoopNode* d)
{
    Box2d query;
    query.SetFromPoints(Vec2d{p->point.x, p->point.y}, Vec2d{d->point.x, d->point.y});
    for (const ReferenceEdge& e : edges) {
        Box2d box;
        box.SetFromPoints(Vec2d{e.a->point.x, e.a->point.y}, Vec2d{e.b->point.x, e.b->point.y});
        if (query.xmax < box.xmin || query.xmin > box.xmax || query.ymax < box.ymin || query.ymin > box.ymax)
            continue;
        if (e.a != p && e.a != d && e.b != p && e.b != d &&
            IntersectSegmentsOverlap(Vec2d{e.a->u, e.a->v}, Vec2d{e.b->u, e.b->v}, Vec2d{p->u, p->v},
                                     Vec2d{d->u, d->v}))
            return true;
    }
    return false;
}

void ReferenceBridgeHoles(DynArray<PolygonLoop>& rings)
{
    const int count = rings.Count();
    if (count < 2)
        return;
    std::vector<ReferenceEdge> edges;
    for (int i = count - 1; i >= 0; --i)
        for (LoopNode& node : rings[i])
            edges.push_back({rings[i].Pred(&node), &node});
    ReferencePointTree points;
    for (LoopNode& node : rings[0])
        points.Insert(&node);
    for (bool bridged = true; bridged;) {
        bridged = false;
        for (int i = count - 1; i >= 1 && !bridged; --i) {
            PolygonLoop& hole = rings[i];
            if (hole.IsEmpty())
                continue;
            std::vector<LoopNode*> queue;
            for (LoopNode& d : hole) {
                d.value = 1e20;
                d.nearest = nullptr;
                points.FindNearest(d);
                queue.push_back(&d);
            }
            std::stable_sort(queue.begin(), queue.end(),
                             [](const LoopNode* a, const LoopNode* b) { return a->value < b->value; });
            for (LoopNode* d : queue) {
                LoopNode* p = d->nearest;
                if (!p)
                    break;
                if (ReferenceCrosses(edges, p, d))
                    continue;
                std::vector<LoopNode*> sequence;
                for (LoopNode* node = d;;) {
                    sequence.push_back(node);
                    node = hole.Succ(node);
                    if (node == d)
                        break;
                }
                for (LoopNode* node : sequence)
                    points.Insert(node);
                LoopNode* pCopy = p->Clone();
                LoopNode* dCopy = d->Clone();
                ListNode* after = p->Next();
                for (LoopNode* node : sequence)
                    after->InsertBefore(node);
                after->InsertBefore(dCopy);
                after->InsertBefore(pCopy);
                for (LoopNode* end : {p, d, pCopy, dCopy})
                    end->flags |= LOOPNODE_BRIDGE;
                edges.push_back({pCopy, dCopy});
                edges.push_back({p, d});
                bridged = true;
                break;
            }
        }
    }
}

// Every ring as its nodes' vertex numbers and bridge flags, and the nearest
// distance each node was last given.
std::vector<std::vector<double>> RingsDigest(const DynArray<PolygonLoop>& rings)
{
    std::vector<std::vector<double>> digest;
    for (const PolygonLoop& ring : rings) {
        std::vector<double> row;
        for (const LoopNode& node : ring)
            row.insert(row.end(), {static_cast<double>(node.vertex), static_cast<double>(node.flags), node.value});
        digest.push_back(row);
    }
    return digest;
}

// Both bridgings of one face; true when they agree.
bool BridgesAgree(Face& face)
{
    DynArray<PolygonLoop> fast, reference;
    face.model.BuildFaceLoops(fast);
    face.model.BuildFaceLoops(reference);
    PrepareFaceRings(fast);
    PrepareFaceRings(reference);
    BridgeHoles(fast);
    ReferenceBridgeHoles(reference);
    return RingsDigest(fast) == RingsDigest(reference);
}

Loop SquareLoop(double x, double y, double side, bool clockwise)
{
    Loop l = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (clockwise)
        std::reverse(l.begin(), l.end());
    return l;
}

// Faces whose bridges depend on the nearest search's order of equally
// distant nodes and on crossing tests: holes on a lattice (many equal
// distances), random holes that overlap, touch or lie outside, outer loops
// as random stars and circles, all scaled from tiny (squares that underflow)
// to huge, with the odd NaN and infinity.
std::vector<Loop> RandomFace(std::mt19937& random, int round)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> small(0, 7);
    std::vector<Loop> loops;
    Loop outer;
    switch (round % 3) {
    case 0:
        outer = SquareLoop(0, 0, 8, false);
        break;
    case 1: {
        const int n = 8 + small(random) * 8;
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * i / n;
            outer.push_back({4 + 4 * std::cos(a), 4 + 4 * std::sin(a)});
        }
        break;
    }
    default: {
        const int n = 6 + small(random) * 4;
        std::vector<double> angles(n);
        for (double& a : angles)
            a = 6.283185307179586 * unit(random);
        std::sort(angles.begin(), angles.end());
        for (double a : angles) {
            const double r = 2.5 + 2 * unit(random);
            outer.push_back({4 + r * std::cos(a), 4 + r * std::sin(a)});
        }
        break;
    }
    }
    loops.push_back(outer);
    const int holes = small(random) * 3;
    for (int h = 0; h < holes; ++h) {
        const bool lattice = round % 2 == 0;
        const double x = lattice ? 1 + small(random) * 0.75 : 1 + unit(random) * 5;
        const double y = lattice ? 1 + small(random) * 0.75 : 1 + unit(random) * 5;
        const double side = lattice ? 0.5 : 0.2 + unit(random);
        loops.push_back(SquareLoop(x, y, side, small(random) != 0));
    }
    const double scales[] = {1.0, 1.0, 1.0, 1e-160, 1e-300, 1e150, 3.0};
    const double scale = scales[round % 7];
    for (Loop& loop : loops)
        for (auto& p : loop)
            p = {p[0] * scale, p[1] * scale};
    if (round % 50 == 7 && loops.size() > 1)
        loops.back()[1][0] = round % 100 == 7 ? std::nan("") : INFINITY;
    if (round % 2)
        std::reverse(loops.begin() + 1, loops.end());
    return loops;
}

TEST(FaceTriangulationBridge, RandomFacesBridgeAsTheTreeAloneDid)
{
    std::mt19937 random(31);
    int differing = 0;
    for (int round = 0; round < 2000; ++round) {
        Face face(RandomFace(random, round));
        if (!BridgesAgree(face) && ++differing <= 5)
            ADD_FAILURE() << "round " << round;
    }
    EXPECT_EQ(differing, 0);
}

// A square face with holes of side 0.5 in rows of the given width, each hole
// clockwise: neighbouring holes' corners are equally distant.
std::vector<Loop> HoleRows(int holes, int columns)
{
    const int rows = (holes + columns - 1) / columns;
    std::vector<Loop> loops = {{{0, 0}, {1.0 * columns, 0}, {1.0 * columns, 1.0 * rows}, {0, 1.0 * rows}}};
    for (int h = 0; h < holes; ++h)
        loops.push_back(SquareLoop(h % columns + 0.25, h / columns + 0.25, 0.5, true));
    return loops;
}

TEST(FaceTriangulationBridge, OrderedLayoutsBridgeAsTheTreeAloneDid)
{
    for (const auto& [holes, columns] : {std::pair{60, 60}, std::pair{100, 10}, std::pair{37, 6}}) {
        SCOPED_TRACE(columns);
        Face face(HoleRows(holes, columns));
        EXPECT_TRUE(BridgesAgree(face));
    }
    // A circle of a thousand corners round one hole.
    std::vector<Loop> loops(1);
    for (int i = 0; i < 1000; ++i) {
        const double a = 6.283185307179586 * i / 1000;
        loops[0].push_back({std::cos(a), std::sin(a)});
    }
    loops.push_back(SquareLoop(-0.1, -0.1, 0.2, true));
    Face circle(loops);
    EXPECT_TRUE(BridgesAgree(circle));
}

TEST(FaceTriangulationBridge, CircleRoundAHoleCostsNLogN)
{
    // The point tree of the outer ring, built in ring order, grew as deep as
    // the circle: inserting its nodes alone was quadratic.
    constexpr int corners = 60000;
    std::vector<Loop> loops(1);
    for (int i = 0; i < corners; ++i) {
        const double a = 6.283185307179586 * i / corners;
        loops[0].push_back({std::cos(a), std::sin(a)});
    }
    loops.push_back(SquareLoop(-0.1, -0.1, 0.2, true));
    Face face(loops);
    const modeltest::WorkScope work;
    face.model.TriangulateFace(0);
    EXPECT_EQ(face.Object().triangleCount, corners + 4);
    EXPECT_LE(work.Steps(), 16 * corners * std::log2(corners));
}

TEST(FaceTriangulationTouching, HolesTouchingTheOuterLoopAreCutOut)
{
    // The 4 x 4 square minus a hole that meets its boundary: the triangles
    // cover exactly the difference, all counter-clockwise. A hole on the
    // corner gave one triangle of area 8, a diamond on a side a flipped one.
    struct Case {
        const char* what;
        Loop hole;
        double holeArea;
    };
    const Case cases[] = {
        {"corner notch", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1},
        {"quarter", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 4},
        {"edge notch", {{0, 1}, {0, 3}, {2, 3}, {2, 1}}, 4},
        {"notch along the bottom", {{1, 0}, {1, 1}, {3, 1}, {3, 0}}, 2},
        {"diamond on a side", {{2, 0}, {1, 1}, {2, 2}, {3, 1}}, 2},
        {"triangle on a corner", {{0, 0}, {1, 2}, {2, 1}}, 1.5},
        {"corner strip", {{0, 0}, {0, 4}, {1, 4}, {1, 0}}, 4},
    };
    for (const Case& c : cases)
        for (int form = 0; form < 4; ++form) {
            // Welded or not, the hole clockwise or not, given after or before the outer loop.
            const bool weld = form & 1;
            SCOPED_TRACE(std::string(c.what) + " form " + std::to_string(form));
            Loop hole = c.hole;
            if (form & 2)
                std::reverse(hole.begin(), hole.end());
            Face face(form == 2 ? std::vector<Loop>{hole, OUTER} : std::vector<Loop>{OUTER, hole}, 0.0, weld);
            face.model.TriangulateFace(0);
            const ModelObject& object = face.Object();
            EXPECT_NEAR(SignedAreaSum(object), 16.0 - c.holeArea, 1e-12);
            for (int i = 0; i < object.triangleCount; ++i)
                EXPECT_GT(modeltest::SignedAreaXY(object, object.triangles[i]), 0.0) << i;
        }
}

TEST(FaceTriangulationTouching, RandomLatticeHolesOnTheBoundary)
{
    // Rectangular and diamond holes at lattice points of a lattice outer
    // rectangle, pulled onto one of its sides. A diamond near a corner
    // touches two sides and cuts the corner off as a piece of its own: the
    // ring is pinched there, and cutting that piece leaves a spike.
    std::mt19937 random(53);
    int failures = 0;
    for (int round = 0; round < 2000; ++round) {
        std::uniform_int_distribution<int> size(3, 9);
        const int w = size(random), h = size(random);
        const Loop outer = {{0, 0}, {1.0 * w, 0}, {1.0 * w, 1.0 * h}, {0, 1.0 * h}};
        std::uniform_int_distribution<int> xs(0, w - 1), ys(0, h - 1);
        int x0 = xs(random), y0 = ys(random);
        int x1 = std::min(w - (x0 == 0 ? 1 : 0), x0 + 1 + xs(random) / 2);
        int y1 = std::min(h - (y0 == 0 ? 1 : 0), y0 + 1 + ys(random) / 2);
        // On the boundary: pull one side of the hole onto the outer side.
        switch (round % 4) {
        case 0:
            x0 = 0;
            break;
        case 1:
            y0 = 0;
            break;
        case 2:
            x1 = w;
            break;
        default:
            y1 = h;
            break;
        }
        if (x1 - x0 >= w || y1 - y0 >= h || x1 <= x0 || y1 <= y0)
            continue;
        Loop hole;
        if (round % 3 == 0) {
            // A diamond in the hole's box, touching the outer side at one point.
            const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0;
            hole = {{mx, 1.0 * y0}, {1.0 * x0, my}, {mx, 1.0 * y1}, {1.0 * x1, my}};
        } else {
            hole = {{1.0 * x0, 1.0 * y0}, {1.0 * x0, 1.0 * y1}, {1.0 * x1, 1.0 * y1}, {1.0 * x1, 1.0 * y0}};
        }
        const double holeArea = std::fabs(modeltest::ShoelaceArea(PointsXY({hole[0], hole[1], hole[2], hole[3]})));
        const bool weld = round % 2;
        Face face({outer, hole}, 0.0, weld);
        face.model.TriangulateFace(0);
        const ModelObject& object = face.Object();
        bool flipped = false;
        for (int i = 0; i < object.triangleCount; ++i)
            flipped |= !(modeltest::SignedAreaXY(object, object.triangles[i]) > 0.0);
        if ((flipped || std::fabs(SignedAreaSum(object) - (w * h - holeArea)) > 1e-9) && ++failures <= 5)
            ADD_FAILURE() << "round " << round << ": " << w << " x " << h << " minus (" << x0 << ", " << y0
                          << ")-(" << x1 << ", " << y1 << ")" << (round % 3 == 0 ? " diamond" : "") << ", area "
                          << SignedAreaSum(object) << (flipped ? ", flipped" : "");
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
