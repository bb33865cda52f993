// The Digital SURF reader on small files written here: the grid it builds
// (vertex order, the two triangles of a cell, the steps from spacing and
// unit ratio), both byte orders, the header's info text, and the headers it
// refuses or mends (a grid larger than the file, sizes and ratios that
// cannot be meant).
#include "import3d/SurfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelTestSupport.h"

namespace {

using modeltest::Corners;
using modeltest::TriangleCorners;

// A SURF file as the tests vary it; Bytes() lays it out.
struct SurfFile {
    // Sets the byte order of the numbers after the format word and of the samples. It leaves the
    // format word alone, so a Macintosh file needs format = 257 as well.
    bool bigEndian = false;
    // Stored low byte first whatever bigEndian says. 257 is 0x0101 and would read the same in
    // either order.
    int format = 0;
    int studiableType = 2;
    std::string objectName = "part";
    std::string operatorName = "me";
    int minMaxFlag = 0;
    int32_t minimum = 0, maximum = 0;
    // Goes into the header as it stands, even when unsupported. The samples take 4 bytes each for
    // 32 and 2 bytes for every other value.
    int bits = 16;
    // Independent of samples.size(), so a test can claim a grid that the file does not hold.
    int32_t points = 2, lines = 2;
    std::vector<int32_t> samples = {0, 1, 2, 3};
    float spacing[3] = {1.0f, 1.0f, 1.0f};
    std::string axisNames[3] = {"X", "Y", "Z"};
    std::string units[3] = {"um", "um", "nm"};
    float ratios[3] = {1.0f, 1.0f, 1.0f};
    int date[7] = {5, 4, 3, 2, 1, 2020, 3};  // seconds ... year, day of week
    float duration = 1.5f;
    std::string comment;
    // Only values from 0 up override the length, so a test that wants a negative size has to pass
    // its 16-bit pattern.
    int commentSize = -1;  // -1: the comment's length
    std::string privateZone;
    int privateSize = -1;

