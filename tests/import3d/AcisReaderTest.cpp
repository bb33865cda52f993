// The SAT reader on small record texts: the header checks, the record
// grammar with its index prefixes and history blocks, the shared field
// readers, what each record keeps, the colours, and files that are cyclic,
// deep, vast or broken, which must end with what was read.
#include "import3d/AcisReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/SatGeometry.h"
#include "import3d/SatTopology.h"
#include "model/ModelDump.h"
#include "model/ModelTestSupport.h"
#include "model/WorkScope.h"
#include "platform/ZafEvents.h"
#include "shell/ColorTables.h"

namespace {

// A SAT text of the records, one a line, with the header's record count and history flag.
std::string Sat(const std::vector<std::string>& records, int version = 106, int history = 0, bool end = true)
{
    // The first line holds the version, a 0, the record count and the history flag, so one record
    // with the defaults gives "106 0 1 0". No product strings are written, which makes the helper
    // fit only versions below 200.
    std::string text = std::to_string(version) + " 0 " + std::to_string(records.size()) + " " +
                       std::to_string(history) + "\n";
    for (const std::string& r : records)
        text += r + "\n";
    return end ? text + "End-of-ACIS-data\n" : text;
}

// A planar unit square face at z: body 0, lump 1, shell 2, face 3, loop 4,
// coedges 5-8, edges 9-12, vertices 13-16, points 17-20, plane 21, lines 22-25.
std::vector<std::string> SquareFace(const std::string& faceAttribute = "$-1", double z = 0)
{
    const double p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The records carry no index prefix, so a record's number is its position in this list. Adding
    // or moving one would shift the references to all later ones, and tests replace records by
    // these numbers, such as 3 for the face and 23 for the second edge's line.
    std::vector<std::string> r = {"body $-1 $1 $-1 $-1 #", "lump $-1 $-1 $2 $0 #", "shell $-1 $-1 $-1 $3 $1 #",
                                  "face " + faceAttribute + " $-1 $4 $2 $-1 $21 forward single #",
                                  "loop $-1 $-1 $5 $3 #"};
    // The four coedges form a closed ring. For k = 0, coedge 5 names 5 + 1 = 6 as next and 5 + 3 =
    // 8 as previous; for k = 3, coedge 8 wraps round to 5. Adding 3 instead of subtracting 1 keeps
    // the remainder from going negative.
    for (int k = 0; k < 4; ++k)
        r.push_back("coedge $-1 $" + std::to_string(5 + (k + 1) % 4) + " $" + std::to_string(5 + (k + 3) % 4) +
                    " $-1 $" + std::to_string(9 + k) + " forward $4 $-1 #");
    for (int k = 0; k < 4; ++k)
        r.push_back("edge $-1 $" + std::to_string(13 + k) + " $" + std::to_string(13 + (k + 1) % 4) + " $" +
                    std::to_string(5 + k) + " $" + std::to_string(22 + k) + " forward #");
    for (int k = 0; k < 4; ++k)
        r.push_back("vertex $-1 $" + std::to_string(9 + k) + " $" + std::to_string(17 + k) + " #");
    for (const auto& q : p)
        r.push_back("point $-1 " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(z) + " #");
    r.push_back("plane-surface $-1 0 0 " + std::to_string(z) + " 0 0 1 1 0 0 forward_v I I I I #");
    // Each line starts at its edge's first corner and its direction runs to the second, so for k =
    // 1 it starts at (1, 0) with direction (0, 1). The remainder closes the square at k = 3.
    for (int k = 0; k < 4; ++k) {
        const auto& a = p[k];
        const auto& b = p[(k + 1) % 4];
        r.push_back("straight-curve $-1 " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " " +
                    std::to_string(z) + " " + std::to_string(b[0] - a[0]) + " " + std::to_string(b[1] - a[1]) +
                    " 0 I I #");
    }
    return r;
}

class RecordingStatusWindow : public ZafStatusWindow {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    void Redraw() override {}
    std::vector<std::string> texts;
};

// One reader serves all loads of a test, so each Load() has to clear what the one before it left.
// The helpers turn a missing record or object into -1, which lets a test compare numbers without a
// null check of its own.
class AcisReaders : public harness::SandboxFilesTest {
protected:
    bool Load(const std::string& text) { return reader.Load(WriteFile("m.sat", text)); }

    // Fills the buffer for the field readers alone.
    void Hold(const std::string& text)
    {
        reader.CopyBuffer(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()));
    }

    int KindAt(int index) const
    {
        const SatEntity* e = reader.Entity(index);
        return e ? e->kind : -1;
    }

    int Triangles() const
    {
        // -1 tells a model without its one object from an object whose triangles were all dropped,
        // which gives 0.
        const ModelObject* object = modeltest::OnlyObject(reader.model);
        return object ? object->triangleCount : -1;
    }

    AcisReader reader;
};

