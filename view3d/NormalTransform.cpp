#include "view3d/NormalTransform.h"

#include <cmath>

namespace {

// How far from an even scale (relative to the squared scale) a linear part
// still counts as one: the stored iso view is exact to 13 decimals only.
constexpr double EVEN_SCALE_TOLERANCE = 1e-9;
// Below this |det| / (|a| |b| |c|) the axes count as flat.
constexpr double SINGULAR_TOLERANCE = 1e-12;

// The linear part of `second` after `first`.
Matrix3x4 CombinedLinear(const Matrix3x4& first, const Matrix3x4& second)
{
    Matrix3x4 combined = first;
    combined.t = Vec3d{0.0, 0.0, 0.0};
    combined.Compose(second);
    combined.t = Vec3d{0.0, 0.0, 0.0};
    return combined;
}

bool IsEvenScale(const Vec3d& a, const Vec3d& b, const Vec3d& c)
{
    const double aa = a.LengthSquared();
    const double bb = b.LengthSquared();
    const double cc = c.LengthSquared();
    const double s2 = (aa + bb + cc) / 3.0;
    const double limit = EVEN_SCALE_TOLERANCE * s2;
    return std::fabs(aa - s2) <= limit && std::fabs(bb - s2) <= limit && std::fabs(cc - s2) <= limit &&
           std::fabs(a.Dot(b)) <= limit && std::fabs(a.Dot(c)) <= limit && std::fabs(b.Dot(c)) <= limit;
}

}  // namespace

NormalTransform::NormalTransform(const Matrix3x4& objectTransform, const Matrix3x4& viewTransform)
    : object_(objectTransform), view_(viewTransform)
{
    const Matrix3x4 linear = CombinedLinear(objectTransform, viewTransform);
    const Vec3d& a = linear.X;
    const Vec3d& b = linear.Y;
    const Vec3d& c = linear.Z;
    Vec3d bc, ca, ab;
    bc.SetCross(b, c);
    ca.SetCross(c, a);
    ab.SetCross(a, b);
    const double det = a.Dot(bc);
    const double size = std::sqrt(a.LengthSquared() * b.LengthSquared() * c.LengthSquared());
    if (!std::isfinite(det) || !(std::fabs(det) > SINGULAR_TOLERANCE * size) || IsEvenScale(a, b, c))
        return;
    // The rows of L^-1 are b x c, c x a and a x b over det, so those are the
    // images of the unit axes under L^-T.
    plain_ = false;
    inverseTranspose_.X = Vec3d{bc.x / det, bc.y / det, bc.z / det};
    inverseTranspose_.Y = Vec3d{ca.x / det, ca.y / det, ca.z / det};
    inverseTranspose_.Z = Vec3d{ab.x / det, ab.y / det, ab.z / det};
}

Vec3d NormalTransform::Apply(const Vec3d& normal) const
{
    Vec3d mapped;
    object_.ApplyLinear(mapped, normal);
    view_.ApplyLinear(mapped, mapped);
    if (plain_)
        return mapped;
    Vec3d direction;
    inverseTranspose_.ApplyLinear(direction, normal);
    const double length = std::sqrt(direction.LengthSquared());
    if (!(length > 0.0) || !std::isfinite(length))
        return mapped;
    const double scale = std::sqrt(mapped.LengthSquared()) / length;
    return Vec3d{direction.x * scale, direction.y * scale, direction.z * scale};
}
