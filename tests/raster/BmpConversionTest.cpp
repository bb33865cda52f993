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

    static std::string In(const std::string& name) { return box_->Path(name).string(); }

    // The pixels of a file as raw RGB, decoded by ImageMagick.
    static std::string Decode(const std::string& name) { return harness::DecodeRgb(*box_, name); }

    // An output judged by netpbm: the tool must accept it; its pixels as raw RGB.
    static std::string DecodeWithNetpbm(const std::string& tool, const std::string& name)
    {
        return harness::JudgeWithNetpbm(*box_, tool, name);
    }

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

    std::string WriteImage(RasterWriterFunction writer, const std::string& name)
    {
        return Write(writer, reader.images[0], In(name));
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
    ASSERT_EQ(out.size(), 17866u);
    EXPECT_EQ(static_cast<uint8_t>(out[14]), 40);
    EXPECT_EQ(static_cast<uint8_t>(out[28]), 24);
    const std::string expected = WithoutSignature(Decode("t24.bmp"));
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("t24.bmp"));
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == expected);
    EXPECT_TRUE(Decode("o.bmp") == expected);
}

TEST_F(BmpConversionTest, EveryDepthAndHeaderToBmpAndPcx)
{
    const char* fixtures[] = {"p8.bmp", "p4.bmp", "b1.bmp", "v5.bmp", "r8.bmp", "n4.bmp", "os2.bmp", "os2p8.bmp"};
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const Loaded loaded = Load(name);
        ASSERT_TRUE(loaded.shown.ok) << loaded.shown.messages;
        EXPECT_EQ(loaded.shown.messages, "");
        ASSERT_EQ(loaded.images, 1);
        const std::string decoded = Decode(name);
        EXPECT_TRUE(RawRgb(reader.images[0]) == decoded);
        EXPECT_EQ(reader.images[0].markup, nullptr);

        EXPECT_EQ(WriteImage(WriteBmp, "o.bmp"), "");
        EXPECT_EQ(WriteImage(WritePcx, "o.pcx"), "");
        const std::string expected = WithoutSignature(decoded);
        EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == expected);
        EXPECT_TRUE(DecodeWithNetpbm("pcxtoppm", "o.pcx") == expected);
    }
}

TEST_F(BmpConversionTest, GeneratedRle4AndSixteenBits)
{
    Loaded loaded = Load("rle4.bmp");
    ASSERT_TRUE(loaded.shown.ok) << loaded.shown.messages;
    EXPECT_EQ(WriteImage(WriteBmp, "o.bmp"), "");
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == WithoutSignature(Decode("rle4.bmp")));
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "rle4.bmp") == Decode("rle4.bmp"));

    // 5-5-5 channels are widened by a shift: 0x7FFF is (248, 248, 248).
    loaded = Load("rgb16.bmp");
    ASSERT_TRUE(loaded.shown.ok) << loaded.shown.messages;
    EXPECT_EQ(WriteImage(WriteBmp, "o.bmp"), "");
    const RasterImage expected = MakeRgbImage(3, 2, [](int x, int y) {
        const RgbColor rows[2][3] = {{{0, 0, 248}, {0, 0, 0}, {248, 248, 248}},
                                     {{248, 248, 248}, {248, 0, 0}, {0, 248, 0}}};
        return rows[y][x];
    });
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == WithoutSignature(RawRgb(expected)));
}

TEST_F(BmpConversionTest, RefusedAndEmptyInputs)
{
    const std::string unsupported = "Legal information in an image that isn't supported yet.\n";
    for (const char* name : {"a.bmp", "b.bmp"}) {
        const Loaded loaded = Load(name);
        EXPECT_FALSE(loaded.shown.ok) << name;
        EXPECT_EQ(loaded.shown.messages, unsupported) << name;
        EXPECT_EQ(loaded.images, 0) << name;
    }

    // ImageMagick's RLE8 of an odd width: its padding pixels wrap, and the
    // last row's overflows the image. The decode fails without a message.
    Loaded loaded = Load("r97.bmp");
    EXPECT_FALSE(loaded.shown.ok);
    EXPECT_EQ(loaded.shown.messages, "");
    EXPECT_EQ(loaded.images, 0);

    loaded = Load("ic.x");
    EXPECT_TRUE(loaded.shown.ok);
    EXPECT_EQ(loaded.shown.messages, "");
    EXPECT_EQ(loaded.images, 0);
}

