// Bitmaps made by outside tools (ImageMagick, netpbm, our fixture generator)
// read by the bitmap reader and written by the BMP and PCX writers; outside
// decoders (bmptopnm, pcxtoppm, ImageMagick) judge every output. Broken and
// hostile files are patched from real ones with dd.
#include "raster/BmpWriter.h"
#include "raster/MarkupLayer.h"
#include "raster/PcxWriter.h"
#include "raster/PngWriter.h"
#include "raster/RasterReader.h"
#include "shell/ErrorReport.h"
#include "shell/FileTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RasterFileTestSupport.h"
#include "harness/BitmapFixtures.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

using harness::WithoutSignature;

// The fixtures are made once for the whole suite.
class BmpConversionTest : public harness::SharedFixtureSuite<BmpConversionTest, harness::CommandLineModeTest> {
protected:
    static void SetUpTestSuite() { MakeFixtures(harness::BitmapFixtureScript()); }

    // Every test of the suite shares the one box_, so files stay behind between tests: o.bmp and
    // x.bmp are overwritten time and again, and a test must write its own copy before reading one.
    static std::string In(const std::string& name) { return box_->Path(name).string(); }

    // The pixels of a file as raw RGB, decoded by ImageMagick.
    static std::string Decode(const std::string& name) { return harness::DecodeRgb(*box_, name); }

    // An output judged by netpbm: the tool must accept it; its pixels as raw RGB.
    static std::string DecodeWithNetpbm(const std::string& tool, const std::string& name)
    {
        return harness::JudgeWithNetpbm(*box_, tool, name);
    }

    // Holds only the outcome and the image count. The pixels stay in the reader, which replaces
    // them at the next Load, so a test finishes with one image before loading another.
    struct Loaded {
        Shown shown;
        int images = 0;
    };
    Loaded Load(const std::string& name)
    {
        Loaded loaded;
        loaded.shown = LoadBmp(reader, In(name));
        loaded.images = reader.imageCount;
        return loaded;
    }

    // Writes the first image to a name in the sandbox.
    std::string WriteImage(RasterWriter writer, const std::string& name)
    {
        // Needs a Load that left an image: images is null after a refused file, and the count is
        // not checked here.
        return Write(writer, reader.images[0], In(name));
    }

    // The writer the program picks for a format keyword.
    static RasterWriter WriterFor(const std::string& format)
    {
        // Goes from keyword to format to export command to writer, so the tests also cover the
        // program's own lookup. The result can be null, which OutputFailures rules out before
        // calling it.
        return FindRasterWriter(ExportCommandFor(ParseFormatKeyword(format)));
    }

    RasterReader reader;
};

TEST_F(BmpConversionTest, TrueColourToBmp)
{
    const Loaded loaded = Load("t24.bmp");
    ASSERT_TRUE(loaded.shown.ok);
    EXPECT_EQ(loaded.shown.messages, "");
    ASSERT_EQ(loaded.images, 1);
    EXPECT_EQ(WriteImage(WriteBmp, "o.bmp"), "");
    EXPECT_FALSE(ErrorWasShown());
    const std::string out = box_->Read("o.bmp");
    ASSERT_EQ(out.size(), harness::TRUE_COLOUR_BMP.size);
    // The file header takes 14 bytes, so byte 14 is the low byte of the info header's size and
    // byte 28 (14 + 14) that of the bit count. The casts matter where char is signed: 200 would
    // otherwise read as -56.
    EXPECT_EQ(static_cast<uint8_t>(out[14]), harness::TRUE_COLOUR_BMP.headerSize);
    EXPECT_EQ(static_cast<uint8_t>(out[28]), harness::TRUE_COLOUR_BMP.bitsPerPixel);
    const std::string expected = WithoutSignature(Decode("t24.bmp"));
    // The loaded pixels must equal the source untouched, while the written ones are compared after
    // WithoutSignature: the difference may arise in the writer, not in the reader.
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("t24.bmp"));
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == expected);
    EXPECT_TRUE(Decode("o.bmp") == expected);
}

TEST_F(BmpConversionTest, EveryDepthAndHeaderToBmpAndPcx)
{
    for (const char* name : harness::EVERY_DEPTH_AND_HEADER) {
        SCOPED_TRACE(name);
        const Loaded loaded = Load(name);
        ASSERT_TRUE(loaded.shown.ok) << loaded.shown.messages;
        EXPECT_EQ(loaded.shown.messages, "");
        ASSERT_EQ(loaded.images, 1);
        const std::string decoded = Decode(name);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole pixel strings.
        EXPECT_TRUE(RawRgb(reader.images[0]) == decoded);
        EXPECT_EQ(reader.images[0].markup, nullptr);
        for (const harness::BitmapOutput& output : harness::BITMAP_OUTPUTS) {
            const std::string out = std::string("o.") + output.format;
            EXPECT_EQ(WriteImage(WriterFor(output.format), out), "");
            EXPECT_TRUE(DecodeWithNetpbm(output.judge, out) == WithoutSignature(decoded)) << output.format;
        }
    }
}

TEST_F(BmpConversionTest, GeneratedRle4AndSixteenBits)
{
    Loaded loaded = Load("rle4.bmp");
    ASSERT_TRUE(loaded.shown.ok) << loaded.shown.messages;
    EXPECT_EQ(WriteImage(WriteBmp, "o.bmp"), "");
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == WithoutSignature(Decode("rle4.bmp")));
    // Both outside decoders must agree on the RLE4 source itself, so the expected pixels do not
    // rest on ImageMagick alone.
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "rle4.bmp") == Decode("rle4.bmp"));

    loaded = Load("rgb16.bmp");
    ASSERT_TRUE(loaded.shown.ok) << loaded.shown.messages;
    EXPECT_EQ(WriteImage(WriteBmp, "o.bmp"), "");
    // The expected pixels come from the harness, not from Decode. The reader widens five bits by
    // shifting, so a full channel of 31 becomes 248, not 255.
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == WithoutSignature(harness::Rgb16Pixels()));
}

