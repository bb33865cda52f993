/*
 * Checks the 3D and 2D affine transforms by what they do to points and to their own fields. A
 * transform is held as a translation t followed by the images X, Y and, in 3D, Z of the axes, and
 * a point maps to t + x*X + y*Y + z*Z. In 3D, rotating, scaling and composing change the receiver
 * so that the new step acts after what it already holds, which the tests confirm by mapping points
 * in separate steps. Comparisons that read a matrix as a flat row of doubles rest on the layout
 * that the first test pins.
 */
#include "model/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>

#include "model/GeometryChecks.h"

namespace {

constexpr double QUARTER_TURN = 1.5707963267948966;

using geometrytest::ExpectVec;

// Copies both matrices into arrays to compare them by index; fields 0 to 2 are t, 3 to 5 are X,
// and so on. A tolerance of 0 asks for equal values.
void ExpectMatrix(const Matrix3x4& m, const Matrix3x4& want, double tolerance)
{
    double got[12], expected[12];
    std::memcpy(got, &m, sizeof got);
    std::memcpy(expected, &want, sizeof expected);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "field " << i;
}

Vec3d Mapped(const Matrix3x4& m, const Vec3d& p)
{
    Vec3d out;
    m.Apply(out, p);
    return out;
}

Matrix3x4 RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    Matrix3x4 m;
    // The order in which the three draws are evaluated is up to the compiler, so one seed can give
    // different matrices elsewhere. Tests may rely on the range of the values, not on the values.
    for (Vec3d* v : {&m.t, &m.X, &m.Y, &m.Z})
        v->Set(value(random), value(random), value(random));
    return m;
}

// X . (Y x Z), the signed volume factor of the linear part; it is 0 when the transform flattens
// space.
double Determinant(const Matrix3x4& m)
{
    Vec3d yz;
    yz.SetCross(m.Y, m.Z);
    return m.X.Dot(yz);
}

