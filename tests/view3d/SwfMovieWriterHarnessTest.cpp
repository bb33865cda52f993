// Models to SWF movies through the built program, judged by ffprobe and
// ffmpeg (which decode the bitmaps) against the still images of the same
// views that ImageMagick reads: the header bytes, the frames and their turn,
// sizes from the command line, and the inputs and files that fail.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// The guarded options with room for a hundred renderings: a movie of a
// large frame or model takes many times a still image's time, and a hang is
// still the limit.
harness::RunOptions MovieRunOptions()
{
    harness::RunOptions options = harness::GuardedRunOptions();
    options.timeoutSeconds = 240;
    return options;
}

// A run that must end cleanly, sanitizers included, with status 0 and
// nothing shown but the warnings given.
void ConvertQuietly(const harness::Sandbox& box, const Args& args, const std::string& shown = "")
{
    box.Shell("rm -f o.swf");
    const harness::RunResult r = box.Run(args, MovieRunOptions());
    harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
    EXPECT_EQ(r.status, 0) << harness::DescribeArgs(args);
    EXPECT_EQ(r.out, shown) << harness::DescribeArgs(args);
}

// What ffprobe counts in the movie: "codec,width,height,rate,frames".
std::string Probe(const harness::Sandbox& box, const std::string& path)
{
    std::string out = box.ShellOutput("timeout 120 ffprobe -v error -count_frames -select_streams v:0"
                                      " -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames"
                                      " -of csv=p=0 '" + path + "'");
    out.erase(std::remove(out.begin(), out.end(), '\n'), out.end());
    return out;
}

// Frame n of the movie as ffmpeg decodes it, raw RGB rows from the top.
std::string Frame(const harness::Sandbox& box, const std::string& path, int n)
{
    const int status = box.Shell("timeout 120 ffmpeg -v error -y -i '" + path + "' -vf \"select='eq(n," +
                                 std::to_string(n) + ")'\" -frames:v 1 -f rawvideo -pix_fmt rgb24 frame.rgb");
    EXPECT_EQ(status, 0) << path << " frame " << n;
    return status == 0 ? box.Read("frame.rgb") : std::string();
}

// The still image of the input (with its words) as ImageMagick reads it.
std::string Still(const harness::Sandbox& box, const std::string& input, const std::string& sizeWords = "")
{
    harness::ExpectCleanConversion(box, {input, "still.png,png" + sizeWords});
    return harness::DecodeRgb(box, "still.png");
}

uint32_t U32(const std::string& s, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return value;
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    char buffer[4];
    for (const char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<uint8_t>(c));
        text += buffer;
    }
    return text;
}

// A filled face-grey rectangle of the size (each side +-1) in the middle of a 640 x 480 picture.
void ExpectCentredFace(const std::string& rgb, int width, int height, const std::string& where)
{
    modeltest::ExpectCentredRectangle({640, 480, rgb}, modeltest::FACE, width, height, where);
}

}  // namespace

TEST_F(ModelConversion, SwfMovieOfACube)
{
    ConvertQuietly(*box_, {"cube.stl", "o.swf,swf"});
    const std::string bytes = box_->Read("o.swf");
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(Hex(bytes.substr(0, 4)), "46 57 53 02 ");
    EXPECT_EQ(U32(bytes, 4), bytes.size());
    EXPECT_EQ(Hex(bytes.substr(8, 13)), "78 00 06 40 00 00 12 C0 00 00 0A 64 00 ");
    EXPECT_EQ(Hex(bytes.substr(21, 7)), "43 02 FF FF FF 3F 05 ");
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - 2)), "00 00 ");
    EXPECT_EQ(Probe(*box_, "o.swf"), "rawvideo,640,480,10/1,100");
    // Frame 0 is the still image; the PNG carries a signature in its last pixels.
    const std::string frame = Frame(*box_, "o.swf", 0);
    const std::string still = Still(*box_, "cube.stl");
    ASSERT_EQ(frame.size(), 640u * 480 * 3);
    EXPECT_TRUE(harness::WithoutSignature(frame) == harness::WithoutSignature(still));
}

// 25 steps of -3.6 degrees about the vertical: the box shows its side, as
// the still image of the left view does.
TEST_F(ModelConversion, SwfMovieTurnsTheBoxAboutTheVertical)
{
    ConvertQuietly(*box_, {"box.stl", "o.swf,swf"});
    ExpectCentredFace(Frame(*box_, "o.swf", 0), 418, 209, "frame 0");
    ExpectCentredFace(Frame(*box_, "o.swf", 25), 105, 209, "frame 25");
    ExpectCentredFace(Still(*box_, "box.stl,stl,left"), 105, 209, "left view");
    ExpectCentredFace(Frame(*box_, "o.swf", 50), 418, 209, "frame 50");
}

TEST_F(ModelConversion, SwfMovieSizesFromTheCommandLine)
{
    ConvertQuietly(*box_, {"cube.stl", "o.swf,swf,100,50"});
    EXPECT_EQ(Hex(box_->Read("o.swf").substr(8, 9)), "78 00 00 FA 00 00 01 F4 00 ");
    EXPECT_EQ(Probe(*box_, "o.swf"), "rawvideo,100,50,10/1,100");

    // Beyond 819 pixels the fields grow; the frames are the still images still.
    ConvertQuietly(*box_, {"cube.stl", "o.swf,swf,1000,900"});
    EXPECT_EQ(Probe(*box_, "o.swf"), "rawvideo,1000,900,10/1,100");
    EXPECT_TRUE(harness::WithoutSignature(Frame(*box_, "o.swf", 0)) ==
                harness::WithoutSignature(Still(*box_, "cube.stl", ",1000,900")));

    ConvertQuietly(*box_, {"cube.stl", "o.swf,swf,1,1"});
    EXPECT_EQ(Probe(*box_, "o.swf"), "rawvideo,1,1,10/1,100");
}

TEST_F(ModelConversion, SwfMovieFailuresWriteNoFile)
{
    harness::ExpectRuns(*box_,
                        {
                            {{"e.stl,stlt", "fail.swf,swf"}, "No drawing to export.\n", 1},
                            {{"cube.stl", "no/such/o.swf,swf"}, "Can't open no/such/o.swf!\n", 1},
                            {{"cube.stl", "/dev/full,swf"}, "Can't write to /dev/full!\n", 1},
                            {{"cube.stl", "fail.swf,swf,20000,20000"}, "Not enough memory!\n", 1},
                        },
                        harness::GuardedRunOptions());
}

// Corners that are not numbers are skipped; the rest gives a movie that decodes.
TEST_F(ModelConversion, SwfMovieOfNonNumberCorners)
{
    ConvertQuietly(*box_, {"nanb.stl", "o.swf,swf,64,48"}, modeltest::NANB_SKIPPED);
    EXPECT_EQ(Probe(*box_, "o.swf"), "rawvideo,64,48,10/1,100");
    EXPECT_EQ(box_->Shell("timeout 120 ffmpeg -v error -i o.swf -f null -"), 0);
}

// A hundred renderings of a large model, each as costly as its still image.
TEST_F(ModelConversion, SwfMovieOfALargeModelEnds)
{
    ConvertQuietly(*box_, {"big.stl", "o.swf,swf,200,150"});
    EXPECT_EQ(Probe(*box_, "o.swf"), "rawvideo,200,150,10/1,100");
}
