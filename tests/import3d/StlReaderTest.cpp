// The two STL readers on small hand-made files: what reaches the model (one
// welded object of material 0, corners in file order, the file's normals
// ignored), the keyword test of the text form, the header text of the
// binary form, its count against the records held, and the facets that the
// model drops or keeps.
#include "import3d/StlBinaryReader.h"
#include "import3d/StlTextReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelTestSupport.h"

namespace {

using modeltest::Corners;
using modeltest::OnlyObject;
using modeltest::TriangleCorners;

using Facet = std::array<float, 12>;  // normal, then three corners

std::string Le32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

std::string BinaryStl(const std::string& header, const std::vector<Facet>& facets)
{
    std::string bytes = header;
    bytes.resize(80, ' ');
    bytes += Le32(static_cast<uint32_t>(facets.size()));
    for (const Facet& facet : facets) {
        for (float value : facet) {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            bytes += Le32(bits);
        }
        bytes += std::string(2, '\0');
    }
    return bytes;
}

class StlReaders : public harness::SandboxFilesTest {};

TEST_F(StlReaders, BinaryCornersInFileOrderWeldedWithFileNormalsIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two facets sharing an edge; the second's normal is nonsense.
    const std::string path = WriteFile("two.stl", BinaryStl("two", {
        {0, 0, 1, 0, 0, 0, 1, 0, 0, 0.1f, 1, 0},
        {nan, 7, 7, 1, 0, 0, 1, 1, 0, 0.1f, 1, 0},
    }));
    StlBinaryReader reader;
    ASSERT_TRUE(reader.Load(path));
    EXPECT_EQ(Shown(), "");
    const ModelObject* object = OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->material, 0);
    EXPECT_EQ(object->vertexCount, 4);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}, {1, 3, 2}}));
    // Widened from the float, not read as the decimal.
    EXPECT_EQ(object->vertices[2].x, static_cast<double>(0.1f));
    // Both faces lie in z = 0: the model's own normal, shared through its bin.
    ASSERT_EQ(object->normalCount, 1);
    EXPECT_FLOAT_EQ(object->normals[0].z, 1.0f);
    EXPECT_EQ(reader.model.materialCount, 1);
}

TEST_F(StlReaders, BinaryHeaderIsShownUpToItsFirstNul)
{
    std::string cut = "ABCDE";
    cut += '\0';
    cut += "hidden";
    const std::string full(80, 'h');
    const struct {
        std::string header;
        std::string shown;
    } cases[] = {{cut, "ABCDE"}, {full, full}, {"", std::string(80, ' ')}};
    for (const auto& c : cases) {
        StlBinaryReader reader;
        ASSERT_TRUE(reader.Load(WriteFile("h.stl", BinaryStl(c.header, {}))));
        const std::string info = reader.InfoText();
        EXPECT_NE(info.find("\r\nFormat: STL binary\r\nComments: " + c.shown +
                            "\r\nNumber of facets in file: 0\r\n"),
                  std::string::npos)
            << info;
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
    }
}

