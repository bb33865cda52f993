// The VRML elevation grid and extrusion on tiny files: the grid's points,
// quads, colours, normals and texture coordinates; the extrusion's tube, its
// spine frames, its orientation turned in the frame, its refused counts and
// its texture coordinates; and the hostile sizes that must end at once.
#include "import3d/VrmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/VrmlFileTest.h"
#include "model/GeometryChecks.h"
#include "model/ModelTestSupport.h"
#include "model/WorkScope.h"

namespace {

using geometrytest::Near;

using vrmltest::V2;
const std::string RED_TEXTURE = "appearance Appearance { texture PixelTexture { image 1 1 3 0xff0000 } } ";
// The same texture moved half its width along s.
const std::string MOVED_TEXTURE = "appearance Appearance { texture PixelTexture { image 1 1 3 0xff0000 } "
                                  "textureTransform TextureTransform { translation 0.5 0 } } ";

std::string Shape(const std::string& geometry, const std::string& appearance = "")
{
    return V2 + "Shape { " + appearance + "geometry " + geometry + " }\n";
}

// The 3 x 2 grid, spacings 1 and 2, heights 0 to 5, with more fields.
std::string Grid(const std::string& more = "")
{
    return "ElevationGrid { xDimension 3 zDimension 2 xSpacing 1 zSpacing 2 height [ 0 1 2 3 4 5 ] " + more + " }";
}

std::string Describe(const Vec3d& p)
{
    return "(" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + ")";
}

std::vector<Vec3d> Vertices(const ModelObject& object)
{
    return std::vector<Vec3d>(object.vertices.begin(), object.vertices.begin() + object.vertexCount);
}

// Empty when both lists hold the same points, in any order; else the first
// point of got that expected lacks.
std::string PointSetDifference(std::vector<Vec3d> got, std::vector<Vec3d> expected)
{
    if (got.size() != expected.size())
        return "counts " + std::to_string(got.size()) + " and " + std::to_string(expected.size());
    for (const Vec3d& p : got) {
        auto found = std::find_if(expected.begin(), expected.end(), [&](const Vec3d& q) { return Near(p, q); });
        if (found == expected.end())
            return "unmatched " + Describe(p);
        expected.erase(found);
    }
    return "";
}

class VrmlGeneratedTest : public VrmlFileTest {
protected:
    // The one object the file makes; the test stops when there is not one.
    const ModelObject& Object() { return modeltest::TheOnlyObject(reader.model); }

    const Material& MaterialAt(int index) { return reader.model.materials[index]; }

    Vec3d Corner(const ModelObject& object, int triangle, int corner)
    {
        return object.vertices[object.triangles[triangle].Vertex(corner)];
    }

    Vec2f TexCoord(const ModelObject& object, int triangle, int corner)
    {
        return object.texCoords[object.triangleTexCoords[triangle].TexCoord(corner)];
    }
};

}  // namespace

TEST_F(VrmlGeneratedTest, GridPointsAndQuads)
{
    ASSERT_TRUE(Load(Shape(Grid())));
    const ModelObject& grid = Object();
    // Point (row r, column c) at (c, height[3r + c], 2r): point 4 at (1, 4, 2).
    EXPECT_EQ(PointSetDifference(Vertices(grid), {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 3, 2}, {1, 4, 2}, {2, 5, 2}}), "");
    EXPECT_EQ(grid.triangleCount, 4);
    EXPECT_EQ(grid.material, 0);
    EXPECT_EQ(grid.transform.Get().t.x, 0.0);

    const struct {
        const char* grid;
        int objects;
        int vertices;
    } cases[] = {
        // Fewer heights than points: nothing, also for a vast claim.
        {"xDimension 3 zDimension 2 height [ 0 1 2 3 4 ]", 0, 0},
        {"xDimension 100000 zDimension 100000 height [ 0 1 2 3 4 5 ]", 0, 0},
        {"xDimension 2147483647 zDimension 2147483647 height [ 0 ]", 0, 0},
        {"xDimension -3 zDimension -2 height [ 0 1 2 3 4 5 ]", 0, 0},
        {"xDimension 3 zDimension 0 height [ 0 1 2 ]", 0, 0},
        // One row: points without quads. Extra heights are left unread.
        {"xDimension 3 zDimension 1 height [ 0 1 2 3 ]", 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        ASSERT_TRUE(Load(Shape(std::string("ElevationGrid { xSpacing 1 zSpacing 1 ") + c.grid + " }")));
        EXPECT_EQ(Shown(), "");
        ASSERT_EQ(reader.model.Objects().Count(), c.objects);
        if (c.objects) {
            EXPECT_EQ(Object().vertexCount, c.vertices);
            EXPECT_EQ(Object().triangleCount, 0);
        }
    }
}

