// The record walk over display lists: every record kind, the skip rule, and
// lists that end early or hold words past their end.

#include "plot/DisplayList.h"
#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

DynArray<int> List(const std::vector<int>& words)
{
    DynArray<int> list;
    list.SetSize(static_cast<int>(words.size()));
    for (int i = 0; i < list.Count(); ++i)
        list[i] = words[i];
    return list;
}

struct WalkCase {
    const char* name;
    std::vector<int> words;
    std::vector<std::string> records;
};

TEST(DisplayListWalk, RecordKindsAndSkipRule)
{
    const std::vector<WalkCase> cases = {
        {"dot", {PLOT_POINTS | 1, 5, 6, PLOT_END}, {"points 5,6"}},
        {"dots with box", {PLOT_POINTS | 2, 1, 2, 3, 4, 1, 3, 2, 4, PLOT_END}, {"points 1,2 3,4 box 1 3 2 4"}},
        {"polyline", {PLOT_POLYLINE | 2, 0, 0, 10, 0, -1, 11, -1, 1, PLOT_END}, {"polyline 0,0 10,0 box -1 11 -1 1"}},
        {"pen", {PLOT_SELECT_PEN | 3, 2500, PLOT_END}, {"pen 3 2500"}},
        {"colours",
         {PLOT_PEN_COLOR | 2, -1, PLOT_PEN_COLOR | 4, 255, 0, 128, PLOT_PEN_COLOR, PLOT_END},
         {"color 2 default", "color 4 255 0 128", "color all"}},
        {"merge and unknown", {PLOT_MERGE_CONTROL | 0xA8, 0x00090007, PLOT_END}, {"merge 168", "word 0x00090007"}},
        {"stops at the end word", {PLOT_SELECT_PEN | 1, 0, PLOT_END, PLOT_SELECT_PEN | 2, 0}, {"pen 1 0"}},
        {"empty list", {PLOT_END}, {}},
        {"no end word", {PLOT_SELECT_PEN | 1, 0}, {"pen 1 0", "cut short"}},
        {"polyline cut short", {PLOT_POLYLINE | 2, 0, 0, 10, 0, 1}, {"cut short"}},
        {"colour cut short", {PLOT_PEN_COLOR | 1, 7, 8}, {"cut short"}},
        {"colour without its word", {PLOT_PEN_COLOR | 1}, {"cut short"}},
        {"huge operand", {PLOT_POLYLINE | 0xFFFF, 1, 2, PLOT_END}, {"cut short"}},
        {"nothing", {}, {"cut short"}},
    };
    for (const WalkCase& c : cases)
        EXPECT_EQ(hpgltest::Records(List(c.words)), c.records) << c.name;
}

TEST(DisplayListWalk, PositionAfterEachRecord)
{
    const DynArray<int> list = List({PLOT_POINTS | 1, 5, 6, PLOT_PEN_COLOR | 1, 1, 2, 3, PLOT_END});
    DisplayListWalker walker(list);
    DisplayListRecord record;
    ASSERT_TRUE(walker.Next(record));
    EXPECT_EQ(walker.Position(), 3);
    ASSERT_TRUE(walker.Next(record));
    EXPECT_EQ(walker.Position(), 7);
    EXPECT_FALSE(walker.Next(record));
    EXPECT_TRUE(walker.AtEnd());
    EXPECT_FALSE(walker.CutShort());
    EXPECT_FALSE(walker.Next(record));
}

TEST(DisplayListWalk, WordFormat)
{
    EXPECT_EQ(PLOT_END, static_cast<int>(0xFFFF0000u));
    EXPECT_EQ(PlotOpcode(PLOT_END), 0xFFFF);
    EXPECT_EQ(PlotOperand(PLOT_POLYLINE | 200), 200);
    EXPECT_EQ(PlotOpcode(PLOT_PEN_COLOR | 5), PLOT_OPCODE_PEN_COLOR);
    EXPECT_EQ(ClampPlotCoordinate(int64_t{1} << 40), 1 << 30);
    EXPECT_EQ(ClampPlotCoordinate(-(int64_t{1} << 40)), -(1 << 30));
    EXPECT_EQ(ClampPlotCoordinate(-5), -5);
}

}  // namespace
