// The fill algorithm on polygons put straight into the buffer: solid and
// hatch spacing through the anchor, the crossing rules at vertices, the two
// fill methods, user gaps, shading and raster dots with their pen words, what
// a fill leaves unchanged, and each bound at its limit and one past it.

#include "plot/HpglFills.h"
#include "plot/HpglPolygons.h"
#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace hpgltest;

constexpr double PI = 3.141592653589793;
const char* const BOUND_WARNING = "Parameter is out of range.";

// HP-GL/2, pen 1 of 0.35 mm selected, the pen up at (0, 0).
std::unique_ptr<TestContext> Plotter()
{
    auto ctx = Interpreter("BP;SP1;PA0,0;");
    RunAll(*ctx);
    return ctx;
}

using Outline = std::vector<IntPoint>;

// The parts as polygon mode leaves them: a move to the first point, draws to
// the others, and a closing copy of the first point.
void SetPolygon(HpglContext& ctx, const std::vector<Outline>& parts)
{
    auto& buffer = ctx.polygon.polygon;
    int at = 0;
    buffer[0].flag = POLYGON_FROM_PM;
    for (const Outline& part : parts) {
        PolygonEntry& header = buffer[at];
        if (at > 0)
            header.flag = 0;
        header.x = 0;
        for (std::size_t i = 0; i < part.size(); ++i) {
            buffer[++at] = PolygonEntry{i == 0 ? POLYGON_MOVE : POLYGON_DRAW, part[i].x, part[i].y};
            ++header.x;
        }
        if (part.front().x != part.back().x || part.front().y != part.back().y) {
            buffer[++at] = PolygonEntry{POLYGON_CLOSING, part.front().x, part.front().y};
            ++header.x;
        }
        ++at;
    }
    buffer[at] = PolygonEntry{POLYGON_END, 0, 0};
}

// The buffer as RA leaves it.
void SetRectangle(HpglContext& ctx, int x0, int y0, int x1, int y1)
{
    auto& buffer = ctx.polygon.polygon;
    buffer[0] = PolygonEntry{POLYGON_SHAPE, 5, 0};
    const IntPoint corners[5] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    for (int i = 0; i < 5; ++i)
        buffer[1 + i] = PolygonEntry{POLYGON_SHAPE, corners[i].x, corners[i].y};
    buffer[6] = PolygonEntry{POLYGON_END, 0, 0};
}

Outline Square(int x0, int y0, int x1, int y1, bool counterClockwise)
{
    if (counterClockwise)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

void Hatch(HpglContext& ctx, double spacing, double degrees = 0.0)
{
    ctx.fill.fillType = 3;
    ctx.fill.hatchSpacing[0] = spacing;
    ctx.fill.hatchAngle[0] = degrees * PI / 180;
}

// The records the fill added after those of the set-up, boxes left out.
std::vector<std::string> FillRecords(const HpglContext& ctx, std::size_t before)
{
    std::vector<std::string> lines = OpenPageRecords(ctx);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())));
    for (std::string& line : lines) {
        const std::size_t box = line.find(" box ");
        if (box != std::string::npos)
            line.erase(box);
    }
    return lines;
}

// Fills and gives the records it added.
std::vector<std::string> Filled(HpglContext& ctx, FillWork* work = nullptr)
{
    const std::size_t before = OpenPageRecords(ctx).size();
    FillWork own;
    FillPolygon(ctx, false, work ? *work : own);
    return FillRecords(ctx, before);
}

std::string Horizontal(int x0, int x1, int y)
{
    return "polyline " + std::to_string(x0) + "," + std::to_string(y) + " " + std::to_string(x1) + "," +
           std::to_string(y);
}

