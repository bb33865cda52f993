// Arcs, circles and ticks: the chords they draw, the chord step and its
// bounds, the sweep bound, the three-point forms, the points they leave in
// the polygon buffer, and tick lengths and directions.

#include "plot/HpglArcs.h"
#include "plot/HpglPolygons.h"
#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::OpenPageRecords;
using hpgltest::RunAll;

constexpr char OUT_OF_RANGE[] = "Parameter is out of range.";

// The records of the open page without their boxes.
std::vector<std::string> Shapes(const HpglContext& ctx)
{
    std::vector<std::string> shapes;
    for (std::string record : OpenPageRecords(ctx)) {
        const std::size_t box = record.find(" box ");
        if (box != std::string::npos)
            record.erase(box);
        shapes.push_back(record);
    }
    return shapes;
}

// The vertices of the records that carry any, in order; a polyline that
// goes on from a full one loses the vertex it repeats.
std::vector<IntPoint> Vertices(const HpglContext& ctx)
{
    std::vector<IntPoint> points;
    int lastRecordVertices = 0;
    for (const std::string& shape : Shapes(ctx)) {
        std::istringstream words(shape);
        std::string word;
        words >> word;
        if (word != "polyline" && word != "points")
            continue;
        const bool continued = word == "polyline" && lastRecordVertices == PLOT_MAX_POLYLINE;
        lastRecordVertices = 0;
        while (words >> word) {
            IntPoint p;
            if (std::sscanf(word.c_str(), "%d,%d", &p.x, &p.y) != 2)
                continue;
            if (lastRecordVertices++ > 0 || !continued)
                points.push_back(p);
        }
    }
    return points;
}

