// Line types and dash patterns: the state LT and UL leave, the dashes each
// pattern draws, the pattern carried across vertices and restarted by other
// commands, adaptive fitting, and the bounds on lengths and pattern counts.

#include "plot/HpglTestSupport.h"
#include "plot/HpglLimits.h"
#include "plot/HpglLineTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::RunAll;

// The records drawn so far, without their boxes.
std::vector<std::string> Drawn(const HpglContext& ctx)
{
    std::vector<std::string> lines;
    for (std::string line : hpgltest::OpenPageRecords(ctx)) {
        const std::size_t box = line.find(" box ");
        if (box != std::string::npos)
            line.erase(box);
        lines.push_back(line);
    }
    return lines;
}

std::unique_ptr<hpgltest::TestContext> Ran(const std::string& input)
{
    auto ctx = Interpreter(input);
    RunAll(*ctx);
    return ctx;
}

// How often the info text holds the text.
int TimesLogged(const HpglContext& ctx, const std::string& text)
{
    const std::string info = ctx.input.InfoText() ? ctx.input.InfoText() : "";
    int n = 0;
    for (std::size_t at = info.find(text); at != std::string::npos; at = info.find(text, at + 1))
        ++n;
    return n;
}

struct StateCase {
    std::string input;
    int lineType;
    double length;
    int absolute;
    int adaptive;
    int savedValid;
    bool missingLength = false;  // "Missing pattern length" logged
};

TEST(HpglLineTypes, LtState)
{
    const std::vector<StateCase> cases = {
        {"", HPGL_LINE_SOLID, 0.04, 0, 0, 0},
        // r = n mod 9 with the sign of n; a negative r is adaptive.
        {"LT9;", 0, 0.04, 0, 0, 0},
        {"LT-2;", 2, 0.04, 0, 1, 0},
        {"LT-11;", 2, 0.04, 0, 1, 0},
        {"LT-9;", 0, 0.04, 0, 0, 0},
        {"LT-2147483648;", 2, 0.04, 0, 1, 0},
        {"LT-2;LT3;", 3, 0.04, 0, 0, 0},
        // LT without parameters saves a dashed type; LT99 brings it back once.
        {"LT3,2;LT;", HPGL_LINE_SOLID, 0.04, 0, 0, 1},
        {"LT3,2;LT;LT99;", 3, 0.02, 0, 0, 0},
        {"LT3,2;LT;LT99;LT4;LT99;", 4, 0.02, 0, 0, 0},
        {"LT99;", HPGL_LINE_SOLID, 0.04, 0, 0, 0},
        {"LT;LT99;", HPGL_LINE_SOLID, 0.04, 0, 0, 0},
        {"LT-4;LT;", HPGL_LINE_SOLID, 0.04, 0, 1, 1},  // the adaptive flag stays
        {"LT3,2;LT;LT5;LT99;", 5, 0.04, 0, 0, 0},      // LT n drops the saved type
        {"BP;LT3,5,1;LT;LT99;", 3, 5, 1, 0, 0},
        // Lengths: HP-GL/1 percent; HP-GL/2 percent, millimetres or unscaled.
        {"LT2,3;LT5;", 5, 0.03, 0, 0, 0},
        {"IN;LT2,5;", 2, 0.05, 0, 0, 0},
        {"IN;LT2,5,1;", 2, 0.05, 0, 0, 0},
        {"IN;LT2,0;", 2, 0.04, 0, 0, 0, true},
        {"BP;LT2,5;", 2, 0.05, 0, 0, 0},
        {"BP;LT2,5,1;", 2, 5, 1, 0, 0},
        {"BP;LT2,5,1;LT2,3;", 2, 0.03, 0, 0, 0},
        {"BP;LT2,5,1;LT2,7,2;", 2, 7, 1, 0, 0},
        {"BP;LT2,7,2;", 2, 7, 0, 0, 0},
        {"BP;LT2,0;", 2, 0.04, 0, 0, 0, true},
        {"BP;LT2,5,1;LT2,0,1;", 2, 0.04, 0, 0, 0, true},
        // Any mode: a length below the bound is missing, not endless.
        {"BP;LT2,5,1;LT2,0,2;", 2, 0.04, 0, 0, 0, true},
        {"BP;LT2,-5,2;", 2, 0.04, 0, 0, 0, true},
        {"BP;LT2,1e-9,2;", 2, HPGL_MIN_PATTERN_LENGTH, 0, 0, 0},
        {"BP;LT2,.999999999e-9,2;", 2, 0.04, 0, 0, 0, true},
    };
    for (const StateCase& c : cases) {
        auto ctx = Ran(c.input);
        const HpglLineTypeState& lt = ctx->lineTypes;
        EXPECT_EQ(lt.lineType, c.lineType) << c.input;
        EXPECT_DOUBLE_EQ(lt.patternLength, c.length) << c.input;
        EXPECT_EQ(lt.patternLengthAbsolute, c.absolute) << c.input;
        EXPECT_EQ(lt.patternAdaptive, c.adaptive) << c.input;
        EXPECT_EQ(lt.savedLineTypeValid, c.savedValid) << c.input;
        EXPECT_EQ(Logged(*ctx, "Missing pattern length"), c.missingLength) << c.input;
        EXPECT_FALSE(Logged(*ctx, "Parameter is out of range.")) << c.input;
    }
}

