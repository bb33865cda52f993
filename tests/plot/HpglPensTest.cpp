// Pens: which pen SP and NP leave current, the widths
// PT, PW and WU give, the words of PC and MC, and the checks every pen
// command shares (polygon mode, the line pattern reset, the pen run).

#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::OpenPageRecords;
using hpgltest::RunAll;

struct SelectCase {
    std::string input;
    int pen;       // current afterwards
    int penCount;  // NP's count afterwards
    std::vector<std::string> records;
};

TEST(HpglPens, SelectionAndPenCount)
{
    const std::vector<SelectCase> cases = {
        {"SP3;", 3, 16, {"pen 3 0"}},
        {"SP;", 0, 16, {"pen 0 0"}},
        // HP-GL has pens 0 to 16; others are ignored silently.
        {"SP2;SP17;SP-1;SP300;", 2, 16, {"pen 2 0"}},
        {"SP16;", 16, 16, {"pen 16 0"}},
        // Without SP pen 1 is current (it was pen 0); nothing names it until drawing starts.
        {"BP;SP16;", 1, 16, {}},
        {"BP;NP4;SP4;SP3;", 3, 4, {"pen 3 3500"}},
        {"BP;NP5;SP7;", 7, 8, {"pen 7 3500"}},
        // A pen beyond the new count wraps onto it, and is selected again.
        {"BP;SP6;NP4;", 2, 4, {"pen 6 3500", "pen 2 3500"}},
        {"BP;NP;", 1, 16, {}},
        {"BP;NP0;", 1, 2, {}},
        {"BP;NP1;", 0, 1, {"pen 0 0"}},  // the default pen 1 wraps onto the one pen 0
        {"BP;NP9;", 1, 16, {}},
        {"BP;NP129;SP255;", 255, 256, {"pen 255 3500"}},
        {"BP;NP300;SP256;", 1, 512, {}},  // pens stop at 255
        // Negative counts are ignored, and huge ones capped at 2^30.
        {"BP;NP-5;", 1, 16, {}},
        {"BP;NP2147483647;", 1, 1 << 30, {}},
        {"BP;NP1073741825;", 1, 1 << 30, {}},
        {"IN;NP4;", 1, 16, {}},  // NP is HP-GL/2's
    };
    for (const SelectCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(ctx->pens.currentPen, c.pen) << c.input;
        EXPECT_EQ(ctx->pens.penCount, c.penCount) << c.input;
        EXPECT_EQ(OpenPageRecords(*ctx), c.records) << c.input;
        EXPECT_FALSE(Logged(*ctx, "<Error>")) << c.input;
    }
}

struct WidthCase {
    std::string input;
    int pen;
    double width;  // millimetres
    std::vector<std::string> records;
};

