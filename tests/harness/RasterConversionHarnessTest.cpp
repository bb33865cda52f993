// Raster conversions through the built program: bitmaps made by outside tools
// (ImageMagick, netpbm, our fixture generator) converted to BMP and PCX, every
// output judged by netpbm's readers; refused, empty, broken and hostile
// inputs; output failures; the markup layer from input to output; and the
// README's first command.
#include "harness/BitmapFixtures.h"
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

using harness::WithoutSignature;

// The fixtures are made once for the whole suite.
class RasterConversionHarness : public harness::SharedFixtureSuite<RasterConversionHarness> {
protected:
    static void SetUpTestSuite()
    {
        MakeFixtures(harness::BitmapFixtureScript() + "mkdir fixtures && mv *.png *.bmp *.x *.rgb fixtures/\n");
    }

    // A run in a clean output folder; it must end by itself, without a
    // signal or anything on standard error (a sanitizer's report).
    harness::RunResult Convert(const Args& args) const
    {
        box_->Shell("rm -rf out x.bmp && mkdir out");
        harness::RunOptions options;
        options.timeoutSeconds = 20;
        harness::RunResult r = box_->Run(args, options);
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        return r;
    }

    static std::string In(const std::string& name) { return "fixtures/" + name; }

    // The pixels of a file as raw RGB, decoded by ImageMagick.
    static std::string Decode(const std::string& path) { return harness::DecodeRgb(*box_, path); }

    // An output judged by netpbm: the tool must accept it; its pixels as raw RGB.
    static std::string Judge(const std::string& tool, const std::string& path)
    {
        return harness::JudgeWithNetpbm(*box_, tool, path);
    }
};

