// Models to raster images through the built program, judged by outside
// readers: pngcheck and ImageMagick for the pixels, pdfimages for PDF,
// Ghostscript for EPS. The default view, the view words, sizes, every raster
// format, and the inputs a renderer can trip on.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using modeltest::BOX_VIEW_RECTANGLES;
using modeltest::BoxViewRectangle;
using modeltest::ExpectCentredRectangle;
using modeltest::FACE;
using modeltest::Picture;
using modeltest::Region;
using modeltest::RegionOf;

constexpr uint32_t GREY = 0x7f7f7f;   // the canvas's background
constexpr uint32_t SLANT = 0xa2a2a2;  // a face of the iso view

std::string Hex(uint32_t colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06x", colour);
    return text;
}

std::string ColourList(const std::map<uint32_t, int>& colours)
{
    std::string text;
    for (const auto& [colour, count] : colours)
        text += Hex(colour) + " ";
    return text;
}

// A run in an empty out folder that must end cleanly, sanitizers included.
harness::RunResult Convert(const harness::Sandbox& box, const Args& args)
{
    box.Shell("rm -rf out && mkdir out");
    const harness::RunResult r = box.Run(args, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
    return r;
}

// A conversion that must succeed silently and make exactly out/<output>.
void ConvertQuietly(const harness::Sandbox& box, const Args& args, const std::string& output)
{
    const harness::RunResult r = Convert(box, args);
    EXPECT_EQ(r.status, 0) << harness::DescribeArgs(args);
    EXPECT_EQ(r.out, "") << harness::DescribeArgs(args);
    EXPECT_EQ(r.created, (std::vector<std::string>{"out/" + output})) << harness::DescribeArgs(args);
}

// The file as ImageMagick decodes it.
Picture Decoded(const harness::Sandbox& box, const std::string& path)
{
    Picture p;
    const std::string size = box.ShellOutput("identify-im6.q16 -format '%w %h' '" + path + "'");
    if (std::sscanf(size.c_str(), "%d %d", &p.width, &p.height) != 2)
        ADD_FAILURE() << path << ": " << size;
    p.rgb = harness::DecodeRgb(box, path);
    EXPECT_EQ(p.rgb.size(), static_cast<size_t>(p.width) * p.height * 3) << path;
    return p;
}

// The input (with its words) to out/o.png (with size words after "png"); its pixels.
Picture Png(const harness::Sandbox& box, const std::string& input, const std::string& sizeWords = "")
{
    ConvertQuietly(box, {input, "out/o.png,png" + sizeWords}, "o.png");
    return Decoded(box, "out/o.png");
}

}  // namespace

TEST_F(ModelConversion, CubeInTheDefaultViewIsACentredSquareOnGrey)
{
    const Picture p = Png(*box_, "cube.stl");
    int status = -1;
    const std::string check = box_->ShellOutput("pngcheck -v out/o.png", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("640 x 480 image, 24-bit RGB"), std::string::npos) << check;
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    EXPECT_EQ(ColourList(p.Colours()), Hex(GREY) + " " + Hex(FACE) + " ");
    ExpectCentredRectangle(p, FACE, 276, 276, "cube.stl");
}

TEST_F(ModelConversion, CubeInTheIsoViewShowsItsSlantedFaces)
{
    const Picture p = Png(*box_, "cube.stl,stl,iso");
    EXPECT_EQ(ColourList(p.Colours()), Hex(GREY) + " " + Hex(SLANT) + " ");
    EXPECT_EQ(Hex(p.At(320, 240)), Hex(SLANT));
}

TEST_F(ModelConversion, EachViewWordShowsTheBoxFromItsSide)
{
    for (const BoxViewRectangle& row : BOX_VIEW_RECTANGLES) {
        const std::string input = *row.word ? std::string("box.stl,stl,") + row.word : "box.stl";
        const Picture p = Png(*box_, input);
        ExpectCentredRectangle(p, FACE, row.width, row.height, input);
    }
}

TEST_F(ModelConversion, BallIsShadedInGreysNoBrighterThanAFaceOn)
{
    const Picture p = Png(*box_, "ball.stl");
    const std::map<uint32_t, int> colours = p.Colours();
    EXPECT_GT(colours.size(), 20u);
    for (const auto& [colour, count] : colours) {
        const uint32_t level = colour & 0xff;
        EXPECT_EQ(colour, level * 0x010101) << Hex(colour) << " is not grey";
        EXPECT_LE(level, 216u) << Hex(colour);
    }
}

TEST_F(ModelConversion, ImageSizesFromTheCommandLine)
{
    Picture first = Png(*box_, "cube.stl", ",200,100");
    EXPECT_EQ(first.width, 200);
    EXPECT_EQ(first.height, 100);
    const std::string bytes = box_->Read("out/o.png");
    Png(*box_, "cube.stl", ",200,100");
    EXPECT_EQ(box_->Read("out/o.png"), bytes) << "two runs differ";

    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{1, 480}}) {
        const Picture p = Png(*box_, "cube.stl", "," + std::to_string(width) + "," + std::to_string(height));
        EXPECT_EQ(p.width, width);
        EXPECT_EQ(p.height, height);
    }
}

TEST_F(ModelConversion, FailuresOfImageOutputWriteNoFile)
{
    harness::ExpectRuns(*box_,
                        {
                            {{"cube.stl", "o.png,png,20000,20000"}, "Not enough memory!\n", 1},
                            {{"cube.stl", "no/such/o.png,png"}, "Can't open file!\n", 1},
                            {{"e.stl,stlt", "o.png,png"}, "No drawing to export.\n", 1},
                        },
                        harness::GuardedRunOptions());
}

