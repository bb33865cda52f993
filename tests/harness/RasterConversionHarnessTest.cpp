// Raster conversions through the built program: bitmaps made by outside tools
// (ImageMagick, netpbm, our fixture generator) converted to BMP and PCX, every
// output judged by netpbm's readers; refused, empty, broken and hostile
// inputs; output failures; the markup layer from input to output; XPM read by
// ImageMagick, netpbm and PIL; and the README's first command.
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
        // The fixtures go into a folder of their own because Convert deletes out and x.bmp before
        // each run; In gives their paths there.
        MakeFixtures(harness::BitmapFixtureScript() + "mkdir fixtures && mv *.png *.bmp *.x *.rgb fixtures/\n");
    }

    // A run in a clean output folder; it must end by itself, without a
    // signal or anything on standard error (a sanitizer's report).
    harness::RunResult Convert(const Args& args) const
    {
        // A leftover output would be overwritten and so be missing from created, which holds only
        // new names. It also means a test must read or judge an output before it calls Convert
        // again.
        box_->Shell("rm -rf out x.bmp && mkdir out");
        harness::RunOptions options;
        options.timeoutSeconds = 20;
        harness::RunResult r = box_->Run(args, options);
        // The exit status is left to the caller, since some tests expect success and others a
        // failure.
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
    // Arguments have the form path,format. The output folder exists before the run, so the file
    // alone is expected in created.
    const harness::RunResult r = Convert({In("t24.bmp"), "out/o.bmp,bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.created, (std::vector<std::string>{"out/o.bmp"}));
    const std::string out = box_->Read("out/o.bmp");
    // Has to stop the test on a mismatch, because the bytes at 14 and 28 are indexed next. In a
    // BMP the info header begins at byte 14 with its own size, and the bit count is at byte 28.
    ASSERT_EQ(out.size(), harness::TRUE_COLOUR_BMP.size);
    EXPECT_EQ(static_cast<uint8_t>(out[14]), harness::TRUE_COLOUR_BMP.headerSize);
    EXPECT_EQ(static_cast<uint8_t>(out[28]), harness::TRUE_COLOUR_BMP.bitsPerPixel);
    // Input and output are decoded by different tools, so a misreading in one of them does not
    // cancel out. Comparing inside EXPECT_TRUE keeps raw pixels out of the failure message.
    EXPECT_TRUE(Judge("bmptopnm", "out/o.bmp") == WithoutSignature(Decode(In("t24.bmp"))));
}

TEST_F(RasterConversionHarness, EveryDepthAndHeaderToBmpAndPcx)
{
    for (const char* name : harness::EVERY_DEPTH_AND_HEADER) {
        SCOPED_TRACE(name);
        // Decoded once per input, since both the fixture and its pixels stay the same for each
        // output format.
        const std::string expected = WithoutSignature(Decode(In(name)));
        // Guards against a decoder that gave nothing: two empty strings would compare equal below.
        // The floor is 48 bytes, which is 16 pixels of three bytes.
        ASSERT_GT(expected.size(), 16u * 3u);
        for (const harness::BitmapOutput& output : harness::BITMAP_OUTPUTS) {
            SCOPED_TRACE(output.format);
            const std::string out = std::string("out/o.") + output.format;
            const harness::RunResult r = Convert({In(name), out + "," + output.format});
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.created, (std::vector<std::string>{out}));
            EXPECT_TRUE(Judge(output.judge, out) == expected);
        }
    }
}

TEST_F(RasterConversionHarness, GeneratedRle4AndSixteenBitFiles)
{
    harness::RunResult r = Convert({In("rle4.bmp"), "out/o.bmp,bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Judge("bmptopnm", "out/o.bmp") == WithoutSignature(Decode(In("rle4.bmp"))));

    // This run clears the output folder, so the first file had to be judged before it.
    r = Convert({In("rgb16.bmp"), "out/o.bmp,bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The expected pixels come from the fixture code here, not from ImageMagick's reading of the
    // file.
    EXPECT_TRUE(Judge("bmptopnm", "out/o.bmp") == WithoutSignature(harness::Rgb16Pixels()));
}

TEST_F(RasterConversionHarness, RefusedAndEmptyInputs)
{
    for (const harness::RefusedBitmap& c : harness::RefusedBitmaps()) {
        for (const harness::BitmapOutput& output : harness::BITMAP_OUTPUTS) {
            const std::string out = std::string("out/o.") + output.format;
            // An untyped case passes the bare path, without a format keyword.
            const Args args = {In(c.name) + (c.typed ? ",bmp" : ""), out + "," + output.format};
            SCOPED_TRACE(harness::DescribeArgs(args));
            const harness::RunResult r = Convert(args);
            EXPECT_EQ(r.status, c.outcome.ProgramStatus());
            EXPECT_EQ(r.out, c.outcome.ProgramOutput());
            // A refusal must not leave an output behind, not even an empty one.
            EXPECT_TRUE(r.created.empty());
        }
    }
}

TEST_F(RasterConversionHarness, OutputFailures)
{
    for (const harness::FailingOutput& c : harness::FAILING_OUTPUTS) {
        const Args args = {In("t24.bmp"), std::string(c.path) + "," + c.format};
        SCOPED_TRACE(harness::DescribeArgs(args));
        const harness::RunResult r = Convert(args);
        EXPECT_EQ(r.status, 1);
        // The message repeats the path as it was given, without the format keyword, and ends with
        // an exclamation mark and a newline.
        EXPECT_EQ(r.out, std::string(c.failure) + c.path + "!\n");
        EXPECT_TRUE(r.created.empty());
    }

    // The same input written as PNG to a usable path must succeed, which ties the failures above
    // to their outputs and not to the bitmap.
    const harness::RunResult r = Convert({In("t24.bmp"), "out/o.png,png"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box_->Shell("pngcheck -q out/o.png >/dev/null"), 0);
}

TEST_F(RasterConversionHarness, OutputToAPipeEqualsTheFileOnDisk)
{
    // Standard output is the harness's pipe: nothing can seek or ask the
    // offset there, yet the PDF cross-reference needs every object's offset.
    for (const char* format : {"pdf", "ps", "eps", "xpm", "bmp", "pcx", "png", "jpg"}) {
        SCOPED_TRACE(format);
        const std::string disk = std::string("out/o.") + format;
        harness::RunResult r = Convert({In("t24.bmp"), disk + "," + format});
        ASSERT_EQ(r.status, 0);
        // Kept in memory because the next Convert removes the file.
        const std::string onDisk = box_->Read(disk);
        r = Convert({In("t24.bmp"), std::string("/dev/stdout,") + format});
        EXPECT_EQ(r.status, 0);
        // Any message on standard output would land among the document's bytes and break the
        // equality. The failure text gives the two sizes instead of the contents.
        EXPECT_TRUE(r.out == onDisk) << r.out.size() << " bytes through the pipe, " << onDisk.size() << " on disk";
        if (std::string(format) == "pdf") {
            // The piped bytes are put in a file for qpdf, which checks the cross-reference
            // offsets. It exits with a non-zero status for warnings too, so those also fail.
            box_->Write("out/piped.pdf", r.out);
            EXPECT_EQ(box_->Shell("qpdf --check out/piped.pdf >/dev/null 2>&1"), 0);
        }
    }
}

TEST_F(RasterConversionHarness, MarkupTravelsFromInputToOutput)
{
    const std::string original = box_->Read(In("m.rgb"));
    // 32 by 24 pixels of three bytes make 2304; a fixture of another size would make the
    // comparisons below meaningless.
    ASSERT_EQ(original.size(), 32u * 24u * 3u);
    for (const harness::BitmapOutput& output : harness::BITMAP_OUTPUTS) {
        SCOPED_TRACE(output.format);
        const std::string out = std::string("out/o.") + output.format;
        const harness::RunResult r = Convert({In("m.bmp"), out + "," + output.format});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        // Compared with the raw fixture directly, without the WithoutSignature step that the other
        // pixel comparisons apply.
        EXPECT_TRUE(Judge(output.judge, out) == original);
    }
}

TEST_F(RasterConversionHarness, BrokenAndHostileBitmaps)
{
    for (const harness::BrokenBitmap& c : harness::BrokenBitmaps("fixtures/")) {
        SCOPED_TRACE(c.label);
        for (const harness::BitmapOutput& output : harness::BITMAP_OUTPUTS) {
            SCOPED_TRACE(output.format);
            const std::string out = std::string("out/o.") + output.format;
            // Convert cannot be used here: it would delete x.bmp, which has to be made after the
            // cleanup and before the run. The input is made afresh for each output format.
            box_->Shell("rm -rf out x.bmp && mkdir out");
            // Without the input the run would test a missing file, so a failed command stops the
            // test.
            ASSERT_EQ(box_->Shell(c.make), 0);
            harness::RunOptions options;
            options.timeoutSeconds = 10;
            const harness::RunResult r = box_->Run({"x.bmp,bmp", out + "," + output.format}, options);
            harness::ExpectCleanEnd(r, "");
            EXPECT_EQ(r.status, c.outcome.ProgramStatus());
            EXPECT_EQ(r.out, c.outcome.ProgramOutput());
            // The input was there before the run, so a readable image adds exactly the output and
            // any other case adds nothing.
            EXPECT_EQ(r.created, c.outcome.image ? std::vector<std::string>{out} : std::vector<std::string>{});
            // Only the tool's acceptance matters here; the returned pixels are not compared.
            if (c.outcome.image)
                Judge(output.judge, out);
        }
    }
}

// Nothing but the kind: the message alone is shown, on standard output, or
// on standard error when the output file is standard output itself.
TEST_F(RasterConversionHarness, BitmapOfTwoBytesShowsOneMessage)
{
    box_->Shell("rm -rf out x.bmp && mkdir out && printf 'BM' > x.bmp");
    for (const char* output : {"/dev/stdout,pdf", "out/o.pdf,pdf", "out/o.bmp,bmp"}) {
        SCOPED_TRACE(output);
        // ExpectCleanEnd does not fit this run, since it demands an empty standard error and the
        // message belongs there when the output is /dev/stdout. The time limit and signal are
        // checked one by one instead.
        const harness::RunResult r = box_->Run({"x.bmp,bmp", output}, harness::GuardedRunOptions());
        const bool piped = std::string(output).starts_with("/dev/stdout");
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, piped ? "" : END_OF_FILE);
        EXPECT_EQ(r.err, piped ? END_OF_FILE : "");
        EXPECT_TRUE(r.created.empty());
    }
}

TEST_F(RasterConversionHarness, XpmOpensInImageMagickNetpbmAndPil)
{
    ASSERT_EQ(box_->Shell("ppmmake black 8 4 | ppmtobmp > black.bmp 2>/dev/null"), 0);
    const harness::RunResult r = Convert({"black.bmp", "black.xpm,xpm"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The fourth line holds the XPM values: 8 wide, 4 high, 1 colour, 1 character per pixel. The
    // carriage return before the line feed is part of the expected text.
    EXPECT_EQ(harness::Lines(box_->Read("black.xpm"))[3], "\"8 4 1 1\",\r");
    // Black in raw RGB is 96 zero bytes, from 8 by 4 pixels of three bytes.
    const std::string black(8 * 4 * 3, '\0');
    EXPECT_TRUE(box_->ShellOutput("convert-im6.q16 black.xpm -depth 8 rgb:-") == black);
    EXPECT_TRUE(box_->ShellOutput("xpmtoppm black.xpm 2>/dev/null | convert-im6.q16 - -depth 8 rgb:-") == black);
    // The file name goes into the shell command unquoted, so it must be a plain name without
    // blanks.
    const auto pil = [&](const std::string& file) {
        return box_->ShellOutput("/usr/bin/python3 -c 'import sys; from PIL import Image; sys.stdout.buffer.write("
                                 "Image.open(sys.argv[1]).convert(\"RGB\").tobytes())' " +
                                 file);
    };
    EXPECT_TRUE(pil("black.xpm") == black);
    // And an image of two colours.
    ASSERT_EQ(box_->Shell("ppmmake red 2 2 > a.ppm && ppmmake blue 3 2 > b.ppm && pnmcat -lr a.ppm b.ppm | ppmtobmp > "
                          "two.bmp 2>/dev/null"),
              0);
    // A red 2 by 2 and a blue 3 by 2 image side by side give one of 5 by 2.
    ASSERT_EQ(Convert({"two.bmp", "two.xpm,xpm"}).status, 0);
    const std::string two = box_->ShellOutput("xpmtoppm two.xpm 2>/dev/null | convert-im6.q16 - -depth 8 rgb:-");
    // Checks for 30 bytes first, so that the agreement below cannot be between two empty outputs.
    // No fixed pixels are given: netpbm and PIL must simply read the same ones.
    EXPECT_EQ(two.size(), 5u * 2 * 3);
    EXPECT_TRUE(pil("two.xpm") == two);
}

TEST_F(RasterConversionHarness, ReadmeSampleConvertsToPcx)
{
    // Read straight from the source tree, so the sample itself is converted and not a copy in the
    // sandbox.
    const std::string sample = harness::SourcePath("examples/sample.bmp");
    const harness::RunResult r = Convert({sample, "out/sample.pcx,pcx"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.created, (std::vector<std::string>{"out/sample.pcx"}));
    EXPECT_TRUE(Judge("pcxtoppm", "out/sample.pcx") == WithoutSignature(Decode(sample)));
}

}  // namespace
