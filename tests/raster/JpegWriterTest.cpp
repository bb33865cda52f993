// The JPEG writer: components by colour mode, the quantisation tables of
// cjpeg at the same quality, the markup question and its three answers, and
// every failure with its message.
#include "raster/JpegWriter.h"
#include "platform/ZafDialogWindow.h"
#include "raster/JpegReader.h"
#include "raster/MarkupLayer.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

// Each test may preset the answer that the message window gives, and that preset belongs to the
// class and not to a test. Clearing it at the end keeps one test's answer from reaching the next
// test's question.
class JpegWriterTest : public harness::CommandLineModeTest {
protected:
    void TearDown() override
    {
        ZafMessageWindow::SetPresetAnswer(std::nullopt);
        CommandLineModeTest::TearDown();
    }
};

// Returns the text the user was shown while writing, so an empty string means that nothing was
// reported or asked. The call inside is qualified because this three-argument function hides the
// shared helper of the same name.
std::string Write(const RasterImage& image, const std::string& path, ColorMode mode = COLOR_MODE_COLOR)
{
    return rastertest::Write(WriteJpeg, image, path, mode);
}

// The marker segments of a JPEG file up to the scan: marker code and body.
std::vector<std::pair<int, std::string>> Segments(const std::string& jpeg)
{
    std::vector<std::pair<int, std::string>> out;
    // The walk starts behind the two bytes of the start-of-image marker, which has no length
    // field.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const int marker = static_cast<uint8_t>(jpeg[at + 1]);
        // The length is big-endian and counts its own two bytes but not the marker. A table
        // segment with length 67 therefore has a body of 65 bytes, and the next marker lies 69
        // bytes further on.
        const size_t length = (static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2])) << 8) |
                              static_cast<uint8_t>(jpeg[at + 3]);
        out.push_back({marker, jpeg.substr(at + 4, length - 2)});
        // Compressed data follows the scan header and is not made of segments, so the walk has to
        // end here.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return out;
}

// Joins the bodies of all segments with this marker. Two table segments of 65 bytes compare equal
// to one of 130, so it does not matter how an encoder divides its tables among segments.
std::string Body(const std::string& jpeg, int marker)
{
    std::string all;
    for (const auto& [m, body] : Segments(jpeg))
        if (m == marker)
            all += body;
    return all;
}

// A picture, as a binary PPM for cjpeg.
std::string Ppm(const RasterImage& image)
{
    return "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n" + RawRgb(image);
}

TEST_F(JpegWriterTest, ComponentsAndTheTablesOfCjpeg)
{
    const RasterImage image = MakeRgbImage(40, 30, [](int x, int y) {
        return RgbColor{Byte(x * 6), Byte(y * 8), Byte(x * y)};
    });
    harness::Sandbox box;
    box.Write("in.ppm", Ppm(image));
    struct Case {
        ColorMode mode;
        int quality;
        int components;
        const char* cjpeg;
    };
    // Monochrome shares the command line of grey: a JPEG in that mode is expected to hold the full
    // grey scale in one component, not two levels.
    const Case cases[] = {
        {COLOR_MODE_COLOR, 75, 3, "cjpeg -quality 75 -baseline in.ppm"},
        {COLOR_MODE_GREY, 75, 1, "cjpeg -quality 75 -baseline -grayscale in.ppm"},
        {COLOR_MODE_MONOCHROME, 75, 1, "cjpeg -quality 75 -baseline -grayscale in.ppm"},
        {COLOR_MODE_COLOR, 90, 3, "cjpeg -quality 90 -baseline in.ppm"},
    };
    for (const Case& c : cases) {
        // The quality is not an argument of the writer. It comes from the global settings, so it
        // must be set before each write.
        globalSettings.jpegQuality = c.quality;
        EXPECT_EQ(Write(image, box.Path("o.jpg").string(), c.mode), "");
        const std::string ours = box.Read("o.jpg");
        const std::string sof = Body(ours, 0xC0);  // baseline
        // The frame header holds the precision in byte 0, the height in 1 and 2, the width in 3
        // and 4 and the component count in 5. Fewer than six bytes would put the reads below out
        // of range.
        ASSERT_GE(sof.size(), 6u) << c.mode;
        EXPECT_EQ(static_cast<uint8_t>(sof[5]), c.components) << c.mode;
        EXPECT_EQ((static_cast<uint8_t>(sof[1]) << 8) | static_cast<uint8_t>(sof[2]), 30);
        EXPECT_EQ((static_cast<uint8_t>(sof[3]) << 8) | static_cast<uint8_t>(sof[4]), 40);
        int status = -1;
        const std::string theirs = box.ShellOutput(c.cjpeg, &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Body(ours, 0xDB), Body(theirs, 0xDB)) << c.cjpeg;
        // The same settings and the same colours: the same picture, the grey made by libjpeg.
        box.Write("theirs.jpg", theirs);
        const std::string decodedOurs = box.ShellOutput("djpeg -pnm o.jpg");
        const std::string decodedTheirs = box.ShellOutput("djpeg -pnm theirs.jpg");
        // Two failed decodes would both be empty and compare equal, so the output is checked for
        // content first.
        EXPECT_FALSE(decodedOurs.empty());
        EXPECT_TRUE(decodedOurs == decodedTheirs) << c.cjpeg;
    }
}

