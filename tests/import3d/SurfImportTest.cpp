// The Digital SURF reader through the built program and modeldump, on height
// maps written with Python's struct (gwyddion reads the PC ones): the grid
// and the info text the view gets, the same model from the Macintosh order
// and from mended headers, a 32-bit grid and a profile, the mesh as assimp
// reads it back, and the inputs that end in a message.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using harness::HasLine;
using harness::Lines;

// modeldump's lines of the file, after a clean run that the view got.
std::vector<std::string> Dump(const harness::Sandbox& box, const std::string& input)
{
    const harness::RunResult r = harness::RunModelDump(box, input);
    EXPECT_EQ(r.status, 0) << r.out;
    return Lines(r.out);
}

// The model part of a dump: everything before its info text.
std::vector<std::string> ModelPart(const std::vector<std::string>& lines)
{
    return {lines.begin(), std::find(lines.begin(), lines.end(), "info")};
}

std::vector<std::string> InfoPart(const std::vector<std::string>& lines)
{
    const auto info = std::find(lines.begin(), lines.end(), "info");
    return {info == lines.end() ? info : info + 1, lines.end()};
}

}  // namespace

TEST_F(ModelImport, SurfFixturesAreReadByGwyddion)
{
    // gwyddion reads the PC order only; it needs a home to write to and no display.
    box_->Shell("mkdir -p gwyhome");
    for (const char* file : {"g.sur", "g32.sur", "prof.sur"}) {
        SCOPED_TRACE(file);
        const std::string run = std::string("env -u DISPLAY HOME=$PWD/gwyhome gwyddion ");
        EXPECT_NE(box_->ShellOutput(run + "--identify " + file + " 2>&1").find("Surf files (.sur)"), std::string::npos);
        EXPECT_EQ(box_->ShellOutput(run + "--check " + file + " 2>&1"), "");
    }
}

TEST_F(ModelImport, SurfGridAndItsHeaderReachTheView)
{
    const std::vector<std::string> lines = Dump(*box_, "g.sur");
    EXPECT_TRUE(HasLine(lines, "model: objects 1 materials 1 styles 0"));
    EXPECT_TRUE(
        HasLine(lines, "object 0: material 0 flags 0 vertices 200 normals 1 texcoords 0 triangles 342 lines 0"));
    EXPECT_TRUE(HasLine(lines, "triangle 0: 0 10 1 normals 0 0 0"));
    EXPECT_TRUE(HasLine(lines, "triangle 1: 10 11 1 normals 0 0 0"));
    EXPECT_TRUE(HasLine(lines, "vertex 11: 0.5 -0.25 5.5"));
    EXPECT_TRUE(HasLine(lines, "vertex 199: 4.5 -4.75 99.5"));

    const std::vector<std::string> info = InfoPart(lines);
    ASSERT_GE(info.size(), 3u);
    EXPECT_EQ(info[1], "File: g.sur\\r\\n");
    EXPECT_EQ(info[2], "Format: Digital SURF (PC)\\r\\n");
    for (const char* line : {
             "         Number of objects: 1\\r\\n",
             "            Studiable type: surface\\r\\n",
             "               Name object: grid\\r\\n",
             "              Spacing in X: 0.500000 mm\\r\\n",
             "              Spacing in Y: 0.250000 mm\\r\\n",
             "Measured at Wednesday, January 2, 2020, 3:04:05\\r\\n",
             "Measurement duration was 1.500000 seconds\\r\\n",
             "Comment:\\r\\n",
             "hello\\r\\n",
         })
        EXPECT_TRUE(HasLine(info, line)) << line;
    // The min/max flag is off in this file.
    EXPECT_FALSE(HasLine(info, "             Minimum point: 0\\r\\n"));
}

