// UC and DL: the bytes DL stores (stroke breaks, full strokes, dropped
// glyphs, a full buffer), how a stored glyph draws in the downloadable set,
// and where UC's strokes and its advance land.

#include "plot/HpglMarkup.h"
#include "plot/HpglTestSupport.h"
#include "plot/HpglUserCharacters.h"

#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace hpgltest;

std::unique_ptr<TestContext> Commands(const std::string& bytes)
{
    auto ctx = Interpreter(bytes);
    RunAll(*ctx);
    return ctx;
}

// The bytes of the download buffer in use.
std::vector<int> Image(const HpglContext& ctx)
{
    const HpglDownloadState& d = ctx.download;
    return std::vector<int>(d.downloadBuffer.begin(), d.downloadBuffer.begin() + d.downloadLength);
}

int GlyphStart(const HpglContext& ctx, char code)
{
    return ctx.download.glyphs[code - HPGL_DOWNLOAD_FIRST_CODE];
}

// The records of the page so far, without the pen word and the boxes.
std::vector<std::string> Drawn(HpglContext& ctx)
{
    ctx.builder.FlushRecord();
    std::vector<std::string> records;
    for (std::string record : OpenPageRecords(ctx)) {
        if (record.rfind("pen ", 0) == 0)
            continue;
        const std::size_t box = record.find(" box ");
        records.push_back(box == std::string::npos ? record : record.substr(0, box));
    }
    return records;
}

std::vector<std::string> Drawn(const std::string& bytes)
{
    return Drawn(*Commands(bytes));
}

// "x,y," for n points on a zigzag that no -128 can reach.
std::string Pairs(int n, int from = 0)
{
    std::string text;
    for (int i = from; i < from + n; ++i)
        text += std::to_string(i % 100) + "," + std::to_string(i % 7) + ",";
    return text;
}

struct ImageCase {
    std::string name;
    std::string input;
    std::vector<int> image;
    int glyphA;  // where A's glyph starts, or HPGL_NO_GLYPH
};

TEST(HpglDownloadCharacter, StoredBytes)
{
    const std::vector<ImageCase> cases = {
        {"two strokes of two points", "DL65,0,0,10,10,-128,10,0,0,10;", {2, 0, 0, 10, 10, 2, 10, 0, 0, 10, 0}, 0},
        {"a -128 on an empty stroke is ignored, at the start and after a break",
         "DL65,-128,-128,0,0,-128,-128,1,1;", {1, 0, 0, 1, 1, 1, 0}, 0},
        {"values keep their low 8 bits", "DL65,200,-200,383,-129;", {2, -56, 56, 127, 127, 0}, 0},
        {"a -128 as y drops the glyph and gives its bytes back", "DL66,1,1;DL65,0,0,10,-128;", {1, 1, 1, 0},
         HPGL_NO_GLYPH},
        {"DL with a code alone removes the glyph, its bytes stay", "DL65,1,1;DL65;", {1, 1, 1, 0}, HPGL_NO_GLYPH},
        {"a new definition goes after the old one", "DL65,1,1;DL65,2,2;", {1, 1, 1, 0, 1, 2, 2, 0}, 4},
        {"an x without its y is dropped", "DL65,3,4,5;", {1, 3, 4, 0}, 0},
        {"DL without a code empties the buffer", "DL65,1,1;DL66,2,2;DL;", {}, HPGL_NO_GLYPH},
    };
    for (const ImageCase& c : cases) {
        auto ctx = Commands(c.input);
        EXPECT_EQ(Image(*ctx), c.image) << c.name;
        EXPECT_EQ(GlyphStart(*ctx, 'A'), c.glyphA) << c.name;
    }
    auto emptied = Commands("DL65,1,1;DL66,2,2;DL;");
    EXPECT_EQ(GlyphStart(*emptied, 'B'), HPGL_NO_GLYPH);
}

TEST(HpglDownloadCharacter, CodesOutsideTheSetAreRefused)
{
    for (const char* code : {"32", "127", "0", "-1"}) {
        auto ctx = Commands(std::string("DL65,1,1;DL") + code + ",5,5;");
        EXPECT_TRUE(Logged(*ctx, "Parameter is out of range.")) << code;
        EXPECT_EQ(Image(*ctx), (std::vector<int>{1, 1, 1, 0})) << code;
        EXPECT_EQ(GlyphStart(*ctx, 'A'), 0) << code;
    }
}

