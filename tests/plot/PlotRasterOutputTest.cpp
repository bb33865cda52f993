// HP-GL to raster images through the built program: the pixels of a frame at
// the default size, at a size of the command line and turned; every lossless
// format giving the same pixels to outside readers; JPEG close to them; the
// markup in the pixel low bits and burnt into a JPEG; hp2xx drawing the same
// shape; and sizes, windows and outputs that fail or border on failing.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"
#include "plot/PlotOutputFixtures.h"
#include "raster/RasterFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// Raw RGB rows from the top, as ImageMagick's rgb: output gives them.
struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;

    bool Fits() const { return rgb.size() == static_cast<size_t>(width) * height * 3; }
    Rgb At(int x, int y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return Rgb{static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2])};
    }
    void Set(int x, int y, Rgb c)
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        rgb[i] = static_cast<char>(c.r);
        rgb[i + 1] = static_cast<char>(c.g);
        rgb[i + 2] = static_cast<char>(c.b);
    }
};

// Columns left and right, rows top and bottom of a drawn frame.
struct Frame {
    int left;
    int right;
    int top;
    int bottom;
};

constexpr Rgb GREY{127, 127, 127};
constexpr Rgb BLACK{0, 0, 0};

// The background with the frame in black, as the writers store it for an
// image without markup.
Picture FramePicture(int width, int height, const Frame& f)
{
    Picture p{width, height, std::string(static_cast<size_t>(width) * height * 3, '\x7F')};
    for (int x = f.left; x <= f.right; ++x) {
        p.Set(x, f.top, BLACK);
        p.Set(x, f.bottom, BLACK);
    }
    for (int y = f.top; y <= f.bottom; ++y) {
        p.Set(f.left, y, BLACK);
        p.Set(f.right, y, BLACK);
    }
    p.rgb = harness::WithoutSignature(p.rgb);
    return p;
}

class PlotRasterOutput : public harness::SharedFixtureSuite<PlotRasterOutput> {
protected:
    static void SetUpTestSuite() { MakeFixtures(plotoutputtest::PLOT_OUTPUT_FIXTURES); }

    // A run in an empty out folder that must end cleanly, sanitizers included.
    static harness::RunResult Convert(const Args& args, const std::string& input = "")
    {
        box_->Shell("rm -rf out && mkdir out");
        harness::RunOptions options = harness::GuardedRunOptions();
        options.input = input;
        harness::RunResult r = box_->Run(args, options);
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        return r;
    }

    // A conversion that must succeed silently and make exactly the output.
    static void ConvertQuietly(const Args& args, const std::string& output)
    {
        const harness::RunResult r = Convert(args);
        EXPECT_EQ(r.status, 0) << harness::DescribeArgs(args);
        EXPECT_EQ(r.out, "") << harness::DescribeArgs(args);
        EXPECT_EQ(r.created, (std::vector<std::string>{output})) << harness::DescribeArgs(args);
    }

    static Picture Decoded(const std::string& path, int width, int height)
    {
        Picture p{width, height, harness::DecodeRgb(*box_, path)};
        EXPECT_TRUE(p.Fits()) << path << ": " << p.rgb.size() << " bytes";
        return p;
    }

    // pngcheck must accept the file; its "(WxH," size.
    static std::string PngcheckSize(const std::string& path)
    {
        int status = -1;
        const std::string text = box_->ShellOutput("pngcheck " + path, &status);
        EXPECT_EQ(status, 0) << text;
        const size_t open = text.find('(');
        const size_t comma = text.find(',', open);
        return open == std::string::npos || comma == std::string::npos ? text : text.substr(open + 1, comma - open - 1);
    }

    // ImageMagick's ink box, "WxH+X+Y".
    static std::string InkBox(const std::string& path)
    {
        return box_->ShellOutput("convert-im6.q16 " + path + " -fuzz 2% -format '%@' info:");
    }
};

struct FrameRow {
    Args args;  // the output is out/o.png
    int width;
    int height;
    Frame frame;
};

TEST_F(PlotRasterOutput, FrameAtEachSizeAndRotation)
{
    const std::vector<FrameRow> rows = {
        // The page's aspect is 2: centred with 80 spare rows above and below.
        {{"frame.plt", "out/o.png,png"}, 640, 480, {0, 639, 80, 399}},
        {{"frame.plt", "out/o.png,png,1000,200"}, 1000, 200, {301, 698, 0, 199}},
        {{"frame.plt,hpgl,0,0,1,1,90", "out/o.png,png"}, 640, 480, {200, 439, 0, 479}},
    };
    for (const FrameRow& row : rows) {
        SCOPED_TRACE(harness::DescribeArgs(row.args));
        ConvertQuietly(row.args, "out/o.png");
        EXPECT_EQ(PngcheckSize("out/o.png"), std::to_string(row.width) + "x" + std::to_string(row.height));
        const Picture got = Decoded("out/o.png", row.width, row.height);
        EXPECT_TRUE(got.rgb == FramePicture(row.width, row.height, row.frame).rgb);
    }
}

