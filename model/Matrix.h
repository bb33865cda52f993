#pragma once

// Value types that every layer may include; they live in model/ with the geometry.
// Affine transforms, stored as the translation followed by the images of the unit
// axes. Composition applies the receiver's own transform first.

#include <type_traits>

#include "model/Geometry.h"

// 3D transform: p' = t + x*X + y*Y + z*Z (twelve doubles: t, X, Y, Z).
struct Matrix3x4 {
    Vec3d t{0.0, 0.0, 0.0};
    Vec3d X{1.0, 0.0, 0.0};
    Vec3d Y{0.0, 1.0, 0.0};
    Vec3d Z{0.0, 0.0, 1.0};

    // The identity.
    constexpr Matrix3x4() = default;
    // Exact comparison, vector by vector.
    bool operator==(const Matrix3x4& other) const = default;
    constexpr Matrix3x4(double tx, double ty, double tz,
                        double Xx, double Xy, double Xz,
                        double Yx, double Yy, double Yz,
                        double Zx, double Zy, double Zz)
        : t(tx, ty, tz), X(Xx, Xy, Xz), Y(Yx, Yy, Yz), Z(Zx, Zy, Zz) {}

    void SetIdentity();

    // out may be in.
    void Apply(Vec3d& out, const Vec3d& in) const;
    // Directions: without the translation.
    void ApplyLinear(Vec3d& out, const Vec3d& in) const;
    // Normals: computed in double, stored as floats.
    void ApplyLinearVec3f(Vec3f& out, const Vec3f& in) const;

    // This becomes itself followed by other.
    void Compose(const Matrix3x4& other);
    // Scales every x component (t and the axes) by s.x, every y by s.y, every z by s.z.
    void Scale(const Vec3d& s);
    // Follows this with a right-handed rotation about the line through pivot parallel to an axis.
    void RotateX(const Vec3d& pivot, double angle);
    void RotateY(const Vec3d& pivot, double angle);
    void RotateZ(const Vec3d& pivot, double angle);
    // Follows this with a rotation about an axis through the origin.
    void RotateAboutAxis(double axisX, double axisY, double axisZ, double angle);
    void RotateAboutAxis(Vec3d axis, double angle) { RotateAboutAxis(axis.x, axis.y, axis.z, angle); }
    // Replaces this by its inverse. A singular linear part (|det| < 1e-38) is replaced by
    // its unscaled adjugate, silently: callers never check.
    void Invert();
};

// 2D transform: p' = t + u*X + v*Y (six doubles: t, X, Y).
struct Matrix2x3 {
    Vec2d t{0.0, 0.0};
    Vec2d X{1.0, 0.0};
    Vec2d Y{0.0, 1.0};

    // The identity.
    constexpr Matrix2x3() = default;
    constexpr Matrix2x3(double tx, double ty, double Xx, double Xy, double Yx, double Yy)
        : t{tx, ty}, X{Xx, Xy}, Y{Yx, Yy} {}

    void SetIdentity();
    // Computed in double, stored as floats; out may be in.
    void Apply(Vec2f& out, const Vec2f& in) const;
    // Turns X and Y counter-clockwise; the translation stays.
    void Rotate(double angle);
    // Scales tx, Xx, Yx by sx and ty, Xy, Yy by sy.
    void Scale(double sx, double sy);
    // This becomes itself followed by other.
    void Compose(const Matrix2x3& other);
};

static_assert(std::is_standard_layout_v<Matrix3x4> && std::is_trivially_copyable_v<Matrix3x4>);
static_assert(std::is_standard_layout_v<Matrix2x3> && std::is_trivially_copyable_v<Matrix2x3>);
static_assert(sizeof(Matrix3x4) == 12 * sizeof(double) && sizeof(Matrix2x3) == 6 * sizeof(double));