// A stroke holds at most 127 pairs: the next one starts at the last point,
// so that the line stays joined and no count byte reads as negative or 0.
TEST(HpglDownloadCharacter, LongStrokesGoOnInNewOnes)
{
    auto ctx = Commands("DL65," + Pairs(300) + ";");
    std::vector<int> want;
    auto stroke = [&](int first, int last) {
        want.push_back(last - first + 1);
        for (int i = first; i <= last; ++i) {
            want.push_back(i % 100);
            want.push_back(i % 7);
        }
    };
    stroke(0, 126);
    stroke(126, 252);
    stroke(252, 299);
    want.push_back(0);
    ASSERT_EQ(want.size(), 608u);
    EXPECT_EQ(Image(*ctx), want);

    // Exactly 127 pairs make one stroke and nothing after it.
    auto full = Commands("DL65," + Pairs(127) + ";");
    EXPECT_EQ(full->download.downloadLength, 256);
    EXPECT_EQ(Image(*full)[0], 127);
    EXPECT_EQ(Image(*full)[255], 0);
}

TEST(HpglDownloadCharacter, LongStrokeDrawsAsOneJoinedLine)
{
    const std::vector<std::string> records = Drawn("DL65," + Pairs(300) + ";CS-1;SP1;SI0.08,0.08;PA0,0;LBA\x03");
    ASSERT_EQ(records.size(), 3u) << Join(records);
    // Each polyline begins where the one before ends.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::string& before = records[i - 1];
        const std::string last = before.substr(before.rfind(' ') + 1);
        const std::string first = records[i].substr(records[i].find(' ') + 1, last.size());
        EXPECT_EQ(first, last) << Join(records);
    }
}

struct FullBufferCase {
    std::string name;
    int usedBefore;
    std::string input;
    bool stored;
};

// No byte goes past the buffer: count bytes, pairs, the ones a full
// stroke or a break adds, and the glyph's final 0 are each checked.
TEST(HpglDownloadCharacter, FullBuffer)
{
    const int size = HPGL_DOWNLOAD_BUFFER;
    const std::vector<FullBufferCase> cases = {
        {"the final 0 is the last byte", size - 4, "DL65,1,1;", true},
        {"the final 0 does not fit", size - 3, "DL65,1,1;", false},
        {"the pair does not fit", size - 1, "DL65,1,1;", false},
        {"the buffer is full", size, "DL65,1,1;", false},
        {"the count byte of a break does not fit", size - 3, "DL65,1,1,-128,2,2;", false},
        {"the count byte of a full stroke's next does not fit", size - 255, "DL65," + Pairs(128) + ";", false},
        {"the repeated pair of a full stroke's next does not fit", size - 257, "DL65," + Pairs(128) + ";", false},
    };
    for (const FullBufferCase& c : cases) {
        auto ctx = Interpreter(c.input);
        ctx->download.downloadLength = c.usedBefore;
        RunAll(*ctx);
        EXPECT_EQ(GlyphStart(*ctx, 'A'), c.stored ? c.usedBefore : HPGL_NO_GLYPH) << c.name;
        EXPECT_EQ(Logged(*ctx, "Download character buffer is overflow."), !c.stored) << c.name;
        EXPECT_LE(ctx->download.downloadLength, size) << c.name;
        if (!c.stored) {
            EXPECT_EQ(ctx->download.downloadLength, size) << c.name;
        }
    }
}

