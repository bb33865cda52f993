/*
 * Holds the fixed colour tables of the pens, the DXF numbers and the IGES numbers, and finds the
 * entry nearest to a given colour in each. The three searches share one squared distance but scan
 * in different directions, and that decides which of several equally near entries wins. The pen
 * palette is also read by key, and ContrastingPenColor builds on that lookup to keep a pen visible
 * against its background.
 */
#include "shell/ColorTables.h"

#include <array>
#include <cstdlib>

#include "platform/ZafColors.h"
#include "shell/Numeric.h"

namespace {

// The pen palette holds the GUI kit's colour indices: one table for both.
constexpr PenPaletteEntry KitEntry(uint8_t key)
{
    return {key, ZAF_COLOR_TABLE[key].red, ZAF_COLOR_TABLE[key].green, ZAF_COLOR_TABLE[key].blue};
}

}  // namespace

const PenPaletteEntry PenPalette[PEN_PALETTE_SIZE] = {
    KitEntry(0),  KitEntry(1),  KitEntry(2),  KitEntry(3),  KitEntry(4),  KitEntry(5),  KitEntry(6),  KitEntry(8),
    KitEntry(7),  KitEntry(9),  KitEntry(10), KitEntry(11), KitEntry(12), KitEntry(13), KitEntry(14), KitEntry(15),
};

