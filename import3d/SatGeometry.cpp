/*
 * Reads the fields of curve and surface data in file order, both for whole records and for data
 * written inline inside other data. The fields carry no labels, so every read must consume exactly
 * its own words or the ones after it shift. Inline data is picked by name from two tables and then
 * reads itself through the same Read that records use. Intcurve, pcurve and spline data hand their
 * braces to the subtype readers, which may come back here for nested inline data.
 */
#include "import3d/SatGeometry.h"

#include "import3d/SatSubtype.h"
#include "shell/GlobalSettings.h"

#include <array>
#include <cstring>

namespace {

// Parameter ranges came with this version.
constexpr int RANGES = 106;
// Inline names keep 15 bytes.
constexpr int INLINE_NAME_SIZE = 16;

// A name as the file writes it and the function that creates an empty object for it.
struct InlineCurveName {
    const char* name;
    std::unique_ptr<SatCurveData> (*make)();
};

struct InlineSurfaceName {
    const char* name;
    std::unique_ptr<SatSurfaceData> (*make)();
};

// Gives each concrete type a plain function returning the base pointer, so its address can stand
// in a constant table.
template <typename Base, typename T>
std::unique_ptr<Base> Make()
{
    return std::make_unique<T>();
}

// Names are compared whole and in the file's case. A new one has to fit in 15 bytes to be found.
constexpr std::array<InlineCurveName, 4> INLINE_CURVES = {{
    {"ellipse", Make<SatCurveData, SatEllipseData>},
    {"intcurve", Make<SatCurveData, SatIntcurveData>},
    {"straight", Make<SatCurveData, SatStraightData>},
    {"undefc", Make<SatCurveData, SatUndefinedCurveData>},
}};

// "stripc" shares the torus reader, so both consume just the two ranges.
constexpr std::array<InlineSurfaceName, 6> INLINE_SURFACES = {{
    {"plane", Make<SatSurfaceData, SatPlaneData>},
    {"cone", Make<SatSurfaceData, SatConeData>},
    {"sphere", Make<SatSurfaceData, SatSphereData>},
    {"torus", Make<SatSurfaceData, SatTorusData>},
    {"spline", Make<SatSurfaceData, SatSplineData>},
    {"stripc", Make<SatSurfaceData, SatStripData>},
}};

// The named data, read; null for a name not in the table.
template <typename Data, typename Table>
void ReadInline(AcisReader& reader, const Table& table, std::unique_ptr<Data>& out)
{
    // On a missing or unknown name the caller's pointer is left as it was, so it should come in
    // null.
    char name[INLINE_NAME_SIZE];
    if (!reader.ReadToken(name, INLINE_NAME_SIZE, nullptr))
        return;
    for (const auto& row : table)
        if (std::strcmp(row.name, name) == 0) {
            // The object is stored before it reads, so it is kept with whatever fields it got even
            // when some of them are bad.
            out = row.make();
            out->Read(reader);
            return;
        }
}

// A parameter range, from the version that has them on.
void ReadRange(AcisReader& reader, SatInterval& range)
{
    // A version 105 file has no range here: nothing is consumed and the interval keeps its initial
    // value. From 106 on, two bounds follow.
    if (reader.version >= RANGES)
        reader.ReadSatInterval(range);
}

void ReadRanges(AcisReader& reader, SatSurfaceData& data)
{
    // The u range comes before the v range in the file.
    ReadRange(reader, data.uRange);
    ReadRange(reader, data.vRange);
}

Vec3d Sum(const Vec3d& a, const Vec3d& b)
{
    return Vec3d(a.x + b.x, a.y + b.y, a.z + b.z);
}

// Centre, normal, major axis, ratio and, from the range version on, the range.
void ReadSatEllipse(AcisReader& reader, EllipseCurve& curve, SatInterval& range)
{
    // Shared by ellipse curves and the base of a cone, which start with the same fields. The curve
    // is set in one call once all its parts are known.
    Vec3d centre, normal, major;
    reader.ReadVec3(centre);
    reader.ReadVec3(normal);
    reader.ReadVec3(major);
    const double ratio = reader.ReadNumber();
    ReadRange(reader, range);
    curve.Set(centre, normal, major, ratio);
}

}  // namespace

