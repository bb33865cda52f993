// IN, BP, PG, SC, IW and RO, and the DF defaults they share.

#include "plot/HpglTestSupport.h"
#include "plot/HpglDispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::Rest;
using hpgltest::RunAll;

// IN-1 is the one form shown here that keeps the turn; an absent parameter, 1 and -2 all bring
// rotation back to 0. The kept turn also shapes the reset frame: at 90 degrees its half extents
// 5140 by 2920 swap axes, so p1x is -2920 instead of -5140.
TEST(HpglFrameCommands, InitializeKeepsTheRotationOnlyForMinusOne)
{
    auto kept = Interpreter("IN;RO90;IN-1;");
    RunAll(*kept);
    EXPECT_EQ(kept->motion.rotation, 90);
    EXPECT_EQ(kept->motion.p1p2.p1x, -2920);
    EXPECT_EQ(kept->motion.p1p2.p1y, -5140);
    EXPECT_EQ(kept->motion.p1p2.p2x, 2920);
    EXPECT_EQ(kept->motion.p1p2.p2y, 5140);
    for (const char* input : {"IN;RO90;IN;", "IN;RO90;IN1;", "RO180;IN-2;"}) {
        auto reset = Interpreter(input);
        RunAll(*reset);
        EXPECT_EQ(reset->motion.rotation, 0) << input;
        EXPECT_EQ(reset->motion.p1p2.p1x, -5140) << input;
    }
}

TEST(HpglFrameCommands, InitializeByDialect)
{
    // HP-GL keeps the pen where it is; HP-GL/2 homes it and resets the widths.
    auto hpgl = Interpreter("PA100,100;IN;");
    RunAll(*hpgl);
    EXPECT_EQ(hpgl->motion.current.x, 100);
    EXPECT_EQ(hpgl->pens.penWidths[1], 0.3);
    EXPECT_EQ(hpgl->pens.penWidths[17], 0.35);
    auto hpgl2 = Interpreter("BP;PA100,100;RO90;IN;");
    RunAll(*hpgl2);
    // The HP-GL/2 frame starts at a corner rather than the centre, so p2x is the full 10280 where
    // plain HP-GL has 5140.
    EXPECT_EQ(hpgl2->motion.current.x, 0);
    EXPECT_EQ(hpgl2->motion.rotation, 0);
    EXPECT_EQ(hpgl2->motion.p1p2.p2x, 10280);
    EXPECT_EQ(hpgl2->pens.penWidths[1], 0.35);
}

