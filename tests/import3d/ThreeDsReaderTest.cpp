// The 3D Studio reader on chunk files built here: what reaches the model
// (materials from their colour chunks, faces and their winding flags, face
// groups, texture coordinates), the chunks it skips, the default view, and
// the cut or malformed chunks that fail the load.
#include "import3d/ThreeDsReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelDump.h"
#include "model/ModelTestSupport.h"

namespace {

using modeltest::Corners;
using modeltest::OnlyObject;
using modeltest::TriangleCorners;

// The low byte goes first whatever the host's byte order, so 0x4110 becomes the bytes 10 41. The
// braces build a two-character string, which keeps a zero byte that a C string would end at.
std::string U16(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// The low half goes first, and U16 orders the bytes inside each half: 0x00010002 becomes 02 00 01
// 00.
std::string U32(uint32_t value)
{
    return U16(static_cast<uint16_t>(value & 0xFFFF)) + U16(static_cast<uint16_t>(value >> 16));
}

// Each float goes through its bit pattern, so U32 settles the byte order: 1.0f is 0x3F800000 and
// is written as 00 00 80 3F.
std::string Floats(std::initializer_list<float> values)
{
    std::string bytes;
    for (float value : values) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        bytes += U32(bits);
    }
    return bytes;
}

// Writes the values alone. Callers that need a count in front put it there themselves, which lets
// a test claim more entries than it supplies.
std::string U16s(std::initializer_list<uint16_t> values)
{
    std::string bytes;
    for (uint16_t value : values)
        bytes += U16(value);
    return bytes;
}

// The length field counts the six header bytes as well as the body, so a four-byte body gives
// length 10. Nested calls build the inner chunks first, so each parent's length covers its
// children without further work.
std::string Chunk(uint16_t id, const std::string& body)
{
    return U16(id) + U32(static_cast<uint32_t>(body.size() + 6)) + body;
}

// The NUL is appended as a character of the string, so it counts in the chunk's length and ends
// the name in the file.
std::string Name(const std::string& name)
{
    return name + '\0';
}

// The members stand in the order FaceList writes them: three corner numbers into the vertex list,
// then the flag word.
struct Face {
    uint16_t a, b, c, flags;
};

// The count is the true size cut to 16 bits, so a list must stay at or below 65535 vertices to be
// described correctly. A test that wants a false count builds chunk 0x4110 by hand.
std::string VertexList(const std::vector<Vec3f>& vertices)
{
    std::string body = U16(static_cast<uint16_t>(vertices.size()));
    for (const Vec3f& v : vertices)
        body += Floats({v.x, v.y, v.z});
    return Chunk(0x4110, body);
}

// The face list with its sub-chunks (face groups) after the faces.
std::string FaceList(const std::vector<Face>& faces, const std::string& subChunks = "")
{
    // The count covers the faces only; the sub-chunks follow the last face and are told apart from
    // the faces by this number.
    std::string body = U16(static_cast<uint16_t>(faces.size()));
    for (const Face& f : faces)
        body += U16s({f.a, f.b, f.c, f.flags});
    return Chunk(0x4120, body + subChunks);
}

// The body is the material's name, a count and then the face numbers. These number the faces as
// the file lists them, before the reader drops any.
std::string FaceGroup(const std::string& material, std::initializer_list<uint16_t> faces)
{
    return Chunk(0x4130, Name(material) + U16(static_cast<uint16_t>(faces.size())) + U16s(faces));
}

// The name is plain bytes at the start of the body and not a chunk, so it has to come before the
// mesh chunk.
std::string NamedMesh(const std::string& name, const std::string& meshChunks)
{
    return Chunk(0x4000, Name(name) + Chunk(0x4100, meshChunks));
}

// A colour takes two levels: the outer id tells which colour it is, the inner 0x0010 that three
// floats follow. The inner chunk is 18 bytes long and the outer one 24.
std::string FloatColour(uint16_t id, float r, float g, float b)
{
    return Chunk(id, Chunk(0x0010, Floats({r, g, b})));
}

// The inner id 0x0011 marks one byte per component. The braces keep zero components, as in the
// colour 13, 0, 255, where a C string would stop after the first byte.
std::string ByteColour(uint16_t id, uint8_t r, uint8_t g, uint8_t b)
{
    return Chunk(id, Chunk(0x0011, std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)}));
}