TEST_F(AcisReaders, HeadersThatAreNoAcisFileFailWithTheirMessages)
{
    // A row whose numbers can be read but are refused, such as version 104 or a second number of
    // -1, shows the verdict alone. Where a number or a string cannot be read, its own message
    // comes first: in "4 ACIS 99 past" the first string is sound and the second claims 99
    // characters.
    const struct {
        const char* text;
        const char* shown;
    } rows[] = {
        {"104 0 1 0\nbody $-1 $-1 $-1 $-1 #\n", "It is not ACIS file!\n"},
        {"10001 0 1 0\nbody $-1 $-1 $-1 $-1 #\n", "It is not ACIS file!\n"},
        {"106 -1 1 0\nbody $-1 $-1 $-1 $-1 #\n", "It is not ACIS file!\n"},
        {"106 0 1\n", "It is not ACIS file!\n"},  // 8 bytes
        {"106 0 x 0\nbody #\n", "Can not read integer value!\nIt is not ACIS file!\n"},
        {"400 0 1 0\n4 ACIS 99 past\n", "Can not read ACIS string value!\nIt is not ACIS file!\n"},
        // ezdxf's version 700 marks its strings with "@".
        {"700 0 1 0\n@26 ezdxf v0.18.1 ACIS Builder @12 ACIS 32.0 NT @24 Sat Dec 19 17:43:00 2026\n",
         "Can not read integer value!\nCan not read ACIS string value!\nIt is not ACIS file!\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_FALSE(Load(row.text));
        EXPECT_EQ(Shown(), row.shown);
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        // The flag has to be down again after a failed load too, since the same reader goes on to
        // the next row.
        EXPECT_EQ(reader.throwOnError, 0);
    }
}

TEST_F(AcisReaders, VersionsFrom200OnCarryThreeStringsAndThreeNumbers)
{
    // 105 has no ranges: the bounds written anyway are skipped with the rest of each record.
    ASSERT_TRUE(Load(Sat(SquareFace(), 105)));
    EXPECT_EQ(Triangles(), 2);
    EXPECT_EQ(std::string(reader.InfoText()).find("ID for product"), std::string::npos);
    // Each string is written as its length, a space and its characters: 3 abc, 2 v4, 4 date. The
    // three numbers have to be consumed as well, or the record loop would start on them instead of
    // on the body.
    ASSERT_TRUE(Load("400 0 1 0\n3 abc 2 v4 4 date\n1 1e-6 1e-10\nbody $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n"));
    EXPECT_EQ(Shown(), "");
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: ACIS Save File text format (SAT)\r\n\r\n ID for product which produced file: abc"
                        "\r\n   ACIS version which produced file: v4\r\n                 Date file produced: date\r\n"),
              std::string::npos)
        << info;
    EXPECT_EQ(KindAt(0), SAT_BODY);
}

TEST(SatTypeTable, WordsFindTheirCodeByTheirLastParts)
{
    // The longest known ending decides. rgb_color-st-attrib is known whole, foo-st-attrib falls
    // back to its last part and is a plain attribute, and my-cone-surface is found by its last two
    // parts. Case counts, so Body is generic, and an empty last part as in "x-" matches nothing.
    const struct {
        const char* word;
        int code;
    } rows[] = {
        {"point", SAT_POINT},         {"rgb_color-st-attrib", SAT_RGB_COLOR}, {"x-y-attrib", SAT_ATTRIBUTE},
        {"foo-st-attrib", SAT_ATTRIBUTE}, {"foo", SAT_GENERIC},             {"", SAT_GENERIC},
        {"a-b-c", SAT_GENERIC},       {"Body", SAT_GENERIC},                 {"my-cone-surface", SAT_CONE_SURFACE},
        {"wire", SAT_WIRE},           {"surface", SAT_SURFACE},              {"x-", SAT_GENERIC},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LookUpSatType(row.word), row.code) << row.word;
}

TEST_F(AcisReaders, IndexPrefixesPlaceRecordsAndBadOnesAreIgnored)
{
    // -3, then a record without a prefix.
    ASSERT_TRUE(Load(Sat({"-3 body $-1 $-1 $-1 $-1 #", "lump $-1 $-1 $-1 $-1 #"})));
    // The prefix -3 names slot 3, and the record without one takes the slot after it, 4. Slots 0
    // to 2 stay empty, so the table has five places for two records and Entity() gives null for
    // the gaps.
    EXPECT_EQ(KindAt(3), SAT_BODY);
    EXPECT_EQ(KindAt(4), SAT_LUMP);
    EXPECT_EQ(reader.Entity(0), nullptr);
    EXPECT_EQ(reader.Records().size(), 5u);

    // Backwards: the records after the highest index are kept too.
    ASSERT_TRUE(Load(Sat({"-5 body $-1 $-1 $-1 $-1 #", "-3 lump $-1 $-1 $-1 $-1 #", "-4 point $-1 1 2 3 #"})));
    EXPECT_EQ(KindAt(3), SAT_LUMP);
    EXPECT_EQ(KindAt(4), SAT_POINT);
    EXPECT_EQ(KindAt(5), SAT_BODY);
    EXPECT_EQ(reader.BodyCount(), 1);

    // A repeated prefix replaces the slot's record.
    ASSERT_TRUE(Load(Sat({"-0 body $-1 $-1 $-1 $-1 #", "-0 point $-1 1 2 3 #"})));
    EXPECT_EQ(KindAt(0), SAT_POINT);
    // The body that was replaced no longer counts, so the count follows the final table and not
    // the records as they were read.
    EXPECT_EQ(reader.BodyCount(), 0);

    // Negative prefixes and prefixes beyond the file's size name no slot.
    for (const char* prefix : {"--1", "--2000000000", "-2000000000", "-999999"}) {
        SCOPED_TRACE(prefix);
        ASSERT_TRUE(Load(Sat({"point $-1 0 0 0 #", std::string(prefix) + " body $-1 $-1 $-1 $-1 #"})));
        // An ignored prefix is still consumed: the body is recognised and takes the next free
        // slot, 1. Using the number instead would index below the table or let a few characters
        // decide how large it grows.
        EXPECT_EQ(KindAt(1), SAT_BODY);
        EXPECT_EQ(reader.Records().size(), 2u);
    }
}

TEST_F(AcisReaders, TheHeaderCountNeverSizesTheTableBeyondTheFile)
{
    // The header claims 2147483647 records, the largest signed 32-bit value. A table of that size
    // would need gigabytes for a file of one record.
    const std::string text = "106 0 2147483647 0\nbody $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n";
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(reader.Records().size(), 1u);
    EXPECT_EQ(KindAt(0), SAT_BODY);
}

TEST_F(AcisReaders, TheRecordLoopEndsAtTheMarkerOrTheEndOfData)
{
    // No End marker, and a last record without "#".
    ASSERT_TRUE(Load(Sat({"point $-1 1 2 3 #", "body $-1 $-1 $-1 $-1"}, 106, 0, false)));
    EXPECT_EQ(KindAt(0), SAT_POINT);
    EXPECT_EQ(KindAt(1), SAT_BODY);
    // Anything after the marker is not read.
    ASSERT_TRUE(Load(Sat({"point $-1 1 2 3 #"}) + "body $-1 $-1 $-1 $-1 #\n"));
    EXPECT_EQ(reader.Records().size(), 1u);
    EXPECT_EQ(Shown(), "");
}