TEST(HpglPens, Widths)
{
    const double diagonal = std::sqrt(10280.0 * 10280.0 + 5840.0 * 5840.0);
    const std::vector<WidthCase> cases = {
        // HP-GL's DF gives pens 1 to 16 0.3 mm; PT takes 0.1 to 5 mm.
        {"SP1;PT2;", 1, 2.0, {"pen 1 0"}},
        {"SP1;PT0.1;", 1, 0.1, {"pen 1 0"}},
        {"SP1;PT5;", 1, 5.0, {"pen 1 0"}},
        {"SP1;PT0.05;", 1, 0.3, {"pen 1 0"}},
        {"SP1;PT6;", 1, 0.3, {"pen 1 0"}},
        {"SP1;PT0;", 1, 0.3, {"pen 1 0"}},
        {"SP1;PT2;PT;", 1, 0.3, {"pen 1 0"}},
        {"SP2;PT2;", 1, 0.3, {"pen 2 0"}},
        // PW: every pen, then re-selection; or one pen, silently unless current.
        {"BP;SP1;PW0.5;", 7, 0.5, {"pen 1 3500", "pen 1 5000"}},
        {"BP;SP1;PW0.5,3;", 3, 0.5, {"pen 1 3500"}},
        {"BP;SP1;PW0.5,3;", 1, 0.35, {"pen 1 3500"}},
        {"BP;SP3;PW0.5,3;", 3, 0.5, {"pen 3 3500", "pen 3 5000"}},
        {"BP;SP1;PW0;", 1, 0.35, {"pen 1 3500", "pen 1 3500"}},
        {"BP;SP1;PW-1;", 1, 0.35, {"pen 1 3500", "pen 1 3500"}},
        {"BP;SP1;PW2;PW;", 1, 0.35, {"pen 1 3500", "pen 1 20000", "pen 1 3500"}},
        {"BP;SP1;PW2;PW;", 2, 2.0, {"pen 1 3500", "pen 1 20000", "pen 1 3500"}},
        // After SP0 no pen is current: PW without a width does nothing (pen 1 is current by default now).
        {"BP;SP0;PW2;PW;", 1, 2.0, {"pen 0 0", "pen 0 0"}},
        {"BP;PW2;", 1, 2.0, {"pen 1 20000"}},
        // WU1: percent of the P1-P2 diagonal; 1 percent of the full page is 2.9558 mm.
        {"BP;SP1;WU1;PW1;", 1, diagonal * 0.00025, {"pen 1 3500", "pen 1 29557"}},
        {"BP;SP1;WU1;PW;", 1, diagonal * 0.000025, {"pen 1 3500", "pen 1 2955"}},
        {"BP;SP1;WU1;PW0;", 1, 0.35, {"pen 1 3500", "pen 1 3500"}},
        {"BP;SP1;WU1;WU0;PW1;", 1, 1.0, {"pen 1 3500", "pen 1 10000"}},
        {"BP;SP1;WU1;WU2;PW1;", 1, diagonal * 0.00025, {"pen 1 3500", "pen 1 29557"}},
        // WU without a unit: widths back to 0.35 mm in millimetres, and the pen again.
        {"BP;SP1;WU1;PW2,3;WU;PW1,3;", 3, 1.0, {"pen 1 3500", "pen 1 3500"}},
        // A huge width saturates the word.
        {"BP;SP1;PW1e30;", 1, 1e30, {"pen 1 3500", "pen 1 " + std::to_string(INT_MAX)}},
    };
    for (const WidthCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_NEAR(ctx->pens.penWidths[c.pen], c.width, 1e-9 * c.width) << c.input;
        EXPECT_EQ(OpenPageRecords(*ctx), c.records) << c.input;
    }
    EXPECT_NEAR(diagonal * 0.00025, 2.9558, 0.00005);
}

struct WordCase {
    std::string input;
    std::vector<std::string> records;
    std::string warning;  // empty: no warning at all
};

void ExpectWords(const std::vector<WordCase>& cases)
{
    for (const WordCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        EXPECT_EQ(OpenPageRecords(*ctx), c.records) << c.input;
        if (c.warning.empty())
            EXPECT_FALSE(Logged(*ctx, "<Error>")) << c.input;
        else
            EXPECT_TRUE(Logged(*ctx, c.warning)) << c.input;
    }
}

TEST(HpglPens, WarningsOfWidthAndThickness)
{
    ExpectWords({
        // After SP0; without it pen 1 is current by default.
        {"SP0;PT1;", {"pen 0 0"}, "Current pen is not defined."},
        {"BP;PW0.5,16;", {}, "Pen number is out of range."},
        {"BP;PW0.5,-1;", {}, "Pen number is out of range."},
        {"BP;PW0.5,0;", {}, ""},
        {"BP;NP512;PW0.5,300;", {}, ""},  // pens from 256 on are ignored silently
        {"IN;PW0.5,16;", {}, "Pen number is out of range."},
    });
}

TEST(HpglPens, ColorWords)
{
    ExpectWords({
        {"BP;PC1;", {"color 1 default"}, ""},
        {"BP;PC1,300,-5,128.7;", {"color 1 255 0 128"}, ""},
        {"BP;PC1,1e38,-1e38,0;", {"color 1 255 0 0"}, ""},
        {"BP;PC;", {"color all"}, ""},
        {"BP;PC0;", {}, ""},
        {"BP;NP512;PC300,1,2,3;", {}, ""},
        {"BP;PC16,1,2,3;", {}, "Pen number is out of range."},
        {"BP;PC-1;", {}, "Pen number is out of range."},
        {"BP;PC1,5;", {}, "Missing number of parameters."},
        {"BP;PC1,5,6;", {}, "Missing number of parameters."},
        {"IN;PC1,1,2,3;", {}, ""},  // PC is HP-GL/2's
    });
}

