// The parse buffer: loading, a window moved through a file, and each scanner
// on the cases that decide its behaviour (line breaks, the 0xFF end byte,
// wrapping and clamping numbers).
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "shell/ErrorReport.h"
#include "shell/FileReader.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A number scanner's case: the text loaded alone, whether the scan succeeds,
// the value it leaves (on failure the one it was given) and the rest.
template <class T>
struct ScanCase {
    std::string text;
    bool ok;
    T value;
    std::string rest;
};

class FileReaderTest : public harness::CommandLineModeTest {
protected:
    // Loads the bytes into the reader from a file of the sandbox.
    void Load(FileReader& reader, const std::string& bytes, int64_t maxBytes = 0)
    {
        sandbox.Write("data", bytes);
        ASSERT_TRUE(reader.OpenBuffer(sandbox.Path("data").string(), maxBytes));
    }

    std::string Rest(const FileReader& reader) const
    {
        return std::string(reinterpret_cast<const char*>(reader.cursor), static_cast<size_t>(reader.Remaining()));
    }

    // Scans each case once from a value of initial: a failure shows its
    // message, a success nothing.
    template <class T, class Scan>
    void ExpectScans(const std::vector<ScanCase<T>>& cases, T initial, const std::string& failure, Scan scan)
    {
        for (const ScanCase<T>& c : cases) {
            const std::string where = c.text.substr(0, 40);
            FileReader reader;
            Load(reader, c.text);
            T value = initial;
            testing::internal::CaptureStdout();
            EXPECT_EQ(scan(reader, value), c.ok) << where;
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.ok ? "" : failure) << where;
            EXPECT_EQ(value, c.value) << where;
            EXPECT_EQ(Rest(reader), c.rest) << where;
        }
    }

    harness::Sandbox sandbox;
};

TEST_F(FileReaderTest, EmptyFileLoadsAsTheEndByteAlone)
{
    FileReader reader;
    Load(reader, "");
    EXPECT_EQ(reader.length, 0);
    EXPECT_EQ(reader.fileSize, 0);
    EXPECT_EQ(reader.buffer[0], 0xFF);
    char line[8] = "junk";
    EXPECT_EQ(reader.ReadLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "");
    testing::internal::CaptureStdout();
    reader.ReportReadProgress();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(reader.lastPercent, 0);
    EXPECT_EQ(reader.state, READER_OK);
    EXPECT_STREQ(reader.InfoText(), ("\r\nFile: " + sandbox.Path("data").string() + "\r\n").c_str());
}

TEST_F(FileReaderTest, MaxBytesLimitsTheLoadButNotTheFileSize)
{
    FileReader reader;
    Load(reader, "hello", 102400);
    EXPECT_EQ(reader.length, 5);
    EXPECT_EQ(reader.fileSize, 5);

    Load(reader, std::string(1 << 20, 'm'), 102400);
    EXPECT_EQ(reader.length, 102400);
    EXPECT_EQ(reader.fileSize, 1 << 20);
    EXPECT_EQ(reader.buffer[102400], 0xFF);

    // A negative limit compares as unsigned: the whole file.
    Load(reader, "hello", -1);
    EXPECT_EQ(reader.length, 5);

    reader.FreeBuffer();
    EXPECT_EQ(reader.length, 0);
    EXPECT_EQ(reader.fileSize, 5);  // kept after the buffer goes
    EXPECT_EQ(reader.buffer, nullptr);
}

TEST_F(FileReaderTest, TextStartsAfterAByteOrderMark)
{
    const std::string mark = "\xEF\xBB\xBF";
    FileReader reader;
    // The data keep the mark for binary formats; text starts after it.
    Load(reader, mark + "solid x\n");
    EXPECT_EQ(reader.length, 11);
    EXPECT_EQ(reader.fileSize, 11);
    EXPECT_EQ(Rest(reader), mark + "solid x\n");
    reader.ReadLine(nullptr, 0);
    reader.SeekTextStart();
    EXPECT_EQ(reader.Offset(), 3);
    EXPECT_EQ(Rest(reader), "solid x\n");

    // Within a limit, the mark is among the bytes loaded.
    Load(reader, mark + "hello", 5);
    reader.SeekTextStart();
    EXPECT_EQ(Rest(reader), "he");

    Load(reader, mark);
    reader.SeekTextStart();
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_EQ(*reader.cursor, 0xFF);
    EXPECT_EQ(reader.ReadLine(nullptr, 0), nullptr);

    // Only at the start, and only whole; after a read, back to the start.
    for (const std::string& kept : {"a" + mark, std::string("\xEF\xBB"), mark.substr(1) + "x"}) {
        Load(reader, kept);
        reader.ReadLine(nullptr, 0);
        reader.SeekTextStart();
        EXPECT_EQ(Rest(reader), kept);
    }

    // Without data, the cursor rests on the end byte.
    reader.FreeBuffer();
    reader.SeekTextStart();
    EXPECT_EQ(*reader.cursor, 0xFF);
}

