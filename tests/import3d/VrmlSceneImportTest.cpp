// Whole VRML scenes through tools/modeldump: Coin's VRML 1.0 scene of
// state, bindings, transforms, sets, primitives and a texture, its VRML 2.0
// scene of a grid, an extrusion, a Viewpoint, a Switch and a textured Box,
// and meshlab's triangles with vertex colours.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using modeltest::Point;
using TexCoord = std::array<double, 2>;

struct DumpedTriangle {
    std::array<int, 3> normals{};
    int material = -1;
};

struct DumpedObject {
    int material = 0;
    Point translation{};
    std::vector<Point> vertices;
    std::vector<int> vertexMaterials;
    std::vector<Point> normals;
    std::vector<TexCoord> texCoords;
    std::vector<DumpedTriangle> triangles;
    std::vector<std::string> lines;  // what follows "line k: "
};

struct DumpedMaterial {
    Point diffuse{};
    Point ambient{};
    Point display{};
    Point specular{};
    double shininess = 0;
    std::string texture;  // "no" or WxH
};

// The parts of modeldump's output these scenes are judged by.
struct Dumped {
    std::vector<DumpedMaterial> materials;
    std::vector<DumpedObject> objects;
    std::string view;  // the "view:" line
    std::string text;
};

Point ReadPoint(std::istream& in)
{
    Point p{};
    in >> p[0] >> p[1] >> p[2];
    return p;
}

// After "word" in the stream, the point that follows.
Point PointAfter(const std::string& line, const std::string& word)
{
    std::istringstream in(line.substr(line.find(" " + word + " ") + word.size() + 2));
    return ReadPoint(in);
}

Dumped ParseDump(const std::string& text)
{
    Dumped d;
    d.text = text;
    for (const std::string& line : harness::Lines(text)) {
        std::istringstream in(line);
        std::string kind, number;
        in >> kind >> number;
        if (kind == "material" && number.back() == ':') {
            DumpedMaterial m;
            m.display = PointAfter(line, "display");
            m.ambient = PointAfter(line, "ambient");
            m.diffuse = PointAfter(line, "diffuse");
            m.specular = PointAfter(line, "specular");
            std::istringstream(line.substr(line.find(" shininess ") + 11)) >> m.shininess;
            std::istringstream(line.substr(line.find(" texture ") + 9)) >> m.texture;
            d.materials.push_back(m);
        } else if (kind == "object") {
            DumpedObject o;
            std::string word;
            in >> word >> o.material;
            d.objects.push_back(o);
        } else if (d.objects.empty()) {
            if (kind == "view:")
                d.view = line;
            continue;
        }
        DumpedObject& o = d.objects.back();
        if (kind == "transform") {
            std::string t;
            in >> t;
            o.translation = ReadPoint(in);
        } else if (kind == "vertex") {
            o.vertices.push_back(ReadPoint(in));
            std::string word;
            int material = -1;
            if (in >> word >> material && word == "material")
                o.vertexMaterials.push_back(material);
            else
                o.vertexMaterials.push_back(-1);
        } else if (kind == "normal") {
            o.normals.push_back(ReadPoint(in));
        } else if (kind == "texcoord") {
            TexCoord t{};
            in >> t[0] >> t[1];
            o.texCoords.push_back(t);
        } else if (kind == "triangle") {
            DumpedTriangle t;
            std::string word;
            int corner;
            in >> corner >> corner >> corner >> word >> t.normals[0] >> t.normals[1] >> t.normals[2];
            while (in >> word) {
                if (word == "material")
                    in >> t.material;
            }
            o.triangles.push_back(t);
        } else if (kind == "line") {
            o.lines.push_back(line.substr(line.find(": ") + 2));
        } else if (kind == "view:") {
            d.view = line;
        }
    }
    return d;
}

Dumped DumpOf(const harness::Sandbox& box, const std::string& file)
{
    const harness::RunResult r = harness::RunModelDump(box, file);
    EXPECT_EQ(r.status, 0) << r.out;
    return ParseDump(r.out);
}