    // Builds a 512-byte header, then appends the comment, the private zone and the samples in that
    // order. Nothing is checked for consistency, which is what lets the tests write contradictory
    // files.
    std::string Bytes() const
    {
        // Zero filling gives the fields not set below the value 0 and puts a NUL behind each text
        // shorter than its field.
        std::string h(512, '\0');
        // Exactly 12 characters without the literal's NUL; the format word follows at once at
        // offset 12.
        std::memcpy(h.data(), "DIGITAL SURF", 12);
        Put(h, 12, static_cast<uint32_t>(format), 2, false);
        Put16(h, 14, 1);
        Put16(h, 16, 3);
        Put16(h, 18, studiableType);
        Text(h, 20, objectName, 30);
        Text(h, 50, operatorName, 30);
        Put16(h, 86, minMaxFlag);
        Put16(h, 88, 1);
        Put16(h, 98, bits);
        Put32(h, 100, static_cast<uint32_t>(minimum));
        Put32(h, 104, static_cast<uint32_t>(maximum));
        Put32(h, 108, static_cast<uint32_t>(points));
        Put32(h, 112, static_cast<uint32_t>(lines));
        // Counts the samples really written, so it can disagree with points x lines in the two
        // fields before it.
        Put32(h, 116, static_cast<uint32_t>(samples.size()));
        // The header keeps each property of the three axes together: floats are 4 bytes apart,
        // texts 16. The X, Y and Z names, for example, start at 132, 148 and 164, and the first
        // unit at 180.
        for (int i = 0; i < 3; ++i) {
            PutFloat(h, 120 + 4 * i, spacing[i]);
            Text(h, 132 + 16 * i, axisNames[i], 16);
            Text(h, 180 + 16 * i, units[i], 16);
            Text(h, 228 + 16 * i, units[i], 16);
            PutFloat(h, 276 + 4 * i, ratios[i]);
        }
        // These three flags show up in the info text as Replica: No, Inverted: Yes and Levelled:
        // No.
        Put16(h, 288, 0);
        Put16(h, 290, 1);
        Put16(h, 292, 0);
        // Seven 2-byte fields from 306 end at 320, where the duration starts.
        for (int i = 0; i < 7; ++i)
            Put16(h, 306 + 2 * i, date[i]);
        PutFloat(h, 320, duration);
        // Only the low 16 bits are stored: 65531 becomes 0xFFFB, which a signed 16-bit read gives
        // back as -5.
        Put16(h, 334, commentSize >= 0 ? commentSize : static_cast<int>(comment.size()));
        Put16(h, 336, privateSize >= 0 ? privateSize : static_cast<int>(privateZone.size()));
        std::string bytes = h + comment + privateZone;
        for (int32_t s : samples) {
            std::string sample(static_cast<size_t>(bits == 32 ? 4 : 2), '\0');
            // The cast keeps the two's complement bits, so -2 in 16 bits is FE FF in PC order and
            // FF FE in Macintosh order.
            Put(sample, 0, static_cast<uint32_t>(s), bits == 32 ? 4 : 2, bigEndian);
            bytes += sample;
        }
        return bytes;
    }

private:
    // Takes the value's bytes from the lowest up and places byte i at at + i, or at at + size - 1
    // - i for big endian. 300 is 0x012C, so two bytes give 2C 01 or 01 2C. Bits above the given
    // size are dropped.
    static void Put(std::string& b, size_t at, uint32_t value, int size, bool big)
    {
        for (int i = 0; i < size; ++i)
            b[at + static_cast<size_t>(big ? size - 1 - i : i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
    void Put16(std::string& b, size_t at, int value) const { Put(b, at, static_cast<uint32_t>(value), 2, bigEndian); }
    void Put32(std::string& b, size_t at, uint32_t value) const { Put(b, at, value, 4, bigEndian); }
    // Copies the float's bit pattern into an integer, so that the byte order is applied to it as
    // to any 32-bit field.
    void PutFloat(std::string& b, size_t at, float value) const
    {
        uint32_t bits32;
        std::memcpy(&bits32, &value, 4);
        Put32(b, at, bits32);
    }
    // Cuts the text to its field. A text that fills the field gets no NUL, and the next field
    // follows directly.
    static void Text(std::string& b, size_t at, const std::string& text, size_t size)
    {
        // Replaces as many characters as it inserts; otherwise the header would change its length
        // and every later offset would shift.
        b.replace(at, std::min(text.size(), size), text.substr(0, size));
    }
};

// Runs each SurfFile through a real file on disk. Tests look at the returned object, at loaded, at
// the messages in Shown() and at the reader's info text, because a load can succeed and still give
// no object.
class SurfReaders : public harness::SandboxFilesTest {
protected:
    // Loads the file; the model's one object, or null.
    const ModelObject* LoadGrid(SurfReader& reader, const SurfFile& file)
    {
        // Each call overwrites the same s.sur, so a test can load several variants one after the
        // other, also into one reader.
        loaded = reader.Load(WriteFile("s.sur", file.Bytes()));
        return modeltest::OnlyObject(reader.model);
    }

    // The load fails with the message and leaves no model, not even material 0.
    void ExpectRefused(SurfReader& reader, const SurfFile& file, const std::string& message)
    {
        // Has to come first: this call does the load that sets loaded and produces the message
        // checked below.
        EXPECT_EQ(LoadGrid(reader, file), nullptr);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(Shown(), message);
        EXPECT_EQ(reader.model.materialCount, 0);
        EXPECT_EQ(reader.buffer, nullptr);
    }

    // Result of the last LoadGrid. A null object alone does not mean failure: a grid with a count
    // of 0 loads without one.
    bool loaded = false;
};

// A null info text becomes an empty string, since a std::string must not be built from a null
// pointer.
std::string Info(const SurfReader& reader)
{
    return reader.InfoText() ? reader.InfoText() : "";
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(SurfReaders, GridCellsBecomeTwoTrianglesAndLinesRunTowardsNegativeY)
{
    // 3 points by 2 lines; samples 0..5 with spacing Z 2 give z = 2 x sample.
    SurfFile file;
    file.points = 3;
    file.samples = {0, 1, 2, 3, 4, 5};
    file.spacing[0] = 0.5f;
    file.spacing[1] = 0.25f;
    file.spacing[2] = 2.0f;
    SurfReader reader;
    const ModelObject* object = LoadGrid(reader, file);
    ASSERT_TRUE(loaded);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(object->material, 0);
    EXPECT_EQ(reader.model.materialCount, 1);
    ASSERT_EQ(object->vertexCount, 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(object->vertices[i].x, 0.5 * (i % 3));
        EXPECT_DOUBLE_EQ(object->vertices[i].y, -0.25 * (i / 3));
        EXPECT_DOUBLE_EQ(object->vertices[i].z, 2.0 * i);
    }
    // With v as a cell's first vertex and n points per line, the triangles are v, v+n, v+1 and
    // v+n, v+n+1, v+1. For v = 1 and n = 3 that is 1 4 2 and 4 5 2. Since y falls from line to
    // line, both run counterclockwise seen from +Z.
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 3, 1}, {3, 4, 1}, {1, 4, 2}, {4, 5, 2}}));
    // Smooth normals of a gently sloping grid: every corner has one.
    EXPECT_GT(object->normalCount, 0);
}

TEST_F(SurfReaders, TwoByTwoGridAndTheProfile)
{
    // One reader serves both loads, so the profile must replace the grid and not join it in the
    // model.
    SurfReader reader;
    const ModelObject* grid = LoadGrid(reader, SurfFile{});
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->vertexCount, 4);
    EXPECT_EQ(TriangleCorners(*grid), (std::vector<Corners>{{0, 2, 1}, {2, 3, 1}}));