// The spans of the records that lie on the scan line y.
std::vector<std::string> SpansAt(const std::vector<std::string>& records, int y)
{
    std::vector<std::string> spans;
    const std::string suffix = "," + std::to_string(y);
    for (const std::string& r : records) {
        if (r.rfind("polyline ", 0) != 0)
            continue;
        const std::size_t gap = r.find(' ', 9);
        const std::string first = r.substr(9, gap - 9);
        if (first.size() > suffix.size() && first.compare(first.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            r.size() > suffix.size() && r.compare(r.size() - suffix.size(), suffix.size(), suffix) == 0)
            spans.push_back(r);
    }
    return spans;
}

TEST(HpglFills, SolidLinesRunThroughTheAnchor)
{
    struct Case {
        int anchorY;
        std::vector<int> ys;
    };
    const std::vector<Case> cases = {
        // 26.4 units per mm of the 0.35 mm pen: 9.24 apart.
        {0, {0, 9, 18, 28, 37, 46, 55, 65, 74, 83, 92}},
        {5, {5, 14, 23, 33, 42, 51, 60, 70, 79, 88, 97}},
        // From a line below the rectangle, which crosses nothing.
        {-5, {4, 13, 23, 32, 41, 50, 60, 69, 78, 87, 97}},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        ctx->fill.anchor = IntPoint{0, c.anchorY};
        SetRectangle(*ctx, 0, 0, 100, 100);
        std::vector<std::string> want;
        for (int y : c.ys)
            want.push_back(Horizontal(0, 100, y));
        EXPECT_EQ(Filled(*ctx), want) << "anchor y " << c.anchorY;
    }
}

TEST(HpglFills, HatchAt45DegreesIsOneRecordPerSpanTenApart)
{
    auto ctx = Plotter();
    Hatch(*ctx, 10, 45);
    SetRectangle(*ctx, 0, 0, 100, 100);
    const std::vector<std::string> records = Filled(*ctx);
    // v = (y - x) / sqrt 2 runs from -70.7 to 70.7: the lines -70 to 70, the middle one corner to corner.
    ASSERT_EQ(records.size(), 15u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(records[i].c_str(), "polyline %d,%d %d,%d", &x0, &y0, &x1, &y1), 4) << records[i];
        EXPECT_EQ(std::count(records[i].begin(), records[i].end(), ','), 2) << records[i];
        EXPECT_NEAR(x1 - x0, y1 - y0, 1) << records[i];
        const double v = (y0 - x0) / std::sqrt(2.0);
        EXPECT_NEAR(v, -70.0 + 10.0 * static_cast<double>(i), 1.0) << records[i];
    }
    EXPECT_EQ(records[7], "polyline 0,0 100,100");
}

TEST(HpglFills, VertexOnTheScanLineCrossesOnlyWhereTheOutlinePasses)
{
    struct Case {
        const char* name;
        Outline outline;
        int y;
        std::vector<std::string> spans;
    };
    const Outline w = {{0, 0}, {100, 0}, {100, 100}, {50, 50}, {0, 100}};
    const Outline diamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
    const std::vector<Case> cases = {
        {"w: bottom edge", w, 0, {Horizontal(0, 100, 0)}},
        {"w: below the notch", w, 25, {Horizontal(0, 100, 25)}},
        {"w: touching the notch", w, 50, {Horizontal(0, 100, 50)}},
        {"w: through the notch", w, 75, {Horizontal(0, 25, 75), Horizontal(75, 100, 75)}},
        {"w: touching the tips", w, 100, {}},
        {"diamond: touching the bottom", diamond, 0, {}},
        {"diamond: passing the sides", diamond, 50, {Horizontal(0, 100, 50)}},
        {"diamond: touching the top", diamond, 100, {}},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        Hatch(*ctx, 25);
        SetPolygon(*ctx, {c.outline});
        EXPECT_EQ(SpansAt(Filled(*ctx), c.y), c.spans) << c.name;
    }
}

