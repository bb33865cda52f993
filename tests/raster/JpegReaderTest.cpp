// The JPEG reader on files made by cjpeg and ImageMagick, judged by djpeg:
// colour, grey and progressive files, warnings, and files libjpeg refuses.
#include "raster/JpegReader.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"

namespace {

using namespace rastertest;

class JpegReaderTest : public ReaderFixtureSuite<JpegReaderTest, JpegReader> {
protected:
    static void SetUpTestSuite()
    {
        const std::string script =
            "set -e\n"
            "C=convert-im6.q16\n"
            "$C -size 97x61 gradient:navy-gold -swirl 90 -depth 8 ppm:base.ppm\n"
            "cjpeg base.ppm > c.jpg\n"
            "cjpeg -grayscale base.ppm > g.jpg\n"
            "cjpeg -progressive base.ppm > p.jpg\n"
            "$C base.ppm -colorspace CMYK k.jpg\n"
            "head -c 100 c.jpg > c100.jpg\n"
            "head -c 900 c.jpg > scan.jpg\n"
            "head -c -2 c.jpg > noeoi.jpg\n"
            // Two stray bytes after the APP0 segment: libjpeg warns and goes on.
            "{ head -c 20 c.jpg; printf '\\0\\0'; tail -c +21 c.jpg; } > stray.jpg\n"
            // The frame header says 65500x65500.
            "cp c.jpg big.jpg\n"
            "o=$(grep -abo $(printf '\\377\\300') c.jpg | head -1 | cut -d: -f1)\n"
            "printf '\\377\\334\\377\\334' | dd of=big.jpg bs=1 seek=$((o + 5)) conv=notrunc 2>/dev/null\n";
        MakeFixtures(script);
    }

    // djpeg's RGB pixels.
    static std::string Djpeg(const std::string& name)
    {
        return box_->ShellOutput("djpeg -rgb -pnm " + name + " | convert-im6.q16 ppm:- -depth 8 rgb:-");
    }
};

TEST_F(JpegReaderTest, ColourGreyAndProgressiveAsDjpegDecodes)
{
    for (const char* name : {"c.jpg", "g.jpg", "p.jpg"}) {
        const Shown shown = Load(name);
        ASSERT_TRUE(shown.ok) << name << shown.messages;
        EXPECT_EQ(shown.messages, "");
        ASSERT_EQ(reader.imageCount, 1);
        EXPECT_EQ(reader.images[0].width, 97);
        EXPECT_EQ(reader.images[0].height, 61);
        EXPECT_TRUE(RawRgb(reader.images[0]) == Djpeg(name)) << name;
        EXPECT_EQ(reader.images[0].markup, nullptr);
        EXPECT_EQ(reader.buffer, nullptr);
    }
    // Grey files give equal channels.
    ASSERT_TRUE(Load("g.jpg").ok);
    for (size_t i = 0; i < reader.images[0].PixelCount(); ++i) {
        const RgbColor c = reader.images[0].GetPixel(i);
        ASSERT_TRUE(c.red == c.green && c.green == c.blue) << i;
    }
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nFormat: JPEG\r\nDimensions: 97x61"), std::string::npos);
}

TEST_F(JpegReaderTest, WarningsGoToTheLogOnly)
{
    const Shown shown = Load("stray.jpg");
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
    EXPECT_EQ(reader.state, READER_WARNING);
    EXPECT_TRUE(RawRgb(reader.images[0]) == Djpeg("c.jpg"));
}

TEST_F(JpegReaderTest, RefusedFilesShowOneMessage)
{
    // CMYK, cut in the header, cut in the scan, lacking only the EOI.
    for (const char* name : {"k.jpg", "c100.jpg", "scan.jpg", "noeoi.jpg"}) {
        const Shown shown = Load(name);
        EXPECT_FALSE(shown.ok) << name;
        ASSERT_FALSE(shown.messages.empty()) << name;
        EXPECT_EQ(shown.messages.find('\n'), shown.messages.size() - 1) << name << shown.messages;
        EXPECT_EQ(reader.imageCount, 0) << name;
        EXPECT_EQ(reader.buffer, nullptr) << name;
    }
    const Shown shown = Load("big.jpg");
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Not enough memory for parsing!\n");

    // The reader is whole after failures.
    ASSERT_TRUE(Load("c.jpg").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == Djpeg("c.jpg"));
}

}  // namespace