TEST_F(FileReaderTest, OpenFailures)
{
    ASSERT_EQ(sandbox.Shell("mkdir d && mkfifo p && truncate -s 3G sparse"), 0);
    struct Case {
        std::string path;
        int64_t maxBytes;
        std::string message;
    };
    const std::string dir = sandbox.Dir().string() + "/";
    const Case cases[] = {
        {dir + "missing", 0, "Error opening file " + dir + "missing"},
        {dir + "d", 0, "Error opening file " + dir + "d"},
        {dir + "p", 0, "Error opening file " + dir + "p"},
        {"/dev/zero", 0, "Error opening file /dev/zero"},
        // Refused before anything is allocated.
        {dir + "sparse", 0, "Not enough memory for buffer!"},
    };
    for (const Case& c : cases) {
        FileReader reader;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(reader.OpenBuffer(c.path, c.maxBytes)) << c.path;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message + "\n");
        EXPECT_EQ(reader.state, READER_ERROR);
        EXPECT_EQ(reader.length, 0);
        EXPECT_EQ(reader.ReadLine(nullptr, 0), nullptr);
    }

    FileReader reader;
    EXPECT_TRUE(reader.OpenBuffer(dir + "sparse", 102400));
    EXPECT_EQ(reader.fileSize, int64_t{3} << 30);
    EXPECT_EQ(reader.length, 102400);

    reader.throwOnError = 1;
    testing::internal::CaptureStdout();
    EXPECT_THROW(reader.OpenBuffer(dir + "missing", 0), ParserException);
    testing::internal::GetCapturedStdout();
}

TEST_F(FileReaderTest, ReadLineBreaks)
{
    FileReader reader;
    Load(reader, "a\r\nb\n\nc");
    std::vector<std::string> lines;
    char line[16];
    while (char* end = reader.ReadLine(line, sizeof line)) {
        EXPECT_EQ(*end, '\0');
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));

    Load(reader, std::string("a\n\rb\r\rc\0d", 9));
    lines.clear();
    while (reader.ReadLine(line, sizeof line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c", "d"}));
}

TEST_F(FileReaderTest, ReadLineCutsAndSkips)
{
    FileReader reader;
    Load(reader, "abcdef\nxyz\nlast\n");
    char line[4];
    char* end = reader.ReadLine(line, sizeof line);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(end, line + 3);
    EXPECT_EQ(Rest(reader), "xyz\nlast\n");

    // No destination, or no room: the line is consumed, nothing is copied.
    EXPECT_EQ(reader.ReadLine(nullptr, 10), nullptr);
    EXPECT_EQ(Rest(reader), "last\n");
    char untouched[4] = "zz";
    EXPECT_EQ(reader.ReadLine(untouched, 0), nullptr);
    EXPECT_EQ(reader.ReadLine(untouched, -3), nullptr);
    EXPECT_STREQ(untouched, "zz");
    EXPECT_EQ(reader.Remaining(), 0);
}

TEST_F(FileReaderTest, ReadLineFindsEveryBreakOfRandomText)
{
    // Lines are scanned a word at a time: breaks at every place in a word,
    // bytes a bit away from a break (0x0B, 0x8A, 0xFE, 0x01) and data ending
    // at every distance from a word's end, against a byte-by-byte split.
    const uint8_t alphabet[] = {'a', ' ', '\n', '\r', 0, 0xFF, 0x0B, 0x8A, 0x8D, 0xFE, 0x01, 0x7F, 0x80};
    std::mt19937 random(23);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> run(0, 30);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int size = run(random) * (round % 4 + 1);
        for (int i = 0; i < size; ++i)
            text += static_cast<char>(random() % 4 == 0 ? alphabet[pick(random)] : 'a' + random() % 26);

        // The split as the scanner defines it.
        std::vector<std::string> expected;
        size_t at = 0;
        while (at < text.size() && static_cast<uint8_t>(text[at]) != 0xFF) {
            size_t stop = at;
            while (stop < text.size() && text[stop] != '\0' && text[stop] != '\n' && text[stop] != '\r' &&
                   static_cast<uint8_t>(text[stop]) != 0xFF)
                ++stop;
            expected.push_back(text.substr(at, stop - at));
            at = stop;
            if (at < text.size() && (text[at] == '\n' || text[at] == '\r' || text[at] == '\0')) {
                const char first = text[at++];
                if (at < text.size() && first != '\0' && (text[at] == '\n' || text[at] == '\r') && text[at] != first)
                    ++at;
            }
        }

        FileReader reader;
        Load(reader, text);
        std::vector<std::string> lines;
        char line[128];
        while (char* end = reader.ReadLine(line, sizeof line))
            lines.push_back(std::string(line, static_cast<size_t>(end - line)));
        ASSERT_EQ(lines, expected) << "round " << round;
        EXPECT_EQ(reader.Offset(), static_cast<int64_t>(at)) << "round " << round;
    }
}

