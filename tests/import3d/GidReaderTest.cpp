// The GiD mesh reader on small hand-made files: the header forms it takes
// and refuses, elements of one to six nodes, nodes counted by their place
// in their own block, and lines read within themselves (blank, short and
// indented ones).
#include "import3d/GidReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelTestSupport.h"
#include "model/WorkScope.h"

namespace {

using modeltest::Corners;
using modeltest::TriangleCorners;

std::vector<const ModelObject*> ObjectsOf(const PolygonData& model)
{
    std::vector<const ModelObject*> objects;
    for (const ModelObject& object : model.Objects())
        objects.push_back(&object);
    return objects;
}

// A unit square's corners and one element of the given nodes.
std::string SquareBlock(const std::string& header, const std::string& element)
{
    return header + "\nCoordinates\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\nEnd Coordinates\n\nElements\n" + element +
           "\nEnd Elements\n";
}

class GidReaders : public harness::SandboxFilesTest {
protected:
    std::string Write(const std::string& bytes) { return WriteFile("m.gid", bytes); }
};

TEST_F(GidReaders, HeaderFormsTakenAndRefused)
{
    const std::string word300(300, 'W');
    const struct {
        std::string header;
        int triangles;  // -1: the load fails
    } cases[] = {
        {"MESH dimension 3 ElemType Triangle Nnode 3", 1},
        {"mesh Part1 DIMENSION = 3 elemtype Triangle nnode = 3", 1},
        {"MESH dimension = 2 ElemType Triangle Nnode 3", 1},
        {"MESH dimension 3 ElemType Quadrilateral Nnode = 4", 2},
        {"MESH Part1 dimension = 3 ElemType Tetrahedra Nnode = 4", 2},
        // A 300-character mesh name is one word; the line's tail past 511 characters is never seen.
        {"MESH " + word300 + " dimension 3 ElemType Triangle Nnode 3 " + std::string(400, 'x'), 1},
        {"MESH two words dimension 3 ElemType Triangle Nnode 3", -1},
        {"MESH dimension 1 ElemType Point Nnode 1", -1},
        {"MESH dimension 3 ElemType Hexahedra Nnode 8", -1},
        {"MESH dimension 3 ElemType Triangle Nnode 0", -1},
        {"MESH dimension 3 ElemType Triangle Nodes 3", -1},
        {"MESH dimension" + word300 + " 3 ElemType Triangle Nnode 3", -1},
        {"MESH dimension 3 ElemType Triangle", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.substr(0, 60));
        GidReader reader;
        const bool loaded = reader.Load(Write(SquareBlock(c.header, "1 1 2 3 4")));
        // Refused headers are silent.
        EXPECT_EQ(Shown(), "");
        if (c.triangles < 0) {
            EXPECT_FALSE(loaded);
            EXPECT_TRUE(reader.model.Objects().IsEmpty());
            continue;
        }
        ASSERT_TRUE(loaded);
        const std::vector<const ModelObject*> objects = ObjectsOf(reader.model);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->vertexCount, 4);
        EXPECT_EQ(objects[0]->triangleCount, c.triangles);
        EXPECT_NE(std::string(reader.InfoText()).find("\r\n\r\nFormat: GiD mesh\r\n\r\n\r\n Polygonal data sizes:"),
                  std::string::npos)
            << reader.InfoText();
    }
}

// The header as the scanner forms read it: the first form that yields all
// six values decides. The reference the direct parse must agree with.
std::optional<MeshHeader> ScannedMeshHeader(const std::string& upperLine)
{
    static constexpr std::array<const char*, 8> forms = {
        "%255s %255s = %d %255s %*s %255s = %d",     "%255s %255s = %d %255s %*s %255s %d",
        "%255s %255s %d %255s %*s %255s = %d",       "%255s %255s %d %255s %*s %255s %d",
        "%255s %*s %255s = %d %255s %*s %255s = %d", "%255s %*s %255s = %d %255s %*s %255s %d",
        "%255s %*s %255s %d %255s %*s %255s = %d",   "%255s %*s %255s %d %255s %*s %255s %d",
    };
    char words[4][256];
    MeshHeader header;
    for (const char* form : forms) {
        if (std::sscanf(upperLine.c_str(), form, words[0], words[1], &header.dimension, words[2], words[3],
                        &header.nodesPerElement) != 6)
            continue;
        if (std::strcmp(words[0], "MESH") != 0 || std::strcmp(words[1], "DIMENSION") != 0 ||
            std::strcmp(words[2], "ELEMTYPE") != 0 || std::strcmp(words[3], "NNODE") != 0 ||
            (header.dimension != 2 && header.dimension != 3) || header.nodesPerElement < 1 ||
            header.nodesPerElement > 6)
            return std::nullopt;
        return header;
    }
    return std::nullopt;
}

