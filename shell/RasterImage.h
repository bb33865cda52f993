#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shell/ColorTables.h"

// One byte per pixel in pixel order, naming a pen palette key; NO_MARKUP where
// nothing is marked.
using MarkupLayer = std::unique_ptr<uint8_t[]>;

// The one in-memory picture: an RGB array or 1-bit rows, plus an optional
// markup layer, and a pen for the drawing operations. The record owns its
// arrays; readers and renderers allocate them (zero-filled, i.e. black, unless
// a decoder writes every pixel) and store them into the fields directly.
// Move-only.
class RasterImage {
public:
    RasterImage() = default;
    RasterImage(const RasterImage&) = delete;
    RasterImage& operator=(const RasterImage&) = delete;
    RasterImage(RasterImage&&) noexcept = default;
    RasterImage& operator=(RasterImage&&) noexcept = default;
    ~RasterImage() = default;

    // width x height colours, row 0 at the top; null for a 1-bit image.
    std::unique_ptr<RgbColor[]> pixels;
    // 1-bit image: height rows of bitStride bytes, bit 7 leftmost, set = white.
    std::unique_ptr<uint8_t[]> bits;
    RgbColor penColor = RgbColor::Black;
    // Palette key of the pen, written into the markup layer; 0xFF means none.
    uint8_t penKey = 0xFF;
    // 0 and 1 both draw one-pixel lines.
    int penWidth = 0;
    // Drawing writes penKey into markup instead of colours into pixels. Set it
    // only while markup exists.
    bool drawIntoMarkup = false;
    int bitStride = 0;
    MarkupLayer markup;
    int height = 0;
    int width = 0;

    // width x height as a size_t; 0 for a negative extent.
    size_t PixelCount() const;

    // Colour of pixel number index (row index / width, column index % width).
    RgbColor GetPixel(size_t index) const;
    // GetPixel of every pixel of row y, 0 <= y < height, into out (width colours).
    void GetRow(int y, RgbColor* out) const;

    // Replaces this image by a copy of the rectangle (x, y, width, height) of
    // source, which must be another image and contain the rectangle. The copy
    // carries no markup. Out of memory: "Not enough memory!" is shown, the image
    // is left empty and OutputFailure is thrown, as by an output file.
    void CopyRect(const RasterImage& source, int x, int y, int width, int height);

    // Reverses the order of the rows.
    void FlipRows();

    void SetPenColor(RgbColor color);
    // Channels from 0 to 1; out-of-range values clamp to 0..255.
    void SetPenColorUnit(double red, double green, double blue);

    // Fills the rectangle, both corners included, clipped to the image.
    void FillRect(int x0, int y0, int x1, int y1);
    // bottomUp counts y from the last row upwards.
    void PlotPixel(int x, int y, bool bottomUp);
    // A line of penWidth pixels, clipped to the image. Returns the steps it
    // took (samples visited, runs filled, search probes): its work, which
    // stays near the pixels it leaves in the image however far outside its
    // ends lie.
    uint64_t DrawLine(int x0, int y0, int x1, int y1, bool bottomUp);

private:
    void WritePixel(size_t index);
    // Each adds the steps it takes to `steps`.
    void DrawThinLine(int x0, int y0, int x1, int y1, bool bottomUp, uint64_t& steps);
    void DrawThickLine(int x0, int y0, int x1, int y1, bool bottomUp, uint64_t& steps);
    void DrawCap(double cx, double cy, bool bottomUp, uint64_t& steps);
    void PlotSample(double px, double py, bool bottomUp);
};
