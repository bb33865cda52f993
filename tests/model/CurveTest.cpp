/*
 * Checks how ellipse and straight curves evaluate points, tangents, normals and nearest
 * parameters, and how they turn into polylines. An angular step, taken from a setting in degrees
 * and a chord tolerance, decides how many segments an ellipse gets; a polyline has one point more
 * than it has segments. The tests cover ranges given as angles or as two end points, in both
 * directions, then broken angles and degenerate axes, where point counts and counted work must
 * stay bounded. Straight curves give two points whatever the tolerance or direction. The last test
 * passes a circle on to PolygonData as a polygon and as a polyline.
 */
#include "model/Curve.h"

#include <gtest/gtest.h>

#include <numbers>
#include <cmath>
#include <limits>
#include <vector>

#include "model/EllipseCurve.h"
#include "model/GeometryChecks.h"
#include "model/ModelTestSupport.h"
#include "model/PolygonData.h"
#include "model/StraightCurve.h"
#include "model/WorkScope.h"

namespace {

using modeltest::DEFAULT_STEP;

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE_VALUE = std::numeric_limits<double>::infinity();


// A circle of radius 1 about +Z at the origin.
EllipseCurve UnitCircle(double start = -std::numbers::pi, double end = std::numbers::pi)
{
    EllipseCurve circle;
    circle.Set(Vec3d(0, 0, 0), Vec3d(0, 0, 1), Vec3d(1, 0, 0), 1.0);
    // The angle range is not among the arguments of Set, so it is assigned separately.
    // TessellateRange takes its own angles; Tessellate uses these.
    circle.startAngle = start;
    circle.endAngle = end;
    return circle;
}

// A VRML cylinder's cap: radius r about +Y at height y.
EllipseCurve CylinderCap(double r, double y)
{
    EllipseCurve cap;
    // With the major axis along +Z and the normal along +Y, angle 0 points to +Z and pi / 2 to +X.
    cap.Set(Vec3d(0, y, 0), Vec3d(0, 1, 0), Vec3d(0, 0, r), 1.0);
    cap.startAngle = -std::numbers::pi;
    cap.endAngle = std::numbers::pi;
    return cap;
}

Vec3d At(const Curve& curve, double t)
{
    Vec3d p;
    curve.PointAt(p, t);
    return p;
}

double Distance(const Vec3d& a, const Vec3d& b)
{
    return std::sqrt(Vec3d(a.x - b.x, a.y - b.y, a.z - b.z).LengthSquared());
}

// ---- Angular step ----

TEST(CurveAngularStep, SettingAndChordTolerance)
{
    struct Case {
        const char* what;
        double tolerance;
        double radius;
        double step;
    };
    // The setting is in degrees but AngularStep returns radians, so 10 degrees is expected as
    // about 0.1745.
    const double tenDegrees = 10.0 * 0.017453292519943295;
    // The chord tolerance limits the step to 2 * acos(1 - tolerance / radius). For 0.01 on radius
    // 10 that is 2 * acos(0.999) = 0.08945, finer than the setting. For 0.05 it is about 0.2001,
    // coarser than 0.1745, so the setting stays. With 1e-9 on 1e300 the ratio vanishes next to 1
    // and the step would be 0, which the floor prevents.
    const Case cases[] = {
        {"tolerance 0 gives the setting", 0.0, 10.0, tenDegrees},
        {"a chord error above the setting's own refines the step", 0.01, 10.0, 0.0894502},
        {"a coarser tolerance keeps the setting", 0.05, 10.0, tenDegrees},
        {"a negative tolerance counts as none", -1.0, 10.0, tenDegrees},
        {"below 1e-9 counts as none", 1e-10, 10.0, tenDegrees},
        {"a negative radius never refines", 0.01, -10.0, tenDegrees},
        {"a NaN radius never refines", 0.01, NOT_A_NUMBER, tenDegrees},
        {"a tolerance far below the radius stops at the floor", 1e-9, 1e300, MIN_ANGULAR_STEP},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AngularStep(c.tolerance, c.radius, DEFAULT_STEP), c.step, 1e-7) << c.what;
}

TEST(CurveAngularStep, FollowsTheSettingWithAFloor)
{
    EXPECT_DOUBLE_EQ(AngularStep(0.0, 1.0, 45.0), std::numbers::pi / 4);
    // A zero, negative or NaN setting falls to the floor instead of dividing the range by a
    // useless step. On a full turn the floor gives 1024 segments, which bounds the size of a
    // polyline.
    for (double broken : {0.0, -10.0, NOT_A_NUMBER}) {
        EXPECT_EQ(AngularStep(0.0, 1.0, broken), MIN_ANGULAR_STEP) << broken;
        DynArray<Vec3d> points;
        UnitCircle().Tessellate(points, 0.0, false, broken);
        EXPECT_EQ(points.Count(), 1025) << broken;
    }
}

// ---- Ellipse tessellation ----

TEST(CurveEllipseTessellation, SegmentCounts)
{
    struct Case {
        const char* what;
        double t0, t1;
        bool reversed;
        int segments;
    };
    // The segment count is the swept angle divided by 10 degrees. From 0 to pi / 2 forward is 90
    // degrees and 9 segments; reversed it sweeps 270 degrees and takes 27. Equal angles mean a
    // full turn. From -pi backward, pi is met one turn lower, at -pi itself, so the span is zero
    // and a single segment is left. Extra whole turns are dropped.
    const Case cases[] = {
        {"t0 = t1 is the full turn", 0.0, 0.0, false, 36},
        {"t0 = t1 elsewhere", 2.5, 2.5, false, 36},
        {"-pi .. pi", -std::numbers::pi, std::numbers::pi, false, 36},
        {"-pi .. pi reversed loses the turn: one segment", -std::numbers::pi, std::numbers::pi, true, 1},
        {"pi .. -pi reversed", std::numbers::pi, -std::numbers::pi, true, 36},
        {"a quarter forward", 0.0, std::numbers::pi / 2, false, 9},
        {"a quarter reversed goes the long way", 0.0, std::numbers::pi / 2, true, 27},
        {"a backward range forward is the complement", std::numbers::pi / 2, 0.0, false, 27},
        {"exactly two turns", 0.0, 4 * std::numbers::pi, false, 36},
        {"two turns reversed", 4 * std::numbers::pi, 0.0, true, 36},
        {"one and a quarter turns become a quarter", 0.0, 2 * std::numbers::pi + std::numbers::pi / 2, false, 9},
    };
    for (const Case& c : cases) {
        DynArray<Vec3d> points;
        const EllipseCurve circle = UnitCircle();
        circle.TessellateRange(points, c.t0, c.t1, 0.0, c.reversed, DEFAULT_STEP);
        ASSERT_EQ(points.Count(), c.segments + 1) << c.what;
        // Both ends are compared without a tolerance against the angles the caller passed, even
        // when the range was shifted or lost whole turns on the way.
        EXPECT_VEC_EQ(points[0], At(circle, c.t0));
        EXPECT_VEC_EQ(points[c.segments], At(circle, c.t1));
    }
}

TEST(CurveEllipseTessellation, RunsThroughTheRightAngles)
{
    const EllipseCurve circle = UnitCircle();
    DynArray<Vec3d> points;
    circle.TessellateRange(points, 0.0, 0.0, 0.0, false, DEFAULT_STEP);
    ASSERT_EQ(points.Count(), 37);
    EXPECT_VEC_EQ(points[36], points[0]);
    EXPECT_VEC_NEAR(points[9], At(circle, std::numbers::pi / 2), 1e-12);  // counter-clockwise about the normal

    // The same array is reused and its count drops from 37 to 2, so each call has to replace the
    // contents and not append to them.
    circle.TessellateRange(points, -std::numbers::pi, std::numbers::pi, 0.0, true, DEFAULT_STEP);
    ASSERT_EQ(points.Count(), 2);
    EXPECT_VEC_NEAR(points[0], points[1], 1e-12);

    circle.TessellateRange(points, 0.0, std::numbers::pi / 2, 0.0, true, DEFAULT_STEP);
    ASSERT_EQ(points.Count(), 28);
    // Going backward from 0 in steps of 10 degrees, point 9 is at -90, point 18 at -180 and point
    // 27 at -270 degrees, which is pi / 2 again.
    EXPECT_VEC_NEAR(points[9], At(circle, -std::numbers::pi / 2), 1e-12);
    EXPECT_VEC_NEAR(points[18], At(circle, -std::numbers::pi), 1e-12);
    EXPECT_VEC_EQ(points[27], At(circle, std::numbers::pi / 2));

    // The curve's own range with Tessellate.
    EllipseCurve arc = UnitCircle(0.0, std::numbers::pi);
    arc.Tessellate(points, 0.0, false, DEFAULT_STEP);
    EXPECT_EQ(points.Count(), 19);
    EXPECT_VEC_EQ(points[18], At(arc, std::numbers::pi));
}

TEST(CurveEllipseTessellation, ChordToleranceOnAMajorAxisOfTen)
{
    EllipseCurve ellipse;
    // The major axis of 10 sets the chord error, not the minor axis of 5. Tolerance 0.01 gives a
    // step of 0.08945, and 2 pi / 0.08945 = 70.2 rounds up to 71 segments, so 72 points. Radius 5
    // would have given only 50 segments.
    ellipse.Set(Vec3d(1, 2, 3), Vec3d(0, 0, 1), Vec3d(10, 0, 0), 0.5);
    DynArray<Vec3d> points;
    ellipse.TessellateRange(points, 0.0, 0.0, 0.01, false, DEFAULT_STEP);
    EXPECT_EQ(points.Count(), 72);
    ellipse.TessellateRange(points, 0.0, 0.0, 0.05, false, DEFAULT_STEP);
    EXPECT_EQ(points.Count(), 37);
    ellipse.TessellateRange(points, 0.0, 0.0, -1.0, false, DEFAULT_STEP);
    EXPECT_EQ(points.Count(), 37);
}

TEST(CurveEllipseTessellation, StepSetting)
{
    DynArray<Vec3d> points;
    UnitCircle().Tessellate(points, 0.0, false, 45.0);
    EXPECT_EQ(points.Count(), 9);
}

TEST(CurveEllipseTessellation, BetweenTwoPointsEndsExactlyAtThem)
{
    const EllipseCurve circle = CylinderCap(2.0, 1.0);
    // Points a little off the circle: the ends are theirs, not the circle's.
    const Vec3d p0(0.01, 1.001, 2.02), p1(2.03, 0.999, 0.0);
    for (bool reversed : {false, true}) {
        DynArray<Vec3d> points;
        circle.TessellateBetween(points, p0, p1, 0.0, reversed, DEFAULT_STEP);
        ASSERT_GE(points.Count(), 2);
        EXPECT_VEC_EQ(points[0], p0);
        EXPECT_VEC_EQ(points[points.Count() - 1], p1);
        // About a quarter one way, three quarters the other.
        EXPECT_EQ(points.Count(), reversed ? 29 : 10) << reversed;
    }
}

TEST(CurveEllipseTessellation, BadAnglesGiveBoundedPolylines)
{
    struct Case {
        const char* what;
        double t0, t1;
    };
    // Removing whole turns one at a time from 1e12 would take some 1.6e11 rounds, so such an angle
    // has to be reduced in one go. NaN and infinity cannot be reduced at all and still have to
    // give a short polyline.
    const Case cases[] = {
        {"NaN start", NOT_A_NUMBER, 1.0},         {"NaN end", 0.0, NOT_A_NUMBER},           {"infinite end", 0.0, INFINITE_VALUE},
        {"minus infinity", -INFINITE_VALUE, 0.0},   {"both infinite", INFINITE_VALUE, INFINITE_VALUE},     {"1e12", 0.0, 1e12},
        {"-1e12", 0.0, -1e12},           {"1e12 both", 1e12, 1e12},       {"1e12 apart", -1e12, 1e12},
        {"end = start + 2 pi * 1000", 1.0, 1.0 + 2000 * std::numbers::pi},
        {"end = start - 2 pi * 1000", 1.0, 1.0 - 2000 * std::numbers::pi},
        {"end = start - 2 pi * 3", 0.5, 0.5 - 6 * std::numbers::pi},
        {"just beyond a backward turn", 0.0, -2 * std::numbers::pi - 0.3},
    };
    const EllipseCurve circle = UnitCircle();
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            const modeltest::WorkScope work;
            DynArray<Vec3d> points;
            circle.TessellateRange(points, c.t0, c.t1, 0.0, reversed, DEFAULT_STEP);
            ASSERT_GE(points.Count(), 2) << c.what;
            // A full turn at 10 degrees has 37 points; the limit leaves room for one more segment
            // from rounding.
            ASSERT_LE(points.Count(), 38) << c.what;
            // An end point is checked only where its own angle is finite. The start is checked
            // only when both angles are, because a broken end may also spoil the start.
            if (std::isfinite(c.t1))
                EXPECT_VEC_EQ(points[points.Count() - 1], At(circle, c.t1));
            if (std::isfinite(c.t0) && std::isfinite(c.t1)) {
                EXPECT_VEC_EQ(points[0], At(circle, c.t0));
                for (const Vec3d& p : points)
                    EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0, 1e-9) << c.what;
            }
            EXPECT_LE(work.Steps(), 2 * points.Count()) << c.what;  // one step a point
        }
    }
}

