#pragma once

// The one checked size helper for raster arrays. Every product of image
// dimensions goes through it, in size_t, refusing negative extents, overflow
// and images above MAX_RASTER_PIXELS pixels, so that no file can make us
// allocate an absurd block or wrap an index. An empty result means "too big":
// readers then report "Not enough memory for parsing!", writers fail their output.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

// 2^28 pixels: 768 MB of RGB, far beyond any image this program prints.
inline constexpr uint64_t MAX_RASTER_PIXELS = uint64_t{1} << 28;

// The largest block of packed rows a permitted image can need: 32 bits a pixel.
inline constexpr uint64_t MAX_RASTER_ROW_BYTES = 4 * MAX_RASTER_PIXELS;

// a x b when both are non-negative and the product stays within limit.
inline std::optional<uint64_t> CheckedRasterProduct(int64_t a, int64_t b, uint64_t limit)
{
    if (a < 0 || b < 0)
        return std::nullopt;
    if (a != 0 && static_cast<uint64_t>(b) > limit / static_cast<uint64_t>(a))
        return std::nullopt;
    return static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
}

// width x height x bytesPerPixel bytes (1 gives the pixel count, 3 an RGB
// array, 4 a 32-bit one).
inline std::optional<size_t> RasterByteCount(int64_t width, int64_t height, int bytesPerPixel = 1)
{
    if (bytesPerPixel < 1 || bytesPerPixel > 4)
        return std::nullopt;
    const std::optional<uint64_t> pixels = CheckedRasterProduct(width, height, MAX_RASTER_PIXELS);
    if (!pixels || *pixels * static_cast<uint64_t>(bytesPerPixel) > SIZE_MAX)
        return std::nullopt;
    return static_cast<size_t>(*pixels * static_cast<uint64_t>(bytesPerPixel));
}

// rows x stride bytes of packed rows (1-bit rows, padded file rows). The
// stride may exceed the width, so the limit is on bytes.
inline std::optional<size_t> RasterRowBytes(int64_t rows, int64_t stride)
{
    const std::optional<uint64_t> bytes = CheckedRasterProduct(rows, stride, MAX_RASTER_ROW_BYTES);
    if (!bytes || *bytes > SIZE_MAX)
        return std::nullopt;
    return static_cast<size_t>(*bytes);
}

// Compressed data can stand for a large image, but not for any size. Up to
// RASTER_PIXELS_WITHOUT_DATA pixels (in all the images of a load) a reader
// allocates whatever data follows; beyond, it asks for one byte of data per
// pixelsPerByte pixels first, the format's densest coding with room for the
// files cut short that it still reads, so that a few hostile bytes cannot
// claim hundreds of megabytes.
inline constexpr uint64_t RASTER_PIXELS_WITHOUT_DATA = uint64_t{1} << 20;
inline constexpr uint64_t RASTER_PIXELS_PER_DATA_BYTE = 4096;

inline bool RasterSizeFitsData(uint64_t pixels, int64_t dataBytes,
                               uint64_t pixelsPerByte = RASTER_PIXELS_PER_DATA_BYTE)
{
    if (pixels <= RASTER_PIXELS_WITHOUT_DATA)
        return true;
    return dataBytes > 0 && pixelsPerByte > 0 && pixels / pixelsPerByte <= static_cast<uint64_t>(dataBytes);
}

// A block of bytes for an image-sized array, asked for by AllocatePixels:
// false when a PixelAllocationCap refuses it.
bool RasterBlockAllowed(size_t bytes);

namespace raster_detail {

// Whole elements of T for width x height pixels of bytesPerPixel bytes, at
// least one; empty when the size or a PixelAllocationCap refuses the block.
template <class T>
std::optional<size_t> PixelElements(int64_t width, int64_t height, int bytesPerPixel)
{
    const std::optional<size_t> bytes = RasterByteCount(width, height, bytesPerPixel);
    if (!bytes)
        return std::nullopt;
    const size_t elements = *bytes / sizeof(T) + (*bytes % sizeof(T) != 0);
    if (!RasterBlockAllowed(elements * sizeof(T)))
        return std::nullopt;
    return elements > 0 ? elements : 1;
}

// Asks for large pages behind a block that is about to be written whole:
// a large image then costs one page fault every 2 MB rather than every 4 KB.
// Only blocks the allocator maps on their own are advised, so no heap memory
// shared with small allocations changes.
void AdviseLargePages(void* block, size_t bytes);

// elements of T, left as they come or zero-filled; null when memory runs out.
template <class T>
std::unique_ptr<T[]> NewPixelBlock(size_t elements, bool zeroed)
{
    static_assert(std::is_trivially_default_constructible_v<T>, "a block of plain values");
    std::unique_ptr<T[]> block(new (std::nothrow) T[elements]);
    if (block) {
        AdviseLargePages(block.get(), elements * sizeof(T));
        if (zeroed)
            std::memset(static_cast<void*>(block.get()), 0, elements * sizeof(T));
    }
    return block;
}

}  // namespace raster_detail

// The one allocation of image-sized arrays: the size is checked and the block
// allocated in one call, so that no path allocates pixels unchecked. width x
// height pixels of bytesPerPixel bytes each (RasterByteCount) as whole
// elements of T, zero-filled (black), at least one element. Null when the
// size is refused or memory runs out.
template <class T>
std::unique_ptr<T[]> AllocatePixels(int64_t width, int64_t height, int bytesPerPixel = sizeof(T))
{
    const std::optional<size_t> elements = raster_detail::PixelElements<T>(width, height, bytesPerPixel);
    return elements ? raster_detail::NewPixelBlock<T>(*elements, true) : nullptr;
}

// AllocatePixels without the zero fill, for a decoder that writes every
// pixel or fails (and frees the block).
template <class T>
std::unique_ptr<T[]> AllocatePixelsForOverwrite(int64_t width, int64_t height, int bytesPerPixel = sizeof(T))
{
    const std::optional<size_t> elements = raster_detail::PixelElements<T>(width, height, bytesPerPixel);
    return elements ? raster_detail::NewPixelBlock<T>(*elements, false) : nullptr;
}

// rows x stride bytes (RasterRowBytes), zero-filled, at least one: 1-bit
// rows, a decoder's file rows. Null when refused or out of memory.
std::unique_ptr<uint8_t[]> AllocatePixelRows(int64_t rows, int64_t stride);
// AllocatePixelRows without the zero fill, for rows a decoder writes whole.
std::unique_ptr<uint8_t[]> AllocatePixelRowsForOverwrite(int64_t rows, int64_t stride);

// While one lives, AllocatePixels and AllocatePixelRows refuse any block
// above its cap as if memory had run out, and count the refusals: the memory
// limit under which a vast size claim must be refused before anything is
// allocated for it. Caps nest; the innermost one holds.
class PixelAllocationCap {
public:
    explicit PixelAllocationCap(uint64_t bytes);
    ~PixelAllocationCap();
    PixelAllocationCap(const PixelAllocationCap&) = delete;
    PixelAllocationCap& operator=(const PixelAllocationCap&) = delete;

    // Blocks refused so far.
    int Refusals() const { return refusals_; }

private:
    friend bool RasterBlockAllowed(size_t bytes);

    uint64_t cap_;
    int refusals_ = 0;
    PixelAllocationCap* outer_;
};
