// Raster inputs the fuzzers and the bad-input table found (tests/data/regress/),
// each with the outcome it must keep, and the edges of the fixes they led to:
// a reader refuses an image far larger than its data could stand for before
// allocating it, and still reads the densest real files.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "raster/GifReader.h"
#include "raster/JpegReader.h"
#include "raster/PcxReader.h"
#include "raster/PngReader.h"
#include "raster/RasterReader.h"
#include "raster/TiffReader.h"
#include "raster/XpmReader.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "RasterFileTestSupport.h"

namespace {

using namespace rastertest;

std::string Regress(const std::string& name)
{
    return std::string(VANTORIC_SOURCE_DIR) + "/tests/data/regress/" + name;
}

template <typename Reader>
std::function<std::unique_ptr<RasterReader>()> Make()
{
    return [] { return std::make_unique<Reader>(); };
}

class RasterRegress : public harness::CommandLineModeTest {};

struct Reproducer {
    const char* file;
    std::function<std::unique_ptr<RasterReader>()> make;
    const char* message;  // null: the library's own words
    const char* what;
};

TEST_F(RasterRegress, VastClaimsAreRefusedBeforeAllocation)
{
    const Reproducer cases[] = {
        {"bmp-rle-vast-claim.bmp", Make<RasterReader>(), "Unexpected end of file!\n",
         "138 bytes of RLE4 claiming 63 x 4194306 pixels"},
        {"pcx-vast-claim.pcx", Make<PcxReader>(), "Unexpected end of file!\n",
         "245 bytes claiming over 800 MB of pixels"},
        {"tiff-page-vast-claim.tif", Make<TiffReader>(), "Unexpected end of file!\n",
         "382 bytes whose page claims a 1 GB raster"},
        {"gif-frame-vast-claim.gif", Make<GifReader>(), "Unexpected end of file!\n",
         "a small GIF whose screen and frame are 16384 x 16384"},
        {"jpeg-vast-claim.jpg", Make<JpegReader>(), "Unexpected end of file!\n",
         "a small JPEG whose frame is 16384 x 16384"},
        {"png-vast-claim.png", Make<PngReader>(), "Unexpected end of file!\n",
         "a small PNG whose header is 16384 x 16384"},
        {"xpm-vast-claim.xpm", Make<XpmReader>(), "Illegal information in an image!\n",
         "a small XPM whose values are 16384 x 16384: the pixmap is passed over"},
        {"png-chunk-length-vast.png", Make<PngReader>(), nullptr,
         "a chunk length of 1.6 GB read from inside another chunk"},
    };
    for (const Reproducer& c : cases) {
        std::unique_ptr<RasterReader> reader = c.make();
        const PixelAllocationCap cap(TEST_PIXEL_CAP);
        const Shown shown = Capture([&] { return reader->Load(Regress(c.file)); });
        EXPECT_FALSE(shown.ok) << c.what;
        if (c.message)
            EXPECT_EQ(shown.messages, c.message) << c.what;
        else
            EXPECT_FALSE(shown.messages.empty()) << c.what;
        EXPECT_EQ(reader->imageCount, 0) << c.what;
        EXPECT_EQ(reader->buffer, nullptr) << c.what;
        EXPECT_EQ(cap.Refusals(), 0) << c.what;
    }
}

// An RLE8 bitmap of the given size whose data is `pairs` end-of-line codes
// and, when asked, the end-of-bitmap code.
Bytes RleOfLineEnds(int width, int height, int pairs, bool endOfBitmap)
{
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 8;
    layout.compression = 1;
    layout.palette = {{10, 20, 30}, {40, 50, 60}};
    layout.colorsUsed = 2;
    for (int i = 0; i < pairs; ++i)
        layout.data.insert(layout.data.end(), {0, 0});
    if (endOfBitmap)
        layout.data.insert(layout.data.end(), {0, 1});
    return BuildBmp(layout);
}

// Up to 2^20 pixels the white fill needs no data; beyond, a byte per 4096 pixels.
TEST_F(RasterRegress, RleDataMustGrowWithLargeImages)
{
    RasterReader reader;
    Shown shown = LoadBmp(reader, TempFile("small.bmp", RleOfLineEnds(1024, 1024, 0, true)));
    ASSERT_TRUE(shown.ok) << shown.messages;
    ASSERT_EQ(reader.imageCount, 1);
    EXPECT_EQ(reader.images[0].GetPixel(0), RgbColor::White);
    EXPECT_EQ(reader.images[0].GetPixel(1024 * 1024 - 1), RgbColor::White);

    // 4096 x 1024 pixels need 1024 bytes: 511 line ends and the end code.
    shown = LoadBmp(reader, TempFile("enough.bmp", RleOfLineEnds(4096, 1024, 511, true)));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(reader.images[0].width, 4096);
    EXPECT_EQ(reader.images[0].height, 1024);

    shown = LoadBmp(reader, TempFile("short.bmp", RleOfLineEnds(4096, 1024, 511, false)));
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Unexpected end of file!\n");
    EXPECT_EQ(reader.imageCount, 0);
}

struct DenseFile {
    const char* name;
    const char* command;  // makes the file from white.ppm, in the sandbox
    std::function<std::unique_ptr<RasterReader>()> make;
};

// Blank pages of 2048 x 1024, the densest each encoder makes (an arithmetic
// JPEG, a G4 fax page and a 1-bit PNG pack tens of thousands of pixels a
// byte): every one is still read.
TEST_F(RasterRegress, DenseRealFilesStillLoad)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("convert-im6.q16 -size 2048x1024 xc:white white.ppm"), 0);
    const DenseFile files[] = {
        {"w.bmp", "convert-im6.q16 white.ppm -colors 2 -compress RLE BMP3:w.bmp", Make<RasterReader>()},
        {"w.gif", "convert-im6.q16 white.ppm w.gif", Make<GifReader>()},
        {"w.jpg", "cjpeg white.ppm > w.jpg", Make<JpegReader>()},
        {"wp.jpg", "cjpeg -progressive white.ppm > wp.jpg", Make<JpegReader>()},
        {"wa.jpg", "cjpeg -arithmetic white.ppm > wa.jpg", Make<JpegReader>()},
        {"w.pcx", "convert-im6.q16 white.ppm -type bilevel pbm:- | ppmtopcx > w.pcx 2>/dev/null", Make<PcxReader>()},
        {"w.png", "convert-im6.q16 white.ppm -type bilevel PNG:w.png", Make<PngReader>()},
        {"g4.tif", "convert-im6.q16 white.ppm -type bilevel -compress Group4 g4.tif", Make<TiffReader>()},
        {"lzw.tif", "convert-im6.q16 white.ppm -compress LZW lzw.tif", Make<TiffReader>()},
        {"w.xpm", "ppmtoxpm white.ppm > w.xpm 2>/dev/null", Make<XpmReader>()},
    };
    for (const DenseFile& f : files) {
        ASSERT_EQ(sandbox.Shell(f.command), 0) << f.command;
        std::unique_ptr<RasterReader> reader = f.make();
        const Shown shown = Capture([&] { return reader->Load(sandbox.Path(f.name).string()); });
        EXPECT_TRUE(shown.ok) << f.name << ": " << shown.messages;
        ASSERT_EQ(reader->imageCount, 1) << f.name;
        EXPECT_EQ(reader->images[0].width, 2048) << f.name;
        EXPECT_EQ(reader->images[0].height, 1024) << f.name;
    }
}

}  // namespace