TEST(CurveEllipseTessellation, WholeTurnsInEitherDirection)
{
    // start = end +- 2 pi k: the full turn either way, never a sliver.
    const EllipseCurve circle = UnitCircle();
    for (int k = 1; k <= 4; ++k) {
        for (double sign : {1.0, -1.0}) {
            for (bool reversed : {false, true}) {
                DynArray<Vec3d> points;
                circle.TessellateRange(points, 0.25, 0.25 + sign * 2 * std::numbers::pi * k, 0.0, reversed, DEFAULT_STEP);
                // The range runs against the direction when the end is higher but the curve is
                // reversed, or lower but the curve runs forward. With k = 1, shifting the end by
                // one turn then lands on the start and leaves one segment, so 2 points. From k = 2
                // on, a full turn of 36 segments is expected.
                const bool againstDirection = (sign > 0) == reversed;
                // Only a single backward turn keeps the lone segment the range adjustment gives.
                const int expected = againstDirection && k == 1 ? 2 : 37;
                EXPECT_EQ(points.Count(), expected) << k << " " << sign << " " << reversed;
            }
        }
    }
}

TEST(CurveEllipseTessellation, DegenerateEllipses)
{
    struct Case {
        const char* what;
        Vec3d centre;
        Vec3d major;
        double ratio;
    };
    const Case cases[] = {
        {"zero major axis", Vec3d(1, 2, 3), Vec3d(0, 0, 0), 1.0},
        {"ratio 0", Vec3d(0, 0, 0), Vec3d(2, 0, 0), 0.0},
        {"ratio 1e300", Vec3d(0, 0, 0), Vec3d(2, 0, 0), 1e300},
        {"NaN centre", Vec3d(NOT_A_NUMBER, 0, 0), Vec3d(2, 0, 0), 1.0},
        {"NaN major axis", Vec3d(0, 0, 0), Vec3d(NOT_A_NUMBER, 0, 0), 1.0},
        {"huge major axis", Vec3d(0, 0, 0), Vec3d(1e300, 0, 0), 1.0},
    };
    const Vec3d probes[] = {{0, 0, 0}, {1, 1, 0}, {NOT_A_NUMBER, 0, 0}, {INFINITE_VALUE, 0, 0}, {-INFINITE_VALUE, INFINITE_VALUE, 0}, {1e300, 1e300, 0}};
    for (const Case& c : cases) {
        const modeltest::WorkScope work;
        EllipseCurve ellipse;
        ellipse.Set(c.centre, Vec3d(0, 0, 1), c.major, c.ratio);
        DynArray<Vec3d> points;
        ellipse.TessellateRange(points, -std::numbers::pi, std::numbers::pi, 0.0, false, DEFAULT_STEP);
        // With tolerance 0 the axes play no part in the segment count, so even a NaN or huge axis
        // gives the 36 segments of a full turn.
        EXPECT_EQ(points.Count(), 37) << c.what;
        int produced = points.Count();
        ellipse.TessellateRange(points, 0.0, 0.0, 0.01, false, DEFAULT_STEP);  // a tolerance on a degenerate radius
        EXPECT_GE(points.Count(), 2) << c.what;
        // The axis of 1e300 drives the step down to its floor, about 1024 segments. The limit
        // again leaves room for one more.
        EXPECT_LE(points.Count(), 1026) << c.what;
        produced += points.Count();
        int searches = 0;
        for (const Vec3d& probe : probes) {
            (void)ellipse.ParameterOf(probe);  // must come back, whatever it finds
            ellipse.TessellateBetween(points, probe, Vec3d(0, 1, 0), 0.0, false, DEFAULT_STEP);
            EXPECT_GE(points.Count(), 2);
            produced += points.Count();
            // Three searches a probe: the direct ParameterOf call above, and one for each end
            // point given to TessellateBetween.
            searches += 3;
        }
        // One step a point, and each point search within its own refinement cap.
        EXPECT_LE(work.Steps(), 2 * produced + 100 * searches) << c.what;
    }

    // The centre of a zero-major ellipse stays the one point of it.
    EllipseCurve point;
    point.Set(Vec3d(1, 2, 3), Vec3d(0, 0, 1), Vec3d(0, 0, 0), 1.0);
    // With both axes zero, all angles are equally near, so the result is a matter of convention.
    // The expected value is pi here, while the centre of a real circle, also equally far from all
    // its points, gives 0.
    EXPECT_EQ(point.ParameterOf(Vec3d(5, 5, 5)), std::numbers::pi);
}

