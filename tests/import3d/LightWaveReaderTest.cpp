// The LightWave reader on small objects written in the test: the chunk
// framing of both kinds of file, surfaces and their materials and
// textures, the geometry pass, and the inputs it must refuse.
#include "import3d/LightWaveReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/LightWaveFileBuilder.h"
#include "model/ModelDump.h"
#include "shell/RasterImage.h"

using namespace lightwavetest;

namespace {

const std::vector<std::array<float, 3>> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

class LightWaveRead : public harness::SandboxFilesTest {
protected:
    bool Load(const std::string& bytes) { return reader.Load(WriteFile("m.lwo", bytes)); }
    // Writes a w x h red PNG next to the model.
    void Image(const std::string& name, int w, int h)
    {
        ASSERT_EQ(box.Shell("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:red png:" + name), 0);
    }
    const ModelObject* Object() const { return reader.model.Objects().First(); }
    int TriangleMaterial(int i) const
    {
        const ModelObject* o = Object();
        return i < o->triangleMaterials.Count() ? o->triangleMaterials[i] : o->material;
    }
    std::vector<std::string> TriangleLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : harness::Lines(DumpObject(*Object())))
            if (line.rfind("triangle ", 0) == 0)
                lines.push_back(line.substr(line.find(':') + 2));
        return lines;
    }
    Vec3d Diffuse(int material) const { return reader.model.materials[material].diffuse; }
    std::string Info() const { return reader.InfoText() ? reader.InfoText() : ""; }

    LightWaveReader reader;
};

void ExpectColour(const Vec3d& c, double r, double g, double b)
{
    EXPECT_NEAR(c.x, r, 1e-6);
    EXPECT_NEAR(c.y, g, 1e-6);
    EXPECT_NEAR(c.z, b, 1e-6);
}

// ---- framing ----

TEST_F(LightWaveRead, FormTypeChoosesTheSurfaceAndPolygonForms)
{
    // The same LWOB chunks: read as LWOB under any type but LWO2.
    const std::string lwob = Points(SQUARE) + Chunk("SRFS", Name("a")) +
                             Chunk("POLS", U16({3, 0, 1, 2, 1})) +
                             Chunk("SURF", Name("a") + Sub("COLR", std::string("\xFF\x00\x00\x00", 4)) +
                                               Sub("DIFF", U16({128})));
    for (const char* type : {"LWOB", "ABCD"}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(Load(Form(type, lwob)));
        ASSERT_NE(Object(), nullptr);
        EXPECT_EQ(Object()->triangleCount, 1);
        ExpectColour(Diffuse(TriangleMaterial(0)), 0.5, 0, 0);
    }
    // Under LWO2 the POLS chunk needs its type, the SURF its source name.
    const std::string lwo2 = Tags({"a"}) + Points(SQUARE) + Faces({{0, 1, 2}}) + SurfaceTags({{0, 0}}) +
                             Surface2("a", Colour2(0, 1, 0));
    ASSERT_TRUE(Load(Form("LWO2", lwo2)));
    EXPECT_EQ(Object()->triangleCount, 1);
    ExpectColour(Diffuse(TriangleMaterial(0)), 0, 1, 0);
}

TEST_F(LightWaveRead, OddSizesArePaddedAndChunksEndAtTheFileEnd)
{
    // An unknown chunk of 3 bytes and its pad, then the points; a last chunk
    // that claims far more than the file holds.
    const std::string bytes = Form("LWO2", Chunk("XXXX", "abc") + Points(SQUARE) + Faces({{0, 1, 2}}) +
                                               ChunkSized("YYYY", 0x7FFFFFFF, "short"));
    ASSERT_TRUE(Load(bytes)) << Info();
    EXPECT_EQ(Object()->vertexCount, 4);
    EXPECT_EQ(Object()->triangleCount, 1);
    EXPECT_EQ(reader.model.materialCount, 1);  // no surfaces: the default grey alone
}