TEST_F(BmpConversionTest, OutputFailures)
{
    ASSERT_TRUE(Load("t24.bmp").shown.ok);
    EXPECT_EQ(WriteImage(WriteBmp, "no/such/o.bmp"), "Can't open " + In("no/such/o.bmp") + "!\n");
    EXPECT_EQ(Capture([&] {
                  WritePcx(reader.images[0], "/dev/full", COLOR_MODE_COLOR);
                  return true;
              }).messages,
              "Can't write to /dev/full!\n");
    EXPECT_TRUE(ErrorWasShown());
}

TEST_F(BmpConversionTest, MarkupTravelsThroughBmpAndPcx)
{
    const Loaded loaded = Load("m.bmp");
    ASSERT_TRUE(loaded.shown.ok);
    const RasterImage& image = reader.images[0];
    ASSERT_NE(image.markup, nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(image.markup[static_cast<size_t>(y * 32 + x)], x < 16 && y < 16 ? 12 : kNoMarkup)
                << x << "," << y;

    const std::string original = box_->Read("m.rgb");
    ASSERT_EQ(original.size(), 32u * 24u * 3u);
    EXPECT_EQ(WriteImage(WriteBmp, "o.bmp"), "");
    EXPECT_EQ(WriteImage(WritePcx, "o.pcx"), "");
    EXPECT_TRUE(DecodeWithNetpbm("bmptopnm", "o.bmp") == original);
    EXPECT_TRUE(DecodeWithNetpbm("pcxtoppm", "o.pcx") == original);
}

TEST_F(BmpConversionTest, BrokenAndHostileFiles)
{
    constexpr const char* illegal = "Illegal information in an image!\n";
    constexpr const char* unsupported = "Legal information in an image that isn't supported yet.\n";
    constexpr const char* noMemory = "Not enough memory for parsing!\n";
    constexpr const char* endOfFile = "Unexpected end of file!\n";
    auto patch = [](const char* source, int offset, const char* bytes) {
        return std::string("cp ") + source + " x.bmp && printf '" + bytes + "' | dd of=x.bmp bs=1 seek=" +
               std::to_string(offset) + " conv=notrunc 2>/dev/null";
    };
    // The RLE stream of r8.bmp (96x61) replaced after its palette.
    auto rle = [](const char* stream) {
        return std::string("head -c 1078 r8.bmp > x.bmp && printf '") + stream + "' >> x.bmp";
    };
    struct Case {
        std::string label;
        std::string make;  // shell commands making x.bmp
        const char* message;
        bool loads;
    };
    const Case cases[] = {
        {"cut after 20", "head -c 20 t24.bmp > x.bmp", endOfFile, false},
        {"cut after 60", "head -c 60 t24.bmp > x.bmp", endOfFile, false},
        {"cut mid-palette", "head -c 300 p8.bmp > x.bmp", endOfFile, false},
        {"cut mid-pixels", "head -c 10000 t24.bmp > x.bmp", endOfFile, false},
        {"width 0", patch("t24.bmp", 18, "\\0\\0\\0\\0"), illegal, false},
        {"width -1", patch("t24.bmp", 18, "\\377\\377\\377\\377"), illegal, false},
        {"height 0", patch("t24.bmp", 22, "\\0\\0\\0\\0"), illegal, false},
        {"height -2^31", patch("t24.bmp", 22, "\\0\\0\\0\\200"), illegal, false},
        {"planes 2", patch("t24.bmp", 26, "\\2"), illegal, false},
        {"planes 2, 8 bits", patch("p8.bmp", 26, "\\2"), unsupported, false},
        {"bit count 0", patch("t24.bmp", 28, "\\0"), unsupported, false},
        {"bit count 7", patch("t24.bmp", 28, "\\7"), unsupported, false},
        {"bit count 32", patch("t24.bmp", 28, "\\40"), unsupported, false},
        {"compression 3", patch("t24.bmp", 30, "\\3"), unsupported, false},
        {"compression 5", patch("t24.bmp", 30, "\\5"), illegal, false},
        {"header size 0", patch("t24.bmp", 14, "\\0"), illegal, false},
        {"header size 13", patch("t24.bmp", 14, "\\15"), unsupported, false},
        // Read as a long Windows header (its colour space made 0): the palette
        // after it lies past the data.
        {"header size 0xFFFFFFFF, 8 bits",
         patch("p8.bmp", 14, "\\377\\377\\377\\377") +
             " && printf '\\0\\0\\0\\0' | dd of=x.bmp bs=1 seek=70 conv=notrunc 2>/dev/null",
         endOfFile, false},
        {"100000x100000 in 60 bytes",
         patch("t24.bmp", 18, "\\240\\206\\1\\0\\240\\206\\1\\0") + " && head -c 60 x.bmp > y.bmp && mv y.bmp x.bmp",
         noMemory, false},
        {"RLE8 30000x30000 of 00 01", rle("\\0\\1") + " && printf '\\60\\165\\0\\0\\60\\165\\0\\0' | dd of=x.bmp bs=1 "
                                                     "seek=18 conv=notrunc 2>/dev/null",
         noMemory, false},
        {"pixel offset 0xFFFFFFFF", patch("t24.bmp", 10, "\\377\\377\\377\\377"), endOfFile, false},
        {"colours used 0xFFFFFFFF", patch("p8.bmp", 46, "\\377\\377\\377\\377"), "", true},
        {"colours used 2", patch("p8.bmp", 46, "\\2\\0\\0\\0"), "", true},
        {"RLE delta beyond the image", rle("\\0\\2\\200\\0\\0\\1"), "", false},
        {"RLE delta below the image", rle("\\0\\2\\0\\75\\0\\1"), "", false},
        {"RLE absolute runs past the last row",
         rle("") + " && i=0; while [ $i -lt 60 ]; do printf '\\0\\0' >> x.bmp; i=$((i+1)); done"
                   " && for k in 1 2; do printf '\\0\\74' >> x.bmp; head -c 60 /dev/zero >> x.bmp; done"
                   " && printf '\\0\\1' >> x.bmp",
         "", false},
        {"RLE end of line above the height",
         rle("") + " && i=0; while [ $i -lt 62 ]; do printf '\\0\\0' >> x.bmp; i=$((i+1)); done", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(box_->Shell(c.make), 0);
        const Loaded loaded = Load("x.bmp");  // a slow decode of a vast claim ends at the test's timeout
        EXPECT_EQ(loaded.shown.messages, c.message);
        EXPECT_EQ(loaded.shown.ok, c.loads);
        EXPECT_EQ(loaded.images, c.loads ? 1 : 0);
    }
}

TEST_F(BmpConversionTest, FewColoursUsedShowBlackBeyond)
{
    ASSERT_EQ(box_->Shell("cp p8.bmp x.bmp && printf '\\2\\0\\0\\0' | dd of=x.bmp bs=1 seek=46 conv=notrunc "
                          "2>/dev/null"),
              0);
    ASSERT_TRUE(Load("x.bmp").shown.ok);
    const std::string file = box_->Read("x.bmp");
    const size_t offset = static_cast<uint8_t>(file[10]) | (static_cast<uint8_t>(file[11]) << 8);
    const RasterImage& image = reader.images[0];
    // Stored rows bottom first, 97 indices and 3 bytes of padding each.
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) {
            const uint8_t index = static_cast<uint8_t>(file[offset + static_cast<size_t>((60 - y) * 100 + x)]);
            const RgbColor got = image.pixels[static_cast<size_t>(y * 97 + x)];
            if (index >= 2)
                ASSERT_EQ(got, RgbColor::Black) << x << "," << y;
            else
                ASSERT_EQ(got, (RgbColor{static_cast<uint8_t>(file[54 + 4 * index + 2]),
                                         static_cast<uint8_t>(file[54 + 4 * index + 1]),
                                         static_cast<uint8_t>(file[54 + 4 * index])}));
        }
}

}  // namespace
