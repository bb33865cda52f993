// Label layout and the font state: where the first glyph of a line or a
// block goes and where the pen ends, for every origin, path and rotation
// (expected values worked out here from the layout rules); character plots;
// the font definitions, sizes and directions with their guards; the glyph
// placement before rounding.

#include "plot/HpglFonts.h"
#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::OpenPageRecords;
using hpgltest::RunAll;

struct Vec {
    double x = 0, y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }

Vec Rotate(Vec p, int ro)
{
    switch (ro) {
    case 90: return {-p.y, p.x};
    case 180: return {-p.x, -p.y};
    case 270: return {p.y, -p.x};
    default: return p;
    }
}

// How the reader rounds a coordinate of the page: half away from zero (it was half up).
int Round(double v)
{
    return static_cast<int>(std::round(v));
}

// The first point of the first polyline of the records.
bool FirstPoint(const std::vector<std::string>& records, int& x, int& y)
{
    for (const std::string& r : records)
        if (std::sscanf(r.c_str(), "polyline %d,%d", &x, &y) == 2)
            return true;
    return false;
}

// SI0.3,0.4: w 120, h 160, whole numbers in every offset below.
constexpr double W = 120;
constexpr double H = 160;

struct Cell {
    double cw, ch;
};

Cell CellOf(int path)
{
    return path == 1 || path == 3 ? Cell{2 * W, 1.5 * H} : Cell{1.5 * W, 2 * H};
}

// The origin's offset o of the glyphs, and the plain origin 1 to 9.
Vec GlyphShift(int lo)
{
    return lo >= 11 ? Vec{W / 2, H / 2} : Vec{};
}

int Plain(int lo)
{
    return lo >= 11 ? lo - 10 : lo;
}

// The advance and the line feed for direction (1, 0), before RO.
Vec Advance(int path)
{
    const Cell c = CellOf(path);
    Vec a = path == 1 || path == 3 ? Vec{0, -c.ch} : Vec{c.cw, 0};
    return path >= 2 ? -1.0 * a : a;
}

Vec LineFeed(int path)
{
    const Cell c = CellOf(path);
    Vec l = path == 1 || path == 3 ? Vec{-c.cw, 0} : Vec{0, -c.ch};
    return path >= 2 ? -1.0 * l : l;
}

// A's first point (0, 0) from its glyph origin: paths 1 and 2 draw the glyph below or left of it.
Vec FirstStrokeOffset(int path)
{
    return {path == 2 ? -W : 0, path == 1 ? -H : 0};
}

// LB: the start and glyph offsets of a line of n positions.
void LineOffsets(int lo, int path, int n, Vec& start, Vec& glyph)
{
    const int r = Plain(lo);
    const Vec o = GlyphShift(lo);
    const Cell c = CellOf(path);
    const int a = n - 1;
    if (path == 0 || path == 2) {
        if (r <= 3)
            start.x = 0, glyph.x = o.x;
        else if (r <= 6)
            start.x = -(W + c.cw * a) / 2, glyph.x = 0;
        else
            start.x = c.cw * (1 - n) - W, glyph.x = -o.x;
        if (r % 3 == 1)
            start.y = 0, glyph.y = o.y;
        else if (r % 3 == 2)
            start.y = -H / 2, glyph.y = 0;
        else
            start.y = -H, glyph.y = -o.y;
    } else {
        if (r % 3 == 1)
            start.x = 0, glyph.x = o.x;
        else if (r % 3 == 2)
            start.x = -W / 2, glyph.x = 0;
        else
            start.x = -W, glyph.x = -o.x;
        if (r <= 3)
            start.y = 0, glyph.y = -o.y;
        else if (r <= 6)
            start.y = (H + c.ch * a) / 2, glyph.y = 0;
        else
            start.y = H + c.ch * a, glyph.y = o.y;
    }
    if (path == 2)
        start.x = -start.x, glyph.x = -glyph.x;
    if (path == 3)
        start.y = -start.y, glyph.y = -glyph.y;
}