TEST_F(LightWaveRead, RefusedFramesFailAndClearTheModel)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"negative size", Form("LWO2", Points(SQUARE) + ChunkSized("XXXX", 0xFFFFFFF0, "")), "Corrupted file!\n"},
        {"surface named in no tags", Form("LWO2", Tags({"a"}) + Surface2("b", "")), "Corrupted file!\n"},
        {"form and four bytes", "FORM" + U32(4), "Unexpected end of file!\n"},
        {"points past the end", Form("LWO2", ChunkSized("PNTS", 0x7FFFFFF8, F32({1, 2, 3, 4}))),
         "Unexpected end of file!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.bytes));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(reader.model.Objects().First(), nullptr);
        EXPECT_EQ(reader.model.materialCount, 0);
    }
}

TEST_F(LightWaveRead, NoPointsNoObject)
{
    ASSERT_TRUE(Load(Form("LWO2", Tags({"a"}) + Surface2("a", Colour2(1, 1, 1)))));
    EXPECT_EQ(Object(), nullptr);
    EXPECT_EQ(reader.model.materialCount, 2);  // the default grey and the surface's
}

TEST_F(LightWaveRead, SecondTagsChunkRenamesAndKeepsCounting)
{
    // Names a, b, then c: record 1 is c, records 2 and 3 are unnamed black
    // surfaces, 4 and above have no material.
    const std::string body = Tags({"a", "b"}) + Tags({"c"}) + Points(SQUARE) +
                             Faces({{0, 1, 2}, {0, 2, 3}, {1, 2, 3}, {0, 1, 3}}) +
                             SurfaceTags({{0, 0}, {1, 1}, {2, 2}, {3, 3}}) + Surface2("c", Colour2(0, 0, 1));
    ASSERT_TRUE(Load(Form("LWO2", body))) << Info();
    ASSERT_EQ(Object()->triangleCount, 4);
    ExpectColour(Diffuse(TriangleMaterial(0)), 0, 0, 1);
    const int unnamed = TriangleMaterial(1);
    ASSERT_GE(unnamed, 1);
    EXPECT_EQ(TriangleMaterial(2), unnamed);
    ExpectColour(Diffuse(unnamed), 0, 0, 0);
    EXPECT_EQ(TriangleMaterial(3), -1);
    // The old names are gone.
    EXPECT_FALSE(Load(Form("LWO2", Tags({"a", "b"}) + Tags({"c"}) + Surface2("a", ""))));
    EXPECT_EQ(Shown(), "Corrupted file!\n");
}

TEST_F(LightWaveRead, OnlyTwoDimensionalUvMapsAndSurfaceTagTablesCount)
{
    Image("tex.png", 4, 2);
    // A 3D map of the same name and a PART table come first; the surface
    // must take the 2D map and the SURF table.
    std::string map3 = "TXUV" + U16({3}) + Name("uv") + U16({0}) + F32({9, 9, 9});
    const std::string body =
        Tags({"a"}) + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + Chunk("VMAP", map3) +
        UvMap("uv", {{0, 0.25f, 0.5f}, {1, 0.75f, 0.5f}, {2, 0.25f, 1}}) + Faces({{0, 1, 2}}) +
        Chunk("PTAG", "PART" + U16({0, 5})) + SurfaceTags({{0, 0}}) + Clip(1, "tex.png") +
        Surface2("a", Colour2(1, 1, 1) + ImageBlock(1, Sub("PROJ", U16({5})) + Sub("VMAP", Name("uv"))));
    ASSERT_TRUE(Load(Form("LWO2", body))) << Info();
    ASSERT_EQ(Object()->triangleCount, 1);
    EXPECT_GE(TriangleMaterial(0), 1);
    const Triangle& t = Object()->triangles[0];
    const TriangleTexCoords& tt = Object()->triangleTexCoords[0];
    const float expected[3][2] = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 1}};
    for (int corner = 0; corner < 3; ++corner) {
        const Vec3d& p = Object()->vertices[t.Vertex(corner)];
        const int point = p.x == 1 ? 1 : p.y == 1 ? 2 : 0;
        const Vec2f& uv = Object()->texCoords[tt.TexCoord(corner)];
        EXPECT_FLOAT_EQ(uv.u, expected[point][0]);
        EXPECT_FLOAT_EQ(uv.v, expected[point][1]);
    }
}

TEST_F(LightWaveRead, FirstTagOfAPolygonWins)
{
    const std::string body = Tags({"a", "b"}) + Points(SQUARE) + Faces({{0, 1, 2}}) +
                             SurfaceTags({{0, 1}, {0, 0}}) + Surface2("a", Colour2(1, 0, 0)) +
                             Surface2("b", Colour2(0, 1, 0));
    ASSERT_TRUE(Load(Form("LWO2", body)));
    ExpectColour(Diffuse(TriangleMaterial(0)), 0, 1, 0);
}