TEST(MatrixLayout, TwelveDoublesInOrder)
{
    const Matrix3x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    double fields[12];
    std::memcpy(fields, &m, sizeof fields);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(fields[i], i + 1.0);
    ExpectVec(m.t, 1, 2, 3, 0.0);
    ExpectVec(m.Z, 10, 11, 12, 0.0);

    // Starts from nines so that SetIdentity has to write all twelve fields.
    Matrix3x4 identity(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    identity.SetIdentity();
    ExpectMatrix(identity, Matrix3x4(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1), 0.0);
    ExpectMatrix(Matrix3x4(), identity, 0.0);

    const Matrix2x3 m2(1, 2, 3, 4, 5, 6);
    double fields2[6];
    std::memcpy(fields2, &m2, sizeof fields2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fields2[i], i + 1.0);
}

// Apply adds t, the two linear forms do not. In place, the source must be read before it is
// overwritten: y is 20 + 1 = 21, but with x already replaced by 8 it would be 28.
TEST(MatrixApply, PointsDirectionsAndNormals)
{
    const Matrix3x4 m(10, 20, 30, 0, 1, 0, -1, 0, 0, 0, 0, 2);
    Vec3d p(1, 2, 3);
    m.Apply(p, p); // in place
    ExpectVec(p, 10 - 2, 20 + 1, 30 + 6, 0.0);
    Vec3d d(1, 2, 3);
    m.ApplyLinear(d, d);
    ExpectVec(d, -2, 1, 6, 0.0);
    Vec3f n{1.0f, 2.0f, 3.0f};
    m.ApplyLinearVec3f(n, n);
    EXPECT_EQ(n.x, -2.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, 6.0f);
}

TEST(MatrixRotate, QuarterTurnsAboutAxesAndPivots)
{
    Matrix3x4 m;
    m.RotateZ(Vec3d(1, 0, 0), QUARTER_TURN);
    // The origin is at (-1, 0) from the pivot, turns to (0, -1) and lands on (1, -1).
    ExpectVec(Mapped(m, Vec3d(0, 0, 0)), 1, -1, 0);
    ExpectVec(Mapped(m, Vec3d(2, 0, 0)), 1, 1, 0);

    Matrix3x4 y;
    y.RotateY(Vec3d(0, 0, 0), QUARTER_TURN);
    ExpectVec(y.X, 0, 0, -1);
    ExpectVec(y.Z, 1, 0, 0);

    Matrix3x4 x;
    x.RotateX(Vec3d(0, 5, 0), QUARTER_TURN);
    ExpectVec(x.Y, 0, 0, 1);
    ExpectVec(x.Z, 0, -1, 0);
    // The origin turns about (0, 5, 0): from (0, -5) relative to the pivot to (0, 0, -5).
    ExpectVec(x.t, 0, 5, -5);
    // Along the rotation axis the translation keeps its value.
    Matrix3x4 shifted(7, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    shifted.RotateX(Vec3d(0, 0, 0), 1.0);
    EXPECT_EQ(shifted.t.x, 7.0);
}

TEST(MatrixRotate, RotationsComposeAfterTheTransform)
{
    std::mt19937 random(11u);
    for (int i = 0; i < 50; ++i) {
        const Matrix3x4 m = RandomMatrix(random);
        const Vec3d pivot(0.5, -1.5, 2.0);
        const Vec3d p(1.0, 2.0, -0.5);
        // RotateZ about a pivot equals the transform followed by that rotation.
        Matrix3x4 rotated = m;
        rotated.RotateZ(pivot, 0.7);
        Vec3d expected = Mapped(m, p);
        Vec3d rel(expected.x - pivot.x, expected.y - pivot.y, 0.0);
        // All arguments are computed before Set stores them, so the second one still reads the
        // unturned rel.x.
        rel.Set(std::cos(0.7) * rel.x - std::sin(0.7) * rel.y, std::sin(0.7) * rel.x + std::cos(0.7) * rel.y, 0.0);
        ExpectVec(Mapped(rotated, p), pivot.x + rel.x, pivot.y + rel.y, expected.z, 1e-12);

        // RotateAboutAxis about z through the origin equals RotateZ about the origin.
        Matrix3x4 byAxis = m;
        byAxis.RotateAboutAxis(0.0, 0.0, 3.0, 0.7);
        Matrix3x4 byZ = m;
        byZ.RotateZ(Vec3d(0, 0, 0), 0.7);
        ExpectMatrix(byAxis, byZ, 1e-12);
    }
}

TEST(MatrixRotate, RotateAboutAxisLeavesVectorsAlongTheAxis)
{
    Matrix3x4 m(0, 0, 4, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    m.RotateAboutAxis(Vec3d(0, 0, 1), QUARTER_TURN);
    // Parallel to the axis, so equality is exact; X and Y below pass through sine and cosine and
    // get a tolerance.
    ExpectVec(m.t, 0, 0, 4, 0.0);
    ExpectVec(m.Z, 0, 0, 1, 0.0);
    ExpectVec(m.X, 0, 1, 0);
    ExpectVec(m.Y, -1, 0, 0);
}

TEST(MatrixScale, TranslateThenScale)
{
    Matrix3x4 m(1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    // The factors also multiply the translation, so the image of the origin moves from (1, 2, 3)
    // to (2, 4, 6).
    m.Scale(Vec3d(2, 2, 2));
    ExpectVec(Mapped(m, Vec3d(0, 0, 0)), 2, 4, 6, 0.0);

    // Scale equals composing with a scaling after the transform.
    std::mt19937 random(5u);
    const Matrix3x4 base = RandomMatrix(random);
    Matrix3x4 scaled = base;
    scaled.Scale(Vec3d(2, -3, 0.5));
    Matrix3x4 composed = base;
    composed.Compose(Matrix3x4(0, 0, 0, 2, 0, 0, 0, -3, 0, 0, 0, 0.5));
    ExpectMatrix(scaled, composed, 1e-15);
}

TEST(MatrixCompose, ReceiverIsAppliedFirst)
{
    std::mt19937 random(3u);
    for (int i = 0; i < 50; ++i) {
        const Matrix3x4 first = RandomMatrix(random), second = RandomMatrix(random);
        Matrix3x4 both = first;
        both.Compose(second);
        const Vec3d p(0.3, -1.2, 2.5);
        const Vec3d expected = Mapped(second, Mapped(first, p));
        ExpectVec(Mapped(both, p), expected.x, expected.y, expected.z, 1e-12);
    }
    // Composing with itself reads the other operand before writing.
    Matrix3x4 twice(1, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2);
    // t becomes 1 * 2 + 1 = 3 and each diagonal entry 2 * 2 = 4.
    twice.Compose(twice);
    ExpectMatrix(twice, Matrix3x4(3, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4), 0.0);
}

TEST(MatrixInvert, InverseComposesToIdentity)
{
    std::mt19937 random(20240611u);
    int tested = 0;
    while (tested < 500) {
        const Matrix3x4 m = RandomMatrix(random);
        if (std::fabs(Determinant(m)) < 0.05)
            continue; // keep the rounding error small enough for a tight bound
        ++tested;
        Matrix3x4 inverse = m;
        inverse.Invert();
        Matrix3x4 product = m;
        product.Compose(inverse);
        ExpectMatrix(product, Matrix3x4(), 1e-9);
        Matrix3x4 reverse = inverse;
        reverse.Compose(m);
        ExpectMatrix(reverse, Matrix3x4(), 1e-9);
    }
}

TEST(MatrixInvert, SingularTransformsGetTheUnscaledAdjugate)
{
    // In the rank two case the cofactors leave 1 for z alone, and the translation becomes -(3 * 1)
    // = -3.
    struct Case {
        const char* what;
        Matrix3x4 m;
        Matrix3x4 want;
    };
    const Case cases[] = {
        {"zero linear part", Matrix3x4(1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0), Matrix3x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
        // Flattened onto the xy plane: only the xy cofactor survives.
        {"rank two", Matrix3x4(1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 0), Matrix3x4(0, 0, -3, 0, 0, 0, 0, 0, 0, 0, 0, 1)},
        // Determinant 1e-39 is below the limit, so the adjugate is not divided.
        {"tiny determinant", Matrix3x4(0, 0, 0, 1e-13, 0, 0, 0, 1e-13, 0, 0, 0, 1e-13),
         Matrix3x4(0, 0, 0, 1e-26, 0, 0, 0, 1e-26, 0, 0, 0, 1e-26)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix3x4 m = c.m;
        m.Invert();
        // The last case expects entries of 1e-26, which a looser tolerance such as 1e-9 could not
        // tell from 0.
        ExpectMatrix(m, c.want, 1e-40);
        double fields[12];
        std::memcpy(fields, &m, sizeof fields);
        for (double f : fields)
            EXPECT_TRUE(std::isfinite(f));
    }
    // Just above the limit the inverse is a true one.
    Matrix3x4 small(0, 0, 0, 1e-12, 0, 0, 0, 1e-12, 0, 0, 0, 1e-12);
    // The determinant is 1e-36, so the cofactor 1e-24 is divided by it and gives 1e12; undivided
    // it would stay 1e-24.
    small.Invert();
    EXPECT_NEAR(small.X.x, 1e12, 1.0);
}

TEST(Matrix2x3Ops, RotateScaleComposeApply)
{
    Matrix2x3 m(5, 6, 1, 0, 0, 1);
    // Unlike the 3D rotations, this one turns X and Y and leaves t in place.
    m.Rotate(QUARTER_TURN);
    EXPECT_EQ(m.t.x, 5.0);
    EXPECT_EQ(m.t.y, 6.0);
    EXPECT_NEAR(m.X.x, 0.0, 1e-15);
    EXPECT_NEAR(m.X.y, 1.0, 1e-15);
    EXPECT_NEAR(m.Y.x, -1.0, 1e-15);
    EXPECT_NEAR(m.Y.y, 0.0, 1e-15);

    Matrix2x3 s(1, 2, 3, 4, 5, 6);
    // Scale does reach t: x fields are multiplied by 2 and y fields by 10.
    s.Scale(2, 10);
    const Matrix2x3 scaled(2, 20, 6, 40, 10, 60);
    EXPECT_EQ(std::memcmp(&s, &scaled, sizeof s), 0);

    Matrix2x3 first(1, 0, 2, 0, 0, 2); // scale by 2, then move x by 1
    first.Compose(Matrix2x3(0, 3, 0, 1, -1, 0)); // then a quarter turn and move y by 3
    Vec2f p{1.0f, 1.0f};
    first.Apply(p, p);
    // (1,1) -> (3,2) -> turned (-2,3) -> (-2,6)
    EXPECT_EQ(p.u, -2.0f);
    EXPECT_EQ(p.v, 6.0f);

    Matrix2x3 identity(9, 9, 9, 9, 9, 9);
    identity.SetIdentity();
    const Matrix2x3 want;
    EXPECT_EQ(std::memcmp(&identity, &want, sizeof want), 0);
}

} // namespace