TEST(HpglFills, SquareWithAHoleByMethodAndOrientation)
{
    const std::vector<std::string> ring = {Horizontal(0, 25, 50), Horizontal(75, 100, 50)};
    const std::vector<std::string> all = {Horizontal(0, 25, 50), Horizontal(25, 75, 50), Horizontal(75, 100, 50)};
    struct Case {
        bool outerCcw;
        bool holeCcw;
        const char* method;  // FP's parameter
        std::vector<std::string> spans;
    };
    const std::vector<Case> cases = {
        {true, false, "0", ring}, {true, true, "0", ring},  {false, true, "", ring}, {false, false, "", ring},
        {true, false, "1", ring}, {false, true, "1", ring}, {true, true, "1", all},  {false, false, "1", all},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        Hatch(*ctx, 10);
        SetPolygon(*ctx, {Square(0, 0, 100, 100, c.outerCcw), Square(25, 25, 75, 75, c.holeCcw)});
        SetText(*ctx, c.method);
        const std::size_t before = OpenPageRecords(*ctx).size();
        FillPolygon(*ctx, true);
        const std::vector<std::string> records = FillRecords(*ctx, before);
        const std::string name = std::string(c.outerCcw ? "ccw" : "cw") + " outer, " + (c.holeCcw ? "ccw" : "cw") +
                                 " hole, method '" + c.method + "'";
        EXPECT_EQ(SpansAt(records, 50), c.spans) << name;
        EXPECT_EQ(SpansAt(records, 10), std::vector<std::string>{Horizontal(0, 100, 10)}) << name;
        EXPECT_EQ(Rest(*ctx), "") << name;
    }
    // HP-GL/1 reads no method: the 1 stays for the dispatcher, and the fill is even-odd.
    auto ctx = Interpreter("IN;SP1;");
    RunAll(*ctx);
    Hatch(*ctx, 10);
    SetPolygon(*ctx, {Square(0, 0, 100, 100, true), Square(25, 25, 75, 75, true)});
    SetText(*ctx, "1;");
    const std::size_t before = OpenPageRecords(*ctx).size();
    FillPolygon(*ctx, true);
    EXPECT_EQ(SpansAt(FillRecords(*ctx, before), 50), ring);
    EXPECT_EQ(Rest(*ctx), "1;");
}

TEST(HpglFills, CombFillsEverySpanOfAScanLine)
{
    // 450 teeth: 900 crossings on each scan line through them.
    Outline comb = {{0, 0}};
    for (int i = 0; i < 450; ++i) {
        comb.push_back({20 * i, 1000});
        comb.push_back({20 * i + 10, 1000});
        comb.push_back({20 * i + 10, 10});
        comb.push_back({20 * i + 20, 10});
    }
    comb.push_back({9000, 0});
    auto ctx = Plotter();
    Hatch(*ctx, 100);
    SetPolygon(*ctx, {comb});
    const std::vector<std::string> records = Filled(*ctx);
    for (int y = 100; y <= 900; y += 100) {
        std::vector<std::string> want;
        for (int i = 0; i < 450; ++i)
            want.push_back(Horizontal(20 * i, 20 * i + 10, y));
        EXPECT_EQ(SpansAt(records, y), want) << "y " << y;
    }
}

TEST(HpglFills, UserGapsRepeatTheirDistances)
{
    auto ctx = Plotter();
    ctx->fill.fillType = 5;
    ctx->fill.hatchSpacing[0] = 40;  // one cycle: the gaps 1 and 3 are 10 and 30 units
    ctx->fill.userFillGaps[0] = 1;
    ctx->fill.userFillGaps[1] = 3;
    ctx->fill.userFillGaps[2] = -1;
    SetRectangle(*ctx, 0, 0, 100, 100);
    std::vector<std::string> want;
    for (int y : {0, 10, 40, 50, 80, 90})
        want.push_back(Horizontal(0, 100, y));
    EXPECT_EQ(Filled(*ctx), want);
}

TEST(HpglFills, ShadingLevels)
{
    struct Case {
        int fillType;
        float level;
        std::vector<std::string> records;  // the first ones and the last
        std::size_t count;
        int fillTypeAfter;
    };
    const std::string dots = "points 16,0 32,0 48,0 64,0 80,0 96,0 8,8 24,8";
    std::vector<std::string> lines8 = {"pen 1 2001"};
    for (int y = 0; y <= 96; y += 8)
        lines8.push_back(Horizontal(0, 100, y));
    lines8.push_back("pen 1 3500");
    const std::vector<Case> cases = {
        {10, 4.9f, {}, 0, 10},
        {10, 3.0f, {}, 0, 10},
        // Level 4: alternate grid points, with the dot pen before and the pen's own width after.
        {10, 50.0f, {"pen 1 2001", "", "pen 1 3500"}, 3, 10},
        // 95 %: solid, 40 units per mm of pen apart, and the type becomes 2.
        {10, 95.0f, {Horizontal(0, 100, 0), Horizontal(0, 100, 14)}, 8, 2},
        // FT 5 without a user list: shading lines 8 apart.
        {5, 50.0f, lines8, lines8.size(), 5},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        ctx->fill.fillType = c.fillType;
        ctx->fill.shadingLevel = c.level;
        SetRectangle(*ctx, 0, 0, 100, 100);
        const std::vector<std::string> records = Filled(*ctx);
        const std::string name = "FT" + std::to_string(c.fillType) + " at " + std::to_string(c.level);
        ASSERT_EQ(records.size(), c.count) << name;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            if (!c.records[i].empty()) {
                EXPECT_EQ(records[i], c.records[i]) << name;
            }
        }
        EXPECT_EQ(ctx->fill.fillType, c.fillTypeAfter) << name;
        if (c.level == 50.0f && c.fillType == 10) {
            EXPECT_EQ(records[1].rfind(dots, 0), 0u) << records[1];
            EXPECT_EQ(std::count(records[1].begin(), records[1].end(), ','), 78);
        }
    }
    // Level 0 (5 to 14.9 %): two dots of sixteen.
    auto ctx = Plotter();
    ctx->fill.fillType = 10;
    ctx->fill.shadingLevel = 5.0f;
    SetRectangle(*ctx, 0, 0, 160, 160);
    const std::vector<std::string> records = Filled(*ctx);
    ASSERT_EQ(records.size(), 3u);
    // Grid points strictly inside: columns 1 to 19 by rows 0 to 20; rows 0, 4, ... take
    // columns 0 mod 4, rows 2, 6, ... columns 2 mod 4.
    EXPECT_EQ(std::count(records[1].begin(), records[1].end(), ','), 6 * 4 + 5 * 5);
}