namespace {

// Larger than the squared distance between two unit colours, which is at most 3, so the first row
// compared replaces it.
constexpr double FAR_AWAY = 1e38;

// The squared distance: leaving out the root does not change which entry is nearest.
double Distance(const UnitColor& c, double r, double g, double b)
{
    return (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
}

// The nearest-colour search measures against round fractions, not the bytes:
// the half level 127 counts as 0.5 and the light grey 192 as 0.7.
double UnitLevel(uint8_t level)
{
    // Takes palette bytes only: a byte other than 0, 127 and 192 counts as full. Between the two
    // greys the border lies at 0.6, where the plain bytes would put it near 0.625.
    switch (level) {
    case 0:
        return 0.0;
    case 127:
        return 0.5;
    case 192:
        return 0.7;
    default:
        return 1.0;
    }
}

// 24 hues round the edges of the RGB cube in quarter steps, starting at red.
UnitColor DxfHue(int h)
{
    // h runs from 0 to 23, and each border value belongs to the branch before it: 4 gives yellow
    // {1, 1, 0}, 6 gives {0.5, 1, 0} and 23 gives {1, 0, 0.25}, one step short of red.
    if (h <= 4)
        return {1.0, h / 4.0, 0.0};
    if (h <= 8)
        return {1.0 - (h - 4) / 4.0, 1.0, 0.0};
    if (h <= 12)
        return {0.0, 1.0, (h - 8) / 4.0};
    if (h <= 16)
        return {0.0, 1.0 - (h - 12) / 4.0, 1.0};
    if (h <= 20)
        return {(h - 16) / 4.0, 0.0, 1.0};
    return {1.0, 0.0, 1.0 - (h - 20) / 4.0};
}

std::array<UnitColor, 256> BuildDxfTable()
{
    std::array<UnitColor, 256> table{};
    const UnitColor basic[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        table[i] = basic[i];
    table[8] = {0.33, 0.33, 0.33};
    table[9] = {0.66, 0.66, 0.66};
    for (int number = 10; number < 250; ++number) {
        // The tens of n choose the hue and its units darken it from full to a tenth. Number 37
        // gives n = 27: hue 2 is {1, 0.5, 0}, shade is 3, and the entry becomes {0.3, 0.15, 0}.
        const int n = number - 10;
        const UnitColor base = DxfHue(n / 10);
        const double shade = 10 - n % 10;
        table[number] = {base.r * shade / 10.0, base.g * shade / 10.0, base.b * shade / 10.0};
    }
    const double greys[6] = {0.22, 0.33, 0.44, 0.55, 0.66, 1.0};
    for (int i = 0; i < 6; ++i)
        table[250 + i] = {greys[i], greys[i], greys[i]};
    return table;
}

// IGES colour numbers 1 to 8, at index number - 1.
constexpr UnitColor IGES_COLORS[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                      {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

// What a pen becomes on a background of each palette index when it would vanish.
constexpr RgbColor CONTRAST_REPLACEMENT[16] = {
    {255, 255, 255}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255}, {255, 0, 0},     {255, 0, 255},
    {255, 255, 0},   {127, 127, 127}, {192, 192, 192}, {0, 0, 127}, {0, 127, 0},   {0, 127, 127},
    {127, 0, 0},     {127, 0, 127}, {127, 127, 0}, {0, 0, 0},
};

uint8_t ClampToByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

void RgbColor::SetFromPalette(uint8_t key)
{
    *this = Black;
    // Each key occurs once in the palette, so the direction of the scan does not affect the
    // result. A key that is not found leaves the black set above.
    for (int position = PEN_PALETTE_SIZE - 1; position >= 0; --position) {
        const PenPaletteEntry& entry = PenPalette[position];
        if (entry.key == key) {
            *this = {entry.red, entry.green, entry.blue};
            return;
        }
    }
}

RgbColor PaletteColor(int index)
{
    RgbColor color;
    color.SetFromPalette(static_cast<uint8_t>(index & 0xFF));
    return color;
}

int Luminance(int red, int green, int blue)
{
    // Kept in this order: the weights sum to a little under 1, and the exact
    // figures (some greys losing one) depend on it.
    return SaturateToInt((0.114 * blue + 0.587 * green) + 0.299 * red);
}

RgbColor ContrastingPenColor(int backgroundIndex, int red, int green, int blue)
{
    const int index = backgroundIndex & 0xFF;
    const RgbColor background = PaletteColor(index);
    // The pen must be close in all three channels to be replaced. Index 40 has no entry and counts
    // as black: a pen of (20, 20, 20) turns white there, while (24, 0, 0) is kept.
    if (std::abs(red - background.red) <= 23 && std::abs(green - background.green) <= 23 &&
        std::abs(blue - background.blue) <= 23)
        return index < 16 ? CONTRAST_REPLACEMENT[index] : CONTRAST_REPLACEMENT[0];
    return {ClampToByte(red), ClampToByte(green), ClampToByte(blue)};
}

const std::array<UnitColor, 256>& IndexedColorTable()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::array<UnitColor, 256> table = BuildDxfTable();
    return table;
}

uint8_t NearestPaletteIndex(double r, double g, double b)
{
    double best = FAR_AWAY;
    uint8_t key = PenPalette[PEN_PALETTE_SIZE - 1].key;
    for (int row = PEN_PALETTE_SIZE - 1; row >= 0; --row) {
        const PenPaletteEntry& entry = PenPalette[row];
        const UnitColor c{UnitLevel(entry.red), UnitLevel(entry.green), UnitLevel(entry.blue)};
        const double d = Distance(c, r, g, b);
        // The scan runs from the last row up and needs a strictly smaller distance, so a tie goes
        // to the later row. The result is the entry's key, which is not always its row.
        if (d < best) {
            best = d;
            key = entry.key;
        }
    }
    return key;
}

int NearestDxfColor(double r, double g, double b)
{
    const auto& table = IndexedColorTable();
    double best = FAR_AWAY;
    int number = 255;
    for (int row = 0; row < 256; ++row) {
        const double d = Distance(table[row], r, g, b);
        // The table holds some colours twice, and the margin keeps rounding noise from moving the
        // choice to the later copy. Pure red stays 1 although 10 is the same red, and white gives
        // 7, not 255.
        if (d < best - 1e-6) {
            best = d;
            number = row;
        }
    }
    return number;
}

int NearestIgesColor(double r, double g, double b)
{
    double best = FAR_AWAY;
    int number = 8;
    // Counts down, so a tie goes to the higher number: (0.5, 0.5, 0.5) is 0.75 from all eight
    // colours and gives 8.
    for (int colorNumber = 8; colorNumber >= 1; --colorNumber) {
        const double d = Distance(IGES_COLORS[colorNumber - 1], r, g, b);
        if (d < best) {
            best = d;
            number = colorNumber;
        }
    }
    return number;
}