// PB: the block offsets of a text of nmax positions on its longest line and k line feeds.
void BlockOffsets(int lo, int path, int nmax, int k, Vec& start, Vec& glyph)
{
    const int r = Plain(lo);
    const Vec o = GlyphShift(lo);
    const Cell c = CellOf(path);
    const int a = nmax - 1;
    if (path == 0 || path == 2) {
        if (r >= 4 && r <= 6)
            start.x = -(c.cw * a + W) / 2, glyph.x = 0;
        else if (r >= 7)
            start.x = c.cw * (1 - nmax) - W, glyph.x = -o.x;
        else
            start.x = 0, glyph.x = o.x;
        if (r % 3 == 2)
            start.y = (c.ch * k - H) / 2, glyph.y = 0;
        else if (r % 3 == 0)
            start.y = -H, glyph.y = -o.y;
        else
            start.y = c.ch * k, glyph.y = o.y;
    } else {
        if (r % 3 == 2)
            start.x = (c.cw * k - W) / 2, glyph.x = 0;
        else if (r % 3 == 0)
            start.x = -W, glyph.x = -o.x;
        else
            start.x = c.cw * k, glyph.x = o.x;
        if (r >= 4 && r <= 6)
            start.y = (c.ch * a + H) / 2, glyph.y = 0;
        else if (r >= 7)
            start.y = c.ch * a + H, glyph.y = o.y;
        else
            start.y = 0, glyph.y = -o.y;
    }
    if (path == 2)
        start.x = -start.x, glyph.x = -glyph.x;
    if (path == 3)
        start.y = -start.y, glyph.y = -glyph.y;
}

std::vector<int> Origins()
{
    std::vector<int> origins;
    for (int lo = 1; lo <= 19; ++lo)
        if (lo != 10)
            origins.push_back(lo);
    return origins;
}

const Vec START{1000, 2000};  // the point the text starts from, before RO

// Runs the commands; checks A's first point and where the pen ends.
void ExpectLayout(const std::string& commands, Vec glyphOrigin, int path, int ro, Vec end, const std::string& where)
{
    auto ctx = Interpreter(commands);
    RunAll(*ctx);
    const Vec first = glyphOrigin + Rotate(FirstStrokeOffset(path), ro);
    int x = 0, y = 0;
    ASSERT_TRUE(FirstPoint(OpenPageRecords(*ctx), x, y)) << where;
    EXPECT_EQ(x, Round(first.x)) << where;
    EXPECT_EQ(y, Round(first.y)) << where;
    EXPECT_NEAR(ctx->motion.current.x, end.x, 1e-9) << where;
    EXPECT_NEAR(ctx->motion.current.y, end.y, 1e-9) << where;
}

TEST(HpglLabels, LineLayoutForEveryOriginPathAndRotation)
{
    for (const int ro : {0, 90, 180, 270}) {
        for (int path = 0; path <= 3; ++path) {
            for (const int lo : Origins()) {
                Vec start, glyph;
                LineOffsets(lo, path, 2, start, glyph);
                const Vec s = Rotate(START, ro);
                const Vec p = s + Rotate(start, ro);
                const Vec g = p + Rotate(glyph, ro);
                const Vec end = p + 2.0 * Rotate(Advance(path), ro);
                const std::string commands = "IN;RO" + std::to_string(ro) + ";SI0.3,0.4;DV" + std::to_string(path) +
                                             ";LO" + std::to_string(lo) + ";PA1000,2000;LBAB\003";
                ExpectLayout(commands, g, path, ro, end, commands);
            }
        }
    }
}

TEST(HpglLabels, BufferedBlockLayout)
{
    // Two lines, the longer first: nmax 2, one line feed.
    for (const int ro : {0, 90}) {
        for (int path = 0; path <= 3; ++path) {
            for (const int lo : Origins()) {
                Vec start, glyph;
                BlockOffsets(lo, path, 2, 1, start, glyph);
                const Vec s = Rotate(START, ro);
                const Vec p = s + Rotate(start, ro);
                const Vec g = p + Rotate(glyph, ro);
                // CR goes back to the block's start, LF one line on, then one character.
                const Vec end = p + Rotate(LineFeed(path), ro) + Rotate(Advance(path), ro);
                const std::string commands = "IN;RO" + std::to_string(ro) + ";SI0.3,0.4;DV" + std::to_string(path) +
                                             ";LO" + std::to_string(lo) + ";BLAB\r\nA\003PA1000,2000;PB;";
                ExpectLayout(commands, g, path, ro, end, commands);
            }
        }
    }
}

