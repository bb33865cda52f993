/*
 * Compares the size report with its expected text and the bounding cube with values worked out by
 * hand. Both are computed from a PolygonData filled through its load calls, in several tests by
 * LoadCube, whose counts are known. The tests then alter flags, transforms or counts directly to
 * show which of them the results depend on.
 */
#include "model/ModelStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "model/ModelTestSupport.h"
#include "model/PolygonData.h"

namespace {

// The unit cube of material red, with one polyline over two of its vertices.
void LoadCube(PolygonData& model, bool binning)
{
    // Clear lets one model be loaded again, so a test can compare both settings of binning.
    model.Clear();
    model.BeginLoad();
    // Set ahead of the cube, because it decides how its normals are stored: merged, they come to
    // 6, otherwise to 24.
    model.binNormals = binning ? 1 : 0;
    const int red = model.FindOrAddMaterial(Material(1, 0, 0));
    model.BeginObject();
    const std::vector<int> v = modeltest::AddUnitCube(model, red);
    model.AddPolyline(std::vector<int>{v[0], v[7]}, red, 0.5, 0);
    model.EndObject();
    model.EndLoad();
}

// A load with nothing in it still reports one color of 152 bytes, which is also the whole total.
TEST(ModelStatisticsText, EmptyLoad)
{
    PolygonData model;
    model.BeginLoad();
    model.EndLoad();
    const std::string text = FormatStatistics(model);
    EXPECT_EQ(text,
              "\r\n Polygonal data sizes:\r\n\r\n\tcolors     - 1 (152 bytes);\r\n\tattributes - 0 (0 bytes);\r\n"
              "\tvertexes   - 0 (0 bytes);\r\n\tnormals    - 0 (0 bytes);\r\n\ttriangles  - 0 (0 bytes);\r\n"
              "\tlines      - 0 (0 bytes);\r\n\tobjects    - 0 (0 bytes);\r\n\r\n\tTotal      - 152 bytes.\r\n");
    EXPECT_EQ(text.size(), 254u);
}

TEST(ModelStatisticsText, UnitCube)
{
    PolygonData model;
    LoadCube(model, true);
    const std::string text = FormatStatistics(model);
    EXPECT_EQ(text,
              "\r\n Polygonal data sizes:\r\n\r\n\tcolors     - 2 (304 bytes);\r\n\tattributes - 1 (12 bytes);\r\n"
              "\tvertexes   - 8 (192 bytes);\r\n\tnormals    - 6 (72 bytes);\r\n\ttriangles  - 12 (288 bytes);\r\n"
              "\tlines      - 1 (28 bytes);\r\n\tobjects    - 1 (200 bytes);\r\n\r\n\tTotal      - 1096 bytes.\r\n");
    EXPECT_EQ(text.size(), 265u);

    // 24 normals of 12 bytes make 288 instead of 72, so the total grows by 216, from 1096 to 1312.
    LoadCube(model, false);
    const std::string unbinned = FormatStatistics(model);
    EXPECT_NE(unbinned.find("\tnormals    - 24 (288 bytes);\r\n"), std::string::npos);
    EXPECT_NE(unbinned.find("\tTotal      - 1312 bytes.\r\n"), std::string::npos);

    // A hidden object still counts.
    model.Objects().First()->flags |= OBJECT_HIDDEN;
    EXPECT_EQ(FormatStatistics(model), unbinned);
}

TEST(ModelStatisticsText, MaterialEntriesAndLargeSizes)
{
    PolygonData model;
    model.BeginLoad();
    model.BeginObject();
    model.AddVertex(0, 0, 0, 1);
    model.AddVertex(1, 0, 0, 2);
    model.AddVertex(0, 1, 0, 1);
    model.AddTriangle(0, 1, 2, -1, -1, -1, 3);
    model.EndObject();
    const std::string text = FormatStatistics(model);
    EXPECT_NE(text.find("\tvertexes   - 3 (84 bytes);"), std::string::npos);   // 3 x 24 + 3 x 4
    EXPECT_NE(text.find("\ttriangles  - 1 (28 bytes);"), std::string::npos);  // 24 + 4

    // Sizes beyond 2^31 bytes are not cut to 32 bits.
    auto huge = std::make_unique<ModelObject>();
    // Bare counts with no arrays behind them are enough, since the report multiplies counts:
    // 100000003 * 24 + 12 = 2400000084, above the 2147483647 a 32-bit int can hold.
    huge->vertexCount = 100000000;
    huge->triangleCount = 2000000000;
    model.Objects().Append(std::move(huge));
    const std::string big = FormatStatistics(model);
    EXPECT_NE(big.find("\tvertexes   - 100000003 (2400000084 bytes);"), std::string::npos) << big;
    EXPECT_NE(big.find("\ttriangles  - 2000000001 (48000000028 bytes);"), std::string::npos) << big;
    EXPECT_NE(big.find("\tTotal      - 50400000700 bytes."), std::string::npos) << big;
}

TEST(ModelStatisticsCube, FourCases)
{
    PolygonData model;
    Box3d cube;
    // No objects: the empty box's extremes.
    ComputeBoundingCube(model, cube);
    // The inverted empty box gives a cube about 0 that is the right way round, with half its side
    // sqrt(3) * 1e38.
    EXPECT_EQ(cube.xmin + cube.xmax, 0.0);
    EXPECT_DOUBLE_EQ(cube.xmax, std::sqrt(3.0) * 1e38);
    EXPECT_DOUBLE_EQ(cube.zmin, -std::sqrt(3.0) * 1e38);

    LoadCube(model, true);
    EXPECT_EQ(&ComputeBoundingCube(model, cube), &cube);
    // Half the diagonal of the unit cube, sqrt(3 * 0.25), about 0.866. The bounding cube has its
    // centre at 0.5 and reaches this far along each axis, so it still holds the box when that is
    // turned about its centre.
    const double r = std::sqrt(0.75);
    EXPECT_DOUBLE_EQ(cube.xmin, 0.5 - r);
    EXPECT_DOUBLE_EQ(cube.xmax, 0.5 + r);
    EXPECT_DOUBLE_EQ(cube.ymin, 0.5 - r);
    EXPECT_DOUBLE_EQ(cube.zmax, 0.5 + r);

    // The object's transform applies; the home transform does not.
    ModelObject& object = *model.Objects().First();
    object.transform.Edit().t.Set(10, 0, 0);
    model.homeTransform.t.Set(0, 50, 0);
    ComputeBoundingCube(model, cube);
    EXPECT_DOUBLE_EQ(cube.xmin, 10.5 - r);
    EXPECT_DOUBLE_EQ(cube.xmax, 10.5 + r);
    EXPECT_DOUBLE_EQ(cube.ymin, 0.5 - r);

    // Hidden objects count.
    object.flags = OBJECT_HIDDEN;
    Box3d hidden;
    ComputeBoundingCube(model, hidden);
    EXPECT_EQ(hidden.xmin, cube.xmin);
    EXPECT_EQ(hidden.zmax, cube.zmax);
}

} // namespace
