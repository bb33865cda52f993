#pragma once

// The B-spline approximations that intcurve, pcurve and spline subtypes
// carry. They are read so that the fields after them are found and kept
// as read; nothing converts them yet.

#include <cstdint>
#include <vector>

class AcisReader;

// Form words: "nubs" polynomial, "nurbs" rational, anything else no block.
constexpr int BSPLINE_NONE = 0;
constexpr int BSPLINE_RATIONAL = 1;
constexpr int BSPLINE_POLYNOMIAL = 2;

// The form of a word, judged by its beginning.
int BsplineFormOf(const char* word);
// "open" 0, "closed" 1, "periodic" 2, else 3.
int BsplineClosureOf(const char* word);
// "none" 0, "low" 1, "high" 2, else 3.
int BsplineSingularityOf(const char* word);

// Knot values with their multiplicities, after their count.
struct BsplineKnots {
    std::vector<double> values;
    std::vector<int> multiplicities;
    // In 64 bits: multiplicities of a file may add up past an int.
    int64_t multiplicityTotal = 0;

    // Reads the count knots; one of 0 or less reads none.
    bool Read(AcisReader& reader, int count);
    // Control points along this direction: total - degree + 1.
    int64_t PointCount(int degree) const { return multiplicityTotal - degree + 1; }
};

// Each Read returns false when a scanner failed (it throws instead while
// the reader is set to throw).
class BsplineCurve {
public:
    int form = BSPLINE_NONE;
    int degree = 0;
    int closure = 0;
    BsplineKnots knots;
    std::vector<double> coordinates;  // dimension numbers a point
    std::vector<double> weights;      // one a point, rational form only

protected:
    bool ReadBlock(AcisReader& reader, int dimension);
};

class BsplineCurve2d : public BsplineCurve {
public:
    bool Read(AcisReader& reader) { return ReadBlock(reader, 2); }
};

class BsplineCurve3d : public BsplineCurve {
public:
    bool Read(AcisReader& reader) { return ReadBlock(reader, 3); }
};

class BsplineSurface {
public:
    bool Read(AcisReader& reader);

    int form = BSPLINE_NONE;
    int uDegree = 0, vDegree = 0;
    int rationalMark = 0;  // "u" 0, "v" 1, any other byte 2; rational form only
    int uClosure = 0, vClosure = 0;
    int uSingularity = 0, vSingularity = 0;
    BsplineKnots uKnots, vKnots;
    int64_t uCount = 0, vCount = 0;  // points a row, rows
    std::vector<double> coordinates;  // rows of u points, x y z each
    std::vector<double> weights;
};