TEST(HpglLabels, BufferedBlockRefusedInHpgl2)
{
    auto ctx = Interpreter("BP;BLA\003PA10,10;PB;");
    RunAll(*ctx);
    EXPECT_TRUE(Logged(*ctx, "Unexpected command!"));
    EXPECT_EQ(OpenPageRecords(*ctx), std::vector<std::string>{});
    EXPECT_EQ(ctx->motion.current.x, 10);
}

TEST(HpglLabels, CharacterPlot)
{
    struct Row {
        std::string commands;  // after IN;SI0.3,0.4;PA1000,2000; and the text
        Vec current;
        Vec crPoint;
    };
    const Vec s = START;
    // Path 0: cw 180, ch 320; path 1: cw 240, ch 240.
    const std::vector<Row> rows = {
        // Along the text; the carriage-return point stays.
        {"CP2,0;", s + Vec{360, 0}, s},
        // One line down, and the carriage-return point with it.
        {"CP0,-1;", s + Vec{0, -320}, s + Vec{0, -320}},
        {"CP2,-1;", s + Vec{360, -320}, s + Vec{0, -320}},
        // Spaces alone move nothing.
        {"CP5;", s, s},
        // CR LF: back to the carriage-return point, one line down.
        {"CP2,0;CP;", s + Vec{0, -320}, s + Vec{0, -320}},
        {"DV1;CP2,0;", s + Vec{0, -480}, s},
        {"DV1;CP0,1;", s + Vec{240, 0}, s + Vec{240, 0}},
        {"DV1;CP;", s + Vec{-240, 0}, s + Vec{-240, 0}},
        {"DV2;CP2,1;", s + Vec{-360, -320}, s + Vec{0, -320}},
        {"DV3;CP;", s + Vec{240, 0}, s + Vec{240, 0}},
        // The quarter turn of RO turns the moves.
        {"RO90;PA1000,2000;CP2,-1;", Vec{-2000 + 320, 1000 + 360}, Vec{-2000 + 320, 1000}},
    };
    for (const Row& row : rows) {
        auto ctx = Interpreter("IN;SI0.3,0.4;PA1000,2000;" + row.commands);
        RunAll(*ctx);
        EXPECT_NEAR(ctx->motion.current.x, row.current.x, 1e-9) << row.commands;
        EXPECT_NEAR(ctx->motion.current.y, row.current.y, 1e-9) << row.commands;
        EXPECT_NEAR(ctx->motion.carriageReturnPoint.x, row.crPoint.x, 1e-9) << row.commands;
        EXPECT_NEAR(ctx->motion.carriageReturnPoint.y, row.crPoint.y, 1e-9) << row.commands;
    }
    // HP-GL/2's reversed line feed turns CP; the other way.
    auto reversed = Interpreter("BP;SI0.3,0.4;DV0,1;PA1000,2000;CP;");
    RunAll(*reversed);
    EXPECT_NEAR(reversed->motion.current.y, 2320, 1e-9);
}

TEST(HpglLabels, CarriageReturnAndLineFeedsInsideAText)
{
    // LF moves the carriage-return point too, so CR after it starts the next line below.
    auto ctx = Interpreter("IN;SI0.3,0.4;PA0,0;LBA\nA\rA\003");
    RunAll(*ctx);
    EXPECT_NEAR(ctx->motion.carriageReturnPoint.y, -320, 1e-9);
    EXPECT_NEAR(ctx->motion.current.x, 180, 1e-9);
    EXPECT_NEAR(ctx->motion.current.y, -320, 1e-9);
    // VT goes back up; in HP-GL/2 DV0,1 reverses both.
    auto up = Interpreter("BP;SI0.3,0.4;DV0,1;PA0,0;LBA\nA\003");
    RunAll(*up);
    EXPECT_NEAR(up->motion.current.y, 320, 1e-9);
    auto vt = Interpreter("IN;SI0.3,0.4;PA0,0;LB\v\003");
    RunAll(*vt);
    EXPECT_NEAR(vt->motion.current.y, 320, 1e-9);
}

