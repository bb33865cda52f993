/*
 * Keeps the pixel block and its size in step: Allocate swaps in a zeroed block only once it
 * exists, Resize falls back to 0 x 0 when that fails, and the pixel calls test Contains before
 * touching memory.
 */
#include "platform/DrawingSurface.h"

#include <new>

bool DrawingSurface::SizeAllowed(int width, int height)
{
    // The area cap cuts in below the side caps: 32767 x 2048 is 67106816 pixels and passes, 32767
    // x 2049 is 67139583 and fails.
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE &&
           int64_t{width} * height <= MAX_PIXELS;
}

bool DrawingSurface::Allocate(int width, int height)
{
    if (!SizeAllowed(width, height))
        return false;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes]());
    if (!block)
        return false;
    pixels_ = std::move(block);
    width_ = width;
    height_ = height;
    return true;
}

bool DrawingSurface::Resize(int width, int height)
{
    if (width == width_ && height == height_ && pixels_)
        return true;
    if (Allocate(width, height))
        return true;
    // A failed Allocate leaves the old block and size in place, so they are cleared here.
    pixels_.reset();
    width_ = 0;
    height_ = 0;
    return width <= 0 || height <= 0;
}

void DrawingSurface::Put(int x, int y, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!Contains(x, y))
        return;
    uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    p[0] = red;
    p[1] = green;
    p[2] = blue;
}

void DrawingSurface::Xor(int x, int y, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!Contains(x, y))
        return;
    uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    p[0] ^= red;
    p[1] ^= green;
    p[2] ^= blue;
}

uint32_t DrawingSurface::Get(int x, int y) const
{
    if (!Contains(x, y))
        return 0;
    const uint8_t* p = Row(y) + static_cast<std::size_t>(x) * 3;
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
