// Adding records to a page: dots, polylines and their splitting, clipping to
// the input window, fill dots, rounding, boxes, pages and the coordinate bound.

#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::OpenPageRecords;
using hpgltest::RunAll;

std::vector<int> Words(const HpglContext& ctx)
{
    std::vector<int> words;
    for (int i = 0; i < ctx.builder.wordIndex; ++i)
        words.push_back(ctx.builder.currentPage->words[i]);
    return words;
}

TEST(HpglBuilder, SingleVertexBecomesADot)
{
    auto ctx = Interpreter("PA7,8;PD;PU;");
    RunAll(*ctx);
    // Without SP the drawing names pen 1 before its first record.
    EXPECT_EQ(Words(*ctx), (std::vector<int>{PLOT_SELECT_PEN | 1, 0, PLOT_POINTS | 1, 7, 8}));
    EXPECT_TRUE(ctx->builder.currentPage->hasPoints);
}

TEST(HpglBuilder, WindowSplitsAPolylineThatLeavesAndReenters)
{
    auto ctx = Interpreter("IW0,0,100,100;PA50,50;PD150,50,150,60,50,60;PU;");
    RunAll(*ctx);
    // Drawn with the default pen 1 (0.3 mm): its selection first, boxes widened by 6.
    EXPECT_EQ(OpenPageRecords(*ctx), (std::vector<std::string>{
                                            "pen 1 0",
                                            "points 50,50",
                                            "polyline 50,50 100,50 box 44 106 44 56",
                                            "polyline 100,60 50,60 box 44 106 54 66",
                                            "points 50,60",
                                        }));
}

TEST(HpglBuilder, LoneVertexOutsideTheWindowLeavesNothing)
{
    for (const char* input : {"IW0,0,100,100;PA150,50;PD;PU;", "IW0,0,100,100;PA150,50;PD200,50,150,70;PU;"}) {
        auto ctx = Interpreter(input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->builder.wordIndex, 0) << input;
        EXPECT_FALSE(ctx->builder.currentPage->hasPoints) << input;
    }
}

TEST(HpglBuilder, ClippedRunDropsTheVertexOutside)
{
    // The run starts outside: no dot is left where it started.
    auto ctx = Interpreter("IW0,0,100,100;PA150,50;PD50,50;PU;");
    RunAll(*ctx);
    // Drawn with the default pen 1 (0.3 mm): its selection first, boxes widened by 6.
    EXPECT_EQ(OpenPageRecords(*ctx), (std::vector<std::string>{
                                            "pen 1 0",
                                            "polyline 100,50 50,50 box 44 106 44 56",
                                            "points 50,50",
                                        }));
}

TEST(HpglBuilder, LongRunIsSplitAtTwoHundredVertices)
{
    std::string input = "PA0,0;PD";
    for (int i = 1; i <= 200; ++i)
        input += std::to_string(i) + "," + std::to_string(i % 2) + ",";
    input += ";PU;";
    auto ctx = Interpreter(input);
    RunAll(*ctx);
    const DynArray<int>& words = ctx->builder.currentPage->words;
    // After the two words that name the default pen 1.
    EXPECT_EQ(words[0], PLOT_SELECT_PEN | 1);
    EXPECT_EQ(words[2], PLOT_POLYLINE | 200);
    const int second = 2 + 1 + 400 + 4;
    EXPECT_EQ(words[second], PLOT_POLYLINE | 2);
    // The second record starts with the 200th vertex (199, 1).
    EXPECT_EQ(words[second + 1], 199);
    EXPECT_EQ(words[second + 2], 1);
    EXPECT_EQ(words[second + 3], 200);
    EXPECT_EQ(words[second + 4], 0);
    EXPECT_EQ(ctx->builder.wordIndex, second + 1 + 4 + 4);
}

TEST(HpglBuilder, FillDotsSplitAtTheRecordLimit)
{
    auto ctx = Interpreter("");
    for (int i = 0; i < 32768; ++i) {
        ctx->motion.current = HpglPoint{static_cast<double>(i % 100), static_cast<double>(i / 100)};
        ctx->builder.AddFillDot();
    }
    ctx->builder.FlushRecord();
    const std::vector<int> words = hpgltest::OpenPageWords(*ctx);
    // After the two words that name the default pen 1, whose 0.3 mm widen the box by 6.
    EXPECT_EQ(words[0], PLOT_SELECT_PEN | 1);
    EXPECT_EQ(words[2], PLOT_POINTS | 32767);
    const int second = 2 + 1 + 2 * 32767 + 4;
    EXPECT_EQ(words[second - 4], -6);   // box: min x
    EXPECT_EQ(words[second - 3], 105);  // max x
    EXPECT_EQ(words[second], PLOT_POINTS | 1);
    EXPECT_EQ(words[second + 1], 67);
    EXPECT_EQ(words[second + 2], 327);
    EXPECT_EQ(words.size(), second + 3u);
}