// 32x24 of (200, 201, 200), key 12 (red) marked in the top left 16x16.
RasterImage MarkedImage()
{
    // The marked square ends on a multiple of 16. Red and grey thus never share an 8x8 block, even
    // where chroma is halved in both directions, and compression cannot smear one into the other.
    RasterImage image = MakeRgbImage(32, 24, [](int, int) { return RgbColor{200, 201, 200}; });
    // The new array is all zero, and zero is a valid key, so the unmarked pixels need NO_MARKUP
    // written explicitly.
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            image.markup[static_cast<size_t>(y * 32 + x)] = (x < 16 && y < 16) ? 12 : NO_MARKUP;
    return image;
}

// JPEG is lossy, so colours are compared with a tolerance of 8 per channel. The subtraction is
// done in int and may go negative before abs.
bool Near(RgbColor got, RgbColor want)
{
    return std::abs(got.red - want.red) <= 8 && std::abs(got.green - want.green) <= 8 &&
           std::abs(got.blue - want.blue) <= 8;
}

TEST_F(JpegWriterTest, MarkupQuestionAndItsAnswers)
{
    const RasterImage image = MarkedImage();
    struct Case {
        int answer;
        bool written;
        RgbColor at77;
    };
    const Case cases[] = {
        {ZAF_DIALOG_YES, true, {255, 0, 0}},      // burnt in, in the pen colour
        {ZAF_DIALOG_NO, true, {200, 201, 200}},   // the picture without it
        {ZAF_DIALOG_CANCEL, false, {}},           // nothing written, nothing reported
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("m" + std::to_string(c.answer) + ".jpg");
        ZafMessageWindow::SetPresetAnswer(c.answer);
        // The question itself is the captured text. It must be the only text in all three cases,
        // and it does not count as an error.
        EXPECT_EQ(Write(image, path), JPEG_MARKUP_QUESTION);
        EXPECT_FALSE(ErrorWasShown());
        ASSERT_EQ(std::filesystem::exists(path), c.written) << c.answer;
        if (!c.written)
            continue;
        JpegReader reader;
        ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok);
        const RasterImage& read = reader.images[0];
        // Neither answer brings a layer back: the markup is either painted into the picture or
        // dropped.
        EXPECT_EQ(read.markup, nullptr);
        // Pixel (7, 7) lies inside the marked square and depends on the answer. Pixel (24, 20)
        // lies outside and must keep the picture's colour in both files.
        EXPECT_TRUE(Near(read.pixels[7 * 32 + 7], c.at77)) << c.answer;
        EXPECT_TRUE(Near(read.pixels[20 * 32 + 24], RgbColor{200, 201, 200})) << c.answer;
    }

    // No markup, no question.
    ZafMessageWindow::SetPresetAnswer(ZAF_DIALOG_CANCEL);
    const RasterImage plain = MakeRgbImage(8, 8, [](int, int) { return RgbColor{1, 2, 3}; });
    // Cancel is still preset, so a question asked here would show its text and leave no file.
    EXPECT_EQ(Write(plain, TempPath("plain.jpg")), "");
    EXPECT_TRUE(std::filesystem::exists(TempPath("plain.jpg")));
}

TEST_F(JpegWriterTest, FailuresAreShown)
{
    const RasterImage image = MakeRgbImage(97, 61, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 9}; });
    harness::Sandbox box;
    const std::string missing = box.Path("no/such/o.jpg").string();
    EXPECT_EQ(Write(image, missing), "Can't open file!\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(Write(image, box.Dir().string()), "Can't open file!\n");
    // libjpeg's own failures show its text, whatever the release words it:
    // one message of one line, and none of ours.
    auto expectLibraryMessage = [](const std::string& shown, const char* what) {
        // The length check comes first because size() - 1 would wrap on an empty string. With the
        // first newline in the last position, the text is exactly one line.
        ASSERT_FALSE(shown.empty()) << what;
        EXPECT_EQ(shown.find('\n'), shown.size() - 1) << what << ": " << shown;
        EXPECT_NE(shown, "Can't open file!\n") << what;
        EXPECT_NE(shown, "Can't save file!\n") << what;
    };
    // The failures above may have set the error flag already. After the reset it speaks for the
    // next write alone.
    ResetErrorShown();
    // This device can be opened but fails every write for lack of space, so the error arises after
    // the open has succeeded.
    expectLibraryMessage(Write(image, "/dev/full"), "a full disk");
    EXPECT_TRUE(ErrorWasShown());
    // An image libjpeg cannot describe: the partial file is removed.
    ResetErrorShown();
    const RasterImage empty;
    expectLibraryMessage(Write(empty, box.Path("empty.jpg").string()), "an empty image");
    // The sandbox is still empty, so the failed opens above left nothing behind either.
    EXPECT_EQ(box.ShellOutput("ls -A"), "");
    EXPECT_TRUE(ErrorWasShown());
}

}  // namespace