// ---- Data ----

void SatStraightData::Read(AcisReader& reader)
{
    Vec3d root, direction;
    reader.ReadVec3(root);
    reader.ReadVec3(direction);
    ReadRange(reader, range);
    // The file gives a point and a direction, the curve wants two points: root (1, 2, 3) with
    // direction (0, 0, 1) runs from there to (1, 2, 4).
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
    ReadRanges(reader, *this);
}

void SatConeData::Read(AcisReader& reader)
{
    // The heights stay those of a new cone: the band runs from 0 to 1.
    ReadSatEllipse(reader, surface.base, baseRange);
    // The sine comes before the cosine in the file; swapping the two lines would turn the angle
    // into its complement.
    surface.sinHalfAngle = reader.ReadNumber();
    surface.cosHalfAngle = reader.ReadNumber();
    reader.ReadSatBool(reversed);
    ReadRanges(reader, *this);
}

void SatSphereData::Read(AcisReader& reader)
{
    reader.ReadVec3(surface.centre);
    surface.radius = reader.ReadNumber();
    reader.ReadVec3(surface.xAxis);
    reader.ReadVec3(surface.poleAxis);
    reader.ReadSatBool(reversed);
    ReadRanges(reader, *this);
}

// The subtype reader consumes the whole brace group, which leaves the cursor at the range. The
// pointer it sets belongs to the reader's subtype table and must not be deleted here.
void SatIntcurveData::Read(AcisReader& reader)
{
    reader.ReadSatBool(reversed);
    ReadIntcurveSubtype(reader, subtype);
    ReadRange(reader, range);
}

void SatUndefinedCurveData::Read(AcisReader& reader)
{
    // Nothing but the range follows the name, so before version 106 this consumes nothing.
    ReadRange(reader, range);
}

void SatTorusData::Read(AcisReader& reader)
{
    ReadRanges(reader, *this);
}

void SatSplineData::Read(AcisReader& reader)
{
    reader.ReadSatBool(reversed);
    ReadSplineSubtype(reader, subtype);
    ReadRanges(reader, *this);
}

// Also called from the subtype fields, so inline data and subtypes can nest in each other; the
// depth limit on subtypes ends that recursion.
void ReadInlineCurve(AcisReader& reader, std::unique_ptr<SatCurveData>& out)
{
    ReadInline(reader, INLINE_CURVES, out);
}

void ReadInlineSurface(AcisReader& reader, std::unique_ptr<SatSurfaceData>& out)
{
    ReadInline(reader, INLINE_SURFACES, out);
}

// ---- Curves ----

void SatCurve::TessellateEdge(DynArray<Vec3d>& out, const Vec3d& start, const Vec3d& end, bool reversed) const
{
    // The output is emptied when there is no curve, so points from an earlier edge are not taken
    // for this one's.
    if (const Curve* curve = GetCurve())
        curve->TessellateBetween(out, start, end, 0.0, reversed, globalSettings.tessellationStep);
    else
        out.Free();
}

void SatPcurve::Read(AcisReader& reader)
{
    attribute.Read(reader);
    definition = reader.ReadInteger();
    // The definition decides the layout: nonzero is followed by a "$n" reference, zero by a bool
    // word and a brace group. The two closing numbers are there in both cases.
    if (definition != 0) {
        intcurve.Read(reader);
    } else {
        reader.ReadSatBool(reversed);
        ReadPcurveSubtype(reader, subtype);
    }
    numbers[0] = reader.ReadNumber();
    numbers[1] = reader.ReadNumber();
}

void SatPcurve::Resolve(AcisReader& reader)
{
    // The base call resolves the attribute, which would otherwise stay null.
    SatCurve::Resolve(reader);
    // With definition 0 the reference was not read, so its index is still -1 and the target stays
    // null. SAT_INTCURVE is not a group code, so just that exact kind is accepted.
    intcurve.Resolve(reader.Records(), SAT_INTCURVE);
}