TEST_F(FileReaderTest, TextScannersStopAtAByteFFInTheData)
{
    FileReader reader;
    Load(reader, std::string("ab\xFF" "cd", 5));
    char line[8];
    ASSERT_NE(reader.ReadLine(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ab");
    EXPECT_EQ(reader.ReadLine(line, sizeof line), nullptr);
    EXPECT_EQ(reader.ReadLine(line, sizeof line), nullptr);
    EXPECT_EQ(reader.Offset(), 2);
    EXPECT_EQ(reader.ReadToken(line, sizeof line, nullptr), nullptr);
    EXPECT_EQ(reader.SkipBlanks(), -1);
    int n = 0;
    EXPECT_FALSE(reader.ReadInt(n));
    EXPECT_EQ(reader.Offset(), 2);

    // Binary reads test the length only.
    reader.cursor = reader.buffer.get();
    const uint8_t expected[] = {'a', 'b', 0xFF, 'c', 'd'};
    for (uint8_t e : expected) {
        uint8_t b = 0;
        ASSERT_TRUE(reader.ReadU8(b));
        EXPECT_EQ(b, e);
    }
    uint8_t b = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader.ReadU8(b));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unexpected end of file!\n");

    reader.cursor = reader.buffer.get();
    char bytes[5];
    EXPECT_EQ(reader.ReadBytes(bytes, 5), 5);
    EXPECT_EQ(std::memcmp(bytes, expected, 5), 0);
}

TEST_F(FileReaderTest, ReadToken)
{
    FileReader reader;
    Load(reader, "  PA10,20;");
    char token[16];
    char* end = reader.ReadToken(token, sizeof token, ";,");
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(token, "PA10");
    EXPECT_EQ(*reader.cursor, ',');
    // The delimiter stays, so the next token is empty.
    EXPECT_EQ(reader.ReadToken(token, sizeof token, ";,"), nullptr);
    EXPECT_STREQ(token, "");

    Load(reader, "abcdefgh next\tlast");
    char small[4];
    ASSERT_NE(reader.ReadToken(small, sizeof small, nullptr), nullptr);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(Rest(reader), " next\tlast");
    EXPECT_EQ(reader.ReadToken(nullptr, 0, nullptr), nullptr);  // consumed, not copied
    EXPECT_EQ(Rest(reader), "\tlast");
    EXPECT_EQ(reader.ReadToken(small, 0, nullptr), nullptr);
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_EQ(reader.ReadToken(small, sizeof small, nullptr), nullptr);
}

TEST_F(FileReaderTest, ReadInt)
{
    const std::vector<ScanCase<int>> cases = {
        {", - 12x", true, -12, "x"},
        {"+,+7", true, 7, ""},
        {"--3", true, -3, ""},
        {"2147483647", true, INT_MAX, ""},
        {"2147483648", true, INT_MIN, ""},
        {"-2147483648", true, INT_MIN, ""},
        {"4294967297", true, 1, ""},
        // 30 digits wrap in 32 bits: 123456789012345678901234567890 mod 2^32.
        {"123456789012345678901234567890;", true, 0x4E3F0AD2, ";"},
        {"x", false, 99, "x"},
        {"- x", false, 99, "x"},
        {"", false, 99, ""},
    };
    ExpectScans(cases, 99, "Can not read integer value!\n", [](FileReader& r, int& v) { return r.ReadInt(v); });
}

TEST_F(FileReaderTest, ReadHex)
{
    const std::vector<ScanCase<int>> cases = {
        {"#1f", true, 31, ""},     {"0x", true, 0, ""},        {"07", true, 0, "7"},
        {" ,0XfF;", true, 255, ";"}, {"0#10", true, 16, ""},   {"#", true, 0, ""},
        {"#ffffffff1", true, static_cast<int>(0xFFFFFFF1u), ""},
        {"1f", false, 99, "1f"},   {"", false, 99, ""},
    };
    ExpectScans(cases, 99, "Can not read hexadecimal value!\n", [](FileReader& r, int& v) { return r.ReadHex(v); });
}

TEST_F(FileReaderTest, ReadBool)
{
    const std::vector<ScanCase<uint8_t>> cases = {
        {"0", true, 0, ""},           {" ,1x", true, 1, "x"},       {"TRUE", true, 1, ""},
        {"Truest", true, 1, "st"},    {"true", true, 1, ""},        {"FALSE", true, 0, ""},
        {"False!", true, 0, "!"},     {"false", true, 0, ""},       {"tRUE", false, 7, "tRUE"},
        {"yes", false, 7, "yes"},     {"2", false, 7, "2"},         {"", false, 7, ""},
    };
    ExpectScans(cases, uint8_t{7}, "Can not read boolean value!\n",
                [](FileReader& r, uint8_t& v) { return r.ReadBool(v); });
}

TEST_F(FileReaderTest, ReadDouble)
{
    const std::vector<ScanCase<double>> cases = {
        {"-.5e1", true, -5.0, ""},
        {"1.5D2", true, 150.0, ""},
        {"1.5d2", true, 1.5, "d2"},
        {"2e400", true, 2.0 * 1e38, ""},
        {"1e-400", true, 1e-38, ""},
        {"3.", true, 3.0, ""},
        {"3.25.5", true, 3.25, ".5"},
        {" ,+12.5e+1;", true, 125.0, ";"},
        {"1E - 2", true, 1.0 * 1e-2, ""},
        {"7e99999999999", true, 7.0 * 1e38, ""},  // the exponent wraps, then clamps
        {".", true, 0.0, ""},
        {"E5", false, -1.0, "E5"},
        {"-x", false, -1.0, "x"},
        // Too many digits to hold: infinity, not a crash.
        {"1" + std::string(399, '0'), true, HUGE_VAL, ""},
    };
    ExpectScans(cases, -1.0, "Can not read floating point value!\n",
                [](FileReader& r, double& v) { return r.ReadDouble(v); });
}

TEST_F(FileReaderTest, ReadDoubleUsesThirtyEightFractionDigits)
{
    const std::string digits38 = "12345678901234567890123456789012345678";
    double values[3] = {};
    const std::string texts[3] = {"0." + digits38 + "x", "0." + digits38 + "99x", "0." + digits38 + std::string(400, '9')};
    for (int i = 0; i < 3; ++i) {
        FileReader reader;
        Load(reader, texts[i]);
        ASSERT_TRUE(reader.ReadDouble(values[i]));
        EXPECT_EQ(Rest(reader), i < 2 ? "x" : "");
    }
    EXPECT_EQ(values[1], values[0]);
    EXPECT_EQ(values[2], values[0]);
    EXPECT_NEAR(values[0], 0.12345678901234567890, 1e-15);
}

TEST_F(FileReaderTest, ReadDoubleWithABadExponentNeverThrows)
{
    FileReader reader;
    Load(reader, "1.5E;");
    reader.throwOnError = 1;
    double value = 0;
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(EXPECT_TRUE(reader.ReadDouble(value)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can not read integer value!\n");
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(Rest(reader), "E;");
    EXPECT_EQ(reader.state, READER_ERROR);
    EXPECT_EQ(reader.throwOnError, 1);

    // A missing number still throws.
    testing::internal::CaptureStdout();
    EXPECT_THROW(reader.ReadDouble(value), ParserException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can not read floating point value!\n");
}

TEST_F(FileReaderTest, ReadAcisString)
{
    struct Case {
        std::string text;
        int size;
        bool ok;
        std::string copied;
        std::string rest;
    };
    const Case cases[] = {
        {"5 hello rest", 64, true, "hello", " rest"},
        {"5 hello rest", 3, true, "he", " rest"},
        {"3 abcd", 64, true, "abc", "d"},
        // The count must end before the last loaded byte.
        {"3 abc", 64, false, "", " abc"},
        {std::string("4 a\0bcd", 7), 64, true, "a", "d"},
        {"0 x", 64, true, "", "x"},
        // A negative or huge count fails where it stands; the cursor never moves back.
        {"-5 abcdefgh", 64, false, "", " abcdefgh"},
        {"2147483647 abc", 64, false, "", " abc"},
        {"4294967295 abc", 64, false, "", " abc"},  // wraps to -1
    };
    for (const Case& c : cases) {
        FileReader reader;
        Load(reader, c.text);
        char text[64] = "";
        testing::internal::CaptureStdout();
        EXPECT_EQ(reader.ReadAcisString(text, c.size), c.ok) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.ok ? "" : "Can not read ACIS string value!\n");
        EXPECT_EQ(std::string(text), c.copied) << c.text;
        EXPECT_EQ(Rest(reader), c.rest) << c.text;
    }

    FileReader reader;
    Load(reader, "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader.ReadAcisString(nullptr, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can not read integer value!\nCan not read ACIS string value!\n");
}

TEST_F(FileReaderTest, BinaryNumbers)
{
    FileReader reader;
    Load(reader, std::string("\x34\x12\x12\x34\xFF\xFF\xFF\xFE\x00\x00\x80\x3F\x3F\x80\x00\x00\x07", 17));
    uint16_t u16 = 0;
    ASSERT_TRUE(reader.ReadU16LE(u16));
    EXPECT_EQ(u16, 0x1234);
    ASSERT_TRUE(reader.ReadU16BE(u16));
    EXPECT_EQ(u16, 0x1234);
    int32_t i32 = 0;
    ASSERT_TRUE(reader.ReadInt32BE(i32));
    EXPECT_EQ(i32, -2);
    float f = 0;
    ASSERT_TRUE(reader.Read32LE(f));
    EXPECT_EQ(f, 1.0f);
    ASSERT_TRUE(reader.ReadFloatBE(f));
    EXPECT_EQ(f, 1.0f);

    // One byte left: every wider read fails without moving.
    const int64_t offset = reader.Offset();
    uint32_t u32 = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader.ReadU16LE(u16));
    EXPECT_FALSE(reader.ReadU16BE(u16));
    EXPECT_FALSE(reader.Read32LE(u32));
    EXPECT_FALSE(reader.ReadInt32BE(i32));
    EXPECT_FALSE(reader.ReadFloatBE(f));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unexpected end of file!\nUnexpected end of file!\nUnexpected end of file!\n"
              "Unexpected end of file!\nUnexpected end of file!\n");
    EXPECT_EQ(reader.Offset(), offset);
    uint8_t u8 = 0;
    EXPECT_TRUE(reader.ReadU8(u8));
    EXPECT_EQ(u8, 7);

    reader.cursor = reader.buffer.get() + 15;
    char bytes[4] = {};
    EXPECT_EQ(reader.ReadBytes(bytes, 4), 0);  // only two were left; they stay copied
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 7);
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_EQ(reader.ReadBytes(nullptr, 1), 0);
}

