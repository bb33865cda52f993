// AC3D files through the built program: osgconv's cube, ball and textured
// quad judged by admesh, assimp and modeldump, placed objects against
// osgconv's own OBJ of them, and broken or hostile files.
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::HasLine;
using harness::Lines;
using harness::LinesStarting;

using modeltest::NumberAfter;
using modeltest::ObjVertices;
using modeltest::Point;

// Each line after refs is a vertex index and two texture coordinates. The numsurf line is left
// out, so a caller puts its own count in front and can add further surfaces.
const char* const TRIANGLE_SURFACE = "SURF 0x0\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\n";

// The text in before lands between the OBJECT line and the vertices; surfaces has to bring its own
// numsurf line. The closing "kids 0" ends the object, so a caller can append another one after it.
std::string TriangleObject(const std::string& before, const std::string& surfaces)
{
    return "OBJECT poly\n" + before + "numvert 3\n0 0 0\n1 0 0\n0 1 0\n" + surfaces + "kids 0\n";
}

}  // namespace

// The expected figures come from admesh's report on an STL of the same model, not from constants,
// so the same checks serve both the cube and the ball.
TEST_F(ModelImport, Ac3dSolidsOfOsgconvStaySolid)
{
    for (const char* model : {"cube", "ball"}) {
        SCOPED_TRACE(model);
        const std::vector<std::string> args = {std::string(model) + ".ac", "o.stl,stlb"};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        // Leaves the whole test, not just this round: without a converted file the tools below
        // have nothing to judge.
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");

        const std::string written = box_->ShellOutput("admesh o.stl 2>&1");
        const std::string source = box_->ShellOutput(std::string("admesh ") + model + ".stl 2>&1");
        const double facets = NumberAfter(source, "Number of facets");
        EXPECT_EQ(NumberAfter(written, "Number of facets"), facets) << written;
        // A reversed facet would mean that the import turned a polygon's corner order around.
        EXPECT_EQ(NumberAfter(written, "Facets reversed"), 0) << written;
        // osgconv writes six significant digits.
        EXPECT_NEAR(NumberAfter(written, "Volume"), NumberAfter(source, "Volume"), 1e-5) << written;
        // A second tool has to count the same faces. The line feed in the label ties it to the
        // start of a line, so "Faces" inside another line does not match.
        EXPECT_EQ(NumberAfter(box_->ShellOutput("assimp info o.stl 2>&1"), "\nFaces"), facets);
        // Otherwise a conversion that wrote nothing could be judged by the file of the model
        // before it.
        box_->Shell("rm -f o.stl");
    }
    // Ties the reference to a known value: a unit cube has volume 1, so a wrong source file cannot
    // pass merely by agreeing with the output.
    EXPECT_NE(box_->ShellOutput("admesh cube.stl 2>&1").find("Volume   :  1.000000"), std::string::npos);
}

// The cube's six square faces share 8 corners and split into two triangles each, which gives the
// 12 triangles expected.
TEST_F(ModelImport, Ac3dCubeReachesTheViewAsOneObject)
{
    const harness::RunResult r = harness::RunModelDump(*box_, "cube.ac");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    // The world group holds no vertices and makes no object.
    EXPECT_TRUE(HasLine(lines, "model: objects 1 materials 2 styles 0")) << r.out;
    const std::vector<std::string> objects = LinesStarting(lines, "object ");
    ASSERT_EQ(objects.size(), 1u) << r.out;
    // The spaces on both sides are part of the search, so 8 does not match 18 or 80.
    EXPECT_NE(objects[0].find(" vertices 8 "), std::string::npos) << objects[0];
    EXPECT_NE(objects[0].find(" triangles 12 "), std::string::npos) << objects[0];
    // The doubled backslashes look for a written-out \r\n: the dump shows the info text's line
    // ends as visible characters, and so one info line stays one line here.
    EXPECT_TRUE(HasLine(lines, "File: cube.ac\\r\\n")) << r.out;
    EXPECT_TRUE(HasLine(lines, "Format: AC3D\\r\\n")) << r.out;
}