TEST_F(LightWaveRead, ClipsAreFoundLastFirstAndNeedAStill)
{
    Image("tex.png", 4, 2);
    Image("wide.png", 8, 2);
    // Clip 1 twice: the later one is found. Clip 2 has no still image.
    const std::string clips = Clip(1, "wide.png") + Clip(1, "tex.png") + Clip(2, "");
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        const std::string body = Tags({"a"}) + Points(SQUARE) + Faces({{0, 1, 2}}) + SurfaceTags({{0, 0}}) + clips +
                                 Surface2("a", Colour2(1, 1, 1) + ImageBlock(number, ""));
        ASSERT_TRUE(Load(Form("LWO2", body))) << Info();
        const Material& m = reader.model.materials[TriangleMaterial(0)];
        if (number == 1) {
            ASSERT_NE(m.texture, nullptr);
            EXPECT_EQ(m.texture->width, 4);
            EXPECT_EQ(Object()->texCoordCount > 0, true);
        } else {
            EXPECT_EQ(m.texture, nullptr);
            EXPECT_EQ(Object()->texCoordCount, 0);
        }
    }
}

// ---- surfaces ----

TEST_F(LightWaveRead, Lwo2ColourAndDiffuseInEitherOrder)
{
    const struct {
        const char* name;
        std::string subChunks;
        double r, g, b;
    } cases[] = {
        {"colour after diffuse", Sub("DIFF", F32({0.5f}) + U16({0})) + Colour2(0.2f, 0.4f, 0.6f), 0.2, 0.4, 0.6},
        {"diffuse before any colour", Sub("DIFF", F32({0.5f}) + U16({0})), 0, 0, 0},
        {"diffuse after colour", Colour2(0.2f, 0.4f, 0.6f) + Sub("DIFF", F32({0.5f}) + U16({0})), 0.1, 0.2, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Tags({"a"}) + Points(SQUARE) + Faces({{0, 1, 2}}) + SurfaceTags({{0, 0}}) +
                                 Surface2("a", c.subChunks);
        ASSERT_TRUE(Load(Form("LWO2", body)));
        ExpectColour(Diffuse(TriangleMaterial(0)), c.r, c.g, c.b);
    }
}

TEST_F(LightWaveRead, ImageBlocksNeedTheirHeaderAndTheLastImageWins)
{
    Image("tex.png", 4, 2);
    Image("small.png", 2, 2);
    const std::string start = Tags({"a"}) + Points(SQUARE) + Faces({{0, 1, 2}}) + SurfaceTags({{0, 0}}) +
                              Clip(1, "tex.png") + Clip(2, "small.png");
    // Without IMAP the block's image is not loaded.
    const std::string headless = Sub("BLOK", Sub("IMAG", U16({1})));
    ASSERT_TRUE(Load(Form("LWO2", start + Surface2("a", Colour2(1, 1, 1) + headless))));
    EXPECT_EQ(reader.model.materials[TriangleMaterial(0)].texture, nullptr);
    EXPECT_EQ(Info().find("Texture:"), std::string::npos);
    // A second image block replaces the first one's image.
    ASSERT_TRUE(Load(Form("LWO2", start + Surface2("a", Colour2(1, 1, 1) + ImageBlock(1, "") + ImageBlock(2, "")))));
    const Material& m = reader.model.materials[TriangleMaterial(0)];
    ASSERT_NE(m.texture, nullptr);
    EXPECT_EQ(m.texture->width, 2);
    EXPECT_EQ(m.texture.use_count(), 1);  // the first image is freed
}

TEST_F(LightWaveRead, SourceSurfaceGivesEverythingButItsName)
{
    // A copies B (an image and green), then B's own chunk makes B blue.
    Image("tex.png", 4, 2);
    const std::string body = Tags({"A", "B"}) + Points(SQUARE) + Faces({{0, 1, 2}, {0, 2, 3}}) +
                             SurfaceTags({{0, 0}, {1, 1}}) + Clip(1, "tex.png") +
                             Chunk("SURF", Name("B") + Name("") + Colour2(0, 1, 0) + ImageBlock(1, "")) +
                             Chunk("SURF", Name("A") + Name("B") + Sub("DIFF", F32({0.5f}) + U16({0}))) +
                             Chunk("SURF", Name("B") + Name("") + Colour2(0, 0, 1));
    ASSERT_TRUE(Load(Form("LWO2", body))) << Info();
    const Material& a = reader.model.materials[TriangleMaterial(0)];
    const Material& b = reader.model.materials[TriangleMaterial(1)];
    ExpectColour(a.diffuse, 0, 0.5, 0);
    ExpectColour(b.diffuse, 0, 0, 1);
    // One image, held by both materials.
    ASSERT_NE(a.texture, nullptr);
    EXPECT_EQ(a.texture, b.texture);
}

TEST_F(LightWaveRead, LwobSurfaceValues)
{
    const std::string red = Sub("COLR", std::string("\xFF\x00\x00\xFF", 4));
    const struct {
        const char* name;
        std::string subChunks;
        double diffuseRed, shininess, transparency;
    } cases[] = {
        {"diffuse after vdif is ignored", red + Sub("VDIF", F32({0.25f})) + Sub("DIFF", U16({256})), 0.25, 0, 1},
        {"vdif after diffuse wins", red + Sub("DIFF", U16({256})) + Sub("VDIF", F32({0.25f})), 0.25, 0, 1},
        {"glos of 4 bytes", red + Sub("GLOS", U32(1024)), 0, 1, 1},
        {"glos of 2 bytes", red + Sub("GLOS", U16({512})), 0, 0.5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Points(SQUARE) + Chunk("SRFS", Name("a")) + Chunk("POLS", U16({3, 0, 1, 2, 1})) +
                                 Chunk("SURF", Name("a") + c.subChunks);
        ASSERT_TRUE(Load(Form("LWOB", body)));
        const Material& m = reader.model.materials[TriangleMaterial(0)];
        EXPECT_NEAR(m.diffuse.x, c.diffuseRed, 1e-6);
        EXPECT_NEAR(m.shininess, c.shininess, 1e-6);
        EXPECT_NEAR(m.transparency, c.transparency, 1e-6);
    }
}

TEST_F(LightWaveRead, LwobTextureSizeNeedsItsProjectionFirst)
{
    Image("tex.png", 4, 2);
    // Planar on Z: u = x / size.x + 0.5. A size before CTEX, or a second one
    // after it, is ignored; no size at all gives 0.
    const struct {
        const char* name;
        std::string subChunks;
        float u;
    } cases[] = {
        {"size after ctex", Sub("CTEX", Name("Planar Image Map")) + Sub("TSIZ", F32({2, 2, 2})) +
                                Sub("TSIZ", F32({8, 8, 8})),
         1.0f},
        {"size before ctex", Sub("TSIZ", F32({2, 2, 2})) + Sub("CTEX", Name("Planar Image Map")), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Points({{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}) + Chunk("SRFS", Name("a")) +
                                 Chunk("POLS", U16({3, 0, 1, 2, 1})) +
                                 Chunk("SURF", Name("a") + c.subChunks + Sub("TFLG", U16({4})) +
                                                   Sub("TIMG", Name("tex.png")));
        ASSERT_TRUE(Load(Form("LWOB", body))) << Info();
        ASSERT_GT(Object()->texCoordCount, 0);
        for (int i = 0; i < Object()->texCoordCount; ++i)
            EXPECT_FLOAT_EQ(Object()->texCoords[i].u, c.u);
    }
}

TEST_F(LightWaveRead, LwobImageNamesOfSequencesAndClips)
{
    Image("abcd001", 4, 2);
    const struct {
        std::string name;
        const char* loaded;  // null: nothing loaded
        bool found;
    } cases[] = {
        {"abcd (sequence)", "Texture: abcd001", true},
        {"abcdefghijk (clip)", nullptr, false},
        {"a (clip)", "Texture: a (clip)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = Points(SQUARE) + Chunk("SRFS", Name("a")) + Chunk("POLS", U16({3, 0, 1, 2, 1})) +
                                 Chunk("SURF", Name("a") + Sub("TIMG", Name(c.name)));
        ASSERT_TRUE(Load(Form("LWOB", body)));
        if (c.loaded)
            EXPECT_NE(Info().find(c.loaded), std::string::npos) << Info();
        else
            EXPECT_EQ(Info().find("Texture:"), std::string::npos) << Info();
        EXPECT_EQ(reader.model.materials[TriangleMaterial(0)].texture != nullptr, c.found);
    }
}

// ---- geometry ----

TEST_F(LightWaveRead, CornerCountsAndTheQuadSplit)
{
    // A count word with its top bits set still has 3 corners; 1 and 2 corners
    // add nothing; a quad, concave or not, is cut along its 0-2 diagonal;
    // a pentagon goes to the triangulation.
    const std::string polygons = "FACE" + U16({0xFC03, 0, 1, 2}) + U16({1, 0}) + U16({2, 0, 1}) +
                                 U16({4, 0, 1, 4, 3}) + U16({5, 0, 1, 2, 3, 5});
    const std::string body = Points({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0.5f, 0}, {-1, 1, 0}}) +
                             Chunk("POLS", polygons);
    ASSERT_TRUE(Load(Form("LWO2", body)));
    const std::vector<std::string> lines = TriangleLines();
    ASSERT_EQ(lines.size(), 1u + 2u + 3u);
    EXPECT_EQ(lines[0].substr(0, 5), "0 1 2");
    EXPECT_EQ(lines[1].substr(0, 5), "0 1 4");
    EXPECT_EQ(lines[2].substr(0, 5), "0 4 3");
}

TEST_F(LightWaveRead, LwobDetailPolygonsAndSurfaceZero)
{
    // Surface -2 with one detail polygon (surface 1), then surface 0 with none.
    const std::string polygons = U16({3, 0, 1, 2}) + U16({static_cast<uint16_t>(-2), 1}) + U16({3, 0, 2, 3, 1}) +
                                 U16({3, 1, 2, 3, 0, 0});
    const std::string body = Points(SQUARE) + Chunk("SRFS", Name("a") + Name("b")) + Chunk("POLS", polygons) +
                             Chunk("SURF", Name("a") + Sub("COLR", std::string("\xFF\x00\x00\x00", 4)) +
                                               Sub("DIFF", U16({256}))) +
                             Chunk("SURF", Name("b") + Sub("COLR", std::string("\x00\x00\xFF\x00", 4)) +
                                               Sub("DIFF", U16({256})));
    ASSERT_TRUE(Load(Form("LWOB", body)));
    ASSERT_EQ(Object()->triangleCount, 3);
    ExpectColour(Diffuse(TriangleMaterial(0)), 0, 0, 1);
    ExpectColour(Diffuse(TriangleMaterial(1)), 1, 0, 0);
    EXPECT_EQ(TriangleMaterial(2), -1);
}

TEST_F(LightWaveRead, LwobIndicesArePlainWords)
{
    // 0xFF00 is an index out of range, not the start of a long one: the
    // polygon is dropped and the next one read as written.
    const std::string polygons = U16({3, 0, 1, 0xFF00, 1}) + U16({3, 0, 1, 2, 1});
    ASSERT_TRUE(Load(Form("LWOB", Points(SQUARE) + Chunk("SRFS", Name("a")) + Chunk("POLS", polygons))));
    ASSERT_EQ(TriangleLines().size(), 1u);
    EXPECT_EQ(TriangleLines()[0].substr(0, 5), "0 1 2");
}

TEST_F(LightWaveRead, Lwo2LongIndices)
{
    const std::string polygons = "FACE" + U16({3, 0}) + U32(0xFF000001) + U16({2});
    ASSERT_TRUE(Load(Form("LWO2", Points(SQUARE) + Chunk("POLS", polygons))));
    ASSERT_EQ(TriangleLines().size(), 1u);
    EXPECT_EQ(TriangleLines()[0].substr(0, 5), "0 1 2");
}

TEST_F(LightWaveRead, SurfaceAboveTheCountHasNoMaterialNorTexture)
{
    Image("tex.png", 4, 2);
    const std::string body = Tags({"a"}) + Points(SQUARE) + Faces({{0, 1, 2}, {0, 2, 3}}) +
                             SurfaceTags({{0, 0}, {1, 7}}) + Clip(1, "tex.png") +
                             Surface2("a", Colour2(1, 1, 1) + ImageBlock(1, Sub("PROJ", U16({5}))));
    ASSERT_TRUE(Load(Form("LWO2", body)));
    const std::vector<std::string> lines = TriangleLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("texcoords 2 1 0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("texcoords -1 -1 -1"), std::string::npos) << lines[1];
    EXPECT_EQ(TriangleMaterial(1), -1);
}

TEST_F(LightWaveRead, LayersCountTheirOwnPointsAndTables)
{
    // Two layers, a PART table between: the second POLS counts from the
    // second PNTS and takes the second SURF table.
    const std::string body = Tags({"a", "b"}) + Points(SQUARE) + Faces({{0, 1, 2}}) + SurfaceTags({{0, 0}}) +
                             Points({{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}) + Chunk("PTAG", "PART" + U16({0, 0})) +
                             Faces({{0, 1, 2}}) + SurfaceTags({{0, 1}}) + Surface2("a", Colour2(1, 0, 0)) +
                             Surface2("b", Colour2(0, 1, 0));
    ASSERT_TRUE(Load(Form("LWO2", body)));
    ASSERT_EQ(Object()->vertexCount, 7);
    const std::vector<std::string> lines = TriangleLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 5), "4 5 6");
    ExpectColour(Diffuse(TriangleMaterial(0)), 1, 0, 0);
    ExpectColour(Diffuse(TriangleMaterial(1)), 0, 1, 0);
}

TEST_F(LightWaveRead, UvsComeFromTheLatestMapOfTheSurfacesName)
{
    Image("tex.png", 4, 2);
    // Layer one: "uv", then "other"; layer two: its own "uv". Each POLS takes
    // the latest "uv" before it. Texture numbers go last corner first.
    const std::string body =
        Tags({"a"}) + Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
        UvMap("uv", {{0, 0.1f, 0.1f}, {1, 0.2f, 0.2f}, {2, 0.3f, 0.3f}}) +
        UvMap("other", {{0, 9, 9}, {1, 9, 9}, {2, 9, 9}}) + Faces({{0, 1, 2}}) + SurfaceTags({{0, 0}}) +
        Points({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}) + UvMap("uv", {{0, 0.6f, 0.6f}, {2, 0.8f, 0.8f}}) +
        Faces({{0, 1, 2}}) + SurfaceTags({{0, 0}}) + Clip(1, "tex.png") +
        Surface2("a", Colour2(1, 1, 1) + ImageBlock(1, Sub("PROJ", U16({5})) + Sub("VMAP", Name("uv"))));
    ASSERT_TRUE(Load(Form("LWO2", body))) << Info();
    const ModelObject& o = *Object();
    ASSERT_EQ(o.triangleCount, 2);
    const float expected[2][3] = {{0.1f, 0.2f, 0.3f}, {0.6f, 0.0f, 0.8f}};  // point 1 of the second map: none
    for (int t = 0; t < 2; ++t)
        for (int corner = 0; corner < 3; ++corner) {
            SCOPED_TRACE(testing::Message() << "triangle " << t << " corner " << corner);
            const Vec2f& uv = o.texCoords[o.triangleTexCoords[t].TexCoord(corner)];
            EXPECT_FLOAT_EQ(uv.u, expected[t][corner]);
            EXPECT_FLOAT_EQ(uv.v, expected[t][corner]);
        }
    // Added last corner first: the first triangle's corner 2 is number 0.
    EXPECT_EQ(o.triangleTexCoords[0].t2, 0);
}

TEST_F(LightWaveRead, HugePointNumbersAddNoTriangles)
{
    // Map entries and polygon corners at 0xFFFFFF: kept or dropped, never
    // room made for the numbers below them.
    std::string entries;
    for (int i = 0; i < 100; ++i)
        entries += U32(0xFF000000u | static_cast<uint32_t>(0xFFFFFF - i)) + F32({0.5f, 0.5f});
    std::string maps;
    for (int i = 0; i < 50; ++i)
        maps += Chunk("VMAP", "TXUV" + U16({2}) + Name("uv") + entries);
    std::string corners = "FACE" + U16({1023});
    for (int i = 0; i < 1023; ++i)
        corners += U32(0xFFFFFFFF);
    ASSERT_TRUE(Load(Form("LWO2", Points(SQUARE) + maps + Chunk("POLS", corners)))) << Info();
    EXPECT_EQ(Object()->triangleCount, 0);
}

}  // namespace
