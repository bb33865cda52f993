#pragma once

#include <cstdint>

// The GUI kit's 16 colour indices and the one table behind them; the pen
// palette of the drawing code is built from the same entries.
struct ZafRgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;

    friend constexpr bool operator==(const ZafRgb&, const ZafRgb&) = default;
};

constexpr int ZAF_CLR_BLACK = 0;
constexpr int ZAF_CLR_LIGHTGRAY = 7;
constexpr int ZAF_CLR_DARKGRAY = 8;
constexpr int ZAF_CLR_WHITE = 15;
constexpr int ZAF_COLOR_COUNT = 16;

// The half level is 127, the light grey 192.
inline constexpr ZafRgb ZAF_COLOR_TABLE[ZAF_COLOR_COUNT] = {
    {0, 0, 0},       {0, 0, 127},   {0, 127, 0},   {0, 127, 127}, {127, 0, 0},   {127, 0, 127},
    {127, 127, 0},   {192, 192, 192}, {127, 127, 127}, {0, 0, 255}, {0, 255, 0},  {0, 255, 255},
    {255, 0, 0},     {255, 0, 255}, {255, 255, 0}, {255, 255, 255},
};

// The colour of a kit colour index; only its low 8 bits count, and an index
// above 15 is black.
constexpr ZafRgb ZafColor(int index)
{
    const int low = index & 0xFF;
    return low < ZAF_COLOR_COUNT ? ZAF_COLOR_TABLE[low] : ZafRgb{0, 0, 0};
}
