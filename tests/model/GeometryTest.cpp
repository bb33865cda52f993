/*
 * Pins the layout of the box and vector structs at compile time, then runs the segment clippers,
 * the boxes and the vector operations against known answers. The clip, rotate and normalise tables
 * copy their inputs before the call, because these methods change their operands in place.
 * Hand-picked rows cover borders, corners and degenerate input, while seeded random loops check
 * properties that hold for whatever is drawn.
 */
#include "model/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "model/GeometryChecks.h"

namespace {

// Pi/2 to double precision, in radians. Its computed cosine is about 6e-17 rather than 0, so turns
// by it need a tolerance.
constexpr double QUARTER_TURN = 1.5707963267948966;

// Other code copies boxes as blocks and relies on min and max of one axis being neighbours.
static_assert(offsetof(Box2i, xmin) == 0 && offsetof(Box2i, xmax) == 4 && offsetof(Box2i, ymin) == 8 &&
              offsetof(Box2i, ymax) == 12);
// Four doubles lie ahead of zmin, so its offset is 4 * 8 = 32. A member moved or inserted among
// them stops the build here instead of shifting values in a block copy.
static_assert(offsetof(Box3d, xmax) == 8 && offsetof(Box3d, ymin) == 16 && offsetof(Box3d, zmin) == 32 &&
              offsetof(Box3d, zmax) == 40);
static_assert(offsetof(Box3f, xmax) == 4 && offsetof(Box3f, zmax) == 20);
static_assert(offsetof(Box2d, ymax) == 24 && offsetof(Vec2f, v) == 4 && offsetof(Vec3d, z) == 16);

using geometrytest::ExpectVec;

// ---- Integer clipper ----

struct IntClipCase {
    const char* what;
    Box2i box;
    IntPoint a, b;
    int result;
    IntPoint wantA, wantB; // checked unless the result is CLIP_INVISIBLE
};

// Pins how the integer clipper rounds: the correction is truncated toward zero and then added to
// the end that moves. From (0, 0) to (3, 10) with ymax 5, the second end moves by -5 in y and by
// -5 * 3 / 10 = -1.5 in x, truncated to -1, giving 3 - 1 = 2. Truncating the sum 1.5 instead would
// give 1.
TEST(GeometryIntClip, ExamplesTable)
{
    const Box2i box{0, 100, 0, 50};
    const IntClipCase cases[] = {
        {"first point left, moved onto xmin", box, {-10, 25}, {50, 25}, CLIP_CLIPPED, {0, 25}, {50, 25}},
        {"both left of the box", box, {-10, -10}, {-5, 60}, CLIP_INVISIBLE, {}, {}},
        {"wholly inside", box, {10, 10}, {20, 20}, CLIP_UNCHANGED, {10, 10}, {20, 20}},
        {"3 + trunc(-1.5) = 2", {0, 100, 0, 5}, {0, 0}, {3, 10}, CLIP_CLIPPED, {0, 0}, {2, 5}},
        {"horizontal across xmax keeps y", box, {50, 33}, {150, 33}, CLIP_CLIPPED, {50, 33}, {100, 33}},
        {"horizontal through both sides", box, {-50, 7}, {170, 7}, CLIP_CLIPPED, {0, 7}, {100, 7}},
        {"vertical through both sides", box, {40, -20}, {40, 90}, CLIP_CLIPPED, {40, 0}, {40, 50}},
        {"bounds are inside", box, {0, 0}, {100, 50}, CLIP_UNCHANGED, {0, 0}, {100, 50}},
        {"both above", box, {10, 60}, {90, 51}, CLIP_INVISIBLE, {}, {}},
        {"both right", box, {101, 0}, {200, 50}, CLIP_INVISIBLE, {}, {}},
        {"both below", box, {-5, -1}, {105, -3}, CLIP_INVISIBLE, {}, {}},
        // Left then above: the second pass brings the first point in.
        {"corner needs two passes", {0, 10, 0, 10}, {-2, 14}, {8, 4}, CLIP_CLIPPED, {2, 10}, {8, 4}},
        // Passes by the corner: no shared bit, still outside after two passes.
        {"misses the corner", {0, 10, 0, 10}, {-2, 9}, {2, 13}, CLIP_INVISIBLE, {}, {}},
        {"second point below, truncated toward zero", box, {10, 10}, {13, -10}, CLIP_CLIPPED, {10, 10}, {12, 0}},
    };
    for (const IntClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        IntPoint a = c.a, b = c.b;
        EXPECT_EQ(c.box.ClipSegment(a, b), c.result);
        if (c.result != CLIP_INVISIBLE) {
            EXPECT_EQ(a.x, c.wantA.x);
            EXPECT_EQ(a.y, c.wantA.y);
            EXPECT_EQ(b.x, c.wantB.x);
            EXPECT_EQ(b.y, c.wantB.y);
        }
        // The array form clips the same way.
        IntPoint segment[2] = {c.a, c.b};
        EXPECT_EQ(c.box.ClipSegment(segment), c.result);
    }
}

// An outcode of 0 means inside with the bounds included, and a point beyond a corner carries the
// bits of both sides. The outer probes sit one unit past a bound, as 51 against ymax 50, so an
// off-by-one comparison shows.
TEST(GeometryIntClip, OutcodeBits)
{
    const Box2i box{0, 100, 0, 50};
    EXPECT_EQ(box.Outcode({50, 25}), 0);
    EXPECT_EQ(box.Outcode({50, 51}), CLIP_ABOVE);
    EXPECT_EQ(box.Outcode({101, 25}), CLIP_RIGHT);
    EXPECT_EQ(box.Outcode({50, -1}), CLIP_BELOW);
    EXPECT_EQ(box.Outcode({-1, 25}), CLIP_LEFT);
    EXPECT_EQ(box.Outcode({-1, 51}), CLIP_LEFT | CLIP_ABOVE);
    EXPECT_EQ(box.Outcode({101, -1}), CLIP_RIGHT | CLIP_BELOW);
}

// The span INT_MAX - INT_MIN is 2^32 - 1, and signed overflow is undefined in C++, so the clipper
// has to form its differences in a wider type for these cases to hold.
TEST(GeometryIntClip, ExtremeCoordinatesStayDefined)
{
    // The diagonal across the whole int range, clipped to a small box.
    {
        IntPoint a{INT_MIN, INT_MIN}, b{INT_MAX, INT_MAX};
        EXPECT_EQ(Box2i({-100, 100, -100, 100}).ClipSegment(a, b), CLIP_CLIPPED);
        EXPECT_EQ(a.x, -100);
        EXPECT_EQ(a.y, -100);
        EXPECT_EQ(b.x, 100);
        EXPECT_EQ(b.y, 100);
    }
    // A correction of nearly 2^32 (beyond int) still lands on the segment's far end.
    {
        // The box is a single column at x = 0. Moving the first end by its full dx of 1 adds the
        // full dy, INT_MIN + (2^32 - 1) = INT_MAX, so both ends meet in one point and the result
        // is still CLIP_CLIPPED.
        IntPoint a{-1, INT_MIN}, b{0, INT_MAX};
        EXPECT_EQ(Box2i({0, 0, INT_MIN, INT_MAX}).ClipSegment(a, b), CLIP_CLIPPED);
        EXPECT_EQ(a.x, 0);
        EXPECT_EQ(a.y, INT_MAX);
    }
    // Box bounds at the int extremes: the distance to the bound does not fit an int.
    {
        IntPoint a{INT_MIN, 0}, b{INT_MAX, 0};
        EXPECT_EQ(Box2i({INT_MAX - 1, INT_MAX, -1, 1}).ClipSegment(a, b), CLIP_CLIPPED);
        EXPECT_EQ(a.x, INT_MAX - 1);
        EXPECT_EQ(b.x, INT_MAX);
        EXPECT_EQ(a.y, 0);
    }
}

// Checks what must hold for whatever segment is drawn, not particular coordinates: a known result
// code, untouched ends for CLIP_UNCHANGED, and ends inside the box for a visible segment.
TEST(GeometryIntClip, RandomSegmentsOverTheWholeRangeEndInsideOrInvisible)
{
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    std::uniform_int_distribution<int> small(-1000, 1000);
    for (int i = 0; i < 20000; ++i) {
        // Even rounds take boxes from the whole int range, odd rounds boxes within 1000 of the
        // origin, so that long segments also meet small targets.
        const bool extremeBox = (i % 2) == 0;
        int x0 = extremeBox ? any(random) : small(random), x1 = extremeBox ? any(random) : small(random);
        int y0 = extremeBox ? any(random) : small(random), y1 = extremeBox ? any(random) : small(random);
        Box2i box;
        // Sorts each axis into min and max, so the drawn corners may come in any order.
        box.SetFromPoints({x0, y0}, {x1, y1});
        const IntPoint a0{any(random), any(random)}, b0{any(random), any(random)};
        IntPoint a = a0, b = b0;
        const int result = box.ClipSegment(a, b);
        ASSERT_TRUE(result == CLIP_INVISIBLE || result == CLIP_UNCHANGED || result == CLIP_CLIPPED);
        if (result == CLIP_UNCHANGED) {
            EXPECT_TRUE(a.x == a0.x && a.y == a0.y && b.x == b0.x && b.y == b0.y);
        }
        if (result != CLIP_INVISIBLE) {
            EXPECT_EQ(box.Outcode(a), 0);
            EXPECT_EQ(box.Outcode(b), 0);
        }
    }
}

// ---- Double clipper ----

TEST(GeometryDoubleClip, ExamplesTable)
{
    struct Case {
        const char* what;
        Box2d box;
        Vec2d a, b;
        int result;
        Vec2d wantA, wantB;
    };
    const Box2d box{0, 100, 0, 50};
    const Case cases[] = {
        {"first point left", box, {-10, 25}, {50, 25}, CLIP_CLIPPED, {0, 25}, {50, 25}},
        {"both left", box, {-10, -10}, {-5, 60}, CLIP_INVISIBLE, {}, {}},
        {"inside", box, {10, 10}, {20, 20}, CLIP_UNCHANGED, {10, 10}, {20, 20}},
        {"keeps the fraction", {0, 100, 0, 5}, {0, 0}, {3, 10}, CLIP_CLIPPED, {0, 0}, {1.5, 5}},
        {"horizontal keeps y exactly", box, {50, 0.1}, {150, 0.1}, CLIP_CLIPPED, {50, 0.1}, {100, 0.1}},
        {"corner needs two passes", {0, 10, 0, 10}, {-2, 14}, {8, 4}, CLIP_CLIPPED, {2, 10}, {8, 4}},
        {"misses the corner", {0, 10, 0, 10}, {-2, 9}, {2, 13}, CLIP_INVISIBLE, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec2d a = c.a, b = c.b;
        EXPECT_EQ(c.box.ClipSegment(a, b), c.result);
        if (c.result != CLIP_INVISIBLE) {
            // Exact comparison is meant. The row with ymax 5 ends at 1.5, where the integer
            // clipper gives 2, and a horizontal segment keeps y at 0.1 because its correction is a
            // multiple of dy = 0.
            EXPECT_EQ(a.x, c.wantA.x);
            EXPECT_EQ(a.y, c.wantA.y);
            EXPECT_EQ(b.x, c.wantB.x);
            EXPECT_EQ(b.y, c.wantB.y);
        }
    }
}

// The rows hold infinities, a NaN, and finite ends whose difference of 2e308 overflows to
// infinity. The clipper must still return in these cases instead of repeating passes on values
// that do not settle.
TEST(GeometryDoubleClip, NonFiniteInputEndsWithoutFault)
{
    const Box2d box{0, 1, 0, 1};
    const Vec2d inputs[][2] = {
        {{-INFINITY, 0.5}, {INFINITY, 0.5}},
        {{NAN, 0.5}, {2.0, 0.5}},
        {{-1e308, -1e308}, {1e308, 1e308}},
    };
    for (const auto& input : inputs) {
        Vec2d a = input[0], b = input[1];
        const int result = box.ClipSegment(a, b);
        EXPECT_TRUE(result >= CLIP_INVISIBLE && result <= CLIP_CLIPPED);
    }
}

// ---- Boxes ----

TEST(GeometryBox, EmptyBox3dTakesTheFirstPointOnEveryAxis)
{
    // A new box is inverted, with min at 1e38 and max at -1e38, so the first point lies below the
    // min and above the max of each axis. Extend therefore has to test both bounds for one point;
    // stopping after the min test would leave max at -1e38.
    Box3d box;
    EXPECT_EQ(box.xmin, 1e38);
    EXPECT_EQ(box.zmax, -1e38);
    box.Extend({1.5, -2.0, 3.25});
    EXPECT_EQ(box.xmin, 1.5);
    EXPECT_EQ(box.xmax, 1.5);
    EXPECT_EQ(box.ymin, -2.0);
    EXPECT_EQ(box.ymax, -2.0);
    EXPECT_EQ(box.zmin, 3.25);
    EXPECT_EQ(box.zmax, 3.25);
    box.Extend({-1.0, 4.0, 3.0});
    EXPECT_EQ(box.xmin, -1.0);
    EXPECT_EQ(box.xmax, 1.5);
    EXPECT_EQ(box.ymax, 4.0);
    EXPECT_EQ(box.zmin, 3.0);
}

TEST(GeometryBox, Box3dClearGivesAllZerosNotTheEmptyBox)
{
    Box3d box{-1, 2, -3, 4, -5, 6};
    box.Clear();
    EXPECT_TRUE(box.xmin == 0 && box.xmax == 0 && box.ymin == 0 && box.ymax == 0 && box.zmin == 0 &&
                box.zmax == 0);
    // The origin stays in it, where the empty box would take the point alone.
    box.Extend({2.0, -1.0, 0.5});
    EXPECT_TRUE(box.xmin == 0 && box.xmax == 2 && box.ymin == -1 && box.ymax == 0 && box.zmin == 0 &&
                box.zmax == 0.5);
}

TEST(GeometryBox, Box3dSetFromPointsBoundsEveryPointOnly)
{
    struct Case {
        const char* what;
        std::vector<Vec3d> points;
        Box3d expected;
    };
    const Case cases[] = {
        {"none: the empty box", {}, Box3d{}},
        {"one point", {{1.5, -2, 3}}, Box3d{1.5, 1.5, -2, -2, 3, 3}},
        {"bounds from different points", {{1, 5, -1}, {-2, 0, 4}, {3, 2, 0}}, Box3d{-2, 3, 0, 5, -1, 4}},
        {"far apart", {{-1e300, 0, 1e-300}, {1e300, -0.0, -1e-300}}, Box3d{-1e300, 1e300, 0, 0, -1e-300, 1e-300}},
    };
    for (const Case& c : cases) {
        Box3d box{-9, 9, -9, 9, -9, 9};  // earlier contents do not count
        box.SetFromPoints(c.points);
        EXPECT_EQ(box.xmin, c.expected.xmin) << c.what;
        EXPECT_EQ(box.xmax, c.expected.xmax) << c.what;
        EXPECT_EQ(box.ymin, c.expected.ymin) << c.what;
        EXPECT_EQ(box.ymax, c.expected.ymax) << c.what;
        EXPECT_EQ(box.zmin, c.expected.zmin) << c.what;
        EXPECT_EQ(box.zmax, c.expected.zmax) << c.what;
    }
}

TEST(GeometryBox, Box2dExtendTestsBothBounds)
{
    Box2d box{1e38, -1e38, 1e38, -1e38};
    box.Extend({2.0, -3.0});
    EXPECT_EQ(box.xmin, 2.0);
    EXPECT_EQ(box.xmax, 2.0);
    EXPECT_EQ(box.ymin, -3.0);
    EXPECT_EQ(box.ymax, -3.0);
    box.ExtendByVec2f({0.5f, 7.0f});
    EXPECT_EQ(box.xmin, 0.5);
    EXPECT_EQ(box.xmax, 2.0);
    EXPECT_EQ(box.ymax, 7.0);
}

TEST(GeometryBox, SetFromPointsAndTriangleOrderTheBounds)
{
    // SetFromPoints takes its two points in any order and sorts each axis by itself: here xmin
    // comes from the second point and ymin from the first.
    Box2i bi;
    bi.SetFromPoints({5, -1}, {-3, 8});
    EXPECT_EQ(bi.xmin, -3);
    EXPECT_EQ(bi.xmax, 5);
    EXPECT_EQ(bi.ymin, -1);
    EXPECT_EQ(bi.ymax, 8);
    bi.Extend({10, -4});
    EXPECT_EQ(bi.xmax, 10);
    EXPECT_EQ(bi.ymin, -4);
    bi.Clear();
    EXPECT_TRUE(bi.xmin == 0 && bi.xmax == 0 && bi.ymin == 0 && bi.ymax == 0);

    Box2d bd;
    bd.SetFromTriangle({4, 4}, {1, 9}, {-2, 6});
    EXPECT_EQ(bd.xmin, -2);
    EXPECT_EQ(bd.xmax, 4);
    EXPECT_EQ(bd.ymin, 4);
    EXPECT_EQ(bd.ymax, 9);

    Box3f bf;
    bf.SetFromTriangle({0.1, 5, -1}, {-0.1, 2, 1}, {3, 3, 7});
    // Box3f takes double points and stores floats, so the bound to expect is -0.1f, not the double
    // -0.1.
    EXPECT_EQ(bf.xmin, -0.1f);
    EXPECT_EQ(bf.xmax, 3.0f);
    EXPECT_EQ(bf.ymin, 2.0f);
    EXPECT_EQ(bf.ymax, 5.0f);
    EXPECT_EQ(bf.zmin, -1.0f);
    EXPECT_EQ(bf.zmax, 7.0f);
    bf.Extend({0.0, 0.0, 1e-3});
    EXPECT_EQ(bf.ymin, 0.0f);
    EXPECT_EQ(bf.ymax, 5.0f);
    EXPECT_EQ(bf.zmin, -1.0f);
}

// ---- Vectors ----

TEST(GeometryVec3d, RotateAboutAxisTable)
{
    // The axis need not have unit length: {0, 0, 2} must turn {1, 0, 0} without doubling it. A
    // zero axis has no direction to turn about, and a part perpendicular to the axis as small as
    // 5e-7 is left where it is instead of moving to y.
    struct Case {
        const char* what;
        Vec3d v, axis;
        double angle;
        Vec3d want;
    };
    const Case cases[] = {
        {"quarter turn about an unnormalised z axis", {1, 0, 0}, {0, 0, 2}, QUARTER_TURN, {0, 1, 0}},
        {"parallel to the axis stays", {0, 0, 5}, {0, 0, 2}, QUARTER_TURN, {0, 0, 5}},
        {"zero axis leaves the vector", {1, 2, 3}, {0, 0, 0}, 1.0, {1, 2, 3}},
        {"tiny perpendicular part stays", {5e-7, 0, 1}, {0, 0, 1}, QUARTER_TURN, {5e-7, 0, 1}},
        {"about x, right-handed", {0, 1, 0}, {1, 0, 0}, QUARTER_TURN, {0, 0, 1}},
        {"about y, right-handed", {0, 0, 1}, {0, 3, 0}, QUARTER_TURN, {1, 0, 0}},
        {"half turn keeps the axial part", {1, 0, 4}, {0, 0, -1}, 2 * QUARTER_TURN, {-1, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec3d v = c.v;
        v.RotateAboutAxis(c.axis.x, c.axis.y, c.axis.z, c.angle);
        ExpectVec(v, c.want.x, c.want.y, c.want.z);
    }
}

TEST(GeometryVec3d, RotateAboutAxisMatchesRodrigues)
{
    std::mt19937 random(7u);
    std::uniform_real_distribution<double> value(-5.0, 5.0);
    for (int i = 0; i < 200; ++i) {
        const Vec3d v(value(random), value(random), value(random));
        Vec3d k(value(random), value(random), value(random));
        const double angle = value(random);
        Vec3d rotated = v;
        // The method gets the raw axis, while the formula below needs a unit one, so k is
        // normalised after this call. The match then also shows that the method accounts for the
        // axis length itself.
        rotated.RotateAboutAxis(k, angle);
        k.Normalize();
        // v cos + (k x v) sin + k (k . v)(1 - cos)
        Vec3d kxv;
        kxv.SetCross(k, v);
        const double c = std::cos(angle), s = std::sin(angle), kv = k.Dot(v);
        ExpectVec(rotated, v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
                  v.z * c + kxv.z * s + k.z * kv * (1 - c), 1e-9);
    }
}

TEST(GeometryVec3d, PlainOperations)
{
    // SetDifference is b - a, in both forms.
    const Vec3f a{1.0f, 2.0f, 3.0f}, b{0.5f, 4.0f, -1.0f};
    Vec3d d;
    d.SetDifference(a, b);
    ExpectVec(d, -0.5, 2.0, -4.0, 0.0);
    ExpectVec(Vec3d(a, b), -0.5, 2.0, -4.0, 0.0);

    Vec3d widened;
    widened.SetFromVec3f(Vec3f{0.1f, 0.0f, 0.0f});
    EXPECT_EQ(widened.x, static_cast<double>(0.1f));

    Vec3d x(1, 0, 0), y(0, 1, 0);
    Vec3d z;
    z.SetCross(x, y);
    ExpectVec(z, 0, 0, 1, 0.0);
    x.CrossWith(y);
    ExpectVec(x, 0, 0, 1, 0.0);
    Vec3d self(1, 2, 3);
    // The method must read both operands before it stores: y is 3 * 4 - 1 * 6 = 6, but with x
    // already replaced by -3 it would become 12 + 18 = 30.
    self.SetCross(self, Vec3d(4, 5, 6)); // an operand may be the result
    ExpectVec(self, -3, 6, -3, 0.0);

    const Vec3d v(1, -2, 2);
    EXPECT_EQ(v.Dot(Vec3d(3, 1, 1)), 3.0);
    EXPECT_EQ(v.LengthSquared(), 9.0);
    Vec3d out;
    v.Negated(out);
    ExpectVec(out, -1, 2, -2, 0.0);
    v.Scaled(out, 2.0);
    ExpectVec(out, 2, -4, 4, 0.0);
    Vec3d unit = v;
    unit.Normalize();
    ExpectVec(unit, 1.0 / 3, -2.0 / 3, 2.0 / 3);

    Vec3f f;
    f.Set(0.1, 2.0, -3.5);
    EXPECT_EQ(f.x, 0.1f);
    EXPECT_EQ(f.z, -3.5f);
}

TEST(GeometryVec, ZeroVectorsStayZeroWhenNormalised)
{
    // A default vector is zero. Dividing it by its length would give 0 / 0 = NaN, so Normalize has
    // to leave it alone.
    Vec3d v3;
    v3.Normalize();
    ExpectVec(v3, 0, 0, 0, 0.0);
    EXPECT_FALSE(std::isnan(v3.x));
    Vec2d v2;
    v2.Normalize();
    EXPECT_EQ(v2.x, 0.0);
    EXPECT_EQ(v2.y, 0.0);
    Vec2d w{3, -4};
    w.Normalize();
    EXPECT_DOUBLE_EQ(w.x, 0.6);
    EXPECT_DOUBLE_EQ(w.y, -0.8);
}

TEST(GeometryVec, NormaliseBeyondTheRangeOfTheSquares)
{
    // Squares that overflow (beyond about 1e154) or sink below the smallest
    // normal double once gave zero or infinite vectors.
    struct Case {
        double x, y, z;
        double wantX, wantY, wantZ;
    };
    const double h = std::sqrt(0.5);
    const double third = 1 / std::sqrt(3.0);
    const Case cases[] = {
        {1e200, 1e200, 0, h, h, 0},
        {-1e300, 0, 0, -1, 0, 0},
        {1.7e308, 1.7e308, 1.7e308, third, third, third},
        {1e-200, 0, 0, 1, 0, 0},
        {0, -1e-160, 1e-160, 0, -h, h},
        {4.9e-324, 0, 0, 1, 0, 0},
        {3e-320, 4e-320, 0, 0.6, 0.8, 0},
    };
    // 3e-320 and 4e-320 are stored as 6072 and 8096 steps of the smallest double, an exact ratio
    // of 3 to 4, so 0.6 and 0.8 hold to 1e-15 even though so few digits are left.
    for (const Case& c : cases) {
        Vec3d v(c.x, c.y, c.z);
        v.Normalize();
        ExpectVec(v, c.wantX, c.wantY, c.wantZ, 1e-15);
        Vec2d w{c.x, c.y};
        w.Normalize();
        // Rows with z = 0 serve for Vec2d too; in the others x and y alone have a different
        // length.
        if (c.z == 0) {
            EXPECT_NEAR(w.x, c.wantX, 1e-15) << c.x;
            EXPECT_NEAR(w.y, c.wantY, 1e-15) << c.y;
        }
    }
    // Infinite and NaN components keep what they gave.
    Vec3d infinite(INFINITY, 1, 0);
    // The length is infinite, so the factor 1 / length is 0: infinity * 0 gives NaN and 1 * 0
    // gives 0.
    infinite.Normalize();
    EXPECT_TRUE(std::isnan(infinite.x));
    EXPECT_EQ(infinite.y, 0.0);
}

TEST(GeometryVec, NormaliseKeepsEveryBitOfOrdinaryVectors)
{
    // The plain formulas, for vectors whose squares stay in range, from
    // 1e-150 to 1e150.
    std::mt19937_64 random(41);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-150, 150);
    for (int n = 0; n < 200000; ++n) {
        const double scale = std::pow(10.0, exponent(random));
        const double x = unit(random) * scale, y = unit(random) * scale, z = n % 3 ? unit(random) * scale : 0.0;
        Vec3d v(x, y, z);
        v.Normalize();
        // The two types round differently: Vec3d multiplies by the reciprocal of the length, Vec2d
        // divides by the length. Swapping one form for the other can change last bits and fail the
        // exact comparison.
        const double factor = 1.0 / std::sqrt(x * x + y * y + z * z);
        ASSERT_TRUE(v.x == x * factor && v.y == y * factor && v.z == z * factor) << x << " " << y << " " << z;
        Vec2d w{x, y};
        w.Normalize();
        const double length = std::sqrt(x * x + y * y);
        ASSERT_TRUE(w.x == x / length && w.y == y / length) << x << " " << y;
    }
}

// The sine comes first in the argument list. Rotate(1, 0) is a quarter turn taking (1, 0) to (0,
// 1); read the other way round it would be no turn at all.
TEST(GeometryVec, Vec2dRotateTakesSineThenCosine)
{
    Vec2d v{1, 0};
    v.Rotate(1.0, 0.0);
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 1.0);
    v.Rotate(std::sin(QUARTER_TURN / 2), std::cos(QUARTER_TURN / 2));
    EXPECT_NEAR(v.x, -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(v.y, std::sqrt(0.5), 1e-15);

    IntPoint p{1, 2}, q;
    q.Assign(p);
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(q.y, 2);
}

} // namespace
