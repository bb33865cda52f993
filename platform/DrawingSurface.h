#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The pixels behind every device context: RGB, 3 bytes a pixel, rows from
// the top, no padding. A new surface is black.
class DrawingSurface {
public:
    // Largest surface in pixels (192 MiB of RGB); a side may not pass 32767.
    static constexpr int64_t MAX_PIXELS = int64_t{1} << 26;
    static constexpr int MAX_SIDE = 32767;

    DrawingSurface() = default;
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;

    // Whether a surface of this size may be made: both sides above 0 and the
    // whole within the caps.
    static bool SizeAllowed(int width, int height);

    // A fresh black surface of the size; false (the surface unchanged) for a
    // size that is not allowed or when memory runs out.
    bool Allocate(int width, int height);
    // Makes the surface this size, keeping nothing; a size of 0 or less, or
    // one not allowed, leaves it empty (0 x 0). False when it ends empty
    // although a size was asked.
    bool Resize(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // The first byte of row y; callers stay inside the surface.
    uint8_t* Row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * width_ * 3; }
    const uint8_t* Row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * width_ * 3; }
    std::size_t ByteCount() const { return static_cast<std::size_t>(width_) * height_ * 3; }
    const uint8_t* Bytes() const { return pixels_.get(); }

    // Pixel access that ignores points outside the surface.
    void Put(int x, int y, uint8_t red, uint8_t green, uint8_t blue);
    void Xor(int x, int y, uint8_t red, uint8_t green, uint8_t blue);
    // The three bytes of a pixel as 0xRRGGBB; 0 outside the surface.
    uint32_t Get(int x, int y) const;

private:
    std::unique_ptr<uint8_t[]> pixels_;
    int width_ = 0;
    int height_ = 0;
};
