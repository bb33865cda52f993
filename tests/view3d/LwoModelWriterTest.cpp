// The LightWave LWO2 writer on models built by hand: the chunks read back
// by a small IFF parser, the long vertex indices, the surfaces of plain and
// black materials, one layer a visible object, the failures, and a cube
// read back by the project's own LightWave reader.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "import3d/LightWaveReader.h"
#include "import3d/StlTextReader.h"
#include "model/PolygonData.h"
#include "view3d/ModelView.h"
#include "view3d/ObjectShape.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using modeltest::ObjectShape;

// Big-endian, as IFF stores its numbers. The casts to uint8_t keep bytes from 0x80 up from being
// sign-extended, so FE FF gives 0xFEFF, and at() throws on a read past the end instead of
// returning garbage.
uint32_t U16(const std::string& bytes, size_t at)
{
    return (uint32_t(uint8_t(bytes.at(at))) << 8) | uint8_t(bytes.at(at + 1));
}

uint32_t U32(const std::string& bytes, size_t at)
{
    return (U16(bytes, at) << 16) | U16(bytes, at + 2);
}

// Reinterprets the bits without any conversion, so the tests can compare floats for exact
// equality.
float Float(const std::string& bytes, size_t at)
{
    return std::bit_cast<float>(U32(bytes, at));
}

// Takes ints so that values such as 0xFF need no cast at the call, and builds the string byte by
// byte so that zeros don't end it.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// The data excludes the eight header bytes, so offsets into it count from the first content byte.
struct Chunk {
    std::string id;
    std::string data;
};

// The chunks of an LWO2 FORM, checked for a FORM size of the file's length
// less 8, even sizes and no chunk running past the end.
std::vector<Chunk> Chunks(const std::string& file)
{
    std::vector<Chunk> chunks;
    EXPECT_GE(file.size(), 12u);
    // A function that returns a value can't use ASSERT, so it records the failure and leaves
    // before the reads below would throw.
    if (file.size() < 12)
        return chunks;
    EXPECT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(U32(file, 4), file.size() - 8);
    EXPECT_EQ(file.substr(8, 4), "LWO2");
    for (size_t at = 12; at < file.size();) {
        if (at + 8 > file.size()) {
            ADD_FAILURE() << "chunk header cut at " << at;
            break;
        }
        const uint32_t size = U32(file, at + 4);
        EXPECT_EQ(size % 2, 0u) << file.substr(at, 4);
        // Checked explicitly because substr would quietly shorten the data of a chunk that claims
        // too much.
        if (at + 8 + size > file.size()) {
            ADD_FAILURE() << file.substr(at, 4) << " runs past the end";
            break;
        }
        chunks.push_back({file.substr(at, 4), file.substr(at + 8, size)});
        // Adds no pad byte: sizes are expected to be even, and after an odd one the walk goes on
        // right behind the data.
        at += 8 + size;
    }
    return chunks;
}

std::vector<std::string> Ids(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> ids;
    for (const Chunk& c : chunks)
        ids.push_back(c.id);
    return ids;
}

// A SURF sub-chunk's float by its ID, checked for its size and its envelope 0.
float SurfaceValue(const std::string& surf, const std::string& id, int component = 0)
{
    // The sub-chunks start at 10, after the eight-byte surface name and two bytes of empty source
    // name. Each has a six-byte header, a four-byte ID and a two-byte size, which the step adds to
    // the content size.
    for (size_t at = 10; at + 6 <= surf.size(); at += 6 + U16(surf, at + 4)) {
        if (surf.substr(at, 4) != id)
            continue;
        const uint32_t size = U16(surf, at + 4);
        // COLR holds three floats and a two-byte envelope, 14 bytes; the others hold one float and
        // the envelope, 6 bytes. The envelope is therefore the last two bytes, and component picks
        // a float only within COLR.
        EXPECT_EQ(size, id == "COLR" ? 14u : 6u) << id;
        EXPECT_EQ(U16(surf, at + 6 + size - 2), 0u) << id;
        return Float(surf, at + 6 + 4 * component);
    }
    ADD_FAILURE() << "no " << id;
    return -1;
}

// Holds one reader and one view for each test. The view points at the reader, which is declared
// first and so is destroyed after it.
class LwoWriterTest : public harness::ShownMessagesTest {
protected:
    // The model's materials: the builder's grey 0, then those given.
    void Build(const std::vector<ObjectShape>& objects, const std::vector<Material>& materials = {})
    {
        // Clearing first lets a test build again on the same reader, as the failure test does
        // after its empty model. Materials passed in are numbered from 1, which is what
        // triangleMaterials refers to.
        PolygonData& model = reader.model;
        model.Clear();
        model.BeginLoad();
        for (const Material& m : materials)
            model.AppendMaterial(m);
        modeltest::BuildModel(model, objects);
        view.modelReader = &reader;
        view.MarkDirty();
    }

