/*
 * Evaluates and meshes a cone or cylinder as a stack of ellipses, each a scaled copy of the base
 * ellipse moved along its normal. The scale changes linearly with height, by the tangent of the
 * half angle, and reaches zero at the apex. Point, parameter and normal queries mirror the angle
 * by one shared rule, so they agree on u when given the same reversed argument. Meshing does not
 * call them: it samples the angles once, uses those columns for both end sections and for the
 * normals, then joins them as a fan or a band.
 */
#include "model/ConeSurface.h"

#include <cmath>
#include <numbers>

#include "model/ModelObject.h"
#include "model/WorkCounter.h"
#include "shell/Numeric.h"

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;

Vec3d Plus(const Vec3d& a, const Vec3d& b, double scale)
{
    return Vec3d(a.x + scale * b.x, a.y + scale * b.y, a.z + scale * b.z);
}

} // namespace

ConeSurface::ConeSurface()
{
    kind = SURFACE_CONE;
    base.startAngle = -std::numbers::pi;
    base.endAngle = std::numbers::pi;
    base.Set(Vec3d(0, 0, 0), Vec3d(0, 0, 1), Vec3d(1, 0, 0), 1.0);
}

void ConeSurface::PointAt(Vec3d& out, const double (&uv)[2], bool reversed) const
{
    // A negative cosine already reverses the surface, so a reversed argument on top of it cancels
    // out: u is mirrored only when exactly one of the two holds.
    const bool flip = reversed != (cosHalfAngle < 0.0);
    const double u = flip ? -uv[0] : uv[0];
    const double v = uv[1];
    const Vec3d& axis = base.normal;
    if (std::fabs(sinHalfAngle) < 1e-9) {
        base.PointAt(out, u);
        out = Plus(out, axis, v);
        return;
    }
    const double major = std::sqrt(base.majorAxis.LengthSquared());
    // Size of the section at v relative to the base. With a major axis of length 2 and a tangent
    // of 0.5, v = -2 gives 0.5 and v = -4 gives 0, the apex.
    const double k = 1.0 + v * sinHalfAngle / (major * cosHalfAngle);
    EllipseCurve section = base;
    section.Set(Plus(base.centre, axis, v), base.normal,
                Vec3d(base.majorAxis.x * k, base.majorAxis.y * k, base.majorAxis.z * k), base.ratio);
    section.PointAt(out, u);
}

void ConeSurface::ParameterOf(double (&uv)[2], const Vec3d& point, bool reversed) const
{
    const bool flip = reversed != (cosHalfAngle < 0.0);
    const Vec3d& axis = base.normal;
    const double v = Vec3d(point.x - base.centre.x, point.y - base.centre.y, point.z - base.centre.z).Dot(axis);
    // Sections on the base's side of the apex differ only in size, so sliding the point along the
    // axis into the base plane keeps its ellipse angle.
    const double u = base.ParameterOf(Plus(point, axis, -v));
    uv[0] = flip ? -u : u;
    uv[1] = v;
}

void ConeSurface::NormalAt(Vec3d& out, const double (&uv)[2], bool reversed) const
{
    const bool flip = reversed != (cosHalfAngle < 0.0);
    const double u = flip ? -uv[0] : uv[0];
    const double v = uv[1];
    const double s = sinHalfAngle;
    const double c = cosHalfAngle;
    const Vec3d& axis = base.normal;
    // For the results that do not carry the sign of c: the bare base normal and the axis
    // directions.
    const auto flipped = [flip](Vec3d n) {
        if (flip)
            n.Set(-n.x, -n.y, -n.z);
        return n;
    };
    // Must come before h0, which divides by the sine.
    if (std::fabs(s) <= 1e-9) {
        base.NormalAt(out, u);
        out = flipped(out);
        return;
    }
    const double major = std::sqrt(base.majorAxis.LengthSquared());
    const double h0 = major * c / s;  // the apex lies at height -h0
    // Opposite signs mean the cone narrows along the axis, so the apex lies above the base. With
    // major 2, s = -0.6 and c = 0.8, h0 is about -2.67 and heights from 2.67 up get the axis.
    if ((s < 0.0) != (c < 0.0)) {
        if (v >= -h0 - 1e-9) {
            out = flipped(axis);
            return;
        }
    } else if (v <= 1e-9 - h0) {
        out = flipped(Vec3d(-axis.x, -axis.y, -axis.z));
        return;
    }
    Vec3d radial;
    base.NormalAt(radial, u);
    // c carries the surface's own sign; only the argument turns it further.
    out.Set(c * radial.x - s * axis.x, c * radial.y - s * axis.y, c * radial.z - s * axis.z);
    if (reversed)
        out.Set(-out.x, -out.y, -out.z);
}