    // One line: vertices, no triangle; equal samples stay apart (no welding).
    SurfFile profile;
    profile.studiableType = 1;
    profile.points = 4;
    profile.lines = 1;
    profile.samples = {7, 7, 7, 7};
    // Without a step in X the four equal samples fall on one and the same point, the strictest
    // case for keeping vertices apart.
    profile.spacing[0] = 0.0f;
    const ModelObject* line = LoadGrid(reader, profile);
    ASSERT_TRUE(loaded);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->vertexCount, 4);
    EXPECT_EQ(line->triangleCount, 0);
    EXPECT_TRUE(Has(Info(reader), "            Studiable type: profile\r\n"));
}

TEST_F(SurfReaders, StepIsSpacingOverUnitRatio)
{
    SurfFile file;
    file.points = 4;
    file.lines = 1;
    file.samples = {0, 0, 0, 0};
    file.spacing[0] = 0.5f;
    // The step becomes 0.5 / 1000 = 0.0005, which has no exact binary form; hence the tolerance
    // below.
    file.ratios[0] = 1000.0f;
    SurfReader reader;
    const ModelObject* object = LoadGrid(reader, file);
    ASSERT_NE(object, nullptr);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(object->vertices[i].x - object->vertices[i - 1].x, 0.0005, 1e-9);
}

TEST_F(SurfReaders, RatioOfZeroOrNotFiniteCountsAsOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Used as divisors, zeros would make the steps infinite or NaN, infinities would flatten them
    // to 0, and NaN would spread to the points. NaN also compares unequal to everything, so a test
    // against 0 alone would miss it.
    for (float ratio : {0.0f, -0.0f, nan, inf, -inf}) {
        SCOPED_TRACE(ratio);
        SurfFile file;
        file.spacing[0] = 0.5f;
        file.spacing[1] = 0.25f;
        file.spacing[2] = 2.0f;
        for (float& r : file.ratios)
            r = ratio;
        SurfReader reader;
        const ModelObject* object = LoadGrid(reader, file);
        ASSERT_NE(object, nullptr);
        const Vec3d& last = object->vertices[3];
        EXPECT_DOUBLE_EQ(last.x, 0.5);
        EXPECT_DOUBLE_EQ(last.y, -0.25);
        EXPECT_DOUBLE_EQ(last.z, 6.0);
    }
}

TEST_F(SurfReaders, MacintoshOrderReadsEveryFieldBigEndian)
{
    // Signed samples of both widths, so a byte swap or a lost sign shows.
    for (int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        SurfFile file;
        file.bigEndian = true;
        // Tells the reader about the order that bigEndian only applies to the bytes.
        file.format = 257;
        file.bits = bits;
        file.points = 3;
        file.lines = 1;
        // The 32-bit values -70000 and 123456789 do not fit in 16 bits, so reading them too
        // narrowly shows too.
        file.samples = bits == 16 ? std::vector<int32_t>{-2, 300, 32767} : std::vector<int32_t>{-70000, 1, 123456789};
        file.spacing[0] = 0.5f;
        file.comment = "note";
        SurfReader reader;
        const ModelObject* object = LoadGrid(reader, file);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->vertexCount, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(object->vertices[i].x, 0.5 * i);
            // Spacing and ratio in Z are 1 here, so z is the sample itself.
            EXPECT_DOUBLE_EQ(object->vertices[i].z, file.samples[static_cast<size_t>(i)]);
        }
        const std::string info = Info(reader);
        EXPECT_TRUE(Has(info, "\r\nFormat: Digital SURF (Macintosh)\r\n")) << info;
        EXPECT_TRUE(Has(info, "            Version number: 3\r\n")) << info;
        EXPECT_TRUE(Has(info, "\r\nComment:\r\nnote\r\n")) << info;
        // The header kept by the reader holds converted values, not the file's byte order.
        EXPECT_EQ(reader.header.pointsPerLine, 3);
    }
    // Any other format word is the PC order.
    SurfFile pc;
    pc.format = 1;
    SurfReader reader;
    ASSERT_NE(LoadGrid(reader, pc), nullptr);
    EXPECT_TRUE(Has(Info(reader), "\r\nFormat: Digital SURF (PC)\r\n"));
}