// The name chunk is written first, and the colour, flag or texture chunks in more follow it as its
// siblings.
std::string MaterialChunk(const std::string& name, const std::string& more = "")
{
    return Chunk(0xAFFF, Chunk(0xA000, Name(name)) + more);
}

std::string File(const std::string& editorChunks)
{
    return Chunk(0x4D4D, Chunk(0x3D3D, editorChunks));
}

// Faces 0 1 2 and 0 2 3 split this square along one diagonal, so vertex 3 belongs to the second
// face alone.
const std::vector<Vec3f> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// An array brings its own ==, so one EXPECT_EQ compares all three components. The comparison is
// exact, with no tolerance.
std::array<double, 3> Xyz(const Vec3d& v)
{
    return {v.x, v.y, v.z};
}

// An object's material of 0 or more stands for all its triangles; a negative one sends the lookup
// to the per-triangle array. Folding both into one list lets a test name the expected materials
// without knowing which form the reader chose.
std::vector<int> TriangleMaterials(const ModelObject& object)
{
    std::vector<int> materials;
    for (int i = 0; i < object.triangleCount; ++i)
        materials.push_back(object.material >= 0 ? object.material : object.triangleMaterials[i]);
    return materials;
}

// Each file is written under the same name, so a test that loads two files must load the first
// before it writes the second.
class ThreeDsReaderTest : public harness::SandboxFilesTest {
protected:
    std::string Write(const std::string& bytes) { return WriteFile("m.3ds", bytes); }
};

// Builds one scene twice, with and without an unknown chunk around the known ones, and expects
// equal dumps. The extra chunk never stands before a name inside its chunk, since the reader would
// take its bytes for the name.
TEST_F(ThreeDsReaderTest, UnknownChunksAreSkippedAtEveryLevel)
{
    // The four bytes inside are fewer than a chunk header, so a reader that went into this chunk
    // instead of stepping over it would meet a cut header.
    const std::string odd = Chunk(0x7777, "junk");
    // An empty x gives the plain file. The 0x0012 chunk sits beside the float colour in both
    // versions; its bytes must not end up in the ambient colour, which is checked below as 1, 0.
    const auto file = [&](const std::string& x) {
        return Chunk(0x4D4D, x + Chunk(0x0002, U32(3)) +
                                 Chunk(0x3D3D, x + MaterialChunk("red", x + Chunk(0xA010, x + Chunk(0x0012, "abc") +
                                                                                     Chunk(0x0010, Floats({1, 0, 0})) + x) +
                                                                           Chunk(0xA200, x + Chunk(0xA300, Name("t.png")))) +
                                               Chunk(0x4000, Name("box") + x +
                                                                 Chunk(0x4100, x + VertexList(SQUARE) + x +
                                                                                   FaceList({{0, 1, 2, 0}, {0, 2, 3, 0}},
                                                                                            x + FaceGroup("red", {1}) + x) +
                                                                                   x + Chunk(0x4150, U32(1)) + x) +
                                                                 x) +
                                               x) +
                                 x);
    };
    ThreeDsReader plain;
    ASSERT_TRUE(plain.Load(Write(file(""))));
    ThreeDsReader skipping;
    ASSERT_TRUE(skipping.Load(Write(file(odd))));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(DumpModel(skipping.model), DumpModel(plain.model));
    // And the plain file was read: the group's red face.
    const ModelObject* object = OnlyObject(skipping.model);
    ASSERT_NE(object, nullptr);
    // Face 0 is in no group and gets material 0; face 1 is in the group "red", the first material
    // of the file, which is record 1.
    EXPECT_EQ(TriangleMaterials(*object), (std::vector<int>{0, 1}));
    EXPECT_EQ(skipping.model.materials[1].ambient.x, 1.0);
    EXPECT_EQ(skipping.model.materials[1].ambient.y, 0.0);
}