TEST_F(FileReaderTest, SkipBlanksGivesTheByteSignExtended)
{
    FileReader reader;
    Load(reader, std::string(" \t\r\n\0\x89PNG", 9));
    EXPECT_EQ(reader.SkipBlanks(), -119);
    EXPECT_EQ(reader.Offset(), 5);
    reader.cursor += 4;
    EXPECT_EQ(reader.SkipBlanks(), -1);  // the end byte
}

TEST_F(FileReaderTest, StartsWithNeedsOneMoreByte)
{
    FileReader reader;
    Load(reader, "xEND");
    reader.cursor += 1;
    EXPECT_FALSE(reader.StartsWith("END"));
    Load(reader, "xEND\n");
    reader.cursor += 1;
    EXPECT_TRUE(reader.StartsWith("END"));
    EXPECT_FALSE(reader.StartsWith("ENDS"));
    EXPECT_EQ(reader.Offset(), 1);
}

TEST_F(FileReaderTest, CursorExcerptShowsWhatLiesAroundTheCursor)
{
    FileReader none;
    EXPECT_EQ(none.CursorExcerpt(20, 10), "<Error>");  // no buffer: nothing either side

    const struct {
        int64_t at, before, after;
        const char* excerpt;
    } cases[] = {
        {0, 8, 4, "<Error>ab.."},            // the start: nothing before
        {5, 3, 2, "..c<Error>de"},           // cut on both sides
        {5, 8, 9, "ab..c<Error>def.."},      // fewer bytes than asked either side
        {10, 8, 6, "..cdef..<Error>"},       // the end: the end byte is not shown
    };
    FileReader reader;
    Load(reader, "ab\r\ncdef\x01\xff");
    for (const auto& c : cases) {
        reader.cursor = reader.buffer.get() + c.at;
        EXPECT_EQ(reader.CursorExcerpt(c.before, c.after), c.excerpt) << c.at;
    }
}