TEST(HpglBuilder, FillDotsOutsideTheWindowAreDropped)
{
    auto ctx = Interpreter("IW0,0,100,100;");
    RunAll(*ctx);
    for (double x : {-0.5, 50.0, 100.0, 100.5}) {
        ctx->motion.current = HpglPoint{x, 10};
        ctx->builder.AddFillDot();
    }
    ctx->builder.FlushRecord();
    // Drawn with the default pen 1 (0.3 mm): its selection first, the box widened by 6.
    EXPECT_EQ(OpenPageRecords(*ctx), (std::vector<std::string>{"pen 1 0", "points 50,10 100,10 box 44 106 4 16"}));
}

TEST(HpglBuilder, RoundingOfVerticesAndDots)
{
    auto ctx = Interpreter("");
    ctx->motion.current = HpglPoint{-0.7, 2.5};
    ctx->builder.AppendWord(PLOT_POLYLINE);
    ctx->builder.LineTo();
    ctx->builder.FlushRecord();
    ctx->builder.AddFillDot();
    ctx->builder.FlushRecord();
    // Vertices and dots both round half away from zero (no longer half up for
    // vertices and truncated for dots); the default pen 1 is named first.
    EXPECT_EQ(OpenPageRecords(*ctx), (std::vector<std::string>{"pen 1 0", "points -1,3", "points -1,3"}));
    ctx->motion.current = HpglPoint{-5139.5, -1.6};
    ctx->builder.AppendWord(PLOT_POLYLINE);
    ctx->builder.LineTo();
    ctx->builder.FlushRecord();
    EXPECT_EQ(OpenPageRecords(*ctx).back(), "points -5140,-2");
    ctx->motion.current = HpglPoint{5139.5, 1.5};
    ctx->builder.AddFillDot();
    ctx->builder.FlushRecord();
    EXPECT_EQ(OpenPageRecords(*ctx).back(), "points 5140,2");
}

