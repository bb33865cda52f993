#pragma once

// What a bounded decode must make of an image read whole, for the texture
// loader's tests and fuzz target: the rows reduced by the factor as the
// reducer reduces them (1-bit kept 1-bit), or sampled at the first pixel of
// each block as an interlaced PNG is; rows reversed, as a texture holds them.

#include "raster/RowReducer.h"
#include "shell/RasterImage.h"
#include "shell/RasterSize.h"

#include <cstdint>
#include <vector>

namespace texturetest {

// An empty image when the result cannot be allocated.
inline RasterImage ExpectedTexture(const RasterImage& whole, int64_t factor, bool sampled)
{
    RasterImage out;
    if (sampled) {
        const int64_t width = RowReducer::ReducedSide(whole.width, factor);
        const int64_t height = RowReducer::ReducedSide(whole.height, factor);
        out.pixels = AllocatePixels<RgbColor>(width, height);
        if (!out.pixels)
            return out;
        out.width = static_cast<int>(width);
        out.height = static_cast<int>(height);
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x)
                out.pixels[static_cast<size_t>(y * width + x)] =
                    whole.GetPixel(static_cast<size_t>(y * factor * whole.width + x * factor));
    } else {
        const bool oneBit = !whole.pixels;
        RowReducer reducer;
        if (!reducer.Start(out, whole.width, whole.height, factor, oneBit))
            return out;
        std::vector<RgbColor> row(static_cast<size_t>(whole.width));
        for (int y = 0; y < whole.height; ++y) {
            if (oneBit) {
                reducer.AddBitRow(whole.bits.get() + static_cast<size_t>(y) * static_cast<size_t>(whole.bitStride));
                continue;
            }
            whole.GetRow(y, row.data());
            reducer.AddRow(row.data());
        }
    }
    out.FlipRows();
    return out;
}

}  // namespace texturetest
