// PE: its numbers in both bases, its flags, fraction bits, pen selection,
// where it ends and what it leaves for the dispatcher.

#include "plot/HpglDispatcher.h"
#include "plot/HpglTestSupport.h"
#include "plot/PeEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::OpenPageRecords;
using hpgltest::Rest;
using hpgltest::RunAll;
using petest::Pe7;
using petest::Pe8;

constexpr double LIMIT = 1 << 30;

TEST(PeEncoder, WritesAsPlotterWritersDo)
{
    EXPECT_EQ(Pe7(0), "_");
    EXPECT_EQ(Pe7(1), "a");
    EXPECT_EQ(Pe7(-1), "b");
    EXPECT_EQ(Pe7(16), "?`");
    EXPECT_EQ(Pe7(4000), "?Yf");
    EXPECT_EQ(Pe7({100, 200, 300, 0, 0, 300, -300, 0}), "GeOkWq__WqXq_");
    EXPECT_EQ(Pe8({1, -1, 0}), "\xC1\xC2\xBF");
}

struct PeCase {
    std::string name;
    std::string input;
    std::vector<std::string> records;
    double x, y;  // the pen position afterwards
};

TEST(HpglPolylineEncoded, Pairs)
{
    // Drawn with the default pen 1 (0.3 mm): its selection first, boxes widened by 6.
    const std::vector<PeCase> cases = {
        // 193 is a final digit of value 2 (+1), 194 of value 3 (-1), 191 of 0.
        {"base 64", "PE<=\xC1\xC1\xC2\xBF;PU;", {"pen 1 0", "polyline 1,1 0,1 box -6 7 -5 7"}, 0, 1},
        {"relative from the pen", "PA5,5;PE" + Pe8({10, 0, 0, 10}) + ";PU;",
         {"pen 1 0", "polyline 5,5 15,5 15,15 box -1 21 -1 21"}, 15, 15},
        {"7-bit", "PE7<=" + Pe7({100, 200, 300, 0}) + ";PU;",
         {"pen 1 0", "polyline 100,200 400,200 box 94 406 194 206"}, 400, 200},
        // The base goes back to 64 with the next PE.
        {"7-bit ends with its PE", "PE7=" + Pe7({10, 20}) + ";PE<=" + Pe8({30, 40}) + ";",
         {"pen 1 0", "polyline 0,0 10,20 box -6 16 -6 26"}, 30, 40},
        // Flags with bit 7 set count as flags: '<', '=' and ';'.
        {"high flag bytes", "PE\xBC\xBD" + Pe8({7, 8}) + "\xBBPA", {}, 7, 8},
        {"a lone move", "PE<=" + Pe8({5, 5}) + ";PU;", {}, 5, 5},
        // Blanks and control bytes inside a number add nothing to it.
        {"fillers inside numbers", std::string("PE7=G\0\x80\n", 8) + "e_;PU;",
         {"pen 1 0", "polyline 0,0 100,0 box -6 106 -6 6"}, 100, 0},
        {"NUL, LF, CR between flags", std::string("PE<\0\n\r=", 7) + Pe8({3, 4}) + ";", {}, 3, 4},
    };
    for (const PeCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(OpenPageRecords(*ctx), c.records) << c.name;
        EXPECT_EQ(ctx->motion.current.x, c.x) << c.name;
        EXPECT_EQ(ctx->motion.current.y, c.y) << c.name;
        EXPECT_EQ(ctx->motion.relative, 0) << c.name;
    }
}

TEST(HpglPolylineEncoded, FractionBits)
{
    const std::vector<PeCase> cases = {
        {">2 quarters", "PE>" + Pe8(2) + "=" + Pe8({400, -800}) + ";", {}, 100, -200},
        {">1 halves in double", "PE>" + Pe8(1) + "=" + Pe8({3, 0}) + ";", {}, 1.5, 0},
        {">-3 doubles", "PE>" + Pe8(-3) + "=" + Pe8({5, -5}) + ";", {}, 40, -40},
        {">256 is allowed", "PE>" + Pe8(256) + "=" + Pe8({1 << 30, 0}) + ";", {}, 0x1p-226, 0},
        // Doubling saturates at the coordinate bound.
        {"2^30 doubled 256 times", "PE7>" + Pe7(-256) + "=" + Pe7({1 << 30, -(1 << 30)}) + ";", {}, LIMIT, -LIMIT},
        {"a missing count changes nothing", "PE>=" + Pe8({3, 0}) + ";", {}, 3, 0},
    };
    for (const PeCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->motion.current.x, c.x) << c.name;
        EXPECT_EQ(ctx->motion.current.y, c.y) << c.name;
        EXPECT_FALSE(Logged(*ctx, "Illegal")) << c.name;
    }
}

