// The AC3D reader on small hand-written files: the version test, MATERIAL
// lines, the material a surface takes, the statements that skip their line
// or end the object, object placement, nesting and kid counts, textures
// read once a load, and the lists whose counts claim more than the file holds.
#include "import3d/Ac3dReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "raster/RasterFileTestSupport.h"

namespace {

using Xyz = std::array<double, 3>;

Xyz Of(const Vec3d& v)
{
    return {v.x, v.y, v.z};
}

// Decimal text reads back within rounding, not always to the nearest double.
void ExpectNear(const Vec3d& v, const Xyz& expected)
{
    EXPECT_NEAR(v.x, expected[0], 1e-12);
    EXPECT_NEAR(v.y, expected[1], 1e-12);
    EXPECT_NEAR(v.z, expected[2], 1e-12);
}

// A triangle object; the statements in `before` come ahead of its vertices.
std::string TriangleObject(const std::string& before = "", const std::string& surfaceHead = "SURF 0x0\nmat 0\n")
{
    return "OBJECT poly\n" + before + "numvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\n" + surfaceHead +
           "refs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n";
}

// A surface of three corners.
std::string Surface(const std::string& head, int a, int b, int c)
{
    return head + "refs 3\n" + std::to_string(a) + " 0 0\n" + std::to_string(b) + " 1 0\n" + std::to_string(c) +
           " 1 1\n";
}

// Six vertices of a strip, the head of an object that holds them.
const char* const STRIP = "OBJECT poly\nnumvert 6\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 2 0\n1 2 0\n";

std::string Nested(int depth)
{
    std::string text = "AC3Db\n";
    for (int i = 1; i < depth; ++i)
        text += "OBJECT group\nkids 1\n";
    return text + TriangleObject();
}

class Ac3dReaderTest : public harness::SandboxFilesTest {
protected:
    bool Load(const std::string& text) { return reader.Load(WriteFile("m.ac", text)); }

    std::vector<const ModelObject*> Objects() const
    {
        std::vector<const ModelObject*> objects;
        for (const ModelObject& object : reader.model.Objects())
            objects.push_back(&object);
        return objects;
    }

    // The model material of each triangle of an object.
    static std::vector<int> TriangleMaterials(const ModelObject& object)
    {
        std::vector<int> materials;
        for (int i = 0; i < object.triangleCount; ++i)
            materials.push_back(object.material >= 0 ? object.material : object.triangleMaterials[i]);
        return materials;
    }

    int CountInInfo(const std::string& text) const
    {
        const std::string info = reader.InfoText() ? reader.InfoText() : "";
        int count = 0;
        for (size_t at = info.find(text); at != std::string::npos; at = info.find(text, at + 1))
            ++count;
        return count;
    }