TEST_F(VrmlGeneratedTest, GridColoursPerQuadAndPerPoint)
{
    // Per quad: quad (row 0, column c) spans x from c to c + 1 and takes colour c.
    ASSERT_TRUE(Load(Shape(Grid("colorPerVertex FALSE color Color { color [ 1 0 0, 0 0 1 ] }"))));
    const ModelObject& quads = Object();
    EXPECT_EQ(quads.material, -1);
    ASSERT_EQ(quads.triangleCount, 4);
    for (int t = 0; t < quads.triangleCount; ++t) {
        const double x = std::min({Corner(quads, t, 0).x, Corner(quads, t, 1).x, Corner(quads, t, 2).x});
        const Vec3d& diffuse = MaterialAt(quads.triangleMaterials[t]).diffuse;
        EXPECT_TRUE(Near(diffuse, x == 1.0 ? Vec3d(0, 0, 1) : Vec3d(1, 0, 0))) << t << " " << Describe(diffuse);
    }

    // Too few colours for the binding: ignored, the object keeps the shape's material.
    const std::string red = "appearance Appearance { material Material { diffuseColor 0 1 0 } } ";
    for (const char* few : {"colorPerVertex FALSE color Color { color [ 1 0 0 ] }",
                            "color Color { color [ 1 0 0, 0 0 1, 1 1 0, 0 1 1, 1 0 1 ] }"}) {
        SCOPED_TRACE(few);
        ASSERT_TRUE(Load(Shape(Grid(few), red)));
        ASSERT_GE(Object().material, 1);
        EXPECT_TRUE(Near(MaterialAt(Object().material).diffuse, Vec3d(0, 1, 0)));
    }

    // Per point: colour i on point i, whose height is i.
    ASSERT_TRUE(Load(Shape(Grid("color Color { color [ 0 0 0, 0.1 0 0, 0.2 0 0, 0.3 0 0, 0.4 0 0, 0.5 0 0 ] }"))));
    const ModelObject& points = Object();
    EXPECT_EQ(points.material, -1);
    ASSERT_EQ(points.vertexCount, 6);
    for (int v = 0; v < points.vertexCount; ++v) {
        const Vec3d& p = points.vertices[v];
        EXPECT_NEAR(MaterialAt(points.vertexMaterials[v]).diffuse.x, p.y / 10, 1e-9) << Describe(p);
    }
}