void ConeSurface::Tessellate(MeshArrays& out, double chordTolerance, bool reversed, bool withTexCoords,
                             double stepDegrees) const
{
    const double s = sinHalfAngle;
    const double c = cosHalfAngle;
    const Vec3d& axis = base.normal;
    const double major = std::sqrt(base.majorAxis.LengthSquared());
    const double step = AngularStep(chordTolerance, major, stepDegrees);
    // The 1e-9 keeps a step that divides the turn exactly from adding a column: 90 degrees gives
    // 4, not 5. dt then spreads the columns evenly, so the last gap is as wide as the others.
    const int count = SaturateToInt((TWO_PI - 1e-9) / step) + 1;
    const double dt = reversed ? -TWO_PI / count : TWO_PI / count;

    Vec3d unitMajor = base.majorAxis;
    if (major != 0.0)
        unitMajor.Set(unitMajor.x / major, unitMajor.y / major, unitMajor.z / major);
    // Zero for a cylinder, whose sections then keep the base size without a branch of their own.
    const double q = s / c;
    const auto section = [&](double h) {
        EllipseCurve e = base;
        const double scale = q * h + major;
        e.Set(Plus(base.centre, axis, h), base.normal,
              Vec3d(unitMajor.x * scale, unitMajor.y * scale, unitMajor.z * scale), base.ratio);
        return e;
    };
    const EllipseCurve e0 = section(height0);
    const EllipseCurve e1 = section(height1);

    DynArray<double> columns(count);
    double t = base.startAngle;
    CountWork(count);
    for (int k = 0; k < count; ++k) {
        columns[k] = t;
        t += dt;
    }

    // The slope is the same all along a column, so one normal per column serves both ends.
    out.normals.SetSize(count);
    CountWork(count);
    for (int k = 0; k < count; ++k) {
        Vec3d radial;
        base.NormalAt(radial, columns[k]);
        Vec3d n(c * radial.x - s * axis.x, c * radial.y - s * axis.y, c * radial.z - s * axis.z);
        if (reversed)
            n.Set(-n.x, -n.y, -n.z);
        out.normals[k].Set(n.x, n.y, n.z);
    }

    if (withTexCoords) {
        // One more column than the vertices have: the seam is a single vertex column but needs u =
        // 0 on one side and u = 1 on the other.
        out.texCoords.SetSize(2 * count + 2);
        CountWork(count + 1);
        for (int i = 0; i <= count; ++i) {
            const float u = static_cast<float>(static_cast<double>(i) / count);
            out.texCoords[2 * i] = Vec2f{u, 1.0f};
            out.texCoords[2 * i + 1] = Vec2f{u, 0.0f};
        }
    }

    const auto setTriangle = [&out, withTexCoords](int index, int v0, int v1, int v2, int n0, int n1, int n2,
                                                   int t0, int t1, int t2) {
        CountWork();
        out.triangles[index] = Triangle{v0, v1, v2, n0, n1, n2};
        if (withTexCoords)
            out.triangleTexCoords[index] = TriangleTexCoords{t0, t1, t2};
    };
    // Closes the ring for vertex and normal indices. Texture indices must not go through it, or
    // the last column would run back to u = 0.
    const auto wrap = [count](int k) { return k == count ? 0 : k; };

    // Squared lengths, so an end counts as the apex below a length of 1e-9.
    const bool apexAt0 = e0.majorAxis.LengthSquared() < 1e-18;
    const bool apexAt1 = !apexAt0 && e1.majorAxis.LengthSquared() < 1e-18;
    if (apexAt0 || apexAt1) {
        // A fan from the ring at the other end to the apex, vertex count.
        const EllipseCurve& ring = apexAt0 ? e1 : e0;
        out.vertices.SetSize(count + 1);
        CountWork(count);
        for (int k = 0; k < count; ++k)
            ring.PointAt(out.vertices[k], columns[k]);
        out.vertices[count] = apexAt0 ? e0.centre : e1.centre;
        out.triangles.SetSize(count);
        if (withTexCoords)
            out.triangleTexCoords.SetSize(count);
        int index = 0;
        // Each fan triangle is the one of the band's two that does not collapse at the apex, with
        // the same winding, normals and texture indices.
        for (int j = count - 1; j >= 0; --j, ++index) {
            if (apexAt0)
                setTriangle(index, j, wrap(j + 1), count, j, wrap(j + 1), wrap(j + 1), 2 * j + 1, 2 * j + 3,
                            2 * j + 2);
            else
                setTriangle(index, j, count, wrap(j + 1), j, j, wrap(j + 1), 2 * j, 2 * j + 1, 2 * j + 2);
        }
        return;
    }

    // A band: vertex 2k on the first section, 2k + 1 on the second.
    out.vertices.SetSize(2 * count);
    CountWork(count);
    for (int k = 0; k < count; ++k) {
        e0.PointAt(out.vertices[2 * k], columns[k]);
        e1.PointAt(out.vertices[2 * k + 1], columns[k]);
    }
    out.triangles.SetSize(2 * count);
    if (withTexCoords)
        out.triangleTexCoords.SetSize(2 * count);
    int index = 0;
    // With count 4, j = 3 gives vertices 6, 7, 0 and 7, 1, 0, but texture indices 6, 7, 8 and 7,
    // 9, 8.
    for (int j = count - 1; j >= 0; --j) {
        const int next = wrap(j + 1);
        setTriangle(index++, 2 * j, 2 * j + 1, 2 * next, j, j, next, 2 * j, 2 * j + 1, 2 * j + 2);
        setTriangle(index++, 2 * j + 1, 2 * next + 1, 2 * next, j, next, next, 2 * j + 1, 2 * j + 3, 2 * j + 2);
    }
}