TEST_F(ThreeDsReaderTest, MaterialColoursFromFloatAndByteChunks)
{
    const std::string file = File(
        // No colour chunks: white, one-sided.
        MaterialChunk("plain") +
        MaterialChunk("floats", FloatColour(0xA010, 0.25f, 0.5f, 0.1f) + FloatColour(0xA020, 0.3f, 0.2f, 0.1f) +
                                    FloatColour(0xA030, 0.0f, 0.5f, 1.0f)) +
        MaterialChunk("bytes", ByteColour(0xA010, 13, 0, 255) + ByteColour(0xA020, 51, 102, 153) +
                                   ByteColour(0xA030, 1, 2, 3) + Chunk(0xA081, "")));
    ThreeDsReader reader;
    ASSERT_TRUE(reader.Load(Write(file)));
    EXPECT_EQ(Shown(), "");
    // The three materials of the file follow record 0, which is there without being named in the
    // file, so they are records 1 to 3.
    ASSERT_EQ(reader.model.materialCount, 4);
    const Material* m = reader.model.materials.Data();

    EXPECT_EQ(Xyz(m[1].ambient), Xyz(Vec3d(1, 1, 1)));
    EXPECT_EQ(Xyz(m[1].diffuse), Xyz(Vec3d(1, 1, 1)));
    EXPECT_EQ(Xyz(m[1].specular), Xyz(Vec3d(1, 1, 1)));
    EXPECT_EQ(m[1].flag, 0);
    EXPECT_EQ(m[1].shininess, 0.1);
    EXPECT_EQ(m[1].texture, nullptr);

    // Floats widened as stored.
    EXPECT_EQ(Xyz(m[2].ambient), Xyz(Vec3d(0.25f, 0.5f, 0.1f)));
    EXPECT_EQ(Xyz(m[2].diffuse), Xyz(Vec3d(0.3f, 0.2f, 0.1f)));
    EXPECT_EQ(Xyz(m[2].specular), Xyz(Vec3d(0.0f, 0.5f, 1.0f)));
    EXPECT_EQ(m[2].flag, 0);

    // The expected values repeat the multiplication because the comparison is exact. The product
    // for 255 is about 1.000000095, slightly above 1, so writing 1 there would fail.
    const double scale = 0.003921569;
    EXPECT_EQ(Xyz(m[3].ambient), Xyz(Vec3d(13 * scale, 0, 255 * scale)));
    EXPECT_EQ(Xyz(m[3].diffuse), Xyz(Vec3d(51 * scale, 102 * scale, 153 * scale)));
    EXPECT_EQ(Xyz(m[3].specular), Xyz(Vec3d(1 * scale, 2 * scale, 3 * scale)));
    // The chunk 0xA081 has an empty body: its presence alone sets the flag.
    EXPECT_EQ(m[3].flag, 1);
    EXPECT_EQ(Xyz(m[3].emissive), Xyz(Vec3d(0, 0, 0)));
}

// Only the lowest three bits count, and all of them must be set: 3 and 6 each lack one and keep 0
// 1 2, while 7 and 0xFFFF have all three. Turning a face swaps its second and third corners and
// keeps the first, so 0 2 3 becomes 0 3 2.
TEST_F(ThreeDsReaderTest, FacesWithAllThreeLowFlagsWindTheOtherWay)
{
    const std::string file = File(NamedMesh(
        "m", VertexList(SQUARE) + FaceList({{0, 1, 2, 3}, {0, 1, 2, 7}, {0, 1, 2, 6}, {0, 2, 3, 0xFFFF}})));
    ThreeDsReader reader;
    ASSERT_TRUE(reader.Load(Write(file)));
    const ModelObject* object = OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}, {0, 2, 1}, {0, 1, 2}, {0, 3, 2}}));
}

