#pragma once

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <cstdint>
#include <string>

// The two forms of an X PixMap.
constexpr int XPM_FORM_C = 0;     // C source
constexpr int XPM_FORM_LIST = 1;  // list form with "#" comments

// Writes the image as an X PixMap in the given form, carrying the markup.
// Colours are numbered in the order they first occur and named by base-91
// codes. Failures have been shown when it returns.
void WriteXpm(const RasterImage& image, const std::string& path, ColorMode mode, int form);

// Characters per pixel for n colours: 1 up to 91 (a single colour or none
// included), 2 up to 8281, and so on.
int XpmCharsPerPixel(uint32_t colorCount);

// Colour number written in base 91 with exactly charsPerPixel digits, most
// significant first (leading digits are spaces, the alphabet's 0).
std::string XpmColorCode(uint32_t number, int charsPerPixel);