TEST_F(SurfReaders, HeaderInfoIsWrittenFieldByField)
{
    SurfFile file;
    // The two lines for the minimum and maximum point appear only with this flag set.
    file.minMaxFlag = 1;
    file.minimum = -7;
    file.maximum = 9;
    file.spacing[0] = 0.5f;
    file.spacing[1] = 0.25f;
    file.spacing[2] = 0.125f;
    file.ratios[2] = 1000.0f;
    file.comment = "two\r\nlines";
    // Must leave no trace: the expected text goes straight from the comment to the data sizes.
    file.privateZone = "skipped";
    SurfReader reader;
    ASSERT_NE(LoadGrid(reader, file), nullptr);
    const std::string path = box.Path("s.sur").string();
    const std::string expected =
        "\r\nFile: " + path + "\r\n"
        "Format: Digital SURF (PC)\r\n"
        "\r\n         Number of objects: 1\r\n            Version number: 3\r\n"
        "            Studiable type: surface\r\n"
        "               Name object: part\r\n             Name operator: me\r\n"
        "             Minimum point: -7\r\n             Maximum point: 9\r\n"
        "           Absolute Z axis: Yes\r\n"
        "  Number of bits of points: 16\r\nNumber of points of a line: 2\r\n"
        "           Number of lines: 2\r\n    Total number of points: 4\r\n"
        "            Name of X axis: X\r\n            Name of Y axis: Y\r\n            Name of Z axis: Z\r\n"
        "              Spacing in X: 0.500000 um\r\n              Spacing in Y: 0.250000 um\r\n"
        "              Spacing in Z: 0.125000 nm\r\n"
        "     Length unit of X axis: um\r\n     Length unit of Y axis: um\r\n     Length unit of Z axis: nm\r\n"
        "           Unit ratio in X: 1.000000\r\n           Unit ratio in Y: 1.000000\r\n"
        "           Unit ratio in Z: 1000.000000\r\n"
        "                   Replica: No\r\n                  Inverted: Yes\r\n                  Levelled: No\r\n"
        "\r\nMeasured at Wednesday, January 2, 2020, 3:04:05\r\n"
        "\r\nMeasurement duration was 1.500000 seconds\r\n"
        "\r\nComment:\r\ntwo\r\nlines\r\n"
        "\r\n Polygonal data sizes:";
    const std::string info = Info(reader);
    // Compares the beginning only, because the text goes on with the sizes themselves.
    EXPECT_EQ(info.substr(0, expected.size()), expected);
}

TEST_F(SurfReaders, HeaderTextsEndAtTheirNulOrTheirFieldSize)
{
    SurfFile file;
    // The operator name starts right behind this field, so reading on to the next NUL would append
    // "op" to the object name.
    file.objectName = std::string(30, 'n');  // no NUL inside the field
    file.operatorName = "op";
    // Appended as a single character, since a string literal with a NUL inside would be cut off
    // there.
    file.operatorName += '\0';
    file.operatorName += "hidden";
    // Fills the field up to the name of the Y axis; an overrun would show as a trailing Y.
    file.axisNames[0] = std::string(16, 'x');
    file.axisNames[1] = "Y";
    SurfReader reader;
    ASSERT_NE(LoadGrid(reader, file), nullptr);
    const std::string info = Info(reader);
    EXPECT_TRUE(Has(info, "               Name object: " + std::string(30, 'n') + "\r\n")) << info;
    EXPECT_TRUE(Has(info, "             Name operator: op\r\n")) << info;
    EXPECT_TRUE(Has(info, "            Name of X axis: " + std::string(16, 'x') + "\r\n")) << info;
    EXPECT_TRUE(Has(info, "            Name of Y axis: Y\r\n")) << info;
}