TEST(HpglFills, RasterPatternDotsAndTheirPens)
{
    struct Case {
        const char* name;
        bool defined;
        int cell;
        uint8_t penOption;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        // A cell of pen 3: that pen selected for the dot, whatever the option.
        {"pen 3, option set", true, 3, 1, {"pen 1 2001", "pen 3 2001", "points 64,56", "pen 1 3500"}},
        {"pen 3, option clear", true, 3, 0, {"pen 1 2001", "pen 3 2001", "points 64,56", "pen 1 3500"}},
        // Cells of 1: the current pen with the option, pen 1 from the cell without it.
        {"cells of 1, option set", true, 1, 1, {"pen 1 2001", "points 64,56", "pen 1 3500"}},
        {"cells of 1, option clear", true, 1, 0, {"pen 1 2001", "pen 1 2001", "points 64,56", "pen 1 3500"}},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        ctx->fill.fillType = 11;
        ctx->fill.fillPatternIndex = 2;
        ctx->fill.fillPatternUsesPens = c.penOption;
        RasterFill& pattern = ctx->fill.rasterFills[2];
        pattern.defined = c.defined;
        pattern.width = 8;
        pattern.height = 8;
        pattern.usesPens = c.cell > 1;
        pattern.pixels[0] = static_cast<uint8_t>(c.cell);  // top left: column 0, grid row 7 of 8
        SetRectangle(*ctx, 0, 0, 100, 100);
        EXPECT_EQ(Filled(*ctx), c.records) << c.name;
    }
    // An undefined pattern: solid lines 8 apart between the same pen words.
    for (int index : {2, -3}) {
        auto ctx = Plotter();
        ctx->fill.fillType = 11;
        ctx->fill.fillPatternIndex = index;
        ctx->lineTypes.lineType = 0;
        SetRectangle(*ctx, 0, 0, 100, 100);
        const std::vector<std::string> records = Filled(*ctx);
        ASSERT_EQ(records.size(), 15u) << index;
        EXPECT_EQ(records.front(), "pen 1 2001");
        EXPECT_EQ(records[1], Horizontal(0, 100, 0));
        EXPECT_EQ(records[13], Horizontal(0, 100, 96));
        EXPECT_EQ(records.back(), "pen 1 3500");
        EXPECT_EQ(ctx->lineTypes.lineType, 0);
    }
}