TEST_F(ThreeDsReaderTest, TextureCoordinatesReachOnlyFacesWhoseCornersAllHaveOne)
{
    const struct {
        const char* what;
        std::string texCoords;
        int count;
        std::vector<bool> textured;
    } cases[] = {
        {"one per vertex", Chunk(0x4140, U16(4) + Floats({0, 0, 1, 0, 1, 1, 0, 1})), 4, {true, true}},
        // Vertex 3 has none: the second face goes without.
        {"fewer", Chunk(0x4140, U16(3) + Floats({0, 0, 1, 0, 1, 1})), 3, {true, false}},
        {"none", "", 0, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeDsReader reader;
        ASSERT_TRUE(reader.Load(Write(File(
            NamedMesh("m", VertexList(SQUARE) + c.texCoords + FaceList({{0, 1, 2, 0}, {0, 2, 3, 0}}))))));
        const ModelObject* object = OnlyObject(reader.model);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->texCoordCount, c.count);
        ASSERT_EQ(object->triangleCount, 2);
        for (int i = 0; i < 2; ++i) {
            // A triangle without coordinates may lie past the end of the array or hold a negative
            // index; both count as having none. The bounds test has to come first, as it guards
            // the access after it.
            const bool has = i < object->triangleTexCoords.Count() && object->triangleTexCoords[i].t0 >= 0;
            EXPECT_EQ(has, c.textured[i]) << "triangle " << i;
        }
        // Triangle 1 has corners 0 2 3, so t1 belongs to vertex 2, whose pair in the list is 1, 1.
        if (c.count == 4) {
            const TriangleTexCoords& t = object->triangleTexCoords[1];
            EXPECT_EQ(object->texCoords[t.t1].u, 1.0f);
            EXPECT_EQ(object->texCoords[t.t1].v, 1.0f);
        }
    }
}

