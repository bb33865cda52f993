// The VRML primitive shapes through the built program: each primitive of
// either version, moved to (1, 2, 3), converts to STL points that lie on
// the analytic shape and span the box of the triangles Coin makes of the
// same file (tools/coin-triangles.py), up to Coin's coarser sphere;
// degenerate sizes convert with a finite view.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using modeltest::DistinctCorners;
using modeltest::Point;

struct Bounds {
    Point low{1e300, 1e300, 1e300};
    Point high{-1e300, -1e300, -1e300};
};

Bounds BoundsOf(const std::vector<Point>& points)
{
    Bounds b;
    for (const Point& p : points)
        for (int k = 0; k < 3; ++k) {
            b.low[k] = std::min(b.low[k], p[k]);
            b.high[k] = std::max(b.high[k], p[k]);
        }
    return b;
}

enum class Shape { Box, Cone, Cylinder, Sphere };

// Whether p, relative to the shape's centre, lies on its surface: a box of
// half sizes a, b, c; a cone or cylinder of radius a and height b; a sphere
// of radius a.
bool OnSurface(Shape shape, const Point& p, double a, double b, double c, double tolerance)
{
    const double r = std::hypot(p[0], p[2]);
    switch (shape) {
    case Shape::Box:
        return std::fabs(std::max({std::fabs(p[0]) / a, std::fabs(p[1]) / b, std::fabs(p[2]) / c}) - 1) < tolerance;
    case Shape::Cone:
        return (std::fabs(p[1] + b / 2) < tolerance && r <= a + tolerance) ||
               std::fabs(r - a * (b / 2 - p[1]) / b) < tolerance;
    case Shape::Cylinder:
        return (std::fabs(std::fabs(p[1]) - b / 2) < tolerance && r <= a + tolerance) || std::fabs(r - a) < tolerance;
    case Shape::Sphere:
        return std::fabs(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - a) < tolerance;
    }
    return false;
}

}  // namespace

TEST_F(ModelImport, VrmlPrimitivesLieOnTheirShapesWithCoinsBounds)
{
    const struct {
        const char* file;
        Shape shape;
        double a, b, c;
    } cases[] = {
        {"prim2box.wrl", Shape::Box, 1, 2, 3},      {"prim1cube.wrl", Shape::Box, 1, 2, 3},
        {"prim2cone.wrl", Shape::Cone, 2, 3, 0},    {"prim1cone.wrl", Shape::Cone, 2, 3, 0},
        {"prim2cyl.wrl", Shape::Cylinder, 2, 3, 0}, {"prim1cyl.wrl", Shape::Cylinder, 2, 3, 0},
        {"prim2sph.wrl", Shape::Sphere, 2, 0, 0},   {"prim1sph.wrl", Shape::Sphere, 2, 0, 0},
    };
    const Point centre{1, 2, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Every corner once (tolerance 0 drops only exact repeats).
        const std::vector<Point> coin = DistinctCorners(modeltest::CoinTriangles(*box_, c.file), 0);
        ASSERT_FALSE(coin.empty());
        harness::ExpectCleanConversion(*box_, {c.file, "o.stl,stlt"});
        const std::vector<Point> ours = DistinctCorners(modeltest::StlTriangles(box_->Read("o.stl")), 0);
        ASSERT_FALSE(ours.empty());
        for (const Point& p : ours) {
            const Point local{p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
            EXPECT_TRUE(OnSurface(c.shape, local, c.a, c.b, c.c, 1e-4)) << modeltest::Describe(p);
        }
        // Coin's sphere has no ring on the equator and no point on its
        // extremes: its box lies inside by under a twentieth of the radius.
        const bool sphere = c.shape == Shape::Sphere;
        const double inset = sphere ? c.a / 20 : 0;
        const Bounds got = BoundsOf(ours), expected = BoundsOf(coin);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got.low[k], expected.low[k] - inset / 2, inset / 2 + 1e-4) << k;
            EXPECT_NEAR(got.high[k], expected.high[k] + inset / 2, inset / 2 + 1e-4) << k;
        }
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, VrmlDegeneratePrimitivesConvertWithAFiniteView)
{
    for (int i = 1; i <= 7; ++i) {
        const std::string file = "primbad" + std::to_string(i) + ".wrl";
        SCOPED_TRACE(box_->Read(file));
        harness::ExpectCleanConversion(*box_, {file, "o.stl,stlb"});
        harness::ExpectCleanConversion(*box_, {file, "o.png,png"});
        modeltest::ExpectFiniteView(*box_, file);
        box_->Shell("rm -f o.stl o.png");
    }
}
