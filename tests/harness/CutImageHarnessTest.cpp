// GIF and JPEG files cut short, through the built program: a GIF keeps the
// pixels it decoded and shows the background colour wherever the data never
// reached, a JPEG cut short is refused. Under valgrind's memcheck no byte
// the program writes comes from memory it never set.
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 40;
constexpr int HEIGHT = 30;
constexpr size_t ROW_BYTES = 3 * WIDTH;

class CutImageHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(box.Shell("set -e\n"
                            "C=convert-im6.q16\n"
                            "$C -size 40x30 gradient:navy-gold -colors 64 plain.gif\n"
                            "$C -size 40x30 gradient:navy-gold -colors 64 -interlace GIF interlaced.gif\n"
                            "$C -size 40x30 gradient:navy-gold ppm:- | cjpeg > baseline.jpg\n"
                            "$C -size 40x30 gradient:navy-gold ppm:- | cjpeg -progressive > progressive.jpg\n"
                            "for f in *.gif *.jpg; do head -c $(( $(stat -c %s $f) * 2 / 3 )) $f > cut-$f; done\n"),
                  0);
    }

    // The program under memcheck where it can run there: valgrind is
    // installed and the build has no sanitizer of its own.
    harness::RunResult Convert(const std::string& input, const std::string& output) const
    {
#ifdef __SANITIZE_ADDRESS__
        const bool memcheck = false;
#else
        const bool memcheck = box.Shell("command -v valgrind >/dev/null") == 0;
#endif
        harness::RunOptions options;
        options.timeoutSeconds = 120;
        if (!memcheck)
            return box.Run({input, output}, options);
        return box.RunProgram("/usr/bin/valgrind", {"--tool=memcheck", "--error-exitcode=99", "--quiet",
                                                    harness::ProgramPath(), input, output},
                              options);
    }

    harness::Sandbox box;
};

TEST_F(CutImageHarness, AGifCutShortShowsTheBackgroundWhereItNeverReached)
{
    const std::string grey = harness::WithoutSignature(harness::Repeat(std::string(3, '\x7F'), WIDTH * HEIGHT));
    for (const std::string name : {"plain.gif", "interlaced.gif"}) {
        const harness::RunResult r = Convert("cut-" + name, "o.bmp,bmp");
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;  // memcheck's reports
        const std::string whole = harness::WithoutSignature(harness::DecodeRgb(box, name));
        const std::string cut = harness::WithoutSignature(harness::DecodeRgb(box, "o.bmp"));
        ASSERT_EQ(cut.size(), whole.size()) << name;
        // The first row is always decoded; every other row is as decoded,
        // all background, or the one row the data ended in.
        EXPECT_TRUE(cut.compare(0, ROW_BYTES, whole, 0, ROW_BYTES) == 0) << name;
        int background = 0;
        int other = 0;
        for (size_t y = 0; y < HEIGHT; ++y) {
            const size_t at = y * ROW_BYTES;
            if (cut.compare(at, ROW_BYTES, grey, at, ROW_BYTES) == 0)
                ++background;
            else if (cut.compare(at, ROW_BYTES, whole, at, ROW_BYTES) != 0)
                ++other;
        }
        EXPECT_GT(background, 0) << name;
        EXPECT_LE(other, 1) << name;
    }
}

TEST_F(CutImageHarness, AJpegCutShortIsRefused)
{
    for (const std::string name : {"baseline.jpg", "progressive.jpg"}) {
        const harness::RunResult r = Convert("cut-" + name, "o.bmp,bmp");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(harness::Lines(r.out).size(), 1u) << name << ": " << r.out;  // libjpeg's text
        EXPECT_EQ(r.err, "") << name;
        EXPECT_FALSE(box.Exists("o.bmp")) << name;
    }
}

}  // namespace