    // If no file appears, the result is an empty string, which Chunks then reports as too short,
    // so the test fails without reading a missing file.
    std::string Written(const std::string& name = "o.lwo")
    {
        view.WriteLwo(box.Path(name).string());
        EXPECT_TRUE(box.Exists(name));
        return box.Exists(name) ? box.Read(name) : std::string();
    }

    harness::Sandbox box;
    StlTextReader reader;
    ModelView view{false};
};

ObjectShape Shape(std::vector<Vec3d> points, std::vector<std::array<int, 3>> triangles)
{
    ObjectShape shape;
    shape.points = std::move(points);
    shape.triangles = std::move(triangles);
    return shape;
}

// Shared by the tests, which copy it before changing anything. Its z values are all nonzero, so a
// missing mirror shows at each point.
const ObjectShape TRIANGLE = Shape({{1, 2, 3}, {4, 5, 6}, {0, 0, 1}}, {{0, 1, 2}});

TEST_F(LwoWriterTest, OneTriangleInEveryChunk)
{
    Build({TRIANGLE});
    const std::string file = Written();
    // Each bracket is a chunk's eight-byte header plus its data. POLS, for one, has 4 bytes of
    // kind, 2 of corner count and three 2-byte indices, 12 in all; SURF has 10 of names, 20 for
    // COLR and five sub-chunks of 12, 90 in all.
    EXPECT_EQ(file.size(), 12u + (8 + 8) + (8 + 24) + (8 + 36) + (8 + 12) + (8 + 8) + (8 + 90));
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(Ids(chunks), (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "POLS", "PTAG", "SURF"}));

    // The explicit length keeps the terminating zero, which belongs to the data and would be lost
    // from a plain literal.
    EXPECT_EQ(chunks[0].data, std::string("c000000\0", 8));
    EXPECT_EQ(chunks[1].data, std::string(16, '\0') + std::string("0000000\0", 8));
    const std::string& points = chunks[2].data;
    ASSERT_EQ(points.size(), 36u);
    const float expected[] = {1, 2, -3, 4, 5, -6, 0, 0, -1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(Float(points, 4 * k), expected[k]) << k;
    // The corner count 3, then the indices 0, 1, 2: the corners keep their order although z is
    // mirrored.
    EXPECT_EQ(chunks[3].data, "FACE" + Bytes({0, 3, 0, 0, 0, 1, 0, 2}));
    // A pair of polygon number and tag number, here both 0.
    EXPECT_EQ(chunks[4].data, "SURF" + Bytes({0, 0, 0, 0}));

    // The builder's grey: display white (ambient plus diffuse), half of it
    // ambient and half diffuse, shininess 0.1.
    const std::string& surf = chunks[5].data;
    ASSERT_EQ(surf.size(), 90u);
    EXPECT_EQ(surf.substr(0, 10), std::string("c000000\0\0\0", 10));
    // COLR takes 6 + 14 bytes and so puts the next ID at 30; the others take 12 each, which gives
    // 42, 54, 66 and 78 and ends at 90.
    const std::string order = surf.substr(10, 4) + surf.substr(30, 4) + surf.substr(42, 4) + surf.substr(54, 4) +
                              surf.substr(66, 4) + surf.substr(78, 4);
    EXPECT_EQ(order, "COLRLUMIDIFFSPECTRANGLOS");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(SurfaceValue(surf, "COLR", k), 1.0f);
    EXPECT_EQ(SurfaceValue(surf, "LUMI"), 0.5f);
    EXPECT_EQ(SurfaceValue(surf, "DIFF"), 0.5f);
    EXPECT_EQ(SurfaceValue(surf, "SPEC"), 0.0f);
    EXPECT_EQ(SurfaceValue(surf, "TRAN"), 0.0f);
    EXPECT_EQ(SurfaceValue(surf, "GLOS"), 0.1f);
}

// The order of the transforms shows in y: 0 + 1, then times 2, gives 2, while the reverse order
// would give 1. In both matrices the first three numbers are the translation.
TEST_F(LwoWriterTest, PointsTakeTheObjectThenTheViewTransformAndMirrorZ)
{
    ObjectShape shape = TRIANGLE;
    shape.points[0] = {1, 0, 3};
    shape.transform = Matrix3x4(0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);  // y + 1
    Build({shape});
    view.viewTransform = Matrix3x4(0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1);  // y x 2
    const std::vector<Chunk> chunks = Chunks(Written());
    ASSERT_EQ(chunks.size(), 6u);
    const std::string& points = chunks[2].data;
    EXPECT_EQ(Float(points, 0), 1.0f);
    EXPECT_EQ(Float(points, 4), 2.0f);
    EXPECT_EQ(Float(points, 8), -3.0f);
}