TEST(HpglDownloadCharacter, FillingTheBufferThenEmptyingIt)
{
    // 256 bytes a glyph: 99 fit, the 100th does not and nothing after it.
    std::string input;
    for (int i = 0; i < 101; ++i)
        input += "DL" + std::to_string(33 + i % 90) + "," + Pairs(127) + ";";
    auto ctx = Commands(input);
    EXPECT_TRUE(Logged(*ctx, "Download character buffer is overflow."));
    EXPECT_EQ(ctx->download.downloadLength, HPGL_DOWNLOAD_BUFFER);
    EXPECT_EQ(GlyphStart(*ctx, 33 + 98 % 90), 98 * 256);
    EXPECT_EQ(GlyphStart(*ctx, 33 + 99 % 90), HPGL_NO_GLYPH);
    EXPECT_EQ(GlyphStart(*ctx, 33 + 100 % 90), HPGL_NO_GLYPH);

    hpgltest::SetText(*ctx, "DL;DL65,0,0,10,10;CS-1;SP1;PA0,0;LBA\x03");
    RunAll(*ctx);
    EXPECT_EQ(Image(*ctx), (std::vector<int>{2, 0, 0, 10, 10, 0}));
    EXPECT_EQ(Drawn(*ctx), (std::vector<std::string>{"polyline 0,0 36,47"}));
}

TEST(HpglDownloadCharacter, ManyCommandsStayBounded)
{
    std::string input;
    for (int i = 0; i < 100000; ++i)
        input += "DL65,1,1;";
    auto ctx = Commands(input);
    EXPECT_EQ(ctx->download.downloadLength, HPGL_DOWNLOAD_BUFFER);
    EXPECT_EQ(GlyphStart(*ctx, 'A'), HPGL_NO_GLYPH);
}

// Each reader has its own downloaded characters: one defined in a markup
// text is not the drawing's, and DF there forgets none of the drawing's.
class HpglDownloadInMarkup : public harness::CommandLineModeTest {};

TEST_F(HpglDownloadInMarkup, NestedReaderHasItsOwnTable)
{
    auto ctx = Commands("DL66,0,0,10,10;WD Vantoric markup DF;\x03"
                   "WD Vantoric markup DL65,0,0,10,10;CS-1;SP1;PA0,0;LBAB\x03"
                   "CS-1;SP1;PA0,0;LBAB\x03");
    ctx->builder.ClosePage();
    EXPECT_EQ(GlyphStart(*ctx, 'A'), HPGL_NO_GLYPH);
    EXPECT_EQ(GlyphStart(*ctx, 'B'), 0);
    EXPECT_EQ(Image(*ctx), (std::vector<int>{2, 0, 0, 10, 10, 0}));
    // The markup draws its own A and not the drawing's B; the drawing the reverse.
    EXPECT_EQ(Join(Records(ctx->builder.currentPage->markup)), "pen 1 0\npolyline 0,0 36,47 box -6 42 -6 53");
    EXPECT_EQ(Join(Records(ctx->builder.currentPage->words)), "pen 1 0\npolyline 171,0 207,47 box 165 213 -6 53");
}

// ---- UC ----

struct UcCase {
    std::string name;
    std::string setup;  // before UC
    std::string uc;
    std::vector<std::string> drawn;  // UC's strokes, then PD;PR0,10 from where UC left the pen
};