TEST_F(SurfReaders, DateLineNeedsDayMonthYearAndWeekdayAboveZero)
{
    // Indices of the day, month, year and day of week in the date fields.
    for (int field : {3, 4, 5, 6}) {
        for (int value : {0, -1}) {
            SCOPED_TRACE(testing::Message() << "field " << field << " = " << value);
            SurfFile file;
            // -1 is stored as 0xFFFF and has to be read as signed to count as below zero.
            file.date[field] = value;
            SurfReader reader;
            ASSERT_NE(LoadGrid(reader, file), nullptr);
            const std::string info = Info(reader);
            EXPECT_FALSE(Has(info, "Measured at")) << info;
            // The duration does not depend on the date and stays when the date line is dropped.
            EXPECT_TRUE(Has(info, "\r\nMeasurement duration was 1.500000 seconds\r\n")) << info;
        }
    }
    // Day of week 1 is Monday, month 1 January; larger ones wrap round.
    const struct {
        int month, weekday;
        const char* line;
    } names[] = {
        {1, 1, "Measured at Monday, January 2, 2020, 3:04:05"},
        {12, 7, "Measured at Sunday, December 2, 2020, 3:04:05"},
        {13, 8, "Measured at Monday, January 2, 2020, 3:04:05"},
    };
    // Counted from 0, month 13 is (13 - 1) % 12 = 0, January, and weekday 8 is (8 - 1) % 7 = 0,
    // Monday.
    for (const auto& n : names) {
        SurfFile file;
        file.date[4] = n.month;
        file.date[6] = n.weekday;
        SurfReader reader;
        ASSERT_NE(LoadGrid(reader, file), nullptr);
        EXPECT_TRUE(Has(Info(reader), std::string("\r\n") + n.line + "\r\n")) << Info(reader);
    }
}