TEST_F(RasterConversionHarness, TrueColourBitmapToBmp)
{
    const harness::RunResult r = Convert({In("t24.bmp"), "out/o.bmp,bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.created, (std::vector<std::string>{"out/o.bmp"}));
    const std::string out = box_->Read("out/o.bmp");
    ASSERT_EQ(out.size(), 17866u);
    EXPECT_EQ(static_cast<uint8_t>(out[14]), 40);  // info header size
    EXPECT_EQ(static_cast<uint8_t>(out[28]), 24);  // bits per pixel
    EXPECT_TRUE(Judge("bmptopnm", "out/o.bmp") == WithoutSignature(Decode(In("t24.bmp"))));
}

TEST_F(RasterConversionHarness, EveryDepthAndHeaderToBmpAndPcx)
{
    for (const char* name : {"p8.bmp", "p4.bmp", "b1.bmp", "v5.bmp", "r8.bmp", "n4.bmp", "os2.bmp", "os2p8.bmp"}) {
        SCOPED_TRACE(name);
        const std::string expected = WithoutSignature(Decode(In(name)));
        ASSERT_GT(expected.size(), 16u * 3u);
        for (const char* format : {"bmp", "pcx"}) {
            SCOPED_TRACE(format);
            const std::string out = std::string("out/o.") + format;
            const harness::RunResult r = Convert({In(name), out + "," + format});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.created, (std::vector<std::string>{out}));
            EXPECT_TRUE(Judge(format == std::string("bmp") ? "bmptopnm" : "pcxtoppm", out) == expected);
        }
    }
}

TEST_F(RasterConversionHarness, GeneratedRle4AndSixteenBitFiles)
{
    harness::RunResult r = Convert({In("rle4.bmp"), "out/o.bmp,bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Judge("bmptopnm", "out/o.bmp") == WithoutSignature(Decode(In("rle4.bmp"))));

    // 5-5-5 channels widen by a shift: 0x7FFF is (248, 248, 248).
    r = Convert({In("rgb16.bmp"), "out/o.bmp,bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::string expected = WithoutSignature(std::string("\0\0\xF8"
                                                              "\0\0\0"
                                                              "\xF8\xF8\xF8"
                                                              "\xF8\xF8\xF8"
                                                              "\xF8\0\0"
                                                              "\0\xF8\0",
                                                              18));
    EXPECT_TRUE(Judge("bmptopnm", "out/o.bmp") == expected);
}

TEST_F(RasterConversionHarness, RefusedAndEmptyInputs)
{
    struct Case {
        Args args;
        std::string out;
    };
    const Case cases[] = {
        {{In("a.bmp"), "out/o.bmp,bmp"}, "Legal information in an image that isn't supported yet.\n"},
        {{In("b.bmp"), "out/o.bmp,bmp"}, "Legal information in an image that isn't supported yet.\n"},
        // ImageMagick's RLE8 of an odd width wraps its padding pixels past the
        // last row: the decode fails without a word of its own.
        {{In("r97.bmp"), "out/o.bmp,bmp"}, "No image to export.\n"},
        {{In("ic.x") + ",bmp", "out/o.bmp,bmp"}, "No image to export.\n"},
        {{In("ic.x") + ",bmp", "out/o.pcx,pcx"}, "No image to export.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(harness::DescribeArgs(c.args));
        const harness::RunResult r = Convert(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(r.created.empty());
    }
}

TEST_F(RasterConversionHarness, OutputFailures)
{
    harness::RunResult r = Convert({In("t24.bmp"), "no/such/o.bmp,bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can't open no/such/o.bmp!\n");
    EXPECT_TRUE(r.created.empty());

    r = Convert({In("t24.bmp"), "/dev/full,pcx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can't write to /dev/full!\n");

    r = Convert({In("t24.bmp"), "/dev/full,bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can't write to /dev/full!\n");

    r = Convert({In("t24.bmp"), "out/o.png,png"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box_->Shell("pngcheck -q out/o.png >/dev/null"), 0);
}

TEST_F(RasterConversionHarness, MarkupTravelsFromInputToOutput)
{
    const std::string original = box_->Read(In("m.rgb"));
    ASSERT_EQ(original.size(), 32u * 24u * 3u);
    for (const char* format : {"bmp", "pcx"}) {
        SCOPED_TRACE(format);
        const std::string out = std::string("out/o.") + format;
        const harness::RunResult r = Convert({In("m.bmp"), out + "," + format});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Judge(format == std::string("bmp") ? "bmptopnm" : "pcxtoppm", out) == original);
    }
}

TEST_F(RasterConversionHarness, BrokenAndHostileBitmaps)
{
    constexpr const char* illegal = "Illegal information in an image!\n";
    constexpr const char* unsupported = "Legal information in an image that isn't supported yet.\n";
    constexpr const char* noMemory = "Not enough memory for parsing!\n";
    constexpr const char* endOfFile = "Unexpected end of file!\n";
    constexpr const char* nothing = "No image to export.\n";
    auto patch = [](const char* source, int offset, const char* bytes) {
        return std::string("cp fixtures/") + source + " x.bmp && printf '" + bytes +
               "' | dd of=x.bmp bs=1 seek=" + std::to_string(offset) + " conv=notrunc 2>/dev/null";
    };
    auto cut = [](const char* source, int bytes) {
        return std::string("head -c ") + std::to_string(bytes) + " fixtures/" + source + " > x.bmp";
    };
    // The RLE stream of r8.bmp (96x61) replaced after its palette.
    auto rle = [](const char* stream) {
        return std::string("head -c 1078 fixtures/r8.bmp > x.bmp && printf '") + stream + "' >> x.bmp";
    };
    struct Case {
        std::string label;
        std::string make;  // shell commands making x.bmp
        std::string out;
        int status;
        bool written;
    };
    const Case cases[] = {
        {"cut after 20", cut("t24.bmp", 20), endOfFile, 1, false},
        {"cut after 60", cut("t24.bmp", 60), endOfFile, 1, false},
        {"cut mid-palette", cut("p8.bmp", 300), endOfFile, 1, false},
        {"cut mid-pixels", cut("t24.bmp", 10000), endOfFile, 1, false},
        {"width 0", patch("t24.bmp", 18, "\\0\\0\\0\\0"), illegal, 1, false},
        {"width -1", patch("t24.bmp", 18, "\\377\\377\\377\\377"), illegal, 1, false},
        {"height 0", patch("t24.bmp", 22, "\\0\\0\\0\\0"), illegal, 1, false},
        {"height -2^31", patch("t24.bmp", 22, "\\0\\0\\0\\200"), illegal, 1, false},
        {"planes 2", patch("t24.bmp", 26, "\\2"), illegal, 1, false},
        {"bit count 0", patch("t24.bmp", 28, "\\0"), unsupported, 1, false},
        {"bit count 7", patch("t24.bmp", 28, "\\7"), unsupported, 1, false},
        {"bit count 32", patch("t24.bmp", 28, "\\40"), unsupported, 1, false},
        {"compression 3", patch("t24.bmp", 30, "\\3"), unsupported, 1, false},
        {"compression 5", patch("t24.bmp", 30, "\\5"), illegal, 1, false},
        {"header size 0", patch("t24.bmp", 14, "\\0"), illegal, 1, false},
        {"header size 13", patch("t24.bmp", 14, "\\15"), unsupported, 1, false},
        {"header size 0xFFFFFFFF",
         patch("p8.bmp", 14, "\\377\\377\\377\\377") +
             " && printf '\\0\\0\\0\\0' | dd of=x.bmp bs=1 seek=70 conv=notrunc 2>/dev/null",
         endOfFile, 1, false},
        {"100000x100000 in 60 bytes",
         patch("t24.bmp", 18, "\\240\\206\\1\\0\\240\\206\\1\\0") + " && head -c 60 x.bmp > y.bmp && mv y.bmp x.bmp",
         noMemory, 1, false},
        {"RLE8 30000x30000 of 00 01",
         rle("\\0\\1") + " && printf '\\60\\165\\0\\0\\60\\165\\0\\0' | dd of=x.bmp bs=1 seek=18 conv=notrunc "
                         "2>/dev/null",
         noMemory, 1, false},
        {"pixel offset 0xFFFFFFFF", patch("t24.bmp", 10, "\\377\\377\\377\\377"), endOfFile, 1, false},
        {"colours used 0xFFFFFFFF", patch("p8.bmp", 46, "\\377\\377\\377\\377"), "", 0, true},
        {"colours used 2", patch("p8.bmp", 46, "\\2\\0\\0\\0"), "", 0, true},
        {"RLE delta beyond the image", rle("\\0\\2\\200\\0\\0\\1"), nothing, 1, false},
        {"RLE delta below the image", rle("\\0\\2\\0\\75\\0\\1"), nothing, 1, false},
        {"RLE absolute runs past the last row",
         rle("") + " && i=0; while [ $i -lt 60 ]; do printf '\\0\\0' >> x.bmp; i=$((i+1)); done"
                   " && for k in 1 2; do printf '\\0\\74' >> x.bmp; head -c 60 /dev/zero >> x.bmp; done"
                   " && printf '\\0\\1' >> x.bmp",
         nothing, 1, false},
        {"RLE end of line above the height",
         rle("") + " && i=0; while [ $i -lt 62 ]; do printf '\\0\\0' >> x.bmp; i=$((i+1)); done", nothing, 1, false},
        // Ends after its last end of line, without the end of bitmap: the
        // image loads after the message and is written.
        {"RLE8 without its end", "head -c -2 fixtures/r8.bmp > x.bmp", endOfFile, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* format : {"bmp", "pcx"}) {
            SCOPED_TRACE(format);
            const std::string out = std::string("out/o.") + format;
            box_->Shell("rm -rf out x.bmp && mkdir out");
            ASSERT_EQ(box_->Shell(c.make), 0);
            harness::RunOptions options;
            options.timeoutSeconds = 10;
            const harness::RunResult r = box_->Run({"x.bmp,bmp", out + "," + format}, options);
            harness::ExpectCleanEnd(r, "");
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.created, c.written ? std::vector<std::string>{out} : std::vector<std::string>{});
            if (c.written)
                Judge(format == std::string("bmp") ? "bmptopnm" : "pcxtoppm", out);
        }
    }
}

TEST_F(RasterConversionHarness, ReadmeSampleConvertsToPcx)
{
    const std::string sample = harness::SourcePath("examples/sample.bmp");
    const harness::RunResult r = Convert({sample, "out/sample.pcx,pcx"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.created, (std::vector<std::string>{"out/sample.pcx"}));
    EXPECT_TRUE(Judge("pcxtoppm", "out/sample.pcx") == WithoutSignature(Decode(sample)));
}

}  // namespace