TEST_F(PlotRasterOutput, EveryLosslessFormatGivesThePngPixels)
{
    ConvertQuietly({"frame.plt", "out/o.png,png"}, "out/o.png");
    box_->Shell("cp out/o.png ref.png");
    const std::string png = Decoded("ref.png", 640, 480).rgb;

    struct Row {
        const char* keyword;
        const char* judge;  // a command the file must pass, given its path
    };
    const std::vector<Row> rows = {
        {"bmp", "bmptopnm"}, {"pcx", "pcxtoppm"}, {"tiff", "tiffinfo -D"}, {"xpm", "cxpm"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyword);
        const std::string out = std::string("out/o.") + row.keyword;
        ConvertQuietly({"frame.plt", out + "," + row.keyword}, out);
        int status = -1;
        box_->ShellOutput(std::string(row.judge) + " " + out + " >/dev/null 2>&1", &status);
        EXPECT_EQ(status, 0) << row.judge << " refused " << out;
        EXPECT_TRUE(Decoded(out, 640, 480).rgb == png);
    }
}

TEST_F(PlotRasterOutput, JpegComesCloseToTheFrame)
{
    ConvertQuietly({"frame.plt", "out/o.jpg,jpg"}, "out/o.jpg");
    int status = -1;
    const std::string ppm = box_->ShellOutput("djpeg -pnm out/o.jpg", &status);
    ASSERT_EQ(status, 0);
    const Picture got{640, 480, harness::PpmPixels(ppm)};
    ASSERT_TRUE(got.Fits()) << got.rgb.substr(0, 40);
    const Rgb background = got.At(5, 5);
    EXPECT_LE(std::abs(background.r - GREY.r), 8);
    EXPECT_LE(std::abs(background.g - GREY.g), 8);
    EXPECT_LE(std::abs(background.b - GREY.b), 8);
    EXPECT_LT(got.At(320, 80).g, 60);
}