// ---- Ellipse geometry ----

TEST(CurveEllipse, SetComputesTheMinorAxis)
{
    EllipseCurve e;
    // Set returns the curve itself, so calls can be chained. The minor axis is the cross product
    // of normal and major axis times the ratio: Z x (2, 0, 0) * 0.5 = (0, 1, 0).
    EXPECT_EQ(&e.Set(Vec3d(0, 0, 0), Vec3d(0, 0, 1), Vec3d(2, 0, 0), 0.5), &e);
    EXPECT_VEC_EQ(e.minorAxis, Vec3d(0, 1, 0));
    EXPECT_EQ(e.kind, CURVE_ELLIPSE);
    // A ratio above 1 is kept as given, so the minor axis may be the longer one: Y x (0, 0, 3) * 2
    // = (6, 0, 0).
    e.Set(Vec3d(1, 1, 1), Vec3d(0, 1, 0), Vec3d(0, 0, 3), 2.0);
    EXPECT_VEC_EQ(e.minorAxis, Vec3d(6, 0, 0));
}

TEST(CurveEllipse, PointTangentNormal)
{
    EllipseCurve e;
    e.Set(Vec3d(1, 2, 3), Vec3d(0, 0, 1), Vec3d(2, 0, 0), 0.5);  // minor (0, 1, 0)
    EXPECT_VEC_NEAR(At(e, std::numbers::pi / 2), Vec3d(1, 3, 3), 1e-15);
    Vec3d v;
    // The tangent is the plain derivative and keeps its length, 1 at angle 0 and 2 at pi / 2 on
    // this ellipse. NormalAt returns a unit vector.
    e.TangentAt(v, 0.0);
    EXPECT_VEC_NEAR(v, Vec3d(0, 1, 0), 1e-15);
    e.TangentAt(v, std::numbers::pi / 2);
    EXPECT_VEC_NEAR(v, Vec3d(-2, 0, 0), 1e-15);
    // Outward in the plane: at angle 0 along +X, at pi/2 along +Y.
    e.NormalAt(v, 0.0);
    EXPECT_VEC_NEAR(v, Vec3d(1, 0, 0), 1e-15);
    e.NormalAt(v, std::numbers::pi / 2);
    EXPECT_VEC_NEAR(v, Vec3d(0, 1, 0), 1e-15);
    // Perpendicular to the tangent on a real ellipse.
    for (double t : {0.3, 1.1, 2.5, -2.0}) {
        Vec3d tangent, normal;
        e.TangentAt(tangent, t);
        e.NormalAt(normal, t);
        EXPECT_NEAR(tangent.Dot(normal), 0.0, 1e-12) << t;
        EXPECT_NEAR(normal.LengthSquared(), 1.0, 1e-12) << t;
    }
    EllipseCurve flat;
    flat.Set(Vec3d(0, 0, 0), Vec3d(0, 0, 1), Vec3d(0, 0, 0), 1.0);
    // With no axes there is no direction to normalize, and the result must be the zero vector, not
    // NaN.
    flat.NormalAt(v, 1.0);
    EXPECT_VEC_EQ(v, Vec3d(0, 0, 0));
}

