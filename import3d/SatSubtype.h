#pragma once

// The subtype groups "{ name ... }" that hold the data of procedural
// curves and surfaces. Every group but a "ref" makes one subtype object,
// which the reader's subtype table owns; "ref n" names the n-th of them,
// so several holders may share one.

#include "import3d/AcisReader.h"
#include "import3d/BsplineBlock.h"
#include "import3d/SatGeometry.h"

#include <memory>
#include <vector>

// Subtype codes: intcurves 1-11, pcurves 12-14, spline surfaces 15-27; the
// "ref" code of each family also marks a subtype without a reader.
constexpr int SAT_INTCURVE_REF = 1;
constexpr int SAT_INTCURVE_LAST = 11;
constexpr int SAT_PCURVE_REF = 12;
constexpr int SAT_PCURVE_LAST = 14;
constexpr int SAT_SPLINE_REF = 15;
constexpr int SAT_SPLINE_LAST = 27;

// Groups nest at most this deep (inline surfaces of subtypes of inline
// surfaces ...); a deeper group is kept as its family's generic subtype
// and skipped to its "}".
constexpr int SAT_SUBTYPE_DEPTH_LIMIT = 64;

class SatSubtype {
public:
    explicit SatSubtype(int code) : kind(code) {}
    virtual ~SatSubtype() = default;
    SatSubtype(const SatSubtype&) = delete;
    SatSubtype& operator=(const SatSubtype&) = delete;

    int kind;
};

// A subtype with a reader: its fields by type, each list in file order.
class SatFieldSubtype : public SatSubtype {
public:
    explicit SatFieldSubtype(int code);
    ~SatFieldSubtype() override;

    std::vector<BsplineCurve3d> curves3d;
    std::vector<BsplineCurve2d> curves2d;
    std::vector<BsplineSurface> surfaceBlocks;
    std::vector<double> numbers;
    std::vector<int> integers;
    std::vector<uint8_t> flags;
    std::vector<SatInterval> intervals;
    std::vector<std::unique_ptr<SatCurveData>> curves;      // null for an unknown name
    std::vector<std::unique_ptr<SatSurfaceData>> surfaces;  // likewise
    // "bldcur", "parcur", "surfcur" and "projcur": the surface they follow.
    int surfaceChoice = 1;
    // "skinsur": the section count as read.
    int sectionCount = 0;
};

// Each reads a group, when one begins here, into the holder, and moves past
// its "}". A "ref" that names no subtype of the family warns and leaves the
// holder as it was. False when a scanner failed without throwing.
bool ReadIntcurveSubtype(AcisReader& reader, SatSubtype*& holder);
bool ReadPcurveSubtype(AcisReader& reader, SatSubtype*& holder);
bool ReadSplineSubtype(AcisReader& reader, SatSubtype*& holder);