TEST_F(ThreeDsReaderTest, FaceGroupsGiveTheFacesTheirMaterials)
{
    const std::string materials = MaterialChunk("red", FloatColour(0xA020, 1, 0, 0)) +
                                  MaterialChunk("green", FloatColour(0xA020, 0, 1, 0));
    const std::vector<Vec3f> strip = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    const std::vector<Face> three = {{0, 1, 2, 0}, {0, 2, 3, 0}, {1, 4, 2, 0}};
    // The second face welds into two corners and is dropped.
    const std::vector<Face> dropped = {{0, 1, 2, 0}, {0, 0, 1, 0}, {1, 4, 2, 0}};
    // Red is record 1 and green record 2. In the case with "blue", face 0 is first red and then
    // falls back to 0, so an unknown name overrides an earlier group too. In the last case the
    // group's face 2 is the second triangle left after the drop, and still gets green.
    const struct {
        const char* what;
        std::vector<Face> faces;
        std::string groups;
        std::vector<int> materials;
    } cases[] = {
        // Materials exist, but no group names one: all grey.
        {"no groups", three, "", {0, 0, 0}},
        {"faces in no group are grey", three, FaceGroup("green", {2}), {0, 0, 2}},
        {"a later group overrides", three, FaceGroup("red", {0, 1, 2}) + FaceGroup("green", {1}), {1, 2, 1}},
        {"a group naming no material", three, FaceGroup("red", {0}) + FaceGroup("blue", {0, 1}), {0, 0, 0}},
        {"face numbers past the faces are ignored", three, FaceGroup("red", {3, 65535, 2}), {0, 0, 1}},
        {"a dropped face shifts no material", dropped, FaceGroup("green", {2}), {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeDsReader reader;
        ASSERT_TRUE(reader.Load(Write(File(materials + NamedMesh("m", VertexList(strip) + FaceList(c.faces, c.groups))))));
        EXPECT_EQ(Shown(), "");
        // The count stays at 3 in each case: a group with an unknown name adds no material.
        ASSERT_EQ(reader.model.materialCount, 3);
        const ModelObject* object = OnlyObject(reader.model);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(TriangleMaterials(*object), c.materials);
    }
}

TEST_F(ThreeDsReaderTest, NamesKeepFifteenCharacters)
{
    // "MaterialNumber1X" and "MaterialNumber1Y" agree in their first 15
    // characters: the group's name finds the first record of the two.
    const std::string file = File(MaterialChunk("MaterialNumber1X", FloatColour(0xA020, 1, 0, 0)) +
                                  MaterialChunk("MaterialNumber1Y", FloatColour(0xA020, 0, 1, 0)) +
                                  NamedMesh("m", VertexList(SQUARE) + FaceList({{0, 1, 2, 0}, {0, 2, 3, 0}},
                                                                               FaceGroup("MaterialNumber1Y", {0}) +
                                                                                   FaceGroup("MaterialNumber1", {1}))));
    ThreeDsReader reader;
    ASSERT_TRUE(reader.Load(Write(file)));
    const ModelObject* object = OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    // Both group names, cut to 15 characters, match record 1. Were names kept whole, face 0 would
    // get record 2 and face 1, whose name has just the 15 characters, would match nothing and get
    // 0.
    EXPECT_EQ(TriangleMaterials(*object), (std::vector<int>{1, 1}));
}

TEST_F(ThreeDsReaderTest, NameWithoutItsNulEndsAtItsChunk)
{
    // A 300-byte material name fills its chunk; the colour after it is still read.
    const std::string file = File(Chunk(0xAFFF, Chunk(0xA000, std::string(300, 'n')) + FloatColour(0xA020, 0, 0, 1)) +
                                  Chunk(0x4000, std::string(300, 'o')) +
                                  NamedMesh("m", VertexList(SQUARE) + FaceList({{0, 1, 2, 0}})));
    ThreeDsReader reader;
    ASSERT_TRUE(reader.Load(Write(file)));
    EXPECT_EQ(Shown(), "");
    // Record 0 and the one long-named material. The name has to stop at its chunk's end; a search
    // for the next NUL would run on into the colour chunk.
    ASSERT_EQ(reader.model.materialCount, 2);
    EXPECT_EQ(Xyz(reader.model.materials[1].diffuse), Xyz(Vec3d(0, 0, 1)));
    ASSERT_NE(OnlyObject(reader.model), nullptr);
}

// The vertices span 0 to 2, 0 to 4 and 0 to 6, which puts the centre at (1, 2, 3). The different
// sizes make a mixed-up axis show in the results.
TEST_F(ThreeDsReaderTest, DefaultViewStandsTheZUpSceneUpright)
{
    // A local matrix chunk does not move the mesh.
    const std::string file =
        File(NamedMesh("m", VertexList({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 6}}) +
                                FaceList({{0, 1, 2, 0}, {0, 1, 3, 0}}) +
                                Chunk(0x4160, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 50, 50, 50}))));
    ThreeDsReader reader;
    ASSERT_TRUE(reader.Load(Write(file)));
    const PolygonData& model = reader.model;
    const ModelObject* object = OnlyObject(model);
    ASSERT_NE(object, nullptr);
    // The stored vertex is the file's own: neither the matrix chunk's offset of 50 nor the upright
    // turn is worked into it. The turn lives in the view transform alone.
    EXPECT_EQ(Xyz(object->vertices[3]), Xyz(Vec3d(0, 0, 6)));
    // Home is untouched and the view box is its cube, about the centre (1, 2, 3).
    const Matrix3x4 identity;
    // Compares the bytes, so even a -0.0 in place of 0.0 would count as a change.
    EXPECT_EQ(std::memcmp(&model.homeTransform, &identity, sizeof identity), 0);
    EXPECT_EQ(std::memcmp(&model.viewBox, &model.homeBox, sizeof model.viewBox), 0);
    EXPECT_DOUBLE_EQ((model.viewBox.ymin + model.viewBox.ymax) / 2, 2.0);
    EXPECT_DOUBLE_EQ((model.viewBox.zmin + model.viewBox.zmax) / 2, 3.0);
    // -90 degrees about X through the centre: (x, y, z) -> (x, 2 + (z - 3), 3 - (y - 2)).
    const struct {
        Vec3d in, out;
    } points[] = {{{0, 0, 0}, {0, -1, 5}}, {{0, 4, 0}, {0, -1, 1}}, {{0, 0, 6}, {0, 5, 5}}, {{2, 2, 3}, {2, 2, 3}}};
    // For (0, 4, 0) the formula gives y = 2 + (0 - 3) = -1 and z = 3 - (4 - 2) = 1. The point (2,
    // 2, 3) lies on the turning axis and stays put.
    for (const auto& p : points) {
        Vec3d out;
        model.viewTransform.Apply(out, p.in);
        EXPECT_NEAR(out.x, p.out.x, 1e-12);
        EXPECT_NEAR(out.y, p.out.y, 1e-12);
        EXPECT_NEAR(out.z, p.out.z, 1e-12);
    }
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nFile: " + box.Path("m.3ds").string() + "\r\nFormat: 3D Studio\r\n"),
              std::string::npos);
}

