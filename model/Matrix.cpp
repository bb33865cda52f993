/*
 * Applies, chains and inverts affine transforms held as a translation t and the images X, Y, Z of
 * the unit axes. Chaining maps those stored vectors instead of multiplying matrices: t is a point
 * and takes the whole second transform, while the axis images are directions and take only its
 * linear part. The 3D rotations share one template that is handed the turn for its axis. Several
 * functions write over what they read, so inputs are copied to locals before the first store.
 */
#include "model/Matrix.h"

#include <cmath>
#include <initializer_list>

namespace {

// Below this the determinant counts as zero and the adjugate is used unscaled.
constexpr double DETERMINANT_EPSILON = 1e-38;

// Rotations of one vector about the coordinate axes, c = cos, s = sin of the angle.
void TurnAboutX(Vec3d& v, double c, double s)
{
    // Both results are worked out before either is stored, because each needs the old y and z.
    const double y = c * v.y - s * v.z;
    const double z = s * v.y + c * v.z;
    v.y = y;
    v.z = z;
}

void TurnAboutY(Vec3d& v, double c, double s)
{
    // The minus sign sits on the other term here, since a right-handed turn about Y carries z
    // towards x: with c = 0 and s = 1, (0, 0, 1) becomes (1, 0, 0).
    const double x = c * v.x + s * v.z;
    const double z = -s * v.x + c * v.z;
    v.x = x;
    v.z = z;
}

void TurnAboutZ(Vec3d& v, double c, double s)
{
    const double x = c * v.x - s * v.y;
    const double y = s * v.x + c * v.y;
    v.x = x;
    v.y = y;
}

// Turns the axis images as they are and the translation about the pivot.
template <typename Turn>
void RotateAboutPivot(Matrix3x4& m, const Vec3d& pivot, double angle, Turn turn)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    turn(m.X, c, s);
    turn(m.Y, c, s);
    turn(m.Z, c, s);
    // Only the translation depends on the pivot. With the pivot at (1, 0, 0), t at (2, 0, 0) and a
    // quarter turn about Z, d goes from (1, 0, 0) to (0, 1, 0) and t ends at (1, 1, 0).
    Vec3d d(m.t.x - pivot.x, m.t.y - pivot.y, m.t.z - pivot.z);
    turn(d, c, s);
    m.t.Set(pivot.x + d.x, pivot.y + d.y, pivot.z + d.z);
}

void TurnVec2d(Vec2d& v, double c, double s)
{
    const double x = c * v.x - s * v.y;
    const double y = s * v.x + c * v.y;
    v.x = x;
    v.y = y;
}

} // namespace

// ---- Matrix3x4 ----

void Matrix3x4::SetIdentity()
{
    t.Set(0.0, 0.0, 0.0);
    X.Set(1.0, 0.0, 0.0);
    Y.Set(0.0, 1.0, 0.0);
    Z.Set(0.0, 0.0, 1.0);
}

void Matrix3x4::Apply(Vec3d& out, const Vec3d& in) const
{
    // These copies are what allows out to be in; Compose relies on it.
    const double x = in.x, y = in.y, z = in.z;
    out.x = t.x + x * X.x + y * Y.x + z * Z.x;
    out.y = t.y + x * X.y + y * Y.y + z * Z.y;
    out.z = t.z + x * X.z + y * Y.z + z * Z.z;
}

void Matrix3x4::ApplyLinear(Vec3d& out, const Vec3d& in) const
{
    const double x = in.x, y = in.y, z = in.z;
    out.x = x * X.x + y * Y.x + z * Z.x;
    out.y = x * X.y + y * Y.y + z * Z.y;
    out.z = x * X.z + y * Y.z + z * Z.z;
}

void Matrix3x4::ApplyLinearVec3f(Vec3f& out, const Vec3f& in) const
{
    Vec3d result;
    result.SetFromVec3f(in);
    ApplyLinear(result, result);
    out.Set(result.x, result.y, result.z);
}

void Matrix3x4::Compose(const Matrix3x4& other)
{
    const Matrix3x4 second = other; // other may be this matrix
    // If other doubles every axis and moves by (0, 5, 0), a t of (1, 0, 0) becomes (2, 5, 0),
    // while an X of (1, 0, 0) becomes (2, 0, 0) without the move.
    second.Apply(t, t);
    second.ApplyLinear(X, X);
    second.ApplyLinear(Y, Y);
    second.ApplyLinear(Z, Z);
}