TEST_F(VrmlGeneratedTest, GridNormalsAndTextureCoordinates)
{
    // Point 4 alone has its normal along x.
    ASSERT_TRUE(Load(Shape(Grid("normal Normal { vector [ 0 1 0, 0 1 0, 0 1 0, 0 1 0, 1 0 0, 0 1 0 ] }"))));
    const ModelObject& lit = Object();
    for (int t = 0; t < lit.triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const Vec3f& n = lit.normals[lit.triangles[t].Normal(k)];
            const bool four = Near(Corner(lit, t, k), Vec3d(1, 4, 2));
            EXPECT_TRUE(Near(Vec3d(n.x, n.y, n.z), four ? Vec3d(1, 0, 0) : Vec3d(0, 1, 0)));
        }

    struct Case {
        std::string fields;
        const std::string& appearance;
        bool given;  // a TextureCoordinate of four points: point i at (i / 10, 1), beyond them (0, 0)
    };
    const Case cases[] = {
        {"", RED_TEXTURE, false},
        // Grid coordinates skip the texture transform.
        {"", MOVED_TEXTURE, false},
        {"texCoord TextureCoordinate { point [ 0 1, 0.1 1, 0.2 1, 0.3 1 ] }", RED_TEXTURE, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(Load(Shape(Grid(c.fields), c.appearance)));
        const ModelObject& grid = Object();
        ASSERT_EQ(grid.triangleCount, 4);
        for (int t = 0; t < grid.triangleCount; ++t)
            for (int k = 0; k < 3; ++k) {
                const Vec3d p = Corner(grid, t, k);
                const Vec2f st = TexCoord(grid, t, k);
                const int point = static_cast<int>(p.y);  // the height is the point's number
                const Vec2f expected = !c.given ? Vec2f{static_cast<float>(p.x / 2), static_cast<float>(p.z / 2)}
                                       : point < 4 ? Vec2f{point / 10.0f, 1.0f}
                                                   : Vec2f{};
                EXPECT_FLOAT_EQ(st.u, expected.u) << Describe(p);
                EXPECT_FLOAT_EQ(st.v, expected.v) << Describe(p);
            }
    }

    // Colours of its own turn the texture off.
    ASSERT_TRUE(Load(Shape(Grid("colorPerVertex FALSE color Color { color [ 1 0 0, 0 0 1 ] }"), RED_TEXTURE)));
    EXPECT_EQ(Object().texCoordCount, 0);
}

TEST_F(VrmlGeneratedTest, DefaultExtrusionIsACappedSquareTube)
{
    ASSERT_TRUE(Load(Shape("Extrusion { }")));
    const ModelObject& tube = Object();
    EXPECT_EQ(PointSetDifference(Vertices(tube), {{1, 0, 1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}, {1, 1, 1}, {1, 1, -1},
                                                  {-1, 1, -1}, {-1, 1, 1}}),
              "");
    // Four sides of two triangles, two caps of four corners.
    EXPECT_EQ(tube.triangleCount, 12);
    EXPECT_EQ(tube.material, 0);
    EXPECT_EQ(tube.texCoordCount, 0);

    ASSERT_TRUE(Load(Shape("Extrusion { beginCap FALSE endCap FALSE }")));
    EXPECT_EQ(Object().triangleCount, 8);
}

TEST_F(VrmlGeneratedTest, ExtrusionFramesAndOrientation)
{
    const double H = std::sqrt(0.5);
    // Cross-section points (1, 0) and (0, 2) land on the frame's X and 2 Z.
    struct Case {
        const char* fields;
        std::vector<Vec3d> vertices;
    };
    const Case cases[] = {
        // Straight along +y: X (1, 0, 0), Z (0, 0, 1).
        {"spine [ 0 0 0, 0 3 0 ]", {{1, 0, 0}, {0, 0, 2}, {1, 3, 0}, {0, 3, 2}}},
        // Straight along +z, with steps of any length: X (0, 1, 0), Z (1, 0, 0).
        {"spine [ 0 0 0, 0 0 0.5, 0 0 3 ]", {{0, 1, 0}, {2, 0, 0}, {0, 1, 0.5}, {2, 0, 0.5}, {0, 1, 3}, {2, 0, 3}}},
        // Straight along -z and slanted: Z is the part of (0, 0, 1), or of the
        // fallback, across the spine, so the tube keeps its width.
        {"spine [ 0 0 0, 0 0 -3 ]", {{0, 1, 0}, {-2, 0, 0}, {0, 1, -3}, {-2, 0, -3}}},
        {"spine [ 0 0 0, 1 0 1 ]",
         {{0, -1, 0}, {-2 * H, 0, 2 * H}, {1, -1, 1}, {1 - 2 * H, 0, 1 + 2 * H}}},
        // Per-point scale: x by the first value, z by the second.
        {"spine [ 0 0 0, 0 3 0 ] scale [ 2 1, 1 3 ]", {{2, 0, 0}, {0, 0, 2}, {1, 3, 0}, {0, 3, 6}}},
        // A quarter turn about the spine is taken in the frame: (1, 0) goes to -Z, (0, 2) to 2 X.
        {"spine [ 0 0 0, 0 0 3 ] orientation 0 1 0 1.5707963267948966",
         {{-1, 0, 0}, {0, 2, 0}, {-1, 0, 3}, {0, 2, 3}}},
        // Where the frame is the identity, the same turn in model coordinates.
        {"spine [ 0 0 0, 0 3 0 ] orientation 0 1 0 1.5707963267948966",
         {{0, 0, -1}, {2, 0, 0}, {0, 3, -1}, {2, 3, 0}}},
        // A quarter turn about the frame's X (model y here) on a +z spine:
        // (0, 2) leaves the cross-section plane for the frame's -Y.
        {"spine [ 0 0 0, 0 0 3 ] orientation 1 0 0 1.5707963267948966",
         {{0, 1, 0}, {0, 0, -2}, {0, 1, 3}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ASSERT_TRUE(Load(Shape(std::string("Extrusion { crossSection [ 1 0, 0 2 ] ") + c.fields + " }")));
        EXPECT_EQ(PointSetDifference(Vertices(Object()), c.vertices), "");
    }

    // A bent spine: the corner's Z is the bend's normal, and X lies in the
    // bend's plane; the first point takes the second's Z.
    ASSERT_TRUE(Load(Shape("Extrusion { crossSection [ 1 0, 0 1 ] spine [ 0 0 0, 0 1 0, 1 1 0 ] }")));
    // Z is (1, 0, 0) x (0, -1, 0) = (0, 0, -1) throughout; X = Y x Z turns
    // from (-1, 0, 0) through (-h, h, 0) to (0, 1, 0).
    const double h = std::sqrt(0.5);
    EXPECT_EQ(PointSetDifference(Vertices(Object()), {{-1, 0, 0}, {0, 0, -1}, {-h, 1 + h, 0}, {0, 1, -1}, {1, 2, 0},
                                                      {1, 1, -1}}),
              "");
}

TEST_F(VrmlGeneratedTest, ExtrusionCountsThatDoNotFitTheSpineAddNothing)
{
    const struct {
        const char* fields;
        int objects;
    } cases[] = {
        {"spine [ 0 0 0, 0 1 0, 0 2 0 ] scale [ 1 1, 2 2 ]", 0},
        {"spine [ 0 0 0, 0 1 0, 0 2 0 ] orientation [ 0 0 1 0, 0 0 1 1 ]", 0},
        {"spine [ 0 0 0 ]", 0},
        {"spine [ ]", 0},
        {"spine [ 0 0 0, 0 1 0, 0 2 0 ] scale [ 1 1, 2 2, 1 1 ] orientation [ 0 0 1 0, 0 1 0 1, 0 0 1 0 ]", 1},
        // No cross-section: an object without vertices, dropped.
        {"crossSection [ ]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        ASSERT_TRUE(Load(Shape(std::string("Extrusion { ") + c.fields + " }")));
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(reader.model.Objects().Count(), c.objects);
    }
}

TEST_F(VrmlGeneratedTest, ExtrusionTextureCoordinatesRunAroundAndAlong)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        ASSERT_TRUE(Load(Shape("Extrusion { }", moved ? MOVED_TEXTURE : RED_TEXTURE)));
        const ModelObject& tube = Object();
        ASSERT_EQ(tube.triangleCount, 12);
        const float shift = moved ? 0.5f : 0.0f;
        std::vector<float> around;
        for (int t = 0; t < tube.triangleCount; ++t) {
            const bool cap = Corner(tube, t, 0).y == Corner(tube, t, 1).y && Corner(tube, t, 1).y == Corner(tube, t, 2).y;
            for (int k = 0; k < 3; ++k) {
                const Vec3d p = Corner(tube, t, k);
                const Vec2f st = TexCoord(tube, t, k);
                if (cap) {
                    // ((x - xmin) / size, (z - zmin) / size) over the 2 x 2 section.
                    EXPECT_FLOAT_EQ(st.u, static_cast<float>((p.x + 1) / 2) + shift) << Describe(p);
                    EXPECT_FLOAT_EQ(st.v, static_cast<float>((p.z + 1) / 2)) << Describe(p);
                    continue;
                }
                // Along the spine: 0 at y 0, 1 at y 1.
                EXPECT_FLOAT_EQ(st.v, static_cast<float>(p.y)) << Describe(p);
                around.push_back(st.u - shift);
            }
        }
        // Around: j / 4 at the section's point j; the closing point reads 1 where the first reads 0.
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end(), [](float a, float b) { return std::fabs(a - b) < 1e-6f; }),
                     around.end());
        ASSERT_EQ(around.size(), 5u);
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(around[j], j / 4.0f, 1e-6f);
    }
}