TEST(HpglFills, WhatAFillLeavesAsItWas)
{
    struct Case {
        const char* name;
        int pen;
        float level;  // FT 10's, or 0 for FT 3
        bool draws;
    };
    const std::vector<Case> cases = {
        {"shading under 5 %", 1, 3.0f, false},
        {"pen 0", 0, 0.0f, false},
        {"hatching", 1, 0.0f, true},
        {"shading", 1, 50.0f, true},
    };
    for (const Case& c : cases) {
        for (uint8_t penDown : {0, 1}) {
            auto ctx = Plotter();
            ctx->pens.currentPen = c.pen;
            if (c.level > 0) {
                ctx->fill.fillType = 10;
                ctx->fill.shadingLevel = c.level;
            } else {
                Hatch(*ctx, 10);
            }
            SetRectangle(*ctx, 0, 0, 100, 100);
            ctx->lineTypes.lineType = 2;
            ctx->lineTypes.patternPhase = -0.25;
            ctx->motion.current = HpglPoint{30.5, 40.25};
            ctx->motion.penDown = penDown;
            const std::string name = std::string(c.name) + (penDown ? ", pen down" : ", pen up");
            const std::size_t before = OpenPageRecords(*ctx).size();
            FillPolygon(*ctx, false);
            EXPECT_EQ(ctx->lineTypes.lineType, 2) << name;
            EXPECT_EQ(ctx->motion.current.x, 30.5) << name;
            EXPECT_EQ(ctx->motion.current.y, 40.25) << name;
            EXPECT_EQ(ctx->motion.penDown, penDown) << name;
            EXPECT_EQ(ctx->pens.currentPen, c.pen) << name;
            if (!penDown && c.pen != 0) {
                EXPECT_EQ(ctx->lineTypes.patternPhase, 0.0) << name;  // the pen-up commit starts it afresh
                EXPECT_EQ(OpenPageRecords(*ctx).size() > before, c.draws) << name;
            }
        }
    }
}

