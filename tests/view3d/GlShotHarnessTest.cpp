// Pictures painted through OpenGL by tools/glshot, judged by ImageMagick
// against what vantoric renders in software; the command-line outputs never
// start OpenGL (strace shows what they open).
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using modeltest::BOX_VIEW_RECTANGLES;
using modeltest::BoxViewRectangle;
using modeltest::ExpectCentredRectangle;
using modeltest::Picture;

constexpr uint32_t GREY = 0x7f7f7f;      // the canvas's background
constexpr uint32_t GL_FACE = 0xd9d9d9;   // a face seen straight on, lit by OpenGL
constexpr uint32_t GL_SLANT = 0xa3a3a3;  // a face of the iso view
// The writers' signature bit sits in the last pixels of vantoric's images.
constexpr int SIGNATURE_PIXELS = 16;

// Guarded, with room for Mesa's software rasteriser, which maps more than a
// gigabyte of address space for its threads and dies of a smaller limit.
harness::RunOptions GlRunOptions()
{
    harness::RunOptions options = harness::GuardedRunOptions();
    if (options.addressSpaceLimitMb > 0)
        options.addressSpaceLimitMb = 4096;
    return options;
}

Picture Decoded(const harness::Sandbox& box, const std::string& path)
{
    Picture p;
    const std::string size = box.ShellOutput("identify-im6.q16 -format '%w %h' '" + path + "'");
    if (std::sscanf(size.c_str(), "%d %d", &p.width, &p.height) != 2)
        ADD_FAILURE() << path << ": " << size;
    p.rgb = harness::DecodeRgb(box, path);
    EXPECT_TRUE(p.Whole()) << path;
    return p;
}

// glshot on the input into g.png (size and mode words after it); its pixels.
Picture Shot(const harness::Sandbox& box, const std::string& input, const Args& more = {})
{
    box.Shell("rm -f g.png");
    Args args{input, "g.png"};
    args.insert(args.end(), more.begin(), more.end());
    const harness::RunResult r = box.RunProgram(harness::ToolPath("glshot"), args, GlRunOptions());
    harness::ExpectCleanEnd(r, "glshot " + input);
    EXPECT_EQ(r.status, 0) << input << ": " << r.out << r.err;
    return Decoded(box, "g.png");
}

// vantoric's software picture of the input as out/o.png.
Picture Software(const harness::Sandbox& box, const std::string& input)
{
    box.Shell("rm -rf out && mkdir out");
    harness::ExpectCleanConversion(box, {input, "out/o.png,png"});
    return Decoded(box, "out/o.png");
}

// The colours a picture holds, besides the ones allowed.
std::vector<uint32_t> OtherColours(const Picture& p, const std::vector<uint32_t>& allowed)
{
    std::vector<uint32_t> others;
    for (const auto& [colour, count] : p.Colours())
        if (std::find(allowed.begin(), allowed.end(), colour) == allowed.end())
            others.push_back(colour);
    return others;
}

// Every pixel more than two pixels from a region edge of the software
// picture is within 2 of it in every channel in the OpenGL one; how many are not.
int ParityMisses(const Picture& gl, const Picture& software)
{
    const auto inside = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= software.width || v >= software.height)
                    continue;
                if (software.At(u, v) != software.At(x, y))
                    return false;
            }
        return true;
    };
    int misses = 0;
    const int last = software.width * software.height - SIGNATURE_PIXELS;
    for (int i = 0; i < last; ++i) {
        const int x = i % software.width, y = i / software.width;
        if (!inside(x, y))
            continue;
        const uint32_t a = gl.At(x, y), b = software.At(x, y);
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > 2) {
                ++misses;
                break;
            }
    }
    return misses;
}

void ExpectParity(const harness::Sandbox& box, const std::string& input)
{
    const Picture gl = Shot(box, input);
    const Picture software = Software(box, input);
    ASSERT_TRUE(gl.Whole() && software.Whole()) << input;
    ASSERT_EQ(gl.width, software.width) << input;
    ASSERT_EQ(gl.height, software.height) << input;
    EXPECT_EQ(ParityMisses(gl, software), 0) << input;
}

