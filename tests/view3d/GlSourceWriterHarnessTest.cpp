// Models of outside producers written as OpenGL C source through modeldump
// (no format keyword names the writer), and the source judged by the C
// compiler and by Mesa: glcheck/GlCheck.c runs its Draw() on a software
// pbuffer cleared to grey 127 and writes what it drew as a PPM.
#include "harness/RasterPixels.h"
#include "shell/FileTypes.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/Picture.h"
#include "view3d/WrittenText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using modeltest::Picture;

const std::string EXPORT_GL = std::to_string(EXPORT_GL_SOURCE);
constexpr int SIZE = 300;
constexpr uint32_t BACKGROUND = 0x7f7f7f;  // the check program's clear colour

// The PPM the check program wrote, SIZE x SIZE; empty when it is not one.
Picture ReadPpm(const std::string& bytes)
{
    const bool header = bytes.starts_with("P6\n300 300\n255\n");
    const Picture p{SIZE, SIZE, harness::PpmPixels(bytes)};
    EXPECT_TRUE(header);
    EXPECT_TRUE(p.Whole()) << p.rgb.size() << " bytes of pixels";
    return header && p.Whole() ? p : Picture{};
}

// The source of input written as o.c; true when modeldump ended with status 0.
bool WriteSource(const harness::Sandbox& box, const std::string& input)
{
    // A run by hand shares one sandbox between the tests.
    box.Shell("rm -f o.c o.o glcheck o.ppm");
    const harness::RunResult r = harness::RunModelDumpArgs(box, {input, "--export", EXPORT_GL, "o.c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(box.Exists("o.c"));
    return r.status == 0 && box.Exists("o.c");
}

// A shell command's output when it fails, empty when it passes.
std::string Complaints(const harness::Sandbox& box, const std::string& command)
{
    int status = -1;
    const std::string out = box.ShellOutput(command + " 2>&1", &status);
    return status == 0 ? "" : "[" + command + "] status " + std::to_string(status) + ": " + out;
}

// Compiles o.c alone, as the user would, then links it with the check
// program, runs Draw() and reads the picture. Fails the test when no
// context can be made: the check never passes without drawing.
Picture Drawn(const harness::Sandbox& box)
{
    const std::string cc = "cc -std=c99 -I" + harness::SourcePath("tests/view3d/glcheck/stub");
    EXPECT_EQ(Complaints(box, cc + " -c o.c -o o.o"), "");
    EXPECT_EQ(Complaints(box, cc + " -o glcheck o.o " + harness::SourcePath("tests/view3d/glcheck/GlCheck.c") +
                                  " -lEGL -lOpenGL -lGLU"),
              "");
    harness::RunOptions options = harness::GuardedRunOptions();
    options.addressSpaceLimitMb = 0;  // Mesa maps more than a sanitized program's limit allows
    options.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    options.env["EGL_PLATFORM"] = "surfaceless";
    const harness::RunResult r = box.RunProgram((box.Dir() / "glcheck").string(), {"o.ppm"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "glGetError 0\n") << r.err;
    return box.Exists("o.ppm") ? ReadPpm(box.Read("o.ppm")) : Picture{};
}

// The box of the drawn pixels, their count and their colours.
struct Drawing {
    int xmin = SIZE, xmax = -1, ymin = SIZE, ymax = -1;
    int count = 0;
    std::map<std::tuple<int, int, int>, int> colours;

    int Width() const { return xmax - xmin + 1; }
    int Height() const { return ymax - ymin + 1; }
};

Drawing DrawnPart(const Picture& p)
{
    Drawing d;
    if (!p.Whole())
        return d;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const uint32_t c = p.At(x, y);
            if (c == BACKGROUND)
                continue;
            d.xmin = std::min(d.xmin, x);
            d.xmax = std::max(d.xmax, x);
            d.ymin = std::min(d.ymin, y);
            d.ymax = std::max(d.ymax, y);
            ++d.count;
            ++d.colours[{static_cast<int>(c >> 16), static_cast<int>(c >> 8 & 0xff), static_cast<int>(c & 0xff)}];
        }
    return d;
}

}  // namespace

// The unit cube seen face on: its bounding cube, sqrt(3) wide, fills the
// 300 pixels, so the face is 300 / sqrt(3) = 173.2 pixels, lit grey 0.5 by
// ambient 0.7 and diffuse 1: 0.85 x 255.
TEST_F(ModelConversion, GlSourceOfCubeDrawsACentredGreySquare)
{
    ASSERT_TRUE(WriteSource(*box_, "cube.stl"));
    const Drawing d = DrawnPart(Drawn(*box_));
    EXPECT_NEAR(d.Width(), 174, 1);
    EXPECT_NEAR(d.Height(), 174, 1);
    EXPECT_EQ(d.count, d.Width() * d.Height());
    EXPECT_NEAR(d.xmin + d.xmax, SIZE - 1, 1);
    EXPECT_NEAR(d.ymin + d.ymax, SIZE - 1, 1);
    for (const auto& [colour, count] : d.colours) {
        const auto [r, g, b] = colour;
        EXPECT_NEAR(r, 217, 1) << count << " pixels";
        EXPECT_EQ(g, r);
        EXPECT_EQ(b, r);
    }
}

// Material 1 (tex) holds the 2 x 2 image, its rows bottom first; the plain
// face's triangle has no texture coordinates and reads coordinate 0.
TEST_F(ModelConversion, GlSourceOfTexturedObjCompilesAndDrawsTheTexture)
{
    ASSERT_TRUE(WriteSource(*box_, "tex.obj"));
    const std::string c = box_->Read("o.c");
    EXPECT_NE(c.find("unsigned char\ttexture1[12] =\r\n{ // R, G, B\r\n\t255,0,0,\r\n\t255,0,0,\r\n\t255,0,0,\r\n"
                     "\t0,0,255\r\n};"),
              std::string::npos);
    EXPECT_NE(c.find("GLint\tmap0[9] =\r\n{\r\n\t0, 1, 2,\r\n\t0, 0, 0,\r\n\t1, 3, 2\r\n};"), std::string::npos);
    EXPECT_NE(c.find("GLint\tmeshcolor0[3] =\r\n{\r\n\t1, \t2, \t1 };"), std::string::npos);
    const Drawing d = DrawnPart(Drawn(*box_));
    int red = 0;
    int green = 0;
    for (const auto& [colour, count] : d.colours) {
        const auto [r, g, b] = colour;
        if (r > 200 && g < 20 && b < 60)
            red += count;  // the texture's red, under white light
        if (g > 200 && r < 20 && b < 20)
            green += count;  // the plain face
    }
    EXPECT_GT(red, 1000);
    EXPECT_GT(green, 1000);
}

// One vertex and no triangle: the projection divides by 1 on every axis,
// and Draw() draws nothing.
TEST_F(ModelConversion, GlSourceOfOnePointModelCompilesAndDrawsNothing)
{
    ASSERT_TRUE(WriteSource(*box_, "point.stl"));
    EXPECT_NE(box_->Read("o.c").find("\tglScaled(2, 2, 1);\r\n\tglTranslated(-1, -2, -3);\r\n"), std::string::npos);
    const Picture p = Drawn(*box_);
    ASSERT_TRUE(p.Whole());
    EXPECT_EQ(DrawnPart(p).count, 0);
}

// Corners of NaN and infinity never reach the source: the facets left are written.
TEST_F(ModelConversion, GlSourceOfNanCornersIsWritten)
{
    ASSERT_TRUE(WriteSource(*box_, "nanb.stl"));
    const std::string c = box_->Read("o.c");
    EXPECT_EQ(c.find("nan"), std::string::npos);
    EXPECT_EQ(c.find("inf"), std::string::npos);
    EXPECT_TRUE(c.ends_with("\tglDisableClientState(GL_VERTEX_ARRAY);\r\n}\r\n"));
}

TEST_F(ModelConversion, GlSourceOfBigModelHoldsEveryFacet)
{
    ASSERT_TRUE(WriteSource(*box_, "big.stl"));
    const std::string facets = box_->ShellOutput("grep -c 'outer loop' big.stl");
    const std::string c = box_->Read("o.c");
    const size_t mesh = c.find("GLint\tmesh0[");
    ASSERT_NE(mesh, std::string::npos);
    const int lines = modeltest::Occurrences(c.substr(mesh, c.find("};", mesh) - mesh), "\r\n\t");
    EXPECT_GT(lines, 10000);
    EXPECT_EQ(std::to_string(lines) + "\n", facets);
    EXPECT_NE(c.find("; i < " + std::to_string(lines) + "; ++i)"), std::string::npos);
}

TEST_F(ModelConversion, GlSourceFailuresEndWithStatusOne)
{
    struct Row {
        const char* input;
        const char* output;
        const char* shown;
    };
    const Row rows[] = {
        {"e.stl,stl", "fail.c", "No drawing to export.\n"},
        // The text reader takes no "nan": nothing loads.
        {"nan.stl,stl", "fail.c", "Can not read floating point value!\n"},
        {"cube.stl", "no/such/fail.c", "Can't open no/such/fail.c!\n"},
        {"cube.stl", "/dev/full", "Can't write to /dev/full!\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input + std::string(" ") + row.output);
        const harness::RunResult r =
            harness::RunModelDumpArgs(*box_, {row.input, "--export", EXPORT_GL, row.output});
        EXPECT_EQ(r.status, 1);
        // What was shown, ahead of the model dump.
        EXPECT_EQ(r.out.substr(0, r.out.find("model: ")), row.shown);
        EXPECT_FALSE(box_->Exists("fail.c"));
    }
}
