// The texture loader in a temporary tree: the order of the candidate paths
// with both kinds of slash, the formats it takes and refuses, the copy of
// the first image with its rows reversed, failures that touch nothing but
// the calling reader's log, and textures above the bound: reduced while
// decoded as the reducer reduces the full image, or refused as too large,
// in no more memory than the bounded image.
#include "raster/RasterReaderTable.h"
#include "raster/TextureLoader.h"
#include "raster/TiffReader.h"
#include "shell/ErrorReport.h"
#include "shell/FileReader.h"
#include "shell/FileTypeDetector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RasterFileTestSupport.h"
#include "TextureReference.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

const RgbColor COLORS[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

// A 1x2 bitmap: colour n on top, black below.
Bytes Bitmap(int n)
{
    BmpLayout layout;
    layout.height = 2;
    const RgbColor c = COLORS[n];
    // Rows bottom first, each padded to 4 bytes.
    layout.data = {0, 0, 0, 0, c.blue, c.green, c.red, 0};
    return BuildBmp(layout);
}

class TextureLoaderTest : public harness::CommandLineModeTest {
protected:
    void SetUp() override
    {
        CommandLineModeTest::SetUp();
        root_ = box_.Dir().string();
    }

    void Put(const std::string& relative, const Bytes& bytes) const
    {
        const std::filesystem::path path = box_.Path(relative);
        std::filesystem::create_directories(path.parent_path());
        box_.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    // Loads with a fresh caller; the caller's log and what was shown are kept.
    std::unique_ptr<RasterImage> Load(const std::string& model, const std::string& name,
                                      int maxSide = TEXTURE_MAX_SIDE)
    {
        caller_ = std::make_unique<FileReader>();
        std::unique_ptr<RasterImage> image;
        shown_ = Capture([&] {
                     image = LoadTexture(*caller_, model, name, maxSide);
                     return true;
                 })
                     .messages;
        return image;
    }

    // The file's first image as its reader loads it for a document, whole.
    RasterImage Full(const std::string& name) const
    {
        const std::string path = box_.Path(name).string();
        std::unique_ptr<RasterReader> reader = CreateRasterReader(DetectFileType(path, true));
        RasterImage image;
        if (reader && Capture([&] { return reader->Load(path); }).ok && reader->imageCount > 0)
            image = std::move(reader->images[0]);
        return image;
    }

    // Which of the bitmaps (by its top colour, now the last row) was taken; -1 for none.
    static int Which(const std::unique_ptr<RasterImage>& image)
    {
        if (!image || image->height != 2)
            return -1;
        for (int n = 0; n < 6; ++n)
            if (image->GetPixel(1) == COLORS[n] && image->GetPixel(0) == RgbColor::Black)
                return n;
        return -1;
    }

    std::string Log() const { return caller_->InfoText() ? caller_->InfoText() : ""; }

    // The texture is the expected image, pixel for pixel, 1-bit when it is.
    static void ExpectSame(const std::unique_ptr<RasterImage>& texture, const RasterImage& expected,
                           const std::string& name)
    {
        ASSERT_NE(texture, nullptr) << name;
        ASSERT_EQ(texture->width, expected.width) << name;
        ASSERT_EQ(texture->height, expected.height) << name;
        EXPECT_EQ(texture->bits != nullptr, expected.bits != nullptr) << name;
        EXPECT_TRUE(RawRgb(*texture) == RawRgb(expected)) << name;
    }

    harness::Sandbox box_;
    std::string root_;
    std::unique_ptr<FileReader> caller_;
    std::string shown_;
};

TEST_F(TextureLoaderTest, CandidatesInOrderWithBothSlashes)
{
    // The model at ROOT/m\house.obj names tex\brick.bmp: after the name and
    // its bare file name (neither in the working folder), ROOT/m\tex\brick.bmp,
    // ROOT/m/tex/brick.bmp, ROOT/m\brick.bmp, ROOT/m/brick.bmp.
    const std::string model = root_ + "/m\\house.obj";
    const char* files[] = {"m\\tex\\brick.bmp", "m/tex/brick.bmp", "m\\brick.bmp", "m/brick.bmp"};
    for (int n = 0; n < 4; ++n)
        Put(files[n], Bitmap(n));
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(Which(Load(model, "tex\\brick.bmp")), n) << files[n];
        EXPECT_EQ(Log(), "Texture: tex\\brick.bmp\r\n");
        std::filesystem::remove(box_.Path(files[n]));
    }
    EXPECT_EQ(Load(model, "tex\\brick.bmp"), nullptr);
    EXPECT_EQ(Log(), "Texture: tex\\brick.bmp (can not find file)\r\n");

    // A name that opens as given comes first, then its slashed form; a
    // name with forward slashes has its bare name after the last one.
    Put("a\\t.bmp", Bitmap(4));
    Put("a/t.bmp", Bitmap(5));
    Put("m/t.bmp", Bitmap(0));
    EXPECT_EQ(Which(Load(model, root_ + "/a\\t.bmp")), 4);
    std::filesystem::remove(box_.Path("a\\t.bmp"));
    EXPECT_EQ(Which(Load(model, root_ + "/a\\t.bmp")), 5);
    EXPECT_EQ(Which(Load(model, "elsewhere/t.bmp")), 0);
    EXPECT_EQ(Which(Load(root_ + "/m/", "t.bmp")), 0);
    EXPECT_EQ(shown_, "");
}

TEST_F(TextureLoaderTest, FormatsTakenAndRefused)
{
    ASSERT_EQ(box_.Shell("convert-im6.q16 -size 4x3 xc:red g.gif && convert-im6.q16 -size 4x3 xc:red x.xpm && "
                         "convert-im6.q16 -size 97x61 gradient:navy-gold -swirl 90 base.png && "
                         "convert-im6.q16 base.png \\( base.png -negate \\) p.tif && "
                         "convert-im6.q16 base.png -type bilevel -depth 1 bw.tif && "
                         "convert-im6.q16 base.png -type bilevel bw.pbm && pnmtotiff -miniswhite bw.pbm > mw.tif && "
                         "convert-im6.q16 base.png -quality 90 j.jpg && convert-im6.q16 base.png PCX:c.pcx"),
              0);
    const std::string model = root_ + "/model.obj";
    for (const char* name : {"g.gif", "x.xpm"}) {
        EXPECT_EQ(Load(model, name), nullptr) << name;
        EXPECT_EQ(Log(), std::string("Texture: ") + name + " (unsupported format)\r\n");
    }

    // Only the first page, as an RGB copy without markup, rows reversed.
    TiffReader tiff;
    ASSERT_TRUE(Capture([&] { return tiff.Load(box_.Path("p.tif").string()); }).ok);
    std::unique_ptr<RasterImage> image = Load(model, "p.tif");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Log(), "Texture: p.tif\r\n");
    RasterImage expected;
    expected.CopyRect(tiff.images[0], 0, 0, 97, 61);
    expected.FlipRows();
    EXPECT_TRUE(RawRgb(*image) == RawRgb(expected));
    EXPECT_EQ(image->markup, nullptr);

    // A bilevel page comes back 1-bit, rows reversed, nothing set past the
    // width (a page stored min-is-white reads with its row padding set).
    for (const char* name : {"bw.tif", "mw.tif"}) {
        ASSERT_TRUE(Capture([&] { return tiff.Load(box_.Path(name).string()); }).ok) << name;
        image = Load(model, name);
        ASSERT_NE(image, nullptr) << name;
        ASSERT_NE(image->bits, nullptr) << name;
        EXPECT_EQ(image->pixels, nullptr) << name;
        EXPECT_EQ(image->bitStride, 13) << name;
        for (int row = 0; row < 61; ++row)
            for (int byte = 0; byte < 13; ++byte)
                ASSERT_EQ(image->bits[static_cast<size_t>(row * 13 + byte)],
                          tiff.images[0].bits[static_cast<size_t>((60 - row) * 13 + byte)] &
                              (byte == 12 ? 0x80 : 0xFF))
                    << name << " " << row;
    }

    for (const char* name : {"j.jpg", "c.pcx", "base.png"}) {
        image = Load(model, name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->width, 97);
        EXPECT_EQ(image->height, 61);
    }
    EXPECT_EQ(shown_, "");
}