TEST(CurveEllipse, ParameterOfFindsTheNearestAngle)
{
    const EllipseCurve circle = UnitCircle();
    EXPECT_EQ(circle.ParameterOf(Vec3d(0, 0, 0)), 0.0);
    EXPECT_NEAR(circle.ParameterOf(At(circle, 1.0)), 1.0, 1e-6);

    EllipseCurve tilted;
    // The ratio of 0.4 makes the axes 3 and 1.2, so the angle cannot simply be read off a circle.
    tilted.Set(Vec3d(1, -2, 0.5), Vec3d(0, 1, 0), Vec3d(0, 0, 3), 0.4);
    for (double t : {0.0, 0.5, 1.0, 2.0, 3.0, -0.7, -2.9}) {
        EXPECT_NEAR(tilted.ParameterOf(At(tilted, t)), t, 1e-6) << t;
        // Off the curve along the in-plane normal the answer stays.
        Vec3d n;
        tilted.NormalAt(n, t);
        const Vec3d p = At(tilted, t);
        // This needs a true nearest-point search. Dividing the coordinates by the axes and taking
        // the arctangent works on the curve, but for t = 1 the shifted point would give about
        // 1.034. The wider tolerance of 1e-5 applies to these shifted points only.
        EXPECT_NEAR(tilted.ParameterOf(Vec3d(p.x + 0.1 * n.x, p.y + 0.1 * n.y, p.z + 0.1 * n.z)), t, 1e-5) << t;
    }
}

