#pragma once

// The curve and surface records of a SAT file and the curves and surfaces
// written inline. Straight and ellipse curves give edge polylines; cones
// and spheres give surfaces to tessellate; the others are read whole and
// kept, and produce nothing.

#include "import3d/AcisReader.h"
#include "import3d/SatEntity.h"

#include "model/ConeSurface.h"
#include "model/EllipseCurve.h"
#include "model/SphereSurface.h"
#include "model/StraightCurve.h"
#include "shell/DynArray.h"

#include <cstdint>
#include <memory>

class SatSubtype;

// Curve data: the same fields serve records and curves written inline.
constexpr int SAT_ELLIPSE_DATA = 1;
constexpr int SAT_INTCURVE_DATA = 2;
constexpr int SAT_STRAIGHT_DATA = 3;
constexpr int SAT_UNDEFINED_CURVE_DATA = 4;

struct SatCurveData {
    explicit SatCurveData(int dataKind) : kind(dataKind) {}
    virtual ~SatCurveData() = default;
    SatCurveData(const SatCurveData&) = delete;
    SatCurveData& operator=(const SatCurveData&) = delete;
    virtual void Read(AcisReader& reader) = 0;

    int kind;
    SatInterval range;
};

struct SatStraightData : SatCurveData {
    SatStraightData() : SatCurveData(SAT_STRAIGHT_DATA) {}
    void Read(AcisReader& reader) override;
    StraightCurve curve;
};

struct SatEllipseData : SatCurveData {
    SatEllipseData() : SatCurveData(SAT_ELLIPSE_DATA) {}
    void Read(AcisReader& reader) override;
    EllipseCurve curve;
};

// The subtype is the table's; several holders may share it.
struct SatIntcurveData : SatCurveData {
    SatIntcurveData() : SatCurveData(SAT_INTCURVE_DATA) {}
    void Read(AcisReader& reader) override;
    uint8_t reversed = 0;
    SatSubtype* subtype = nullptr;
};

struct SatUndefinedCurveData : SatCurveData {
    SatUndefinedCurveData() : SatCurveData(SAT_UNDEFINED_CURVE_DATA) {}
    void Read(AcisReader& reader) override;
};

// Surface data, likewise for records and inline surfaces.
constexpr int SAT_PLANE_DATA = 1;
constexpr int SAT_CONE_DATA = 2;
constexpr int SAT_SPHERE_DATA = 3;
constexpr int SAT_TORUS_DATA = 4;
constexpr int SAT_SPLINE_DATA = 5;
constexpr int SAT_STRIP_DATA = 6;

struct SatSurfaceData {
    explicit SatSurfaceData(int dataKind) : kind(dataKind) {}
    virtual ~SatSurfaceData() = default;
    SatSurfaceData(const SatSurfaceData&) = delete;
    SatSurfaceData& operator=(const SatSurfaceData&) = delete;
    virtual void Read(AcisReader& reader) = 0;

    int kind;
    SatInterval uRange, vRange;
};

struct SatPlaneData : SatSurfaceData {
    SatPlaneData() : SatSurfaceData(SAT_PLANE_DATA) {}
    void Read(AcisReader& reader) override;
    Vec3d root, normal, uDirection;
    uint8_t reverseV = 0;
};

struct SatConeData : SatSurfaceData {
    SatConeData() : SatSurfaceData(SAT_CONE_DATA) {}
    void Read(AcisReader& reader) override;
    ConeSurface surface;
    SatInterval baseRange;
    uint8_t reversed = 0;
};

struct SatSphereData : SatSurfaceData {
    SatSphereData() : SatSurfaceData(SAT_SPHERE_DATA) {}
    void Read(AcisReader& reader) override;
    SphereSurface surface;
    uint8_t reversed = 0;
};

