// The VRML reader through the built program on hand-made files: a VRML 1.0
// cube without a Separator judged by admesh, a DEF/USE quad under two
// Transforms as the view gets it, and the files it must refuse.
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/ExpectedRun.h"
#include "harness/TestSupport.h"

TEST_F(ModelImport, VrmlOneCubeConvertsToAClosedSolid)
{
    const harness::RunResult r = box_->Run({"hcube.wrl", "o.stl,stlb"}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, "hcube.wrl");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string report = box_->ShellOutput("admesh o.stl 2>&1");
    EXPECT_NE(report.find("Number of facets                 :    12                  12"), std::string::npos) << report;
    EXPECT_NE(report.find("Volume   :  1.000000"), std::string::npos) << report;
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

TEST_F(ModelImport, VrmlRefusals)
{
    const std::string noDrawing = "No drawing to export.\n";
    harness::ExpectRuns(*box_, {
        {{"empty.wrl,vrml", "o.stl,stlb"}, "It is not VRML file!\n", 1},
        {{"novrml.wrl,vrml", "o.stl,stlb"}, "It is not VRML file!\n", 1},
        {{"header.wrl", "o.stl,stlb"}, noDrawing, 1},
        {{"badfloat.wrl", "o.stl,stlb"}, "Can not read floating point value!\n", 1},
    });
    EXPECT_FALSE(box_->Exists("o.stl"));
}
