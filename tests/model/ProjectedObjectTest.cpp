/*
 * Checks the geometry of one projected triangle: its depth plane, vertex reads with bad indices,
 * bounding box, point test and the spans that scanlines cut from it, then the arithmetic of
 * Interpolant. The triangle tests build a TriangleObject, alter its link where needed and compare
 * with values worked out by hand. The point and span tests expect the same edge rule: a horizontal
 * bottom edge is outside, while the slanted edge and the top vertex are inside.
 */
#include "model/ProjectedObject.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/Interpolant.h"

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// One triangle (0, 0), (10, 0), (0, 10) at the given depths.
struct TriangleObject {
    ProjectedObject object;

    // A corner is replaced whole, x and y included. Argument k becomes vertex k and corner k of
    // the link, so weight[k] of a span belongs to argument k, counted from zero.
    explicit TriangleObject(Vec3d p = {0, 0, 0}, Vec3d q = {10, 0, 0}, Vec3d r = {0, 10, 0})
    {
        object.vertices.SetSize(3);
        object.vertices[0] = p;
        object.vertices[1] = q;
        object.vertices[2] = r;
        object.links.SetSize(1);
        object.links[0].triangle = Triangle{0, 1, 2, -1, -1, -1};
    }
    TriangleLink& Link() { return object.links[0]; }
    // The span of the triangle's projected corners on the row.
    bool SpanOn(SpanEnd (&ends)[2], const Box3d& row)
    {
        const Vec3d* const corners[3] = {&object.Corner(Link(), 0), &object.Corner(Link(), 1),
                                         &object.Corner(Link(), 2)};
        return IntersectTriangleRow(ends, corners, row);
    }
};

// The span is expected at the lower bound y, not at the middle of the row: Row(5, ...) reaches
// from 5 to 6, and the slanted edge x + y = 10 is met at x = 5.
Box3d Row(double y, double xmin, double xmax)
{
    return Box3d{xmin, xmax, y, y + 1, 0, 0};
}

TEST(ProjectedObjectPlane, DepthPlaneFromTheViewNormal)
{
    TriangleObject t(Vec3d(1, 1, 1), Vec3d(3, 1, 0), Vec3d(1, 4, 2));
    TriangleLink& link = t.Link();
    // The slopes are -x/z = -1/4 and -y/z = -2/4, and the offset puts corner 0 on the plane: 1 +
    // 0.25 + 0.5 = 1.75. Corner 1 would have given 0 + 0.75 + 0.5 = 1.25.
    link.viewNormal.Set(1, 2, 4);
    TrianglePlane::Set(t.object, link);
    EXPECT_EQ(link.edgeOn, 0);
    EXPECT_DOUBLE_EQ(link.angle[0], -0.25);
    EXPECT_DOUBLE_EQ(link.angle[1], -0.5);
    EXPECT_DOUBLE_EQ(link.angle[2], 1.75);
    EXPECT_DOUBLE_EQ(TrianglePlane::DepthAt(link, 1, 1), 1.0);

    // Edge-on: marked, and the old coefficients stay.
    link.viewNormal.Set(1, 0, 1e-7);
    TrianglePlane::Set(t.object, link);
    EXPECT_EQ(link.edgeOn, 1);
    EXPECT_DOUBLE_EQ(link.angle[0], -0.25);
    EXPECT_DOUBLE_EQ(link.angle[1], -0.5);
    EXPECT_DOUBLE_EQ(link.angle[2], 1.75);
    // A normal facing the other way is accepted and clears the mark. With zero slopes the offset
    // is the depth of corner 0, which is 1.
    link.viewNormal.Set(0, 0, -2);
    TrianglePlane::Set(t.object, link);
    EXPECT_EQ(link.edgeOn, 0);
    EXPECT_EQ(link.angle[0], 0.0);
    EXPECT_DOUBLE_EQ(link.angle[2], 1.0);
}