TEST(HpglLineTypes, LtAndUlRefuseThePolygonMode)
{
    for (const std::string command : {"LT3;", "LT;", "UL2,1,1;", "UL;"}) {
        auto ctx = Ran("LT5;UL4,1,1;");
        ctx->motion.polygonMode = 1;
        ctx->lineTypes.patternPhase = -0.5;
        hpgltest::SetText(*ctx, command);
        RunAll(*ctx);
        EXPECT_TRUE(Logged(*ctx, "Illegal instruction for polygon mode.")) << command;
        EXPECT_EQ(ctx->lineTypes.lineType, 5) << command;
        EXPECT_EQ(ctx->lineTypes.patternPhase, -0.5) << command;
        EXPECT_EQ(ctx->lineTypes.usesUserPattern[4], 1) << command;
        EXPECT_EQ(ctx->lineTypes.usesUserPattern[2], 0) << command;
    }
}

TEST(HpglLineTypes, PatternLengthFollowsTheFrameWithAUnitOnEachAxis)
{
    // sqrt(5841^2 + 10281^2) x 0.04, on the HP-GL/2 page and on HP-GL's centred one.
    EXPECT_NEAR(PatternLengthUnits(*Ran("BP;LT2;")), 473.0, 0.05);
    EXPECT_NEAR(PatternLengthUnits(*Ran("IN;LT2;")), 473.0, 0.05);
    EXPECT_DOUBLE_EQ(PatternLengthUnits(*Ran("BP;IP0,0,99,-1;LT2,50;")), 50.0);
    EXPECT_DOUBLE_EQ(PatternLengthUnits(*Ran("BP;LT2,5,1;")), 200.0);
}

// Without SP the drawing names the default pen 1 before its first record:
// "pen 1 3500" in HP-GL/2, "pen 1 0" in HP-GL.
struct DrawCase {
    std::string input;
    std::vector<std::string> records;
};

void ExpectDrawn(const std::vector<DrawCase>& cases)
{
    for (const DrawCase& c : cases) {
        auto ctx = Ran(c.input);
        EXPECT_EQ(Drawn(*ctx), c.records) << c.input;
        EXPECT_FALSE(Logged(*ctx, "<Error>")) << c.input;
    }
}

// One 10 mm pattern (400 units) drawn along a segment of its length.
TEST(HpglLineTypes, EachDefaultPatternOnOnePatternLength)
{
    auto one = [](int type) { return "BP;LT" + std::to_string(type) + ",10,1;PA0,0;PD400,0;PU;"; };
    ExpectDrawn({
        {one(1), {"pen 1 3500", "points 0,0"}},
        {one(2), {"pen 1 3500", "polyline 0,0 200,0"}},
        {one(3), {"pen 1 3500", "polyline 0,0 280,0"}},
        {one(4), {"pen 1 3500", "polyline 0,0 320,0", "points 360,0"}},
        {one(5), {"pen 1 3500", "polyline 0,0 280,0", "polyline 320,0 360,0"}},
        {one(6), {"pen 1 3500", "polyline 0,0 200,0", "polyline 240,0 280,0", "polyline 320,0 360,0"}},
        {one(7), {"pen 1 3500", "polyline 0,0 280,0", "points 320,0", "points 360,0"}},
        {one(8), {"pen 1 3500", "polyline 0,0 200,0", "points 240,0", "polyline 280,0 320,0", "points 360,0"}},
    });
}

