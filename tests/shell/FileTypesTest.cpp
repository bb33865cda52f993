/*
 * Checks keyword lookup, permitted conversions, export command numbers and two type predicates
 * against expected values written out here. AllowedOutputs is the shared reference: one test
 * compares IsConversionAvailable with it pair by pair, and another asks for a nonzero export
 * command for each output it lists. Sweeps from 0 to 41 also cover numbers that no table holds.
 * The refusal test clears the shown-error flag before each pair, so one pair's error cannot pass
 * for the next one's.
 */
#include "harness/TestSupport.h"
#include "shell/ErrorReport.h"
#include "shell/FileTypes.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

class FileTypesTest : public harness::CommandLineModeTest {};

struct KeywordCase {
    const char* word;
    FileType type;
};

// Spellings may share a type, as STL and STLT do at 34, but HPGL (15) and HPGL2 (16) differ, so
// matching on a prefix alone would confuse them.
const KeywordCase KEYWORD_CASES[] = {
    {"BMP", 17},  {"DIB", 17},   {"GID", 30},   {"GIF", 19},        {"JPG", 20},    {"JPEG", 20},
    {"PCX", 21},  {"PLS", 35},   {"PNG", 22},   {"TIFF", 24},       {"PS", 12},     {"EPS", 8},
    {"DXF", 37},  {"CGM", 18},   {"HPGL2", 16}, {"HP-GL/2", 16},    {"HPGL", 15},   {"HP-GL", 15},
    {"3DS", 28},  {"AC3D", 27},  {"SURF", 29},  {"IGES", 38},       {"LWO", 31},    {"OBJ", 32},
    {"STLB", 33}, {"STL(BINARY)", 33}, {"STLT", 34}, {"STL", 34},   {"SWF", 26},    {"VRML2", 40},
    {"VRML 2.0", 40}, {"VRML", 39}, {"PDF", 11}, {"XPM", 25},
};

std::string Lower(std::string s)
{
    // The cast to unsigned char matters: std::tolower has undefined behaviour for negative values,
    // which a signed char holds from 0x80 up.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Upper case only at even positions: "HpGl/2".
std::string Mixed(std::string s)
{
    s = Lower(s);
    // Characters without case use up a position too: "HP-GL/2" becomes "Hp-gL/2".
    for (size_t i = 0; i < s.size(); i += 2)
        s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    return s;
}

TEST_F(FileTypesTest, EveryKeywordInThreeCases)
{
    for (const KeywordCase& k : KEYWORD_CASES) {
        SCOPED_TRACE(k.word);
        EXPECT_EQ(ParseFormatKeyword(k.word), k.type);
        EXPECT_EQ(ParseFormatKeyword(Lower(k.word)), k.type);
        EXPECT_EQ(ParseFormatKeyword(Mixed(k.word)), k.type);
    }
}

TEST_F(FileTypesTest, WordsThatAreNotKeywords)
{
    // Near misses: the whole word must match, with no trimming and no shortened forms. The
    // zero-width prefix is a separate literal because a "b" right after \x8b would be read as
    // another hex digit.
    const char* words[] = {
        "TIF", "JPG2", "bmp ", " bmp", "", "HP GL", "STL(binary", "VRML2.0", "HPGL/2", "vrml 2.0 ", "BM",
        "b\xc3\xa9mp", "\xe2\x80\x8b" "bmp", "BMP\xff", "ps\n",
    };
    for (const char* w : words)
        EXPECT_EQ(ParseFormatKeyword(w), 0) << "word \"" << w << "\"";
}

TEST_F(FileTypesTest, HighBytesAreNotUpperCased)
{
    // 0xE0..0xFA lie 0x20 above other bytes in Latin-1; only a-z may change.
    std::string word = "bmp";
    // 'B' is 0x42, so this stores 0xC2, which equals 'B' only if the top bit is dropped.
    word[0] = static_cast<char>('B' | 0x80);
    EXPECT_EQ(ParseFormatKeyword(word), 0);
}

// The conversion table as the program's documentation gives it.
std::set<FileType> AllowedOutputs(FileType input)
{
    const std::set<FileType> hpgl = {8, 11, 12, 15, 16, 17, 18, 20, 21, 22, 24, 25, 37, 38};
    const std::set<FileType> raster = {8, 11, 12, 17, 20, 21, 22, 24, 25};
    // An input may appear among its own outputs here, as 31 does; the raster list leaves out 19,
    // so 19 to 19 is refused.
    const std::set<FileType> model = {8, 11, 12, 17, 20, 21, 22, 24, 25, 26, 30, 31, 32, 33, 34, 37, 38, 40};
    if (input == 15)
        return hpgl;
    if (std::set<FileType>{17, 19, 20, 21, 22, 24, 25}.count(input))
        return raster;
    if ((input >= 27 && input <= 35) || input == 39)
        return model;
    // Everything else converts to nothing, including 16, although it is a valid output for 15.
    return {};
}

TEST_F(FileTypesTest, AllPairsQuiet)
{
    // One capture spans all 42 x 42 = 1764 calls, so a message from any of them fails the test.
    testing::internal::CaptureStdout();
    for (FileType in = 0; in <= 41; ++in)
        for (FileType out = 0; out <= 41; ++out)
            EXPECT_EQ(IsConversionAvailable(in, out, true), AllowedOutputs(in).count(out) == 1)
                << "input " << in << " output " << out;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ErrorWasShown());
}