TEST_F(TextureLoaderTest, FailedLoadTouchesOnlyTheLog)
{
    ASSERT_EQ(box_.Shell("convert-im6.q16 -size 20x20 xc:red PNG24:r.png && head -c 60 r.png > cut.png"), 0);
    caller_ = std::make_unique<FileReader>();
    caller_->AppendInfo("before");
    caller_->throwOnError = 1;
    std::unique_ptr<RasterImage> image;
    const std::string shown = Capture([&] {
                                  image = LoadTexture(*caller_, root_ + "/x.obj", "cut.png");
                                  return true;
                              })
                                  .messages;
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(ErrorWasShown());
    EXPECT_EQ(std::string(caller_->InfoText()), "beforeTexture: cut.png (can not load)\r\n");
    EXPECT_EQ(caller_->state, READER_OK);
    EXPECT_EQ(caller_->throwOnError, 1);
    EXPECT_EQ(caller_->quiet, 0);
}

TEST_F(TextureLoaderTest, TexturesAtTheBoundAsTheyAreAndAboveReduced)
{
    // Thin images keep the fixtures small: the longer side decides.
    ASSERT_EQ(box_.Shell("for w in 4096 4097 100000; do pgmramp -lr $w 2 | pamtopng > lr$w.png; done && "
                         "pgmramp -tb 1 100000 | pamtopng > tb.png && "
                         "for w in 4096 4097 16000 40000; do pgmramp -lr $w 8 | cjpeg -grayscale > j$w.jpg; done && "
                         "pgmramp -lr 4097 8 | cjpeg -progressive > p.jpg && "
                         "pbmmake -g 4096 3 | pnmtotiff -g4 > g4096.tif && pbmmake -g 8200 8 | pnmtotiff -g4 > g8200.tif && "
                         "ppmmake red 4097 1 | ppmtobmp > w.bmp && ppmmake red 1 4097 | ppmtopcx > t.pcx"),
              0);
    const std::string model = root_ + "/model.obj";
    // At the bound: the texture as the reader reads it, rows reversed.
    for (const char* name : {"lr4096.png", "j4096.jpg", "g4096.tif"}) {
        RasterImage expected = Full(name);
        expected.FlipRows();
        ExpectSame(Load(model, name), expected, name);
        EXPECT_EQ(Log(), std::string("Texture: ") + name + "\r\n");
    }
    // Above it: PNG and TIFF rows reduced by the smallest whole factor (1-bit
    // kept 1-bit), JPEG scaled by libjpeg to the largest eighth that fits,
    // and beyond an eighth reduced further.
    const struct {
        const char* name;
        int64_t factor;
    } reduced[] = {{"lr4097.png", 2}, {"lr100000.png", 25}, {"tb.png", 25}, {"g8200.tif", 3}};
    for (const auto& c : reduced)
        ExpectSame(Load(model, c.name), texturetest::ExpectedTexture(Full(c.name), c.factor, false), c.name);
    const std::unique_ptr<RasterImage> wide = Load(model, "lr100000.png");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, 4000);
    const std::unique_ptr<RasterImage> tall = Load(model, "tb.png");
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->height, 4000);
    const struct {
        const char* name;
        int width, height;
    } scaled[] = {{"j4097.jpg", 3585, 7}, {"j16000.jpg", 4000, 2}, {"j40000.jpg", 2500, 1}};
    for (const auto& c : scaled) {
        const std::unique_ptr<RasterImage> image = Load(model, c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
    }
    // Bitmaps, PCX and progressive JPEG cannot be reduced while decoded.
    for (const char* name : {"w.bmp", "t.pcx", "p.jpg"}) {
        EXPECT_EQ(Load(model, name), nullptr) << name;
        EXPECT_EQ(Log(), std::string("Texture: ") + name + " (too large)\r\n");
    }
    EXPECT_EQ(shown_, "");
}

