// The row-by-row reduction: the factor for a bound, block averages with
// partial blocks at the edges and their rounding, 1-bit blocks by majority,
// and a source that ends early.
#include "raster/RowReducer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RowReducer, FactorBringsTheLongerSideWithinTheBound)
{
    struct Case {
        int64_t width, height, factor, outWidth, outHeight;
    };
    const Case cases[] = {
        {4096, 4096, 1, 4096, 4096}, {4097, 1, 2, 2049, 1},      {1, 4097, 2, 1, 2049},
        {8192, 3, 2, 4096, 2},       {8193, 3, 3, 2731, 1},      {100000, 1, 25, 4000, 1},
        {1, 100000, 25, 1, 4000},    {16000, 16000, 4, 4000, 4000}, {65535, 65535, 16, 4096, 4096},
    };
    for (const Case& c : cases) {
        const int64_t factor = RowReducer::FactorFor(c.width, c.height, 4096);
        EXPECT_EQ(factor, c.factor) << c.width << "x" << c.height;
        EXPECT_EQ(RowReducer::ReducedSide(c.width, factor), c.outWidth) << c.width << "x" << c.height;
        EXPECT_EQ(RowReducer::ReducedSide(c.height, factor), c.outHeight) << c.width << "x" << c.height;
    }
}

TEST(RowReducer, BlocksAverageWithPartialEdgesRounded)
{
    // Red of a 3x3 source; the halves of the blocks round to nearest.
    const uint8_t red[3][3] = {{0, 1, 10}, {2, 4, 21}, {100, 201, 50}};
    RasterImage out;
    RowReducer reducer;
    ASSERT_TRUE(reducer.Start(out, 3, 3, 2, false));
    ASSERT_EQ(out.width, 2);
    ASSERT_EQ(out.height, 2);
    for (const auto& values : red) {
        std::vector<RgbColor> row;
        for (uint8_t v : values)
            row.push_back({v, 255, 1});
        reducer.AddRow(row.data());
    }
    // Rows past the height change nothing.
    const RgbColor white[3] = {RgbColor::White, RgbColor::White, RgbColor::White};
    reducer.AddRow(white);
    reducer.Finish();
    // (0+1+2+4)/4, (10+21)/2, (100+201)/2, 50.
    const uint8_t want[4] = {2, 16, 151, 50};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out.pixels[i].red, want[i]) << i;
        EXPECT_EQ(out.pixels[i].green, 255) << i;
        EXPECT_EQ(out.pixels[i].blue, 1) << i;
    }
}

TEST(RowReducer, OneBitBlocksAreWhiteFromHalfWhite)
{
    // 10 pixels wide in blocks of 4: 2 of 8 white, 4 of 8, and the edge
    // block of 2x2 with 2 white.
    const uint8_t rows[2][2] = {{0b10000011, 0b10000000}, {0b01001100, 0b01000000}};
    RasterImage out;
    RowReducer reducer;
    ASSERT_TRUE(reducer.Start(out, 10, 2, 4, true));
    ASSERT_EQ(out.width, 3);
    ASSERT_EQ(out.height, 1);
    EXPECT_EQ(out.pixels, nullptr);
    ASSERT_NE(out.bits, nullptr);
    EXPECT_EQ(out.bitStride, 1);
    for (const auto& row : rows)
        reducer.AddBitRow(row);
    EXPECT_EQ(out.bits[0], 0b01100000);
}

TEST(RowReducer, SourceEndingEarlyLeavesTheRestBlack)
{
    RasterImage out;
    RowReducer reducer;
    ASSERT_TRUE(reducer.Start(out, 2, 5, 2, false));
    const RgbColor row[2] = {{200, 100, 50}, {100, 0, 50}};
    reducer.AddRow(row);
    reducer.AddRow(row);
    reducer.AddRow(row);
    reducer.Finish();
    ASSERT_EQ(out.height, 3);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(out.pixels[y].red, 150) << y;
        EXPECT_EQ(out.pixels[y].green, 50) << y;
    }
    EXPECT_EQ(out.pixels[2].red, 0);
}

}  // namespace