std::string Text(const IntPoint& p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::unique_ptr<hpgltest::TestContext> Interpret(const std::string& input)
{
    auto ctx = Interpreter(input);
    RunAll(*ctx);
    return ctx;
}

struct ArcCase {
    std::string input;
    std::size_t vertices;  // of all records
    std::string first;
    std::string last;
    bool warns;            // "Parameter is out of range."
};

void ExpectArcs(const std::vector<ArcCase>& cases)
{
    for (const ArcCase& c : cases) {
        auto ctx = Interpret(c.input);
        const std::vector<IntPoint> v = Vertices(*ctx);
        EXPECT_EQ(v.size(), c.vertices) << c.input;
        if (v.empty())
            continue;
        EXPECT_EQ(Text(v.front()), c.first) << c.input;
        EXPECT_EQ(Text(v.back()), c.last) << c.input;
        EXPECT_EQ(Logged(*ctx, OUT_OF_RANGE), c.warns) << c.input;
    }
}

TEST(HpglArcs, CentreArcs)
{
    ExpectArcs({
        // Nineteen points counter-clockwise around (0, 100), the last a sliver.
        {"SP1;PA0,0;PD;AA0,100,90;PU;", 20, "0,0", "100,100", false},
        // A vertex rounds half away from zero: -100 stays -100 (it was written one above).
        {"SP1;PA0,0;PD;AA0,100,-90;PU;", 20, "0,0", "-100,100", false},
        // 36 steps of 10 degrees and at most one sliver, back on the start.
        {"SP1;PA0,0;PD;AA100,0,360,10;PU;", 38, "0,0", "0,0", false},
        // AR: the centre is an offset from the pen.
        {"SP1;PA500,500;PD;AR0,100,90;PU;", 20, "500,500", "600,600", false},
        // CT1: a deviation of 5 from a radius of 100 steps 2 acos(0.95), about 36.4 degrees.
        {"SP1;CT1;PA0,0;PD;AA100,0,90,5;PU;", 4, "0,0", "100,-100", false},
        // A zero sweep steps once, onto the start.
        {"SP1;PA0,0;PD;AA0,100,0;PU;", 2, "0,0", "0,0", false},
    });
    // The first chord of the CT1 arc turns by 36.4 degrees about (100, 0).
    auto ctx = Interpret("SP1;CT1;PA0,0;PD;AA100,0,90,5;PU;");
    const std::vector<IntPoint> v = Vertices(*ctx);
    ASSERT_EQ(v.size(), 4u);
    const double turned = std::atan2(-v[1].y, 100.0 - v[1].x) * 180 / 3.141592653589793;
    EXPECT_NEAR(turned, 2 * std::acos(0.95) * 180 / 3.141592653589793, 0.6);
}

TEST(HpglArcs, NothingIsDrawn)
{
    const std::vector<std::string> inputs = {
        "SP1;PA7,7;PD;AA7,7,90;PU;",          // the centre on the pen
        "SP1;PA7,7;PD;AA0,100,90,0;PU;",      // a chord angle of 0
        "SP1;CT1;PA7,7;PD;AA0,100,90,0;PU;",  // a deviation of 0
        "SP1;PA7,7;PD;AT50,50,100,0,0;PU;",
        "SP1;PA7,7;PD;AA0,100;PU;",           // too few parameters
        "SP1;PA7,7;PD;RT50,50,100;PU;",
    };
    for (const std::string& input : inputs) {
        auto ctx = Interpret(input);
        EXPECT_EQ(Shapes(*ctx), (std::vector<std::string>{"pen 1 0", "points 7,7"})) << input;
        EXPECT_EQ(ctx->motion.current.x, 7) << input;
        EXPECT_EQ(ctx->motion.current.y, 7) << input;
    }
    EXPECT_TRUE(Logged(*Interpret("AA0,100;"), "Missing number of parameters."));
    EXPECT_TRUE(Logged(*Interpret("AT1,2,3;"), "Missing number of parameters."));
}

TEST(HpglArcs, ZeroRadiusLeavesTheChordParameter)
{
    auto ctx = Interpreter("0,0,90,5;");
    ArcAbsolute(*ctx);
    EXPECT_EQ(hpgltest::Rest(*ctx), "5;");
    auto drawn = Interpreter("0,100,90,5;");
    ArcAbsolute(*drawn);
    EXPECT_EQ(hpgltest::Rest(*drawn), "");
}

TEST(HpglArcs, ThreePointArcs)
{
    ExpectArcs({
        // Clockwise over the top through (50, 50), around (50, 0).
        {"SP1;PA0,0;PD;AT50,50,100,0;PU;", 38, "0,0", "100,0", false},
        {"SP1;PA0,0;PD;RT50,50,100,0;PU;", 38, "0,0", "100,0", false},
        // In order on a line: straight to the end.
        {"SP1;PA0,0;PD;AT100,0,200,0;PU;", 2, "0,0", "200,0", false},
        {"SP1;PA0,0;PD;AT0,0,200,0;PU;", 2, "0,0", "200,0", false},
        {"SP1;PA0,0;PD;AT200,0,200,0;PU;", 2, "0,0", "200,0", false},
        // Back to the start: the full circle of diameter 100.
        {"SP1;PA0,0;PD;AT100,0,0,0;PU;", 74, "0,0", "0,0", false},
    });
    auto top = Interpret("SP1;PA0,0;PD;AT50,50,100,0;PU;");
    bool throughMiddle = false;
    for (const IntPoint& p : Vertices(*top)) {
        EXPECT_GE(p.y, 0);
        throughMiddle |= p.x == 50 && p.y == 50;
    }
    EXPECT_TRUE(throughMiddle);
    auto circle = Interpret("SP1;PA0,0;PD;AT100,0,0,0;PU;");
    bool throughFar = false;
    for (const IntPoint& p : Vertices(*circle)) {
        EXPECT_TRUE(p.x >= 0 && p.x <= 100 && p.y >= -50 && p.y <= 50) << Text(p);
        throughFar |= p.x == 100 && p.y == 0;
    }
    EXPECT_TRUE(throughFar);
}

TEST(HpglArcs, InfiniteRadiusIsTwoRays)
{
    auto down = Interpret("SP1;PA0,0;PD;AT200,0,100,0;PU;");
    EXPECT_EQ(Shapes(*down),
              (std::vector<std::string>{"pen 1 0", "polyline 0,0 200000,0", "polyline -199900,0 100,0"}));
    // Pen up: the pen ends on the end point, nothing drawn.
    auto up = Interpret("SP1;PA0,0;AT200,0,100,0;PD;PU;");
    EXPECT_EQ(Shapes(*up), (std::vector<std::string>{"pen 1 0", "points 100,0"}));
}

TEST(HpglArcs, AnisotropicScalingMakesAnEllipse)
{
    // 20 units a user unit across, 10 up: a radius of 10 spans 400 by 200.
    for (const std::string& input : {std::string("SC0,100,0,100;SP1;PA60,50;PD;AA50,50,360;PU;"),
                                     std::string("SC0,100,0,100;SP1;PA50,50;PD;CI10;PU;")}) {
        auto ctx = Interpret("IP0,0,2000,1000;" + input);
        int xmin = 1 << 30, xmax = -xmin, ymin = xmin, ymax = -xmin;
        for (const IntPoint& p : Vertices(*ctx)) {
            xmin = std::min(xmin, p.x);
            xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
        EXPECT_EQ(xmin, 800) << input;
        EXPECT_EQ(xmax, 1200) << input;
        EXPECT_EQ(ymin, 400) << input;
        EXPECT_EQ(ymax, 600) << input;
    }
}

TEST(HpglArcs, Circles)
{
    ExpectArcs({
        // Every 5 degrees from angle 0, the first point repeated.
        {"SP1;PA1000,1000;CI100;", 73, "1100,1000", "1100,1000", false},
        {"SP1;PA1000,1000;CI100,30;", 13, "1100,1000", "1100,1000", false},
        {"SP1;PA1000,1000;CI-100,90;", 5, "900,1000", "900,1000", false},
        // CT1: 2 acos(0.99), 16.3 degrees, 22 chords and a short one.
        {"SP1;CT1;PA1000,1000;CI100,1;", 24, "1100,1000", "1100,1000", false},
        {"SP1;CT1;CT;PA1000,1000;CI100,90;", 5, "1100,1000", "1100,1000", false},
    });
    // The pen comes back to the centre in its state.
    auto ctx = Interpret("SP1;PA1000,1000;PD;CI100,90;PD2000,1000;PU;");
    EXPECT_EQ(Shapes(*ctx), (std::vector<std::string>{"pen 1 0", "points 1000,1000", "polyline 1100,1000 1000,1100 900,1000 1000,900 1100,1000",
                                                      "polyline 1000,1000 2000,1000"}));
    for (const char* input : {"CI;", "CI0;", "CI1e-10;"}) {
        auto none = Interpret(std::string("SP1;PA5,5;") + input);
        EXPECT_EQ(Shapes(*none), (std::vector<std::string>{"pen 1 0"})) << input;
        EXPECT_EQ(Logged(*none, "Circle radius?"), std::string(input) == "CI;") << input;
    }
}

// Each bound at its limit and one past it.
TEST(HpglArcs, ChordStepAndSweepBounds)
{
    ExpectArcs({
        {"SP1;PA1000,1000;CI100,0.5;", 721, "1100,1000", "1100,1000", false},
        {"SP1;PA1000,1000;CI100,0.49;", 721, "1100,1000", "1100,1000", true},
        {"SP1;PA1000,1000;CI100,0;", 721, "1100,1000", "1100,1000", true},
        {"SP1;PA1000,1000;CI100,1e-300;", 721, "1100,1000", "1100,1000", true},
        {"SP1;PA1000,1000;CI100,180;", 3, "1100,1000", "1100,1000", false},
        {"SP1;PA1000,1000;CI100,180.01;", 3, "1100,1000", "1100,1000", true},
        {"SP1;PA1000,1000;CI100,-180;", 3, "1100,1000", "1100,1000", false},
        // A deviation beyond the diameter has no chord angle: 180 degrees.
        {"SP1;PA1000,1000;CT1;CI100,500;", 3, "1100,1000", "1100,1000", true},
        {"SP1;PA0,0;PD;AA0,100,90,0.5;PU;", 182, "0,0", "100,100", false},
        {"SP1;PA0,0;PD;AA0,100,90,0.4;PU;", 182, "0,0", "100,100", true},
        {"SP1;PA0,0;PD;AA0,100,90,1e-9;PU;", 182, "0,0", "100,100", true},
        {"SP1;PA0,0;PD;AA0,100,720;PU;", 146, "0,0", "0,0", false},
        {"SP1;PA0,0;PD;AA0,100,-720;PU;", 146, "0,0", "0,0", false},
    });
    // Past 720 degrees whole turns go: the same records, with the warning.
    const std::vector<std::pair<std::string, std::string>> same = {
        {"720.5", "360.5"}, {"1e9", "640"}, {"-1e9", "-640"},
        // An overflowed sweep is one turn.
        {std::string(400, '9'), "360"},
    };
    for (const auto& [past, within] : same) {
        auto bounded = Interpret("SP1;PA0,0;PD;AA0,100," + past + ";PU;");
        auto plain = Interpret("SP1;PA0,0;PD;AA0,100," + within + ";PU;");
        EXPECT_EQ(Shapes(*bounded), Shapes(*plain)) << past;
        EXPECT_TRUE(Logged(*bounded, OUT_OF_RANGE)) << past;
        EXPECT_FALSE(Logged(*plain, OUT_OF_RANGE)) << within;
    }
    // One warning for a command where two bounds act.
    auto both = Interpret("SP1;PA0,0;PD;AA0,100,1e9,1e-9;PU;");
    const std::string info = both->input.InfoText();
    EXPECT_EQ(info.find(OUT_OF_RANGE), info.rfind(OUT_OF_RANGE)) << info;
}

// PM0 as the polygon commands begin it: a part of one point, the pen position.
void StartPolygon(HpglContext& ctx)
{
    HpglPolygonState& p = ctx.polygon;
    p.polygon[0] = PolygonEntry{POLYGON_FROM_PM, 1, 0};
    p.polygon[1] = PolygonEntry{POLYGON_MOVE, static_cast<int>(ctx.motion.current.x),
                                static_cast<int>(ctx.motion.current.y)};
    p.polygonLast = 1;
    p.polygonPartStart = 0;
    ctx.motion.polygonMode = 1;
}

// The used entries as "flag:x,y".
std::vector<std::string> Buffer(const HpglContext& ctx)
{
    std::vector<std::string> entries;
    for (int i = 0; i <= ctx.polygon.polygonLast; ++i) {
        const PolygonEntry& e = ctx.polygon.polygon[i];
        entries.push_back(std::to_string(e.flag) + ":" + std::to_string(e.x) + "," + std::to_string(e.y));
    }
    return entries;
}

std::unique_ptr<hpgltest::TestContext> InPolygon(const std::string& before, const std::string& inside)
{
    auto ctx = Interpret(before);
    StartPolygon(*ctx);
    hpgltest::SetText(*ctx, inside);
    RunAll(*ctx);
    return ctx;
}

TEST(HpglArcs, ArcsInPolygonModeFillTheBuffer)
{
    // The buffer and the page both round half away from zero (the buffer truncated, the page rounded half up).
    auto page = Interpret("SP1;PA0,0;PD;AA0,100,-90;PU;");
    const std::vector<IntPoint> drawn = Vertices(*page);
    ASSERT_EQ(drawn.size(), 20u);
    EXPECT_EQ(Text(drawn[1]), "-9,0");
    EXPECT_EQ(Text(drawn[17]), "-100,91");
    EXPECT_EQ(Text(drawn[18]), "-100,100");
    EXPECT_EQ(Text(drawn[19]), "-100,100");
    auto ctx = InPolygon("SP1;PA0,0;", "PD;AA0,100,-90;");
    const std::vector<std::string> buffer = Buffer(*ctx);
    ASSERT_EQ(buffer.size(), 21u);
    EXPECT_EQ(buffer[0], "1:20,0");
    EXPECT_EQ(buffer[1], "16:0,0");
    EXPECT_EQ(buffer[2], "32:-9,0");
    EXPECT_EQ(buffer[18], "32:-100,91");
    EXPECT_EQ(buffer[19], "32:-100,100");
    EXPECT_EQ(buffer[20], "32:-100,100");
    EXPECT_EQ(Shapes(*ctx), (std::vector<std::string>{"pen 1 0"}));
    EXPECT_EQ(ctx->motion.current.x, -100);
    EXPECT_EQ(ctx->motion.current.y, 100);

    // Pen up, the arc's points are moves; the rays of an infinite radius
    // lift the pen between them.
    auto up = InPolygon("SP1;PA0,0;", "AA0,100,90,45;");
    EXPECT_EQ(Buffer(*up), (std::vector<std::string>{"1:3,0", "16:0,0", "16:71,29", "16:100,100"}));
    auto rays = InPolygon("SP1;PA0,0;", "PD;AT200,0,100,0;");
    EXPECT_EQ(Buffer(*rays),
              (std::vector<std::string>{"1:4,0", "16:0,0", "32:200000,0", "16:-199900,0", "32:100,0"}));
    auto straight = InPolygon("SP1;PA0,0;", "PD;RT100,0,200,0;");
    EXPECT_EQ(Buffer(*straight), (std::vector<std::string>{"1:2,0", "16:0,0", "32:200,0"}));
}

TEST(HpglArcs, CircleInPolygonModeIsAPartOfItsOwn)
{
    // The open part is closed (its closing edge drawn, the pen was down), the
    // circle goes around the pen's place before that, and a part of one point
    // follows it.
    auto ctx = InPolygon("SP1;PA1000,1000;", "PD1100,1000;CI50,90;");
    EXPECT_EQ(Buffer(*ctx), (std::vector<std::string>{
                                "1:3,0", "16:1000,1000", "32:1100,1000", "1:1000,1000",      // the closed part
                                "0:5,0", "16:1150,1000", "32:1100,1050", "32:1050,1000",    // the circle
                                "32:1100,950", "32:1150,1000", "0:1,0", "16:1150,1000"}));  // the next part
    EXPECT_EQ(ctx->polygon.polygonPartStart, 10);
    EXPECT_EQ(ctx->motion.penDown, 1);
    EXPECT_EQ(ctx->motion.current.x, 1100);
    EXPECT_EQ(Shapes(*ctx), (std::vector<std::string>{"pen 1 0"}));

    // Pen up: a path left open gets a closing move; a lone point is removed.
    auto open = InPolygon("SP1;PA1000,1000;", "PD1100,1000;PU;CI50,180;");
    EXPECT_EQ(Buffer(*open), (std::vector<std::string>{"1:3,0", "16:1000,1000", "32:1100,1000", "16:1000,1000",
                                                       "0:3,0", "16:1150,1000", "32:1050,1000", "32:1150,1000",
                                                       "0:1,0", "16:1150,1000"}));
    EXPECT_EQ(open->motion.penDown, 0);
    auto lone = InPolygon("SP1;PA1000,1000;", "CI50,180;");
    EXPECT_EQ(Buffer(*lone), (std::vector<std::string>{"1:3,0", "16:1050,1000", "32:950,1000", "32:1050,1000", "0:1,0",
                                                       "16:1050,1000"}));
}

TEST(HpglArcs, FullBufferDropsCirclePoints)
{
    auto ctx = Interpret("SP1;PA1000,1000;");
    StartPolygon(*ctx);
    // A part ending on its first point two entries short of the last a point may take.
    const int last = POLYGON_LAST_POINT - 1;
    ctx->polygon.polygon[0].x = last;
    ctx->polygon.polygonLast = last;
    ctx->polygon.polygon[last] = PolygonEntry{POLYGON_DRAW, 1000, 1000};
    hpgltest::SetText(*ctx, "CI50,90;");
    RunAll(*ctx);
    // An empty part opens; the circle's points do not fit; the one-point part does.
    std::vector<std::string> buffer = Buffer(*ctx);
    ASSERT_EQ(buffer.size(), static_cast<std::size_t>(HPGL_POLYGON_ENTRIES));
    EXPECT_EQ(buffer[last + 1], "0:0,0");
    EXPECT_EQ(buffer[last + 2], "0:1,0");
    EXPECT_EQ(buffer[last + 3], "16:1050,1000");
    // The next circles remove that lone point and find no room.
    hpgltest::SetText(*ctx, "CI50,90;CI50,90;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->polygon.polygonLast, HPGL_POLYGON_ENTRIES - 2);
    EXPECT_EQ(ctx->polygon.polygon[HPGL_POLYGON_ENTRIES - 2].x, 0);
}

TEST(HpglArcs, ChordToleranceMode)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"CT1;", 1}, {"CT5;", 1}, {"CT-1;", 1}, {"CT1;CT0;", 0}, {"CT1;CT;", 0}, {"CT1;DF;", 0}, {"CT1;IN;", 0},
    };
    for (const auto& [input, mode] : cases)
        EXPECT_EQ(Interpret(input)->ticks.chordToleranceMode, mode) << input;
}