TEST_F(StlReaders, BinaryCountAgainstTheRecordsHeld)
{
    const Facet a = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const Facet b = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::string two = BinaryStl("two", {a, b});
    const auto counting = [&](uint32_t count) { return std::string(two).replace(80, 4, Le32(count)); };
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
        size_t triangles;
        std::string shown;
        std::string warning;
    } cases[] = {
        {"count 0", counting(0), true, 2, "", "The header counts 0 facets, the file holds 2"},
        // Far above what the file holds: no allocation follows the count.
        {"count 0x80000001", counting(0x80000001u), true, 2, "",
         "The header counts 2147483649 facets, the file holds 2"},
        {"count below the records", counting(1), false, 0, "Uncorrect file size!\n", ""},
        {"cut inside a record", two.substr(0, two.size() - 20), false, 0, "Unexpected end of file!\n", ""},
        {"cut inside the attribute bytes", two.substr(0, two.size() - 1), false, 0, "Unexpected end of file!\n", ""},
        {"count 0, cut", counting(0).substr(0, two.size() - 1), false, 0, "Unexpected end of file!\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StlBinaryReader reader;
        EXPECT_EQ(reader.Load(WriteFile("c.stl", c.bytes)), c.loads);
        EXPECT_EQ(Shown(), c.shown);
        const std::string info = reader.InfoText() ? reader.InfoText() : "";
        if (!c.loads) {
            EXPECT_TRUE(reader.model.Objects().IsEmpty());
            EXPECT_EQ(reader.buffer, nullptr);
            // Refused from the size, before the records are described or read.
            EXPECT_EQ(info.find("Number of facets"), std::string::npos) << info;
            continue;
        }
        const ModelObject* object = OnlyObject(reader.model);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(TriangleCorners(*object).size(), c.triangles);
        EXPECT_NE(info.find("Number of facets in file: 2\r\n"), std::string::npos) << info;
        EXPECT_NE(info.find("\r\n" + c.warning + "\r\n"), std::string::npos) << info;
    }
}

TEST_F(StlReaders, TextKeywordsAreTheirFirstSixCharacters)
{
    // "vertex" on the first line is the comment; "vertexes" and "normals"
    // count; "facet", "loop", names and the rest are skipped.
    const std::string path = WriteFile("k.stl",
        "solid vertex 9 9 9\n"
        "facet normals 0 0 1\n outer loop\n"
        "  vertexes 0 0 0\n  vertex\t1 0 0\r\n  vertexXYZ 0 1 0\n"
        " endloop\nendfacet\nendsolid name\n");
    StlTextReader reader;
    ASSERT_TRUE(reader.Load(path));
    EXPECT_EQ(Shown(), "");
    const ModelObject* object = OnlyObject(reader.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertexCount, 3);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}}));
    EXPECT_EQ(object->material, 0);
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: STL ASCII\r\nComments: solid vertex 9 9 9\r\n"), std::string::npos) << info;
}

TEST_F(StlReaders, TextNumberAfterAKeywordMustBeThere)
{
    // "normals" is a keyword, so the word after it must be a number; the
    // failed load leaves no model.
    for (const char* text : {"solid\nfacet normals x 0 0\n", "solid\nvertex 1 2 x\n", "solid\nvertex 1 2"}) {
        SCOPED_TRACE(text);
        StlTextReader reader;
        EXPECT_FALSE(reader.Load(WriteFile("bad.stl", text)));
        EXPECT_EQ(Shown(), "Can not read floating point value!\n");
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_EQ(reader.model.materialCount, 0);
    }
}

TEST_F(StlReaders, EmptyTextInputsGiveAnEmptyModel)
{
    for (const char* text : {"", "solid x", "solid x\nendsolid x\n"}) {
        SCOPED_TRACE(text);
        StlTextReader reader;
        EXPECT_TRUE(reader.Load(WriteFile("e.stl", text)));
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_EQ(reader.model.materialCount, 1);
    }
    EXPECT_EQ(Shown(), "");
}

TEST_F(StlReaders, WeldedAwayFacetIsDroppedAndIdenticalFacetsAreKept)
{
    const std::string facet = "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n";
    // Two corners within the weld distance of each other.
    const std::string sliver =
        "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 1.0000001 0 0 endloop endfacet\n";
    StlTextReader text;
    ASSERT_TRUE(text.Load(WriteFile("t.stl", "solid t\n" + facet + sliver + facet)));
    const ModelObject* object = OnlyObject(text.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertexCount, 3);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}, {0, 1, 2}}));

    const Facet same = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    const Facet flat = {0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    StlBinaryReader binary;
    ASSERT_TRUE(binary.Load(WriteFile("b.stl", BinaryStl("b", {same, flat, same}))));
    object = OnlyObject(binary.model);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->vertexCount, 3);
    EXPECT_EQ(TriangleCorners(*object), (std::vector<Corners>{{0, 1, 2}, {0, 1, 2}}));
}

}  // namespace
