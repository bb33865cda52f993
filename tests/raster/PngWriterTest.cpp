// The PNG writer: grey for monochrome and grey, colour kept, the markup read
// back through our reader, 1-bit images, and every failure with its message
// (the checked close included).
#include "raster/PngWriter.h"
#include "raster/MarkupLayer.h"
#include "raster/PngReader.h"
#include "raster/RasterWriter.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

// The tests write an image made in memory and judge the file by reading it back, while a failure
// is judged by the text that Write returns, an empty string meaning success. A fresh PngReader
// takes each file, so nothing from an earlier load can pass for the new one.
class PngWriterTest : public harness::CommandLineModeTest {};

std::string Write(const RasterImage& image, const std::string& path, ColorMode mode = COLOR_MODE_COLOR)
{
    // The qualified name is needed: an unqualified Write would find this function first and hide
    // the shared helper.
    return rastertest::Write(WritePng, image, path, mode);
}

TEST_F(PngWriterTest, MonochromeAndGreyStoreTheLuminance)
{
    // 20 pixels: (200, 100, 50) at 0 and 19, the first before the signature pixels.
    const RasterImage image = MakeRgbImage(5, 4, [](int x, int y) {
        // In a 5 x 4 image x + y reaches 7 at (4, 3) alone, which is index 3 * 5 + 4 = 19.
        return (x + y == 0 || x + y == 7) ? RgbColor{200, 100, 50} : RgbColor{127, 127, 128};
    });
    harness::Sandbox box;
    struct Case {
        ColorMode mode;
        RgbColor first;
        RgbColor other;
    };
    // The usual weights 0.299, 0.587 and 0.114 turn (200, 100, 50) into 124.2, stored as 124; a
    // plain mean would give 116.
    const Case cases[] = {
        {COLOR_MODE_MONOCHROME, {124, 124, 124}, {127, 127, 127}},  // grey, not black and white
        {COLOR_MODE_GREY, {124, 124, 124}, {127, 127, 127}},
        {COLOR_MODE_COLOR, {200, 100, 50}, {127, 127, 128}},
    };
    for (const Case& c : cases) {
        const std::string path = box.Path("m" + std::to_string(c.mode) + ".png").string();
        EXPECT_EQ(Write(image, path, c.mode), "");
        // Starts at a failing value, so a status that was not filled in cannot pass.
        int status = -1;
        const std::string check = box.ShellOutput("pngcheck -v " + path, &status);
        EXPECT_EQ(status, 0) << check;
        EXPECT_NE(check.find("5 x 4 image, 24-bit RGB, non-interlaced"), std::string::npos) << check;

        PngReader reader;
        ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok);
        ASSERT_EQ(reader.imageCount, 1);
        const RasterImage& read = reader.images[0];
        ASSERT_EQ(read.width, 5);
        ASSERT_EQ(read.height, 4);
        EXPECT_EQ(read.markup, nullptr);
        EXPECT_EQ(read.pixels[0], c.first) << c.mode;
        EXPECT_EQ(read.pixels[1], c.other) << c.mode;
        // Past the first two pixels the file is expected to hold green with its lowest bit
        // cleared. Both 124 and 100 are even, so the mask leaves them as they are.
        RgbColor last = c.first;
        last.green &= 0xFE;
        EXPECT_EQ(read.pixels[19], last) << c.mode;
    }
}

TEST_F(PngWriterTest, MarkupAndOneBitImagesReadBack)
{
    RasterImage image = MakeRgbImage(10, 7, [](int x, int y) {
        return RgbColor{Byte(x * 25), Byte(y * 30), Byte(x * y)};
    });
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    // The new array holds zeros, and 0 is itself a markup colour here, as pixel 11 shows; without
    // this fill every pixel would count as marked.
    std::memset(image.markup.get(), NO_MARKUP, image.PixelCount());
    image.markup[0] = 12;
    image.markup[11] = 0;
    image.markup[53] = 15;
    const std::string path = TempPath("markup.png");
    EXPECT_EQ(Write(image, path), "");
    PngReader reader;
    ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok);
    const RasterImage& read = reader.images[0];
    ASSERT_NE(read.markup, nullptr);
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        EXPECT_EQ(read.markup[i], image.markup[i]) << i;
        EXPECT_EQ(read.pixels[i], WriterPixel(image, i, COLOR_MODE_COLOR)) << i;
    }

    RasterImage bits;
    bits.width = 9;
    bits.height = 2;
    // Nine pixels need two bytes a row; the last seven bits of the second byte are padding.
    bits.bitStride = 2;
    bits.bits = std::make_unique<uint8_t[]>(4);
    // 0xA0 makes pixels 0 and 2 of the first row white, and 0x80 its pixel 8; 0x0F makes pixels 4
    // to 7 of the second row white.
    bits.bits[0] = 0xA0;
    bits.bits[1] = 0x80;
    bits.bits[2] = 0x0F;
    bits.bits[3] = 0x00;
    EXPECT_EQ(Write(bits, path), "");
    PngReader bitsReader;
    ASSERT_TRUE(Capture([&] { return bitsReader.Load(path); }).ok);
    const RasterImage& readBits = bitsReader.images[0];
    for (size_t i = 0; i < 18; ++i) {
        // The highest bit is the leftmost pixel. For i = 8 this takes byte 1 and shifts by 7,
        // giving 1, so the pixel is white.
        const bool white = (bits.bits[(i / 9) * 2 + (i % 9) / 8] >> (7 - (i % 9) % 8)) & 1;
        const RgbColor want = white ? RgbColor{255, static_cast<uint8_t>(i >= 2 ? 254 : 255), 255} : RgbColor::Black;
        EXPECT_EQ(readBits.pixels[i], want) << i;
    }
}

TEST_F(PngWriterTest, FailuresAreShown)
{
    const RasterImage small = MakeRgbImage(2, 2, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 9}; });
    harness::Sandbox box;
    const std::string missing = box.Path("no/such/o.png").string();
    EXPECT_EQ(Write(small, missing), "Can't open file!\n");
    // A failed open must not leave a file or its directories behind.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(Write(small, box.Dir().string()), "Can't open file!\n");

    // A small file fails only when it is flushed: the close is checked.
    EXPECT_EQ(Write(small, "/dev/full"), "Can't save file!\n");
    // A large one fails inside libpng, which says so.
    const RasterImage noise = MakeRgbImage(600, 500, [](int x, int y) {
        return RgbColor{Byte(x * 7 + y * 13), Byte(x * y), Byte(x ^ y)};
    });
    EXPECT_EQ(Write(noise, "/dev/full"), "Write Error\n");

    // An image libpng cannot describe: its own text.
    const RasterImage empty;
    EXPECT_EQ(Write(empty, box.Path("empty.png").string()), "Invalid IHDR data\n");
    // The flag is looked at once, after all the failures, so it does not tell which of them set
    // it.
    EXPECT_TRUE(ErrorWasShown());
}

}  // namespace