// ---- Straight curves ----

TEST(CurveStraight, SetFromPoints)
{
    StraightCurve line;
    EXPECT_EQ(line.kind, CURVE_STRAIGHT);
    // The direction is a unit vector, so the parameter is a distance from the first point: sqrt(9
    // + 16) = 5 at the end.
    line.SetFromPoints(Vec3d(0, 0, 0), Vec3d(0, 3, 4));
    EXPECT_EQ(line.length, 5.0);
    EXPECT_VEC_EQ(line.direction, Vec3d(0, 0.6, 0.8));
    EXPECT_EQ(line.StartParameter(), 0.0);
    EXPECT_EQ(line.EndParameter(), 5.0);

    // Two equal points: no direction, and no NaN in it.
    line.SetFromPoints(Vec3d(1, 2, 3), Vec3d(1, 2, 3));
    EXPECT_EQ(line.length, 0.0);
    EXPECT_VEC_EQ(line.direction, Vec3d(0, 0, 0));
    EXPECT_VEC_EQ(line.root, Vec3d(1, 2, 3));
}

TEST(CurveStraight, OperationsAndPolylines)
{
    StraightCurve line;
    line.SetFromPoints(Vec3d(1, 1, 0), Vec3d(4, 5, 0));
    // The parameter is the projection onto the direction (0.6, 0.8, 0). From the root the point is
    // (3, 4, 7) away, and 3 * 0.6 + 4 * 0.8 = 5; the offset in z does not count.
    EXPECT_DOUBLE_EQ(line.ParameterOf(Vec3d(4, 5, 7)), 5.0);
    EXPECT_DOUBLE_EQ(line.ParameterOf(Vec3d(-2, -3, 0)), -5.0);  // not clamped
    EXPECT_VEC_NEAR(At(line, 2.5), Vec3d(2.5, 3, 0), 1e-15);
    Vec3d v;
    line.TangentAt(v, 99.0);
    EXPECT_VEC_EQ(v, line.direction);
    // NormalAt reads v as a reference vector before overwriting it, so v must be set again before
    // the next call. The result is reference x direction at unit length: (0, 0, 2) x (0.6, 0.8, 0)
    // = (-1.6, 1.2, 0), normalized to (-0.8, 0.6, 0).
    v.Set(0, 0, 2);  // reference vector
    line.NormalAt(v, 0.0);
    EXPECT_VEC_NEAR(v, Vec3d(-0.8, 0.6, 0), 1e-15);
    v.Set(0.6, 0.8, 0);  // parallel: zero stays zero
    line.NormalAt(v, 0.0);
    EXPECT_VEC_NEAR(v, Vec3d(0, 0, 0), 1e-15);

    DynArray<Vec3d> points;
    // The reversed flag does not swap the two points: the first stays at the start of the range,
    // or at p0, in both passes.
    for (bool reversed : {false, true}) {
        line.TessellateRange(points, 0.0, 5.0, 0.01, reversed, DEFAULT_STEP);
        ASSERT_EQ(points.Count(), 2);
        EXPECT_VEC_EQ(points[0], At(line, 0.0));
        EXPECT_VEC_EQ(points[1], At(line, 5.0));
        line.Tessellate(points, 0.0, reversed, DEFAULT_STEP);
        ASSERT_EQ(points.Count(), 2);
        EXPECT_VEC_EQ(points[0], line.root);
        EXPECT_VEC_EQ(points[1], At(line, line.length));
        // Neither point is on the line, yet both come back unchanged. Between two given points the
        // polyline takes them as they are, without projecting them.
        const Vec3d p0(9, 9, 9), p1(-1, 0, 1);
        line.TessellateBetween(points, p0, p1, 0.0, reversed, DEFAULT_STEP);
        ASSERT_EQ(points.Count(), 2);
        EXPECT_VEC_EQ(points[0], p0);
        EXPECT_VEC_EQ(points[1], p1);
    }
}