TEST(HpglLabels, GlyphPointsBeforeRounding)
{
    // A's last point (28, 7) with size (114, 150): the current point is left on it.
    struct Row {
        int ro;
        Vec last;
        std::vector<std::string> records;
    };
    const std::vector<Row> rows = {
        // The default pen 1 (0.3 mm) is named first and widens the boxes by 6.
        {0,
         {99.75, 32.8125},
         {"pen 1 0", "polyline 0,0 53,145 110,0 box -6 116 -6 151", "polyline 11,33 100,33 box 5 106 27 39"}},
        // A quarter turn counter-clockwise: (0, 0) (-145.3125, 53.4375) (0, 110.4375), rounded
        // half away from zero (rounded half up, -145.3125 became -144).
        {90,
         {-32.8125, 99.75},
         {"pen 1 0", "polyline 0,0 -145,53 0,110 box -151 6 -6 116", "polyline -33,11 -33,100 box -39 -27 5 106"}},
    };
    for (const Row& row : rows) {
        auto ctx = Interpreter("");
        ctx->motion.rotation = row.ro;
        ctx->motion.lastPoint = HpglPoint{7, 7};
        DrawStrokeGlyph(*ctx, 'A', HpglPoint{0, 0}, HpglPoint{1, 0}, HpglPoint{114, 150});
        EXPECT_EQ(ctx->motion.current.x, row.last.x) << row.ro;
        EXPECT_EQ(ctx->motion.current.y, row.last.y) << row.ro;
        EXPECT_EQ(ctx->motion.lastPoint.x, 7) << row.ro;
        EXPECT_EQ(ctx->motion.penDown, 0) << row.ro;
        EXPECT_EQ(OpenPageRecords(*ctx), row.records) << row.ro;
    }
    // A slant of 1 shifts a point of height 32 by one character height.
    auto slanted = Interpreter("SL1;");
    RunAll(*slanted);
    DrawStrokeGlyph(*slanted, 'B', HpglPoint{0, 0}, HpglPoint{1, 0}, HpglPoint{114, 150});
    // B ends at (0, 16): half a height up, shifted by 75.
    EXPECT_EQ(slanted->motion.current.x, 75);
    EXPECT_EQ(slanted->motion.current.y, 75);
}

TEST(HpglLabels, ControlCodesAndUndefinedCharacters)
{
    for (const char* commands : {"IN;PA0,0;LB\001\037\003", "IN;CS-1;PA0,0;LBA\003", "IN;CS531;PA0,0;LBA\003"}) {
        auto ctx = Interpreter(commands);
        RunAll(*ctx);
        EXPECT_EQ(OpenPageRecords(*ctx), std::vector<std::string>{}) << commands;
    }
    // With CM's fallback the box, in every set.
    for (const char* commands : {"IN;CM0,1;PA0,0;LB\001\003", "IN;CS-1;CM1,1;PA0,0;LBA\003"}) {
        auto ctx = Interpreter(commands);
        RunAll(*ctx);
        // The default pen 1 (0.3 mm) is named first and widens the box by 6.
        EXPECT_EQ(OpenPageRecords(*ctx),
                  (std::vector<std::string>{"pen 1 0", "polyline 0,0 0,150 114,150 114,0 0,0 box -6 120 -6 156"}))
            << commands;
    }
    // CM without parameters, or a fallback other than 0 and 1, leaves no box / keeps the last.
    auto off = Interpreter("IN;CM0,1;CM;PA0,0;LB\001\003");
    RunAll(*off);
    EXPECT_EQ(OpenPageRecords(*off), std::vector<std::string>{});
    auto kept = Interpreter("IN;CM0,1;CM0,2;");
    RunAll(*kept);
    EXPECT_EQ(kept->labels.printUndefined, 1);
}

