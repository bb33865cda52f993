// The VRML reader through the built program: the cube and the ball as
// admesh, gmsh and meshlab write them, judged by admesh and assimp; gmsh's
// quad mesh; Coin's scenes of DEF/USE and PROTOs against the triangles Coin
// itself makes of them (tools/coin-triangles.py); broken and hostile files
// with their messages, statuses and no output, and odd ones that convert.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace {

using harness::HasLine;
using harness::Lines;
using harness::LinesStarting;

using modeltest::CoinTriangles;
using modeltest::Near;
using modeltest::NumberAfter;
using modeltest::ObjVertices;
using modeltest::Point;
using modeltest::PointSetDifference;
using modeltest::StlTriangles;
using modeltest::Triangle;

// Whether the corners of one triangle are those of the other, in any order.
bool SameCorners(const Triangle& a, Triangle b, double tolerance)
{
    std::sort(b.begin(), b.end());
    do {
        if (Near(a[0], b[0], tolerance) && Near(a[1], b[1], tolerance) && Near(a[2], b[2], tolerance))
            return true;
    } while (std::next_permutation(b.begin(), b.end()));
    return false;
}

// Triangles as corner sets.
std::string TriangleSetDifference(const std::vector<Triangle>& got, const std::vector<Triangle>& expected,
                                  double tolerance)
{
    return modeltest::SetDifference(
        got, expected, [&](const Triangle& a, const Triangle& b) { return SameCorners(a, b, tolerance); });
}