TEST_F(FileReaderTest, EntrustWrapper)
{
    FileReader reader;
    Load(reader, " \n[ENTRUST SIGNED FILE]\n" + std::string(1100, 'x') + "\n[ENTRUST HEADER END]IN;");
    EXPECT_TRUE(reader.SkipEntrustHeader());
    EXPECT_EQ(Rest(reader), "IN;");

    Load(reader, "  IN;");
    EXPECT_TRUE(reader.SkipEntrustHeader());
    EXPECT_EQ(Rest(reader), "IN;");

    // No end marker, or a 0xFF byte before it: the skip stops there.
    Load(reader, "[ENTRUST SIGNED FILE]\nIN;");
    EXPECT_FALSE(reader.SkipEntrustHeader());
    EXPECT_EQ(reader.Remaining(), 0);
    Load(reader, "[ENTRUST SIGNED\xFF [ENTRUST HEADER END]IN;");
    EXPECT_FALSE(reader.SkipEntrustHeader());
    EXPECT_EQ(*reader.cursor, 0xFF);
    // The marker is compared byte by byte up to the end byte.
    Load(reader, "[ENTRUS");
    EXPECT_TRUE(reader.SkipEntrustHeader());
    EXPECT_EQ(reader.Offset(), 0);

    Load(reader, "[ENTRUST SIGNATURE]abc[ENTRUST ARCHIVE END]PU;");
    EXPECT_TRUE(reader.SkipEntrustTrailer());
    EXPECT_EQ(Rest(reader), "PU;");
    Load(reader, " [ENTRUST SIGNATURE]");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader.SkipEntrustTrailer());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can not read Entrust Digital signature!\n");
    EXPECT_EQ(reader.Offset(), 0);
}

