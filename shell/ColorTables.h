#pragma once

#include <array>
#include <cstdint>

// One colour in the byte order of the pixel arrays: red, green, blue, no padding
// (an array of n colours is 3n bytes).
struct RgbColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    static const RgbColor Black;
    static const RgbColor White;

    // Colour of the pen palette entry with this key; black for a key no entry has.
    void SetFromPalette(uint8_t key);

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};
static_assert(sizeof(RgbColor) == 3, "pixel arrays are packed RGB triples");

inline constexpr RgbColor RgbColor::Black{0, 0, 0};
inline constexpr RgbColor RgbColor::White{255, 255, 255};

struct PenPaletteEntry {
    uint8_t key;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The 16 pen colours. Keys are looked up by value: the two greys are stored
// key 8 before key 7, and the half level is 127.
inline constexpr int PEN_PALETTE_SIZE = 16;
extern const PenPaletteEntry PenPalette[PEN_PALETTE_SIZE];

// Colour of palette key `index` (only its low 8 bits count); black above 15.
RgbColor PaletteColor(int index);

// The brightness of a colour of unit channels, 0.299 r + 0.587 g + 0.114 b
// in this order (the grey colour modes show it).
constexpr double UnitLuminance(double red, double green, double blue)
{
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

// Integer brightness, (0.114 B + 0.587 G) + 0.299 R truncated: some neutral
// greys lose one, grey 128 stays 128.
int Luminance(int red, int green, int blue);

// The pen colour to draw on a canvas of palette index `backgroundIndex`: the
// colour itself unless it lies within 23 of the background in every channel.
RgbColor ContrastingPenColor(int backgroundIndex, int red, int green, int blue);

// A colour of three levels from 0 to 1.
struct UnitColor {
    double r, g, b;
};

// The 256 colours of the DXF colour numbers: the drawing readers take an
// entity's colour from it, and NearestDxfColor searches it.
const std::array<UnitColor, 256>& IndexedColorTable();

// Nearest-colour lookups; r, g and b run from 0 to 1 (bytes times 1/255).
uint8_t NearestPaletteIndex(double r, double g, double b);
int NearestDxfColor(double r, double g, double b);
int NearestIgesColor(double r, double g, double b);