TEST(ProjectedObjectVertices, RangeCheckedAndNeverGrowing)
{
    TriangleObject t(Vec3d(1, 2, 3), Vec3d(5, 0, 1), Vec3d(2, 8, -1));
    // Indices 3 and -7 both lie outside the three vertices and read vertex 0, (1, 2, 3).
    EXPECT_EQ(t.object.Vertex(3).x, 1.0);
    EXPECT_EQ(t.object.Vertex(-7).y, 2.0);
    EXPECT_EQ(t.object.vertices.Count(), 3);

    Box3f box;
    t.object.TriangleBox(box, t.Link());
    EXPECT_EQ(box.xmin, 1.0f);
    EXPECT_EQ(box.xmax, 5.0f);
    EXPECT_EQ(box.ymin, 0.0f);
    EXPECT_EQ(box.ymax, 8.0f);
    EXPECT_EQ(box.zmin, -1.0f);
    EXPECT_EQ(box.zmax, 3.0f);

    // A link past the end reads vertex 0 for that corner; no vertices read the origin.
    t.Link().triangle.v2 = 99;
    // Corner 2 now reads (1, 2, 3) in place of (2, 8, -1), so the y values are 2, 0 and 2.
    t.object.TriangleBox(box, t.Link());
    EXPECT_EQ(box.ymax, 2.0f);
    ProjectedObject empty;
    empty.Vertex(4);
    EXPECT_EQ(empty.Vertex(4).z, 0.0);
    EXPECT_EQ(empty.vertices.Count(), 0);
}

