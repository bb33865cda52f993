// Whole VRML scenes through tools/modeldump: Coin's VRML 1.0 scene of
// state, bindings, transforms, sets, primitives and a texture, its VRML 2.0
// scene of a grid, an extrusion, a Viewpoint, a Switch and a textured Box,
// and meshlab's triangles with vertex colours.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using modeltest::Describe;
using modeltest::Dumped;
using modeltest::DumpedMaterial;
using modeltest::DumpedObject;
using modeltest::DumpedTriangle;
using modeltest::Near;
using modeltest::ParseDump;
using modeltest::Point;
using modeltest::ReadPoint;
using modeltest::TexCoord;

// How near modeldump's printed numbers must come to the expected ones.
constexpr double CLOSE = 1e-6;

Dumped DumpOf(const harness::Sandbox& box, const std::string& file)
{
    const harness::RunResult r = harness::RunModelDump(box, file);
    EXPECT_EQ(r.status, 0) << r.out;
    return ParseDump(r.out);
}

TEST_F(ModelImport, VrmlCoinVersionOneSceneKeepsItsStateAndBindings)
{
    const Dumped d = DumpOf(*box_, "coin1.wrl");
    // Cube, line set, point set, the Switch's sphere and cone, cylinder.
    ASSERT_EQ(d.objects.size(), 6u) << d.text;

    // The material of the Cube's faces by their normal: PER_FACE positions
    // front 0, back 1, left 2, right 0, top 1, bottom 2 of materials 1 to 3.
    const DumpedObject& cube = d.objects[0];
    ASSERT_EQ(cube.triangles.size(), 12u);
    const std::map<std::string, int> faceMaterial = {
        {"(0 0 1)", 1}, {"(0 0 -1)", 2}, {"(-1 0 0)", 3}, {"(1 0 0)", 1}, {"(0 1 0)", 2}, {"(0 -1 0)", 3},
    };
    for (const DumpedTriangle& t : cube.triangles) {
        ASSERT_LT(t.normals[0], static_cast<int>(cube.normals.size()));
        const std::string normal = Describe(cube.normals[static_cast<size_t>(t.normals[0])]);
        ASSERT_TRUE(faceMaterial.count(normal)) << normal;
        EXPECT_EQ(t.material, faceMaterial.at(normal)) << normal;
    }

    const DumpedObject& lineSet = d.objects[1];
    // One open polyline of three points.
    ASSERT_EQ(lineSet.lines.size(), 1u);
    const std::string& line = lineSet.lines[0];
    ASSERT_NE(line.find(" flags 0 points "), std::string::npos) << line;
    std::istringstream corners(line.substr(line.find(" points ") + 8));
    int corner = 0, count = 0;
    while (corners >> corner)
        ++count;
    EXPECT_EQ(count, 3) << line;
    EXPECT_TRUE(lineSet.triangles.empty());

    const DumpedObject& points = d.objects[2];
    ASSERT_EQ(points.vertices.size(), 2u);
    EXPECT_TRUE(Near(points.vertices[0], {1, 0, 0}, CLOSE));
    EXPECT_TRUE(Near(points.vertices[1], {1, 1, 0}, CLOSE));
    EXPECT_TRUE(points.triangles.empty() && points.lines.empty());

    // The MatrixTransform moves what follows it; the TransformSeparator's move stays inside.
    EXPECT_TRUE(Near(cube.translation, {0, 0, 0}, CLOSE));
    for (size_t k = 1; k < d.objects.size(); ++k)
        EXPECT_TRUE(Near(d.objects[k].translation, {5, 6, 7}, CLOSE))
            << k << ": " << Describe(d.objects[k].translation);

    // The top disc of the Cylinder, textured by the Texture2 through a new material.
    const DumpedObject& disc = d.objects[5];
    ASSERT_FALSE(disc.triangles.empty());
    for (const Point& n : disc.normals)
        EXPECT_TRUE(Near(n, {0, 1, 0}, CLOSE)) << Describe(n);
    for (const Point& v : disc.vertices)
        EXPECT_NEAR(v[1], 1.0, 1e-9);
    EXPECT_FALSE(disc.texCoords.empty());
    ASSERT_GE(disc.material, 0);
    ASSERT_LT(disc.material, static_cast<int>(d.materials.size()));
    EXPECT_EQ(d.materials[static_cast<size_t>(disc.material)].texture, "4x2");

    // The grey default, three of the Material, three textured copies of them.
    ASSERT_EQ(d.materials.size(), 7u);
    int textured = 0;
    for (const DumpedMaterial& m : d.materials)
        textured += m.texture == "4x2";
    EXPECT_EQ(textured, 3);
    EXPECT_NE(d.text.find("made by coin\\r\\n"), std::string::npos);
}