TEST(HpglFills, PatternPhaseFollowsTheAnchor)
{
    // Lines of 4 units' pattern (0.1 mm absolute): the phase of a span starting at u is frac(u / 4) - 1,
    // half a pattern back on every other line.
    struct Case {
        double u;
        bool oddLine;
        double phase;
    };
    const std::vector<Case> cases = {
        {0, false, -1.0}, {1, false, -0.75}, {3, true, -0.75}, {1, true, -0.25}, {-1, false, -0.25},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(HatchPatternPhase(4.0, c.u, c.oddLine), c.phase) << c.u;
    // A pattern of no length, as over a zero diagonal: no phase.
    EXPECT_EQ(HatchPatternPhase(0.0, 5.0, false), 0.0);
    EXPECT_EQ(HatchPatternPhase(0.0, 0.0, true), 0.0);
}

// The fill's work, its spacing and pitch, and whether a bound warned.
struct BoundRun {
    FillWork work;
    bool warned = false;
    int64_t words = 0;
};

// The bounds act only on fills far larger than the hard-clip limits let show.
void WidenHardClip(HpglContext& ctx)
{
    ctx.window.hardClip = Box2i{-PLOT_COORDINATE_LIMIT, PLOT_COORDINATE_LIMIT, -PLOT_COORDINATE_LIMIT,
                                PLOT_COORDINATE_LIMIT};
}

// Fills of scan lines at angle 0 past a hard clip widened to the coordinate
// bound, beside a window that every scan line crosses: each span is found, and
// left out as it lies wholly beside the window, so only the work is left.
BoundRun RunFar(HpglContext& ctx)
{
    WidenHardClip(ctx);
    ctx.window.inputWindowOn = 1;
    ctx.window.inputWindow = Box2i{-100, -90, -PLOT_COORDINATE_LIMIT, PLOT_COORDINATE_LIMIT};
    BoundRun run;
    const int64_t before = hpgltest::OpenPageWalkedSize(ctx);
    FillPolygon(ctx, false, run.work);
    run.words = hpgltest::OpenPageWalkedSize(ctx) - before;
    run.warned = Logged(ctx, BOUND_WARNING);
    return run;
}

TEST(HpglFills, ScanLinesAtTheBoundAndOnePast)
{
    constexpr int LIMIT = 1 << 20;
    for (int extra : {0, 1}) {
        auto ctx = Plotter();
        Hatch(*ctx, 1);
        SetRectangle(*ctx, 0, 0, 10, LIMIT - 1 + extra);
        const BoundRun run = RunFar(*ctx);
        EXPECT_LE(run.work.scanLines, LIMIT) << extra;
        EXPECT_EQ(run.warned, extra == 1) << extra;
        if (extra == 0) {
            EXPECT_EQ(run.work.scanLines, LIMIT);
            EXPECT_EQ(run.work.spacing, 1.0);
        } else {
            EXPECT_GT(run.work.spacing, 1.0);
            EXPECT_GT(run.work.scanLines, LIMIT - 100);
        }
        EXPECT_EQ(run.words, 0);
    }
}

TEST(HpglFills, SpansAtTheBoundAndOnePast)
{
    constexpr int LINES = 1 << 20;
    for (bool past : {false, true}) {
        auto ctx = Plotter();
        Hatch(*ctx, 1);
        // Two columns: two spans on each of 2^20 scan lines; a third part adds two more.
        std::vector<Outline> parts = {Square(0, 0, 10, LINES - 1, true), Square(20, 0, 30, LINES - 1, true)};
        if (past)
            parts.push_back(Square(40, 0, 50, 1, true));
        SetPolygon(*ctx, parts);
        const BoundRun run = RunFar(*ctx);
        EXPECT_EQ(run.work.spans, 2 * LINES) << past;
        EXPECT_EQ(run.warned, past) << past;
        // Past the bound the fill stops at the first span of the last scan line.
        EXPECT_EQ(run.work.scanLines, LINES) << past;
    }
}

TEST(HpglFills, GridPointsAtTheBoundAndOnePast)
{
    // 2048 by 4096 grid points is the bound; one column more doubles the pitch.
    // The grid counts where it can show, so the hard clip is widened and the
    // box is all visible; a pattern without dots keeps the page small.
    for (int extra : {0, 1}) {
        auto ctx = Plotter();
        WidenHardClip(*ctx);
        ctx->fill.fillType = 11;
        ctx->fill.fillPatternIndex = 0;
        RasterFill& empty = ctx->fill.rasterFills[0];
        empty.defined = 1;
        empty.width = 8;
        empty.height = 8;
        SetRectangle(*ctx, 0, 0, 8 * (2047 + extra), 8 * 4095);
        BoundRun run;
        const int64_t before = hpgltest::OpenPageWalkedSize(*ctx);
        FillPolygon(*ctx, false, run.work);
        run.words = hpgltest::OpenPageWalkedSize(*ctx) - before;
        run.warned = Logged(*ctx, BOUND_WARNING);
        EXPECT_EQ(run.warned, extra == 1) << extra;
        EXPECT_EQ(run.work.gridPitch, extra == 0 ? 8.0 : 16.0) << extra;
        EXPECT_LE(run.work.gridPoints, 1 << 23) << extra;
        if (extra == 0) {
            EXPECT_EQ(run.work.gridPoints, 2046 * 4096);
        }
        // The pen words stay; the pattern has no dot.
        EXPECT_EQ(run.words, 4) << extra;
    }
}

TEST(HpglFills, SpacingsThatCannotAdvanceCountAsOneUnit)
{
    struct Case {
        const char* name;
        double spacing;
        bool userUnits;
        double factor;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"exactly 1", 1.0, false, 0.0, false},
        {"zero", 0.0, false, 0.0, true},
        {"negative", -5.0, false, 0.0, true},
        {"a quarter", 0.25, false, 0.0, true},
        {"NaN", std::nan(""), false, 0.0, true},
        {"infinite", INFINITY, false, 0.0, true},
        {"user units under a tiny factor", 1.0, true, 1e-297, true},
        {"user units under a zero factor", 1.0, true, 0.0, true},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        Hatch(*ctx, c.spacing);
        ctx->fill.hatchSpacingInUserUnits[0] = c.userUnits;
        ctx->motion.scaleFactor.x = c.factor;
        SetRectangle(*ctx, 0, 0, 10, 100);
        const BoundRun run = RunFar(*ctx);
        EXPECT_EQ(run.work.spacing, 1.0) << c.name;
        EXPECT_EQ(run.work.scanLines, 101) << c.name;
        EXPECT_EQ(run.warned, c.warned) << c.name;
    }
    // User gaps: the whole cycle of 0.5 units counts as 1, each gap keeping its share.
    auto ctx = Plotter();
    ctx->fill.fillType = 6;
    ctx->fill.hatchSpacing[0] = 0.5;
    ctx->fill.userFillGaps[0] = 1;
    ctx->fill.userFillGaps[1] = 3;
    ctx->fill.userFillGaps[2] = -1;
    SetRectangle(*ctx, 0, 0, 10, 100);
    const BoundRun run = RunFar(*ctx);
    EXPECT_EQ(run.work.spacing, 1.0);
    EXPECT_EQ(run.work.scanLines, 201);
    EXPECT_TRUE(run.warned);
}

