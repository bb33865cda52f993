// Fill attributes: what FT, UF, RF and AC store for the fills, in HP-GL and
// HP-GL/2, and the values each refuses.

#include "plot/HpglFillAttributes.h"
#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::Rest;
using hpgltest::RunAll;

constexpr double PI = 3.141592653589793;
// One hundredth of the diagonal of a 10280 by 5840 unit frame, about 118.23 units: the hatch
// spacing expected where a case gives none, or 0, and leaves the frame alone.
const double PAGE_SPACING = 0.01 * std::sqrt(10280.0 * 10280.0 + 5840.0 * 5840.0);

// Suffixes 0 and 1 are the two hatch slots: under HP-GL/2, FT3 writes slot 0 and FT4 slot 1. A
// default of 1 means the spacing was worked out from the frame, not given by a command.
struct FillTypeCase {
    std::string input;
    int fillType;
    double spacing0, spacing1;
    double angle0, angle1;  // degrees
    int default0, default1;
    int userUnits0;
    std::string warning;  // empty: none at all
};

TEST(HpglFillAttributes, FillTypeHatching)
{
    const double p = PAGE_SPACING;
    // A bare FT differs by language: after FT3,100,45 HP-GL/2 goes back to type 1 but keeps 100
    // and 45 in slot 0, while HP-GL puts the default spacing and angle 0 back. Under SC a spacing
    // is stored as given, so FT3,2 leaves 2 with the user-unit flag set and no conversion yet.
    const std::vector<FillTypeCase> cases = {
        // HP-GL/2 keeps a slot for each hatch type.
        {"BP;FT3,100,45;FT4,50,30;", 4, 100, 50, 45, 30, 0, 0, 0, ""},
        {"BP;FT3,0,45;", 3, p, p, 45, 0, 1, 1, 0, ""},
        {"BP;FT3,100,45;FT;", 1, 100, p, 45, 0, 0, 1, 0, ""},
        {"BP;SC0,10,0,10;FT4,2;", 4, p, 2, 0, 0, 1, 0, 0, ""},
        {"BP;SC0,10,0,10;FT3,2;", 3, 2, p, 0, 0, 0, 1, 1, ""},
        // HP-GL: one slot for its types 3 to 6; FT7 stores the type only.
        {"IN;FT4,50,30;", 4, 50, p, 30, 0, 0, 1, 0, ""},
        {"IN;FT6,20;", 6, 20, p, 0, 0, 0, 1, 0, ""},
        {"IN;FT7,100,45;", 7, p, p, 0, 0, 1, 1, 0, ""},
        {"IN;FT3,100,45;FT;", 1, p, p, 0, 0, 1, 1, 0, ""},
        // HP-GL's default spacing follows the scaling rectangle: 1000 by 0 units here.
        {"IN;IP0,0,1000,0;SC0,1,0,1;FT3,100;FT;", 1, 10, 10, 0, 0, 1, 1, 0, ""},
        {"PM0;FT3,100;", 1, p, p, 0, 0, 1, 1, 0, "Illegal instruction for polygon mode."},
    };
    for (const FillTypeCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        const HpglFillState& f = ctx->fill;
        EXPECT_EQ(f.fillType, c.fillType) << c.input;
        // A tolerance is enough here, since the default spacing comes out of a square root.
        EXPECT_NEAR(f.hatchSpacing[0], c.spacing0, 1e-9) << c.input;
        EXPECT_NEAR(f.hatchSpacing[1], c.spacing1, 1e-9) << c.input;
        // Compared exactly, so the product must round as the stored one does: degrees times pi,
        // then times 1/180. Dividing by 180 instead could differ in the last bit.
        EXPECT_EQ(f.hatchAngle[0], c.angle0 * PI * 0.005555555555555556) << c.input;
        EXPECT_EQ(f.hatchAngle[1], c.angle1 * PI * 0.005555555555555556) << c.input;
        EXPECT_EQ(f.hatchSpacingDefault[0], c.default0) << c.input;
        EXPECT_EQ(f.hatchSpacingDefault[1], c.default1) << c.input;
        EXPECT_EQ(f.hatchSpacingInUserUnits[0], c.userUnits0) << c.input;
        // A case without a warning must log no error of any kind; the others need only their own
        // text in the log.
        if (c.warning.empty())
            EXPECT_FALSE(Logged(*ctx, "<Error>")) << c.input;
        else
            EXPECT_TRUE(Logged(*ctx, c.warning)) << c.input;
    }
}