// An index below 0xFF00 is written in two bytes; from there on it is an FF byte followed by the
// index in three bytes, so 0xFF00 becomes FF 00 FF 00.
TEST_F(LwoWriterTest, IndicesFrom0xFF00TakeFourBytes)
{
    // A zigzag strip of 65281 triangles: the last corners and the last
    // triangle numbers pass 0xFF00.
    ObjectShape strip;
    // The last triangle is number 0xFF00 and its corners are 0xFF00 to 0xFF02, just enough to
    // cross the limit in both polygon and corner numbers.
    constexpr int TRIANGLES = 0xFF01;
    for (int i = 0; i < TRIANGLES + 2; ++i)
        strip.points.push_back({double(i), double(i % 2), 0});
    for (int i = 0; i < TRIANGLES; ++i)
        strip.triangles.push_back({i, i + 1, i + 2});
    Build({strip});
    const std::vector<Chunk> chunks = Chunks(Written());
    ASSERT_EQ(Ids(chunks), (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "POLS", "PTAG", "SURF"}));

    // Triangles up to 0xFEFD have short corners only; the last three have
    // one, two and three long ones.
    const std::string& pols = chunks[3].data;
    // A record is 2 bytes of count plus its corners: 8 with three short ones, and 2 more for each
    // long one. Triangle 0xFEFE is the first to reach corner 0xFF00, hence 0xFEFE records of 8
    // before those of 10, 12 and 14.
    ASSERT_EQ(pols.size(), 4u + 0xFEFE * 8 + 10 + 12 + 14);
    EXPECT_EQ(pols.substr(pols.size() - 36),
              Bytes({0, 3, 0xFE, 0xFE, 0xFE, 0xFF, 0xFF, 0, 0xFF, 0}) +
                  Bytes({0, 3, 0xFE, 0xFF, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 1}) +
                  Bytes({0, 3, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 1, 0xFF, 0, 0xFF, 2}));
    const std::string& ptag = chunks[4].data;
    // The polygon numbers 0 to 0xFEFF give 0xFF00 records of 4 bytes; number 0xFF00 itself needs 4
    // bytes plus 2 for the tag.
    ASSERT_EQ(ptag.size(), 4u + 0xFF00 * 4 + 6);
    EXPECT_EQ(ptag.substr(ptag.size() - 10), Bytes({0xFE, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));
}

TEST_F(LwoWriterTest, SurfacesOfTheMaterialTable)
{
    Material red(1, 0, 0);
    red.specular = {0.5, 0.5, 0.5};
    red.transparency = 0.25;
    red.shininess = 0.75;
    // Black, though it shines: the ratios over a zero display total are 0.
    Material black(0, 0, 0);
    black.specular = {1, 1, 1};
    ObjectShape shape = TRIANGLE;
    shape.points.push_back({9, 9, 9});
    shape.triangles.push_back({0, 2, 3});
    // The first triangle is black and the second red, so the tags must follow the material numbers
    // and not the order of use. Material 0 is used by no triangle and still gets its tag and
    // surface.
    shape.triangleMaterials = {2, 1};
    Build({shape}, {red, black});

    const std::vector<Chunk> chunks = Chunks(Written());
    ASSERT_EQ(Ids(chunks),
              (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "POLS", "PTAG", "SURF", "SURF", "SURF"}));
    EXPECT_EQ(chunks[0].data, std::string("c000000\0c000001\0c000002\0", 24));
    EXPECT_EQ(chunks[4].data, "SURF" + Bytes({0, 0, 0, 2, 0, 1, 0, 1}));
    for (int m = 0; m < 3; ++m) {
        const std::string& surf = chunks[5 + m].data;
        ASSERT_EQ(surf.size(), 90u);
        EXPECT_EQ(surf.substr(0, 8), std::string("c00000") + char('0' + m) + '\0');
    }
    const std::string& r = chunks[6].data;
    EXPECT_EQ(SurfaceValue(r, "COLR", 0), 1.0f);  // min(1, ambient + diffuse)
    EXPECT_EQ(SurfaceValue(r, "COLR", 1), 0.0f);
    // The ratios divide by the display color after it is capped at 1. Ambient and diffuse red are
    // both 1, so each gives 1 / 1; over the uncapped sum they would give 0.5. The specular
    // components sum to 1.5, hence 1.5 below.
    EXPECT_EQ(SurfaceValue(r, "LUMI"), 1.0f);
    EXPECT_EQ(SurfaceValue(r, "DIFF"), 1.0f);
    EXPECT_EQ(SurfaceValue(r, "SPEC"), 1.5f);
    EXPECT_EQ(SurfaceValue(r, "TRAN"), 0.25f);
    EXPECT_EQ(SurfaceValue(r, "GLOS"), 0.75f);
    const std::string& b = chunks[7].data;
    for (const char* id : {"COLR", "LUMI", "DIFF", "SPEC", "TRAN"})
        EXPECT_EQ(SurfaceValue(b, id), 0.0f) << id;
}