TEST_F(SurfReaders, CommentAndPrivateZoneComeBeforeTheSamples)
{
    const struct {
        const char* name;
        std::string comment;
        int commentSize;
        // The three 0x7F bytes would give large heights if taken for samples. Their odd number
        // also makes the samples start at an odd offset, 515.
        std::string privateZone;
        int privateSize;
        const char* shownComment;  // null: no comment lines
    } cases[] = {
        {"none", "", 0, "", 0, nullptr},
        {"private zone only", "", 0, "\x7F\x7F\x7F", 3, nullptr},
        {"both", "hi", 2, "zz", 2, "hi"},
        // Negative sizes count as 0: the samples follow the header.
        {"negative sizes", "", -5, "", -7, nullptr},
        // The info text ends a comment at a NUL; the bytes still count.
        {"comment with a NUL", std::string("ab\0cd", 5), 5, "", 0, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurfFile file;
        file.comment = c.comment;
        // Masking turns -5 into 65531, because Bytes() would take a negative number as a request
        // for the comment's real length.
        file.commentSize = c.commentSize < 0 ? 0xFFFF & c.commentSize : c.commentSize;
        file.privateZone = c.privateZone;
        file.privateSize = c.privateSize < 0 ? 0xFFFF & c.privateSize : c.privateSize;
        file.samples = {10, 11, 12, 13};
        SurfReader reader;
        const ModelObject* object = LoadGrid(reader, file);
        ASSERT_NE(object, nullptr);
        EXPECT_DOUBLE_EQ(object->vertices[0].z, 10.0);
        EXPECT_DOUBLE_EQ(object->vertices[3].z, 13.0);
        const std::string info = Info(reader);
        if (c.shownComment) {
            // Matching up to the next section proves that nothing follows the shown comment, such
            // as the "cd" behind the NUL.
            EXPECT_TRUE(Has(info, std::string("\r\nComment:\r\n") + c.shownComment + "\r\n\r\n Polygonal")) << info;
        } else {
            EXPECT_FALSE(Has(info, "Comment:")) << info;
        }
        // The sizes are mended in the header itself, not just where the samples' start is worked
        // out.
        EXPECT_GE(reader.header.commentSize, 0);
        EXPECT_GE(reader.header.privateSize, 0);
    }
}

TEST_F(SurfReaders, FilesThatAreNoSurfFailSilentlyAndDropTheLastModel)
{
    std::string unsigned_ = SurfFile{}.Bytes();
    unsigned_[0] = 'd';
    // A header one byte short, a signature with a wrong first letter, and an empty file.
    for (const std::string& bytes : {SurfFile{}.Bytes().substr(0, 511), unsigned_, std::string()}) {
        SurfReader reader;
        // Loads a good grid first, so that a model left over from it would be noticed.
        ASSERT_NE(LoadGrid(reader, SurfFile{}), nullptr);
        box.Write("x.sur", bytes);
        EXPECT_FALSE(reader.Load(box.Path("x.sur").string()));
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_EQ(reader.buffer, nullptr);
        // A file that is not SURF is no reader error: Load returns false, but the state stays OK
        // and no message appears.
        EXPECT_EQ(reader.state, READER_OK);
        EXPECT_EQ(Info(reader), "\r\nFile: " + box.Path("x.sur").string() + "\r\n");
    }
    EXPECT_EQ(Shown(), "");
}

TEST_F(SurfReaders, BitsOtherThan16And32AreRefused)
{
    for (int bits : {8, 0, 24, -16}) {
        SCOPED_TRACE(bits);
        SurfFile file;
        file.bits = bits;
        // With no samples at all, a check of the file's size would report the end of the file for
        // 8 or 24 bits. The message expected here shows that the width is checked first.
        file.samples.clear();
        SurfReader reader;
        ExpectRefused(reader, file, "Unsupported number of bits of points!\n");
        // The info text survives the refusal and shows the offending width, with its sign.
        EXPECT_TRUE(Has(Info(reader), "  Number of bits of points: " + std::to_string(bits) + "\r\n"));
    }
}

TEST_F(SurfReaders, GridLargerThanTheFileIsRefusedBeforeAnySizing)
{
    const struct {
        const char* name;
        int32_t points, lines;
        int bits;
        // Samples really in the file. The first case has 22 of 4 bytes, 600 bytes with the header,
        // but claims about 1.8e19 bytes, more than a signed 64-bit number holds. The second claims
        // 46341 x 46340 = 2147441940 vertices, just below the largest int.
        size_t samples;
        int commentSize;
    } cases[] = {
        {"both counts at their largest", 2147483647, 2147483647, 32, 22, 0},
        // A vertex count an int still holds, whose arrays no memory would.
        {"a vast grid", 46341, 46340, 16, 4, 0},
        // One sample short, in either width.
        {"32-bit, one short", 3, 3, 32, 8, 0},
        {"16-bit, one short", 3, 3, 16, 8, 0},
        // The comment moves the samples' start past the end of the data.
        {"comment past the end", 2, 2, 16, 4, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SurfFile file;
        file.points = c.points;
        file.lines = c.lines;
        file.bits = c.bits;
        file.samples.assign(c.samples, 0);
        if (c.commentSize > 0) {
            file.comment = "hello";
            // The samples would start at 512 + 32767 = 33279, while the file ends after 525 bytes.
            file.commentSize = c.commentSize;
        }
        SurfReader reader;
        ExpectRefused(reader, file, "Unexpected end of file!\n");
        if (c.commentSize > 0) {
            // The part of the comment that is there still reaches the info text; the zero samples
            // behind it end it like a NUL.
            EXPECT_TRUE(Has(Info(reader), "\r\nComment:\r\nhello\r\n")) << Info(reader);
        }
    }
    // Exactly the bytes needed, and more, load.
    for (size_t extra : {0, 3}) {
        SurfFile file;
        file.points = 3;
        file.lines = 3;
        file.bits = 32;
        // 9 samples of 4 bytes are the 36 that a 3 x 3 grid needs; with 3 more, 12 bytes are left
        // over and ignored.
        file.samples.assign(9 + extra, 1);
        SurfReader reader;
        const ModelObject* object = LoadGrid(reader, file);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->vertexCount, 9);
        // 2 x 2 cells with two triangles each.
        EXPECT_EQ(object->triangleCount, 8);
    }
}

TEST_F(SurfReaders, CountsOfZeroOrLessReadNoSamples)
{
    const struct {
        int32_t points, lines;
    } cases[] = {{-3, -5}, {0, 4}, {4, 0}, {-1, 2}, {2, INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " x " << c.lines);
        SurfFile file;
        file.points = c.points;
        file.lines = c.lines;
        SurfReader reader;
        EXPECT_EQ(LoadGrid(reader, file), nullptr);
        // Unlike a refused header this is a successful load, with an empty model and no message.
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_EQ(Shown(), "");
    }
}

}  // namespace
