// A UTF-8 byte-order mark before each text format that the program reads as
// a 3D model: found by its content, converted, and no part of its first line.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One triangle in each format, every file behind the mark (printf's \357\273\277).
const char* const MARKED_FIXTURES =
    "set -e\n"
    "m() { printf '\\357\\273\\277'; printf \"$2\"; } \n"
    "m x '#VRML V2.0 utf8\\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
    " coordIndex [ 0 1 2 -1 ] } }\\n' > t2.wrl\n"
    "m x '#VRML V1.0 ascii\\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
    " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\\n' > t1.wrl\n"
    "m x 'AC3Db\\nMATERIAL \"m\" rgb 1 1 1 amb 0.2 0.2 0.2 emis 0 0 0 sp\\145c 0 0 0 shi 0 trans 0\\nOBJECT world\\n"
    "kids 1\\nOBJECT poly\\nnumvert 3\\n0 0 0\\n1 0 0\\n0 1 0\\nnumsurf 1\\nSURF 0x0\\nmat 0\\nrefs 3\\n0 0 0\\n1 0 0\\n"
    "2 0 0\\nkids 0\\n' > t.ac\n"
    "m x '0\\nSECTION\\n2\\nENTITIES\\n0\\n3DFACE\\n8\\n0\\n10\\n0\\n20\\n0\\n30\\n0\\n11\\n1\\n21\\n0\\n31\\n0\\n"
    "12\\n0\\n22\\n1\\n32\\n0\\n13\\n0\\n23\\n1\\n33\\n0\\n0\\nENDSEC\\n0\\nEOF\\n' > t.dxf\n"
    "m x 'MESH dimension 3 ElemType Triangle Nnode 3\\nCoordinates\\n1 0 0 0\\n2 1 0 0\\n3 0 1 0\\nEnd Coordinates\\n"
    "Elements\\n1 1 2 3\\nEnd Elements\\n' > t.msh\n"
    "m x '1 3 0 0 0 0\\n1 0 0 0\\n2 1 0 0\\n3 0 1 0\\n1 1 2 3 0 0\\n' > t.pls\n"
    "m x 'solid marked\\nfacet normal 0 0 1\\nouter loop\\nvertex 0 0 0\\nvertex 1 0 0\\nvertex 0 1 0\\nendloop\\n"
    "endfacet\\nendsolid marked\\n' > t.stl\n"
    "m x 'v 0 0 0\\nv 1 0 0\\nv 0 1 0\\nf 1 2 3\\n' > t.obj\n"
    // The mark and nothing else.
    "printf '\\357\\273\\277' > mark.obj\n";

TEST(ByteOrderMark, EveryTextModelFormatReadsBehindIt)
{
    harness::Sandbox box;
    ASSERT_EQ(box.Shell(MARKED_FIXTURES), 0);
    for (const char* input : {"t2.wrl", "t1.wrl", "t.ac", "t.dxf", "t.msh", "t.pls", "t.stl", "t.obj"}) {
        SCOPED_TRACE(input);
        // No keyword: the type comes from the content behind the mark. DXF
        // models take no output, so a printer is asked for instead.
        const bool dxf = std::string(input) == "t.dxf";
        const std::vector<std::string> args =
            dxf ? std::vector<std::string>{"-p", input} : std::vector<std::string>{input, "o.stl,stlt"};
        const harness::RunResult r = box.Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        if (dxf) {
            EXPECT_EQ(r.out, "No default printer!\n");
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(harness::LinesStarting(harness::Lines(box.Read("o.stl")), "facet").size(), 1u) << box.Read("o.stl");
        box.Shell("rm -f o.stl");
    }
    // The text STL's first line, as its info shows it, holds no part of the mark.
    const std::vector<std::string> lines = harness::Lines(harness::RunModelDump(box, "t.stl").out);
    EXPECT_TRUE(harness::HasLine(lines, "Comments: solid marked\\r\\n")) << harness::RunModelDump(box, "t.stl").out;

    // The mark alone is an empty file: the usual refusal, and an empty OBJ.
    harness::ExpectRuns(box,
                        {
                            {{"mark.obj", "o.stl,stlb"},
                             "Selected output format is unavailable for this file type.\n" + harness::UsageText(), 1},
                            {{"mark.obj,obj", "o.stl,stlb"}, "No drawing to export.\n", 1},
                        },
                        harness::GuardedRunOptions());
}

}  // namespace