TEST_F(AcisReaders, HistoryBlocksAreSkippedOnlyWhenTheHeaderSaysSo)
{
    const std::vector<std::string> records = {"point $-1 1 2 3 #", "Begin-of-ACIS-History-Data", "body $-1 #",
                                              "End-of-ACIS-History-Section", "lump $-1 $-1 $-1 $-1 #"};
    ASSERT_TRUE(Load(Sat(records, 106, 0)));
    // Without the flag the markers are type words: generic records that run to the next "#".
    EXPECT_EQ(KindAt(1), SAT_GENERIC);
    // Record 1 starts at the Begin marker and swallows the body up to its "#", record 2 starts at
    // the End marker and swallows the lump, so nothing is left for slot 3.
    EXPECT_EQ(KindAt(2), SAT_GENERIC);
    EXPECT_EQ(KindAt(3), -1);

    ASSERT_TRUE(Load(Sat(records, 106, 1)));
    EXPECT_EQ(KindAt(0), SAT_POINT);
    // With the flag the whole block goes, both markers included, and takes up no index, so the
    // lump becomes record 1.
    EXPECT_EQ(KindAt(1), SAT_LUMP);
    EXPECT_EQ(reader.Records().size(), 2u);

    // A history block that never ends takes the rest of the file.
    ASSERT_TRUE(Load(Sat({"point $-1 1 2 3 #", "Begin-of-ACIS-History-Data", "body $-1 $-1 $-1 $-1 #"}, 106, 1, false)));
    EXPECT_EQ(reader.Records().size(), 1u);
    EXPECT_EQ(Shown(), "");
}

TEST_F(AcisReaders, ReferencesToTheWrongKindResolveToNull)
{
    // The edge names record 1 before that record has been read, so references can be resolved only
    // once the later records are there. A target is left null when the kind of the record does not
    // fit the field.
    ASSERT_TRUE(Load(Sat({"edge $-1 $1 $1 $-1 $1 forward #", "vertex $-1 $0 $-1 #",
                          "body $-1 $0 $-1 $-1 #"})));
    const auto* edge = static_cast<const SatEdge*>(reader.Entity(0));
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->start.target, reader.Entity(1));
    EXPECT_EQ(edge->curve.target, nullptr);  // a vertex where a curve is wanted
    EXPECT_EQ(static_cast<const SatBody*>(reader.Entity(2))->lump.target, nullptr);
    EXPECT_EQ(Shown(), "");

    // A curve group reference takes every curve kind; a missing "$" consumes one token.
    ASSERT_TRUE(Load(Sat({"edge $-1 x $-1 $-1 $1 reversed #", "ellipse-curve $-1 0 0 0 0 0 1 1 0 0 1 I I #"})));
    const auto* second = static_cast<const SatEdge*>(reader.Entity(0));
    // The x stands where the start vertex belongs. Taking exactly one token for it keeps the later
    // fields in step, so $1 is still read as the curve and reversed as the sense.
    EXPECT_EQ(second->start.index, -1);
    EXPECT_EQ(second->curve.target, reader.Entity(1));
    EXPECT_EQ(second->sense, 1);
}

TEST_F(AcisReaders, LoadObjectCountsTheBodiesDown)
{
    RecordingStatusWindow status;
    reader.statusWindow = &status;
    // Every report comes a second after the last, so none is throttled.
    int64_t now = 0;
    SetProgressClock([&now] { return now += 1000; });
    ASSERT_TRUE(Load(Sat({"body $-1 $-1 $-1 $-1 #", "point $-1 0 0 0 #", "body $-1 $-1 $-1 $-1 #",
                          "body $-1 $-1 $-1 $-1 #"})));
    std::vector<std::string> counts;
    // The space after "object" matters: it keeps out "Load objects...". The point record has no
    // share in the count, so the three bodies count from 3 down to 1.
    for (const std::string& text : status.texts)
        if (text.rfind("Load object ", 0) == 0)
            counts.push_back(text);
    EXPECT_EQ(counts, (std::vector<std::string>{"Load object 3", "Load object 2", "Load object 1"}));
    EXPECT_NE(std::find(status.texts.begin(), status.texts.end(), "Load objects..."), status.texts.end());
    // The clock holds a reference to the local now and the reader a pointer to the local window,
    // so both are taken away before the test returns.
    SetProgressClock({});
    reader.statusWindow = nullptr;
}

TEST_F(AcisReaders, BoolWordsAreJudgedByTheirBeginning)
{
    const struct {
        const char* word;
        int value;
    } rows[] = {
        {"forward_v", 0}, {"reversed", 1}, {"rotate", 1}, {"reflect", 1}, {"shear", 1},   {"no_rotate", 0},
        {"double", 0},    {"in", 0},       {"out", 1},    {"yes", 1},     {"T", 1},       {"F", 0},
        {"0", 0},         {"1", 1},        {"single", 1}, {"reverse_v", 1}, {"forwardX", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        Hold(std::string(" ") + row.word + " #");
        // 9 is neither answer, so a value that was never written shows. The bad words below use
        // the same mark to check that a failed read leaves the field as it was.
        uint8_t value = 9;
        EXPECT_TRUE(reader.ReadSatBool(value));
        EXPECT_EQ(value, row.value);
    }
    EXPECT_EQ(Shown(), "");
    // A beginning that is cut short does not match: "re" could still become reversed or reflect,
    // and "sing" lacks two letters of single.
    for (const char* bad : {"maybe", "re", "sing", "#", ""}) {
        SCOPED_TRACE(bad);
        Hold(std::string(" ") + bad);
        uint8_t value = 9;
        EXPECT_FALSE(reader.ReadSatBool(value));
        EXPECT_EQ(value, 9);
        EXPECT_EQ(Shown(), "Can not read ACIS boolean value!\n");
    }
}

TEST_F(AcisReaders, IntervalsAndBraces)
{
    Hold(" F 2.5 I rest");
    SatInterval range;
    reader.ReadSatInterval(range);
    EXPECT_EQ(range.finiteLow, 1);
    EXPECT_EQ(range.low, 2.5);
    EXPECT_EQ(range.finiteHigh, 0);
    EXPECT_EQ(reader.cursor[0], ' ');
    EXPECT_EQ(reader.cursor[1], 'r');

    // The opening brace counts as already read, so the depth starts at 1: it goes to 2, 3, 2, 1
    // and reaches 0 at the brace before "tail".
    Hold("a { b { } } c } tail");
    EXPECT_TRUE(reader.SkipSatBraces());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.cursor), 5), " tail");
    EXPECT_EQ(Shown(), "");
    Hold("a { b } c");
    EXPECT_FALSE(reader.SkipSatBraces());
    EXPECT_EQ(Shown(), "Unexpected end of file!\n");
}