TEST(HpglPens, MergeWords)
{
    ExpectWords({
        {"BP;MC1;", {"merge 168"}, ""},
        {"BP;MC1,252;", {"merge 252"}, ""},
        {"BP;MC0;", {"merge 65535"}, ""},
        {"BP;MC;", {"merge 65535"}, ""},
        {"BP;MC0,252;", {"merge 65535"}, ""},
        // Only the low half of the rop is kept, so no rop makes the end word.
        {"BP;MC1,-65536;", {"merge 0"}, ""},
        {"BP;MC1,-1;", {"merge 65535"}, ""},
        {"BP;MC1,99999999999;", {"merge 59391"}, ""},  // the int wraps to 1215752191
        {"IN;MC1;", {}, ""},
    });
    auto ctx = Interpreter("BP;MC1;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->builder.currentPage->words[0], 0x000500A8);
}

TEST(HpglPens, WordsBetweenRunsKeepThePenDown)
{
    // The open record closes before the word; the pen goes on from where it was.
    ExpectWords({
        {"BP;SP1;PA0,0;PD10,0;PC1,1,2,3;PD20,0;PU;",
         {"pen 1 3500", "polyline 0,0 10,0 box -7 17 -7 7", "color 1 1 2 3", "polyline 10,0 20,0 box 3 27 -7 7"},
         ""},
        {"BP;SP1;PA0,0;PD10,0;MC1;PD20,0;PU;",
         {"pen 1 3500", "polyline 0,0 10,0 box -7 17 -7 7", "merge 168", "polyline 10,0 20,0 box 3 27 -7 7"}, ""},
        // The record PW closes keeps the margin of the width it was drawn with (it took the new one).
        {"BP;SP1;PA0,0;PD10,0;PW1;PD20,0;PU;",
         {"pen 1 3500", "polyline 0,0 10,0 box -7 17 -7 7", "pen 1 10000", "polyline 10,0 20,0 box -10 40 -20 20"},
         ""},
    });
}

TEST(HpglPens, PolygonModeRefusesEveryPenCommand)
{
    for (const std::string command : {"SP2;", "PT1;", "NP4;", "WU;", "PW1;", "PC1,1,2,3;", "MC1;"}) {
        auto ctx = Interpreter("BP;SP1;");
        RunAll(*ctx);
        ctx->motion.polygonMode = 1;
        hpgltest::SetText(*ctx, command);
        RunAll(*ctx);
        EXPECT_TRUE(Logged(*ctx, "Illegal instruction for polygon mode.")) << command;
        EXPECT_EQ(OpenPageRecords(*ctx), (std::vector<std::string>{"pen 1 3500"})) << command;
        EXPECT_EQ(ctx->pens.currentPen, 1) << command;
        EXPECT_EQ(ctx->pens.penCount, 16) << command;
        EXPECT_EQ(ctx->pens.penWidths[1], 0.35) << command;
    }
}

TEST(HpglPens, SelectionAndWidthsRestartTheLinePattern)
{
    for (const std::string command : {"SP1;", "PW1;", "WU0;", "WU;"}) {
        auto ctx = Interpreter(command);
        ctx->lineTypes.patternPhase = -0.5;
        ctx->lineTypes.savedLineTypeValid = 1;
        RunAll(*ctx);
        EXPECT_EQ(ctx->lineTypes.patternPhase, 0.0) << command;
        EXPECT_EQ(ctx->lineTypes.savedLineTypeValid, 0) << command;
    }
    // NP, PC and MC leave the pattern as it was.
    auto ctx = Interpreter("BP;NP8;PC1;MC1;");
    RunAll(*ctx);
    ctx->lineTypes.savedLineTypeValid = 1;
    hpgltest::SetText(*ctx, "NP8;PC1;MC1;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->lineTypes.savedLineTypeValid, 1);
}

}  // namespace