// Every raster format holds the PNG's picture; JPEG within its loss.
TEST_F(ModelConversion, EveryRasterFormatHoldsThePngsPicture)
{
    const Picture png = Png(*box_, "cube.stl");
    const std::string expected = harness::WithoutSignature(png.rgb);
    const struct {
        const char* keyword;
        const char* decode;  // a shell command leaving out/d.* for ImageMagick; empty: the file itself
        int tolerance;
    } rows[] = {
        {"bmp", "", 0},
        {"pcx", "", 0},
        {"tiff", "", 0},
        {"xpm", "", 0},
        {"jpg", "", 8},
        {"pdf", "pdfimages -png out/o.pdf out/d", 0},
        {"eps", "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=out/d.ppm out/o.eps", 0},
        {"ps", "", -1},
    };
    for (const auto& row : rows) {
        const std::string output = std::string("o.") + row.keyword;
        ConvertQuietly(*box_, {"cube.stl", "out/" + output + "," + row.keyword}, output);
        if (row.tolerance < 0) {
            EXPECT_EQ(box_->Read("out/" + output).rfind("%!PS", 0), 0u) << row.keyword;
            continue;
        }
        std::string judged = "out/" + output;
        if (*row.decode) {
            EXPECT_EQ(box_->Shell(row.decode), 0) << row.decode;
            judged = box_->ShellOutput("ls out/d* | head -n 1");
            while (!judged.empty() && judged.back() == '\n')
                judged.pop_back();
        }
        const Picture p = Decoded(*box_, judged);
        EXPECT_EQ(p.width, 640) << row.keyword;
        EXPECT_EQ(p.height, 480) << row.keyword;
        if (p.rgb.size() != expected.size())
            continue;
        // JPEG rings beside the square's sharp edges: there a sample may
        // stray further, but only in a thin seam.
        const std::string got = harness::WithoutSignature(p.rgb);
        size_t strays = 0;
        for (size_t i = 0; i < got.size(); ++i)
            strays += std::abs(static_cast<uint8_t>(got[i]) - static_cast<uint8_t>(expected[i])) > row.tolerance;
        EXPECT_LE(strays, row.tolerance ? got.size() / 100 : 0) << row.keyword;
    }
}

TEST_F(ModelConversion, LargeModelAtALargeSizeEnds)
{
    const Picture p = Png(*box_, "big.stl", ",2000,2000");
    EXPECT_EQ(p.width, 2000);
    EXPECT_GT(p.Colours().size(), 2u);
}

// Models of no extent in some direction, and corners that are not numbers.
TEST_F(ModelConversion, DegenerateModelsGiveSensibleImages)
{
    const Picture point = Png(*box_, "point.stl");
    EXPECT_EQ(point.width, 640);
    EXPECT_EQ(point.height, 480);
    EXPECT_EQ(ColourList(point.Colours()), Hex(GREY) + " ");

    // Flat in z, seen along z: a filled square.
    const Picture flat = Png(*box_, "flatz.stl");
    const std::map<uint32_t, int> colours = flat.Colours();
    ASSERT_EQ(colours.size(), 2u) << ColourList(colours);
    const uint32_t face = colours.begin()->first == GREY ? colours.rbegin()->first : colours.begin()->first;
    const Region square = RegionOf(flat, face);
    EXPECT_NEAR(square.Width(), square.Height(), 1);
    EXPECT_EQ(square.count, square.Width() * square.Height());

    // Flat in x, seen edge on: at most a line.
    const Picture edge = Png(*box_, "flatx.stl,stlt,front");
    int drawn = 0;
    for (const auto& [colour, count] : edge.Colours())
        if (colour != GREY)
            drawn += count;
    EXPECT_LE(drawn, 3 * 480);

    const harness::RunResult r = Convert(*box_, {"nan.stl", "out/o.png,png"});
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << ": " << r.out;
}

// The picture of a model in a view against a reference the renderer made
// earlier, pixel for pixel; more than minColours colours show it shaded,
// not blank.
void ExpectReferencePicture(const harness::Sandbox& box, const std::string& model, const std::string& view,
                            const std::string& reference, size_t minColours)
{
    SCOPED_TRACE(reference);
    const Picture got = Png(box, harness::SourcePath("tests/data/model/" + model) + view, ",320,240");
    const Picture expected = Decoded(box, harness::SourcePath("tests/data/model/" + reference));
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    EXPECT_GT(got.Colours().size(), minColours);
    size_t differing = 0;
    for (size_t i = 0; i < got.rgb.size(); ++i)
        differing += got.rgb[i] != expected.rgb[i];
    EXPECT_EQ(differing, 0u);
}

// Hundreds of one-triangle parts crossing each other and one part of many
// triangles, with lines behind and in front: the picture the renderer made
// before the per-part buffers were shared, pixel for pixel, in two views.
TEST_F(ModelConversion, ManyPartsDrawTheReferencePicture)
{
    ExpectReferencePicture(*box_, "many-parts.msh", ",gid", "many-parts.png", 10);
    ExpectReferencePicture(*box_, "many-parts.msh", ",gid,iso", "many-parts-iso.png", 10);
}

// Coloured triangles all in one plane, overlapping, in parts large and
// small, placed and nested: where depths tie, the triangle the
// trees give first keeps the pixel, so the pictures show that order.
TEST_F(ModelConversion, CoplanarPartsKeepTheFirstTriangleOfTheTreesOrder)
{
    ExpectReferencePicture(*box_, "coplanar-parts.ac", ",ac3d", "coplanar-parts.png", 5);
    ExpectReferencePicture(*box_, "coplanar-parts.ac", ",ac3d,iso", "coplanar-parts-iso.png", 5);
}