TEST_F(AcisReaders, RecordsKeepTheirFieldsByVersion)
{
    ASSERT_TRUE(Load(Sat({"face $-1 $-1 $-1 $-1 $-1 $-1 reversed double out #",
                          "face $-1 $-1 $-1 $-1 $-1 $-1 forward single in #", "point $-1 1 2 3 #",
                          "shell $-1 $-1 $-1 $-1 $4 #", "lump $-1 $-1 $-1 $-1 #"})));
    EXPECT_EQ(Shown(), "");
    const auto* doubleFace = static_cast<const SatFace*>(reader.Entity(0));
    EXPECT_EQ(doubleFace->sense, 1);
    EXPECT_EQ(doubleFace->sides, 0);
    EXPECT_EQ(doubleFace->containment, 1);
    const auto* singleFace = static_cast<const SatFace*>(reader.Entity(1));
    EXPECT_EQ(singleFace->sides, 1);
    EXPECT_EQ(singleFace->containment, 0);  // "in" is skipped with the rest
    const Vec3d& p = static_cast<const SatPoint*>(reader.Entity(2))->position;
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    // Before 107 the word after the face is the lump, which wants a generic entity.
    const auto* shell106 = static_cast<const SatShell*>(reader.Entity(3));
    EXPECT_EQ(shell106->lump.index, 4);
    EXPECT_EQ(shell106->lump.target, nullptr);
    EXPECT_EQ(shell106->wire.index, -1);

    // In version 107 the shell has a wire reference between the face and the lump, so the fifth
    // reference, which was the lump in version 106, is the wire here. The wire and the shell name
    // each other, and both references resolve.
    ASSERT_TRUE(Load(Sat({"shell $-1 $-1 $-1 $-1 $1 $-1 #", "wire $-1 $-1 $-1 $-1 $0 out #"}, 107)));
    const auto* shell107 = static_cast<const SatShell*>(reader.Entity(0));
    EXPECT_EQ(shell107->wire.target, reader.Entity(1));
    const auto* wire = static_cast<const SatWire*>(reader.Entity(1));
    EXPECT_EQ(wire->shell.target, reader.Entity(0));
    EXPECT_EQ(wire->side, 1);
    ASSERT_TRUE(Load(Sat({"colour-tsl-attrib $-1 $-1 $-1 $-1 #"})));
    EXPECT_EQ(Shown(), "Can not read integer value!\n");
    // The number is missing, so the reader meets the "#" and the field keeps its starting value. 7
    // is white in SatTslColor().
    EXPECT_EQ(static_cast<const SatIndexAttribute*>(reader.Entity(0))->value, 7);
}

TEST_F(AcisReaders, GeometryRecordsSetTheModelsCurvesAndSurfaces)
{
    ASSERT_TRUE(Load(Sat({"ellipse-curve $-1 1 2 3 0 0 1 2 0 0 0.5 F 0 F 1 #",
                          "cone-surface $-1 0 0 5 0 0 1 3 0 0 1 I I -0.5 0.8 reversed I I I I #",
                          "sphere-surface $-1 1 1 1 2 0 1 0 1 0 0 forward I I I I #",
                          "straight-curve $-1 1 1 1 0 3 4 I I #"})));
    EXPECT_EQ(Shown(), "");
    const auto& ellipse = static_cast<const SatEllipseCurve*>(reader.Entity(0))->data;
    EXPECT_EQ(ellipse.curve.centre.x, 1);
    // The minor axis is the normal crossed with the major axis, times the ratio: (0, 0, 1) x (2,
    // 0, 0) = (0, 2, 0), and half of that is (0, 1, 0).
    EXPECT_EQ(ellipse.curve.minorAxis.y, 1);  // half the major axis, turned about the normal
    EXPECT_EQ(ellipse.range.finiteHigh, 1);
    EXPECT_EQ(ellipse.range.high, 1);
    const auto& cone = static_cast<const SatConeSurface*>(reader.Entity(1))->data;
    EXPECT_EQ(cone.surface.base.centre.z, 5);
    EXPECT_EQ(cone.surface.base.minorAxis.y, 3);
    // Sine and cosine are kept as written and not scaled to fit each other: their squares here add
    // up to 0.25 + 0.64 = 0.89.
    EXPECT_EQ(cone.surface.sinHalfAngle, -0.5);
    EXPECT_EQ(cone.surface.cosHalfAngle, 0.8);
    EXPECT_EQ(cone.surface.height0, 1);  // the band of a new cone
    EXPECT_EQ(cone.surface.height1, 0);
    EXPECT_EQ(cone.reversed, 1);
    const auto& sphere = static_cast<const SatSphereSurface*>(reader.Entity(2))->data.surface;
    EXPECT_EQ(sphere.radius, 2);
    EXPECT_EQ(sphere.xAxis.y, 1);
    EXPECT_EQ(sphere.poleAxis.x, 1);
    const StraightCurve& line = static_cast<const SatStraightCurve*>(reader.Entity(3))->data.curve;
    // The direction (0, 3, 4) is split into its length, 5, and a unit vector, (0, 0.6, 0.8).
    EXPECT_EQ(line.length, 5);
    EXPECT_EQ(line.direction.z, 0.8);
}