// The words of the fill added to the page as walked, with its work.
std::vector<int> FillWords(HpglContext& ctx, FillWork& work)
{
    const size_t before = static_cast<size_t>(hpgltest::OpenPageWalkedSize(ctx));
    FillPolygon(ctx, false, work);
    std::vector<int> words = hpgltest::OpenPageWords(ctx);
    words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(before, words.size())));
    return words;
}

// Every vertex of the records after the first `from` words of the page as
// walked, and how many of them.
Box2i VertexBox(const HpglContext& ctx, size_t from, int& vertices)
{
    Box2i box{INT_MAX, INT_MIN, INT_MAX, INT_MIN};
    vertices = 0;
    const std::vector<int> words = hpgltest::OpenPageWords(ctx);
    DisplayListWalker walker(words.data() + from, static_cast<int>(words.size() - from));
    DisplayListRecord record;
    while (walker.Next(record)) {
        if (!record.IsPolyline() && !record.IsPoints())
            continue;
        for (int i = 0; i < record.PointCount(); ++i) {
            const IntPoint p = record.Point(i);
            box = Box2i{std::min(box.xmin, p.x), std::max(box.xmax, p.x), std::min(box.ymin, p.y),
                        std::max(box.ymax, p.y)};
            ++vertices;
        }
    }
    return box;
}

TEST(HpglFills, LinesAndDotsOnlyWhereTheyCanShow)
{
    // Far larger than any sheet, at 45 degrees: the scan lines cross the
    // hard-clip limits (widened by 2 units) in a band of 2 x 47562 x sqrt 2.
    const double band = 2 * 47562 * std::sqrt(2.0);
    struct Case {
        const char* name;
        int fillType;
        int window;  // IW0,0,window,window; 0 for none
        double maxLines;
        Box2i within;
    };
    const int limit = 47562;
    const std::vector<Case> cases = {
        {"hatching", 3, 0, band + 2, {-limit - 1, limit + 1, -limit - 1, limit + 1}},
        {"cross-hatching", 4, 0, 2 * (band + 2), {-limit - 1, limit + 1, -limit - 1, limit + 1}},
        // IW0,0,1000,1000: the band it crosses; the builder cuts the lines at the window.
        {"a window", 3, 1000, 2 * 1004 * std::sqrt(2.0) + 2, {-1, 1001, -1, 1001}},
        // Shading: a grid of 8 units, dots only inside the window (a sheet of
        // them would pass the grid's own bound).
        {"shading", 10, 20000, 20004 / 8.0 + 2, {0, 20000, 0, 20000}},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        Hatch(*ctx, 1, 45);
        ctx->fill.hatchSpacing[1] = 1;
        ctx->fill.hatchAngle[1] = 45 * PI / 180;
        ctx->fill.fillType = c.fillType;
        ctx->fill.shadingLevel = 50.0f;
        if (c.window) {
            ctx->window.inputWindowOn = 1;
            ctx->window.inputWindow = Box2i{0, c.window, 0, c.window};
        }
        SetRectangle(*ctx, -1000000, -1000000, 1000000, 1000000);
        const size_t before = hpgltest::OpenPageWords(*ctx).size();
        FillWork work;
        FillPolygon(*ctx, false, work);
        EXPECT_GT(work.scanLines, 0) << c.name;
        EXPECT_LE(work.scanLines, c.maxLines) << c.name;
        EXPECT_FALSE(Logged(*ctx, BOUND_WARNING)) << c.name;
        int vertices = 0;
        const Box2i box = VertexBox(*ctx, before, vertices);
        EXPECT_GT(vertices, 0) << c.name;
        EXPECT_GE(box.xmin, c.within.xmin) << c.name;
        EXPECT_LE(box.xmax, c.within.xmax) << c.name;
        EXPECT_GE(box.ymin, c.within.ymin) << c.name;
        EXPECT_LE(box.ymax, c.within.ymax) << c.name;
    }
}