TEST_F(PlotRasterOutput, MarkupTravelsInTheLowBits)
{
    ConvertQuietly({"framemk.plt", "out/o.png,png"}, "out/o.png");
    box_->Shell("cp out/o.png mk.png");
    const Picture got = Decoded("mk.png", 640, 480);

    // Every pixel says "no markup" in its green low bit, except the markup
    // line (pen 1 black: key 0 in the red and blue low bits); the last 16
    // green low bits spell the signature.
    Picture expected = FramePicture(640, 480, {0, 639, 80, 399});
    const size_t n = 640 * 480;
    for (size_t i = 0; i < n; ++i)
        expected.rgb[3 * i + 1] = static_cast<char>(expected.rgb[3 * i + 1] | 1);
    for (int x = 160; x <= 479; ++x)
        expected.Set(x, 238, Rgb{124, 126, 124});
    for (size_t i = n - 16; i < n; ++i) {
        const int bit = (0x544E >> (n - 1 - i)) & 1;
        expected.rgb[3 * i + 1] = static_cast<char>((expected.rgb[3 * i + 1] & 0xFE) | bit);
    }
    EXPECT_TRUE(got.rgb == expected.rgb);

    // Read back and written again, the markup keeps its pixels.
    const harness::RunResult r = Convert({"mk.png", "out/o2.bmp,bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(harness::JudgeWithNetpbm(*box_, "bmptopnm", "out/o2.bmp") == got.rgb);
}

TEST_F(PlotRasterOutput, JpegBurnsTheMarkupIn)
{
    const harness::RunResult r = Convert({"framemk.plt", "out/o.jpg,jpg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, rastertest::JPEG_MARKUP_QUESTION);
    const Picture got = Decoded("out/o.jpg", 640, 480);
    EXPECT_LT(got.At(320, 238).g, 60);
    EXPECT_GT(got.At(320, 200).g, 100);
}

TEST_F(PlotRasterOutput, Hp2xxDrawsTheSameShape)
{
    for (const char* input : {"frame.plt", "g1.plt"}) {
        SCOPED_TRACE(input);
        ConvertQuietly({input, "out/o.png,png"}, "out/o.png");
        int status = -1;
        box_->ShellOutput(std::string("rm -f peer.png && timeout 20 hp2xx -q -m png -f peer.png ") + input +
                              " </dev/null >/dev/null 2>&1",
                          &status);
        ASSERT_EQ(status, 0);
        const std::string ours = InkBox("out/o.png");
        const std::string theirs = InkBox("peer.png");
        int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        ASSERT_EQ(std::sscanf(ours.c_str(), "%dx%d", &w1, &h1), 2) << ours;
        ASSERT_EQ(std::sscanf(theirs.c_str(), "%dx%d", &w2, &h2), 2) << theirs;
        ASSERT_GT(h1 * h2, 0);
        const double ratio = (static_cast<double>(w1) / h1) / (static_cast<double>(w2) / h2);
        EXPECT_NEAR(ratio, 1.0, 0.03) << "ours " << ours << ", hp2xx " << theirs;
    }
    // The frame fills the width of the image and half its height.
    ConvertQuietly({"frame.plt", "out/o.png,png"}, "out/o.png");
    EXPECT_EQ(InkBox("out/o.png"), "640x320+0+80");
}

TEST_F(PlotRasterOutput, SizesWindowsAndOutputsThatFail)
{
    box_->Shell("rm -rf out && mkdir out adir");
    const std::string usage = harness::UsageText();
    harness::ExpectRuns(*box_, {
        {{"frame.plt", "o.png,png,0,480"}, usage, 1},
        {{"frame.plt", "o.png,png,-5,5"}, usage, 1},
        // Refused by the pixel count before anything is allocated, under a memory limit.
        {{"frame.plt", "o.png,png,100000,100000"}, "Not enough memory!\n", 1},
        {{"framemk.plt", "o.bmp,bmp,100000,100000"}, "Not enough memory!\n", 1},
        {{"frame.plt,hpgl,2,2,0.5,0.5", "o.png,png"}, "No drawing to export.\n", 1},
        {{"frame.plt", "no/such/o.png,png"}, "Can't open file!\n", 1},
        {{"frame.plt", "adir,png"}, "Can't open file!\n", 1},
        {{"frame.plt", "/dev/full,png"}, "Can't save file!\n", 1},
        {{"frame.plt", "no/such/o.bmp,bmp"}, "Can't open no/such/o.bmp!\n", 1},
        {{"frame.plt", "/dev/full,pcx"}, "Can't write to /dev/full!\n", 1},
        {{"frame.plt", "adir,xpm"}, "Can't open adir!\n", 1},
        {{"frame.plt", "no/such/o.jpg,jpg"}, "Can't open file!\n", 1},
        {{"frame.plt", "no/such/o.tif,tiff"}, "no/such/o.tif: No such file or directory\n", 1},
        {{"frame.plt", "/dev/full,tiff"}, "Can't write to /dev/full!\n", 1},  // refused: TIFF seeks
    }, harness::GuardedRunOptions());
}

TEST_F(PlotRasterOutput, BorderlineDrawingsGiveDefinedImages)
{
    box_->Shell("printf 'BP;SP1;PA-1e9,-1e9;PD1e9,1e9;PU;' > huge.plt");
    struct Row {
        Args args;  // the output is out/o.png
        std::string size;
    };
    const std::vector<Row> rows = {
        {{"frame.plt,hpgl,0.5,0,0,1", "out/o.png,png"}, "640x480"},
        {{"frame.plt,hpgl,0,0.5,1,0", "out/o.png,png"}, "640x480"},
        {{"frame.plt", "out/o.png,png,1,1"}, "1x1"},
        {{"frame.plt", "out/o.png,png,2,1"}, "2x1"},
        {{"framemk.plt", "out/o.png,png,1,1"}, "1x1"},
        {{"huge.plt", "out/o.png,png"}, "640x480"},
        {{"big.plt", "out/o.png,png"}, "640x480"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(harness::DescribeArgs(row.args));
        ConvertQuietly(row.args, "out/o.png");
        EXPECT_EQ(PngcheckSize("out/o.png"), row.size);
    }
    // The huge drawing's diagonal runs corner to corner of its centred square.
    const Picture huge = [&] {
        ConvertQuietly({"huge.plt", "out/o.png,png"}, "out/o.png");
        return Decoded("out/o.png", 640, 480);
    }();
    EXPECT_EQ(huge.At(80, 479).g, 0);
    EXPECT_EQ(huge.At(559, 0).g, 0);
    EXPECT_EQ(InkBox("out/o.png"), "480x480+80+0");
}

TEST_F(PlotRasterOutput, ImagesWiderThanAScreenKeepTheirFarEnd)
{
    // Beyond 16000 pixels a screen would clamp; a line across an image this
    // wide still reaches its far end. netpbm reads what ImageMagick refuses.
    // A line under 1 mm high is fitted as 1 mm (this 0.35 mm one too): one
    // long enough to span the width.
    box_->Shell("printf 'BP;SP1;PA0,0;PD40000,0;PU;' > one40.plt");
    ConvertQuietly({"one40.plt", "out/o.png,png,17000,60"}, "out/o.png");
    const std::string pixels = box_->ShellOutput(
        "pngtopnm out/o.png | pamcut -top 30 -height 1 -left 16990 -width 10 | pnmtoplainpnm | tr -s ' \\n' ' '");
    EXPECT_EQ(pixels, "P3 10 1 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 127 127 127 ");
}

}  // namespace