    Ac3dReader reader;
};

TEST_F(Ac3dReaderTest, FirstTokenDecidesTheVersion)
{
    const struct {
        const char* text;
        bool loads;
        const char* shown;
    } cases[] = {
        {"AC3Db\n", true, ""},
        {"AC3Dbeta rest\n", true, ""},
        {"AC3D\n", false, "Bad AC3D version!\n"},
        {"AC3Dc\n", false, "Bad AC3D version!\n"},
        {"AC3\n", false, "File is not a valid AC3D file!\n"},
        {"ac3db\n", false, "File is not a valid AC3D file!\n"},
        // No first token at all: a silent failure.
        {"", false, ""},
        {" \r\n\t", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Load(c.text), c.loads);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(Objects().empty());
    }
    ASSERT_TRUE(Load("AC3Db\n" + TriangleObject()));
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nFormat: AC3D\r\n"), std::string::npos);
}

TEST_F(Ac3dReaderTest, MaterialLinesGiveColoursShininessAndTransparency)
{
    ASSERT_TRUE(Load("AC3Db\n"
                     // The quoted name holds keywords that must not be read.
                     "MATERIAL \"rgb 0 1 0 shi 9\" rgb 0.5 0.25 0 amb 0.2 0.3 0.4 emis 0.1 0 0 " +
                     std::string(AC3D_SPECULAR_KEY) + " 0.5 0.6 0.7 shi 128 trans 0.25\n"
                     "MATERIAL \"red\" rgb 1 0 0\n" +
                     std::string(STRIP) + "numsurf 2\n" + Surface("SURF 0x0\nmat 0\n", 0, 1, 2) +
                     Surface("SURF 0x0\nmat 1\n", 1, 3, 2) + "kids 0\n"));
    EXPECT_EQ(Shown(), "");
    const std::vector<const ModelObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(reader.model.materialCount, 3);
    EXPECT_EQ(TriangleMaterials(*objects[0]), (std::vector<int>{1, 2}));

    const Material& first = reader.model.materials[1];
    ExpectNear(first.diffuse, Xyz{0.5, 0.25, 0});
    ExpectNear(first.ambient, Xyz{0.2, 0.3, 0.4});
    ExpectNear(first.emissive, Xyz{0.1, 0, 0});
    ExpectNear(first.specular, Xyz{0.5, 0.6, 0.7});
    EXPECT_DOUBLE_EQ(first.shininess, 0.125);
    EXPECT_DOUBLE_EQ(first.transparency, 0.25);
    EXPECT_EQ(first.flag, 1);
    // The table's display colour: ambient plus diffuse, at most 1.
    ExpectNear(first.display, {0.7, 0.55, 0.4});

    const Material& red = reader.model.materials[2];
    EXPECT_EQ(Of(red.diffuse), (Xyz{1, 0, 0}));
    EXPECT_EQ(Of(red.ambient), (Xyz{0, 0, 0}));
    EXPECT_EQ(Of(red.display), (Xyz{1, 0, 0}));
    EXPECT_EQ(red.shininess, 0.0);
}

TEST_F(Ac3dReaderTest, AnInfiniteNumberLeavesTheValueAsItWas)
{
    // 310 digits overflow a double; the exponent alone is clamped.
    const std::string huge(310, '9');
    ASSERT_TRUE(Load("AC3Db\nMATERIAL \"a\" rgb 0.5 " + huge + " 0.25 amb -" + huge + " 1 1 trans " + huge +
                     "\n" + std::string(STRIP) + "texture none.bmp\nnumsurf 1\nSURF 0x0\nmat 0\nrefs 3\n0 " + huge +
                     " 0\n1 1 -" + huge + "\n2 1 1\nkids 0\n"));
    EXPECT_EQ(Shown(), "");
    ASSERT_EQ(reader.model.materialCount, 2);
    const Material& m = reader.model.materials[1];
    EXPECT_EQ(Of(m.diffuse), (Xyz{0.5, 0, 0.25}));
    EXPECT_EQ(Of(m.ambient), (Xyz{0, 1, 1}));
    EXPECT_EQ(m.transparency, 0.0);
    const std::vector<const ModelObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0]->texCoordCount, 3);
    for (int i = 0; i < objects[0]->texCoordCount; ++i) {
        EXPECT_TRUE(std::isfinite(objects[0]->texCoords[i].u));
        EXPECT_TRUE(std::isfinite(objects[0]->texCoords[i].v));
    }
    EXPECT_EQ(objects[0]->texCoords[0].u, 0.0f);
}

