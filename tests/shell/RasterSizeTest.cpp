/*
 * Checks the arithmetic that turns image dimensions into byte counts, and the allocators for pixel
 * blocks. Sizes that are negative or too large must give an empty result instead of a wrapped
 * number. The allocator tests look at the memory itself: they read the kernel's flags for the
 * block's mapping, and they dirty the heap before asking for a zeroed block.
 */
#include "shell/RasterSize.h"

#include "shell/ColorTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

TEST(RasterSizeCheck, PixelBlocks)
{
    // For a refused size the bytes field is a placeholder and is not compared.
    struct Case {
        int64_t width, height;
        int bytesPerPixel;
        bool fits;
        size_t bytes;
    };
    const int64_t limit = int64_t{1} << 28;
    // The limit counts pixels, not bytes: 2^28 pixels pass even at 4 bytes each, and one more
    // fails at 1 byte. INT64_MAX by 2 would overflow a plain 64-bit product.
    const Case cases[] = {
        {0, 0, 1, true, 0},
        {0, INT_MAX, 3, true, 0},
        {97, 61, 3, true, 17751},
        {640, 480, 4, true, 1228800},
        {limit, 1, 1, true, size_t{1} << 28},
        {1, limit, 4, true, size_t{1} << 30},
        {16384, 16384, 3, true, size_t{3} << 28},
        {limit + 1, 1, 1, false, 0},
        {16385, 16384, 1, false, 0},
        {100000, 100000, 3, false, 0},
        {INT_MAX, INT_MAX, 1, false, 0},
        {INT64_MAX, 2, 1, false, 0},
        {-1, 5, 1, false, 0},
        {5, INT_MIN, 3, false, 0},
        {5, 5, 0, false, 0},
    };
    for (const Case& c : cases) {
        const auto bytes = RasterByteCount(c.width, c.height, c.bytesPerPixel);
        // Stops the test on a mismatch, so an empty result is not dereferenced below.
        ASSERT_EQ(bytes.has_value(), c.fits) << c.width << " x " << c.height;
        if (c.fits) {
            EXPECT_EQ(*bytes, c.bytes) << c.width << " x " << c.height;
        }
    }
}

TEST(RasterSizeCheck, RowBlocks)
{
    EXPECT_EQ(RasterRowBytes(61, 292), size_t{17812});  // 97 pixels of 24 bits, padded rows
    EXPECT_EQ(RasterRowBytes(0, 12345), size_t{0});
    // 2^14 rows of 2^16 bytes make exactly 2^30, which is still accepted; one more row is refused.
    EXPECT_EQ(RasterRowBytes(1 << 14, 1 << 16), size_t{1} << 30);
    EXPECT_FALSE(RasterRowBytes((1 << 14) + 1, 1 << 16));
    EXPECT_FALSE(RasterRowBytes(INT_MAX, INT_MAX));
    EXPECT_FALSE(RasterRowBytes(-1, 4));
    EXPECT_FALSE(RasterRowBytes(4, -1));
}

// The kernel's flags of the mapping holding address; empty when none does.
std::string MappingFlags(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        // Tells a mapping's header, such as start-end in hex, from its detail lines. A detail line
        // may begin with a hex letter too, as Anonymous does, but no dash and number follow.
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            // The end address is exclusive. The result holds for the detail lines up to the next
            // header, which is how the flags are tied to their mapping.
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

// A large image's block asks for large pages (VmFlags "hg"); a small one,
// which may share the heap, is left alone.
TEST(RasterSizeCheck, LargeBlocksAskForLargePages)
{
    struct stat info;
    if (stat("/sys/kernel/mm/transparent_hugepage", &info) != 0)
        GTEST_SKIP() << "no large pages in this kernel";
    const auto large = AllocatePixels<RgbColor>(4000, 3000);
    ASSERT_TRUE(large);
    // The address is in the middle of the block, well away from its ends, where a neighbouring
    // mapping with other flags could begin.
    EXPECT_NE(MappingFlags(&large[size_t{4000} * 1500]).find(" hg"), std::string::npos);

    const auto rows = AllocatePixelRowsForOverwrite(3000, 12000);
    ASSERT_TRUE(rows);
    EXPECT_NE(MappingFlags(&rows[3000 * 6000]).find(" hg"), std::string::npos);

    const auto small = AllocatePixels<RgbColor>(1000, 1000);
    ASSERT_TRUE(small);
    EXPECT_EQ(MappingFlags(&small[500000]).find(" hg"), std::string::npos);
}

// Zero-filled blocks are black even where the heap hands back a block
// another one left dirty.
TEST(RasterSizeCheck, ZeroFilledBlocksAreBlack)
{
    for (int round = 0; round < 4; ++round) {
        {
            // The inner scope frees this block before the next request of the same size, which
            // gives the heap the chance to hand it back.
            auto dirty = AllocatePixelsForOverwrite<RgbColor>(64, 64);
            ASSERT_TRUE(dirty);
            std::memset(static_cast<void*>(dirty.get()), 0xFF, 64 * 64 * sizeof(RgbColor));
        }
        const auto clean = AllocatePixels<RgbColor>(64, 64);
        ASSERT_TRUE(clean);
        for (size_t i = 0; i < 64 * 64; ++i)
            ASSERT_EQ(clean[i].red | clean[i].green | clean[i].blue, 0) << i;
        const auto rows = AllocatePixelRows(64, 192);
        ASSERT_TRUE(rows);
        for (size_t i = 0; i < 64 * 192; ++i)
            ASSERT_EQ(rows[i], 0) << i;
    }
}

}  // namespace