TEST(HpglFills, AFillASheetHoldsIsUnchangedWordForWord)
{
    // The same fills with the hard-clip limits widened to the coordinate
    // bound, where nothing is clipped: the words are the same.
    struct Case {
        const char* name;
        void (*set)(HpglContext&);
    };
    const std::vector<Case> cases = {
        {"hatching at 30 degrees", [](HpglContext& c) { Hatch(c, 37, 30); }},
        {"cross-hatching, dashed", [](HpglContext& c) {
             Hatch(c, 53, 10);
             c.fill.fillType = 4;
             c.fill.hatchSpacing[1] = 53;
             c.fill.hatchAngle[1] = 10 * PI / 180;
             c.lineTypes.lineType = 2;
         }},
        {"user gaps", [](HpglContext& c) {
             c.fill.fillType = 5;
             c.fill.hatchSpacing[0] = 40;
             c.fill.userFillGaps[0] = 1;
             c.fill.userFillGaps[1] = 3;
             c.fill.userFillGaps[2] = -1;
         }},
        {"shading", [](HpglContext& c) {
             c.fill.fillType = 10;
             c.fill.shadingLevel = 30.0f;
         }},
        {"solid", [](HpglContext&) {}},
    };
    // A sheet-sized outline from a corner, and one centred on the origin.
    const std::vector<Outline> outlines = {{{0, 0}, {47000, 3000}, {40000, 33000}, {2000, 30000}},
                                           {{-23000, -16000}, {23000, -16000}, {0, 16000}}};
    for (const Case& c : cases) {
        for (const Outline& outline : outlines) {
            auto clipped = Plotter();
            auto reference = Plotter();
            WidenHardClip(*reference);
            for (auto* ctx : {clipped.get(), reference.get()}) {
                c.set(*ctx);
                SetPolygon(*ctx, {outline});
            }
            FillWork clippedWork, referenceWork;
            const std::vector<int> words = FillWords(*clipped, clippedWork);
            EXPECT_GT(words.size(), 100u) << c.name;
            EXPECT_EQ(words, FillWords(*reference, referenceWork)) << c.name;
            EXPECT_EQ(clippedWork.scanLines, referenceWork.scanLines) << c.name;
        }
    }
}

TEST(HpglFills, HugeFillsEndBounded)
{
    constexpr int HUGE_SIDE = 10000000;
    struct Case {
        const char* name;
        void (*set)(HpglContext&);
    };
    const std::vector<Case> cases = {
        // PW0 and RA10000000,10000000.
        {"solid with a zero-width pen", [](HpglContext& c) { c.pens.penWidths[1] = 0.0; }},
        {"solid", [](HpglContext&) {}},
        // FT10,50 and RA10000000,10000000.
        {"shading",
         [](HpglContext& c) {
             c.fill.fillType = 10;
             c.fill.shadingLevel = 50.0f;
         }},
        // IP0,0,0,0;DF;FT3: no spacing, no pattern length.
        {"hatch over a zero diagonal",
         [](HpglContext& c) {
             c.motion.p1p2 = HpglFrame{};
             c.fill.fillType = 3;
             c.fill.hatchSpacing[0] = 0.0;
         }},
    };
    for (const Case& c : cases) {
        auto ctx = Plotter();
        // Within the hard-clip limits such a fill is small; the bounds hold it past them.
        WidenHardClip(*ctx);
        c.set(*ctx);
        SetRectangle(*ctx, 0, 0, HUGE_SIDE, HUGE_SIDE);
        FillWork work;
        FillPolygon(*ctx, false, work);
        EXPECT_LE(work.scanLines, 1 << 20) << c.name;
        EXPECT_LE(work.spans, 1 << 21) << c.name;
        EXPECT_LE(work.gridPoints, 1 << 23) << c.name;
        EXPECT_LE(hpgltest::OpenPageWalkedSize(*ctx), 1 << 25) << c.name;
        EXPECT_TRUE(Logged(*ctx, BOUND_WARNING)) << c.name;
    }
    // SC0,1e300,0,1e300;FT3,1;RA1e300,1e300: a user-unit spacing under a vanishing factor over the page.
    auto ctx = Plotter();
    Hatch(*ctx, 1);
    ctx->fill.hatchSpacingInUserUnits[0] = 1;
    ctx->motion.scaleFactor.x = 10280 / 1e300;
    SetRectangle(*ctx, 0, 0, 10280, 5840);
    FillWork work;
    FillPolygon(*ctx, false, work);
    EXPECT_EQ(work.spacing, 1.0);
    EXPECT_EQ(work.scanLines, 5841);
}

}  // namespace