TEST_F(Ac3dReaderTest, SurfaceTakesTheLastUsableMatNumber)
{
    const std::string materials = "MATERIAL \"red\" rgb 1 0 0\nMATERIAL \"green\" rgb 0 1 0\n";
    const std::string surfaces = "numsurf 4\n" + Surface("SURF 0x0\n", 0, 1, 2) +  // no mat yet: grey
                                 Surface("SURF 0x0\nmat 1\n", 1, 3, 2) +
                                 Surface("SURF 0x0\nmat 99999\n", 2, 3, 4) +  // past the table: kept
                                 Surface("SURF 0x0\nmat -1\n", 3, 5, 4) + "kids 0\n";
    ASSERT_TRUE(Load("AC3Db\n" + materials + STRIP + surfaces));
    EXPECT_EQ(Shown(), "");
    ASSERT_EQ(Objects().size(), 1u);
    ASSERT_EQ(reader.model.materialCount, 3);
    EXPECT_EQ(Of(reader.model.materials[1].diffuse), (Xyz{0, 1, 0}));
    EXPECT_EQ(Of(reader.model.materials[2].diffuse), (Xyz{1, 0, 0}));
    EXPECT_EQ(TriangleMaterials(*Objects()[0]), (std::vector<int>{0, 1, 1, 2}));

    // Without any MATERIAL line every mat number keeps the grey default,
    // also in a second load by the same reader after a file that had some.
    ASSERT_TRUE(Load("AC3Db\n" + std::string(STRIP) + surfaces));
    EXPECT_EQ(Shown(), "");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(reader.model.materialCount, 1);
    EXPECT_EQ(TriangleMaterials(*Objects()[0]), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(Ac3dReaderTest, StatementsThatSkipTheirLineKeepTheObjectWhole)
{
    // Each ahead of the vertices, with a loc after it: the object must keep
    // its triangle and its place.
    const char* const cases[] = {
        "name \"a b\"\n",
        "url http://example.org/x\n",
        "crease 30.000000\n",
        "texoff 0.5 0.5\n",
        "subdiv 2\n",
        "hidden\n",
        "locked\n",
        "folded\n",
        "data 4\nCube\n",
        // The data is skipped by its count, whatever it looks like.
        "data 9\nnumvert 1\n",
        "data 5\nab\ncd\n",
        "data 3\r\nabc\r\n",
        "data 0\n\n",
        "data 0\nname x\n",
        "data -5\n",
    };
    for (const char* before : cases) {
        SCOPED_TRACE(before);
        ASSERT_TRUE(Load("AC3Db\n" + TriangleObject(std::string(before) + "loc 0 0 5\n") + TriangleObject()));
        EXPECT_EQ(Shown(), "");
        const std::vector<const ModelObject*> objects = Objects();
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0]->vertexCount, 3);
        EXPECT_EQ(objects[0]->triangleCount, 1);
        EXPECT_EQ(Of(objects[0]->transform.Get().t), (Xyz{0, 0, 5}));
        EXPECT_EQ(objects[1]->triangleCount, 1);
    }
}

TEST_F(Ac3dReaderTest, UnlistedStatementEndsTheObject)
{
    // Its surfaces are read at the top level, where they are skipped.
    ASSERT_TRUE(Load("AC3Db\nOBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nsharpness 2\nnumsurf 1\nSURF 0x0\n"
                     "refs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n" +
                     TriangleObject()));
    EXPECT_EQ(Shown(), "");
    const std::vector<const ModelObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->vertexCount, 3);
    EXPECT_EQ(objects[0]->triangleCount, 0);
    EXPECT_EQ(objects[1]->triangleCount, 1);
}

TEST_F(Ac3dReaderTest, ObjectIsPlacedByRotationThenLocThenParent)
{
    const std::string child = "numvert 3\n1 0 0\n0 1 0\n0 0 1\nnumsurf 1\nSURF 0x0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n";
    const std::string grandchild = "OBJECT poly\nloc 0 0 1\n" + child + "kids 0\n";
    // The same placement in both file orders of rot and loc.
    for (const char* placement : {"rot 0 1 0 -1 0 0 0 0 1\nloc 0 5 0\n", "loc 0 5 0\nrot 0 1 0 -1 0 0 0 0 1\n"}) {
        SCOPED_TRACE(placement);
        ASSERT_TRUE(Load("AC3Db\nOBJECT group\nloc 10 0 0\nkids 1\nOBJECT poly\n" + std::string(placement) + child +
                         "kids 1\n" + grandchild));
        EXPECT_EQ(Shown(), "");
        const std::vector<const ModelObject*> objects = Objects();
        ASSERT_EQ(objects.size(), 2u);  // the group has no vertices
        const std::vector<std::vector<Xyz>> expected = {
            {{10, 6, 0}, {9, 5, 0}, {10, 5, 1}},
            {{10, 6, 1}, {9, 5, 1}, {10, 5, 2}},
        };
        for (size_t i = 0; i < objects.size(); ++i)
            for (int v = 0; v < 3; ++v) {
                Vec3d placed;
                objects[i]->transform.Apply(placed, objects[i]->vertices[v]);
                EXPECT_EQ(Of(placed), expected[i][v]) << "object " << i << " vertex " << v;
            }
    }
}