TEST(HpglLineTypes, DashesAlongARun)
{
    ExpectDrawn({
        // M = 472.98: dashes of 236.5 every 473.
        {"BP;LT2;PA0,0;PD1000,0;PU;", {"pen 1 3500", "polyline 0,0 236,0", "polyline 473,0 709,0", "polyline 946,0 1000,0"}},
        // The dash runs on across the corner.
        {"BP;LT2;PA0,0;PD1000,0,1000,1000;PU;",
         {"pen 1 3500", "polyline 0,0 236,0", "polyline 473,0 709,0", "polyline 946,0 1000,0", "polyline 1000,0 1000,182",
          "polyline 1000,419 1000,655", "polyline 1000,892 1000,1000"}},
        // Lifting the pen starts the pattern afresh.
        {"BP;LT2,10,1;PA0,0;PD300,0;PU;PD300,300;PU;",
         {"pen 1 3500", "polyline 0,0 200,0", "polyline 300,0 300,200"}},
        // Backwards, and across a PD that continues the run.
        // (-200 stays -200: it rounded half up to -199.)
        {"BP;LT2,10,1;PA400,0;PD100,0;PD-200,0;PU;", {"pen 1 3500", "polyline 400,0 200,0", "polyline 0,0 -200,0"}},
        // A dash clipped by the window keeps its visible piece (and, as a solid
        // line entering the window does, a dot where it ends).
        {"BP;IW100,-10,1000,10;LT2,10,1;PA0,0;PD600,0;PU;",
         {"pen 1 3500", "polyline 100,0 200,0", "points 200,0", "polyline 400,0 600,0"}},
        // LT0 and LT9: a dot at each vertex.
        {"IN;LT0;PA0,0;PD100,0,200,0;PU;", {"pen 1 0", "points 0,0", "points 100,0", "points 200,0"}},
        {"IN;LT9;PA0,0;PD100,0,200,0;PU;", {"pen 1 0", "points 0,0", "points 100,0", "points 200,0"}},
        // A pen put down between runs leaves a dot only where a move takes it, to
        // the same point too (pen 2 draws the dot pen 1 drew).
        {"IN;LT0;PA0,0;PD;SP2;PA0,0;PU;", {"pen 1 0", "points 0,0", "pen 2 0", "points 0,0"}},
        {"IN;LT0;PA0,0;PD;SP2;PA0,0,10,0;PU;", {"pen 1 0", "points 0,0", "pen 2 0", "points 0,0", "points 10,0"}},
        {"IN;LT0;PA0,0;PD;SP2;PU;", {"pen 1 0", "points 0,0", "pen 2 0"}},
        // LT; after LT3 draws solid; LT99 brings back type 3 with its length.
        {"BP;LT3,10,1;LT;PA0,0;PD500,0;PU;", {"pen 1 3500", "polyline 0,0 500,0"}},
        {"BP;LT3,10,1;LT;LT99;PA0,0;PD500,0;PU;", {"pen 1 3500", "polyline 0,0 280,0", "polyline 400,0 500,0"}},
        // Whole patterns in each segment, the first dash centred on its start:
        // 1000 / 473 gives 3 patterns of 333.3.
        {"BP;LT-3;PA0,0;PD1000,0;PU;",
         {"pen 1 3500", "polyline 0,0 117,0", "polyline 217,0 450,0", "polyline 550,0 783,0", "polyline 883,0 1000,0"}},
        {"BP;LT-2,10,1;PA0,0;PD400,0,400,400;PU;",
         {"pen 1 3500", "polyline 0,0 50,0", "polyline 150,0 250,0", "polyline 350,0 400,0", "polyline 400,0 400,50",
          "polyline 400,150 400,250", "polyline 400,350 400,400"}},
        // Nothing for a segment of no length, nor for the move that puts the pen down.
        {"BP;LT2;PA0,0;PD0,0;PU;", {}},
        {"BP;LT2;PA0,0;PD;PU;", {}},
        {"BP;LT2;PD;PD;PU;", {}},
    });
}