TEST_F(ModelImport, VrmlCoinVersionTwoSceneOfGridExtrusionViewAndTexture)
{
    const Dumped d = DumpOf(*box_, "coin2.wrl");
    // Grid, extrusion, the one chosen sphere, box.
    ASSERT_EQ(d.objects.size(), 4u) << d.text;

    const DumpedObject& grid = d.objects[0];
    EXPECT_EQ(grid.vertices.size(), 6u);
    EXPECT_EQ(grid.triangles.size(), 4u);
    bool found = false;
    for (const Point& v : grid.vertices)
        found = found || Near(v, {1, 4, 2}, CLOSE);
    EXPECT_TRUE(found);

    const DumpedObject& tube = d.objects[1];
    EXPECT_EQ(tube.vertices.size(), 8u);
    EXPECT_EQ(tube.triangles.size(), 12u);
    EXPECT_TRUE(Near(tube.translation, {5, 0, 0}, CLOSE));

    const DumpedObject& sphere = d.objects[2];
    ASSERT_FALSE(sphere.vertices.empty());
    for (const Point& v : sphere.vertices)
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 2.0, 1e-6) << Describe(v);

    const DumpedObject& box = d.objects[3];
    EXPECT_EQ(box.triangles.size(), 12u);
    std::set<std::pair<double, double>> coordinates;
    for (const TexCoord& t : box.texCoords)
        coordinates.insert({t[0], t[1]});
    EXPECT_EQ(coordinates, (std::set<std::pair<double, double>>{{1.5, 0}, {1.5, 1}, {0.5, 1}, {0.5, 0}}));
    ASSERT_GE(box.material, 0);
    ASSERT_LT(box.material, static_cast<int>(d.materials.size()));
    const DumpedMaterial& white = d.materials[static_cast<size_t>(box.material)];
    EXPECT_TRUE(Near(white.diffuse, {1, 1, 1}, CLOSE));
    EXPECT_EQ(white.texture, "2x1");

    // The Viewpoint at (0, 0, 20): the view moves by -20 and sees 20 tan(fov / 2) each way.
    std::istringstream view(d.view);
    std::string word;
    view >> word >> word;
    EXPECT_TRUE(Near(ReadPoint(view), {0, 0, -20}, CLOSE)) << d.view;
    const size_t at = d.view.find(" box ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream range(d.view.substr(at + 5));
    double box6[6];
    for (double& v : box6)
        range >> v;
    EXPECT_NEAR((box6[1] - box6[0]) / 2, 8.28427, 1e-5) << d.view;
    EXPECT_NEAR((box6[3] - box6[2]) / 2, 8.28427, 1e-5) << d.view;
}

TEST_F(ModelImport, VrmlMeshlabVertexColoursBecomeVertexMaterials)
{
    const Dumped d = DumpOf(*box_, "c.wrl");
    ASSERT_EQ(d.objects.size(), 1u) << d.text;
    ASSERT_EQ(d.materials.size(), 6u) << d.text;
    const DumpedMaterial& shape = d.materials[1];
    EXPECT_TRUE(Near(shape.diffuse, {0.9, 0.9, 0.9}, CLOSE));
    EXPECT_TRUE(Near(shape.ambient, {0.18, 0.18, 0.18}, CLOSE));
    EXPECT_TRUE(Near(shape.specular, {0.1, 0.1, 0.1}, CLOSE));
    EXPECT_NEAR(shape.shininess, 0.5, 1e-9);
    const Point colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Near(d.materials[static_cast<size_t>(k + 2)].diffuse, colours[k], CLOSE)) << k;

    const DumpedObject& object = d.objects[0];
    EXPECT_EQ(object.material, -1);
    ASSERT_EQ(object.vertices.size(), 4u);
    // Each corner takes the material of its colour.
    for (size_t k = 0; k < 4; ++k) {
        const int m = object.vertexMaterials[k];
        ASSERT_GE(m, 2);
        ASSERT_LT(m, 6);
        const Point& v = object.vertices[k];
        const Point& want = v[0] == 0 && v[1] == 0   ? colours[0]
                            : v[0] == 1 && v[1] == 0 ? colours[1]
                            : v[0] == 1              ? colours[2]
                                                     : colours[3];
        EXPECT_TRUE(Near(d.materials[static_cast<size_t>(m)].diffuse, want, CLOSE)) << Describe(v);
    }
}

}  // namespace