TEST(ProjectedObjectPointTest, InsideBoundsIncluded)
{
    TriangleObject t;
    struct Case {
        Vec2d point;
        bool inside;
    };
    // The slanted edge is x + y = 10: (5, 5) lies on it and is inside, and (9, 0.5) stops short of
    // its x = 9.5. The bottom edge differs: (5, 0) lies on it and is outside.
    const Case cases[] = {
        {{1, 1}, true},   {{5, 5}, true},   {{0, 5}, true},    {{6, 5}, false}, {{-0.001, 5}, false},
        {{0, 10}, true},  {{5, 0}, false},  {{-1, -1}, false}, {{9, 0.5}, true}, {{NOT_A_NUMBER, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInProjectedTriangle(t.object, c.point, t.Link()), c.inside) << c.point.x << ", " << c.point.y;
    TriangleObject flat(Vec3d(0, 0, 0), Vec3d(5, 5, 0), Vec3d(10, 10, 0));
    EXPECT_FALSE(PointInProjectedTriangle(flat.object, Vec2d{3, 4}, flat.Link()));
}

TEST(ProjectedObjectSpans, OfOneTriangleOnScanlines)
{
    TriangleObject t;
    struct Case {
        const char* what;
        Box3d row;
        bool span;
        SpanEnd left, right;
    };
    // The weights follow the position on the row: at y = 5 corner 2 has 5/10, at x = 2 corner 1
    // has 2/10, and corner 0 keeps the remaining 0.3. A span that the x limits cut down to one
    // point is dropped, as from x 5, whereas the point span at the top vertex is kept.
    const Case cases[] = {
        {"row 5", Row(5, -100, 100), true, {0, {0.5, 0, 0.5}}, {5, {0, 0.5, 0.5}}},
        {"row 5 from x 2", Row(5, 2, 100), true, {2, {0.3, 0.2, 0.5}}, {5, {0, 0.5, 0.5}}},
        {"row 5 up to x 4", Row(5, -100, 4), true, {0, {0.5, 0, 0.5}}, {4, {0.1, 0.4, 0.5}}},
        {"row 5 from x 5: no span", Row(5, 5, 100), false, {}, {}},
        {"row 5 up to x 0: no span", Row(5, -100, 0), false, {}, {}},
        {"row 10 through the top vertex: a span of zero length", Row(10, -100, 100), true, {0, {0, 0, 1}},
         {0, {0, 0, 1}}},
        {"row 0 through the bottom edge: none", Row(0, -100, 100), false, {}, {}},
        {"row above", Row(11, -100, 100), false, {}, {}},
        {"row below", Row(-1, -100, 100), false, {}, {}},
    };
    for (const Case& c : cases) {
        SpanEnd ends[2];
        ASSERT_EQ(t.SpanOn(ends, c.row), c.span) << c.what;
        if (!c.span)
            continue;
        const SpanEnd* expected[2] = {&c.left, &c.right};
        for (int e = 0; e < 2; ++e) {
            EXPECT_NEAR(ends[e].x, expected[e]->x, 1e-12) << c.what;
            for (int w = 0; w < 3; ++w)
                EXPECT_NEAR(ends[e].weight[w], expected[e]->weight[w], 1e-12) << c.what << " end " << e;
        }
    }
}

TEST(ProjectedObjectSpans, RowsThroughVertices)
{
    // A vertex on the row with the other two above it: no span; below it: a point.
    TriangleObject above(Vec3d(5, 0, 0), Vec3d(10, 5, 0), Vec3d(0, 5, 0));
    SpanEnd ends[2];
    // The results fit one rule: an edge crosses when one end is strictly below the row and the
    // other is on it or above. Here no corner is below 0, so no edge crosses.
    EXPECT_FALSE(above.SpanOn(ends, Row(0, -100, 100)));
    TriangleObject below(Vec3d(5, 5, 0), Vec3d(0, 0, 0), Vec3d(10, 0, 0));
    ASSERT_TRUE(below.SpanOn(ends, Row(5, -100, 100)));
    EXPECT_EQ(ends[0].x, 5.0);
    EXPECT_EQ(ends[1].x, 5.0);
    EXPECT_EQ(ends[0].weight[0], 1.0);
    // A row between the bottom vertex and the other two.
    ASSERT_TRUE(above.SpanOn(ends, Row(2.5, -100, 100)));
    // The end with the smaller x comes first, although corner 1 is the one on the right.
    EXPECT_NEAR(ends[0].x, 2.5, 1e-12);
    EXPECT_NEAR(ends[1].x, 7.5, 1e-12);

    // Zero area: a horizontal sliver never crosses, a vertical one gives a point span.
    TriangleObject sliver(Vec3d(0, 2, 0), Vec3d(10, 2, 0), Vec3d(5, 2, 0));
    EXPECT_FALSE(sliver.SpanOn(ends, Row(2, -100, 100)));
    TriangleObject upright(Vec3d(3, 0, 0), Vec3d(3, 10, 0), Vec3d(3, 4, 0));
    ASSERT_TRUE(upright.SpanOn(ends, Row(5, -100, 100)));
    EXPECT_EQ(ends[0].x, 3.0);
    EXPECT_EQ(ends[1].x, 3.0);
    TriangleObject nan(Vec3d(NOT_A_NUMBER, 0, 0), Vec3d(3, 10, 0), Vec3d(3, 4, 0));
    nan.SpanOn(ends, Row(5, -100, 100));
}

TEST(InterpolantArithmetic, ElementByElementIntsFromTheLeft)
{
    Interpolant a, b;
    for (int i = 0; i < Interpolant::VALUE_COUNT; ++i) {
        // Small multiples of 0.5 and 0.25 are exact in binary, so the results can be compared for
        // equality. The tags of a and b differ in sign, which shows whose were taken.
        a.values[i] = i + 1.0;
        b.values[i] = 0.5 * i;
    }
    for (int i = 0; i < Interpolant::TAG_COUNT; ++i) {
        a.tags[i] = 10 + i;
        b.tags[i] = -1 - i;
    }
    const Interpolant scaled = a.Scaled(2.0), divided = a.Divided(4.0), sum = a.Plus(b), difference = a.Difference(b);
    const Interpolant reverse = b.Plus(a);
    for (int i = 0; i < Interpolant::VALUE_COUNT; ++i) {
        EXPECT_EQ(scaled.values[i], 2.0 * (i + 1.0));
        EXPECT_EQ(divided.values[i], (i + 1.0) / 4.0);
        EXPECT_EQ(sum.values[i], (i + 1.0) + 0.5 * i);
        EXPECT_EQ(difference.values[i], (i + 1.0) - 0.5 * i);
        EXPECT_EQ(reverse.values[i], sum.values[i]);
    }
    for (int i = 0; i < Interpolant::TAG_COUNT; ++i) {
        EXPECT_EQ(scaled.tags[i], 10 + i);
        EXPECT_EQ(divided.tags[i], 10 + i);
        EXPECT_EQ(sum.tags[i], 10 + i);
        EXPECT_EQ(difference.tags[i], 10 + i);
        EXPECT_EQ(reverse.tags[i], -1 - i);
    }
    static_assert(sizeof(Interpolant::values) == 17 * sizeof(double));
    static_assert(sizeof(Interpolant::tags) == 4 * sizeof(int));
}

} // namespace