TEST_F(VrmlGeneratedTest, HostileSizesEndAtOnce)
{
    // 10^4 spine points by 10^4 section points: 10^8 vertices refused
    // before one is made.
    std::string spine, section;
    for (int i = 0; i < 10000; ++i) {
        spine += "0 " + std::to_string(i) + " 0, ";
        section += std::to_string(i % 7) + " " + std::to_string(i % 11) + ", ";
    }
    ASSERT_TRUE(Load(Shape("Extrusion { spine [ " + spine + " ] crossSection [ " + section + " ] }")));
    EXPECT_EQ(Shown(), "Not enough memory for parsing!\n");
    EXPECT_TRUE(reader.model.Objects().IsEmpty());

    // The counts are exact: the default tube hands 10 vertices and 12 triangles.
    for (const int64_t limit : {11, 12}) {
        reader.limits = VrmlLimits{};
        reader.limits.items = limit;
        ASSERT_TRUE(Load(Shape("Extrusion { }")));
        EXPECT_EQ(Shown(), limit == 12 ? "" : "Not enough memory for parsing!\n");
    }
    reader.limits = VrmlLimits{};

    // Coincident spine points: a degenerate frame, yet every vertex finite.
    ASSERT_TRUE(Load(Shape("Extrusion { spine [ 1 2 3, 1 2 3, 1 2 3 ] }")));
    for (const Vec3d& p : Vertices(Object()))
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << Describe(p);

    // A straight spine leaves every Z open, and the search for one stays linear in the spine.
    auto work = [&](int points) {
        std::string straight;
        for (int i = 0; i < points; ++i)
            straight += "0 " + std::to_string(i) + " 0, ";
        const modeltest::WorkScope scope;
        EXPECT_TRUE(Load(Shape("Extrusion { crossSection [ 1 0, 0 1 ] spine [ " + straight + " ] }")));
        EXPECT_EQ(Object().vertexCount, 2 * points);
        return scope.Steps();
    };
    const int64_t small = work(2000);
    const int64_t large = work(20000);
    EXPECT_LT(large, 20 * small);
}