// The index counts from 0, so FT11,3 gives 2. A second parameter of 1 or 2 sets the pen flag; 0 or
// none clears it.
struct PatternChoiceCase {
    std::string input;
    int fillType;
    int index;
    int usesPens;
    float shading;
    bool refused;  // "Parameter is out of range."
};

TEST(HpglFillAttributes, FillTypeShadingAndPatterns)
{
    // DF: index 1 with pens used, shading 100.
    const std::vector<PatternChoiceCase> cases = {
        {"BP;FT10,50;", 10, 1, 1, 50.0f, false},
        {"BP;FT10,0;", 10, 1, 1, 0.0f, false},
        {"BP;FT10,100;", 10, 1, 1, 100.0f, false},
        {"BP;FT10,50;FT10,100.5;FT10,-1;", 10, 1, 1, 50.0f, false},
        {"BP;FT11,3,1;", 11, 2, 1, 100.0f, false},
        {"BP;FT11,1;", 11, 0, 0, 100.0f, false},
        {"BP;FT11,8;", 11, 7, 0, 100.0f, false},
        // 9 and up wrap onto 1 to 8.
        {"BP;FT11,9,0;", 11, 0, 0, 100.0f, false},
        {"BP;FT11,2147483647,2;", 11, 6, 1, 100.0f, false},
        {"BP;FT11;", 11, 1, 0, 100.0f, false},
        // Below 1 the command changes nothing.
        {"BP;FT11,0;", 1, 1, 1, 100.0f, true},
        {"BP;FT11,0.5,1;", 1, 1, 1, 100.0f, true},
        {"BP;FT11,-1e300;", 1, 1, 1, 100.0f, true},
        {"BP;FT11,3,1;FT11,-7;", 11, 2, 1, 100.0f, true},
    };
    for (const PatternChoiceCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        const HpglFillState& f = ctx->fill;
        EXPECT_EQ(f.fillType, c.fillType) << c.input;
        // The parameter less 1, modulo 8: 9 gives 8 % 8 = 0, and 2147483647 gives 2147483646 % 8 =
        // 6. A bare FT11 stays at index 1.
        EXPECT_EQ(f.fillPatternIndex, c.index) << c.input;
        EXPECT_EQ(f.fillPatternUsesPens, c.usesPens) << c.input;
        EXPECT_EQ(f.shadingLevel, c.shading) << c.input;
        // Checked both ways: FT11 below 1 must log the message, while FT10 with 100.5 or -1 keeps
        // the old 50 without it.
        EXPECT_EQ(Logged(*ctx, "Parameter is out of range."), c.refused) << c.input;
    }
}

// The gaps up to the first -1.
std::vector<double> Gaps(const HpglFillState& f)
{
    std::vector<double> gaps;
    for (double g : f.userFillGaps) {
        // Zero is a real gap, as in UF0,3, so only a negative value ends the list.
        if (g < 0)
            break;
        gaps.push_back(g);
    }
    return gaps;
}

