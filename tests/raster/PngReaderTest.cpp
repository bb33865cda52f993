// The PNG reader on files made by ImageMagick, netpbm and our fixture
// generator: alpha and tRNS composited over the background colour at 8 and
// 16 bits, grey, palettes, interlacing, a gamma that changes nothing, and
// broken files; pngcheck and ImageMagick judge the inputs.
#include "raster/PngReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"

namespace {

using namespace rastertest;

class PngReaderTest : public ReaderFixtureSuite<PngReaderTest, PngReader> {
protected:
    static void SetUpTestSuite()
    {
        const std::string fixture = harness::ToolPath("readerfixture");
        const std::string script =
            "set -e\n"
            "C=convert-im6.q16\n"
            "$C -size 97x61 gradient:navy-gold -swirl 90 -depth 8 base.png\n"
            "printf '\\377\\377\\377\\0\\377\\377\\377\\200\\12\\24\\36\\100\\0\\0\\0\\377' > a.rgba\n"
            "$C -size 4x1 -depth 8 rgba:a.rgba PNG32:a.png\n"
            "$C -size 4x1 -depth 8 rgba:a.rgba -depth 16 PNG64:a16.png\n"
            "printf '\\377\\377\\377\\0\\377\\377\\377\\200\\100\\100\\100\\100\\0\\0\\0\\377' > ga.rgba\n"
            "$C -size 4x1 -depth 8 rgba:ga.rgba -define png:color-type=4 ga.png\n"
            "$C -size 4x1 xc:yellow -fill red -draw 'point 1,0' -transparent yellow PNG8:t.png\n"
            "$C base.png -interlace PNG PNG24:i.png\n"
            "$C base.png PNG24:p.png\n"
            "$C base.png -depth 8 ppm:- | pnmtopng -gamma 0.45455 > gm.png\n"
            "$C base.png -colors 2 -depth 8 ppm:- | pnmtopng > c2.png\n"
            "$C base.png -colorspace gray -depth 16 g16.png\n"
            "head -c 7 p.png > seven.png\n"
            "head -c 200 i.png > cut.png\n" +
            fixture + " png-size 1000000 1000000 huge.png\n" + fixture + " png-depth 3 depth3.png\n" +
            fixture + " png-size 1 1 one.png\n"
            // The first IDAT data byte of p.png flipped; the gAMA value of gm.png changed.
            "cp p.png flip.png\n"
            "o=$(grep -abo IDAT p.png | head -1 | cut -d: -f1)\n"
            "printf '\\252' | dd of=flip.png bs=1 seek=$((o + 4)) conv=notrunc 2>/dev/null\n"
            "cp gm.png gcrc.png\n"
            "o=$(grep -abo gAMA gm.png | head -1 | cut -d: -f1)\n"
            "printf '\\1' | dd of=gcrc.png bs=1 seek=$((o + 4)) conv=notrunc 2>/dev/null\n"
            "pngcheck a.png a16.png ga.png t.png i.png gm.png c2.png g16.png huge.png one.png > /dev/null\n";
        MakeFixtures(script);
    }

    // ImageMagick's pixels of a file as raw 8-bit RGB.
    static std::string Decode(const std::string& name) { return harness::DecodeRgb(*box_, name); }

    // The high bytes of ImageMagick's 16-bit samples (stored low byte first).
    static std::string HighBytes(const std::string& name)
    {
        return harness::HighBytes(box_->ShellOutput("convert-im6.q16 " + name + " -depth 16 rgb:-"));
    }

    std::vector<RgbColor> Pixels() const { return PixelList(reader.images[0]); }
};

TEST_F(PngReaderTest, AlphaIsCompositedOverTheBackground)
{
    struct Case {
        const char* name;
        std::vector<RgbColor> expected;
    };
    const Case cases[] = {
        {"a.png", {{127, 127, 127}, {191, 191, 191}, {98, 100, 103}, {0, 0, 0}}},
        {"a16.png", {{127, 127, 127}, {192, 192, 192}, {98, 100, 103}, {0, 0, 0}}},
        // Grey with alpha lies over the background's luminance, 126.
        {"ga.png", {{126, 126, 126}, {191, 191, 191}, {110, 110, 110}, {0, 0, 0}}},
        // A palette with tRNS.
        {"t.png", {{127, 127, 127}, {255, 0, 0}, {127, 127, 127}, {127, 127, 127}}},
    };
    for (const Case& c : cases) {
        const Shown shown = Load(c.name);
        ASSERT_TRUE(shown.ok) << c.name << shown.messages;
        EXPECT_EQ(shown.messages, "");
        EXPECT_EQ(Pixels(), c.expected) << c.name;
    }

    // Over white, a transparent pixel is white.
    globalSettings.backgroundKey = 15;
    ASSERT_TRUE(Load("a.png").ok);
    EXPECT_EQ(Pixels()[0], RgbColor::White);
    EXPECT_EQ(Pixels()[1], RgbColor::White);
}

TEST_F(PngReaderTest, OpaqueFilesGiveTheirColours)
{
    // Interlaced, a gAMA chunk that changes nothing, a 1-bit palette and
    // 16-bit grey (its high bytes).
    const std::string base = Decode("base.png");
    for (const char* name : {"p.png", "i.png", "gm.png"}) {
        ASSERT_TRUE(Load(name).ok) << name;
        EXPECT_TRUE(RawRgb(reader.images[0]) == base) << name;
    }
    ASSERT_TRUE(Load("c2.png").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("c2.png"));
    ASSERT_TRUE(Load("g16.png").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == HighBytes("g16.png"));
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: PNG\r\nDimensions: 97x61\r\nBit depth:  16"), std::string::npos) << info;
    EXPECT_EQ(reader.buffer, nullptr);
}

TEST_F(PngReaderTest, WarningsGoToTheLogOnly)
{
    // A gAMA chunk whose CRC no longer fits: libpng warns and goes on.
    const Shown shown = Load("gcrc.png");
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
    EXPECT_EQ(reader.state, READER_WARNING);
    EXPECT_FALSE(ErrorWasShown());
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("base.png"));
}

TEST_F(PngReaderTest, BrokenFilesFail)
{
    // Seven bytes: no signature, no message.
    Shown shown = Load("seven.png");
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "");

    shown = Load("cut.png");
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Unexpected end of file!\n");

    shown = Load("huge.png");
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Not enough memory for parsing!\n");

    // libpng's own texts: one line each.
    for (const char* name : {"flip.png", "depth3.png"}) {
        shown = Load(name);
        EXPECT_FALSE(shown.ok) << name;
        ASSERT_FALSE(shown.messages.empty()) << name;
        EXPECT_EQ(shown.messages.find('\n'), shown.messages.size() - 1) << name << shown.messages;
        EXPECT_EQ(reader.imageCount, 0);
        EXPECT_EQ(reader.buffer, nullptr);
    }

    // The reader is whole after a failure.
    shown = Load("one.png");
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(Pixels(), std::vector<RgbColor>{RgbColor::Black});
}

}  // namespace