TEST_F(FileReaderTest, ScannersWithoutABufferFailSafely)
{
    FileReader reader;
    reader.quiet = 1;
    char line[8] = "x";
    EXPECT_EQ(reader.ReadLine(line, sizeof line), nullptr);
    EXPECT_EQ(reader.ReadToken(line, sizeof line, nullptr), nullptr);
    EXPECT_EQ(reader.SkipBlanks(), -1);
    int n = 0;
    double d = 0;
    uint8_t b = 0;
    EXPECT_FALSE(reader.ReadInt(n));
    EXPECT_FALSE(reader.ReadDouble(d));
    EXPECT_FALSE(reader.ReadU8(b));
    EXPECT_FALSE(reader.ReadAcisString(line, sizeof line));
    EXPECT_TRUE(reader.SkipEntrustHeader());
    EXPECT_FALSE(reader.StartsWith(""));
    EXPECT_EQ(reader.Offset(), 0);
    EXPECT_FALSE(reader.Load("anything"));
}

// The progress report skips the division below the offset where the percent
// next grows: every offset must still leave the percent the division gives,
// also going back, after a reader resets the percent and when the size changes.
TEST_F(FileReaderTest, ReadProgressPercentsMatchTheDivision)
{
    const auto divided = [](int64_t offset, int64_t size) {
        return SaturateToInt(static_cast<double>(offset) * 100.0 / static_cast<double>(size));
    };
    FileReader reader;
    int expected = 0;
    bool same = true;
    const auto report = [&](int64_t offset) {
        reader.ReportReadProgress(offset);
        expected = std::max(expected, divided(offset, reader.fileSize));
        same = same && reader.lastPercent == expected;
    };
    for (int64_t size = 1; size <= 10000 && same; ++size) {
        reader.fileSize = size;
        reader.lastPercent = expected = 0;
        for (int64_t offset = 0; offset <= size + 2; ++offset)
            report(offset);
        reader.lastPercent = expected = 0;  // a second pass over the file
        for (int64_t offset = size; offset >= 0; offset -= 7)
            report(offset);
        EXPECT_TRUE(same) << "size " << size;
    }

    // Large sizes, at and around every offset where the division turns.
    for (const int64_t size : {int64_t{37906356}, int64_t{2147483647}, int64_t{999999999989}, int64_t{1} << 53,
                               (int64_t{1} << 62) + 1}) {
        reader.fileSize = size;
        reader.lastPercent = expected = -5;
        for (int percent = 0; percent <= 101; ++percent) {
            const int64_t near = static_cast<int64_t>(static_cast<double>(size) / 100.0 * percent);
            for (int64_t offset = std::max<int64_t>(near - 3, 0); offset <= near + 3; ++offset)
                report(offset);
        }
        EXPECT_TRUE(same) << "size " << size;
        EXPECT_GE(reader.lastPercent, 100);
    }
    reader.lastPercent = expected = 0;
    report(INT64_MAX);
    report(INT64_MIN);
    EXPECT_TRUE(same);
}

}  // namespace

