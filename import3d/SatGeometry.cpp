#include "import3d/SatGeometry.h"

#include "shell/GlobalSettings.h"

namespace {

// Parameter ranges came with this version.
constexpr int RANGES = 106;

Vec3d Sum(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.x + b.x, a.y + b.y, a.z + b.z);
}

// Centre, normal, major axis, ratio and, from the range version on, the range.
void ReadSatEllipse(AcisReader& reader, EllipseCurve& curve, SatInterval& range)
{
    Vec3d centre, normal, major;
    reader.ReadVec3(centre);
    reader.ReadVec3(normal);
    reader.ReadVec3(major);
    const double ratio = reader.ReadNumber();
    if (reader.version >= RANGES)
        reader.ReadSatInterval(range);
    curve.Set(centre, normal, major, ratio);
}

}  // namespace

// ---- Data ----

void SatStraightData::Read(AcisReader& reader)
{
    Vec3d root, direction;
    reader.ReadVec3(root);
    reader.ReadVec3(direction);
    if (reader.version >= RANGES)
        reader.ReadSatInterval(range);
    curve.SetFromPoints(root, Sum(root, direction));
}

void SatEllipseData::Read(AcisReader& reader)
{
    ReadSatEllipse(reader, curve, range);
}

void SatPlaneData::Read(AcisReader& reader)
{
    reader.ReadVec3(root);
    reader.ReadVec3(normal);
    reader.ReadVec3(uDirection);
    reader.ReadSatBool(reverseV);
    if (reader.version >= RANGES) {
        reader.ReadSatInterval(uRange);
        reader.ReadSatInterval(vRange);
    }
}

void SatConeData::Read(AcisReader& reader)
{
    // The heights stay those of a new cone: the band runs from 0 to 1.
    ReadSatEllipse(reader, surface.base, baseRange);
    surface.sinHalfAngle = reader.ReadNumber();
    surface.cosHalfAngle = reader.ReadNumber();
    reader.ReadSatBool(reversed);
    if (reader.version >= RANGES) {
        reader.ReadSatInterval(uRange);
        reader.ReadSatInterval(vRange);
    }
}

void SatSphereData::Read(AcisReader& reader)
{
    reader.ReadVec3(surface.centre);
    surface.radius = reader.ReadNumber();
    reader.ReadVec3(surface.xAxis);
    reader.ReadVec3(surface.poleAxis);
    reader.ReadSatBool(reversed);
    if (reader.version >= RANGES) {
        reader.ReadSatInterval(uRange);
        reader.ReadSatInterval(vRange);
    }
}

// ---- Curves ----

void SatCurve::TessellateEdge(DynArray<Vec3d>& out, const Vec3d& start, const Vec3d& end, bool reversed) const
{
    if (const Curve* curve = GetCurve())
        curve->TessellateBetween(out, start, end, 0.0, reversed, globalSettings.tessellationStep);
    else
        out.Free();
}

void SatStraightCurve::Read(AcisReader& reader)
{
    attribute.Read(reader);
    data.Read(reader);
}

void SatEllipseCurve::Read(AcisReader& reader)
{
    attribute.Read(reader);
    data.Read(reader);
}

// ---- Surfaces ----

void SatPlaneSurface::Read(AcisReader& reader)
{
    attribute.Read(reader);
    data.Read(reader);
}

void SatConeSurface::Read(AcisReader& reader)
{
    attribute.Read(reader);
    data.Read(reader);
}

void SatSphereSurface::Read(AcisReader& reader)
{
    attribute.Read(reader);
    data.Read(reader);
}

void SatTorusSurface::Read(AcisReader& reader)
{
    attribute.Read(reader);
    if (reader.version >= RANGES) {
        reader.ReadSatInterval(uRange);
        reader.ReadSatInterval(vRange);
    }
}
