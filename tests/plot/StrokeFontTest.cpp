// The generated stroke font tables: every glyph within the format's limits,
// which codes draw, the glyphs other systems' labels are measured by, and
// accented letters built on the table's own letters.

#include "plot/StrokeFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct Point {
    int x, y;
    bool operator==(const Point&) const = default;
};
using Strokes = std::vector<std::vector<Point>>;

// The strokes of a glyph, failing the test on a malformed byte string.
Strokes Parse(const StrokeFont& font, int code)
{
    const StrokeGlyph glyph = font.Glyph(static_cast<uint8_t>(code));
    Strokes strokes;
    size_t i = 0;
    while (i < glyph.size() && glyph[i] != 0) {
        const int n = glyph[i++];
        EXPECT_GT(n, 0) << "code " << code;
        if (n <= 0 || i + 2 * static_cast<size_t>(n) > glyph.size()) {
            ADD_FAILURE() << "code " << code << ": stroke runs past its glyph";
            return strokes;
        }
        std::vector<Point> stroke;
        for (int k = 0; k < n; ++k, i += 2)
            stroke.push_back({glyph[i], glyph[i + 1]});
        strokes.push_back(stroke);
    }
    EXPECT_EQ(i + 1, glyph.size()) << "code " << code << ": the terminating 0 must end the span";
    return strokes;
}

std::vector<int8_t> Bytes(const StrokeFont& font, int code)
{
    const StrokeGlyph glyph = font.Glyph(static_cast<uint8_t>(code));
    return std::vector<int8_t>(glyph.begin(), glyph.end());
}

const std::vector<int8_t> BOX(STROKE_BOX_GLYPH.begin(), STROKE_BOX_GLYPH.end());
const std::vector<int8_t> EMPTY(STROKE_EMPTY_GLYPH.begin(), STROKE_EMPTY_GLYPH.end());

struct FontCase {
    const char* name;
    const StrokeFont& font;
};
const FontCase FONTS[] = {{"standard", StandardStrokeFont}, {"alternate", AlternateStrokeFont}};

TEST(StrokeFontTables, EveryGlyphKeepsTheLimits)
{
    for (const FontCase& f : FONTS) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.font.starts[0], 0);
        for (int code = 0; code < 256; ++code) {
            ASSERT_LT(f.font.starts[code], f.font.starts[code + 1]) << "code " << code << " has no bytes";
            const Strokes strokes = Parse(f.font, code);
            EXPECT_LE(strokes.size(), 5u) << "code " << code;
            for (const auto& stroke : strokes) {
                EXPECT_LE(stroke.size(), 16u) << "code " << code;
                for (const Point& p : stroke) {
                    EXPECT_TRUE(p.x >= -4 && p.x <= 47 && p.y >= -8 && p.y <= 45)
                        << "code " << code << " point " << p.x << "," << p.y;
                }
            }
        }
    }
}

TEST(StrokeFontTables, WhichCodesDraw)
{
    // Standard: Latin-1, the box for the C1 controls and 255, nothing for a
    // few signs a stick font does without.
    const std::set<int> standardEmpty = {32, 160, 169, 173, 174, 178, 179, 185, 215};
    int drawn = 0;
    int boxes = 0;
    for (int code = 32; code < 256; ++code) {
        const std::vector<int8_t> bytes = Bytes(StandardStrokeFont, code);
        const bool box = bytes == BOX;
        const bool empty = bytes == EMPTY;
        drawn += empty ? 0 : 1;
        boxes += box ? 1 : 0;
        EXPECT_EQ(empty, standardEmpty.count(code) == 1) << "standard " << code;
        EXPECT_EQ(box, (code >= 127 && code <= 159) || code == 255) << "standard " << code;
    }
    EXPECT_EQ(drawn, 215);
    EXPECT_EQ(boxes, 34);

    // Alternate: a glyph of its own for each of 33 to 126, spaces at 32 and
    // 160, the box elsewhere.
    for (int code = 32; code < 256; ++code) {
        const std::vector<int8_t> bytes = Bytes(AlternateStrokeFont, code);
        if (code == 32 || code == 160)
            EXPECT_EQ(bytes, EMPTY) << "alternate " << code;
        else if (code >= 127)
            EXPECT_EQ(bytes, BOX) << "alternate " << code;
        else
            EXPECT_TRUE(bytes != EMPTY && bytes != BOX) << "alternate " << code;
    }
}

TEST(StrokeFontTables, FixedGlyphsByteForByte)
{
    const struct {
        int code;
        std::vector<int8_t> bytes;
    } cases[] = {
        {'A', {3, 0, 0, 15, 31, 31, 0, 2, 3, 7, 28, 7, 0}},
        {'B', {11, 24, 16, 29, 21, 29, 27, 23, 31, 0, 31, 0, 0, 24, 0, 31, 5, 31, 11, 24, 16, 0, 16, 0}},
        {'1', {3, 7, 24, 15, 31, 15, 0, 2, 7, 0, 23, 0, 0}},
        {'o', {9, 0, 4, 0, 18, 4, 22, 20, 22, 24, 18, 24, 4, 20, 0, 4, 0, 0, 4, 0}},
        {'_', {2, 0, -8, 47, -8, 0}},
        {127, {5, 0, 0, 0, 32, 32, 32, 32, 0, 0, 0, 0}},
        {' ', {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(StandardStrokeFont, c.code), c.bytes) << "code " << c.code;
    EXPECT_EQ(BOX, cases[5].bytes);
}

TEST(StrokeFontTables, AccentedLettersAreBuiltOnTheTablesLetters)
{
    // The letter's strokes come first, unchanged, then those of the mark.
    const struct {
        int code, base;
        size_t markStrokes;
    } cases[] = {
        {192, 'A', 1},  // grave
        {196, 'A', 2},  // diaeresis
        {199, 'C', 1},  // cedilla
        {209, 'N', 1},  // tilde
        {233, 'e', 1},  // acute
        {229, 'a', 1},  // ring
    };
    for (const auto& c : cases) {
        const Strokes letter = Parse(StandardStrokeFont, c.code);
        const Strokes base = Parse(StandardStrokeFont, c.base);
        ASSERT_EQ(letter.size(), base.size() + c.markStrokes) << "code " << c.code;
        EXPECT_TRUE(std::equal(base.begin(), base.end(), letter.begin())) << "code " << c.code;
    }
    // Accents over the i sit on a dotless i: nothing of it reaches past the x-height.
    for (const int code : {236, 237, 238, 239}) {
        Strokes letter = Parse(StandardStrokeFont, code);
        letter.resize(letter.size() - (code == 239 ? 2 : 1));
        for (const auto& stroke : letter)
            for (const Point& p : stroke)
                EXPECT_LE(p.y, 22) << "code " << code;
    }
}

TEST(StrokeFontTables, AlternateSharesTheStandardGlyphsOfItsLetters)
{
    // Roman-8 code + 128 against the same character's Latin-1 code.
    const struct {
        int alternate, standard;
    } cases[] = {
        {33, 192},   // A grave
        {65, 234},   // e circumflex
        {52, 199},   // C cedilla
        {94, 223},   // sharp s
        {115, 181},  // micro sign
        {126, 177},  // plus-minus
        {122, 186},  // masculine ordinal
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(AlternateStrokeFont, c.alternate), Bytes(StandardStrokeFont, c.standard))
            << "alternate " << c.alternate;
}

}  // namespace