TEST_F(BmpConversionTest, RefusedAndEmptyInputs)
{
    for (const harness::RefusedBitmap& c : harness::RefusedBitmaps()) {
        SCOPED_TRACE(c.name);
        const Loaded loaded = Load(c.name);
        EXPECT_EQ(loaded.shown.ok, c.outcome.ok);
        EXPECT_EQ(loaded.shown.messages, c.outcome.message);
        // Checked apart from ok, since a load can succeed and still give no image.
        EXPECT_EQ(loaded.images, c.outcome.image ? 1 : 0);
    }
}

TEST_F(BmpConversionTest, OutputFailures)
{
    ASSERT_TRUE(Load("t24.bmp").shown.ok);
    for (const harness::FailingOutput& c : harness::FAILING_OUTPUTS) {
        SCOPED_TRACE(c.path);
        // An absolute path is used as it stands; others land in the sandbox. The message must name
        // this full path, not the short one of the table.
        const std::string path = c.path[0] == '/' ? c.path : In(c.path);
        const RasterWriter writer = WriterFor(c.format);
        ASSERT_NE(writer, nullptr) << c.format;
        EXPECT_EQ(Write(writer, reader.images[0], path), std::string(c.failure) + path + "!\n") << c.format;
    }
    EXPECT_TRUE(ErrorWasShown());
}

TEST_F(BmpConversionTest, MarkupTravelsThroughBmpAndPcx)
{
    const Loaded loaded = Load("m.bmp");
    ASSERT_TRUE(loaded.shown.ok);
    const RasterImage& image = reader.images[0];
    ASSERT_NE(image.markup, nullptr);
    // The marked area is the top left 16x16 of 32x24 pixels. Key 12 is (3 << 2) | 0: low bits 3 in
    // red and 0 in blue.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(image.markup[static_cast<size_t>(y * 32 + x)], x < 16 && y < 16 ? 12 : NO_MARKUP)
                << x << "," << y;

    const std::string original = box_->Read("m.rgb");
    ASSERT_EQ(original.size(), 32u * 24u * 3u);
    for (const harness::BitmapOutput& output : harness::BITMAP_OUTPUTS) {
        const std::string out = std::string("o.") + output.format;
        EXPECT_EQ(WriteImage(WriterFor(output.format), out), "");
        // Compared without WithoutSignature: keys and signature live in the low bits of the
        // colours, so the output must match the original bit for bit.
        EXPECT_TRUE(DecodeWithNetpbm(output.judge, out) == original) << output.format;
    }
}

TEST_F(BmpConversionTest, BrokenAndHostileFiles)
{
    for (const harness::BrokenBitmap& c : harness::BrokenBitmaps("")) {
        SCOPED_TRACE(c.label);
        // The command leaves its result in x.bmp. Stopping when it fails keeps the previous case's
        // file from being judged in its place.
        ASSERT_EQ(box_->Shell(c.make), 0);
        const Loaded loaded = Load("x.bmp");  // a slow decode of a vast claim ends at the test's timeout
        EXPECT_EQ(loaded.shown.messages, c.outcome.message);
        EXPECT_EQ(loaded.shown.ok, c.outcome.ok);
        EXPECT_EQ(loaded.images, c.outcome.image ? 1 : 0);
    }
}

TEST_F(BmpConversionTest, FewColoursUsedShowBlackBeyond)
{
    // Offset 46 is 14 + 32, the colours-used field, set to 2 in little-endian order. Without
    // notrunc dd would cut the file after byte 50.
    ASSERT_EQ(box_->Shell("cp p8.bmp x.bmp && printf '\\2\\0\\0\\0' | dd of=x.bmp bs=1 seek=46 conv=notrunc "
                          "2>/dev/null"),
              0);
    ASSERT_TRUE(Load("x.bmp").shown.ok);
    const std::string file = box_->Read("x.bmp");
    // Two of the offset's four bytes are enough while the pixels start below 65536.
    const size_t offset = static_cast<uint8_t>(file[10]) | (static_cast<uint8_t>(file[11]) << 8);
    const RasterImage& image = reader.images[0];
    // Stored rows bottom first, 97 indices and 3 bytes of padding each.
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) {
            // Image row 0 is stored row 60, so it starts 6000 bytes into the pixels; row 60 starts
            // at 0.
            const uint8_t index = static_cast<uint8_t>(file[offset + static_cast<size_t>((60 - y) * 100 + x)]);
            const RgbColor got = image.pixels[static_cast<size_t>(y * 97 + x)];
            // The palette starts at 54, after 14 + 40 header bytes, with entries of blue, green,
            // red and a spare byte: index 1 has its red at 60, green at 59 and blue at 58.
            if (index >= 2)
                ASSERT_EQ(got, RgbColor::Black) << x << "," << y;
            else
                ASSERT_EQ(got, (RgbColor{static_cast<uint8_t>(file[54 + 4 * index + 2]),
                                         static_cast<uint8_t>(file[54 + 4 * index + 1]),
                                         static_cast<uint8_t>(file[54 + 4 * index])}));
        }
}

}  // namespace