TEST(HpglLabels, SizesInBothModes)
{
    auto si = Interpreter("IN;SI1,2;SI;");
    RunAll(*si);
    EXPECT_EQ(si->labels.charSize.x, 113.99999999999999);
    EXPECT_EQ(si->labels.charSize.y, 150.0);
    EXPECT_EQ(si->labels.charSizeRelative, 0);
    // Only a width changes nothing.
    auto half = Interpreter("IN;SI1,2;SI3;");
    RunAll(*half);
    EXPECT_EQ(half->labels.charSize.x, 400);
    EXPECT_EQ(half->labels.charSize.y, 800);

    auto sr = Interpreter("IN;SR;");
    RunAll(*sr);
    EXPECT_EQ(sr->labels.charSize.x, 113.99999999999999 / 10280);
    EXPECT_EQ(sr->labels.charSize.y, 150.0 / 5840);
    EXPECT_EQ(sr->labels.charSizeRelative, 1);
    const CharacterCellGeometry cell = CharacterCell(*sr);
    EXPECT_NEAR(cell.size.x, 114, 1e-9);
    EXPECT_NEAR(cell.size.y, 150, 1e-9);

    auto sr2 = Interpreter("BP;SR;");
    RunAll(*sr2);
    EXPECT_EQ(sr2->labels.charSize.x, 0.0075);
    EXPECT_EQ(sr2->labels.charSize.y, 0.015);

    // HP-GL/2's SI; takes the selected font's definition.
    auto fonts = Interpreter("BP;SD3,12;AD3,6;SI;");
    RunAll(*fonts);
    EXPECT_DOUBLE_EQ(fonts->labels.charSize.x, 56.44444444444444);
    EXPECT_DOUBLE_EQ(fonts->labels.charSize.y, 74.26900584795322);
    auto alternate = Interpreter("BP;SD3,12;AD3,6;SA;SI;");
    RunAll(*alternate);
    EXPECT_DOUBLE_EQ(alternate->labels.charSize.x, 2 * 56.44444444444444);

    // No P1-P2 extent to be relative to: SR; is the absolute size.
    auto flat = Interpreter("IN;IP0,0,0,0;SR;");
    RunAll(*flat);
    EXPECT_EQ(flat->labels.charSize.x, 113.99999999999999);
    EXPECT_EQ(flat->labels.charSize.y, 150.0);
    EXPECT_EQ(flat->labels.charSizeRelative, 0);
}

TEST(HpglLabels, FontDefinitions)
{
    auto sd = Interpreter("BP;SD1,21.6,3,12,6,3,9,9;");
    RunAll(*sd);
    EXPECT_EQ(sd->labels.standardSet, 22);
    EXPECT_DOUBLE_EQ(sd->fonts.standardFontSize.x, 56.44444444444444);
    EXPECT_DOUBLE_EQ(sd->fonts.standardFontSize.y, 74.26900584795322);
    EXPECT_EQ(sd->fonts.standardFontWeight, 3);
    // Without parameters: set 277 and the default size; the weight stays.
    auto reset = Interpreter("BP;SD1,5,3,12,6,7;SD;");
    RunAll(*reset);
    EXPECT_EQ(reset->labels.standardSet, 277);
    EXPECT_EQ(reset->fonts.standardFontSize.x, 113.99999999999999);
    EXPECT_EQ(reset->fonts.standardFontSize.y, 150.0);
    EXPECT_EQ(reset->fonts.standardFontWeight, 7);
    // A kind without its value ends the command; the pairs before it stay.
    auto cut = Interpreter("BP;AD1,5,6;");
    RunAll(*cut);
    EXPECT_TRUE(Logged(*cut, "Missing number of parameters."));
    EXPECT_EQ(cut->labels.alternateSet, 5);
    EXPECT_EQ(cut->fonts.alternateFontWeight, 0);
    // In polygon mode: refused.
    auto polygon = Interpreter("BP;PM0;SD1,5;");
    RunAll(*polygon);
    EXPECT_TRUE(Logged(*polygon, "Illegal instruction for polygon mode."));
    EXPECT_EQ(polygon->labels.standardSet, 0);
}

TEST(HpglLabels, PitchesWithoutAWidthAreRefused)
{
    const std::string endless(400, '9');  // reads as infinity
    for (const std::string& pitch : {std::string("0"), std::string("-12"), std::string("-1e300"), endless}) {
        for (const char* command : {"SD", "AD"}) {
            const std::string text = std::string("BP;") + command + "6,3,3," + pitch + ",1,5;";
            auto ctx = Interpreter(text);
            RunAll(*ctx);
            const bool standard = command[0] == 'S';
            const HpglPoint size = standard ? ctx->fonts.standardFontSize : ctx->fonts.alternateFontSize;
            EXPECT_TRUE(Logged(*ctx, "Parameter is out of range.")) << text;
            EXPECT_EQ(size.x, 113.99999999999999) << text;
            EXPECT_EQ(size.y, 150.0) << text;
            EXPECT_TRUE(std::isfinite(size.x)) << text;
            // The pairs around it are kept.
            EXPECT_EQ(standard ? ctx->fonts.standardFontWeight : ctx->fonts.alternateFontWeight, 3) << text;
            EXPECT_EQ(standard ? ctx->labels.standardSet : ctx->labels.alternateSet, 5) << text;
        }
    }
}