// The default size is 114 by 150 units, the cell 171 units wide.
TEST(HpglUserCharacter, StrokesAndAdvance)
{
    const std::vector<UcCase> cases = {
        {"a stroke of one character height", "", "UC9999,0,32,-9999;",
         {"polyline 1000,1000 1000,1150", "polyline 1171,1000 1171,1010"}},
        {"the horizontal part of the origin is not used", "LO7;", "UC9999,0,32,-9999;",
         {"polyline 1000,1000 1000,1150", "polyline 1171,1000 1171,1010"}},
        {"LO2 starts half a character lower", "LO2;", "UC9999,0,32,-9999;",
         {"polyline 1000,925 1000,1075", "polyline 1171,925 1171,935"}},
        {"LO3 a character lower", "LO3;", "UC9999,0,32,-9999;",
         {"polyline 1000,850 1000,1000", "polyline 1171,850 1171,860"}},
        {"LO11 draws half a character above the pen", "LO11;", "UC9999,0,32,-9999;",
         {"polyline 1000,1075 1000,1225", "polyline 1171,1000 1171,1010"}},
        {"LO13 draws half a character below the pen", "LO13;", "UC9999,0,32,-9999;",
         {"polyline 1000,775 1000,925", "polyline 1171,850 1171,860"}},
        {"x in widths, y in heights", "", "UC9999,32,0,0,32,-9999;",
         {"polyline 1000,1000 1114,1000 1114,1150", "polyline 1171,1000 1171,1010"}},
        {"the slant leans y", "SL1;", "UC9999,0,32,-9999;",
         {"polyline 1000,1000 1150,1150", "polyline 1171,1000 1171,1010"}},
        {"the direction turns strokes and advance", "DI0,1;", "UC9999,0,32,-9999;",
         {"polyline 1000,1000 850,1000", "polyline 1000,1171 1000,1181"}},
        {"the text path is not used", "DV1;", "UC9999,0,32,-9999;",
         {"polyline 1000,1000 1000,1150", "polyline 1228,1000 1228,1010"}},
        {"moves with the pen up draw nothing", "", "UC16,0,9999,0,16,-9999,16,0;",
         {"polyline 1057,1000 1057,1075", "polyline 1171,1000 1171,1010"}},
        {"a pen value inside a pair drops its x", "", "UC5,9999,0,32,-9999;",
         {"polyline 1000,1000 1000,1150", "polyline 1171,1000 1171,1010"}},
        {"the strokes are solid and the line type comes back", "LT0;", "UC9999,0,32,-9999;",
         {"polyline 1000,1000 1000,1150", "points 1171,1000", "points 1171,1010"}},
        {"no values: from the carriage-return point, one cell on", "CP2,0;", "UC;",
         {"polyline 1171,1000 1171,1010"}},
    };
    for (const UcCase& c : cases) {
        EXPECT_EQ(Drawn("IN;SP1;PA1000,1000;" + c.setup + c.uc + "PD;PR0,10;PU;"), c.drawn) << c.name;
    }
}

TEST(HpglUserCharacter, RotationTurnsTheCharacter)
{
    // RO90 turns plotter coordinates a quarter counter-clockwise.
    EXPECT_EQ(Drawn("IN;RO90;SP1;PA1000,-2000;UC9999,0,32,-9999;PD;PR10,0;PU;"),
              (std::vector<std::string>{"polyline 2000,1000 1850,1000", "polyline 2000,1171 2000,1181"}));
}

TEST(HpglUserCharacter, PenStateComesBack)
{
    // The pen goes on down from the advanced point; lifted, it stays up.
    EXPECT_EQ(Drawn("IN;SP1;PA0,0;PD;UC9999,0,32,-9999;PR100,0;PU;"),
              (std::vector<std::string>{"points 0,0", "polyline 0,0 0,150", "polyline 171,0 271,0"}));
    EXPECT_EQ(Drawn("IN;SP1;PA0,0;UC9999,0,32;PR100,0;PU;"), (std::vector<std::string>{"polyline 0,0 0,150"}));
}

TEST(HpglUserCharacter, RefusedInPolygonMode)
{
    auto ctx = Commands("IN;SP1;PA10,10;PM0;UC9999,0,32;DL65,1,1;");
    EXPECT_TRUE(Logged(*ctx, "Illegal instruction for polygon mode."));
    EXPECT_EQ(ctx->motion.current.x, 10);
    EXPECT_EQ(ctx->motion.current.y, 10);
    EXPECT_EQ(ctx->motion.penDown, 0);
    EXPECT_EQ(GlyphStart(*ctx, 'A'), HPGL_NO_GLYPH);
}

TEST(HpglUserCharacter, HugeAndEndlessValues)
{
    // Integers wrap as 32-bit ones do; the moves saturate on the page.
    const std::string digits(301, '9');
    for (const std::string& values : std::vector<std::string>{"9999,1e300,1e300", "9999,-1e300,5",
                                                               "9999," + digits + ",-" + digits, "9999,"}) {
        auto ctx = Commands("IN;SP1;PA0,0;UC" + values);
        EXPECT_TRUE(std::isfinite(ctx->motion.current.x)) << values;
        EXPECT_EQ(ctx->motion.penDown, 0) << values;
        EXPECT_NEAR(ctx->motion.current.x, 171, 1e-9) << values;
    }

    std::string many = "IN;SP1;PA0,0;UC9999";
    for (int i = 0; i < 500000; ++i)
        many += ",1,-1";
    auto ctx = Commands(many + ";");
    EXPECT_NEAR(ctx->motion.current.x, 171, 1e-9);
    EXPECT_EQ(ctx->motion.penDown, 0);
}

}  // namespace