std::string Describe(const std::optional<MeshHeader>& header)
{
    return header ? std::to_string(header->dimension) + "/" + std::to_string(header->nodesPerElement) : "none";
}

TEST(GidMeshHeader, FormsReadAsTheirValues)
{
    const std::string long255(255, 'W');
    const struct {
        std::string line;
        std::optional<MeshHeader> header;
    } cases[] = {
        {"MESH DIMENSION 3 ELEMTYPE TRIANGLE NNODE 3", MeshHeader{3, 3}},
        {"MESH PART1 DIMENSION = 2 ELEMTYPE QUADRILATERAL NNODE = 4", MeshHeader{2, 4}},
        {"MESH\tDIMENSION =3\tELEMTYPE LINEAR NNODE\t=\t+2\r", MeshHeader{3, 2}},
        {"MESH DIMENSION 2 ELEMTYPE POINT NNODE 1 TRAILING WORDS", MeshHeader{2, 1}},
        {"MESH DIMENSION 03 ELEMTYPE T NNODE 6X", MeshHeader{3, 6}},
        // A keyword glued to its "=" is another word; glued after it, the number still reads.
        {"MESH DIMENSION= 3 ELEMTYPE TRIANGLE NNODE 3", std::nullopt},
        {"MESH DIMENSION=3 ELEMTYPE TRIANGLE NNODE 3", std::nullopt},
        {"MESH DIMENSION 3 ELEMTYPE TRIANGLE NNODE =3", MeshHeader{3, 3}},
        // A keyword position past 255 characters goes on as the next word.
        {"MESH DIMENSION" + long255 + " 3 ELEMTYPE T NNODE 3", std::nullopt},
        {"MESH " + long255 + "NAME DIMENSION 3 ELEMTYPE T NNODE 3", MeshHeader{3, 3}},
        {"MESH DIMENSION -3 ELEMTYPE T NNODE 3", std::nullopt},
        {"MESH DIMENSION 3 ELEMTYPE T NNODE 7", std::nullopt},
        {"MESH DIMENSION 4294967299 ELEMTYPE T NNODE 3", std::nullopt},
        {"MESH DIMENSION 3 ELEMTYPE NNODE 3", std::nullopt},
        {"MESH DIMENSION 3 ELEMTYPE T NNODE", std::nullopt},
        {"MESHES DIMENSION 3 ELEMTYPE T NNODE 3", std::nullopt},
        {"MESH", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 70));
        EXPECT_EQ(Describe(ParseMeshHeader(c.line)), Describe(c.header));
    }
}

// Headers put together from right and wrong pieces, glued or split by every
// kind of white space, read as the scanner forms read them.
TEST(GidMeshHeader, AgreesWithTheScannerFormsOnMixedHeaders)
{
    // The usual pieces come up more often, so that many headers are taken.
    const std::vector<std::vector<std::string>> pieces = {
        {"MESH", "MESH", "MESH", "MESHX"},
        {"", "", "", "PART1", "TWO WORDS"},
        {"DIMENSION", "DIMENSION", "DIMENSION", "DIMENSION=", "DIM", std::string(256, 'D')},
        {"", "", "=", "=", "=="},
        {"3", "2", "3", "+3", "-2", "03", "3X", "X", "1", ""},
        {"ELEMTYPE", "ELEMTYPE", "ELEMTYPE", "ELEMTYPE=", ""},
        {"TRIANGLE", "TRIANGLE", "TRIANGLE", "=", ""},
        {"NNODE", "NNODE", "NNODE", "NODES", "NNODE="},
        {"", "", "=", "="},
        {"3", "6", "1", "4", "7", "0", "-1", "4 5", "+4", ""},
        {"", "", "TAIL", "= 3"},
    };
    const std::array<std::string, 8> gaps = {" ", " ", " ", " ", "\t", "  ", "\v\f ", ""};
    std::mt19937 random(50);
    const auto pick = [&random](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    int taken = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        for (const std::vector<std::string>& choices : pieces) {
            if (!line.empty())
                line += gaps[pick(gaps.size())];
            line += choices[pick(choices.size())];
        }
        const std::optional<MeshHeader> scanned = ScannedMeshHeader(line);
        taken += scanned.has_value();
        ASSERT_EQ(Describe(ParseMeshHeader(line)), Describe(scanned)) << "[" << line << "]";
    }
    // The mix holds headers taken as well as refused.
    EXPECT_GT(taken, 100);
}