namespace {

// 0..n-1 as bytes, so each byte tells its offset.
std::string Counting(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += static_cast<char>(i % 251);
    return bytes;
}

}  // namespace

TEST_F(FileReaderTest, WindowWalksTheFileAtFileOffsets)
{
    const std::string bytes = Counting(1000);
    sandbox.Write("data", bytes);
    const std::string path = sandbox.Path("data").string();
    // Window sizes that leave records of 7 bytes straddling each edge, one
    // that fits a record exactly, and one of the whole file and more.
    for (const int64_t window : {7, 16, 100, 999, 1000, 4096}) {
        SCOPED_TRACE(window);
        FileReader reader;
        ASSERT_TRUE(reader.OpenWindow(path, window));
        EXPECT_EQ(reader.fileSize, 1000);
        EXPECT_EQ(reader.length, std::min<int64_t>(window, 1000));
        EXPECT_EQ(reader.MoreInFile(), window < 1000);
        std::string read;
        while (reader.Offset() < 1000) {
            if (reader.Remaining() < 7) {
                ASSERT_TRUE(reader.RefillWindow());
            }
            const int64_t offset = reader.Offset();
            char record[7];
            const int64_t n = std::min<int64_t>(7, 1000 - offset);
            ASSERT_EQ(reader.ReadBytes(record, n), n);
            read.append(record, static_cast<size_t>(n));
            EXPECT_EQ(reader.Offset(), offset + n);
            // Bytes behind the window come from the file, those in it from the window.
            char back[3];
            ASSERT_TRUE(reader.ReadAt(offset / 2, back, 3));
            EXPECT_EQ(std::string(back, 3), bytes.substr(static_cast<size_t>(offset / 2), 3));
        }
        EXPECT_EQ(read, bytes);
        EXPECT_FALSE(reader.MoreInFile());
        EXPECT_EQ(*reader.cursor, 0xFF);
        EXPECT_TRUE(reader.RefillWindow());  // nothing more: a no-op
        EXPECT_EQ(reader.Offset(), 1000);
    }
}