std::string Hex(uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06x", colour);
    return text;
}

std::string HexList(const std::vector<uint32_t>& colours)
{
    std::string text;
    for (uint32_t colour : colours)
        text += Hex(colour) + " ";
    return text;
}

}  // namespace

TEST_F(ModelConversion, GlShotOfTheCubeIsTheSoftwareSquare)
{
    const Picture p = Shot(*box_, "cube.stl");
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(HexList(OtherColours(p, {GREY, GL_FACE})), "");
    ExpectCentredRectangle(p, GL_FACE, 276, 276, "glshot cube.stl");
    ExpectParity(*box_, "cube.stl");
}

TEST_F(ModelConversion, GlShotOfTheIsoCubeShowsItsSlantedFaces)
{
    const Picture p = Shot(*box_, "cube.stl,stl,iso");
    ASSERT_TRUE(p.Whole());
    EXPECT_EQ(HexList(OtherColours(p, {GREY, GL_SLANT})), "");
    EXPECT_EQ(Hex(p.At(320, 240)), Hex(GL_SLANT));
    ExpectParity(*box_, "cube.stl,stl,iso");
}

TEST_F(ModelConversion, GlShotOfEachViewWordShowsTheBoxFromItsSide)
{
    for (const BoxViewRectangle& row : BOX_VIEW_RECTANGLES) {
        const std::string input = *row.word ? std::string("box.stl,stl,") + row.word : "box.stl";
        ExpectCentredRectangle(Shot(*box_, input), GL_FACE, row.width, row.height, "glshot " + input);
    }
}

TEST_F(ModelConversion, GlShotOfTheBallMatchesTheSoftwareShading)
{
    ExpectParity(*box_, "ball.stl");
}

// The line modes of the iso cube: the edge mode's twelve edges hold the
// hidden-line picture's nine, and both draw in one line colour.
TEST_F(ModelConversion, GlShotHiddenLineLeavesOutTheFarEdges)
{
    const Picture edges = Shot(*box_, "cube.stl,stl,iso", {"640", "480", "2"});
    const Picture hidden = Shot(*box_, "cube.stl,stl,iso", {"640", "480", "3"});
    ASSERT_TRUE(edges.Whole() && hidden.Whole());
    ASSERT_EQ(edges.rgb.size(), hidden.rgb.size());
    const auto lineColour = [](const Picture& p) {
        for (const auto& [colour, count] : p.Colours())
            if (colour != GREY)
                return colour;
        return GREY;
    };
    const uint32_t line = lineColour(edges);
    ASSERT_NE(line, GREY) << "no edges drawn";
    EXPECT_EQ(HexList(OtherColours(edges, {GREY, line})), "");
    EXPECT_EQ(HexList(OtherColours(hidden, {GREY, line})), "");
    int hiddenPixels = 0, outside = 0;
    for (int y = 0; y < edges.height; ++y)
        for (int x = 0; x < edges.width; ++x) {
            if (hidden.At(x, y) != line)
                continue;
            ++hiddenPixels;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = x + dx >= 0 && y + dy >= 0 && x + dx < edges.width && y + dy < edges.height &&
                           edges.At(x + dx, y + dy) == line;
            outside += !near;
        }
    EXPECT_EQ(outside, 0) << "hidden-line pixels off the edges";
    EXPECT_GT(hiddenPixels, 0);
    // The iso view looks along the cube's diagonal: its far corner lies behind
    // the middle, and one of the edges hidden there runs straight up from it.
    int upEdge = 0, upHidden = 0;
    for (int y = 60; y <= 200; ++y) {
        bool inEdges = false;
        for (int x = 318; x <= 322; ++x) {
            inEdges = inEdges || edges.At(x, y) == line;
            upHidden += hidden.At(x, y) != GREY;
        }
        upEdge += inEdges;
    }
    EXPECT_EQ(upEdge, 141) << "the edge mode lacks the far upward edge";
    EXPECT_EQ(upHidden, 0) << "the hidden-line picture shows the far upward edge";
}

