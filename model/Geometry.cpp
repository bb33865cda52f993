#include "model/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "shell/Numeric.h"

namespace {

// Below this a difference counts as zero when forming a clipping slope.
constexpr double SLOPE_EPSILON = 1e-38;

// A vector whose part perpendicular to the rotation axis is this short stays put.
constexpr double ROTATION_EPSILON = 1e-6;

// Whether a sum of squares of finite components overflowed or lost bits to
// underflow, so that the length must be taken from the scaled components.
// Only then: scaling by the largest component would move the last bit of
// ordinary results.
bool SquaresOutOfRange(double squares)
{
    return squares == INFINITY || squares < DBL_MIN;
}

// Adds a clipping correction, truncated toward zero, to an int coordinate. The
// correction can reach 2^32 on a segment spanning the whole int range, so it is
// taken in 64 bits and only the sum comes back into int range.
int AddCorrection(int coordinate, double correction)
{
    // Beyond 2^33 every sum saturates anyway; the bound keeps the 64-bit sum exact.
    constexpr int64_t LIMIT = int64_t{1} << 33;
    int64_t step = SaturateToInt64(correction);
    if (step > LIMIT)
        step = LIMIT;
    else if (step < -LIMIT)
        step = -LIMIT;
    return ClampToInt(static_cast<int64_t>(coordinate) + step);
}

// The two-pass outcode clipper shared by the integer and double boxes.
template <typename Box, typename Point>
int ClipSegmentInBox(const Box& box, Point& first, Point& second)
{
    int codeA = box.Outcode(first);
    int codeB = box.Outcode(second);
    if (codeA & codeB)
        return CLIP_INVISIBLE;
    if (codeA == 0 && codeB == 0)
        return CLIP_UNCHANGED;

    // Slopes of the unclipped segment, in double so that int extremes cannot overflow.
    const double dx = static_cast<double>(second.x) - static_cast<double>(first.x);
    const double dy = static_cast<double>(second.y) - static_cast<double>(first.y);
    const double xPerY = std::fabs(dy) > SLOPE_EPSILON ? dx / dy : 0.0;
    const double yPerX = std::fabs(dx) > SLOPE_EPSILON ? dy / dx : 0.0;

    for (int pass = 0; pass < 2; ++pass) {
        box.ClipEndpoint(first, codeA, xPerY, yPerX);
        box.ClipEndpoint(second, codeB, xPerY, yPerX);
        codeA = box.Outcode(first);
        codeB = box.Outcode(second);
        if (codeA == 0 && codeB == 0)
            return CLIP_CLIPPED;
        if (codeA & codeB)
            return CLIP_INVISIBLE;
    }
    return CLIP_INVISIBLE;
}

template <typename Box, typename Point>
int OutcodeInBox(const Box& box, const Point& p)
{
    int code = 0;
    if (p.x > box.xmax)
        code = CLIP_RIGHT;
    else if (p.x < box.xmin)
        code = CLIP_LEFT;
    if (p.y < box.ymin)
        code |= CLIP_BELOW;
    else if (p.y > box.ymax)
        code |= CLIP_ABOVE;
    return code;
}

// Extend rule of the double and float boxes: the two tests are independent, so a
// single point can set both bounds of an empty axis.
template <typename T>
void ExtendAxis(T& lo, T& hi, T value)
{
    if (value > hi)
        hi = value;
    if (!(value >= lo))
        lo = value;
}

// Triangle rule: the third corner moves the max when above it, else the min when below.
template <typename T>
void ExtendAxisByThird(T& lo, T& hi, T value)
{
    if (value > hi)
        hi = value;
    else if (value < lo)
        lo = value;
}

template <typename T>
void SetAxisFromPair(T& lo, T& hi, T a, T b)
{
    if (a < b) {
        lo = a;
        hi = b;
    } else {
        lo = b;
        hi = a;
    }
}

} // namespace