// PD10,0 draws one segment and PA20,0 must then only move, because IN raised the pen between them.
// At 40 plotter units per millimetre the 0.3 mm pen is 12 units wide, so half of it, 6, is added
// on each side of the box: 0 - 6 to 10 + 6 in x.
TEST(HpglFrameCommands, InitializeLiftsThePen)
{
    auto ctx = Interpreter("PD10,0;IN;PA20,0;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.penDown, 0);
    // Drawn with the default pen 1 (0.3 mm): its selection first, the box widened by 6.
    EXPECT_EQ(hpgltest::OpenPageRecords(*ctx),
              (std::vector<std::string>{"pen 1 0", "polyline 0,0 10,0 box -6 16 -6 6"}));
}

TEST(HpglFrameCommands, BeginPlotSkipsThePictureName)
{
    // The quoted name holds a semicolon, which must not end the command. A single ParseCommand
    // call has to consume everything up to the semicolon after 5,3, leaving IN as the next
    // command.
    auto ctx = Interpreter("BP1,\"my;pic\",5,3;IN;PA1,1;");
    ASSERT_TRUE(ParseCommand(*ctx));
    EXPECT_EQ(ctx->hpgl2, 1);
    EXPECT_EQ(Rest(*ctx), "IN;PA1,1;");
    // The open page held nothing, so it is reused.
    EXPECT_EQ(ctx->builder.pages.Count(), 1);
    RunAll(*ctx);
    // IN resets the frame but not the dialect: 10280 is the HP-GL/2 corner, so the mode set by BP
    // is still on.
    EXPECT_EQ(ctx->motion.p1p2.p2x, 10280);

    // Selecting a pen is enough to make the open page count as used, so BP starts a second one.
    auto used = Interpreter("SP1;BP;");
    RunAll(*used);
    EXPECT_EQ(used->builder.pages.Count(), 2);
}

TEST(HpglFrameCommands, PageCommands)
{
    auto ctx = Interpreter("PD;PU;PG;PD;PU;AF;PD;PU;PG5;PA1,1;");
    RunAll(*ctx);
    // PG, AF and PG5 each advance by one page from the first, giving 4; the 5 is not a repeat
    // count.
    EXPECT_EQ(ctx->builder.pages.Count(), 4);
    // The page number after PG is skipped as parameters, not run.
    EXPECT_EQ(ctx->motion.current.x, 1);
}

TEST(HpglFrameCommands, ScaleParameters)
{
    struct Case {
        std::string input;
        bool scaling;
        // Fractions of 1, while the command gives percentages: 20 and 30 are stored as 0.2 and
        // 0.3, and type 1 without them centres at 0.5. Rows that never set them expect the initial
        // 0.
        double left, bottom;
        bool warns;
    };
    // A range is refused when its two numbers are equal, or when fewer than four are given. An
    // incomplete left and bottom pair is also ignored, but without a warning.
    const std::vector<Case> cases = {
        {"SC0,100,0,100,1,25;", false, 0, 0, false},  // left without bottom: nothing changes
        {"SC0,100,0,100,1;", true, 0.5, 0.5, false},
        {"SC0,100,0,100,1,20,30;", true, 0.2, 0.3, false},
        {"SC10,10,0,100;", false, 0, 0, true},
        {"SC0,10,5,5;", false, 0, 0, true},
        {"SC0,100;", false, 0, 0, true},
        {"SC1,0,1,0,2;", true, 0, 0, false},  // the point-factor type is checked the same way
        {"SC5,5,1,0,2;", false, 0, 0, true},
        {"SC0,10,0,10,7;", true, 0, 0, false},  // any type is stored
    };
    for (const Case& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->motion.scalingOn, c.scaling) << c.input;
        EXPECT_DOUBLE_EQ(ctx->motion.scaleLeftBottom.x, c.left) << c.input;
        EXPECT_DOUBLE_EQ(ctx->motion.scaleLeftBottom.y, c.bottom) << c.input;
        EXPECT_EQ(Logged(*ctx, "Illegal parameters for SC command."), c.warns) << c.input;
    }
}