TEST_F(AcisReaders, EdgesOnCurvesWithoutPointsLeaveAGapInTheLoop)
{
    // The square's second edge on each curve kind that gives no polyline:
    // the other three still close the face.
    for (const char* curve : {"intcurve-curve $-1 forward { ref 0 } I I #", "pcurve $-1 0 forward { ref 0 } 0 1 #",
                              "curve $-1 #"}) {
        SCOPED_TRACE(curve);
        std::vector<std::string> records = SquareFace();
        // Record 23 is the line of edge 10, from (1, 0) to (1, 1). Both corners are also ends of
        // the neighbouring edges, so the loop keeps all four points and still gives two triangles.
        records[23] = curve;
        ASSERT_TRUE(Load(Sat(records)));
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(SatKindGroup(KindAt(23)), SAT_CURVE);
        EXPECT_EQ(Triangles(), 2);
    }
}

TEST(SatColors, TslNumbersTakeSevenFixedColoursAndWhiteElse)
{
    const struct {
        int index;
        double r, g, b;
    } rows[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}, {4, 0, 1, 1},
                {5, 1, 1, 0}, {6, 1, 0, 1}, {7, 1, 1, 1}, {-1, 1, 1, 1}, {256, 1, 1, 1}};
    for (const auto& row : rows) {
        const Vec3d c = SatTslColor(row.index);
        EXPECT_EQ(c.x, row.r) << row.index;
        EXPECT_EQ(c.y, row.g) << row.index;
        EXPECT_EQ(c.z, row.b) << row.index;
    }
}

TEST_F(AcisReaders, ColourAttributesColourTheirEntityAndWhatItHolds)
{
    // The face's attribute record is appended as record 26.
    const auto faceColor = [this](const std::string& attribute) -> std::string {
        std::vector<std::string> records = SquareFace("$26");
        records.push_back(attribute);
        if (!Load(Sat(records)))
            return "not loaded";
        const ModelObject* object = modeltest::OnlyObject(reader.model);
        if (!object || object->triangleCount != 2)
            return "no face";
        // The material can sit on the object as a whole, or the object holds -1 and the triangles
        // carry it. Both places are looked at, so the helper does not depend on which of them the
        // reader used.
        const int material = object->material >= 0 ? object->material : object->triangleMaterials[0];
        if (material < 0)
            return "none";
        const Vec3d& c = reader.model.materials[material].diffuse;
        return std::to_string(c.x).substr(0, 4) + " " + std::to_string(c.y).substr(0, 4) + " " +
               std::to_string(c.z).substr(0, 4);
    };
    EXPECT_EQ(faceColor("rgb_color-st-attrib $-1 $-1 $-1 $3 0.25 0.5 1 #"), "0.25 0.50 1.00");
    EXPECT_EQ(faceColor("colour-tsl-attrib $-1 $-1 $-1 $3 4 #"), "0.00 1.00 1.00");
    const UnitColor& adesk = IndexedColorTable()[30];
    EXPECT_EQ(faceColor("color-adesk-attrib $-1 $-1 $-1 $3 30 #"),
              std::to_string(adesk.r).substr(0, 4) + " " + std::to_string(adesk.g).substr(0, 4) + " " +
                  std::to_string(adesk.b).substr(0, 4));
    // Outside the table, and attributes that carry no colour: the model's own material.
    EXPECT_EQ(faceColor("color-adesk-attrib $-1 $-1 $-1 $3 300 #"), faceColor("id_attribute-st-attrib $-1 $-1 $-1 $3 3 #"));
    EXPECT_EQ(faceColor("color-adesk-attrib $-1 $-1 $-1 $3 300 #"), "0.50 0.50 0.50");
    // The reader still holds the load of the line above: an index outside the table must not add a
    // material, so only the model's own grey is there.
    EXPECT_EQ(reader.model.materialCount, 1);
}

TEST_F(AcisReaders, EqualColoursShareOneMaterialAndSiblingsKeepTheirOwn)
{
    // Two bodies of one face each: red by rgb, red by tsl; a third body with none.
    std::vector<std::string> records;
    for (int b = 0; b < 3; ++b) {
        // A block is 26 face records and one attribute, so the attribute is record 26 for the
        // first body and 27 + 26 = 53 for the second. The height b keeps the three squares apart.
        std::vector<std::string> face = SquareFace(b < 2 ? "$" + std::to_string(27 * b + 26) : "$-1", b);
        for (std::string& r : face) {
            // Move every reference into this body's block of 27 records.
            std::string moved;
            for (size_t i = 0; i < r.size(); ++i) {
                if (r[i] == '$' && r[i + 1] != '-') {
                    size_t j = i + 1;
                    while (j < r.size() && isdigit(static_cast<unsigned char>(r[j])))
                        ++j;
                    const int n = std::stoi(r.substr(i + 1, j - i - 1));
                    // Numbers below 26 are local to the square and are moved: in the second body
                    // $4 becomes $31. The attribute's number is already the final one and stays.
                    moved += "$" + std::to_string(n >= 26 ? n : n + 27 * b);
                    i = j - 1;
                } else {
                    moved += r[i];
                }
            }
            records.push_back(moved);
        }
        // The third body gets an attribute record too, but its face names none, so it must not
        // take that colour and ends on material 0.
        records.push_back(b == 0 ? "rgb_color-st-attrib $-1 $-1 $-1 $3 1 0 0 #"
                                 : "colour-tsl-attrib $-1 $-1 $-1 $30 1 #");
    }
    ASSERT_TRUE(Load(Sat(records)));
    ASSERT_EQ(reader.model.Objects().Count(), 3);
    std::vector<int> materials;
    for (const ModelObject& object : reader.model.Objects())
        materials.push_back(object.material);
    EXPECT_EQ(materials[0], 1);
    EXPECT_EQ(materials[1], 1);
    EXPECT_EQ(materials[2], 0);
    EXPECT_EQ(reader.model.materialCount, 2);
}

