// The VRML elevation grid and extrusion through the built program: Coin's
// own files of the grid and of the default extrusion, and a bent, scaled
// and turned extrusion, each giving the corners Coin gives
// (tools/coin-triangles.py); hostile sizes that end at once, and a spine of
// one repeated point that still converts with a finite view.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::Lines;
using modeltest::Point;

bool Near(const Point& a, const Point& b, double tolerance)
{
    return std::fabs(a[0] - b[0]) <= tolerance && std::fabs(a[1] - b[1]) <= tolerance &&
           std::fabs(a[2] - b[2]) <= tolerance;
}

void AddDistinct(std::vector<Point>& points, const Point& p)
{
    if (std::none_of(points.begin(), points.end(), [&](const Point& q) { return Near(p, q, 1e-6); }))
        points.push_back(p);
}

// The distinct corners of Coin's triangles of a file, in world coordinates.
std::vector<Point> CoinCorners(const harness::Sandbox& box, const std::string& file)
{
    int status = 0;
    const std::string text = box.ShellOutput(
        "/usr/bin/python3 " + harness::SourcePath("tools/coin-triangles.py") + " " + file + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << "coin-triangles.py " << file;
    std::vector<Point> corners;
    for (const std::string& line : Lines(text)) {
        std::istringstream in(line);
        for (int k = 0; k < 3; ++k) {
            Point p{};
            if (in >> p[0] >> p[1] >> p[2])
                AddDistinct(corners, p);
        }
    }
    return corners;
}

// The distinct facet corners of a text STL file.
std::vector<Point> StlCorners(const std::string& text)
{
    std::vector<Point> corners;
    for (const std::string& line : Lines(text)) {
        std::istringstream in(line);
        std::string word;
        Point p{};
        if (in >> word && word == "vertex" && in >> p[0] >> p[1] >> p[2])
            AddDistinct(corners, p);
    }
    return corners;
}

// Empty when each point of got matches one of expected within the
// tolerance, and the counts agree; else what differs.
std::string CornerDifference(const std::vector<Point>& got, std::vector<Point> expected, double tolerance)
{
    if (got.size() != expected.size())
        return "counts " + std::to_string(got.size()) + " and " + std::to_string(expected.size());
    for (const Point& p : got) {
        auto found =
            std::find_if(expected.begin(), expected.end(), [&](const Point& q) { return Near(p, q, tolerance); });
        if (found == expected.end()) {
            std::ostringstream out;
            out << "unmatched (" << p[0] << " " << p[1] << " " << p[2] << ")";
            return out.str();
        }
        expected.erase(found);
    }
    return "";
}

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
        const std::vector<Point> coin = CoinCorners(*box_, c.file);
        ASSERT_EQ(coin.size(), c.corners);
        harness::ExpectCleanConversion(*box_, {c.file, "o.stl,stlt"});
        EXPECT_EQ(CornerDifference(StlCorners(box_->Read("o.stl")), coin, 1e-4), "");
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