TEST(HpglFrameCommands, IllegalScaleLeavesScalingAsItWas)
{
    auto ctx = Interpreter("SC0,10,0,10;SC10,10,0,100;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.scalingOn, 1);
    EXPECT_EQ(ctx->motion.scaleUser.xmax, 10);
    // The frame is 10280 units wide and the user range is 10, so the factor is 1028. Seeing it
    // after the second SC shows that the refused command overwrote nothing.
    EXPECT_EQ(ctx->motion.scaleFactor.x, 1028);
}

// With type 2 the second and fourth numbers are the factors themselves, here 0. Any step that
// divided by them would give infinity or NaN, which the finiteness checks catch even after the
// huge relative move.
TEST(HpglFrameCommands, ZeroPointFactorsStayFinite)
{
    auto ctx = Interpreter("SC1,0,1,0,2;PD;PR1,1;PR-1e38,1e38;PU;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->motion.scaleFactor.x, 0);
    EXPECT_TRUE(std::isfinite(ctx->motion.current.x));
    EXPECT_TRUE(std::isfinite(ctx->motion.current.y));
}

TEST(HpglFrameCommands, InputWindow)
{
    auto ctx = Interpreter("IW100,200,0,50;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->window.inputWindowOn, 1);
    // The corners are ordered.
    EXPECT_EQ(ctx->window.inputWindow.xmin, 0);
    EXPECT_EQ(ctx->window.inputWindow.xmax, 100);
    EXPECT_EQ(ctx->window.inputWindow.ymin, 50);
    EXPECT_EQ(ctx->window.inputWindow.ymax, 200);
    EXPECT_EQ(ctx->window.inputWindowUser.xmin, 0);

    // Two numbers leave the window in force; none switches it off.
    hpgltest::SetText(*ctx, "IW1,2;");
    // SetText gives new input to the same context, so the window from the first command is still
    // there to be kept or switched off.
    RunAll(*ctx);
    EXPECT_EQ(ctx->window.inputWindowOn, 1);
    EXPECT_EQ(ctx->window.inputWindow.xmax, 100);
    hpgltest::SetText(*ctx, "IW;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->window.inputWindowOn, 0);

    auto turned = Interpreter("RO90;IW0,0,100,50;");
    RunAll(*turned);
    // A quarter turn maps (x, y) to (-y, x), so the corner (100, 50) becomes (-50, 100). The
    // corners are ordered after turning, which makes -50 the minimum.
    EXPECT_EQ(turned->window.inputWindow.xmin, -50);
    EXPECT_EQ(turned->window.inputWindow.xmax, 0);
    EXPECT_EQ(turned->window.inputWindow.ymax, 100);
}

TEST(HpglFrameCommands, Rotate)
{
    struct Case {
        const char* input;
        int rotation;
        bool warns;
    };
    // An illegal angle warns and also sets rotation to 0, unlike an illegal SC, which leaves its
    // state alone. The last row shows it: RO-90 ends at 0, not at the earlier 90.
    const std::vector<Case> cases = {
        {"RO90;", 90, false}, {"RO180;", 180, false}, {"RO270;", 270, false},
        {"RO90;RO;", 0, false}, {"RO45;", 0, true}, {"RO90;RO-90;", 0, true},
    };
    for (const Case& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->motion.rotation, c.rotation) << c.input;
        EXPECT_EQ(Logged(*ctx, "Illegal rotation angle."), c.warns) << c.input;
    }
    auto moved = Interpreter("PA30,40;RO90;");
    RunAll(*moved);
    // The carriage return point holds the pen's plotter position, which RO does not turn; turning
    // (30, 40) would give x = -40.
    EXPECT_EQ(moved->motion.carriageReturnPoint.x, 30);
}

TEST(HpglFrameCommands, PolygonModeRefusesFrameCommands)
{
    for (const char* input : {"SC0,1,0,1;", "IW0,0,5,5;", "RO90;", "IP1,2;", "SP2;"}) {
        auto ctx = Interpreter("");
        // The mode is set directly before the text is supplied, so the command under test is the
        // first to run. Every input is checked against all the state below, so a refused command
        // may not change a neighbour's setting either.
        ctx->motion.polygonMode = 1;
        hpgltest::SetText(*ctx, input);
        RunAll(*ctx);
        EXPECT_TRUE(Logged(*ctx, "Illegal instruction for polygon mode.")) << input;
        EXPECT_EQ(ctx->motion.scalingOn, 0) << input;
        EXPECT_EQ(ctx->window.inputWindowOn, 0) << input;
        EXPECT_EQ(ctx->motion.rotation, 0) << input;
        EXPECT_EQ(ctx->pens.currentPen, 1) << input;  // the default pen, SP2 refused
        EXPECT_EQ(ctx->motion.p1p2.p1x, -5140) << input;
    }
}

TEST(HpglFeatureDefaults, HatchSpacingFollowsTheFrame)
{
    // One hundredth of the diagonal between P1 and P2. Both dialects' frames measure 10280 by
    // 5840, so the same value holds with and without BP, although their origins differ.
    const double expected = 0.01 * std::sqrt(10280.0 * 10280 + 5840.0 * 5840);
    EXPECT_NEAR(expected, 118.2303, 1e-4);
    for (const char* input : {"DF;", "BP;DF;"}) {
        auto ctx = Interpreter(input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->fill.hatchSpacing[0], expected) << input;
        EXPECT_EQ(ctx->fill.hatchSpacing[1], expected) << input;
        EXPECT_EQ(ctx->fill.hatchSpacingDefault[1], 1) << input;
    }
}

TEST(HpglFeatureDefaults, PenWidthsByDialect)
{
    auto hpgl2 = Interpreter("BP;");
    RunAll(*hpgl2);
    // Widths are overwritten directly so that a reset by DF can be told from a value left
    // untouched. In HP-GL/2 mode DF leaves them; otherwise it restores 0.3 up to index 16 and does
    // not reach 17.
    hpgl2->pens.penWidths[3] = 1.0;
    hpgltest::SetText(*hpgl2, "DF;");
    RunAll(*hpgl2);
    EXPECT_EQ(hpgl2->pens.penWidths[3], 1.0);

    auto hpgl = Interpreter("");
    hpgl->pens.penWidths[3] = 1.0;
    hpgl->pens.penWidths[17] = 1.0;
    hpgltest::SetText(*hpgl, "DF;");
    RunAll(*hpgl);
    EXPECT_EQ(hpgl->pens.penWidths[3], 0.3);
    EXPECT_EQ(hpgl->pens.penWidths[16], 0.3);
    EXPECT_EQ(hpgl->pens.penWidths[17], 1.0);
}

TEST(HpglFeatureDefaults, WhatDefaultsResetAndKeep)
{
    // Order matters: IP sets the frame to (1, 2) and (3, 4) before SC maps 0 to 1 onto it, which
    // gives the factor 2 and the offsets 1 and 2 behind the final position.
    auto ctx = Interpreter("BP;SP2;RO90;IP1,2,3,4;SC0,1,0,1;IW0,0,1,1;PA5,6;PR;DT#;");
    RunAll(*ctx);
    ctx->lineTypes.lineType = 0;
    ctx->pens.penCount = 4;
    ctx->labels.symbolChar = '*';
    ctx->download.glyphs[0] = 7;
    hpgltest::SetText(*ctx, "DF;");
    RunAll(*ctx);
    // Reset.
    EXPECT_EQ(ctx->motion.scalingOn, 0);
    EXPECT_EQ(ctx->window.inputWindowOn, 0);
    EXPECT_EQ(ctx->motion.relative, 0);
    EXPECT_EQ(ctx->lineTypes.lineType, HPGL_LINE_SOLID);
    EXPECT_EQ(ctx->lineTypes.patternLength, 0.04);
    EXPECT_EQ(ctx->pens.penCount, 16);
    EXPECT_EQ(ctx->labels.labelTerminator, HPGL_ETX);
    EXPECT_EQ(ctx->labels.symbolChar, 0);
    EXPECT_EQ(ctx->labels.charSize.x, 113.99999999999999);
    // The expected width is the double just below 114, and this line proves that the literal above
    // did not round up to it. Rearranging the arithmetic so that it yields exactly 114 would fail
    // here.
    EXPECT_LT(ctx->labels.charSize.x, 114.0);
    EXPECT_EQ(ctx->labels.charSize.y, 150.0);
    EXPECT_EQ(ctx->fill.shadingLevel, 100.0f);
    EXPECT_EQ(ctx->fill.fillPatternIndex, 1);
    EXPECT_EQ(ctx->ticks.tickLengths[0], 0.005);
    EXPECT_EQ(ctx->download.glyphs[0], HPGL_NO_GLYPH);
    // Kept.
    EXPECT_EQ(ctx->hpgl2, 1);
    EXPECT_EQ(ctx->pens.currentPen, 2);
    EXPECT_EQ(ctx->motion.rotation, 90);
    EXPECT_EQ(ctx->motion.p1p2.p2x, 3);
    // PA5,6 under the scaling and the rotation: (5 x 2 + 1, 6 x 2 + 2) turned by 90.
    EXPECT_EQ(ctx->motion.current.x, -14);
    EXPECT_EQ(ctx->motion.current.y, 11);
    EXPECT_EQ(ctx->motion.carriageReturnPoint.x, -14);
}

}  // namespace
