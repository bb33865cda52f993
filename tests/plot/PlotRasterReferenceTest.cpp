// HP-GL drawings rasterised through the built program give exactly the pixels
// of stored reference images: thick pens of many widths, dashes, fills and
// hatching, arcs and circles, labels, a clipping window, a turned page, a
// gnuplot surface with hidden lines and plotutils markers, at the default
// size and at sizes where the pens are several pixels wide. The references
// were drawn by an earlier build; the drawing may get faster, never different.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ReferenceRow {
    std::string input;      // in tests/data/plot/raster
    std::string options;    // after the input's name, or empty
    std::string size;       // after "png", or empty
    std::string reference;  // in tests/data/plot/raster
};

// The first pixel that differs, for the failure message.
std::string FirstDifference(const std::string& got, const std::string& want, int width)
{
    if (got.size() != want.size())
        return std::to_string(got.size()) + " bytes against " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            const size_t pixel = i / 3;
            return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + ")";
        }
    return "none";
}

TEST(PlotRasterReference, PixelsStayTheStoredOnes)
{
    const std::vector<ReferenceRow> rows = {
        {"pens.plt", "", "", "pens-640.png"},
        {"pens.plt", "", ",1600,1200", "pens-1600.png"},
        {"pens.plt", ",hpgl,0,0,1,1,90", ",1200,900", "pens-r90.png"},
        {"curves.plt", "", "", "curves-640.png"},
        {"curves.plt", "", ",1600,1200", "curves-1600.png"},
        {"markers.plt", "", "", "markers-640.png"},
        {"markers.plt", "", ",1600,1200", "markers-1600.png"},
        {"surface.plt", "", "", "surface-640.png"},
        {"surface.plt", "", ",1600,1200", "surface-1600.png"},
    };
    harness::Sandbox box;
    const std::string data = harness::SourcePath("tests/data/plot/raster/");
    for (const ReferenceRow& row : rows) {
        SCOPED_TRACE(row.input + row.options + " " + row.size);
        ASSERT_EQ(box.Shell("rm -f o.png && cp '" + data + row.input + "' '" + data + row.reference + "' ."), 0);
        const std::vector<std::string> args = {row.input + row.options, "o.png,png" + row.size};
        const harness::RunResult r = box.Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string got = harness::DecodeRgb(box, "o.png");
        const std::string want = harness::DecodeRgb(box, row.reference);
        const int width = std::stoi(box.ShellOutput("convert-im6.q16 " + row.reference + " -format '%w' info:"));
        EXPECT_TRUE(got == want) << "first difference: " << FirstDifference(got, want, width);
    }
}

}  // namespace