TEST(HpglLabels, Directions)
{
    const double half = std::sqrt(0.5);
    struct Row {
        std::string commands;
        Vec direction;  // from CharacterCell
    };
    const std::vector<Row> rows = {
        {"DI3,4;", {0.6, 0.8}},
        {"DI3,4;DI;", {1, 0}},
        // Only run, or both 0: nothing changes.
        {"DI3,4;DI5;", {0.6, 0.8}},
        {"DI3,4;DI0,0;", {0.6, 0.8}},
        // Beyond and below the squares' range.
        {"DI1e300,1e300;", {half, half}},
        {"DI1e-200,1e-200;", {half, half}},
        // Relative to P2 - P1 (10280 by 5840 here).
        {"IP0,0,10280,5840;DR1,1;", {10280 / std::hypot(10280.0, 5840.0), 5840 / std::hypot(10280.0, 5840.0)}},
        {"DR;", {1, 0}},
        // No extent: along x.
        {"IP0,0,0,0;DR1,1;", {1, 0}},
        {"IP0,0,100,0;DR0,1;", {1, 0}},
    };
    for (const Row& row : rows) {
        auto ctx = Interpreter("IN;" + row.commands);
        RunAll(*ctx);
        const CharacterCellGeometry cell = CharacterCell(*ctx);
        EXPECT_NEAR(cell.direction.x, row.direction.x, 1e-15) << row.commands;
        EXPECT_NEAR(cell.direction.y, row.direction.y, 1e-15) << row.commands;
    }
    // The direction commands set the carriage-return point to the current point.
    for (const char* command : {"DI;", "DR;", "DV;", "LO;"}) {
        auto ctx = Interpreter(std::string("IN;PA0,0;CP2,3;") + command + "CP;");
        RunAll(*ctx);
        EXPECT_NEAR(ctx->motion.current.x, 342, 1e-9) << command;
    }
}

TEST(HpglLabels, AttributeDefaultsAndRefusals)
{
    auto ctx = Interpreter("IN;DV2;DV7;LO13;LO10;LO20;ES0.5,1;ES0.25;SL0.5;SL;CA5;CS6;");
    RunAll(*ctx);
    EXPECT_EQ(ctx->labels.labelPath, 2);
    EXPECT_EQ(ctx->labels.labelOrigin, 13);
    EXPECT_EQ(ctx->labels.extraSpace.x, 0.25);
    EXPECT_EQ(ctx->labels.extraSpace.y, 1);
    EXPECT_EQ(ctx->labels.slant, 0);
    EXPECT_EQ(ctx->labels.alternateSet, 5);
    EXPECT_EQ(ctx->labels.standardSet, 6);
    // The extra space widens the cell: (ES1 + 1) 1.5 w and (ES2 + 1) 2 h on path 2.
    const CharacterCellGeometry cell = CharacterCell(*ctx);
    EXPECT_NEAR(cell.advance.x, 1.25 * 113.99999999999999 * 1.5, 1e-9);
    EXPECT_NEAR(cell.advance.y, 2 * 150 * 2, 1e-9);
    // The reverse line feed is HP-GL/2's only.
    auto one = Interpreter("IN;DV1,1;");
    RunAll(*one);
    EXPECT_EQ(one->labels.labelPath, 1);
    EXPECT_EQ(one->labels.lineFeedReverse, 0);
    auto two = Interpreter("BP;DV1,1;");
    RunAll(*two);
    EXPECT_EQ(two->labels.lineFeedReverse, 1);
    auto reset = Interpreter("BP;DV1,1;DV;LO5;LO;ES1,1;ES;");
    RunAll(*reset);
    EXPECT_EQ(reset->labels.labelPath, 0);
    EXPECT_EQ(reset->labels.lineFeedReverse, 0);
    EXPECT_EQ(reset->labels.labelOrigin, 1);
    EXPECT_EQ(reset->labels.extraSpace.x, 0);
    EXPECT_EQ(reset->labels.extraSpace.y, 0);
}

