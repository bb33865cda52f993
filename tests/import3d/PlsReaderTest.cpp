// The PLS reader on small hand-made files: nodes placed by their numbers,
// the triangles the model drops, and the headers and numbers that end the
// load, silently or with the scanner's message.
#include "import3d/PlsReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelTestSupport.h"

namespace {

using modeltest::Corners;
using modeltest::TriangleCorners;

class PlsReaders : public harness::SandboxFilesTest {
protected:
    std::string Write(const std::string& bytes) { return WriteFile("m.pls", bytes); }
};

TEST_F(PlsReaders, NodesArePlacedByTheirNumbers)
{
    // Listed 3, 1, 3 again (which replaces the first), then 2; node 4 is in
    // no record and stays at the origin.
    const std::string text =
        "2 4 0 0 0 0\n"
        "3 0 9 0\n1 1 0 0\n3 0 1 0\n2 1,+1 0\n"
        "1 1 2 3 0 0\n2 1 3 4 0 0\n";
    PlsReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    EXPECT_EQ(Shown(), "");
    int count = 0;
    for (const ModelObject& object : reader.model.Objects()) {
        ++count;
        ASSERT_EQ(object.vertexCount, 4);
        const double expected[4][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(object.vertices[i].x, expected[i][0]) << i;
            EXPECT_EQ(object.vertices[i].y, expected[i][1]) << i;
            EXPECT_EQ(object.vertices[i].z, expected[i][2]) << i;
        }
        EXPECT_EQ(TriangleCorners(object), (std::vector<Corners>{{0, 1, 2}, {0, 2, 3}}));
    }
    EXPECT_EQ(count, 1);
    EXPECT_NE(std::string(reader.InfoText()).find("\r\n\r\nFormat: PLS\r\n\r\n\r\n Polygonal data sizes:"), std::string::npos)
        << reader.InfoText();
}

TEST_F(PlsReaders, WeldedTriangleIsDroppedAndTheLoadGoesOn)
{
    // Nodes 3 and 4 lie within the weld distance.
    const std::string text =
        "2 4 0 0 0 0\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 1.0000001 0\n"
        "1 1 3 4 0 0\n2 1 2 4 0 0\n";
    PlsReader reader;
    ASSERT_TRUE(reader.Load(Write(text)));
    EXPECT_EQ(Shown(), "");
    ASSERT_FALSE(reader.model.Objects().IsEmpty());
    const ModelObject& object = *reader.model.Objects().begin();
    EXPECT_EQ(object.vertexCount, 3);
    EXPECT_EQ(TriangleCorners(object), (std::vector<Corners>{{0, 1, 2}}));
}

TEST_F(PlsReaders, LoadsThatFail)
{
    const std::string nodes = "1 0 0 0\n2 1 0 0\n3 0 1 0\n";
    const struct {
        const char* what;
        std::string text;
        const char* shown;
    } cases[] = {
        {"no triangles", "0 3 0 0 0 0\n" + nodes, ""},
        {"no nodes", "1 0 0 0 0 0\n" + nodes, ""},
        {"a short header", "1 3 0 0 0\n", "Can not read integer value!\n"},
        // More nodes than seven bytes each could hold in what follows.
        {"nodes beyond the file", "1 2147483647 0 0 0 0\n" + nodes, ""},
        {"node 0", "1 3 0 0 0 0\n0 0 0 0\n2 1 0 0\n3 0 1 0\n1 1 2 3 0 0\n", ""},
        {"node 4 of 3", "1 3 0 0 0 0\n1 0 0 0\n4 1 0 0\n3 0 1 0\n1 1 2 3 0 0\n", ""},
        {"a node without z", "1 3 0 0 0 0\n1 0 0 0\n2 1 0 0\n3 0 1", "Can not read floating point value!\n"},
        {"a triangle naming node 0", "1 3 0 0 0 0\n" + nodes + "1 1 0 3 0 0\n", ""},
        {"a triangle naming node 4", "1 3 0 0 0 0\n" + nodes + "1 1 2 4 0 0\n", ""},
        {"a triangle without its last numbers", "1 3 0 0 0 0\n" + nodes + "1 1 2 3 0\n",
         "Can not read integer value!\n"},
        {"fewer triangles than counted", "5 3 0 0 0 0\n" + nodes + "1 1 2 3 0 0\n", "Can not read integer value!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlsReader reader;
        EXPECT_FALSE(reader.Load(Write(c.text)));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
    }
}

}  // namespace
