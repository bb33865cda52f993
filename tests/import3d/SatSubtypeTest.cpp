// The procedural side of the SAT reader on small record texts: the
// B-spline blocks and their words, the inline curves and surfaces, the
// subtype groups of each family with their references, and the blocks,
// counts and nestings of a hostile file, which must end with what was read.
#include "import3d/SatSubtype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/SatGeometry.h"

namespace {

// Joins the records into a whole file: a header line, one line per record and the end marker. Two
// records at the default version start with "106 0 2 0". The records bring their own closing "#",
// which lets a test leave it out.
std::string Sat(const std::vector<std::string>& records, int version = 106)
{
    std::string text = std::to_string(version) + " 0 " + std::to_string(records.size()) + " 0\n";
    for (const std::string& r : records)
        text += r + "\n";
    return text + "End-of-ACIS-data\n";
}

// Every number gets a leading space, so the result can follow a word directly: "x" + Numbers(3) is
// "x 1 2 3", and Numbers(0) adds nothing.
std::string Numbers(int n, int first = 1)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += " " + std::to_string(first + i);
    return text;
}

// The tests enter the reader in two ways. Load writes a file and runs the whole record reader,
// while Hold only gives it bytes, so that a test can call one block or curve reader itself. Both
// work on the same reader, so what one row of a table leaves behind is there for the next until a
// Load or Release.
class SatSubtypes : public harness::SandboxFilesTest {
protected:
    bool Load(const std::vector<std::string>& records, int version = 106)
    {
        return reader.Load(WriteFile("m.sat", Sat(records, version)));
    }

    // The field readers alone, on these bytes, without throwing.
    void Hold(const std::string& text, int version = 106)
    {
        // Callers pass temporaries that are gone by the time the fields are read, so the reader
        // needs bytes of its own here.
        reader.CopyBuffer(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()));
        // These bytes have no header line to take the version from, and the version decides which
        // fields a group or curve has.
        reader.version = version;
    }

    double NextNumber()
    {
        // No caller expects -1, so a read that leaves x alone also fails the caller's comparison.
        double x = -1;
        EXPECT_TRUE(reader.ReadDouble(x));
        return x;
    }

    // The index is the record's place in the file, counted from 0. The type asked for is part of
    // the check; At<SatEntity> takes a record of any kind where only its kind matters.
    template <typename T>
    const T& At(int index) const
    {
        const T* entity = dynamic_cast<const T*>(reader.Entity(index));
        EXPECT_NE(entity, nullptr) << "record " << index;
        return *entity;
    }

    // The number is the place in the subtype table, not a record index. Groups are numbered as
    // they are met, an outer one before those inside it, and a "ref" adds none.
    const SatFieldSubtype& Fields(size_t n) const
    {
        const auto* subtype = dynamic_cast<const SatFieldSubtype*>(reader.Subtype(n));
        EXPECT_NE(subtype, nullptr) << "subtype " << n;
        return *subtype;
    }

    // A null text becomes an empty string, so the tests can search it without asking first.
    std::string Info() const { return reader.InfoText() ? reader.InfoText() : ""; }

    AcisReader reader;
};

// Only the beginning of a word counts, which is why "nubsx" is still polynomial. A closure or
// singularity word that fits none of the known ones gives 3 instead of an error.
TEST_F(SatSubtypes, BsplineWordsAreJudgedByTheirBeginning)
{
    const struct {
        int (*judge)(const char*);
        const char* word;
        int value;
    } rows[] = {
        {BsplineFormOf, "nubs", BSPLINE_POLYNOMIAL},   {BsplineFormOf, "nurbs", BSPLINE_RATIONAL},
        {BsplineFormOf, "nubsx", BSPLINE_POLYNOMIAL},  {BsplineFormOf, "none", BSPLINE_NONE},
        {BsplineFormOf, "nullbs", BSPLINE_NONE},       {BsplineClosureOf, "open", 0},
        {BsplineClosureOf, "closed", 1},               {BsplineClosureOf, "periodic", 2},
        {BsplineClosureOf, "other", 3},                {BsplineSingularityOf, "none", 0},
        {BsplineSingularityOf, "low", 1},              {BsplineSingularityOf, "high", 2},
        {BsplineSingularityOf, "x", 3},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.judge(row.word), row.value) << row.word;

    // Form 0 ends the block at its word.
    Hold(" none 3 open");
    BsplineCurve3d none;
    EXPECT_TRUE(none.Read(reader));
    EXPECT_EQ(none.form, BSPLINE_NONE);
    // The 3 stands where a degree would be. That it is still unread shows that Read took the word
    // and nothing more.
    EXPECT_EQ(NextNumber(), 3);
    EXPECT_EQ(Shown(), "");
}

