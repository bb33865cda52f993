// Pen moves and the user-to-plotter mapping: P1/P2, SC types, RO, relative
// moves, line type 0, and the guards of degenerate and huge scalings.

#include "plot/HpglTestSupport.h"
#include "plot/HpglPenMotion.h"
#include "shell/Numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::OpenPageRecords;
using hpgltest::RunAll;

// Compares the four corner coordinates with EXPECT, so a failure in one still lets the others
// report; the last argument is the input or a label that names the failing case.
void ExpectFrame(const HpglFrame& f, int p1x, int p1y, int p2x, int p2y, const std::string& where)
{
    EXPECT_EQ(f.p1x, p1x) << where;
    EXPECT_EQ(f.p1y, p1y) << where;
    EXPECT_EQ(f.p2x, p2x) << where;
    EXPECT_EQ(f.p2y, p2y) << where;
}

// With line type 0 no segment is drawn. The pen-down move dots its start, 0,0, and then each
// vertex it reaches, so two coordinate pairs leave three dots.
TEST(HpglPenMotion, LineTypeZeroLeavesDotsAtTheVertices)
{
    auto ctx = Interpreter("");
    // The line type is set straight in the context, so the commands are handed over only
    // afterwards and run with it already in place.
    ctx->lineTypes.lineType = 0;
    hpgltest::SetText(*ctx, "PA0,0;PD100,0,200,0;PU;");
    RunAll(*ctx);
    // The default pen 1 is named before the first dot.
    EXPECT_EQ(OpenPageRecords(*ctx),
              (std::vector<std::string>{"pen 1 0", "points 0,0", "points 100,0", "points 200,0"}));
}

// User units must come out equally long on both axes, so the smaller factor wins. The frame is
// 10280 by 5840 over 100 units each way: y allows 58.4 per unit, x would allow 102.8. At 58.4 the
// width used is 5840, and the 4440 left over is split evenly, hence 2220 to 8060.
TEST(HpglPenMotion, IsotropicScalingNarrowsTheLongerAxis)
{
    auto ctx = Interpreter("BP;SC0,100,0,100,1;");
    RunAll(*ctx);
    ExpectFrame(ctx->motion.scaleRect, 2220, 0, 8060, 5840, "SC iso");
    ExpectFrame(ctx->motion.p1p2, 0, 0, 10280, 5840, "P1/P2 untouched");
    EXPECT_DOUBLE_EQ(ctx->motion.scaleFactor.x, 58.4);
    EXPECT_DOUBLE_EQ(ctx->motion.scaleFactor.y, 58.4);
    // The ends of the user range must land on the corners of the narrowed rectangle, not on P1 and
    // P2.
    const IntPoint a = UserToPlot(*ctx, HpglPoint{0, 0});
    const IntPoint b = UserToPlot(*ctx, HpglPoint{100, 100});
    EXPECT_EQ(a.x, 2220);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 8060);
    EXPECT_EQ(b.y, 5840);
}

TEST(HpglPenMotion, IsotropicPlacement)
{
    // Left 0 and right 100 percent put the used area at either end.
    auto left = Interpreter("BP;SC0,100,0,100,1,0,0;");
    RunAll(*left);
    ExpectFrame(left->motion.scaleRect, 0, 0, 5840, 5840, "left");
    auto right = Interpreter("BP;SC0,100,0,100,1,100,100;");
    RunAll(*right);
    ExpectFrame(right->motion.scaleRect, 4440, 0, 10280, 5840, "right");
    // A tall frame is narrowed in y.
    auto tall = Interpreter("BP;IP0,0,1000,3000;SC0,10,0,10,1;");
    RunAll(*tall);
    ExpectFrame(tall->motion.scaleRect, 0, 1000, 1000, 2000, "tall");
}

// Each angle is checked by two routes, the position PA leaves behind and a direct UserToPlot call,
// and the two must agree.
TEST(HpglPenMotion, RotationTurnsUserPoints)
{
    const std::vector<std::pair<const char*, IntPoint>> cases = {
        {"RO90;", IntPoint{0, 100}},
        {"RO180;", IntPoint{-100, 0}},
        {"RO270;", IntPoint{0, -100}},
        {"RO0;", IntPoint{100, 0}},
    };
    for (const auto& [input, expected] : cases) {
        auto ctx = Interpreter(std::string(input) + "PA100,0;");
        RunAll(*ctx);
        EXPECT_EQ(ctx->motion.current.x, expected.x) << input;
        EXPECT_EQ(ctx->motion.current.y, expected.y) << input;
        const IntPoint p = UserToPlot(*ctx, HpglPoint{100, 0});
        EXPECT_EQ(p.x, expected.x) << input;
        EXPECT_EQ(p.y, expected.y) << input;
        // The inverses undo it.
        const HpglPoint u = PlotToUser(*ctx, p);
        EXPECT_EQ(u.x, 100) << input;
        EXPECT_EQ(u.y, 0) << input;
    }
}