// ---- Vectors ----

void Vec2d::Rotate(double s, double c)
{
    const double newX = c * x - s * y;
    const double newY = s * x + c * y;
    x = newX;
    y = newY;
}

void Vec2d::Normalize()
{
    if (x != 0.0 || y != 0.0) {
        const double squares = x * x + y * y;
        if (std::isfinite(x) && std::isfinite(y) && SquaresOutOfRange(squares)) {
            const double largest = std::max(std::fabs(x), std::fabs(y));
            x /= largest;
            y /= largest;
            Normalize();
            return;
        }
        const double length = std::sqrt(squares);
        x /= length;
        y /= length;
    }
}

void Vec3d::SetDifference(const Vec3f& a, const Vec3f& b)
{
    x = static_cast<double>(b.x) - static_cast<double>(a.x);
    y = static_cast<double>(b.y) - static_cast<double>(a.y);
    z = static_cast<double>(b.z) - static_cast<double>(a.z);
}

void Vec3d::Normalize()
{
    if (x != 0.0 || y != 0.0 || z != 0.0) {
        const double squares = x * x + y * y + z * z;
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && SquaresOutOfRange(squares)) {
            const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
            x /= largest;
            y /= largest;
            z /= largest;
            Normalize();
            return;
        }
        const double factor = 1.0 / std::sqrt(squares);
        x *= factor;
        y *= factor;
        z *= factor;
    }
}

void Vec3d::CrossWith(const Vec3d& v)
{
    SetCross(*this, v);
}

void Vec3d::SetCross(const Vec3d& a, const Vec3d& b)
{
    const double newX = a.y * b.z - a.z * b.y;
    const double newY = a.z * b.x - a.x * b.z;
    const double newZ = a.x * b.y - a.y * b.x;
    Set(newX, newY, newZ);
}

void Vec3d::RotateAboutAxis(double axisX, double axisY, double axisZ, double angle)
{
    Vec3d a(axisX, axisY, axisZ);
    a.Normalize();

    const double d = Dot(a);
    Vec3d w;
    w.SetCross(a, *this);
    const double length = std::sqrt(w.LengthSquared());
    if (!(length > ROTATION_EPSILON))
        return;

    const Vec3d n(w.x / length, w.y / length, w.z / length);
    Vec3d u;
    u.SetCross(n, a);

    const double c = std::cos(angle);
    const double s = std::sin(angle);
    x = d * a.x + length * (c * u.x + s * n.x);
    y = d * a.y + length * (c * u.y + s * n.y);
    z = d * a.z + length * (c * u.z + s * n.z);
}

// ---- Box2i ----

void Box2i::Extend(const IntPoint& p)
{
    if (p.x > xmax)
        xmax = p.x;
    if (p.x < xmin)
        xmin = p.x;
    if (p.y > ymax)
        ymax = p.y;
    if (p.y < ymin)
        ymin = p.y;
}

void Box2i::SetFromPoints(const IntPoint& a, const IntPoint& b)
{
    SetAxisFromPair(xmin, xmax, a.x, b.x);
    SetAxisFromPair(ymin, ymax, a.y, b.y);
}

int Box2i::Outcode(const IntPoint& p) const
{
    return OutcodeInBox(*this, p);
}

int Box2i::ClipSegment(IntPoint& first, IntPoint& second) const
{
    return ClipSegmentInBox(*this, first, second);
}

// The correction is truncated toward zero (saturated at the int range); the other
// coordinate lands exactly on the bound.
void Box2i::ClipEndpoint(IntPoint& p, int outcode, double xPerY, double yPerX) const
{
    if (outcode & CLIP_LEFT) {
        p.y = AddCorrection(p.y, yPerX * (static_cast<double>(xmin) - static_cast<double>(p.x)));
        p.x = xmin;
    } else if (outcode & CLIP_RIGHT) {
        p.y = AddCorrection(p.y, yPerX * (static_cast<double>(xmax) - static_cast<double>(p.x)));
        p.x = xmax;
    } else if (outcode & CLIP_ABOVE) {
        p.x = AddCorrection(p.x, xPerY * (static_cast<double>(ymax) - static_cast<double>(p.y)));
        p.y = ymax;
    } else if (outcode & CLIP_BELOW) {
        p.x = AddCorrection(p.x, xPerY * (static_cast<double>(ymin) - static_cast<double>(p.y)));
        p.y = ymin;
    }
}