TEST(HpglLabels, TerminatorsAndTexts)
{
    // A newline, NUL, ENQ or ESC is no terminator: warned, and the old one stays.
    for (const char bad : {'\n', '\0', '\005', '\033'}) {
        auto ctx = Interpreter(std::string("IN;DT#;DT") + bad + ";");
        RunAll(*ctx);
        EXPECT_TRUE(Logged(*ctx, "Illegal label terminator")) << int(bad);
        EXPECT_EQ(ctx->labels.labelTerminator, '#') << int(bad);
    }
    auto semicolon = Interpreter("IN;DT#;DT;");
    RunAll(*semicolon);
    EXPECT_EQ(semicolon->labels.labelTerminator, 3);

    // The first 4095 bytes are kept; the rest is read up to the terminator.
    auto longText = Interpreter("IN;BL" + std::string(4095, 'x') + "yz\003PA7,7;");
    RunAll(*longText);
    EXPECT_EQ(std::strlen(longText->labels.labelBuffer.data()), 4095u);
    EXPECT_EQ(longText->labels.labelBuffer[4094], 'x');
    EXPECT_EQ(longText->motion.current.x, 7);
    // A text that starts with the terminator is empty.
    auto empty = Interpreter("IN;BLabc\003BL\003");
    RunAll(*empty);
    EXPECT_EQ(std::string(empty->labels.labelBuffer.data()), "");
}

TEST(HpglLabels, StrokeWeightPens)
{
    struct Row {
        std::string commands;
        std::vector<std::string> pens;
    };
    // h = 150: weights 0, 3, 7, -7, -3 give 18.75, 25, 37.5, 6.25 and 12.5 times h.
    const std::vector<Row> rows = {
        {"BP;SP1;LBA\003", {"pen 1 3500", "pen 1 2812", "pen 1 3500"}},
        {"BP;SD6,3;SP1;LBA\003", {"pen 1 3500", "pen 1 3750", "pen 1 3500"}},
        {"BP;SD6,7;SP1;LBA\003", {"pen 1 3500", "pen 1 5625", "pen 1 3500"}},
        {"BP;SD6,-7;SP1;LBA\003", {"pen 1 3500", "pen 1 937", "pen 1 3500"}},
        {"BP;SD6,-3;SP1;LBA\003", {"pen 1 3500", "pen 1 1875", "pen 1 3500"}},
        {"BP;SD6,5;SP1;LBA\003", {"pen 1 3500"}},
        // SO inside the text selects the alternate font, whose weight decides the pen afterwards.
        {"BP;SD6,5;SP1;LBA\016\003", {"pen 1 3500", "pen 1 3500"}},
        {"BP;AD6,5;SP1;LBA\016\003", {"pen 1 3500", "pen 1 2812"}},
        {"IN;SP1;LBA\003", {"pen 1 0"}},
        // A frame upside down: the characters' height of -175.2 gives the width of 175.2.
        {"BP;IP0,5840,10280,0;SR2,3;SP1;LBA\003", {"pen 1 3500", "pen 1 3285", "pen 1 3500"}},
    };
    for (const Row& row : rows) {
        auto ctx = Interpreter(row.commands);
        RunAll(*ctx);
        std::vector<std::string> pens;
        for (const std::string& r : OpenPageRecords(*ctx))
            if (r.rfind("pen ", 0) == 0)
                pens.push_back(r);
        EXPECT_EQ(pens, row.pens) << row.commands;
    }
}

TEST(HpglLabels, PolygonModeRefusesTheDrawingCommands)
{
    for (const char* command : {"LB;", "PB;", "CP1,1;", "CA1;", "CS1;", "SM;", "CM0,1;"}) {
        auto ctx = Interpreter(std::string("IN;PM0;") + command);
        RunAll(*ctx);
        EXPECT_TRUE(Logged(*ctx, "Illegal instruction for polygon mode.")) << command;
    }
}

}  // namespace
