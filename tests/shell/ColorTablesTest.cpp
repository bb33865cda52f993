#include "shell/ColorTables.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr double UNIT = 0.00392156862745098;

TEST(ColorTablesPalette, ColoursByIndexAndKey)
{
    const RgbColor expected[16] = {{0, 0, 0},       {0, 0, 127},   {0, 127, 0},   {0, 127, 127},
                                   {127, 0, 0},     {127, 0, 127}, {127, 127, 0}, {192, 192, 192},
                                   {127, 127, 127}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                   {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(PaletteColor(i), expected[i]) << i;
        RgbColor c{1, 2, 3};
        c.SetFromPalette(static_cast<uint8_t>(i));
        EXPECT_EQ(c, expected[i]) << i;
    }
    // The two greys are stored key 8 before key 7; keys are found by value.
    EXPECT_EQ(PenPalette[7].key, 8);
    EXPECT_EQ(PenPalette[8].key, 7);
    // Above 15 is black; only the low 8 bits of an index count.
    EXPECT_EQ(PaletteColor(16), RgbColor::Black);
    EXPECT_EQ(PaletteColor(-1), RgbColor::Black);
    EXPECT_EQ(PaletteColor(256 + 7), (RgbColor{192, 192, 192}));
    RgbColor none{9, 9, 9};
    none.SetFromPalette(0xFF);
    EXPECT_EQ(none, RgbColor::Black);
}

TEST(ColorTablesLuminance, LiteralFormula)
{
    EXPECT_EQ(Luminance(100, 150, 200), 140);
    EXPECT_EQ(Luminance(255, 255, 255), 255);
    EXPECT_EQ(Luminance(254, 254, 254), 253);
    // Grey 128 keeps 128, so the monochrome writers make it white.
    EXPECT_EQ(Luminance(128, 128, 128), 128);
    EXPECT_EQ(Luminance(127, 127, 127), 126);
    EXPECT_EQ(Luminance(50, 100, 200), 96);  // the weights differ per channel
    EXPECT_EQ(Luminance(200, 100, 50), 124);
}

TEST(ColorTablesLuminance, ExactlySixteenGreysLoseOne)
{
    const std::set<int> losing = {23, 46, 57, 59, 92, 114, 118, 127, 184, 205, 223, 228, 236, 241, 249, 254};
    for (int v = 0; v <= 255; ++v)
        EXPECT_EQ(Luminance(v, v, v), losing.count(v) ? v - 1 : v) << v;
}

TEST(ColorTablesContrast, PenKeptVisibleOnBackground)
{
    EXPECT_EQ(ContrastingPenColor(15, 255, 255, 255), RgbColor::Black);
    EXPECT_EQ(ContrastingPenColor(15, 250, 240, 235), RgbColor::Black);
    EXPECT_EQ(ContrastingPenColor(15, 200, 200, 200), (RgbColor{200, 200, 200}));
    EXPECT_EQ(ContrastingPenColor(15, 232, 255, 255), RgbColor::Black);          // 23 off still vanishes
    EXPECT_EQ(ContrastingPenColor(15, 231, 255, 255), (RgbColor{231, 255, 255}));  // 24 off is visible
    EXPECT_EQ(ContrastingPenColor(0, 10, 20, 0), RgbColor::White);

    // A pen of the background's own colour gets that background's replacement.
    const RgbColor replacement[16] = {{255, 255, 255}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
                                      {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {127, 127, 127},
                                      {192, 192, 192}, {0, 0, 127},     {0, 127, 0},     {0, 127, 127},
                                      {127, 0, 0},     {127, 0, 127},   {127, 127, 0},   {0, 0, 0}};
    for (int index = 0; index < 16; ++index) {
        const RgbColor bg = PaletteColor(index);
        EXPECT_EQ(ContrastingPenColor(index, bg.red, bg.green, bg.blue), replacement[index]) << index;
    }
}

TEST(ColorTablesNearest, PaletteKeys)
{
    EXPECT_EQ(NearestPaletteIndex(0.55, 0.55, 0.55), 8);
    EXPECT_EQ(NearestPaletteIndex(0.65, 0.65, 0.65), 7);
    EXPECT_EQ(NearestPaletteIndex(1, 1, 1), 15);
    EXPECT_EQ(NearestPaletteIndex(0, 0, 0), 0);
    // Every palette colour, scaled from bytes, finds its own key.
    for (const PenPaletteEntry& e : PenPalette)
        EXPECT_EQ(NearestPaletteIndex(e.red * UNIT, e.green * UNIT, e.blue * UNIT), e.key) << int{e.key};
    // A tie between rows goes to the higher row: 0.25 lies halfway between
    // black (row 0) and the 0.5 red of row 4.
    EXPECT_EQ(NearestPaletteIndex(0.25, 0, 0), 4);
}

TEST(ColorTablesNearest, DxfNumbers)
{
    EXPECT_EQ(NearestDxfColor(1, 0, 0), 1);  // row 10 is pure red too: the lower number wins
    EXPECT_EQ(NearestDxfColor(0.33, 0.33, 0.33), 8);
    EXPECT_EQ(NearestDxfColor(0.66, 0.66, 0.66), 9);
    EXPECT_EQ(NearestDxfColor(1, 1, 1), 7);
    EXPECT_EQ(NearestDxfColor(0, 0, 0), 0);
    EXPECT_EQ(NearestDxfColor(0.1, 0, 0), 19);
    EXPECT_EQ(NearestDxfColor(1, 0, 0.25), 240);
    EXPECT_EQ(NearestDxfColor(0.1, 0, 0.025), 249);
    EXPECT_EQ(NearestDxfColor(0.22, 0.22, 0.22), 250);
    EXPECT_EQ(NearestDxfColor(0.44, 0.44, 0.44), 252);
    EXPECT_EQ(NearestDxfColor(0.55, 0.55, 0.55), 253);
    EXPECT_EQ(NearestDxfColor(0.5, 1, 0), 70);   // hue 6, full shade
    EXPECT_EQ(NearestDxfColor(0, 0.5, 1), 150);  // hue 14
}

TEST(ColorTablesNearest, IgesNumbers)
{
    EXPECT_EQ(NearestIgesColor(0.5, 0.5, 0.5), 8);  // equally far from all corners
    const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                  {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(NearestIgesColor(corners[i][0], corners[i][1], corners[i][2]), i + 1);
    EXPECT_EQ(NearestIgesColor(0.9, 0.1, 0.2), 2);
}

}  // namespace