TEST(HpglLineTypes, ThePhaseCarriesToTheNextSegment)
{
    auto ctx = Ran("BP;LT2,10,1;PA0,0;PD300,0;");
    EXPECT_DOUBLE_EQ(ctx->lineTypes.patternPhase, -0.25);
    hpgltest::SetText(*ctx, "PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->lineTypes.patternPhase, 0.0);
}

// Each command that restarts the pattern also forgets the saved line type.
TEST(HpglLineTypes, CommandsThatRestartThePattern)
{
    for (const std::string command : {"SC0,10,0,10;", "SC;", "IW;", "RO;", "IP;", "IR;", "SP1;", "WU;", "PW;",
                                      "UL;", "UL2,1,1;", "LT3;"}) {
        auto ctx = Ran("BP;LT2,10,1;PA0,0;PD300,0;LT;");
        ASSERT_EQ(ctx->lineTypes.savedLineTypeValid, 1);
        ASSERT_NE(ctx->lineTypes.patternPhase, 0.0);
        hpgltest::SetText(*ctx, command);
        RunAll(*ctx);
        EXPECT_EQ(ctx->lineTypes.patternPhase, 0.0) << command;
        EXPECT_EQ(ctx->lineTypes.savedLineTypeValid, 0) << command;
    }
}

struct UlCase {
    std::string input;
    int type;
    bool user;  // type points to the user's pattern
    LinePattern pattern{};
    bool outOfRange = false;
};

LinePattern Pattern(std::vector<int> kinds, std::vector<double> starts, std::vector<double> ends)
{
    LinePattern p;
    p.kinds.fill(-1);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        p.kinds[i] = kinds[i];
        p.starts[i] = starts[i];
        p.ends[i] = ends[i];
    }
    return p;
}

TEST(HpglLineTypes, UlBuildsPatterns)
{
    LinePattern ten;  // 20 values: ten dashes, the 21st left unread
    ten.kinds.fill(-1);
    for (int i = 0; i < 10; ++i) {
        ten.kinds[i] = 0;
        ten.starts[i] = i * 0.1;
        ten.ends[i] = i * 0.1 + 0.05;
    }
    std::string twenty = "UL5";
    for (int i = 0; i < 21; ++i)
        twenty += ",1";
    const std::vector<UlCase> cases = {
        {"UL2,0,1;", 2, true, Pattern({1}, {0}, {0})},
        {"UL-3,1,1;", 3, true, Pattern({0}, {0}, {0.5})},
        {"UL8,2,1,0,1;", 8, true, Pattern({0, 1}, {0, 0.75}, {0.5, 0.75})},
        {"UL1,1,1,2;", 1, true, Pattern({0, 0}, {0, 0.5}, {0.25, 1})},
        {twenty + ";", 5, true, ten},
        // A negative value or a total of nothing changes nothing.
        {"UL2,-1;", 2, false},
        {"UL2,1,-1;", 2, false},
        {"UL2,0,0;", 2, false},
        {"UL2,1,1;UL2,-1;", 2, true, Pattern({0}, {0}, {0.5})},
        // No values: the built-in pattern again; no type: all of them.
        {"UL2,1,1;UL2;", 2, false},
        {"UL2,1,1;UL;", 2, false},
        {"UL2,1,1;DF;", 2, false},
        {"UL9;", 2, false, {}, true},
        {"UL0,1,1;", 2, false, {}, true},
        {"UL-2147483648,1,1;", 2, false, {}, true},
    };
    for (const UlCase& c : cases) {
        auto ctx = Ran(c.input);
        const HpglLineTypeState& lt = ctx->lineTypes;
        EXPECT_EQ(lt.usesUserPattern[c.type], c.user) << c.input;
        EXPECT_EQ(Logged(*ctx, "Parameter is out of range."), c.outOfRange) << c.input;
        if (!c.user) {
            EXPECT_EQ(&LinePatternOf(*ctx, c.type), &DefaultLinePattern(c.type)) << c.input;
            continue;
        }
        const LinePattern& p = LinePatternOf(*ctx, c.type);
        EXPECT_EQ(p.kinds, c.pattern.kinds) << c.input;
        for (int i = 0; i < 10 && p.kinds[i] != -1; ++i) {
            EXPECT_NEAR(p.starts[i], c.pattern.starts[i], 1e-12) << c.input << " dash " << i;
            EXPECT_NEAR(p.ends[i], c.pattern.ends[i], 1e-12) << c.input << " dash " << i;
        }
    }
}