TEST_F(GidReaders, RefusedHeaderInALaterBlockFailsTheLoad)
{
    GidReader reader;
    EXPECT_FALSE(reader.Load(Write(SquareBlock("MESH dimension 3 ElemType Triangle Nnode 3", "1 1 2 3") +
                                   "MESH dimension 3 ElemType Hexahedra Nnode 8\n")));
    EXPECT_EQ(Shown(), "");
}

TEST_F(GidReaders, SixNodeElementIsOneHexagon)
{
    // A regular hexagon of radius 1 in two dimensions: z is 0.
    std::string text = "MESH dimension 2 ElemType Hexagon Nnode 6\nCoordinates\n";
    for (int i = 0; i < 6; ++i)
        text += std::to_string(i + 1) + " " + std::to_string(std::cos(i * M_PI / 3)) + " " +
                std::to_string(std::sin(i * M_PI / 3)) + "\n";
    text += "End Coordinates\nElements\n1 1 2 3 4 5 6\nEnd Elements\n";
    GidReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    EXPECT_EQ(Shown(), "");
    const std::vector<const ModelObject*> objects = ObjectsOf(reader.model);
    ASSERT_EQ(objects.size(), 1u);
    const ModelObject& hexagon = *objects[0];
    ASSERT_EQ(hexagon.vertexCount, 6);
    EXPECT_EQ(hexagon.vertices[1].z, 0.0);
    ASSERT_EQ(hexagon.triangleCount, 4);
    double area = 0.0;
    for (int i = 0; i < hexagon.triangleCount; ++i) {
        const double signedArea = modeltest::SignedAreaXY(hexagon, hexagon.triangles[i]);
        EXPECT_GT(signedArea, 0.0);  // wound as the nodes are listed
        area += signedArea;
    }
    EXPECT_NEAR(area, 3.0 * std::sqrt(3.0) / 2.0, 1e-5);
}

TEST_F(GidReaders, OneAndTwoNodeElementsArePolylinesOfMaterialZero)
{
    const std::string text =
        "MESH dimension 3 ElemType Point Nnode 1\nCoordinates\n1 0 0 0\n2 5 0 0\nEnd Coordinates\n"
        "Elements\n1 2\nEnd Elements\n"
        "MESH dimension 3 ElemType Linear Nnode 2\nCoordinates\n1 0 0 0\n2 0 5 0\nEnd Coordinates\n"
        "Elements\n1 2 1\nEnd Elements\n";
    GidReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    EXPECT_EQ(Shown(), "");
    const std::vector<const ModelObject*> objects = ObjectsOf(reader.model);
    ASSERT_EQ(objects.size(), 2u);
    const std::vector<int> expected[] = {{1}, {1, 0}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const ModelObject& object = *objects[k];
        EXPECT_EQ(object.triangleCount, 0);
        ASSERT_EQ(object.lineCount, 1);
        const PolyLine& line = object.lines[0];
        EXPECT_EQ(std::vector<int>(line.points.Data(), line.points.Data() + line.pointCount), expected[k]);
        EXPECT_EQ(line.flags, 0);
        ASSERT_GE(line.lineStyle, 0);
        EXPECT_EQ(reader.model.lineStyles[line.lineStyle].material, 0);
        EXPECT_EQ(reader.model.lineStyles[line.lineStyle].width, 0.0);
    }
}

TEST_F(GidReaders, NodesCountByTheirPlaceInTheirOwnBlock)
{
    // The second block numbers its nodes on from the first: its element of
    // 4 5 6 names places its block lacks and is dropped, while 1 2 3 are
    // its own first three nodes, whatever numbers they carry.
    const std::string text =
        "MESH dimension 3 ElemType Triangle Nnode 3\nCoordinates\n1 0 0 0\n2 1 0 0\n3 0 1 0\nEnd Coordinates\n"
        "Elements\n1 1 2 3\nEnd Elements\n"
        "MESH dimension 3 ElemType Triangle Nnode 3\nCoordinates\n6 0 0 7\n4 1 0 7\n5 0 1 7\nEnd Coordinates\n"
        "Elements\n2 4 5 6\n3 1 2 3\nEnd Elements\n";
    GidReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    const std::vector<const ModelObject*> objects = ObjectsOf(reader.model);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(TriangleCorners(*objects[0]), (std::vector<Corners>{{0, 1, 2}}));
    const ModelObject& second = *objects[1];
    EXPECT_EQ(TriangleCorners(second), (std::vector<Corners>{{0, 1, 2}}));
    EXPECT_EQ(second.vertices[0].x, 0.0);
    EXPECT_EQ(second.vertices[1].x, 1.0);
    EXPECT_EQ(second.vertices[0].z, 7.0);
}