void Matrix3x4::Scale(const Vec3d& s)
{
    for (Vec3d* v : {&t, &X, &Y, &Z}) {
        v->x *= s.x;
        v->y *= s.y;
        v->z *= s.z;
    }
}

void Matrix3x4::RotateX(const Vec3d& pivot, double angle)
{
    RotateAboutPivot(*this, pivot, angle, TurnAboutX);
}

void Matrix3x4::RotateY(const Vec3d& pivot, double angle)
{
    RotateAboutPivot(*this, pivot, angle, TurnAboutY);
}

void Matrix3x4::RotateZ(const Vec3d& pivot, double angle)
{
    RotateAboutPivot(*this, pivot, angle, TurnAboutZ);
}

void Matrix3x4::RotateAboutAxis(double axisX, double axisY, double axisZ, double angle)
{
    t.RotateAboutAxis(axisX, axisY, axisZ, angle);
    X.RotateAboutAxis(axisX, axisY, axisZ, angle);
    Y.RotateAboutAxis(axisX, axisY, axisZ, angle);
    Z.RotateAboutAxis(axisX, axisY, axisZ, angle);
}

void Matrix3x4::Invert()
{
    // Rows of the adjugate of the linear part [X Y Z] (axis images as columns).
    Vec3d row0, row1, row2;
    // Each cross product is perpendicular to the other two axes, so its dot product with its own
    // axis is the determinant and with the others 0.
    row0.SetCross(Y, Z);
    row1.SetCross(Z, X);
    row2.SetCross(X, Y);

    const double determinant = X.Dot(row0);
    // For X = (2, 0, 0) and unit Y and Z the determinant is 2, the rows are (1, 0, 0), (0, 2, 0)
    // and (0, 0, 2), and the factor 0.5 gives an inverse X of (0.5, 0, 0).
    const double factor = std::fabs(determinant) >= DETERMINANT_EPSILON ? 1.0 / determinant : 1.0;

    // The rows are stored as columns: X collects the x of each row.
    X.Set(row0.x * factor, row1.x * factor, row2.x * factor);
    Y.Set(row0.y * factor, row1.y * factor, row2.y * factor);
    Z.Set(row0.z * factor, row1.z * factor, row2.z * factor);

    // Solving p' = t + L p for p gives a translation of minus the inverse of L times t, so this
    // must run after the axes are replaced and while t is still the old one.
    Vec3d moved;
    ApplyLinear(moved, t);
    t.Set(-moved.x, -moved.y, -moved.z);
}

// ---- Matrix2x3 ----

void Matrix2x3::SetIdentity()
{
    t = Vec2d{0.0, 0.0};
    X = Vec2d{1.0, 0.0};
    Y = Vec2d{0.0, 1.0};
}

void Matrix2x3::Apply(Vec2f& out, const Vec2f& in) const
{
    const double u = in.u, v = in.v;
    out.u = static_cast<float>(t.x + u * X.x + v * Y.x);
    out.v = static_cast<float>(t.y + u * X.y + v * Y.y);
}

void Matrix2x3::Rotate(double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    TurnVec2d(X, c, s);
    TurnVec2d(Y, c, s);
}

void Matrix2x3::Scale(double sx, double sy)
{
    for (Vec2d* v : {&t, &X, &Y}) {
        v->x *= sx;
        v->y *= sy;
    }
}

void Matrix2x3::Compose(const Matrix2x3& other)
{
    const Matrix2x3 second = other; // other may be this matrix
    // Reads only the copy, since t, X and Y change between the calls; the zero origins below keep
    // the axis images free of the translation.
    const auto map = [&second](Vec2d& v, double originX, double originY) {
        const double x = v.x, y = v.y;
        v.x = originX + x * second.X.x + y * second.Y.x;
        v.y = originY + x * second.X.y + y * second.Y.y;
    };
    map(t, second.t.x, second.t.y);
    map(X, 0.0, 0.0);
    map(Y, 0.0, 0.0);
}