// A lone face on a surface record; the face's sense and the surface text given.
std::string SurfaceFace(const std::string& sense, const std::string& surface)
{
    // The face has no loop, so its mesh comes from the surface alone. The surface has to be record
    // 4, where the face looks for it.
    return Sat({"body $-1 $1 $-1 $-1 #", "lump $-1 $-1 $2 $0 #", "shell $-1 $-1 $-1 $3 $1 #",
                "face $-1 $-1 $-1 $2 $-1 $4 " + sense + " single #", surface});
}

TEST_F(AcisReaders, ConeFacesTessellateBySenseAndConeFlagTogether)
{
    // +1 when every triangle of the band faces away from the axis, -1 when every one faces it.
    const auto facing = [this](const std::string& sense, const std::string& flag) {
        EXPECT_TRUE(Load(SurfaceFace(sense, "cone-surface $-1 0 0 0 0 0 1 1 0 0 1 I I 0 1 " + flag + " I I I I #")));
        const ModelObject* object = modeltest::OnlyObject(reader.model);
        // 72 triangles are 36 segments of two each. Another count gives 0, as does a band with
        // mixed windings, so a broken mesh cannot pass for either direction.
        if (!object || object->triangleCount != 72)
            return 0;
        int outward = 0;
        for (int i = 0; i < object->triangleCount; ++i) {
            const Triangle& t = object->triangles[i];
            const Vec3d& a = object->vertices[t.v0];
            const Vec3d& b = object->vertices[t.v1];
            const Vec3d& c = object->vertices[t.v2];
            Vec3d n;
            n.SetCross(Vec3d(b.x - a.x, b.y - a.y, b.z - a.z), Vec3d(c.x - a.x, c.y - a.y, c.z - a.z));
            // The sum of the corners is three times the centroid, which changes no sign. z is left
            // out because the cone's axis is the z axis, so x and y alone point away from it.
            outward += n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y) > 0 ? 1 : -1;
        }
        return outward == 72 ? 1 : outward == -72 ? -1 : 0;
    };
    // The two flags cancel: the band faces outward when they agree and inward when just one of
    // them is set.
    EXPECT_EQ(facing("forward", "forward"), 1);
    EXPECT_EQ(facing("reversed", "reversed"), 1);
    EXPECT_EQ(facing("reversed", "forward"), -1);
    EXPECT_EQ(facing("forward", "reversed"), -1);
}

TEST_F(AcisReaders, CurvedFacesWithLoopsStillGetTheirMesh)
{
    // A cylinder side with two circle loops, as every closed cylinder has.
    ASSERT_TRUE(Load(Sat({"body $-1 $1 $-1 $-1 #", "lump $-1 $-1 $2 $0 #", "shell $-1 $-1 $-1 $3 $1 #",
                          "face $-1 $-1 $4 $2 $-1 $14 forward single #", "loop $-1 $5 $6 $3 #", "loop $-1 $-1 $7 $3 #",
                          "coedge $-1 $6 $6 $-1 $8 forward $4 $-1 #", "coedge $-1 $7 $7 $-1 $9 reversed $5 $-1 #",
                          "edge $-1 $10 $10 $6 $15 forward #", "edge $-1 $11 $11 $7 $16 forward #",
                          "vertex $-1 $8 $12 #", "vertex $-1 $9 $13 #", "point $-1 1 0 0 #", "point $-1 1 0 1 #",
                          "cone-surface $-1 0 0 0 0 0 1 1 0 0 1 I I 0 1 forward I I I I #",
                          "ellipse-curve $-1 0 0 0 0 0 1 1 0 0 1 I I #", "ellipse-curve $-1 0 0 1 0 0 1 1 0 0 1 I I #"})));
    // Each circle is a loop of one coedge that is its own next, on an edge that starts and ends at
    // the same vertex. The count is that of the band without loops in the test above.
    EXPECT_EQ(Triangles(), 72);
}

TEST_F(AcisReaders, AScannerErrorEndsTheRecordsAndBuildsThoseBefore)
{
    std::vector<std::string> records = SquareFace();
    records.push_back("point $-1 abc 0 0 #");
    records.push_back("body $-1 $1 $-1 $-1 #");
    // Load() still succeeds. The bad point is record 26: it keeps its place in the table, but the
    // body after it is never read, and the square before it is built.
    EXPECT_TRUE(Load(Sat(records)));
    EXPECT_EQ(Shown(), "Can not read floating point value!\n");
    EXPECT_EQ(reader.state, READER_ERROR);
    EXPECT_EQ(reader.throwOnError, 0);
    EXPECT_EQ(Triangles(), 2);
    EXPECT_EQ(KindAt(26), SAT_POINT);
    EXPECT_EQ(KindAt(27), -1);

    // A bad sense word: the face stays, with the fields read before it.
    records = SquareFace();
    records[3] = "face $-1 $-1 $4 $2 $-1 $21 maybe single #";
    EXPECT_TRUE(Load(Sat(records)));
    EXPECT_EQ(Shown(), "Can not read ACIS boolean value!\n");
    EXPECT_EQ(static_cast<const SatFace*>(reader.Entity(3))->loop.index, 4);
    // Records 4 and up, the loop among them, were never read, so the face holds the number of a
    // loop that is not in the table.
    EXPECT_EQ(KindAt(4), -1);
}