struct EndCase {
    std::string name;
    std::string input;  // a PA before the PE leaves relative off
    std::string rest;   // after the PE
    std::string warning;
};

TEST(HpglPolylineEncoded, WhereItEnds)
{
    const std::string pair = Pe8({10, 0});
    const std::vector<EndCase> cases = {
        {"';'", "PE" + pair + ";PA1,1;", "PA1,1;", ""},
        {"the end of the data", "PE" + pair, "", ""},
        // '>' beyond 256 bits warns and gives the rest back.
        {"'>300'", "PE" + pair + ">" + Pe8(300) + "=" + pair + ";PD", "=" + pair + ";PD",
         "Illegal instruction for polygon mode."},
        {"'>-257'", "PE" + pair + ">" + Pe8(-257) + ";", ";", "Illegal instruction for polygon mode."},
        // An ESC ends the PE and stays for the dispatcher.
        {"ESC", "PE" + pair + "\x1b%1APA0,0;", "\x1b%1APA0,0;", ""},
        {"ESC inside a number", "PE" + pair + "=G\x1b%1APA0,0;", "\x1b%1APA0,0;", ""},
        {"x without y", "PE=" + Pe8(5) + ";", "", "X without Y!"},
        {"':' alone", "PE:", "", ""},
        {"'>' alone", "PE>", "", ""},
        {"'=' alone", "PE=", "", ""},
    };
    for (const EndCase& c : cases) {
        auto ctx = Interpreter("PA;" + c.input);
        // PA, then the PE.
        ASSERT_TRUE(ParseCommand(*ctx)) << c.name;
        ParseCommand(*ctx);
        EXPECT_EQ(Rest(*ctx), c.rest) << c.name;
        EXPECT_EQ(ctx->motion.relative, 0) << c.name;
        EXPECT_EQ(ctx->motion.carriageReturnPoint.x, ctx->motion.current.x) << c.name;
        if (c.warning.empty())
            EXPECT_EQ(std::string(ctx->reader.InfoText() ? ctx->reader.InfoText() : "").find("<Error>"),
                      std::string::npos)
                << c.name;
        else
            EXPECT_TRUE(Logged(*ctx, c.warning)) << c.name;
    }
}

TEST(HpglPolylineEncoded, SelectsPens)
{
    auto ctx = Interpreter("PE:" + Pe8(3) + "<=" + Pe8({1, 1}) + ":" + Pe8(16) + ":" + Pe8(-1) + ";PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->pens.currentPen, 3);
    EXPECT_EQ(OpenPageRecords(*ctx), (std::vector<std::string>{"pen 3 0"}));
    EXPECT_EQ(ctx->motion.current.x, 1);

    // In HP-GL/2 the word carries the width.
    auto two = Interpreter("BP;PE:" + Pe8(2) + ";");
    RunAll(*two);
    EXPECT_EQ(OpenPageRecords(*two), (std::vector<std::string>{"pen 2 3500"}));
}

TEST(HpglPolylineEncoded, PolygonModeRefusesPenSelection)
{
    auto ctx = Interpreter("PA;PE" + Pe8({4, 4}) + ":" + Pe8(3) + ";");
    ctx->motion.polygonMode = 1;
    RunAll(*ctx);
    // The PE ends at the ':', the relative mode comes back, and no pen is taken (the default stays).
    EXPECT_EQ(ctx->pens.currentPen, 1);
    EXPECT_EQ(ctx->motion.relative, 0);
    EXPECT_TRUE(Logged(*ctx, "Illegal instruction for polygon mode."));
}

TEST(HpglPolylineEncoded, EachPenLiftCountsAsACommand)
{
    auto ctx = Interpreter("PE" + std::string(5000, '<') + ";");
    const int before = ctx->commandCount;
    RunAll(*ctx);
    EXPECT_EQ(ctx->commandCount - before, 5000);
    EXPECT_EQ(ctx->motion.penDown, 0);
}

}  // namespace
