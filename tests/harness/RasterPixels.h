#pragma once

// Raw RGB pixels of the program's raster outputs, as the harness compares them.

#include <cstddef>
#include <string>

namespace harness {

// What a writer stores for an image without markup: the lowest green bit of
// the last 16 pixels is cleared. Applied to both sides of a comparison, it
// also hides the signature bits of one that has markup.
inline std::string WithoutSignature(std::string rgb)
{
    const size_t n = rgb.size() / 3;
    for (size_t i = n >= 16 ? n - 16 : 0; i < n; ++i)
        rgb[3 * i + 1] = static_cast<char>(rgb[3 * i + 1] & 0xFE);
    return rgb;
}

}  // namespace harness