// ---- Into the model ----

TEST(CurveIntoModel, CylinderCapAsPolygonAndPolyline)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    const EllipseCurve cap = CylinderCap(1.0, 1.0);
    model.AddCurvePolygon(cap, 0, false);
    ModelObject& object = *model.currentObject;
    // The polygon drops the closing point that repeats the first, leaving 36 of 37 vertices, which
    // 36 - 2 = 34 triangles fill.
    EXPECT_EQ(object.vertexCount, 36);
    EXPECT_EQ(object.triangleCount, 34);
    // The cap faces +Y, along the circle's normal.
    for (int i = 0; i < object.triangleCount; ++i) {
        Vec3d n;
        object.TriangleNormal(n, object.triangles[i]);
        EXPECT_GT(n.y, 0.99) << i;
    }

    model.AddCurve(cap, 0, false);
    ASSERT_EQ(object.lineCount, 1);
    // The polyline keeps its closing point and adds 37 vertices of its own, sharing none with the
    // polygon. Its first and last points are therefore separate vertices at the same place.
    EXPECT_EQ(object.lines[0].pointCount, 37);
    EXPECT_EQ(object.vertexCount, 36 + 37);
    const Vec3d first = object.vertices[object.lines[0].points[0]];
    const Vec3d last = object.vertices[object.lines[0].points[36]];
    EXPECT_LT(Distance(first, last), 1e-12);
}

} // namespace