TEST_F(Ac3dReaderTest, NestingDeeperThanAThousandLevelsFails)
{
    ASSERT_TRUE(Load(Nested(1000)));
    EXPECT_EQ(Shown(), "");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->triangleCount, 1);

    EXPECT_FALSE(Load(Nested(1001)));
    // The limit's own message: the file's syntax is sound.
    EXPECT_EQ(Shown(), "File nesting is too deep!\n");
    EXPECT_TRUE(Objects().empty());
}

TEST_F(Ac3dReaderTest, KidsEndWithTheData)
{
    // A count of 2^31 - 1 with two kids: the two, and the load ends at the data's end.
    ASSERT_TRUE(Load("AC3Db\nOBJECT world\nkids 2147483647\n" + TriangleObject() + TriangleObject()));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Objects().size(), 2u);
    // A 0xFF byte ends the data for every scanner.
    ASSERT_TRUE(Load("AC3Db\n" + TriangleObject() + "OBJECT world\nkids 2147483647\n\xff" + TriangleObject()));
    EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(Ac3dReaderTest, CountsThatClaimMoreThanTheFileHolds)
{
    // The vertex list fails on its own: its message, and the object reads on.
    ASSERT_TRUE(Load("AC3Db\nOBJECT poly\nnumvert 2147483647\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x0\n"
                     "refs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\n"));
    EXPECT_EQ(Shown(), "Can not read floating point value!\n");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->vertexCount, 3);
    EXPECT_EQ(Objects()[0]->triangleCount, 1);

    const struct {
        const char* text;
        const char* shown;
    } failures[] = {
        {"AC3Db\nOBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x0\nrefs 2147483647\n0 0 0\n1 0 0\n"
         "2 0 0\n",
         "Can not read integer value!\n"},
        {"AC3Db\nOBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 2147483647\nSURF 0x0\nrefs 3\n0 0 0\n1 0 0\n"
         "2 0 0\n",
         "AC3D syntax error!\n"},
        {"AC3Db\nOBJECT poly\nnumvert 3\n0 0 0\n1 0 0\n0 1 0\nnumsurf 1\nSURF 0x0\nmat 0\nrefers 3\n",
         "AC3D syntax error!\n"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Load(c.text));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(Objects().empty());
    }
}

TEST_F(Ac3dReaderTest, SurfaceKindsMakePolygonsAndLines)
{
    ASSERT_TRUE(Load("AC3Db\n" + std::string(STRIP) +
                     "numsurf 5\n"
                     "SURF 0x10\nrefs 4\n0 0 0\n1 0 0\n3 0 0\n2 0 0\n"  // flags above the kind do not count
                     "SURF 0x1\nrefs 3\n0 0 0\n1 0 0\n3 0 0\n"
                     "SURF 0x22\nrefs 2\n4 0 0\n5 0 0\n"
                     "SURF 0x2\nrefs 2\n4 0 0\n1000000 0 0\n"  // a vertex that does not exist
                     "SURF 0x3\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n"  // no such kind
                     "kids 0\n"));
    EXPECT_EQ(Shown(), "");
    ASSERT_EQ(Objects().size(), 1u);
    const ModelObject& object = *Objects()[0];
    EXPECT_EQ(object.triangleCount, 2);
    ASSERT_EQ(object.lineCount, 2);
    EXPECT_EQ(object.lines[0].pointCount, 3);
    EXPECT_EQ(object.lines[0].flags, POLYLINE_CLOSED);
    EXPECT_EQ(object.lines[1].pointCount, 2);
    EXPECT_EQ(object.lines[1].flags, 0);
    EXPECT_EQ(object.texCoordCount, 0);
}