// A list is taken whole or not at all: a negative gap, or gaps that are all zero, leave the
// earlier list standing, while a bare UF empties it. Values after the twentieth are dropped
// without spoiling the first twenty.
TEST(HpglFillAttributes, UserFillGaps)
{
    std::string twenty;
    std::vector<double> first20;
    for (int i = 1; i <= 20; ++i) {
        // The comma left at the end lets a case append a 21st value, or close with a semicolon and
        // still have twenty.
        twenty += std::to_string(i) + ",";
        first20.push_back(i);
    }
    const std::vector<std::pair<std::string, std::vector<double>>> cases = {
        {"UF1,2.5,3;", {1, 2.5, 3}},
        {"UF1,2;UF;", {}},
        {"UF1,2;UF1,-2;", {1, 2}},
        {"UF1,2;UF0,0;", {1, 2}},
        {"UF0,3;", {0, 3}},
        {"UF" + twenty + ";", first20},
        {"UF" + twenty + "21;", first20},
    };
    for (const auto& [input, gaps] : cases) {
        auto ctx = Interpreter(input);
        RunAll(*ctx);
        EXPECT_EQ(Gaps(ctx->fill), gaps) << input;
    }
}

// n values of v, comma-separated.
std::string Values(int n, int v)
{
    // The text ends in a comma, so callers can add further values directly.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::to_string(v) + ",";
    return text;
}

// The record is the RF index less 1, wrapped at 8: RF3 fills record 2 and RF9 record 0.
struct RasterCase {
    std::string input;
    int record;
    int defined;
    int width, height;
    int usesPens;
    std::vector<int> firstPixels;  // pixels 0 to 10
    std::string warning;           // empty: none at all
};