TEST_F(GidReaders, EachLineIsReadWithinItself)
{
    // Blank lines add nothing; a node without its coordinates and an
    // element with too few nodes are reported and add nothing, and take no
    // numbers from the line after them. With CR LF breaks too.
    const std::string text =
        "MESH dimension 3 ElemType Triangle Nnode 3\r\nCoordinates\r\n"
        "1 0 0 0\r\n\r\n   \t\r\n2 1 0 0\r\n9 5\r\n3 0 1 0\r\n\r\n4 1 1 0\r\nEnd Coordinates\r\n"
        "Elements\r\n\r\n1 1 2\r\n2 2 4 3\r\n3 1 2 3\r\nEnd Elements\r\n";
    GidReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    EXPECT_EQ(Shown(), "Can not read floating point value!\nCan not read integer value!\n");
    const std::vector<const ModelObject*> objects = ObjectsOf(reader.model);
    ASSERT_EQ(objects.size(), 1u);
    const ModelObject& object = *objects[0];
    ASSERT_EQ(object.vertexCount, 4);
    EXPECT_EQ(object.vertices[3].x, 1.0);
    EXPECT_EQ(object.vertices[3].y, 1.0);
    EXPECT_EQ(TriangleCorners(object), (std::vector<Corners>{{1, 3, 2}, {0, 1, 2}}));
}

TEST_F(GidReaders, EveryBlockReadByItsOwnHeaderWhenHeadersRepeat)
{
    // Repeated, changed and differently cased headers in a row: each block
    // takes its own dimension and node count. A node line longer than the
    // line copy holds its numbers past the copy's end.
    const std::string tri3 = "MESH dimension 3 ElemType Triangle Nnode 3\n";
    const std::string nodes = "Coordinates\n1 0 0 5\n2 1 0 5\n3 1 1 5\n4 0 1 5\nEnd Coordinates\n";
    const std::string longNode = "Coordinates\n1" + std::string(600, ' ') + "0 0 5\n2 1 0 5\n3 1 1 5\nEnd Coordinates\n";
    const std::string elements = "Elements\n1 1 2 3 4\nEnd Elements\n";
    const std::string text = tri3 + nodes + elements + tri3 + longNode + elements +
                             "mesh dimension 2 ElemType Triangle Nnode 3\n" + nodes + elements +
                             "Mesh dimension 3 ElemType Quadrilateral Nnode 4\n" + nodes + elements + tri3 + nodes +
                             elements;
    GidReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    const std::vector<const ModelObject*> objects = ObjectsOf(reader.model);
    ASSERT_EQ(objects.size(), 5u);
    const struct {
        int vertexCount;
        int triangleCount;
        double z;
    } expected[] = {{4, 1, 5.0}, {3, 1, 5.0}, {4, 1, 0.0}, {4, 2, 5.0}, {4, 1, 5.0}};
    for (size_t k = 0; k < objects.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(objects[k]->vertexCount, expected[k].vertexCount);
        EXPECT_EQ(objects[k]->triangleCount, expected[k].triangleCount);
        EXPECT_EQ(objects[k]->vertices[0].z, expected[k].z);
    }
}

TEST_F(GidReaders, IndentedKeywordsAreNotKeywords)
{
    // Leading blanks before the first line are skipped; an indented "End
    // Coordinates" is a node line that does not read, so the block goes on
    // and the element after the "Elements" keyword becomes a fourth node.
    const std::string text =
        "  \n  MESH dimension 3 ElemType Triangle Nnode 3\nCoordinates\n1 0 0 0\n2 1 0 0\n3 0 1 0\n"
        "  End Coordinates\nElements\n1 1 2 3\nEnd Elements\n";
    GidReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    EXPECT_EQ(Shown(), "Can not read integer value!\n");
    const std::vector<const ModelObject*> objects = ObjectsOf(reader.model);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->vertexCount, 4);
    EXPECT_EQ(objects[0]->triangleCount, 0);
    EXPECT_EQ(objects[0]->vertices[3].z, 3.0);
}

TEST_F(GidReaders, ManyBlocksCostLinearWork)
{
    const int blocks = 20000;
    std::string text;
    for (int i = 0; i < blocks; ++i)
        text += "MESH dimension 3 ElemType Triangle Nnode 3\nCoordinates\n1 0 0 0\n2 1 0 0\n3 0 1 " +
                std::to_string(i) + "\nEnd Coordinates\nElements\n1 1 2 3\nEnd Elements\n";
    GidReader reader;
    const modeltest::WorkScope work;
    ASSERT_TRUE(reader.Load(Write(text)));
    EXPECT_EQ(ObjectsOf(reader.model).size(), static_cast<size_t>(blocks));
    // The normal bins are emptied once, then only where the last block filled them.
    EXPECT_LT(work.Steps(), 64800 + 100 * blocks);
}

}  // namespace