class Ac3dTextureTest : public Ac3dReaderTest {
protected:
    void SetUp() override
    {
        Ac3dReaderTest::SetUp();
        rastertest::BmpLayout layout;
        layout.width = 1;
        layout.height = 1;
        layout.data = {0, 0, 255, 0};
        const rastertest::Bytes bmp = rastertest::BuildBmp(layout);
        box.Write("t.bmp", std::string(bmp.begin(), bmp.end()));
    }
};

TEST_F(Ac3dTextureTest, TextureIsReadOnceALoadAndSharedByItsPolygons)
{
    const std::string materials = "MATERIAL \"a\" rgb 1 1 1\nMATERIAL \"b\" rgb 0 0 1\n";
    const std::string first = std::string(STRIP) + "texture \"t.bmp\"\ntexrep 1 1\nnumsurf 4\n" +
                              Surface("SURF 0x0\nmat 0\n", 0, 1, 2) + Surface("SURF 0x0\nmat 0\n", 1, 3, 2) +
                              Surface("SURF 0x1\nmat 0\n", 2, 3, 4) +  // a line: untextured
                              Surface("SURF 0x0\n", 3, 5, 4) +         // after the line, textured again
                              "kids 0\n";
    const std::string second = std::string(STRIP) + "texture t.bmp\nnumsurf 1\n" + Surface("SURF 0x0\nmat 1\n", 0, 1, 2) +
                               "kids 0\n";
    ASSERT_TRUE(Load("AC3Db\n" + materials + first + second));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(CountInInfo("Texture: t.bmp"), 1);

    const std::vector<const ModelObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    const std::vector<int> firstMaterials = TriangleMaterials(*objects[0]);
    ASSERT_EQ(firstMaterials.size(), 3u);
    EXPECT_EQ(firstMaterials[1], firstMaterials[0]);
    EXPECT_EQ(firstMaterials[2], firstMaterials[0]);
    const Material& textured = reader.model.materials[firstMaterials[0]];
    ASSERT_TRUE(textured.texture);
    EXPECT_EQ(textured.texture->width, 1);
    ASSERT_EQ(objects[0]->lineCount, 1);
    const int lineMaterial = reader.model.lineStyles[objects[0]->lines[0].lineStyle].material;
    EXPECT_NE(lineMaterial, firstMaterials[0]);
    EXPECT_FALSE(reader.model.materials[lineMaterial].texture);
    // Texture coordinates for the polygons' corners only.
    EXPECT_EQ(objects[0]->texCoordCount, 9);
    ASSERT_EQ(objects[0]->triangleTexCoords.Count() >= 3, true);
    EXPECT_EQ(objects[0]->triangleTexCoords[2].t0, 6);

    // Another object and material naming the same file: the same image.
    const Material& other = reader.model.materials[TriangleMaterials(*objects[1])[0]];
    EXPECT_EQ(Of(other.diffuse), (Xyz{0, 0, 1}));
    EXPECT_EQ(other.texture.get(), textured.texture.get());

    // The next load reads the file again.
    ASSERT_TRUE(Load("AC3Db\n" + materials + second));
    EXPECT_EQ(CountInInfo("Texture: t.bmp"), 1);
    EXPECT_TRUE(reader.model.materials[TriangleMaterials(*Objects()[0])[0]].texture);
}

TEST_F(Ac3dTextureTest, MissingTextureStillGivesTextureCoordinates)
{
    ASSERT_TRUE(Load("AC3Db\nMATERIAL \"a\" rgb 1 1 1\n" + std::string(STRIP) + "texture none.bmp\nnumsurf 1\n" +
                     Surface("SURF 0x0\nmat 0\n", 0, 1, 2) + "kids 0\n"));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(CountInInfo("Texture: none.bmp (can not find file)"), 1);
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->texCoordCount, 3);
    EXPECT_FALSE(reader.model.materials[TriangleMaterials(*Objects()[0])[0]].texture);
}

}  // namespace