TEST_F(ThreeDsReaderTest, CutOrMalformedChunksFailTheLoad)
{
    const std::string cut = "Unexpected end of file!\n";
    const std::string mesh = VertexList(SQUARE) + FaceList({{0, 1, 2, 0}});
    // An editor chunk holding the bytes given, inside a correct main chunk.
    const auto editor = [](const std::string& inside) { return Chunk(0x4D4D, Chunk(0x3D3D, inside)); };
    // Overwrites four bytes of its own copy, so the file keeps its size and the other lengths stay
    // true. In the good file the main chunk's length is at 2, the editor's at 8 and the named
    // object's at 14.
    const auto lengthAt = [](std::string bytes, size_t at, uint32_t length) {
        return bytes.replace(at, 4, U32(length));
    };
    const std::string good = editor(NamedMesh("m", mesh));
    // Most cases spoil one length or count. The five bytes are given with their size because they
    // contain NULs. The chunk claiming 9 bytes has only 6 + 2 = 8 in its parent, and 0xFFFFFFFF
    // added to a 32-bit offset of 12 would wrap round to 11. The later cases claim more entries
    // than their chunk holds, such as two faces with one present.
    const struct {
        const char* what;
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"five bytes", std::string("MM\x10\0\0", 5), cut + "Not 3DS data!\n"},
        {"no main chunk", Chunk(0x3D3D, NamedMesh("m", mesh)), "Not 3DS data!\n"},
        {"main chunk past the file", lengthAt(good, 2, static_cast<uint32_t>(good.size() + 1)), cut},
        {"main chunk below its header", lengthAt(good, 2, 5), cut},
        // The editor's length, then the named object's.
        {"length 0", lengthAt(good, 8, 0), cut},
        {"length 3", lengthAt(good, 14, 3), cut},
        {"length 0xFFFFFFFF", lengthAt(good, 14, 0xFFFFFFFFu), cut},
        {"one past its parent", editor(Chunk(0x7777, "ab").substr(0, 2) + U32(9) + "ab"), cut},
        {"a header cut by its parent", editor(std::string("\x10\x00\x06", 3)), cut},
        {"65535 vertices in a 20-byte chunk",
         editor(NamedMesh("m", Chunk(0x4110, U16(65535) + Floats({0, 0, 0})))), cut},
        {"faces cut", editor(NamedMesh("m", VertexList(SQUARE) + Chunk(0x4120, U16(2) + U16s({0, 1, 2, 0})))), cut},
        {"group cut", editor(NamedMesh("m", mesh + Chunk(0x4130, Name("g") + U16(3) + U16s({0})))), cut},
        {"texture coordinates cut", editor(NamedMesh("m", mesh + Chunk(0x4140, U16(4) + Floats({0, 0})))), cut},
        {"local matrix cut", editor(NamedMesh("m", mesh + Chunk(0x4160, Floats({1, 0, 0})))), cut},
        {"colour cut", editor(MaterialChunk("c", Chunk(0xA010, Chunk(0x0010, Floats({1, 1}))))), cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeDsReader reader;
        EXPECT_FALSE(reader.Load(Write(c.bytes)));
        EXPECT_EQ(Shown(), c.shown);
        // A failed load must leave no objects, even where a complete vertex and face list came
        // before the cut chunk, and must hold no file buffer.
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_EQ(reader.buffer, nullptr);
    }
    // The unspoiled file loads under the same name, which shows that the failures above come from
    // the changed bytes and not from the way the chunks are built.
    ThreeDsReader reader;
    EXPECT_TRUE(reader.Load(Write(good)));
    EXPECT_EQ(Shown(), "");
}

}  // namespace