// The frame maps 10 user units to 1000, so PA1,1 lands on 100,100 and PR1,0 adds 100 in x. Were PR
// taken in plotter units, x would end at 101.
TEST(HpglPenMotion, RelativeMovesAreUserUnits)
{
    auto ctx = Interpreter("IN;IP0,0,1000,1000;SC0,10,0,10;PA1,1;PR1,0;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.current.x, 200);
    EXPECT_EQ(ctx->motion.current.y, 100);
}

// The default frame is 10280 by 5840, centred on the origin without BP and starting at the origin
// after it; a quarter turn swaps its sides. IR counts in percent of it: IR50,50 puts P1 at
// 5140,2920, and P2 follows a full frame size away. Coordinates are held within 2^30 either way,
// P2 after the distance is added, so a P1 x at the bound leaves both x values equal.
TEST(HpglPenMotion, InputP1P2Forms)
{
    struct Case {
        std::string input;
        int p1x, p1y, p2x, p2y;
    };
    const std::vector<Case> cases = {
        {"IP100,200;", 100, 200, 10380, 6040},  // P2 keeps its distance from P1
        {"IP1,2,3,4;", 1, 2, 3, 4},
        {"IP1,2,3,4;IP;", -5140, -2920, 5140, 2920},
        {"RO90;IP;", -2920, -5140, 2920, 5140},
        {"IP7;", -5140, -2920, 5140, 2920},     // X without Y: unchanged
        {"IP1,2,3;", -5140, -2920, 5140, 2920},
        {"BP;IR50,50;", 5140, 2920, 15420, 8760},
        {"BP;IR0,0,100,100;", 0, 0, 10280, 5840},
        {"BP;RO90;IR0,0,100,100;", 0, 0, 5840, 10280},
        {"BP;IP1,2,3,4;IP;", 0, 0, 10280, 5840},
        {"BP;RO270;IP;", 0, 0, 5840, 10280},
        {"IP2147483647,-2147483647;", 1 << 30, -(1 << 30), 1 << 30, -(1 << 30) + 5840},
        {"IP1073741824,0;", 1 << 30, 0, 1 << 30, 5840},
        {"BP;IR999999999,0,99999,99999;", 1 << 30, 0, SaturateToInt(99999 * 0.01 * 10280),
         SaturateToInt(99999 * 0.01 * 5840)},
    };
    for (const Case& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        ExpectFrame(ctx->motion.p1p2, c.p1x, c.p1y, c.p2x, c.p2y, c.input);
    }
}

// The incomplete pair is reported as a warning besides leaving the frame as it was.
TEST(HpglPenMotion, LoneCoordinateOfInputP1P2Warns)
{
    auto ctx = Interpreter("IP7;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->reader.state, READER_WARNING);
    EXPECT_NE(std::string(ctx->reader.InfoText()).find("X without Y!"), std::string::npos);
}

// With a factor of 0 every user x maps to the same plotter x, so there is nothing to divide by on
// the way back. The inverse answers with the scale's minimum, here 3 and 4, whatever point it is
// given.
TEST(HpglPenMotion, AxisWithoutInverseGivesItsMinimum)
{
    // P1 equal to P2 makes both factors 0; relative moves stay finite.
    auto ctx = Interpreter("IN;IP100,200,100,200;SC3,10,4,10;PA5,5;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.scaleFactor.x, 0);
    const HpglPoint u = CurrentToUser(*ctx, ctx->motion.current);
    EXPECT_EQ(u.x, 3);
    EXPECT_EQ(u.y, 4);
    const HpglPoint v = PlotToUser(*ctx, IntPoint{500, 600});
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, 4);

    // A point factor of infinity (a number beyond the double range) has no inverse either.
    auto huge = Interpreter("SC1,1" + std::string(400, '0') + ",2,0,2;PA1,2;");
    RunAll(*huge);
    EXPECT_TRUE(std::isinf(huge->motion.scaleFactor.x));
    const HpglPoint w = CurrentToUser(*huge, HpglPoint{123, 456});
    EXPECT_EQ(w.x, 1);
    EXPECT_EQ(w.y, 2);
}

TEST(HpglPenMotion, DegenerateIsotropicFramesStayFinite)
{
    const std::vector<std::string> inputs = {
        "BP;IP0,0,10280,0;SC0,10,0,10,1;",  // no height: the ratio is infinite
        "BP;IP0,0,0,5840;SC0,10,0,10,1;",   // no width: the ratio is 0, so is its sign
        "BP;IP0,0,0,0;SC0,10,0,10,1;",      // neither: the ratio is not a number
        "BP;SC0,1e-30,0,1e30,1,1e38,1e38;", // extreme user ratio and placement
    };
    // The relative moves need the inverse mapping as well, so they carry a bad factor into the pen
    // position if one gets through.
    for (const std::string& input : inputs) {
        auto ctx = Interpreter(input + "PD;PR1,1;PR-1e38,1e38;PU;");
        RunAll(*ctx);
        const HpglFrame& r = ctx->motion.scaleRect;
        for (int v : {r.p1x, r.p2x, r.p1y, r.p2y}) {
            EXPECT_LE(v, 1 << 30) << input;
            EXPECT_GE(v, -(1 << 30)) << input;
        }
        // A NaN factor would spread to each point mapped through it.
        EXPECT_FALSE(std::isnan(ctx->motion.scaleFactor.x)) << input;
        EXPECT_FALSE(std::isnan(ctx->motion.scaleFactor.y)) << input;
    }
    // No height gives a y factor of 0, which the x axis must share; the used width shrinks to
    // nothing at the middle of 10280, which is 5140.
    auto flat = Interpreter("BP;IP0,0,10280,0;SC0,10,0,10,1;");
    RunAll(*flat);
    ExpectFrame(flat->motion.scaleRect, 5140, 0, 5140, 0, "flat");
}

// Results are clamped to 2^30 either way before they become integers, for points and for window
// edges alike.
TEST(HpglPenMotion, MappedPointsStayWithinTheBound)
{
    auto ctx = Interpreter("SC0,1,0,1;IW-1e30,-1e30,1e30,1e30;");
    RunAll(*ctx);
    const IntPoint p = UserToPlot(*ctx, HpglPoint{1e300, -1e300});
    EXPECT_EQ(p.x, 1 << 30);
    EXPECT_EQ(p.y, -(1 << 30));
    EXPECT_EQ(ctx->window.inputWindow.xmin, -(1 << 30));
    EXPECT_EQ(ctx->window.inputWindow.xmax, 1 << 30);
}

// The window keeps its user values and is mapped again when the scale changes: 5 units at 100 each
// give 500, and at 50 each 250.
TEST(HpglPenMotion, WindowInUserUnitsFollowsTheScaling)
{
    auto ctx = Interpreter("IN;IP0,0,1000,1000;SC0,10,0,10;IW0,0,5,5;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->window.inputWindow.xmax, 500);
    hpgltest::SetText(*ctx, "SC0,20,0,20;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->window.inputWindow.xmax, 250);
    EXPECT_EQ(ctx->window.inputWindow.ymax, 250);
    // Scaling off: the window stays where it was, now in plotter units.
    hpgltest::SetText(*ctx, "SC;");
    // Turning scaling off has to rewrite the stored user values too, from 5 to 250, or the window
    // would shrink to 5 plotter units.
    RunAll(*ctx);
    EXPECT_EQ(ctx->window.inputWindowInUserUnits, 0);
    EXPECT_EQ(ctx->window.inputWindowUser.xmax, 250);
    EXPECT_EQ(ctx->window.inputWindow.xmax, 250);
}

// Lowering the pen leaves a dot only if it is raised again without moving. PD at 10,10 is followed
// by a move and starts a polyline; the closing PD;PU at 40,30 becomes a point.
TEST(HpglPenMotion, PenUpAndDownRuns)
{
    auto ctx = Interpreter("PA10,10;PD;PD20,10;PU30,30;PD40,30;PU;PD;PU;");
    RunAll(*ctx);
    // Drawn with the default pen 1 (0.3 mm): its selection first, boxes widened by 6.
    EXPECT_EQ(OpenPageRecords(*ctx), (std::vector<std::string>{
                                            "pen 1 0",
                                            "polyline 10,10 20,10 box 4 26 4 16",
                                            "polyline 30,30 40,30 box 24 46 24 36",
                                            "points 40,30",
                                        }));
    EXPECT_EQ(ctx->motion.carriageReturnPoint.x, 40);
    EXPECT_EQ(ctx->motion.lastPenDown, 0);
}

}  // namespace