TEST(HpglFillAttributes, RasterFillDefinition)
{
    // Ten pixels are given and an eleventh checked, which shows that cells without a value become
    // 0.
    const std::vector<int> ten = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0};
    // Pen numbers wrap before they are stored, 17 to 1 and 18 to 2, and the pen flag looks at the
    // stored values: a lone 17 leaves it clear, a 3 sets it. Undefining a record clears only its
    // defined flag; size and pixels stay. Index -7 is tried against records 0 and 7 because (-7 -
    // 1) % 8 is 0, so wrapping without a range check would hit record 0.
    const std::vector<RasterCase> cases = {
        {"RF1,8,8," + Values(64, 1) + ";", 0, 1, 8, 8, 0, std::vector<int>(11, 1), ""},
        {"RF1,8,8,1,0,1,0,1,0,1,0,1,0;", 0, 1, 8, 8, 0, ten, ""},
        {"RF3,16,8,3,17,18;", 2, 1, 16, 8, 1, {3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"RF1,8,8,17;", 0, 1, 8, 8, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"RF9,64,32,1;", 0, 1, 64, 32, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        // Bad sizes leave the record undefined.
        {"RF1,8,8,1;RF1,10,8;", 0, 0, 8, 8, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Parameter is out of range."},
        {"RF1,8,12;", 0, 0, 0, 0, 0, std::vector<int>(11, 0), "Parameter is out of range."},
        {"RF1,8;", 0, 0, 0, 0, 0, std::vector<int>(11, 0), "Missing number of parameters."},
        {"RF1,8,8,1;RF1;", 0, 0, 8, 8, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"RF1,8,8,1;RF2,8,8,1;RF;", 1, 0, 8, 8, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, ""},
        // Indices below 1 change nothing.
        {"RF8,8,8,1;RF0,16,16,2;", 7, 1, 8, 8, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Parameter is out of range."},
        {"RF-7,8,8,2;", 0, 0, 0, 0, 0, std::vector<int>(11, 0), "Parameter is out of range."},
        {"RF8,8,8,1;RF-7,8,8,2;", 7, 1, 8, 8, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Parameter is out of range."},
        {"PM0;RF1,8,8,1;", 0, 0, 0, 0, 0, std::vector<int>(11, 0), "Illegal instruction for polygon mode."},
    };
    for (const RasterCase& c : cases) {
        auto ctx = Interpreter(c.input);
        RunAll(*ctx);
        const RasterFill& r = ctx->fill.rasterFills[c.record];
        EXPECT_EQ(r.defined, c.defined) << c.input;
        EXPECT_EQ(r.width, c.width) << c.input;
        EXPECT_EQ(r.height, c.height) << c.input;
        EXPECT_EQ(r.usesPens, c.usesPens) << c.input;
        // Copied into ints to match the expected vector's type.
        EXPECT_EQ(std::vector<int>(r.pixels.begin(), r.pixels.begin() + 11), c.firstPixels) << c.input;
        if (c.warning.empty())
            EXPECT_FALSE(Logged(*ctx, "<Error>")) << c.input;
        else
            EXPECT_TRUE(Logged(*ctx, c.warning)) << c.input;
    }
}

// A full pattern reads one value more and leaves the rest to the dispatcher.
TEST(HpglFillAttributes, RasterFillStopsAfterItsPixels)
{
    for (int side : {8, 64}) {
        const int count = side * side;
        // For side 8 this is 63 twos, then 3 as the 64th pixel; 4 is the one value read beyond the
        // pattern.
        auto ctx = Interpreter(std::to_string(side) + "," + std::to_string(side) + "," + Values(count - 1, 2) +
                               "3,4,5,6;");
        // The index comes first.
        hpgltest::SetText(*ctx, "1," + Rest(*ctx));
        // Called directly rather than through RunAll, which would go on past the command and
        // consume the text whose remainder is checked below.
        RasterFillDefinition(*ctx);
        const RasterFill& r = ctx->fill.rasterFills[0];
        EXPECT_EQ(r.defined, 1) << side;
        EXPECT_EQ(r.pixels[count - 1], 3) << side;
        EXPECT_EQ(r.usesPens, 1) << side;
        EXPECT_EQ(Rest(*ctx), "5,6;") << side;
    }
}

// x and y are the corner in whole plotter units; userX and userY are the parameters as given,
// neither rounded nor turned, though limited to 1e38 in size.
struct AnchorCase {
    std::string input;
    int x, y;
    int inUserUnits;
    double userX, userY;
};

TEST(HpglFillAttributes, AnchorCorner)
{
    // With SC0,10,0,10 on the 10280 by 5840 frame a user unit is 1028 by 584, so AC1,2 lands on
    // 1028,1168. RO90 then maps x,y to -y,x, giving -1168,1028. Huge values stop at 2^30 plotter
    // units.
    const std::vector<AnchorCase> cases = {
        // Plotter units as they are: RO does not turn them.
        {"BP;RO90;AC10,20;", 10, 20, 0, 10, 20},
        // Rounded half away from zero, as vertices are (it was truncated to 10, -20).
        {"BP;AC10.7,-20.7;", 11, -21, 0, 10.7, -20.7},
        // User units: scaled, then turned.
        {"BP;SC0,10,0,10;AC1,2;", 1028, 1168, 1, 1, 2},
        {"BP;RO90;SC0,10,0,10;AC1,2;", -1168, 1028, 1, 1, 2},
        // No corner: back to (0, 0); the user corner stays. A lone x changes nothing.
        {"BP;SC0,10,0,10;AC1,2;AC;", 0, 0, 0, 1, 2},
        {"BP;AC10,20;AC5;", 10, 20, 0, 10, 20},
        {"BP;AC1e300,-1e300;", 1073741824, -1073741824, 0, 1e38, -1e38},
    };
    for (const AnchorCase& c : cases) {
        auto ctx = Interpreter(c.input);
        // Starts from a phase other than 0, so the last check below cannot pass on an untouched
        // initial value.
        ctx->lineTypes.patternPhase = -0.5;
        RunAll(*ctx);
        const HpglFillState& f = ctx->fill;
        EXPECT_EQ(f.anchor.x, c.x) << c.input;
        EXPECT_EQ(f.anchor.y, c.y) << c.input;
        EXPECT_EQ(f.anchorInUserUnits, c.inUserUnits) << c.input;
        EXPECT_EQ(f.anchorUser.x, c.userX) << c.input;
        EXPECT_EQ(f.anchorUser.y, c.userY) << c.input;
        EXPECT_EQ(ctx->lineTypes.patternPhase, 0.0) << c.input;
    }
}

}  // namespace