TEST_F(TextureLoaderTest, EveryLayoutReducesUnderASmallBound)
{
    // 97x61 in blocks of 7 under a bound of 16: strips, a short last strip,
    // tiles, rows stored bottom up, bilevel and multi-page TIFF, plain and
    // interlaced PNG, JPEG at an eighth.
    ASSERT_EQ(box_.Shell("convert-im6.q16 -size 97x61 gradient:navy-gold -swirl 90 base.png && "
                         "convert-im6.q16 base.png \\( base.png -negate \\) -compress lzw p.tif && "
                         "tiffcp -r 5 p.tif r5.tif && tiffcp -t -w 16 -l 16 p.tif tiled.tif && "
                         "convert-im6.q16 base.png -orient bottom-left b.tif && tiffcp -r 5 b.tif bl.tif && "
                         "convert-im6.q16 base.png -type bilevel -depth 1 bw.tif && "
                         "convert-im6.q16 base.png -interlace PNG il.png && "
                         "convert-im6.q16 base.png -quality 90 j.jpg"),
              0);
    const std::string model = root_ + "/model.obj";
    for (const char* name : {"p.tif", "r5.tif", "tiled.tif", "bl.tif", "bw.tif", "base.png"}) {
        ExpectSame(Load(model, name, 16), texturetest::ExpectedTexture(Full(name), 7, false), name);
        EXPECT_EQ(Log(), std::string("Texture: ") + name + "\r\n");
    }
    ExpectSame(Load(model, "il.png", 16), texturetest::ExpectedTexture(Full("il.png"), 7, true), "il.png");
    const std::unique_ptr<RasterImage> jpeg = Load(model, "j.jpg", 16);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->width, 13);
    EXPECT_EQ(jpeg->height, 8);
    EXPECT_EQ(shown_, "");
}

TEST_F(TextureLoaderTest, HugeTextureNeedsNoMoreThanItsBound)
{
    // 16000 pixels square, black above white, 47 kB of PNG: 768 MB of RGB
    // whole, 48 MB reduced.
    ASSERT_EQ(box_.Shell("pbmmake -black 16000 8000 > b.pbm && pbmmake -white 16000 8000 > w.pbm && "
                         "pnmcat -tb b.pbm w.pbm | pamtopng > big.png && rm b.pbm w.pbm"),
              0);
    PixelAllocationCap cap(uint64_t{3} * TEXTURE_MAX_SIDE * TEXTURE_MAX_SIDE);
    const std::unique_ptr<RasterImage> image = Load(root_ + "/model.obj", "big.png");
    EXPECT_EQ(cap.Refusals(), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4000);
    EXPECT_EQ(image->height, 4000);
    // Bottom row first.
    EXPECT_EQ(image->GetPixel(0), RgbColor::White);
    EXPECT_EQ(image->GetPixel(image->PixelCount() - 1), RgbColor::Black);
    EXPECT_EQ(Log(), "Texture: big.png\r\n");
}

}  // namespace