// ---- Box2d ----

void Box2d::Extend(const Vec2d& p)
{
    ExtendAxis(xmin, xmax, p.x);
    ExtendAxis(ymin, ymax, p.y);
}

void Box2d::ExtendByVec2f(const Vec2f& p)
{
    ExtendAxis(xmin, xmax, static_cast<double>(p.u));
    ExtendAxis(ymin, ymax, static_cast<double>(p.v));
}

void Box2d::SetFromPoints(const Vec2d& a, const Vec2d& b)
{
    SetAxisFromPair(xmin, xmax, a.x, b.x);
    SetAxisFromPair(ymin, ymax, a.y, b.y);
}

void Box2d::SetFromTriangle(const Vec2d& a, const Vec2d& b, const Vec2d& c)
{
    SetFromPoints(a, b);
    ExtendAxisByThird(xmin, xmax, c.x);
    ExtendAxisByThird(ymin, ymax, c.y);
}

int Box2d::Outcode(const Vec2d& p) const
{
    return OutcodeInBox(*this, p);
}

int Box2d::ClipSegment(Vec2d& first, Vec2d& second) const
{
    return ClipSegmentInBox(*this, first, second);
}

void Box2d::ClipEndpoint(Vec2d& p, int outcode, double xPerY, double yPerX) const
{
    if (outcode & CLIP_LEFT) {
        p.y += yPerX * (xmin - p.x);
        p.x = xmin;
    } else if (outcode & CLIP_RIGHT) {
        p.y += yPerX * (xmax - p.x);
        p.x = xmax;
    } else if (outcode & CLIP_ABOVE) {
        p.x += xPerY * (ymax - p.y);
        p.y = ymax;
    } else if (outcode & CLIP_BELOW) {
        p.x += xPerY * (ymin - p.y);
        p.y = ymin;
    }
}

// ---- Box3f ----

void Box3f::Extend(const Vec3d& p)
{
    ExtendAxis(xmin, xmax, static_cast<float>(p.x));
    ExtendAxis(ymin, ymax, static_cast<float>(p.y));
    ExtendAxis(zmin, zmax, static_cast<float>(p.z));
}

void Box3f::SetFromPoints(const Vec3d& a, const Vec3d& b)
{
    SetAxisFromPair(xmin, xmax, static_cast<float>(a.x), static_cast<float>(b.x));
    SetAxisFromPair(ymin, ymax, static_cast<float>(a.y), static_cast<float>(b.y));
    SetAxisFromPair(zmin, zmax, static_cast<float>(a.z), static_cast<float>(b.z));
}

void Box3f::SetFromTriangle(const Vec3d& a, const Vec3d& b, const Vec3d& c)
{
    SetFromPoints(a, b);
    ExtendAxisByThird(xmin, xmax, static_cast<float>(c.x));
    ExtendAxisByThird(ymin, ymax, static_cast<float>(c.y));
    ExtendAxisByThird(zmin, zmax, static_cast<float>(c.z));
}

// ---- Box3d ----

void Box3d::Extend(const Vec3d& p)
{
    ExtendAxis(xmin, xmax, p.x);
    ExtendAxis(ymin, ymax, p.y);
    ExtendAxis(zmin, zmax, p.z);
}

void Box3d::SetFromPoints(std::span<const Vec3d> points)
{
    *this = Box3d{};
    for (const Vec3d& p : points)
        Extend(p);
}