TEST_F(ModelImport, Ac3dTexturedQuadFindsItsImage)
{
    // The note is the exact info line expected, and textured says whether a 4x2 image must show in
    // the dump. An unsupported image still leaves texture coordinates on the object and on both
    // triangles.
    const struct {
        const char* file;
        const char* note;
        bool textured;
    } cases[] = {
        {"quad.ac", "Texture: tex.png\\r\\n", true},
        // A Windows path to a folder beside the model.
        {"quadsub.ac", "Texture: acsub\\tex.png\\r\\n", true},
        {"quadsgi.ac", "Texture: tex.sgi (unsupported format)\\r\\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = Lines(r.out);
        const std::vector<std::string> objects = LinesStarting(lines, "object 0: ");
        ASSERT_EQ(objects.size(), 1u) << r.out;
        // AC3D gives each corner its own coordinates: six for two triangles.
        EXPECT_NE(objects[0].find(" texcoords 6 triangles 2 "), std::string::npos) << objects[0];
        const std::vector<std::string> triangles = LinesStarting(lines, "triangle ");
        ASSERT_EQ(triangles.size(), 2u);
        for (const std::string& triangle : triangles)
            EXPECT_NE(triangle.find(" texcoords "), std::string::npos) << triangle;
        EXPECT_TRUE(HasLine(lines, c.note)) << r.out;
        const bool textured = r.out.find(" texture 4x2 ") != std::string::npos;
        EXPECT_EQ(textured, c.textured) << r.out;
    }

    // Without the image: no texture, a note, and the model converts. Run in
    // the model's folder, where the image is neither beside it nor current.
    const auto inFolder = [&](const std::string& program, const std::string& arguments) {
        // The shell takes the first argument after the script as $0, so the program's path needs
        // no quoting of its own. The arguments are pasted into the script and split into words
        // there. With exec the program replaces the shell, and the status is its own.
        const harness::RunResult r = box_->RunProgram(
            "/bin/sh", {"-c", "cd acnone && exec \"$0\" " + arguments, program}, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, program + " " + arguments);
        return r;
    };
    const harness::RunResult r = inFolder(harness::ToolPath("modeldump"), "quad.ac");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(HasLine(Lines(r.out), "Texture: tex.png (can not find file)\\r\\n")) << r.out;
    EXPECT_EQ(r.out.find(" texture 4x2 "), std::string::npos) << r.out;
    const harness::RunResult converted = inFolder(harness::ProgramPath(), "quad.ac o.stl,stlb");
    EXPECT_EQ(converted.status, 0) << converted.out;
    // The missing image is noted in the model's info only; the converter prints nothing about it.
    EXPECT_EQ(converted.out, "");
}

TEST_F(ModelImport, Ac3dObjectsArePlacedAsOsgconvPlacesThem)
{
    for (const char* model : {"xf", "cd", "xfr"}) {
        SCOPED_TRACE(model);
        const std::vector<std::string> args = {std::string(model) + ".ac", "o.obj,obj"};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<Point> got = ObjVertices(box_->Read("o.obj"));
        const std::vector<Point> expected = ObjVertices(box_->Read(std::string("osg/") + model + ".obj"));
        ASSERT_FALSE(expected.empty());
        // Has to hold before the loop, which indexes both lists by the same i.
        ASSERT_EQ(got.size(), expected.size());
        // Vertices are compared by position in the file, so a changed output order fails as well
        // as a wrong place.
        for (size_t i = 0; i < got.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[i][k], expected[i][k], 1e-6) << "vertex " << i;
        box_->Shell("rm -f o.obj");
    }
    // The expected values themselves, so that a changed osgconv shows.
    const std::vector<Point> xf = ObjVertices(box_->Read("osg/xf.obj"));
    // The same points as the reader's own test expects of a rotated object inside a moved group,
    // where (1, 0, 0) turns to (0, 1, 0) and moves by (10, 5, 0) to (10, 6, 0).
    EXPECT_EQ(xf, (std::vector<Point>{{10, 6, 0}, {9, 5, 0}, {10, 5, 1}}));
    const std::vector<Point> cd = ObjVertices(box_->Read("osg/cd.obj"));
    EXPECT_EQ(cd, (std::vector<Point>{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}));
}

TEST_F(ModelImport, Ac3dInputsThatFailGiveOneMessageAndNoOutput)
{
    std::string deep = "AC3Db\n";
    // A hundred times the 1000 levels that the reader's test shows to be accepted. No object is
    // ever closed, so the nesting limit has to stop the load.
    for (int i = 0; i < 100000; ++i)
        deep += "OBJECT poly\nkids 1\n";
    box_->Write("deep.ac", deep);
    box_->Write("v1.ac", "AC3D\n");
    box_->Write("v2.ac", "AC3Dc\nOBJECT world\nkids 0\n");
    box_->Write("v3.ac", "AC3\n");
    box_->Write("empty.ac", "");
    // After the three corners the reader looks for a fourth index and meets the word "kids", hence
    // the message about an integer.
    box_->Write("refs.ac", "AC3Db\n" + TriangleObject("", "numsurf 1\nSURF 0x0\nrefs 2147483647\n0 0 0\n1 0 0\n2 0 0\n"));
    // The kid count alone is no error: the list ends with the data and the load succeeds, but
    // leaves nothing to export.
    box_->Write("kids.ac", "AC3Db\nOBJECT world\nkids 2147483647\n");
    const std::string version = "Bad AC3D version!\n";
    // Each row holds the arguments, the exact output and the exit status. The reader fails
    // silently on an empty file, so the message in that row is the exporter's.
    harness::ExpectRuns(*box_,
                        {
                            {{"v1.ac", "o.stl,stlb"}, version, 1},
                            {{"v2.ac", "o.stl,stlb"}, version, 1},
                            {{"v3.ac,ac3d", "o.stl,stlb"}, "File is not a valid AC3D file!\n", 1},
                            {{"empty.ac,ac3d", "o.stl,stlb"}, "No drawing to export.\n", 1},
                            // The limit's own message: the file's syntax is sound.
                            {{"deep.ac", "o.stl,stlb"}, "File nesting is too deep!\n", 1},
                            {{"refs.ac", "o.stl,stlb"}, "Can not read integer value!\n", 1},
                            {{"kids.ac", "o.stl,stlb"}, "No drawing to export.\n", 1},
                            {{"nosuch.ac,ac3d", "o.stl,stlb"}, "Error opening file nosuch.ac\n", 1},
                        },
                        harness::GuardedRunOptions());
}

// Odd material numbers, data counts and line indices must not cost the triangle: each row but the
// first expects one face, no message and status 0.
TEST_F(ModelImport, Ac3dOddInputsStillConvert)
{
    const std::string material = "MATERIAL \"m\" rgb 1 0 0\n";
    const std::string surfaces = std::string("numsurf 1\n") + TRIANGLE_SURFACE;
    // Puts the mat line between SURF and refs, where it applies to this surface.
    auto surface = [](const char* mat) {
        return std::string("numsurf 1\nSURF 0x0\n") + mat + "refs 3\n0 0 0\n1 0 0\n2 0 0\n";
    };
    const struct {
        const char* file;
        std::string text;
        const char* shown;
        int status;
        // Zero skips the face count, for the row whose object has vertices but no surface.
        int faces;
    } cases[] = {
        // Three vertices of a claimed 2^31 - 1: the list stops at the data's end.
        {"numvert.ac", "AC3Db\nOBJECT poly\nnumvert 2147483647\n0 0 0\n1 0 0\n0 1 0\n",
         "Can not read floating point value!\n", 1, 0},
        {"matneg.ac", "AC3Db\n" + material + TriangleObject("", surface("mat -1\n")), "", 0, 1},
        {"matbig.ac", "AC3Db\n" + material + TriangleObject("", surface("mat 99999\n")), "", 0, 1},
        {"matnone.ac", "AC3Db\n" + TriangleObject("", surfaces), "", 0, 1},
        {"dataneg.ac", "AC3Db\n" + material + TriangleObject("data -5\n", surfaces), "", 0, 1},
        {"databig.ac", "AC3Db\n" + material + TriangleObject("", surfaces) + "OBJECT poly\ndata 2147483647\nCube\n",
         "", 0, 1},
        {"farline.ac",
         "AC3Db\n" + material +
             TriangleObject("", "numsurf 2\n" + std::string(TRIANGLE_SURFACE) +
                                    "SURF 0x2\nmat 0\nrefs 2\n0 0 0\n1000000 0 0\n"),
         "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        box_->Write(c.file, c.text);
        const std::vector<std::string> args = {c.file, "o.obj,obj"};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        EXPECT_EQ(r.out, c.shown);
        EXPECT_EQ(r.status, c.status);
        // Checked in the failing row too: there the status is 1, yet the three vertices read
        // before the data ran out are still written.
        EXPECT_EQ(ObjVertices(box_->Read("o.obj")).size(), 3u);
        if (c.faces > 0) {
            EXPECT_EQ(NumberAfter(box_->ShellOutput("assimp info o.obj 2>&1"), "\nFaces"), c.faces);
        }
        // Each row must be judged by its own output, never by one left from the row before.
        box_->Shell("rm -f o.obj");
    }
}