// Only the parameter ranges are read: the rest of a record is skipped at
// its "#", and inline the next field follows the ranges.
struct SatTorusData : SatSurfaceData {
    explicit SatTorusData(int dataKind = SAT_TORUS_DATA) : SatSurfaceData(dataKind) {}
    void Read(AcisReader& reader) override;
};

struct SatStripData : SatTorusData {
    SatStripData() : SatTorusData(SAT_STRIP_DATA) {}
};

struct SatSplineData : SatSurfaceData {
    SatSplineData() : SatSurfaceData(SAT_SPLINE_DATA) {}
    void Read(AcisReader& reader) override;
    uint8_t reversed = 0;
    SatSubtype* subtype = nullptr;
};

// A curve or surface written inline by its name ("straight", "plane", ...);
// an unknown name gives null and only the name is consumed.
void ReadInlineCurve(AcisReader& reader, std::unique_ptr<SatCurveData>& out);
void ReadInlineSurface(AcisReader& reader, std::unique_ptr<SatSurfaceData>& out);

// The curve group: an edge's polyline between its two end points.
class SatCurve : public SatEntity {
public:
    explicit SatCurve(int curveKind = SAT_CURVE) : SatEntity(curveKind) {}
    // The curve's points between the two; none without a curve.
    virtual void TessellateEdge(DynArray<Vec3d>& out, const Vec3d& start, const Vec3d& end, bool reversed) const;
    // The model curve the record holds; null for the generic and unread kinds.
    virtual const Curve* GetCurve() const { return nullptr; }
};

// The surface group: the surface a face's mesh comes from, or null.
class SatSurface : public SatEntity {
public:
    explicit SatSurface(int surfaceKind = SAT_SURFACE) : SatEntity(surfaceKind) {}
    virtual const Surface* GetSurface() const { return nullptr; }
};

// A record that is its attribute and one data block, read in that order.
template <class Group, class Data, int Kind>
class SatDataRecord : public Group {
public:
    SatDataRecord() : Group(Kind) {}
    void Read(AcisReader& reader) override
    {
        this->attribute.Read(reader);
        data.Read(reader);
    }

    Data data;
};

class SatStraightCurve : public SatDataRecord<SatCurve, SatStraightData, SAT_STRAIGHT_CURVE> {
public:
    const Curve* GetCurve() const override { return &data.curve; }
};

class SatEllipseCurve : public SatDataRecord<SatCurve, SatEllipseData, SAT_ELLIPSE_CURVE> {
public:
    const Curve* GetCurve() const override { return &data.curve; }
};

// Procedural: read whole, but it gives an edge no points.
class SatIntcurve : public SatDataRecord<SatCurve, SatIntcurveData, SAT_INTCURVE> {};

// A curve in a surface's parameters: never an edge's polyline. Of
// definition 0 it holds its own subtype, else it names an intcurve record.
class SatPcurve : public SatCurve {
public:
    SatPcurve() : SatCurve(SAT_PCURVE) {}
    void Read(AcisReader& reader) override;
    void Resolve(AcisReader& reader) override;

    int definition = 0;
    SatReference intcurve;
    uint8_t reversed = 0;
    SatSubtype* subtype = nullptr;
    double numbers[2] = {0.0, 0.0};
};

class SatPlaneSurface : public SatDataRecord<SatSurface, SatPlaneData, SAT_PLANE_SURFACE> {};

class SatConeSurface : public SatDataRecord<SatSurface, SatConeData, SAT_CONE_SURFACE> {
public:
    const Surface* GetSurface() const override { return &data.surface; }
};

class SatSphereSurface : public SatDataRecord<SatSurface, SatSphereData, SAT_SPHERE_SURFACE> {
public:
    const Surface* GetSurface() const override { return &data.surface; }
};

class SatTorusSurface : public SatDataRecord<SatSurface, SatTorusData, SAT_TORUS_SURFACE> {};

class SatSplineSurface : public SatDataRecord<SatSurface, SatSplineData, SAT_SPLINE_SURFACE> {};