double Area(const Triangle& t)
{
    const Point u{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const Point v{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    const Point c{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

const std::string V2 = "#VRML V2.0 utf8\n";

// A VRML 2.0 shape of one triangle, at height z.
std::string TriangleShape(int z = 0)
{
    const std::string h = std::to_string(z);
    return "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 " + h + ", 1 0 " + h + ", 0 1 " + h +
           " ] } coordIndex [ 0 1 2 -1 ] } }\n";
}

const char* const JOINT = "PROTO Joint [ field SFVec3f t 0 0 0 field MFNode kids [ ] ] "
                          "{ Transform { translation IS t children IS kids } }\n";

}  // namespace

TEST_F(ModelImport, VrmlCubesOfOutsideWritersStaySolid)
{
    for (const char* file : {"a.wrl", "g.wrl", "m.wrl"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(CoinTriangles(*box_, file).size(), 12u);
        harness::ExpectCleanConversion(*box_, {file, "o.stl,stlb"});
        const std::string admesh = box_->ShellOutput("admesh o.stl 2>&1");
        EXPECT_EQ(NumberAfter(admesh, "Number of facets"), 12) << admesh;
        EXPECT_NE(admesh.find("Volume   :  1.000000"), std::string::npos) << admesh;
        EXPECT_EQ(NumberAfter(box_->ShellOutput("assimp info o.stl 2>&1"), "\nFaces"), 12);
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, VrmlBallsKeepEveryFacetInItsPlace)
{
    const std::vector<Triangle> ball = StlTriangles(box_->Read("ball.stl"));
    ASSERT_EQ(ball.size(), 572u);
    for (const char* file : {"ab.wrl", "gb.wrl", "mb.wrl"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(CoinTriangles(*box_, file).size(), 572u);
        harness::ExpectCleanConversion(*box_, {file, "o.stl,stlt"});
        EXPECT_EQ(TriangleSetDifference(StlTriangles(box_->Read("o.stl")), ball, 1e-5), "");
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, VrmlGmshQuadMeshGivesItsFacesAndNotItsLines)
{
    ASSERT_EQ(CoinTriangles(*box_, "q.wrl").size(), 32u);
    harness::ExpectCleanConversion(*box_, {"q.wrl", "o.stl,stlt"});
    const std::vector<Triangle> triangles = StlTriangles(box_->Read("o.stl"));
    EXPECT_EQ(triangles.size(), 32u);
    // Whichever diagonal splits each quad, the unit square is covered once.
    double area = 0;
    for (const Triangle& t : triangles)
        area += Area(t);
    EXPECT_NEAR(area, 1.0, 1e-9);
}

TEST_F(ModelImport, VrmlDefUseQuadIsPlacedByEachTransform)
{
    const std::vector<Triangle> coin = CoinTriangles(*box_, "dq.wrl");
    ASSERT_EQ(coin.size(), 6u);
    harness::ExpectCleanConversion(*box_, {"dq.wrl", "o.obj,obj"});
    const std::vector<std::string> lines = Lines(box_->Read("o.obj"));
    // A face group is a "g" line (CR LF ended) with faces after it.
    int groups = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == "g\r" && lines[i + 1].rfind("f ", 0) == 0)
            ++groups;
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(LinesStarting(lines, "f ").size(), 6u);
    const std::vector<Point> got = ObjVertices(box_->Read("o.obj"));
    EXPECT_EQ(got.size(), 12u);

    // Coin's corners, each point once: the quad at x 0, 3 and 6, 1, 4 and 7 high.
    const std::vector<Point> expected = modeltest::DistinctCorners(coin, 1e-9);
    EXPECT_EQ(PointSetDifference(got, expected, 1e-4), "");
    EXPECT_EQ(PointSetDifference(expected,
                                 {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 4, 0},
                                  {3, 4, 0}, {6, 0, 0}, {7, 0, 0}, {7, 7, 0}, {6, 7, 0}},
                                 1e-9),
              "");
}

TEST_F(ModelImport, VrmlPrototypeInstancesGiveCoinsTriangles)
{
    const struct {
        const char* file;
        std::vector<Triangle> coin;
    } cases[] = {
        // Tri { }, Tri { s 2 2 2 } moved by 5 in x, Tri { pts [...] }.
        {"tri.wrl", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{5, 0, 0}, {7, 0, 0}, {5, 2, 0}}},
                     {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}}}},
        // The same with SFFloat and MFFloat fields ahead of the others.
        {"trif.wrl", {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{5, 0, 0}, {7, 0, 0}, {5, 2, 0}}},
                      {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}}}},
        // A Joint at x 1 holding a triangle, a Joint at y 2 and a triangle after it.
        {"joint.wrl", {{{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}}, {{{1, 2, 1}, {2, 2, 1}, {1, 3, 1}}},
                       {{{1, 0, 2}, {3, 0, 2}, {1, 2, 2}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<Triangle> coin = CoinTriangles(*box_, c.file);
        ASSERT_EQ(TriangleSetDifference(coin, c.coin, 1e-9), "");
        harness::ExpectCleanConversion(*box_, {c.file, "o.stl,stlt"});
        EXPECT_EQ(TriangleSetDifference(StlTriangles(box_->Read("o.stl")), coin, 1e-4), "");
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, VrmlModelReachesTheViewWithItsFormat)
{
    // admesh and meshlab write a Material, gmsh none.
    const struct {
        const char* file;
        const char* format;
        const char* object;
    } cases[] = {
        {"a.wrl", "Format: VRML V1.0 ascii\\r\\n", "object 0: material 1 "},
        {"g.wrl", "Format: VRML V1.0 ascii\\r\\n", "object 0: material 0 "},
        {"m.wrl", "Format: VRML V2.0 utf8\\r\\n", "object 0: material 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = Lines(r.out);
        const std::vector<std::string> objects = LinesStarting(lines, "object ");
        ASSERT_EQ(objects.size(), 1u) << r.out;
        EXPECT_EQ(objects[0].rfind(c.object, 0), 0u) << objects[0];
        EXPECT_NE(objects[0].find(" vertices 8 "), std::string::npos) << objects[0];
        EXPECT_NE(objects[0].find(" triangles 12 "), std::string::npos) << objects[0];
        EXPECT_TRUE(HasLine(lines, c.format)) << r.out;
        EXPECT_TRUE(HasLine(lines, " Polygonal data sizes:\\r\\n")) << r.out;
    }
}

TEST_F(ModelImport, VrmlInputsThatFailGiveOneMessageAndNoOutput)
{
    // Each bad value follows a whole shape: the parse error empties the model.
    const std::string before = V2 + TriangleShape();
    box_->Write("empty.wrl", "");
    box_->Write("noHash.wrl", "VRML V2.0 utf8\n" + TriangleShape());
    box_->Write("header.wrl", V2);
    box_->Write("point.wrl", before + "Coordinate { point [ 1 2 x ] }\n");
    box_->Write("index.wrl", before + "IndexedFaceSet { coordIndex [ 0 1 y ] }\n");
    box_->Write("solid.wrl", before + "IndexedFaceSet { solid maybe }\n");
    box_->Write("pixel.wrl", before + "PixelTexture { image 2 1 1 0xFF zz }\n");
    // 10^10 pixels claimed at the end of the data: refused before any is read.
    box_->Write("image.wrl", before + "PixelTexture { image 100000 100000 3");
    box_->Write("deep.wrl", V2 + harness::Repeat("Group { children [ ", 100000) + TriangleShape());
    box_->Write("deep1.wrl", "#VRML V1.0 ascii\n" + harness::Repeat("Separator { ", 100000) + "Cube { }\n");
    // 2^60 applications of one triangle, of an empty group and of a line.
    auto doubled = [](const std::string& leaf) {
        std::string text = V2 + "DEF L0 " + leaf;
        for (int n = 1; n <= 60; ++n)
            text += "DEF L" + std::to_string(n) + " Group { children [ USE L" + std::to_string(n - 1) + " USE L" +
                    std::to_string(n - 1) + " ] }\n";
        return text;
    };
    box_->Write("doubled.wrl", doubled(TriangleShape()));
    box_->Write("doubledGroups.wrl", doubled("Group { }\n"));
    box_->Write("doubledLines.wrl", doubled("Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, "
                                            "1 0 0 ] } coordIndex [ 0 1 ] } }\n"));
    // Each level a top-level statement, so only the application nests deep.
    std::string chained = V2 + "DEF C0 " + TriangleShape();
    for (int n = 1; n <= 100000; ++n)
        chained += "DEF C" + std::to_string(n) + " Group { children [ USE C" + std::to_string(n - 1) + " ] }\n";
    box_->Write("chained.wrl", chained);

    const std::string notVrml = "It is not VRML file!\n";
    const std::string tooDeep = "File nesting is too deep!\n";
    harness::ExpectRuns(*box_,
                        {
                            {{"empty.wrl,vrml", "o.stl,stlb"}, notVrml, 1},
                            {{"noHash.wrl,vrml", "o.stl,stlb"}, notVrml, 1},
                            {{"header.wrl", "o.stl,stlb"}, "No drawing to export.\n", 1},
                            {{"point.wrl", "o.stl,stlb"}, "Can not read floating point value!\n", 1},
                            {{"index.wrl", "o.stl,stlb"}, "Can not read integer value!\n", 1},
                            {{"solid.wrl", "o.stl,stlb"}, "Can not read boolean value!\n", 1},
                            {{"pixel.wrl", "o.stl,stlb"}, "Can not read hexadecimal value!\n", 1},
                            {{"image.wrl", "o.stl,stlb"}, "Can not read hexadecimal value!\n", 1},
                            // Nesting past its limit says so, not that memory ran out.
                            {{"deep.wrl", "o.stl,stlb"}, tooDeep, 1},
                            {{"deep1.wrl", "o.stl,stlb"}, tooDeep, 1},
                            {{"doubled.wrl", "o.stl,stlb"}, NO_MEMORY, 1},
                            {{"doubledGroups.wrl", "o.stl,stlb"}, NO_MEMORY, 1},
                            {{"doubledLines.wrl", "o.dxf,dxf"}, NO_MEMORY, 1},
                            {{"chained.wrl", "o.stl,stlb"}, NO_MEMORY, 1},
                            {{"nosuch.wrl,vrml", "o.stl,stlb"}, "Error opening file nosuch.wrl\n", 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelImport, VrmlOddInputsConvertWhatTheyHold)
{
    const std::string t = TriangleShape();
    const std::string u = TriangleShape(1);
    std::string doubled = V2 + "DEF L0 " + t;
    for (int n = 1; n <= 10; ++n)
        doubled += "DEF L" + std::to_string(n) + " Group { children [ USE L" + std::to_string(n - 1) + " USE L" +
                   std::to_string(n - 1) + " ] }\n";
    const struct {
        const char* file;
        std::string text;
        size_t triangles;
    } cases[] = {
        // Closers and openers where no statement is: each dropped in turn.
        {"junk.wrl", V2 + t + harness::Repeat("}]{[", 100000) + u, 2},
        // A "}" ends the list and is left for the Group.
        {"list.wrl", V2 + "Group { children [ " + t + "}\n" + u, 2},
        {"protoBracket.wrl", V2 + "PROTO P [ ] { " + t + " ] }\nP { }\n", 1},
        // Only the body's first node is applied.
        {"protoFirst.wrl", V2 + "PROTO P [ ] { " + t + u + "}\nP { }\n", 1},
        {"cutString.wrl", V2 + t + "Text { string \"abc", 1},
        {"cutList.wrl", V2 + t + "Coordinate { point [ 1 2 3, ", 1},
        {"cutBody.wrl", V2 + t + "Group { children [ Shape { geometry IndexedFaceSet {", 1},
        {"cutComment.wrl", V2 + t + "# the end", 1},
        // A node used inside itself, plain and as a PROTO instance.
        {"selfUse.wrl", V2 + "DEF A Transform { children [ " + t + " USE A ] }\n", 1},
        {"selfJoint.wrl", V2 + JOINT + "DEF X Joint { kids [ " + t + " USE X ] }\n", 1},
        // A root returned twice is applied once; roots L0 to L10 hold 2^11 - 1 uses of one triangle.
        {"twice.wrl", V2 + "DEF A " + t + "USE A\n", 1},
        {"doubled10.wrl", doubled, 2047},
        // Points beyond the list read the origin; other negatives separate faces.
        {"extremes.wrl",
         V2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 0 0, 0 1 0, 0 0 1 ] } "
              "coordIndex [ 0 1 2147483647 -1 -2147483648 0 1 2 ] } }\n",
         2},
        {"nested.wrl", V2 + harness::Repeat("Group { children [ ", 400) + t + harness::Repeat("] } ", 400), 1},
        // Keyword values end at a name delimiter: the "}" closes the binding.
        {"keyword.wrl",
         "#VRML V1.0 ascii\nSeparator { MaterialBinding { value PER_VERTEX} Coordinate3 { point [ 0 0 0, 1 0 0, "
         "0 1 0 ] } IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }\n",
         1},
        // Unknown fields skip one whole value each, never the node's "}".
        {"unknownNumbers.wrl",
         V2 + "Shape { geometry IndexedFaceSet { foo 1 2 3 coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
              "coordIndex [ 0 1 2 -1 ] } foo 1 2 }\n" +
             u,
         2},
        {"unknownNodes.wrl",
         V2 + "Shape { bar Color { color [ 1 0 0 ] } baz DEF C Color { } qux USE C geometry IndexedFaceSet "
              "{ coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n",
         1},
        // Skipped bodies pass over escaped quotes and comments.
        {"escape.wrl", V2 + "Text { string \"a\\\"}\" }\n" + t, 1},
        {"comment.wrl", V2 + "Text { # } \"\n string \"x\" }\n" + t, 1},
        // IS outside a PROTO links nothing and leaves the field as it was.
        {"looseIs.wrl",
         V2 + "Shape { geometry IndexedFaceSet { creaseAngle IS a solid IS b coord Coordinate { point [ 0 0 0, "
              "1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } }\n",
         1},
        {"routes.wrl", V2 + "ROUTE a.b TO c.d\n" + t + "EXTERNPROTO Foo [ field SFFloat x ] \"urn:foo\"\nFoo { x 1 }\n",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        box_->Write(c.file, c.text);
        harness::ExpectCleanConversion(*box_, {c.file, "o.stl,stlt"});
        EXPECT_EQ(StlTriangles(box_->Read("o.stl")).size(), c.triangles);
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, VrmlSharedShapeTakesEachTransform)
{
    const harness::RunResult r = harness::RunModelDump(*box_, "hquad.wrl");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = harness::Lines(r.out);
    EXPECT_TRUE(harness::HasLine(lines, "model: objects 2 materials 1 styles 0")) << r.out;
    EXPECT_TRUE(harness::HasLine(lines, "transform 0: t 3 0 0 x 1 0 0 y 0 1 0 z 0 0 1")) << r.out;
    EXPECT_TRUE(harness::HasLine(lines, "transform 1: t 0 5 0 x 1 0 0 y 0 4 0 z 0 0 1")) << r.out;
    EXPECT_TRUE(harness::HasLine(lines, "Format: VRML V2.0 utf8\\r\\n")) << r.out;
}
