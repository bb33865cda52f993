/*
 * Reads the spline curve and surface blocks of ACIS records: form, degrees, closures, knots, then
 * control points, each followed by its weight when rational. The knots and degrees decide how many
 * points to read, so they have to come first. Small judging functions turn keywords into codes. A
 * reader returns false when a number cannot be read. Counts taken from the file only guide how
 * much is reserved, within what the remaining bytes could hold; the lists grow as numbers arrive.
 */
#include "import3d/BsplineBlock.h"

#include "import3d/AcisReader.h"
#include "shell/RasterSize.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t END_BYTE = 0xFF;
// The words are judged by their beginnings; the longest, "periodic", fits.
constexpr int CLOSURE_WORD_SIZE = 16;
// The least a number takes in the file: a digit and a blank.
constexpr int64_t BYTES_PER_NUMBER = 2;

// How many of count items of the given numbers each the bytes left can
// hold: a count from the file is only a claim.
int64_t FittingCount(int64_t count, int64_t numbersEach, const AcisReader& reader)
{
    // With 100 bytes left and three numbers each, 100 / (2 * 3) = 16 items fit, so a claim of a
    // million is cut to 16. A negative count becomes 0.
    const int64_t fits = reader.Remaining() / (BYTES_PER_NUMBER * numbersEach);
    return std::max<int64_t>(0, std::min(count, fits));
}

template <typename T>
void ReserveAtMost(std::vector<T>& list, int64_t count, int64_t numbersEach, const AcisReader& reader)
{
    // The count is cut before it is multiplied, so a huge claim cannot overflow the product.
    list.reserve(static_cast<size_t>(FittingCount(count, numbersEach, reader) * numbersEach));
}

int ReadWord(AcisReader& reader, int (*judge)(const char*))
{
    char word[CLOSURE_WORD_SIZE];
    reader.ReadToken(word, CLOSURE_WORD_SIZE, nullptr);
    return judge(word);
}

// One control point of the dimension, and its weight when rational.
bool ReadPoint(AcisReader& reader, int dimension, bool rational, std::vector<double>& coordinates,
               std::vector<double>& weights)
{
    // Coordinates are stored flat: point i starts at i * dimension, and its weight is at i in the
    // other list. A failure can leave part of a point behind.
    for (int k = 0; k < dimension; ++k) {
        double x = 0.0;
        if (!reader.ReadDouble(x))
            return false;
        coordinates.push_back(x);
    }
    if (rational) {
        double w = 0.0;
        if (!reader.ReadDouble(w))
            return false;
        weights.push_back(w);
    }
    return true;
}

}  // namespace

int BsplineFormOf(const char* word)
{
    if (WordStartsWith(word, "nubs"))
        return BSPLINE_POLYNOMIAL;
    if (WordStartsWith(word, "nurbs"))
        return BSPLINE_RATIONAL;
    return BSPLINE_NONE;
}

// Gives 3 for a word that is none of the three, so an unknown closure does not stop the read.
int BsplineClosureOf(const char* word)
{
    if (WordStartsWith(word, "open"))
        return 0;
    if (WordStartsWith(word, "closed"))
        return 1;
    if (WordStartsWith(word, "periodic"))
        return 2;
    return 3;
}

int BsplineSingularityOf(const char* word)
{
    if (WordStartsWith(word, "none"))
        return 0;
    if (WordStartsWith(word, "low"))
        return 1;
    if (WordStartsWith(word, "high"))
        return 2;
    return 3;
}

bool BsplineKnots::Read(AcisReader& reader, int count)
{
    // Each knot is two numbers, its value and its multiplicity, kept at the same place in two
    // lists. A count of zero or less reads nothing and succeeds.
    values.reserve(static_cast<size_t>(FittingCount(count, 2, reader)));
    multiplicities.reserve(values.capacity());
    for (int64_t i = 0; i < count; ++i) {
        double value = 0.0;
        int multiplicity = 0;
        if (!reader.ReadDouble(value) || !reader.ReadInt(multiplicity))
            return false;
        values.push_back(value);
        multiplicities.push_back(multiplicity);
        multiplicityTotal += multiplicity;
    }
    return true;
}

bool BsplineCurve::ReadBlock(AcisReader& reader, int dimension)
{
    form = ReadWord(reader, BsplineFormOf);
    // A word of no known form ends the block here, with nothing more read, and that is no failure.
    if (form == BSPLINE_NONE)
        return true;
    if (!reader.ReadInt(degree))
        return false;
    closure = ReadWord(reader, BsplineClosureOf);
    int knotCount = 0;
    if (!reader.ReadInt(knotCount) || !knots.Read(reader, knotCount))
        return false;
    const bool rational = form == BSPLINE_RATIONAL;
    // Needs both the degree and the knots read above. A result of zero or less reads no points and
    // still succeeds.
    const int64_t count = knots.PointCount(degree);
    ReserveAtMost(coordinates, count, dimension, reader);
    if (rational)
        ReserveAtMost(weights, count, 1, reader);
    for (int64_t i = 0; i < count; ++i)
        if (!ReadPoint(reader, dimension, rational, coordinates, weights))
            return false;
    return true;
}

bool BsplineSurface::Read(AcisReader& reader)
{
    form = ReadWord(reader, BsplineFormOf);
    if (form == BSPLINE_NONE)
        return true;
    if (!reader.ReadInt(uDegree) || !reader.ReadInt(vDegree))
        return false;
    const bool rational = form == BSPLINE_RATIONAL;
    if (rational) {
        // One byte only: the rest of a longer word is the u closure.
        if (reader.SkipBlanks() == static_cast<int8_t>(END_BYTE))
            return reader.Error("Unexpected end of file!");
        const uint8_t mark = *reader.cursor++;
        rationalMark = mark == 'u' ? 0 : mark == 'v' ? 1 : 2;
    }
    uClosure = ReadWord(reader, BsplineClosureOf);
    vClosure = ReadWord(reader, BsplineClosureOf);
    uSingularity = ReadWord(reader, BsplineSingularityOf);
    vSingularity = ReadWord(reader, BsplineSingularityOf);
    // Both counts come before the knots.
    int uKnotCount = 0, vKnotCount = 0;
    if (!reader.ReadInt(uKnotCount) || !reader.ReadInt(vKnotCount) || !uKnots.Read(reader, uKnotCount) ||
        !vKnots.Read(reader, vKnotCount))
        return false;
    uCount = uKnots.PointCount(uDegree);
    vCount = vKnots.PointCount(vDegree);
    // With no points along one direction the surface ends after its knots, which also keeps the
    // product below to positive factors.
    if (uCount <= 0 || vCount <= 0)
        return true;
    // Each factor is capped before the product, which then stays in 64 bits.
    const int64_t fits = reader.Remaining() / BYTES_PER_NUMBER;
    // When no product comes back, fits takes its place and ReserveAtMost cuts it further: 600
    // bytes left give 300, then 600 / (2 * 3) = 100 points.
    const int64_t points = CheckedRasterProduct(uCount, vCount, static_cast<uint64_t>(fits)).value_or(fits);
    ReserveAtMost(coordinates, points, 3, reader);
    if (rational)
        ReserveAtMost(weights, points, 1, reader);
    // u runs fastest, so point (u, v) has the number v * uCount + u. With uCount 4, point (1, 2)
    // is number 9 and its coordinates start at 27.
    for (int64_t v = 0; v < vCount; ++v)
        for (int64_t u = 0; u < uCount; ++u)
            if (!ReadPoint(reader, 3, rational, coordinates, weights))
                return false;
    return true;
}