TEST_F(ModelImport, SurfMacintoshOrderAndMendedHeadersGiveTheSameModel)
{
    const std::vector<std::string> pc = ModelPart(Dump(*box_, "g.sur"));
    ASSERT_FALSE(pc.empty());
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {
        {"gm.sur", "Format: Digital SURF (Macintosh)\\r\\n"},
        // Unit ratios of 0 count as 1.
        {"ratio0.sur", "           Unit ratio in X: 0.000000\\r\\n"},
        // Comment and private sizes of -5 and -7 count as 0.
        {"negsizes.sur", "Format: Digital SURF (PC)\\r\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> lines = Dump(*box_, c.file);
        EXPECT_EQ(ModelPart(lines), pc);
        EXPECT_TRUE(HasLine(InfoPart(lines), c.shown));
    }
}

TEST_F(ModelImport, SurfWideSamplesAndProfiles)
{
    // Samples beyond 16 bits, times the Z spacing 0.5.
    const std::vector<std::string> grid = Dump(*box_, "g32.sur");
    const auto object =
        std::find_if(grid.begin(), grid.end(), [](const std::string& l) { return l.rfind("object 0: ", 0) == 0; });
    ASSERT_NE(object, grid.end());
    EXPECT_NE(object->find(" vertices 9 "), std::string::npos) << *object;
    EXPECT_NE(object->find(" triangles 8 "), std::string::npos) << *object;
    for (const char* line : {"vertex 0: 0 0 -50000", "vertex 2: 1 0 50000", "vertex 6: 0 -0.5 35000",
                             "vertex 7: 0.5 -0.5 -35000"})
        EXPECT_TRUE(HasLine(grid, line)) << line;

    const std::vector<std::string> profile = Dump(*box_, "prof.sur");
    EXPECT_TRUE(HasLine(profile, "object 0: material 0 flags 0 vertices 5 normals 0 texcoords 0 triangles 0 lines 0"));
    EXPECT_TRUE(HasLine(profile, "vertex 4: 2 0 2.5"));
    EXPECT_TRUE(HasLine(InfoPart(profile), "            Studiable type: profile\\r\\n"));
}

TEST_F(ModelImport, SurfGridAsTextStlReadByAssimp)
{
    const std::vector<std::string> args = {"g.sur", "o.stl,stlt"};
    const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> info = Lines(box_->ShellOutput("assimp info o.stl 2>&1"));
    EXPECT_TRUE(HasLine(info, "Faces:              342"));
    const auto starts = [&](const std::string& prefix) {
        return std::any_of(info.begin(), info.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(starts("Minimum point      (0.000000 -4.750000 "));
    EXPECT_TRUE(starts("Maximum point      (4.500000 0.000000 "));
}

TEST_F(ModelImport, SurfInputsThatEndInAMessage)
{
    const std::string nothing = "No drawing to export.\n";
    const std::string end = "Unexpected end of file!\n";
    harness::ExpectRuns(*box_,
                        {
                            {{"short.sur,surf", "o.stl,stlb"}, nothing, 1},
                            {{"sig.sur,surf", "o.stl,stlb"}, nothing, 1},
                            // 2147483647 x 2147483647 samples claimed in 600 bytes, under the memory limit.
                            {{"huge.sur,surf", "o.stl,stlb"}, end, 1},
                            {{"huge.sur", "o.obj,obj"}, end, 1},
                            {{"comment.sur,surf", "o.stl,stlb"}, end, 1},
                            {{"minus.sur,surf", "o.stl,stlb"}, nothing, 1},
                            {{"bits8.sur,surf", "o.stl,stlb"}, "Unsupported number of bits of points!\n", 1},
                        },
                        harness::GuardedRunOptions());
    // A NaN spacing makes NaN points past the first column: they are
    // skipped with their triangles, and what is left still converts.
    for (const char* output : {"o.stl,stlb", "o.stl,stlt"}) {
        const std::vector<std::string> args = {"nan.sur", output};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "180 points with invalid coordinates were skipped.\n");
        EXPECT_TRUE(box_->Exists("o.stl"));
        box_->Shell("rm -f o.stl");
    }
}