TEST_F(FileTypesTest, RefusalIsShownOncePerRefusedPair)
{
    struct Pair {
        FileType in, out;
        bool allowed;
    };
    const Pair pairs[] = {{15, 37, true}, {37, 34, false}, {19, 19, false}, {16, 15, false}, {22, 26, false}};
    for (const Pair& p : pairs) {
        ResetErrorShown();
        testing::internal::CaptureStdout();
        EXPECT_EQ(IsConversionAvailable(p.in, p.out, false), p.allowed);
        std::string out = testing::internal::GetCapturedStdout();
        // The full text is compared, so a message printed twice fails as surely as a missing one.
        EXPECT_EQ(out, p.allowed ? "" : "Selected output format is unavailable for this file type.\n")
            << p.in << " -> " << p.out;
        EXPECT_EQ(ErrorWasShown(), !p.allowed);
    }
}

TEST_F(FileTypesTest, ExportCommandOfEveryType)
{
    const std::pair<FileType, ExportCommand> commands[] = {
        {8, 10055},  {11, 10068}, {12, 10054}, {15, 10051}, {16, 10052}, {17, 10060}, {18, 10056},
        {20, 10062}, {21, 10061}, {22, 10064}, {24, 10063}, {25, 10069}, {26, 10073}, {30, 10074},
        {31, 10072}, {32, 10071}, {33, 10059}, {34, 10058}, {37, 10053}, {38, 10065}, {40, 10057},
    };
    for (FileType type = 0; type <= 41; ++type) {
        // Types without a row, such as 19 and 41, must give 0.
        ExportCommand expected = 0;
        for (const auto& [t, c] : commands)
            if (t == type)
                expected = c;
        EXPECT_EQ(ExportCommandFor(type), expected) << "type " << type;
    }
}

TEST_F(FileTypesTest, EveryAllowedOutputHasAWriter)
{
    // This walks the reference table, not the program's own; the two agree only while
    // AllPairsQuiet passes.
    for (FileType in = 1; in <= 40; ++in)
        for (FileType out : AllowedOutputs(in))
            EXPECT_NE(ExportCommandFor(out), 0) << in << " -> " << out;
}

TEST_F(FileTypesTest, KindsThatTakeWindowsAndViews)
{
    for (FileType type = 0; type <= 41; ++type) {
        EXPECT_EQ(IsHpglType(type), type == 15 || type == 16) << type;
        // These are the same inputs for which AllowedOutputs returns its model list, so a new type
        // of that kind has to be added in both places.
        EXPECT_EQ(TakesViewWord(type), (type >= 27 && type <= 35) || type == 39) << type;
    }
}

}  // namespace
