#pragma once

// Shared by the raster reader and writer tests: bitmaps built byte by byte,
// loads and writes with the shown messages captured, and pixels as raw RGB.

#include "raster/RasterImage.h"
#include "raster/RasterReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rastertest {

using Bytes = std::vector<uint8_t>;

// Little-endian appends and patches.
void Put16(Bytes& out, unsigned v);
void Put32(Bytes& out, uint32_t v);
void Patch16(Bytes& out, size_t offset, unsigned v);
void Patch32(Bytes& out, size_t offset, uint32_t v);

// A bitmap file: file header, an info header of headerSize bytes (12 for
// OS/2 1.x, else the Windows layout, zero beyond 40), the palette (B, G, R
// and, past a 12-byte header, a zero byte) and the pixel data.
struct BmpLayout {
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<RgbColor> palette;
    Bytes data;
};
Bytes BuildBmp(const BmpLayout& layout);

// The messages ShowError printed (command-line mode), each ending in LF.
struct Shown {
    bool ok = false;
    std::string messages;
};
// Runs the action with the messages captured, in command-line mode.
Shown Capture(const std::function<bool()>& action);

// Writes the bytes to a fresh file under the test's temporary folder and returns its path.
std::string TempFile(const std::string& name, const Bytes& bytes);
std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);

// Loads the file into the reader, capturing what it shows.
Shown LoadBmp(RasterReader& reader, const std::string& path);

// The pixels as R, G, B bytes, row 0 first.
std::string RawRgb(const RasterImage& image);

// An RGB image filled by a function of (x, y).
RasterImage MakeRgbImage(int width, int height, const std::function<RgbColor(int, int)>& color);

}  // namespace rastertest
