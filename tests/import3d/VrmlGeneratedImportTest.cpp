// The VRML elevation grid and extrusion through the built program: Coin's
// own files of the grid and of the default extrusion, and a bent, scaled
// and turned extrusion, each giving the corners Coin gives
// (tools/coin-triangles.py); hostile sizes that end at once, and a spine of
// one repeated point that still converts with a finite view.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using modeltest::CoinTriangles;
using modeltest::DistinctCorners;
using modeltest::Point;
using modeltest::StlTriangles;

// Corners closer than this are one corner.
constexpr double SAME_CORNER = 1e-6;

}  // namespace

TEST_F(ModelImport, VrmlGridAndExtrusionsGiveCoinsCorners)
{
    const struct {
        const char* file;
        size_t corners;
    } cases[] = {
        {"cgrid.wrl", 6},
        // Four distinct section points on each of the four rings.
        {"bent.wrl", 16},
        {"cext.wrl", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<Point> coin = DistinctCorners(CoinTriangles(*box_, c.file), SAME_CORNER);
        ASSERT_EQ(coin.size(), c.corners);
        harness::ExpectCleanConversion(*box_, {c.file, "o.stl,stlt"});
        const std::vector<Point> ours = DistinctCorners(StlTriangles(box_->Read("o.stl")), SAME_CORNER);
        EXPECT_EQ(modeltest::PointSetDifference(ours, coin, 1e-4), "");
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, VrmlGeneratedSurfacesOfHostileSizesEnd)
{
    const std::string v2 = "#VRML V2.0 utf8\n";
    // 10^10 points claimed over six heights: nothing is added.
    box_->Write("vast.wrl", v2 + "Shape { geometry ElevationGrid { xDimension 100000 zDimension 100000 "
                                 "xSpacing 1 zSpacing 1 height [ 0 1 2 3 4 5 ] } }\n");
    // 10^4 spine points by 10^4 section points: 10^8 vertices, past the limit.
    std::string spine, section;
    for (int i = 0; i < 10000; ++i) {
        spine += "0 " + std::to_string(i) + " 0, ";
        section += std::to_string(std::cos(i * 6.283185307179586 / 10000)) + " " +
                   std::to_string(std::sin(i * 6.283185307179586 / 10000)) + ", ";
    }
    box_->Write("long.wrl", v2 + "Shape { geometry Extrusion { spine [ " + spine + "] crossSection [ " + section +
                                "] } }\n");
    harness::ExpectRuns(*box_,
                        {
                            {{"vast.wrl", "o.stl,stlb"}, "No drawing to export.\n", 1},
                            {{"long.wrl", "o.stl,stlb"}, NO_MEMORY, 1},
                        },
                        harness::GuardedRunOptions());

    // A spine of one repeated point: a degenerate frame, still a finite view.
    box_->Write("still.wrl", v2 + "Shape { geometry Extrusion { spine [ 1 2 3, 1 2 3, 1 2 3 ] } }\n");
    harness::ExpectCleanConversion(*box_, {"still.wrl", "o.stl,stlb"});
    modeltest::ExpectFiniteView(*box_, "still.wrl");
}
