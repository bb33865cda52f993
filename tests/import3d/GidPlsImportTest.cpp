// The GiD mesh and PLS readers through the built program: our own GiD
// output of openscad's cube and ball and a PLS file of the cube read back
// and judged by admesh and modeldump, and the inputs they must survive.
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using modeltest::Admesh;
using modeltest::AdmeshReport;

}  // namespace

TEST_F(ModelImport, GidOfOurOwnWriterReadsBack)
{
    for (const char* model : {"cube", "ball"}) {
        SCOPED_TRACE(model);
        const std::string name = model;
        harness::ExpectCleanConversion(*box_, {name + ".stl", name + ".gid,gid"});
        // Found from its content.
        harness::ExpectCleanConversion(*box_, {name + ".gid", "o.stl,stlb"});
        const AdmeshReport back = Admesh(*box_, "o.stl");
        const AdmeshReport original = Admesh(*box_, name + ".stl");
        EXPECT_GT(back.facets, 0) << back.text;
        EXPECT_EQ(back.facets, original.facets) << back.text;
        EXPECT_EQ(back.volume, original.volume) << back.text;
        EXPECT_EQ(back.reversed, 0) << back.text;
        if (name == "cube") {
            EXPECT_EQ(back.facets, 12);
            EXPECT_EQ(back.volume, 1.0);
        }
    }
}

TEST_F(ModelImport, GidAndPlsCubesReachTheView)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "cube.gid,gid"});
    const struct {
        const char* file;
        const char* format;
    } cases[] = {{"cube.gid", "Format: GiD mesh\\r\\n"}, {"cube.pls", "Format: PLS\\r\\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        // One object (the dump's first line says so), of material 0, 8 vertices and 12 triangles.
        EXPECT_EQ(r.out.rfind("model: objects 1 materials 1 styles 0\n", 0), 0u) << r.out;
        const size_t object = r.out.find("\nobject 0: material 0 flags 0 vertices 8 ");
        ASSERT_NE(object, std::string::npos) << r.out;
        const std::string objectLine = r.out.substr(object + 1, r.out.find('\n', object + 1) - object - 1);
        EXPECT_NE(objectLine.find(" triangles 12 lines 0"), std::string::npos) << objectLine;
        EXPECT_NE(r.out.find(std::string("\\r\\n\n") + c.format), std::string::npos) << r.out;
    }
    // The PLS nodes, listed backwards, are placed by number: vertex 0 is node 1,
    // openscad's first corner.
    const harness::RunResult pls = harness::RunModelDump(*box_, "cube.pls");
    const std::string firstNode = box_->ShellOutput("sed -n '9p' cube.pls | cut -d' ' -f2-");
    ASSERT_FALSE(firstNode.empty());
    EXPECT_NE(pls.out.find("vertex 0: " + firstNode), std::string::npos) << firstNode << pls.out;

    harness::ExpectCleanConversion(*box_, {"cube.pls", "o.stl,stlb"});
    const AdmeshReport back = Admesh(*box_, "o.stl");
    EXPECT_EQ(back.facets, 12) << back.text;
    EXPECT_EQ(back.volume, 1.0) << back.text;
    EXPECT_EQ(back.reversed, 0) << back.text;
}

TEST_F(ModelImport, GidAndPlsInputsThatFail)
{
    const std::string nothing = "No drawing to export.\n";
    harness::ExpectRuns(*box_,
                        {
                            {{"longword.gid,gid", "o.stl,stlb"}, nothing, 1},
                            {{"bignodes.pls,pls", "o.stl,stlb"}, nothing, 1},
                            {{"bigtris.pls,pls", "o.stl,stlb"}, "Can not read integer value!\n", 1},
                            {{"node0.pls,pls", "o.stl,stlb"}, nothing, 1},
                            {{"node5.pls,pls", "o.stl,stlb"}, nothing, 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelImport, GidInputsThatConvert)
{
    // A mesh name of 300 characters on a line of 500 (too long a line for
    // detection, which reads 255 characters).
    harness::ExpectCleanConversion(*box_, {"longname.gid,gid", "o.stl,stlb"});
    EXPECT_EQ(box_->Read("o.stl").size(), 84u + 50u);  // one facet (too few for admesh)
    // 10^5 blocks, one object and one triangle each.
    harness::ExpectCleanConversion(*box_, {"blocks.gid", "o.stl,stlb"});
    EXPECT_EQ(box_->Read("o.stl").size(), 84u + 50u * 100000u);

    // Elements of three numbers where six are due: each reported, none
    // added; the nodes alone make an STL file of no facets.
    {
        const std::vector<std::string> args = {"nnode6.gid,gid", "n.stl,stlb"};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Can not read integer value!\nCan not read integer value!\n");
        EXPECT_EQ(box_->Read("n.stl").size(), 84u);
    }

    // Our cube with comments and blank lines in its blocks: each comment is
    // reported, the blank lines are not, and the cube is whole.
    box_->Run({"cube.stl", "cube.gid,gid"});
    ASSERT_EQ(box_->Shell("sed -e '/^Coordinates/a # nodes' -e '/^Elements/a # elements' -e '/^2 /s/^/\\n/' "
                          "cube.gid > comments.gid"),
              0);
    const std::vector<std::string> args = {"comments.gid", "c.stl,stlb"};
    const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Can not read integer value!\nCan not read integer value!\n");
    const AdmeshReport back = Admesh(*box_, "c.stl");
    EXPECT_EQ(back.facets, 12) << back.text;
    EXPECT_EQ(back.volume, 1.0) << back.text;
}