bool Near(const Point& a, const Point& b, double tolerance = 1e-6)
{
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(a[k] - b[k]) <= tolerance))
            return false;
    return true;
}

std::string Show(const Point& p)
{
    std::ostringstream out;
    out << p[0] << " " << p[1] << " " << p[2];
    return out.str();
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
        {"0 0 1", 1}, {"0 0 -1", 2}, {"-1 0 0", 3}, {"1 0 0", 1}, {"0 1 0", 2}, {"0 -1 0", 3},
    };
    for (const DumpedTriangle& t : cube.triangles) {
        ASSERT_LT(t.normals[0], static_cast<int>(cube.normals.size()));
        const std::string normal = Show(cube.normals[static_cast<size_t>(t.normals[0])]);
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
    EXPECT_TRUE(Near(points.vertices[0], {1, 0, 0}));
    EXPECT_TRUE(Near(points.vertices[1], {1, 1, 0}));
    EXPECT_TRUE(points.triangles.empty() && points.lines.empty());

    // The MatrixTransform moves what follows it; the TransformSeparator's move stays inside.
    EXPECT_TRUE(Near(cube.translation, {0, 0, 0}));
    for (size_t k = 1; k < d.objects.size(); ++k)
        EXPECT_TRUE(Near(d.objects[k].translation, {5, 6, 7})) << k << ": " << Show(d.objects[k].translation);

    // The top disc of the Cylinder, textured by the Texture2 through a new material.
    const DumpedObject& disc = d.objects[5];
    ASSERT_FALSE(disc.triangles.empty());
    for (const Point& n : disc.normals)
        EXPECT_TRUE(Near(n, {0, 1, 0})) << Show(n);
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
        found = found || Near(v, {1, 4, 2});
    EXPECT_TRUE(found);

    const DumpedObject& tube = d.objects[1];
    EXPECT_EQ(tube.vertices.size(), 8u);
    EXPECT_EQ(tube.triangles.size(), 12u);
    EXPECT_TRUE(Near(tube.translation, {5, 0, 0}));

    const DumpedObject& sphere = d.objects[2];
    ASSERT_FALSE(sphere.vertices.empty());
    for (const Point& v : sphere.vertices)
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 2.0, 1e-6) << Show(v);

    const DumpedObject& box = d.objects[3];
    EXPECT_EQ(box.triangles.size(), 12u);
    std::set<std::pair<double, double>> coordinates;
    for (const TexCoord& t : box.texCoords)
        coordinates.insert({t[0], t[1]});
    EXPECT_EQ(coordinates, (std::set<std::pair<double, double>>{{1.5, 0}, {1.5, 1}, {0.5, 1}, {0.5, 0}}));
    ASSERT_GE(box.material, 0);
    ASSERT_LT(box.material, static_cast<int>(d.materials.size()));
    const DumpedMaterial& white = d.materials[static_cast<size_t>(box.material)];
    EXPECT_TRUE(Near(white.diffuse, {1, 1, 1}));
    EXPECT_EQ(white.texture, "2x1");

    // The Viewpoint at (0, 0, 20): the view moves by -20 and sees 20 tan(fov / 2) each way.
    std::istringstream view(d.view);
    std::string word;
    view >> word >> word;
    EXPECT_TRUE(Near(ReadPoint(view), {0, 0, -20})) << d.view;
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
    EXPECT_TRUE(Near(shape.diffuse, {0.9, 0.9, 0.9}));
    EXPECT_TRUE(Near(shape.ambient, {0.18, 0.18, 0.18}));
    EXPECT_TRUE(Near(shape.specular, {0.1, 0.1, 0.1}));
    EXPECT_NEAR(shape.shininess, 0.5, 1e-9);
    const Point colours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Near(d.materials[static_cast<size_t>(k + 2)].diffuse, colours[k])) << k;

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
        EXPECT_TRUE(Near(d.materials[static_cast<size_t>(m)].diffuse, want)) << Show(v);
    }
}

}  // namespace
