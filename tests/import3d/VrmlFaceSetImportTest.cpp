// VRML face and line sets through the built program: gmsh's unit square
// with its edges as line sets, written as DXF and counted by ezdxf; Coin's
// coloured face sets, whose triangle colours Coin itself reports, against
// what the view got.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::Lines;

// Coin's judge: each triangle's corner diffuse colours, one triangle a line.
const char* const COIN_COLOURS = R"PY(import sys
from pivy import coin
coin.SoDB.init()
source = coin.SoInput()
if not source.openFile(sys.argv[1]):
    sys.exit(1)
root = coin.SoDB.readAll(source)
root.ref()
def triangle(_, action, *corners):
    print(" | ".join("%g %g %g" % tuple(action.getMaterial(v.getMaterialIndex())[1].getValue()) for v in corners))
action = coin.SoCallbackAction()
action.addTriangleCallback(coin.SoShape.getClassTypeId(), triangle, None)
action.apply(root)
)PY";

std::string Colour(double r, double g, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g", r, g, b);
    return text;
}

// One triangle's corner colours, in a fixed order.
std::string SortedCorners(std::vector<std::string> corners)
{
    std::sort(corners.begin(), corners.end());
    std::string text;
    for (const std::string& c : corners)
        text += (text.empty() ? "" : " | ") + c;
    return text;
}

// Each triangle's corner colours from a model dump: the triangle's
// material, else its corners' vertex materials, else the object's.
std::vector<std::string> DumpedTriangleColours(const modeltest::Dumped& dump)
{
    const auto colour = [&](int m) {
        if (m < 0 || m >= static_cast<int>(dump.materials.size()))
            return "none " + std::to_string(m);
        const modeltest::Point& c = dump.materials[static_cast<size_t>(m)].diffuse;
        return Colour(c[0], c[1], c[2]);
    };
    std::vector<std::string> triangles;
    for (const modeltest::DumpedObject& object : dump.objects)
        for (const modeltest::DumpedTriangle& t : object.triangles) {
            std::vector<std::string> corners;
            for (int vertex : t.vertices) {
                const bool listed = vertex >= 0 && vertex < static_cast<int>(object.vertexMaterials.size());
                const int own = listed ? object.vertexMaterials[static_cast<size_t>(vertex)] : -1;
                corners.push_back(colour(t.material >= 0 ? t.material : own >= 0 ? own : object.material));
            }
            triangles.push_back(SortedCorners(corners));
        }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

std::vector<std::string> CoinTriangleColours(const harness::Sandbox& box, const std::string& file)
{
    box.Write("coin-colours.py", COIN_COLOURS);
    int status = 0;
    const std::string text = box.ShellOutput("/usr/bin/python3 coin-colours.py " + file + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> triangles;
    for (const std::string& line : Lines(text)) {
        std::vector<std::string> corners;
        std::istringstream in(line);
        std::string corner, word;
        while (in >> word) {
            if (word == "|") {
                corners.push_back(corner);
                corner.clear();
            } else {
                corner += (corner.empty() ? "" : " ") + word;
            }
        }
        if (!corner.empty())
            corners.push_back(corner);
        triangles.push_back(SortedCorners(corners));
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += item + "\n";
    return text;
}

}  // namespace

TEST_F(ModelImport, VrmlGmshSquareWritesItsFacesAndItsEdgeLines)
{
    // 16 quads as 32 triangles, and four edges of four segments each.
    harness::ExpectCleanConversion(*box_, {"q.wrl", "o.dxf,dxf"});
    int status = 0;
    const std::string counts = box_->ShellOutput(
        "/usr/bin/python3 -c 'import ezdxf, collections; d = ezdxf.readfile(\"o.dxf\");"
        " c = collections.Counter(e.dxftype() for e in d.modelspace()); print(c[\"3DFACE\"], c[\"LINE\"])'",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(counts, "32 16\n");
}

TEST_F(ModelImport, VrmlCoinColouredFacesKeepCoinsColours)
{
    const std::vector<std::string> coin = CoinTriangleColours(*box_, "colors.wrl");
    // The quad and the triangle per face, then two triangles coloured per corner.
    ASSERT_EQ(Joined(coin), "0 0 1 | 0 0 1 | 0 0 1\n"
                            "0 0 1 | 0 0 1 | 0 0 1\n"
                            "0 1 0 | 0 1 1 | 0 1 1\n"
                            "0 1 0 | 0 1 1 | 1 1 0\n"
                            "1 0 0 | 1 0 0 | 1 0 0\n");
    const harness::RunResult r = harness::RunModelDump(*box_, "colors.wrl");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Joined(DumpedTriangleColours(modeltest::ParseDump(r.out))), Joined(coin)) << r.out;
    // Grey and the five distinct colours, each once.
    EXPECT_TRUE(harness::HasLine(Lines(r.out), "model: objects 3 materials 6 styles 0")) << r.out;
}