// Layers are numbered by the objects written, so the hidden one leaves no gap and the object after
// it gets layer 1. TAGS and SURF stand once around all layers, and layer n starts at chunk 1 + 4n.
TEST_F(LwoWriterTest, OneLayerAVisibleObject)
{
    ObjectShape hidden = TRIANGLE;
    hidden.hidden = true;
    const ObjectShape second = Shape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    // No triangles: its points, and polygon and tag chunks of their kind words only.
    ObjectShape lines;
    lines.points = {{0, 0, 0}, {5, 0, 0}};
    lines.lines = {{{0, 1}}};
    Build({TRIANGLE, hidden, second, lines});

    const std::string file = Written();
    const std::vector<Chunk> chunks = Chunks(file);
    std::vector<std::string> ids = {"TAGS"};
    for (int layer = 0; layer < 3; ++layer)
        ids.insert(ids.end(), {"LAYR", "PNTS", "POLS", "PTAG"});
    ids.push_back("SURF");
    ASSERT_EQ(Ids(chunks), ids);
    EXPECT_EQ(chunks[5].data, Bytes({0, 1}) + std::string(14, '\0') + std::string("0000001\0", 8));
    EXPECT_EQ(chunks[6].data.size(), 48u);
    // The indices start again from 0, since they count within the layer's own points.
    EXPECT_EQ(chunks[7].data, "FACE" + Bytes({0, 3, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 2, 0, 3}));
    EXPECT_EQ(chunks[8].data, "SURF" + Bytes({0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(chunks[9].data.substr(0, 8), std::string("\0\2", 2) + std::string(6, '\0'));
    // Offset 12 is the x of the second point, after three floats of four bytes.
    EXPECT_EQ(Float(chunks[10].data, 12), 5.0f);
    EXPECT_EQ(chunks[10].data.size(), 24u);
    EXPECT_EQ(chunks[11].data, "FACE");
    EXPECT_EQ(chunks[12].data, "SURF");
}

TEST_F(LwoWriterTest, FailuresShowOnceAndTheViewWritesAgain)
{
    // A load begun and ended with nothing between leaves a model without objects.
    reader.model.BeginLoad();
    reader.model.EndLoad();
    view.modelReader = &reader;
    view.MarkDirty();
    view.WriteLwo(box.Path("none.lwo").string());
    EXPECT_FALSE(box.Exists("none.lwo"));
    EXPECT_EQ(Shown(), "No drawing to export.\n");

    Build({TRIANGLE});
    // This device opens normally and fails on writing for lack of space, which separates the write
    // error from the open error below.
    view.WriteLwo("/dev/full");
    EXPECT_EQ(Shown(), "Can't write to /dev/full!\n");
    const std::string missing = box.Path("no/such.lwo").string();
    view.WriteLwo(missing);
    EXPECT_EQ(Shown(), "Can't open " + missing + "!\n");
    EXPECT_EQ(Chunks(Written()).size(), 6u);
    // The messages of the earlier failures were taken by the Shown calls above, so anything here
    // would come from the successful write.
    EXPECT_EQ(Shown(), "");
}

TEST_F(LwoWriterTest, CubeReadsBackAsTheSameTriangles)
{
    ObjectShape cube;
    cube.points = modeltest::CubePoints();
    for (Vec3d& p : cube.points)
        p.z += 2;
    cube.triangles = modeltest::CUBE_TRIANGLES;
    Build({cube});
    // Only the file is wanted here; the reader below loads it by its default name.
    Written();

    LightWaveReader back;
    ASSERT_TRUE(back.Load(box.Path("o.lwo").string()));
    ASSERT_EQ(back.model.Objects().Count(), 1);
    const ModelObject& read = *back.model.Objects().First();
    ASSERT_EQ(read.triangleCount, 12);
    for (int i = 0; i < 12; ++i) {
        const Triangle& t = read.triangles.Get(i);
        const int corners[] = {t.v0, t.v1, t.v2};
        for (int k = 0; k < 3; ++k) {
            // Compares positions reached through the corners and not vertex numbers, so the reader
            // may number its points differently, but the triangles and their corners must keep
            // their order. An equal z means the writer's mirror and the reader's cancel out.
            const Vec3d& got = read.vertices.Get(corners[k]);
            const Vec3d& expected = cube.points[cube.triangles[i][k]];
            EXPECT_EQ(got.x, expected.x) << i << " " << k;
            EXPECT_EQ(got.y, expected.y) << i << " " << k;
            EXPECT_EQ(got.z, expected.z) << i << " " << k;
        }
    }
}

}  // namespace