TEST_F(FileReaderTest, RefillKeepsBytesBehindTheCursor)
{
    const std::string bytes = Counting(1000);
    sandbox.Write("data", bytes);
    FileReader reader;
    ASSERT_TRUE(reader.OpenWindow(sandbox.Path("data").string(), 100));
    // A tail, none, and one that with the unread bytes would fill the
    // window: the whole file then.
    const struct {
        int64_t step;
        int64_t keep;
        int64_t behind;
    } refills[] = {{30, 20, 20}, {70, 0, 0}, {50, 100, -1}};
    for (const auto& r : refills) {
        reader.cursor += r.step;
        const int64_t offset = reader.Offset();
        ASSERT_TRUE(reader.RefillWindow(r.keep));
        EXPECT_EQ(reader.Offset(), offset);
        if (r.behind < 0) {
            EXPECT_EQ(reader.length, 1000);
        } else {
            EXPECT_EQ(reader.cursor - reader.buffer.get(), r.behind);
            EXPECT_EQ(reader.length, std::min<int64_t>(100, 1000 - offset + r.behind));
        }
        // The kept bytes and those after them are the file's.
        const int64_t back = r.behind < 0 ? offset : r.behind;
        const auto from = reinterpret_cast<const char*>(reader.cursor - back);
        EXPECT_EQ(std::string(from, static_cast<size_t>(back + 10)),
                  bytes.substr(static_cast<size_t>(offset - back), static_cast<size_t>(back + 10)));
    }
}

TEST_F(FileReaderTest, WindowRanOutOnlyWhereTheFileGoesOn)
{
    // A token longer than the window, then one that ends at the window's edge.
    sandbox.Write("data", std::string(20, 'x') + " abc\xFF" "def");
    FileReader reader;
    ASSERT_TRUE(reader.OpenWindow(sandbox.Path("data").string(), 8));
    char token[32];
    reader.ReadToken(token, sizeof token, nullptr);
    EXPECT_STREQ(token, "xxxxxxxx");
    EXPECT_TRUE(reader.WindowRanOut());
    // The whole file from the opened handle: the scan goes on where it stopped.
    ASSERT_TRUE(reader.LoadWholeFile());
    EXPECT_EQ(reader.length, 28);
    EXPECT_EQ(reader.Offset(), 0);
    reader.ReadToken(token, sizeof token, nullptr);
    EXPECT_STREQ(token, std::string(20, 'x').c_str());
    reader.cursor = reader.buffer.get() + reader.length;
    EXPECT_FALSE(reader.WindowRanOut());

    // A 0xFF inside the window stops a scan as the end would, but it is data.
    FileReader inside;
    ASSERT_TRUE(inside.OpenWindow(sandbox.Path("data").string(), 26));
    inside.ReadToken(token, sizeof token, nullptr);
    inside.ReadToken(token, sizeof token, nullptr);
    EXPECT_STREQ(token, "abc");
    EXPECT_EQ(inside.Offset(), 24);
    EXPECT_FALSE(inside.WindowRanOut());
}

TEST_F(FileReaderTest, WindowReadsTheFileThatWasOpened)
{
    const std::string first = Counting(300);
    sandbox.Write("data", first);
    sandbox.Write("other", std::string(300, 'o'));
    const std::string path = sandbox.Path("data").string();

    FileReader reader;
    ASSERT_TRUE(reader.OpenWindow(path, 64));
    ASSERT_EQ(sandbox.Shell("mv other data"), 0);
    reader.cursor += 60;
    ASSERT_TRUE(reader.RefillWindow());
    EXPECT_EQ(reader.Offset(), 60);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.cursor), 64), first.substr(60, 64));
    // LoadRest after the window moved on: the bytes it dropped are read again.
    reader.cursor += 10;
    ASSERT_TRUE(reader.LoadRest());
    EXPECT_EQ(reader.length, 300);
    EXPECT_EQ(reader.Offset(), 70);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.buffer.get()), 300), first);
}

TEST_F(FileReaderTest, FileCutWhileAWindowReadsItFailsAsALoadWould)
{
    const std::string path = sandbox.Path("data").string();
    const struct {
        const char* name;
        bool (*read)(FileReader&);
    } cases[] = {
        {"refill", [](FileReader& r) {
             r.cursor += r.length;
             return r.RefillWindow();
         }},
        {"whole file", [](FileReader& r) { return r.LoadWholeFile(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Past what stdio may hold behind the handle.
        sandbox.Write("data", Counting(300000));
        FileReader reader;
        ASSERT_TRUE(reader.OpenWindow(path, 65536));
        ASSERT_EQ(truncate(path.c_str(), 100000), 0);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(c.read(reader));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error reading file " + path + "\n");
        EXPECT_EQ(reader.state, READER_ERROR);
    }
}