TEST_F(AcisReaders, CyclicChainsEndAndConvertEachEntityOnce)
{
    const struct {
        const char* name;
        int record;
        const char* text;
        int triangles;
    } rows[] = {
        // The last coedge's next is the loop's second.
        {"coedge", 8, "coedge $-1 $6 $7 $-1 $12 forward $4 $-1 #", 2},
        {"shell", 2, "shell $-1 $-1 $2 $3 $1 #", 2},
        {"face", 3, "face $-1 $3 $4 $2 $-1 $21 forward single #", 2},
        {"attribute", 3, "face $26 $-1 $4 $2 $-1 $21 forward single #", 2},
        {"lump", 1, "lump $-1 $1 $2 $0 #", 2},
    };
    // Converted once, each cyclic file gives the model of the plain square.
    std::vector<std::string> plain = SquareFace();
    // The attribute names itself in its first three references. It is added to the plain square
    // too, where no other record refers to it, so that both dumps come from tables of the same
    // length.
    plain.push_back("attrib $26 $26 $26 $-1 #");
    ASSERT_TRUE(Load(Sat(plain)));
    const std::string once = DumpModel(reader.model);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> records = SquareFace();
        records[static_cast<size_t>(row.record)] = row.text;
        records.push_back("attrib $26 $26 $26 $-1 #");
        ASSERT_TRUE(Load(Sat(records)));
        EXPECT_EQ(Triangles(), row.triangles);
        EXPECT_EQ(DumpModel(reader.model), once);
    }
    // Two faces, each the other's next.
    std::vector<std::string> records = SquareFace();
    records[3] = "face $-1 $26 $4 $2 $-1 $21 forward single #";
    records.push_back("face $-1 $3 $4 $2 $-1 $21 forward single #");
    ASSERT_TRUE(Load(Sat(records)));
    const ModelObject* object = modeltest::OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->triangleCount, 4);  // the second face is the first face's loops again
}

TEST_F(AcisReaders, DeepNestingIsCutWithoutExhaustingTheStack)
{
    const int n = 100000;
    // Shells each the subshell of the last, and attributes each the attribute of the last.
    for (const bool shells : {true, false}) {
        SCOPED_TRACE(shells ? "shells" : "attributes");
        // The header's record count of 0 sets no limit on what is read. The last record of either
        // chain names an index one past the table, and the load has to cope with that as well.
        std::string text = "106 0 0 0\nbody $1 $2 $-1 $-1 #\n";
        text += shells ? "attrib $-1 $-1 $-1 $-1 #\n" : "";
        if (shells) {
            text += "lump $-1 $-1 $3 $0 #\n";
            for (int i = 0; i < n; ++i)
                text += "shell $-1 $-1 $" + std::to_string(4 + i) + " $-1 $2 #\n";
        } else {
            for (int i = 0; i < n; ++i)
                text += "attrib $" + std::to_string(2 + i) + " $-1 $-1 $-1 #\n";
        }
        ASSERT_TRUE(Load(text + "End-of-ACIS-data\n"));
        // Back at 0, so each level that was entered was also left, even though the chain was cut.
        EXPECT_EQ(reader.conversionDepth, 0);
        // Down to 1000 conversions deep and no further: a step a level, and a few for the body.
        EXPECT_GE(reader.conversionSteps, 1000);
        EXPECT_LE(reader.conversionSteps, 1000 + 8);
        EXPECT_EQ(Shown(), "");
    }
}

TEST_F(AcisReaders, ChainsThatShareTheirTailsCostTheStepBudgetOnly)
{
    // 2000 faces name one chain of 2000 loops, and every loop one chain of
    // 2000 coedges, each with an attribute chain of 2000: walked in full,
    // some 10^13 steps.
    const int n = 2000;
    // Each kind fills one block of n records, and these are the numbers of the first in each: 3,
    // 2003, 4003 and 6003. The text below has to be appended in the same order.
    const int faces = 3, loops = faces + n, coedges = loops + n, attributes = coedges + n;
    std::string text = "106 0 0 0\nbody $-1 $1 $-1 $-1 #\nlump $-1 $-1 $2 $0 #\nshell $-1 $-1 $-1 $3 $1 #\n";
    const auto next = [n](int first, int i) { return i + 1 < n ? "$" + std::to_string(first + i + 1) : "$-1"; };
    for (int i = 0; i < n; ++i)
        text += "face $-1 " + next(faces, i) + " $" + std::to_string(loops) + " $2 $-1 $-1 forward single #\n";
    for (int i = 0; i < n; ++i)
        text += "loop $-1 " + next(loops, i) + " $" + std::to_string(coedges) + " $3 #\n";
    for (int i = 0; i < n; ++i)
        text += "coedge $" + std::to_string(attributes) + " " + next(coedges, i) + " $-1 $-1 $-1 forward $-1 $-1 #\n";
    for (int i = 0; i < n; ++i)
        text += "colour-tsl-attrib $-1 " + next(attributes, i) + " $-1 $-1 " + std::to_string(i % 7) + " #\n";
    ASSERT_TRUE(Load(text + "End-of-ACIS-data\n"));
    EXPECT_EQ(reader.conversionSteps, reader.conversionBudget);
    // Three records for body, lump and shell and four blocks of 2000 make 8003. The budget grows
    // with the number of records, not with the product of the chain lengths, and running it out
    // gives no message.
    EXPECT_EQ(reader.conversionBudget, SAT_CONVERSION_STEPS_FLOOR + SAT_CONVERSION_STEPS_PER_RECORD * (3 + 4 * n));
    EXPECT_EQ(Shown(), "");
}