// The text never states how many points follow: the reader works it out from the multiplicities
// and the degree. A wrong count would shift every later field, so each block is followed by a 99
// that must be the very next number.
TEST_F(SatSubtypes, CurveBlocksReadTheirPointsFromTheMultiplicities)
{
    // Degree 3, knots 0 and 1 of multiplicity 3: 3 + 3 - 3 + 1 = 4 points.
    Hold(" nubs 3 open 2 0 3 1 3" + Numbers(12) + " 99");
    BsplineCurve3d cubic;
    ASSERT_TRUE(cubic.Read(reader));
    EXPECT_EQ(cubic.form, BSPLINE_POLYNOMIAL);
    EXPECT_EQ(cubic.degree, 3);
    // Knots stay as distinct values beside their multiplicities and are not written out as 0 0 0 1
    // 1 1.
    EXPECT_EQ(cubic.knots.values, (std::vector<double>{0, 1}));
    EXPECT_EQ(cubic.knots.multiplicities, (std::vector<int>{3, 3}));
    // Four points of three coordinates each.
    EXPECT_EQ(cubic.coordinates.size(), 12u);
    EXPECT_EQ(cubic.coordinates.back(), 12);
    EXPECT_TRUE(cubic.weights.empty());
    EXPECT_EQ(NextNumber(), 99);

    // Rational: a weight after each point.
    Hold(" nurbs 1 periodic 2 0 1 1 1  0 0 0 2  1 0 0 3  99");
    // Degree 1 with two knots of multiplicity 1 gives 1 + 1 - 1 + 1 = 2 points. Each takes four
    // numbers here, which the reader splits into coordinates and weights.
    BsplineCurve3d rational;
    ASSERT_TRUE(rational.Read(reader));
    EXPECT_EQ(rational.closure, 2);
    EXPECT_EQ(rational.coordinates, (std::vector<double>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(rational.weights, (std::vector<double>{2, 3}));
    EXPECT_EQ(NextNumber(), 99);

    // The same two points as in the rational case, but in the plane: two numbers each, so four in
    // all before the 99.
    Hold(" nubs 1 closed 2 0 1 1 1  5 6  7 8  99");
    BsplineCurve2d flat;
    ASSERT_TRUE(flat.Read(reader));
    EXPECT_EQ(flat.coordinates, (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(NextNumber(), 99);
    EXPECT_EQ(Shown(), "");
}

TEST_F(SatSubtypes, SurfaceBlocksReadRowsOfUPointsForEachV)
{
    // u: 2 knots of degree 1 (2 points a row); v: 3 knots of degree 1 (3 rows). Point (u, v, 7).
    std::string points;
    // v is the outer loop because u runs fastest in the file. Swapped loops would give the same
    // number of points in the wrong places.
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 2; ++u)
            points += " " + std::to_string(u) + " " + std::to_string(v) + " 7";
    // After the word come both degrees, both closures, both singularities and both knot counts (2
    // and 3), then the u knots 0 and 1 and the v knots 0, 1 and 2, each followed by its
    // multiplicity of 1.
    Hold(" nubs 1 1 open closed low high 2 3 0 1 1 1 0 1 1 1 2 1" + points + " 99");
    BsplineSurface surface;
    ASSERT_TRUE(surface.Read(reader));
    EXPECT_EQ(surface.uCount, 2);
    EXPECT_EQ(surface.vCount, 3);
    EXPECT_EQ(surface.vClosure, 1);
    EXPECT_EQ(surface.uSingularity, 1);
    EXPECT_EQ(surface.vSingularity, 2);
    // 2 points a row times 3 rows times 3 coordinates.
    ASSERT_EQ(surface.coordinates.size(), 18u);
    // Point (u, v) starts at 3 * (v * uCount + u), so u 1 in row 1 is point 3 and its first
    // coordinate is number 9.
    EXPECT_EQ(surface.coordinates[3 * 3], 1);      // row 1, u 1
    EXPECT_EQ(surface.coordinates[3 * 3 + 1], 1);
    EXPECT_EQ(surface.coordinates[3 * 4 + 1], 2);  // row 2, u 0
    EXPECT_EQ(NextNumber(), 99);

    // The rational word gives up one byte; the rest is the u closure.
    const struct {
        // In "urational open" the u is the mark, and the "rational" left over is no closure word,
        // so the u closure is 3 and "open" goes to v. "both" leaves "oth" in the same way. Only "v
        // open open", with a space after its letter, gives both closures as written.
        const char* word;
        int mark, uClosure, vClosure;
    } rows[] = {{"urational open", 0, 3, 0}, {"v open open", 1, 0, 0}, {"both open", 2, 3, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        // One knot of multiplicity 1 in each direction at degree 1 makes 1 - 1 + 1 = 1 point, so
        // the four numbers 1 2 3 4 are a single point and its weight.
        Hold(std::string(" nurbs 1 1 ") + row.word + " none none 1 1 0 1 0 1  1 2 3 4  99");
        BsplineSurface rational;
        ASSERT_TRUE(rational.Read(reader));
        EXPECT_EQ(rational.rationalMark, row.mark);
        EXPECT_EQ(rational.uClosure, row.uClosure);
        EXPECT_EQ(rational.vClosure, row.vClosure);
        EXPECT_EQ(rational.coordinates, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(rational.weights, (std::vector<double>{4}));
        EXPECT_EQ(NextNumber(), 99);
    }
    EXPECT_EQ(Shown(), "");
    // The bytes end where the rational word should begin. Here Read itself returns false, besides
    // the message.
    Hold(" nurbs 1 1 ");
    BsplineSurface cut;
    EXPECT_FALSE(cut.Read(reader));
    EXPECT_EQ(Shown(), "Unexpected end of file!\n");
}

// Each text is followed by 99, so a row checks both the kind that was made and that exactly its
// own fields were taken. For a name that makes nothing, only the name itself is consumed.
TEST_F(SatSubtypes, InlineNamesMakeTheirDataAndUnknownOnesNull)
{
    const struct {
        const char* text;
        int kind;  // 0: null
    } curves[] = {
        {"ellipse 0 0 0 0 0 1 1 0 0 1 I I", SAT_ELLIPSE_DATA}, {"intcurve forward { foo } I I", SAT_INTCURVE_DATA},
        {"straight 0 0 0 1 0 0 I I", SAT_STRAIGHT_DATA},       {"undefc I I", SAT_UNDEFINED_CURVE_DATA},
        {"circle", 0},
    };
    for (const auto& row : curves) {
        SCOPED_TRACE(row.text);
        Hold(std::string(" ") + row.text + " 99");
        std::unique_ptr<SatCurveData> curve;
        ReadInlineCurve(reader, curve);
        ASSERT_EQ(curve != nullptr, row.kind != 0);
        if (curve) {
            EXPECT_EQ(curve->kind, row.kind);
        }
        EXPECT_EQ(NextNumber(), 99);
    }
    const struct {
        const char* text;
        int kind;
    } surfaces[] = {
        {"plane 0 0 0 0 0 1 1 0 0 forward I I I I", SAT_PLANE_DATA},
        {"cone 0 0 0 0 0 1 1 0 0 1 I I 0 1 forward I I I I", SAT_CONE_DATA},
        {"sphere 0 0 0 1 1 0 0 0 0 1 forward I I I I", SAT_SPHERE_DATA},
        {"torus I I I I", SAT_TORUS_DATA},
        {"spline forward { foo } I I I I", SAT_SPLINE_DATA},
        {"stripc I I I I", SAT_STRIP_DATA},
        {"null_surface", 0},
    };
    for (const auto& row : surfaces) {
        SCOPED_TRACE(row.text);
        Hold(std::string(" ") + row.text + " 99");
        std::unique_ptr<SatSurfaceData> surface;
        ReadInlineSurface(reader, surface);
        ASSERT_EQ(surface != nullptr, row.kind != 0);
        if (surface) {
            EXPECT_EQ(surface->kind, row.kind);
        }
        EXPECT_EQ(NextNumber(), 99);
    }
    EXPECT_EQ(Shown(), "");
    // The inline groups were registered: inline data is held, subtypes are the table's.
    EXPECT_EQ(reader.SubtypeCount(), 2u);
}

// The intcurve base of version 106 at its least: no blocks, the fit
// tolerance, two unknown surfaces; short of its one number.
const std::string BASE = "nullbs 0.1 null_surface null_surface nullbs nullbs";
// Without the 0.1 the reader meets "null_surface" where it wants the fit tolerance, and the scan
// for a number fails there.
const std::string BASE_SHORT = "nullbs null_surface null_surface nullbs nullbs";
const char* const NO_NUMBER = "Can not read floating point value!\n";

// The kind of record that holds a group. It decides which fields follow the closing brace and
// which subtypes a "ref" may name.
enum class Family { Intcurve, Pcurve, Spline };

// A record holding the group, with a field after it that reads 5.
std::string Holding(Family family, const std::string& group)
{
    // The 5 after the brace is the tests' proof that reading went on at the right place: it
    // becomes the low bound of the curve's range or of the spline's u range, or the first of the
    // pcurve's two numbers.
    switch (family) {
    case Family::Intcurve: return "intcurve-curve $-1 forward { " + group + " } F 5 I #";
    case Family::Pcurve: return "pcurve $-1 0 forward { " + group + " } 5 6 #";
    case Family::Spline: return "spline-surface $-1 forward { " + group + " } F 5 I I I #";
    }
    // The three families return above; this gives the function a result for a value outside the
    // enum.
    return "";
}

// Each row is loaded twice: once whole, and once with a single field left out. In the whole form
// the group's fields must end just at its brace. In the short form the scanner must complain about
// the missing field, as in "offintcur", where "}" stands in place of the second number.
TEST_F(SatSubtypes, EachReaderTakesItsFieldsAndStopsWhereANumberIsMissing)
{
    const struct {
        Family family;
        std::string group, shortGroup;
        int code;
        const char* shortShown;
    } rows[] = {
        {Family::Intcurve, "exactcur " + BASE, "exactcur " + BASE_SHORT, 3, NO_NUMBER},
        {Family::Intcurve, "surfintcur " + BASE, "surfintcur " + BASE_SHORT, 10, NO_NUMBER},
        {Family::Intcurve, "blndsprngcur " + BASE + " forward", "blndsprngcur " + BASE_SHORT + " forward", 2,
         NO_NUMBER},
        {Family::Intcurve, "bldcur " + BASE + " surf2", "bldcur " + BASE_SHORT + " surf2", 6, NO_NUMBER},
        {Family::Intcurve, "parcur " + BASE + " surf1", "parcur " + BASE_SHORT + " surf1", 7, NO_NUMBER},
        {Family::Intcurve, "surfcur " + BASE + " x", "surfcur " + BASE_SHORT + " x", 11, NO_NUMBER},
        {Family::Intcurve, "offintcur " + BASE + " 1 2", "offintcur " + BASE + " 1", 4, NO_NUMBER},
        {Family::Intcurve, "offsetintcur " + BASE + " null_curve" + Numbers(7),
         "offsetintcur " + BASE + " null_curve" + Numbers(6), 5, NO_NUMBER},
        {Family::Intcurve, "projcur " + BASE + " null_curve I I surf2", "projcur " + BASE_SHORT + " null_curve I I",
         8, NO_NUMBER},
        {Family::Intcurve, "subsetintcur " + BASE + " 3 null_curve", "subsetintcur " + BASE + " null_curve", 9,
         "Can not read integer value!\n"},
        {Family::Pcurve, "exppc nullbs 0.1 null_surface", "exppc nullbs null_surface", 13, NO_NUMBER},
        {Family::Pcurve, "imppc null_curve forward", "imppc null_curve", 14, "Can not read ACIS boolean value!\n"},
        {Family::Spline, "exactsur nullbs 0.1", "exactsur nullbs", 16, NO_NUMBER},
        {Family::Spline, "sumsur nullbs 0.1", "sumsur nullbs", 23, NO_NUMBER},
        {Family::Spline, "offsur null_surface" + Numbers(5) + " forward", "offsur null_surface" + Numbers(4) + " forward",
         17, NO_NUMBER},
        {Family::Spline, "rotsur null_curve" + Numbers(6) + " I I I I", "rotsur null_curve" + Numbers(5) + " I I I I",
         20, NO_NUMBER},
        {Family::Spline, "skinsur 0 nullbs 0.1", "skinsur 0 nullbs", 21, NO_NUMBER},
        {Family::Spline, "skinsur 1" + Numbers(5) + " null_curve" + Numbers(3) + " null_surface 1 nullbs 0.1",
         "skinsur 1" + Numbers(5) + " null_curve" + Numbers(2) + " null_surface 1 nullbs 0.1", 21, NO_NUMBER},
        {Family::Spline, "subsur F 1 I I I null_surface", "subsur F I I I null_surface", 22, NO_NUMBER},
        {Family::Spline, "sweepsur forward null_curve null_curve forward" + Numbers(21) + " nullbs 0.1",
         "sweepsur forward null_curve null_curve forward" + Numbers(20) + " nullbs 0.1", 24, NO_NUMBER},
        {Family::Spline, "pipesur nullbs 0.1 2 null_curve", "pipesur nullbs 0.1 null_curve", 18, NO_NUMBER},
        {Family::Spline, "tubesur nullbs 0.1 2 null_curve", "tubesur nullbs 0.1 null_curve", 25, NO_NUMBER},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.group);
        // The point comes first so that the short form has an earlier record to keep. It also
        // makes the holder record 1 while its group is subtype 0.
        ASSERT_TRUE(Load({"point $-1 1 2 3 #", Holding(row.family, row.group)}));
        EXPECT_EQ(Shown(), "");
        ASSERT_EQ(reader.SubtypeCount(), 1u);
        EXPECT_EQ(reader.Subtype(0)->kind, row.code);
        switch (row.family) {
        case Family::Intcurve:
            // The same object, not an equal one: the holder points into the reader's table.
            EXPECT_EQ(At<SatIntcurve>(1).data.subtype, reader.Subtype(0));
            EXPECT_EQ(At<SatIntcurve>(1).data.range.low, 5);
            break;
        case Family::Pcurve:
            EXPECT_EQ(At<SatPcurve>(1).subtype, reader.Subtype(0));
            EXPECT_EQ(At<SatPcurve>(1).numbers[0], 5);
            EXPECT_EQ(At<SatPcurve>(1).numbers[1], 6);
            break;
        case Family::Spline:
            EXPECT_EQ(At<SatSplineSurface>(1).data.subtype, reader.Subtype(0));
            EXPECT_EQ(At<SatSplineSurface>(1).data.uRange.low, 5);
            break;
        }

        // A missing field ends the reading but not the load. Load still returns true, the point
        // before it stays, and the unfinished subtype keeps its place in the table.
        ASSERT_TRUE(Load({"point $-1 1 2 3 #", Holding(row.family, row.shortGroup)}));
        EXPECT_EQ(Shown(), row.shortShown);
        EXPECT_EQ(At<SatEntity>(0).kind, SAT_POINT);
        EXPECT_EQ(reader.SubtypeCount(), 1u);
    }
}

TEST_F(SatSubtypes, SurfaceChoicesRangesAndTheVersionsOfTheBase)
{
    ASSERT_TRUE(Load({Holding(Family::Intcurve, "bldcur " + BASE + " surf2"),
                      Holding(Family::Intcurve, "parcur " + BASE + " surf1")}));
    // The choice is the digit at the end of the word, "surf2" or "surf1".
    EXPECT_EQ(Fields(0).surfaceChoice, 2);
    EXPECT_EQ(Fields(1).surfaceChoice, 1);

    // The base's range from 107 on.
    ASSERT_TRUE(Load({Holding(Family::Intcurve, "exactcur " + BASE + " F 2 F 3")}, 107));
    // "F 2 F 3" is one interval from 2 to 3. It belongs to the subtype; the curve's own range
    // after the brace still starts at 5, so the two are not mixed up.
    ASSERT_EQ(Fields(0).intervals.size(), 1u);
    EXPECT_EQ(Fields(0).intervals[0].high, 3);
    EXPECT_EQ(At<SatIntcurve>(0).data.range.low, 5);

    // subsur takes its four bounds at 105 as well, where the spline has none.
    ASSERT_TRUE(Load({"spline-surface $-1 forward { subsur F 1 I I F 4 plane 0 0 0 0 0 1 1 0 0 forward } #"}, 105));
    EXPECT_EQ(Shown(), "");
    const SatFieldSubtype& subsur = Fields(0);
    // The four bounds pair up: "F 1 I" is the first interval, with its low end at 1, and "I F 4"
    // the second, with its high end at 4. The plane after them has no bounds of its own at 105.
    ASSERT_EQ(subsur.intervals.size(), 2u);
    EXPECT_EQ(subsur.intervals[0].low, 1);
    EXPECT_EQ(subsur.intervals[1].high, 4);
    ASSERT_EQ(subsur.surfaces.size(), 1u);
    ASSERT_NE(subsur.surfaces[0], nullptr);
    EXPECT_EQ(subsur.surfaces[0]->kind, SAT_PLANE_DATA);
}

TEST_F(SatSubtypes, PcurvesHoldTheirSubtypeOrNameAnIntcurve)
{
    // The number after $-1 selects the form. With 0 a direction and a group follow; with 1 or 2 a
    // reference to another record follows, and the pcurve has no subtype of its own. Both forms
    // end with two numbers.
    ASSERT_TRUE(Load({"intcurve-curve $-1 forward { exactcur " + BASE + " } I I #", "pcurve $-1 1 $0 3 4 #",
                      "pcurve $-1 0 reversed { exppc nullbs 0.1 null_surface } 5 6 #", "pcurve $-1 2 $1 7 8 #"}));
    EXPECT_EQ(Shown(), "");
    const SatPcurve& named = At<SatPcurve>(1);
    EXPECT_EQ(named.definition, 1);
    // The $0 has been turned into a pointer to that record's entity by the time the load ends.
    EXPECT_EQ(named.intcurve.target, reader.Entity(0));
    EXPECT_EQ(named.subtype, nullptr);
    EXPECT_EQ(named.numbers[1], 4);
    const SatPcurve& own = At<SatPcurve>(2);
    EXPECT_EQ(own.reversed, 1);
    ASSERT_NE(own.subtype, nullptr);
    EXPECT_EQ(own.subtype->kind, 13);
    EXPECT_EQ(own.numbers[0], 5);
    // Wanted as an intcurve: a pcurve is refused.
    EXPECT_EQ(At<SatPcurve>(3).intcurve.target, nullptr);
    // The refused reference costs only its target: the numbers after it are read as usual.
    EXPECT_EQ(At<SatPcurve>(3).numbers[0], 7);
}

// The table holds subtypes 0 and 1 when the third record is read, so "ref 2" is the first number
// past its end. A number inside the table must also belong to the holder's family: "ref 1" names a
// spline's subtype and is refused by an intcurve.
TEST_F(SatSubtypes, ReferencesOutsideTheTableOrTheFamilyOnlyWarn)
{
    const std::string exactcur = Holding(Family::Intcurve, "exactcur " + BASE);
    const std::string exactsur = Holding(Family::Spline, "exactsur nullbs 0.1");
    const struct {
        std::string record;
        const char* warning;  // null: the holder takes subtype 0
    } rows[] = {
        {Holding(Family::Spline, "ref 5"), "Incorrect subtype reference in spline!"},
        {Holding(Family::Spline, "ref -1"), "Incorrect subtype reference in spline!"},
        {Holding(Family::Intcurve, "ref 2"), "Incorrect subtype reference in intcurve!"},
        {Holding(Family::Pcurve, "ref -1"), "Incorrect subtype reference in pcurve!"},
        {Holding(Family::Intcurve, "ref 1"), "Reference to the incorrect subtype in intcurve!"},
        {Holding(Family::Spline, "ref 0"), "Reference to the incorrect subtype in spline!"},
        {Holding(Family::Pcurve, "ref 0"), "Reference to the incorrect subtype in pcurve!"},
        {Holding(Family::Intcurve, "ref 0"), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.record);
        // Subtype 0 an intcurve's, 1 a spline's; the third record refers.
        ASSERT_TRUE(Load({exactcur, exactsur, row.record}));
        EXPECT_EQ(Shown(), "");
        // A reference adds no entry of its own, whether it is taken or refused.
        EXPECT_EQ(reader.SubtypeCount(), 2u);
        const std::string info = Info();
        if (row.warning) {
            EXPECT_NE(info.find(row.warning), std::string::npos) << info;
        } else {
            EXPECT_EQ(info.find("subtype"), std::string::npos) << info;
            EXPECT_EQ(At<SatIntcurve>(2).data.subtype, reader.Subtype(0));
        }
        const SatEntity& holder = At<SatEntity>(2);
        if (row.warning) {
            const SatSubtype* kept = holder.kind == SAT_INTCURVE ? At<SatIntcurve>(2).data.subtype
                                     : holder.kind == SAT_PCURVE ? At<SatPcurve>(2).subtype
                                                                 : At<SatSplineSurface>(2).data.subtype;
            // The refused reference leaves the holder without a subtype instead of with one of
            // another family, which the rest of the program could take for its own kind.
            EXPECT_EQ(kept, nullptr);
        }
    }
}

TEST_F(SatSubtypes, NamesWithoutAReaderAreRegisteredAndSkipped)
{
    // The first group has braces inside it, so skipping has to count them. Stopping at the first
    // "}" would leave "} 3 }" where the range is expected, and its low bound would not come out as
    // 7.
    ASSERT_TRUE(Load({"spline-surface $-1 forward { vertexblendsur 1 2 { x { y } } 3 } F 7 I I I #",
                      "spline-surface $-1 forward { rbblnsur } I I I I #",
                      "intcurve-curve $-1 forward { newcur 1 2 } I I #",
                      "spline-surface $-1 forward { ref 0 } I I I I #"}));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Info().find("subtype"), std::string::npos) << Info();
    // Three groups and one reference. Unknown groups take a number too, since later references
    // count them: leaving one out would make every following "ref" point at the wrong subtype.
    ASSERT_EQ(reader.SubtypeCount(), 3u);
    EXPECT_EQ(reader.Subtype(0)->kind, SAT_SPLINE_REF);
    EXPECT_EQ(reader.Subtype(1)->kind, SAT_SPLINE_REF);
    EXPECT_EQ(reader.Subtype(2)->kind, SAT_INTCURVE_REF);
    EXPECT_EQ(At<SatSplineSurface>(0).data.uRange.low, 7);
    EXPECT_EQ(At<SatSplineSurface>(3).data.subtype, reader.Subtype(0));
}

// Writes its code to the given list when it is destroyed, which makes the order of destruction
// visible. The list has to outlive the object.
class CountedSubtype : public SatSubtype {
public:
    CountedSubtype(int code, std::vector<int>& gone) : SatSubtype(code), gone_(gone) {}
    ~CountedSubtype() override { gone_.push_back(kind); }

private:
    std::vector<int>& gone_;
};

TEST_F(SatSubtypes, ReleaseDestroysTheLastMadeFirstAndALoadStartsEmpty)
{
    std::vector<int> gone;
    for (int code : {1, 2, 3})
        reader.RegisterSubtype(std::make_unique<CountedSubtype>(code, gone));
    // The list is local to this test, while the reader belongs to the fixture and lives longer.
    // The subtypes therefore have to go here, while the list still exists.
    reader.Release();
    EXPECT_EQ(gone, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(reader.SubtypeCount(), 0u);

    // The second round uses the same reader. Entries left from the first would make the count 2
    // and let "ref 0" find the old group.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Load({Holding(Family::Spline, "foo"), Holding(Family::Spline, "ref 0")}));
        EXPECT_EQ(reader.SubtypeCount(), 1u);
        EXPECT_EQ(Info().find("subtype"), std::string::npos) << Info();
    }
}

// The counts and multiplicities in these rows promise far more numbers than the text has, or are
// negative. Reading must stop at the first missing number, and a count below zero is taken as no
// items: in the row with -1 knots, the next field read is the tolerance 0.1, and nothing is shown.
TEST_F(SatSubtypes, ClaimedCountsReadNoFurtherThanTheData)
{
    const struct {
        Family family;
        std::string group;
        const char* shown;
        // 64 bits because two multiplicities of 2147483647 add up to 4294967294, past the range of
        // an int. With 2147483647 knots claimed but only "0 3" given, the total is that one knot's
        // 3. A -1 marks the rows where it is not checked.
        int64_t total;  // the multiplicities of the first block
    } rows[] = {
        {Family::Intcurve, "exactcur nubs 3 open 2147483647 0 3", NO_NUMBER, 3},
        {Family::Intcurve, "exactcur nubs 1 open 2 0 2147483647 1 2147483647 0 0 0", NO_NUMBER, 4294967294},
        {Family::Intcurve, "exactcur nubs -5 open 1 0 1", NO_NUMBER, 1},
        {Family::Intcurve, "exactcur nubs 1 open -1 0.1 null_surface null_surface nullbs nullbs", "", 0},
        {Family::Spline, "exactsur nubs 1 1 open open none none 2147483647 0", NO_NUMBER, 0},
        {Family::Spline, "exactsur nubs 1 -2147483647 open open none none 1 1 0 1 1 2147483647 0 0 0", NO_NUMBER, 1},
        {Family::Spline, "exactsur nubs 1 1 open open none none -1 -1 0.1", "", 0},
        {Family::Spline, "skinsur 1000000000", NO_NUMBER, -1},
        {Family::Spline, "skinsur -5 nullbs 0.1", "", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.group);
        const std::string record = Holding(row.family, row.group);
        ASSERT_TRUE(Load({"point $-1 1 2 3 #", record}));
        EXPECT_EQ(Shown(), row.shown);
        EXPECT_EQ(At<SatEntity>(0).kind, SAT_POINT);
        ASSERT_EQ(reader.SubtypeCount(), 1u);
        const SatFieldSubtype& s = Fields(0);
        // Nothing was made room for beyond the record's bytes.
        const size_t bytes = record.size();
        for (const BsplineCurve3d& c : s.curves3d) {
            // Capacity and not size: memory reserved from a claimed count would leave the size
            // small and show only here.
            EXPECT_LE(c.knots.values.capacity(), bytes);
            EXPECT_LE(c.coordinates.capacity(), bytes);
        }
        for (const BsplineSurface& b : s.surfaceBlocks) {
            EXPECT_LE(b.uKnots.values.capacity(), bytes);
            EXPECT_LE(b.vKnots.values.capacity(), bytes);
            EXPECT_LE(b.coordinates.capacity(), bytes);
        }
        // Every number takes at least one byte of text, so the record's length is a generous limit
        // on how many can have been read.
        EXPECT_LE(s.numbers.capacity(), bytes);
        if (row.total >= 0) {
            const int64_t total = row.family == Family::Intcurve ? s.curves3d.at(0).knots.multiplicityTotal
                                                                 : s.surfaceBlocks.at(0).uKnots.multiplicityTotal;
            EXPECT_EQ(total, row.total);
        }
    }
}

// The search for the closing brace runs past the end marker too and finishes only with the file.
// The load still succeeds with the point read before it.
TEST_F(SatSubtypes, AGroupWithoutItsBraceEndsTheRecords)
{
    ASSERT_TRUE(Load({"point $-1 1 2 3 #", "spline-surface $-1 forward { foo 1 2 3"}));
    EXPECT_EQ(Shown(), "Unexpected end of file!\n");
    EXPECT_EQ(At<SatEntity>(0).kind, SAT_POINT);
}

TEST_F(SatSubtypes, DeepGroupsAreSkippedPastTheLimit)
{
    // offsur holds a spline, whose group holds an offsur, 10^5 deep; each
    // level ends well-formed after its inner group.
    const int n = 100000;
    std::string record = "spline-surface $-1 forward";
    // A level takes 24 characters to open and 28 to close, 52 in all, so 60 a level avoids growing
    // the string on the way.
    record.reserve(static_cast<size_t>(n) * 60);
    for (int i = 0; i < n; ++i)
        record += " { offsur spline forward";
    // Each tail that follows ends the spline just closed with its four bounds, then gives the
    // enclosing offsur its five numbers and "forward". The outermost spline gets its bounds from
    // the Load line instead.
    record += " { foo }";
    for (int i = 0; i < n; ++i)
        record += " I I I I 1 2 3 4 5 forward }";
    ASSERT_TRUE(Load({record + " F 9 I I I #", "point $-1 1 2 3 #"}));
    EXPECT_EQ(Shown(), "");
    // 64 groups read, the 65th kept as a generic spline subtype with all inside it skipped.
    ASSERT_EQ(reader.SubtypeCount(), static_cast<size_t>(SAT_SUBTYPE_DEPTH_LIMIT) + 1);
    EXPECT_EQ(reader.Subtype(SAT_SUBTYPE_DEPTH_LIMIT - 1)->kind, 17);
    EXPECT_EQ(reader.Subtype(SAT_SUBTYPE_DEPTH_LIMIT)->kind, SAT_SPLINE_REF);
    // Every level has to step the depth back as it ends. A count left above 0 would make later,
    // shallow groups look too deep.
    EXPECT_EQ(reader.subtypeDepth, 0);
    // Reading 9 here means that the skip from the 65th group ended at its matching brace and that
    // the 64 outer groups then read their tails in step.
    EXPECT_EQ(At<SatSplineSurface>(0).data.uRange.low, 9);
    EXPECT_EQ(At<SatEntity>(1).kind, SAT_POINT);
}

// The text is built without Sat: its header gives a record count of 0 and there is no end marker,
// yet all the records are read. The direction is written as 0 instead of a word.
TEST_F(SatSubtypes, AMillionGroupsAreAMillionSubtypes)
{
    const int n = 1000000;
    std::string text = "106 0 0 0\n";
    const std::string record = "spline-surface $-1 0 { foo } I I I I #\n";
    text.reserve(record.size() * n + 32);
    for (int i = 0; i < n; ++i)
        text += record;
    ASSERT_TRUE(reader.Load(WriteFile("m.sat", text)));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(reader.Records().size(), static_cast<size_t>(n));
    ASSERT_EQ(reader.SubtypeCount(), static_cast<size_t>(n));
    // With one group in each record, the record and subtype numbers run together, so the last
    // holder must point at the last entry of the table.
    EXPECT_EQ(At<SatSplineSurface>(n - 1).data.subtype, reader.Subtype(n - 1));
}

}  // namespace