TEST(HpglTicks, TickLengths)
{
    struct Case {
        std::string input;
        double above, below;
        bool warns;
    };
    const std::vector<Case> cases = {
        {"TL2,1;", 0.02, 0.01, false},
        {"TL2;", 0.02, 0.0, false},
        {"TL2,1;TL;", 0.005, 0.005, false},
        {"TL100,-100;", 1.0, -1.0, false},
        {"TL2,1;TL150;", 0.02, 0.01, true},
        {"TL2,1;TL0,-100.5;", 0.02, 0.01, true},
        {"TL2,1;DF;", 0.005, 0.005, false},
    };
    for (const Case& c : cases) {
        auto ctx = Interpret(c.input);
        EXPECT_DOUBLE_EQ(ctx->ticks.tickLengths[0], c.above) << c.input;
        EXPECT_DOUBLE_EQ(ctx->ticks.tickLengths[1], c.below) << c.input;
        EXPECT_EQ(Logged(*ctx, OUT_OF_RANGE), c.warns) << c.input;
    }
}

TEST(HpglTicks, TicksFollowTheRotation)
{
    // BP's P1-P2 is 10280 by 5840: an X tick of TL2,1 runs 116.8 up and 58.4
    // down, a Y tick 205.6 right and 102.8 left, both turned with RO (and
    // vertices rounded half away from zero, so every turn mirrors the first:
    // they were rounded half up, which moved -3000 to -2999).
    struct Case {
        std::string rotation;
        std::string tick;
        std::string record;
    };
    const std::vector<Case> cases = {
        {"", "XT;", "polyline 3000,3117 3000,3000 3000,2942"},
        {"", "YT;", "polyline 3206,3000 3000,3000 2897,3000"},
        {"RO90;", "XT;", "polyline -3117,3000 -3000,3000 -2942,3000"},
        {"RO90;", "YT;", "polyline -3000,3206 -3000,3000 -3000,2897"},
        {"RO180;", "XT;", "polyline -3000,-3117 -3000,-3000 -3000,-2942"},
        {"RO180;", "YT;", "polyline -3206,-3000 -3000,-3000 -2897,-3000"},
        {"RO270;", "XT;", "polyline 3117,-3000 3000,-3000 2942,-3000"},
        {"RO270;", "YT;", "polyline 3000,-3206 3000,-3000 3000,-2897"},
    };
    for (const Case& c : cases) {
        auto ctx = Interpret("BP;SP1;TL2,1;" + c.rotation + "PA3000,3000;" + c.tick);
        EXPECT_EQ(Shapes(*ctx).back(), c.record) << c.rotation << c.tick;
    }
}

TEST(HpglTicks, TicksLeaveThePenAsItWas)
{
    auto ctx = Interpret("IN;SP1;TL2,1;PA1000,1000;PD2000,1000;XT;PD3000,1000;PU;");
    EXPECT_EQ(Shapes(*ctx), (std::vector<std::string>{"pen 1 0", "polyline 1000,1000 2000,1000",
                                                      "polyline 2000,1117 2000,1000 2000,942",
                                                      "polyline 2000,1000 3000,1000"}));
    for (const char* command : {"TL2;", "XT;", "YT;"}) {
        auto refused = InPolygon("TL3,4;", command);
        EXPECT_TRUE(Logged(*refused, "Illegal instruction for polygon mode.")) << command;
        EXPECT_DOUBLE_EQ(refused->ticks.tickLengths[0], 0.03) << command;
        EXPECT_EQ(Shapes(*refused), std::vector<std::string>{}) << command;
    }
}

}  // namespace