TEST_F(AcisReaders, LoopsThatNameOneChainAddItsCoedgesToTheFaceOnce)
{
    // One plane face of k loops, each naming the same ring of m coedges on
    // straight edges: the ring is triangulated once, not once a loop.
    const auto text = [](int k, int m) {
        const int loops = 5, coedges = loops + k, edges = coedges + m, vertices = edges + m;
        const int points = vertices + m, curves = points + m;
        const auto ref = [](int i) { return "$" + std::to_string(i); };
        std::string t = "106 0 0 0\nbody $-1 $1 $-1 $-1 #\nlump $-1 $-1 $2 $0 #\nshell $-1 $-1 $-1 $3 $1 #\n"
                        "face $-1 $-1 $5 $2 $-1 $4 forward single #\n"
                        "plane-surface $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #\n";
        for (int i = 0; i < k; ++i)
            t += "loop $-1 " + (i + 1 < k ? ref(loops + i + 1) : "$-1") + " " + ref(coedges) + " $3 #\n";
        for (int i = 0; i < m; ++i)
            t += "coedge $-1 " + (i + 1 < m ? ref(coedges + i + 1) : "$-1") + " $-1 $-1 " + ref(edges + i) +
                 " forward $-1 $-1 #\n";
        for (int i = 0; i < m; ++i)
            t += "edge $-1 " + ref(vertices + i) + " " + ref(vertices + (i + 1) % m) + " $-1 " + ref(curves + i) +
                 " forward #\n";
        for (int i = 0; i < m; ++i)
            t += "vertex $-1 $-1 " + ref(points + i) + " #\n";
        // A ring of m corners on the unit circle, as exact text.
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < m; ++i)
            p.emplace_back(std::cos(2 * M_PI * i / m), std::sin(2 * M_PI * i / m));
        // 17 significant digits bring a double back exactly. std::to_string would keep six
        // decimals, and the lines would no longer start exactly at their points.
        const auto num = [](double v) {
            char b[40];
            std::snprintf(b, sizeof b, "%.17g", v);
            return std::string(b);
        };
        for (const auto& [x, y] : p)
            t += "point $-1 " + num(x) + " " + num(y) + " 0 #\n";
        for (int i = 0; i < m; ++i) {
            const auto& [ax, ay] = p[static_cast<size_t>(i)];
            const auto& [bx, by] = p[static_cast<size_t>((i + 1) % m)];
            t += "straight-curve $-1 " + num(ax) + " " + num(ay) + " 0 " + num(bx - ax) + " " + num(by - ay) +
                 " 0 I I #\n";
        }
        return t + "End-of-ACIS-data\n";
    };
    const int m = 1000;
    ASSERT_TRUE(Load(text(1, m)));
    // A polygon of m corners gives m - 2 triangles, 998 here. The same count for the file of 1000
    // loops shows that the repeated loops added nothing.
    ASSERT_EQ(Triangles(), m - 2);
    int64_t single = 0;
    {
        const modeltest::WorkScope work;
        ASSERT_TRUE(Load(text(1, m)));
        single = work.Steps();
    }
    // Copies of the ring would square the triangulation's work.
    const modeltest::WorkScope work;
    ASSERT_TRUE(Load(text(m, m)));
    EXPECT_EQ(Triangles(), m - 2);
    // The second file has 999 loop records more, and the bound leaves room for reading them.
    // Copies would give a polygon of 1000 * 1000 corners, far beyond twice the work of the single
    // ring.
    EXPECT_LT(work.Steps(), 2 * single + 100000);
    EXPECT_EQ(Shown(), "");
}

TEST_F(AcisReaders, ASoundFileStaysFarBelowTheStepBudget)
{
    ASSERT_TRUE(Load(Sat(SquareFace())));
    EXPECT_EQ(Triangles(), 2);
    // Every record is converted about once: the edges' vertices and curves twice at most.
    EXPECT_LT(reader.conversionSteps, 4 * 26);
}

TEST_F(AcisReaders, DegenerateGeometryEndsInAModel)
{
    // Zero sizes drop their degenerate triangles; a surface whose points are
    // not finite (a cosine of 0, axes of 1e38 multiplied) adds none, with a
    // warning, and leaves no object (-1).
    const struct {
        const char* surface;
        int triangles;
        const char* shown;
    } rows[] = {
        {"sphere-surface $-1 0 0 0 0 1 0 0 0 0 1 forward I I I I #", 0, ""},
        {"cone-surface $-1 0 0 0 0 0 1 1 0 0 1 I I 1 0 forward I I I I #", -1,
         "72 points with invalid coordinates were skipped.\n"},
        {"cone-surface $-1 0 0 0 0 0 1 0 0 0 1 I I 0 1 forward I I I I #", 0, ""},
        {"sphere-surface $-1 1e38 -1e38 1e38 1e38 1 0 0 0 0 1 forward I I I I #", 648, ""},
        {"cone-surface $-1 1e38 1e38 -1e38 0 0 1e38 1e38 0 0 1e38 I I 0 1 forward I I I I #", -1,
         "72 points with invalid coordinates were skipped.\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.surface);
        EXPECT_TRUE(Load(SurfaceFace("forward", row.surface)));
        EXPECT_EQ(Triangles(), row.triangles);
        EXPECT_EQ(Shown(), row.shown);
    }
    // A circle edge of major axis 0 and a straight edge from a vertex to itself.
    std::vector<std::string> records = SquareFace();
    records[22] = "ellipse-curve $-1 0 0 0 0 0 1 0 0 0 1 I I #";
    records[9] = "edge $-1 $13 $13 $5 $23 forward #";
    // Record 20 is the point of the fourth vertex, (0, 1, 0). Sent out to 1e38 it is still a
    // finite double, so it does not count as an invalid coordinate and the face keeps its two
    // triangles without a warning.
    records[20] = "point $-1 1e38 -1e38 1e38 #";
    EXPECT_TRUE(Load(Sat(records)));
    EXPECT_EQ(Triangles(), 2);
    EXPECT_EQ(Shown(), "");
}

TEST_F(AcisReaders, AMillionTinyRecordsAreReadInOnePass)
{
    std::string text = "106 0 1000000 0\n";
    // Each line is 4 bytes, so a million of them take 4,000,000 beyond the header.
    text.reserve(text.size() + 4000000);
    for (int i = 0; i < 1000000; ++i)
        text += "x #\n";
    ASSERT_TRUE(Load(text));
    // Without a "$" the attribute field takes the "#" as its token: each
    // record then runs to the next line's "#".
    EXPECT_EQ(reader.Records().size(), 500000u);
    EXPECT_EQ(KindAt(499999), SAT_GENERIC);
    EXPECT_TRUE(reader.model.Objects().IsEmpty());
}

TEST_F(AcisReaders, ALoadReleasesTheLastOne)
{
    ASSERT_TRUE(Load(Sat(SquareFace())));
    ASSERT_EQ(Triangles(), 2);
    // A refused header still empties the reader, so nothing of the square survives in the records,
    // the model or the count of bodies.
    EXPECT_FALSE(Load("104 0 1 0\nbody $-1 $-1 $-1 $-1 #\n"));
    EXPECT_TRUE(reader.Records().empty());
    EXPECT_TRUE(reader.model.Objects().IsEmpty());
    EXPECT_EQ(reader.BodyCount(), 0);
    Shown();
}

}  // namespace