TEST_F(ModelConversion, GlShotWithoutOpenGlSaysSo)
{
    harness::RunOptions options = GlRunOptions();
    options.env["__EGL_VENDOR_LIBRARY_FILENAMES"] = "/nonexistent";
    box_->Shell("rm -f g.png");
    const harness::RunResult r = box_->RunProgram(harness::ToolPath("glshot"), {"cube.stl", "g.png"}, options);
    harness::ExpectCleanEnd(r, "glshot without a vendor");
    EXPECT_EQ(r.status, 1);
    const std::string shown = r.out + r.err;
    EXPECT_NE(shown.find("Error"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Can't use OpenGL!"), std::string::npos) << shown;
    EXPECT_FALSE(box_->Exists("g.png"));
}

// Command-line outputs render in software: neither Mesa's EGL vendor nor its
// software rasteriser is opened, and the outputs are those of a run without strace.
TEST_F(ModelConversion, CommandLineOutputsNeverStartOpenGl)
{
    if (box_->Shell("strace -f -o /dev/null -e trace=openat true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here (ptrace refused)";
    const struct {
        Args args;
        const char* output;  // compared with the plain run's, when there is one
    } runs[] = {
        {{"cube.stl", "o.png,png"}, "o.png"},
        {{"cube.stl", "o.swf,swf"}, "o.swf"},
        // No print service: the page is never rendered, the message and status stay.
        {{"-p", "cube.stl"}, nullptr},
    };
    harness::RunOptions options = harness::GuardedRunOptions();
    options.env["CUPS_SERVER"] = box_->Path("no-cups.sock").string();
    // The leak checker cannot run under ptrace; the plain runs keep it.
    harness::RunOptions tracedOptions = options;
    tracedOptions.env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=0";
    for (const auto& run : runs) {
        const std::string where = harness::DescribeArgs(run.args);
        box_->Shell("rm -f o.png o.swf trace.txt");
        const harness::RunResult plain = box_->Run(run.args, options);
        const std::string plainOutput = run.output ? box_->Read(run.output) : "";
        box_->Shell(std::string("rm -f o.png o.swf"));

        Args traced{"-f", "-o", "trace.txt", "-e", "trace=openat", harness::ProgramPath()};
        traced.insert(traced.end(), run.args.begin(), run.args.end());
        const harness::RunResult r = box_->RunProgram("/usr/bin/strace", traced, tracedOptions);
        EXPECT_EQ(r.status, plain.status) << where;
        EXPECT_EQ(r.out, plain.out) << where;
        if (run.output) {
            EXPECT_EQ(plain.status, 0) << where;
            EXPECT_FALSE(plainOutput.empty()) << where;
            EXPECT_EQ(box_->Read(run.output), plainOutput) << where;
        }
        const std::string trace = box_->Read("trace.txt");
        EXPECT_NE(trace.find("openat"), std::string::npos) << where << ": nothing traced";
        EXPECT_EQ(trace.find("libEGL_mesa"), std::string::npos) << where;
        EXPECT_EQ(trace.find("swrast_dri"), std::string::npos) << where;
    }
    // The trace does see OpenGL start where it does.
    const Args glshot{"-f", "-o", "trace.txt", "-e", "trace=openat", harness::ToolPath("glshot"), "cube.stl", "g.png"};
    harness::RunOptions shotOptions = GlRunOptions();
    shotOptions.env["ASAN_OPTIONS"] = tracedOptions.env["ASAN_OPTIONS"];
    const harness::RunResult shot = box_->RunProgram("/usr/bin/strace", glshot, shotOptions);
    EXPECT_EQ(shot.status, 0) << shot.err;
    EXPECT_NE(box_->Read("trace.txt").find("libEGL_mesa"), std::string::npos) << "glshot's trace lacks Mesa's EGL";
}
