#pragma once

// The curve and surface records of a SAT file. Straight and ellipse curves
// give edge polylines; cones and spheres give surfaces to tessellate; the
// others are kept for their kind and produce nothing.

#include "import3d/AcisReader.h"
#include "import3d/SatEntity.h"

#include "model/ConeSurface.h"
#include "model/EllipseCurve.h"
#include "model/SphereSurface.h"
#include "model/StraightCurve.h"
#include "shell/DynArray.h"

#include <cstdint>

// Curve data: the same fields serve records and, later, curves written inline.
struct SatStraightData {
    StraightCurve curve;
    SatInterval range;
    void Read(AcisReader& reader);
};

struct SatEllipseData {
    EllipseCurve curve;
    SatInterval range;
    void Read(AcisReader& reader);
};

struct SatPlaneData {
    Vec3d root, normal, uDirection;
    uint8_t reverseV = 0;
    SatInterval uRange, vRange;
    void Read(AcisReader& reader);
};

struct SatConeData {
    ConeSurface surface;
    SatInterval baseRange, uRange, vRange;
    uint8_t reversed = 0;
    void Read(AcisReader& reader);
};

struct SatSphereData {
    SphereSurface surface;
    uint8_t reversed = 0;
    SatInterval uRange, vRange;
    void Read(AcisReader& reader);
};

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

class SatStraightCurve : public SatCurve {
public:
    SatStraightCurve() : SatCurve(SAT_STRAIGHT_CURVE) {}
    void Read(AcisReader& reader) override;
    const Curve* GetCurve() const override { return &data.curve; }

    SatStraightData data;
};

class SatEllipseCurve : public SatCurve {
public:
    SatEllipseCurve() : SatCurve(SAT_ELLIPSE_CURVE) {}
    void Read(AcisReader& reader) override;
    const Curve* GetCurve() const override { return &data.curve; }

    SatEllipseData data;
};

// Its procedural data is not read yet: the rest of the record is skipped.
class SatIntcurve : public SatCurve {
public:
    SatIntcurve() : SatCurve(SAT_INTCURVE) {}
};

// A curve in a surface's parameters: never an edge's polyline.
class SatPcurve : public SatCurve {
public:
    SatPcurve() : SatCurve(SAT_PCURVE) {}
};

class SatPlaneSurface : public SatSurface {
public:
    SatPlaneSurface() : SatSurface(SAT_PLANE_SURFACE) {}
    void Read(AcisReader& reader) override;

    SatPlaneData data;
};

class SatConeSurface : public SatSurface {
public:
    SatConeSurface() : SatSurface(SAT_CONE_SURFACE) {}
    void Read(AcisReader& reader) override;
    const Surface* GetSurface() const override { return &data.surface; }

    SatConeData data;
};

class SatSphereSurface : public SatSurface {
public:
    SatSphereSurface() : SatSurface(SAT_SPHERE_SURFACE) {}
    void Read(AcisReader& reader) override;
    const Surface* GetSurface() const override { return &data.surface; }

    SatSphereData data;
};

// Only the parameter ranges are read; the torus's own fields are skipped.
class SatTorusSurface : public SatSurface {
public:
    SatTorusSurface() : SatSurface(SAT_TORUS_SURFACE) {}
    void Read(AcisReader& reader) override;

    SatInterval uRange, vRange;
};

class SatSplineSurface : public SatSurface {
public:
    SatSplineSurface() : SatSurface(SAT_SPLINE_SURFACE) {}
};