TEST(HpglBuilder, PenWidthWidensTheBoxes)
{
    auto ctx = Interpreter("BP;SP1;PA100,200;PD;PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->builder.currentPage->box.xmin, 93);
    EXPECT_EQ(ctx->builder.currentPage->box.xmax, 107);
    EXPECT_EQ(ctx->builder.currentPage->box.ymin, 193);
    EXPECT_EQ(ctx->builder.currentPage->box.ymax, 207);
}

TEST(HpglBuilder, ARecordsBoxTakesTheMarginOfThePenThatDrewIt)
{
    struct Case {
        const char* input;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        // SP0 closes the line drawn with pen 1 (0.3 mm, 6 units).
        {"IN;SP1;PA0,0;PD100,0;SP0;PU;", {"pen 1 0", "polyline 0,0 100,0 box -6 106 -6 6", "pen 0 0"}},
        // SP2 of 1 mm (20 units) closes the line of pen 1 (0.35 mm, 7 units).
        {"BP;PW1,2;SP1;PA0,0;PD100,0;SP2;PU;",
         {"pen 1 3500", "polyline 0,0 100,0 box -7 107 -7 7", "pen 2 10000"}},
        // PW widens the current pen: the line before keeps the old margin.
        {"BP;SP1;PA0,0;PD100,0;PW1;PD200,0;PU;",
         {"pen 1 3500", "polyline 0,0 100,0 box -7 107 -7 7", "pen 1 10000",
          "polyline 100,0 200,0 box 80 220 -20 20"}},
    };
    for (const Case& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(OpenPageRecords(*ctx), c.records) << c.input;
    }
}

TEST(HpglBuilder, FirstPointSetsThePageBox)
{
    auto ctx = Interpreter("PA9000000,-9000001;PD;PU;");
    RunAll(*ctx);
    const Box2i& box = ctx->builder.currentPage->box;
    // The exact -9000001 stays (it no longer rounds up); the default pen 1 widens by 6.
    EXPECT_EQ(box.xmin, 9000000 - 6);
    EXPECT_EQ(box.xmax, 9000000 + 6);
    EXPECT_EQ(box.ymin, -9000001 - 6);
    EXPECT_EQ(box.ymax, -9000001 + 6);
}

TEST(HpglBuilder, CoordinatesAndMarginsStayWithinTheBound)
{
    auto ctx = Interpreter("");
    ctx->pens.currentPen = 1;
    ctx->pens.penWidths[1] = 1e300;
    ctx->motion.current = HpglPoint{1e300, -1e300};
    ctx->builder.AppendWord(PLOT_POLYLINE);
    ctx->builder.LineTo();
    ctx->motion.current = HpglPoint{-1e300, 1e300};
    ctx->builder.LineTo();
    ctx->builder.FlushRecord();
    const int limit = 1 << 30;
    EXPECT_EQ(OpenPageRecords(*ctx),
              (std::vector<std::string>{"pen 1 0", "polyline 1073741824,-1073741824 -1073741824,1073741824 box "
                                        "-1073741824 1073741824 -1073741824 1073741824"}));
    EXPECT_EQ(ctx->builder.currentPage->box.xmax, limit);
    // Not-a-number coordinates become 0.
    ctx->motion.current = HpglPoint{std::nan(""), 0};
    ctx->builder.AddFillDot();
    ctx->builder.FlushRecord();
    EXPECT_EQ(OpenPageRecords(*ctx).back(), "points 0,0");
}

TEST(HpglBuilder, NewPagesStartSmallAndEmptyOnesAreReused)
{
    auto ctx = Interpreter("SP1;PG;PG;PG;PA1,1;PD;PU;");
    RunAll(*ctx);
    // SP1 made the first page used; the three PGs reused one empty page.
    EXPECT_EQ(ctx->builder.pages.Count(), 2);
    EXPECT_LT(ctx->builder.currentPage->words.Count(), 100);
    EXPECT_EQ(ctx->builder.pages.First()->words.Count(), 3);
    EXPECT_EQ(ctx->builder.pages.First()->words[2], PLOT_END);
}

TEST(HpglBuilder, WordArrayGrowsOnEveryStore)
{
    std::string input = "PA0,0;PD";
    for (int i = 0; i < 5000; ++i)
        input += std::to_string(i) + ",0,";
    input += ";PU;";
    auto ctx = Interpreter(input);
    RunAll(*ctx);
    EXPECT_GE(ctx->builder.currentPage->words.Count(), ctx->builder.wordIndex);
    EXPECT_LE(ctx->builder.currentPage->words.Count(), 2 * ctx->builder.wordIndex);
}

TEST(HpglBuilder, OpenPageHoldsLittleBeyondItsWords)
{
    // 400 000 words of records: packed as the page is built, and the room
    // beyond the packed words an eighth of them and of the run packed last,
    // with that run's words given back, not the next power of ten.
    std::string input = "PA0,0;PD";
    for (int i = 0; i < 200000; ++i)
        input += std::to_string(i % 1000) + "," + std::to_string(i / 1000) + ",";
    input += ";";
    auto ctx = Interpreter(input);
    RunAll(*ctx);
    const int used = ctx->builder.wordIndex;
    const std::vector<int> words = hpgltest::OpenPageWords(*ctx);
    // The open record's 200 vertices are left out of the walk: it has no box yet.
    ASSERT_GT(words.size(), 399000u);
    EXPECT_LT(used, static_cast<int>(words.size()) / 2);
    // The run packed last: its words plus the record that closed it.
    const int run = PLOT_PACK_RUN_WORDS + 2 * PLOT_MAX_POLYLINE + 5;
    EXPECT_LE(ctx->builder.currentPage->words.Count(), used + run + (used + run) / 8 + 16);
    // The growth keeps what was written: the last vertex of the open record is stored.
    EXPECT_EQ(ctx->builder.currentPage->words[used - 2], 999);
    EXPECT_EQ(ctx->builder.currentPage->words[used - 1], 199);
}

TEST(HpglBuilder, LabelPagesPackToASmallPartOfTheirWords)
{
    // The same glyphs at many places: their packed runs deflate many times
    // over, where packing alone keeps some 20 bytes a character.
    std::string input = "SP1;";
    for (int i = 0; i < 3000; ++i)
        input += "PA" + std::to_string(i % 50 * 8000) + "," + std::to_string(i / 50 * 300) +
                 ";LBThe quick brown fox jumps over the lazy dog " + std::to_string(i) + "\003";
    auto ctx = Interpreter(input);
    RunAll(*ctx);
    const int used = ctx->builder.wordIndex;
    const std::vector<int> words = hpgltest::OpenPageWords(*ctx);
    ASSERT_GT(words.size(), 2000000u);
    EXPECT_LT(used, static_cast<int>(words.size()) / 30);
}

}  // namespace