TEST(HpglLineTypes, UserPatternsDraw)
{
    ExpectDrawn({
        // A single dot per pattern.
        {"BP;UL2,0,1;LT2,10,1;PA0,0;PD1000,0;PU;", {"pen 1 3500", "points 0,0", "points 400,0", "points 800,0"}},
        {"BP;UL3,1,1,0,2;LT3,10,1;PA0,0;PD400,0;PU;", {"pen 1 3500", "polyline 0,0 100,0", "points 200,0"}},
        // UL belongs to the type it names.
        {"BP;UL3,0,1;LT2,10,1;PA0,0;PD400,0;PU;", {"pen 1 3500", "polyline 0,0 200,0"}},
    });
}

// The bounds, each at its limit and one step past it.
TEST(HpglLineTypes, PatternsPerSegmentBound)
{
    // 1 mm patterns: 40 units each.
    const int limit = static_cast<int>(HPGL_MAX_PATTERNS_PER_SEGMENT) * 40;
    auto at = Ran("BP;LT2,1,1;PA0,0;PD" + std::to_string(limit) + ",0;PU;");
    const std::vector<std::string> dashes = Drawn(*at);
    // The default pen's selection, then the dashes.
    ASSERT_EQ(dashes.size(), static_cast<std::size_t>(HPGL_MAX_PATTERNS_PER_SEGMENT) + 1);
    EXPECT_EQ(dashes.front(), "pen 1 3500");
    EXPECT_EQ(dashes.back(), "polyline " + std::to_string(limit - 40) + ",0 " + std::to_string(limit - 20) + ",0");
    EXPECT_FALSE(Logged(*at, "Parameter is out of range."));

    // Past it, both segments of the command are drawn solid, with one warning.
    const std::string far = std::to_string(limit + 40);
    auto past = Ran("BP;LT2,1,1;PA0,0;PD" + far + ",0," + far + "," + far + ";PU;");
    EXPECT_EQ(Drawn(*past), (std::vector<std::string>{"pen 1 3500", "polyline 0,0 " + far + ",0",
                                                      "polyline " + far + ",0 " + far + "," + far}));
    EXPECT_EQ(TimesLogged(*past, "Parameter is out of range."), 1);
}

TEST(HpglLineTypes, LengthsThatLeaveNoPatternDrawSolid)
{
    const std::string huge(400, '9');
    const std::vector<std::string> inputs = {
        // A zero P1-P2 diagonal, and with the unit added, none at all.
        "BP;IP0,0,0,0;LT2;PA0,0;PD1000000,0;PU;",
        "BP;IP1,1,0,0;LT2;PA0,0;PD1000000,0;PU;",
        // Lengths past any double.
        "BP;LT2," + huge + ",1;PA0,0;PD1000000,0;PU;",
        "BP;LT-2," + huge + ",2;PA0,0;PD1000000,0;PU;",
    };
    for (const std::string& input : inputs) {
        auto ctx = Ran(input);
        EXPECT_EQ(Drawn(*ctx), (std::vector<std::string>{"pen 1 3500", "polyline 0,0 1000000,0"}))
            << input.substr(0, 40);
        EXPECT_TRUE(Logged(*ctx, "Parameter is out of range.")) << input.substr(0, 40);
    }
    // Values past any double make no pattern.
    auto ctx = Ran("BP;UL2," + huge + ",1;");
    EXPECT_EQ(ctx->lineTypes.usesUserPattern[2], 0);
    EXPECT_TRUE(Logged(*ctx, "Parameter is out of range."));
}

TEST(HpglLineTypes, APhaseThatIsNotFiniteCountsAsZero)
{
    auto ctx = Ran("BP;LT2,10,1;PA0,0;PD;");
    ctx->lineTypes.patternPhase = std::nan("");
    hpgltest::SetText(*ctx, "PD400,0;");
    RunAll(*ctx);
    EXPECT_EQ(Drawn(*ctx), (std::vector<std::string>{"pen 1 3500", "polyline 0,0 200,0"}));
    EXPECT_TRUE(Logged(*ctx, "Parameter is out of range."));
}

}  // namespace
