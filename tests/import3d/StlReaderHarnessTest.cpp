// The STL readers through the built program and the modeldump tool: the
// models of openscad and admesh as the view gets them, the inputs a reader
// must refuse with one message and no output, and odd but legal inputs
// (NaN and infinite corners, vertices that do not come in facets of three).
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "view3d/ModelConversionSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::HasLine;
using harness::Lines;
using harness::LinesStarting;

using harness::NumberAfter;

// Binary STL files of 100 facets whose header counts 0 or 120 (as streaming
// exporters leave it), exact, cut inside a record or its attribute bytes,
// with a header that starts with a byte-order mark's bytes; and a mark alone.
const char* const COUNT_FIXTURES = R"PY(/usr/bin/python3 - <<'EOF'
import struct
body = b"".join(struct.pack("<12fH", 0, 0, 1, i, 0, 0, i + 1, 0, 0, i, 1, 0, 0) for i in range(100))
def stl(count, data=body, header=b"made by hand"):
    return header.ljust(80) + struct.pack("<I", count) + data
for name, data in (("c0", stl(0)), ("c120", stl(120)), ("c100", stl(100)),
                   ("cut", stl(100)[:84 + 50 * 60 + 17]), ("cuta", stl(100)[:84 + 50 * 60 + 49]),
                   ("bom", stl(100, header=b"\xef\xbb\xbfmade by hand")), ("bomonly", b"\xef\xbb\xbf")):
    open(name + ".stl", "wb").write(data)
EOF
)PY";

}  // namespace

TEST(StlBinaryCounts, TheRecordsHeldDecideAsAdmeshReadsThem)
{
    harness::Sandbox box;
    ASSERT_EQ(box.Shell(COUNT_FIXTURES), 0);
    const struct {
        const char* file;
        const char* warning;  // in the info text, empty for none
    } loads[] = {
        {"c0.stl", "The header counts 0 facets, the file holds 100\\r\\n"},
        {"c120.stl", "The header counts 120 facets, the file holds 100\\r\\n"},
        {"c100.stl", ""},
        // The header is free bytes: a mark's bytes there stay header, and nothing shifts.
        {"bom.stl", ""},
    };
    for (const auto& c : loads) {
        SCOPED_TRACE(c.file);
        const std::string admesh = box.ShellOutput(std::string("admesh ") + c.file + " 2>&1");
        EXPECT_EQ(NumberAfter(admesh, "Number of facets"), 100) << admesh;
        // Detected from the content, as no keyword names the type.
        for (const char* output : {"o.stl,stlb", "o.obj,obj"})
            harness::ExpectCleanConversion(box, {c.file, output});
        EXPECT_EQ(NumberAfter(box.ShellOutput("admesh o.stl 2>&1"), "Number of facets"), 100);
        EXPECT_EQ(NumberAfter(box.ShellOutput("assimp info o.obj 2>&1"), "\nFaces"), 100);
        box.Shell("rm -f o.stl o.obj");

        const std::vector<std::string> lines = Lines(harness::RunModelDump(box, c.file).out);
        EXPECT_TRUE(HasLine(lines, "Number of facets in file: 100\\r\\n"));
        EXPECT_EQ(LinesStarting(lines, "The header counts").size(), *c.warning ? 1u : 0u);
        if (*c.warning) {
            EXPECT_TRUE(HasLine(lines, c.warning));
        }
    }

    // Cut files: the reader's own message, never the conversion table's;
    // admesh refuses them too.
    EXPECT_NE(box.ShellOutput("admesh cut.stl 2>&1").find("wrong size"), std::string::npos);
    const std::string refused = "Selected output format is unavailable for this file type.\n" + harness::UsageText();
    harness::ExpectRuns(box,
                        {
                            {{"cut.stl", "o.stl,stlb"}, "Unexpected end of file!\n", 1},
                            {{"cuta.stl", "o.stl,stlb"}, "Unexpected end of file!\n", 1},
                            {{"cut.stl,stlb", "o.obj,obj"}, "Unexpected end of file!\n", 1},
                            // A mark alone: too short for a binary STL, and empty text.
                            {{"bomonly.stl", "o.stl,stlb"}, refused, 1},
                            {{"bomonly.stl,stlb", "o.stl,stlb"}, "Uncorrect file size!\n", 1},
                            {{"bomonly.stl,stlt", "o.stl,stlb"}, "No drawing to export.\n", 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelConversion, StlModelsOfOutsideProducersReachTheView)
{
    const struct {
        const char* file;
        const char* format;
        const char* comment;
        bool binary;
    } cases[] = {
        {"cube.stl", "Format: STL ASCII\\r\\n", "Comments: solid OpenSCAD_Model\\r\\n", false},
        // A binary file whose header starts "solid": detected by its size, not its first word.
        {"solid.stl", "Format: STL binary\\r\\n", "Comments: solid", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = Lines(r.out);
        EXPECT_TRUE(HasLine(lines, "model: objects 1 materials 1 styles 0")) << r.out;
        EXPECT_TRUE(HasLine(lines, "material 0: display 1 1 1 ambient 0.5 0.5 0.5 diffuse 0.5 0.5 0.5 specular 0 0 0 "
                                   "emissive 0 0 0 shininess 0.1 transparency 0 flag 1 texture no repeat 1 1 gl 0"))
            << r.out;
        EXPECT_TRUE(HasLine(lines, "object 0: material 0 flags 0 vertices 8 normals 6 texcoords 0 triangles 12 lines 0"))
            << r.out;
        EXPECT_EQ(LinesStarting(lines, "triangle ").size(), 12u);
        // The unit cube's cube: centre 0.5, half-width sqrt(3)/2; the default view is home.
        const std::string cube = "t 0 0 0 x 1 0 0 y 0 1 0 z 0 0 1 box -0.366025404 1.3660254 -0.366025404 1.3660254 "
                                 "-0.366025404 1.3660254";
        EXPECT_TRUE(HasLine(lines, "home: " + cube)) << r.out;
        EXPECT_TRUE(HasLine(lines, "view: " + cube)) << r.out;

        // The info text in its order.
        const auto info = std::find(lines.begin(), lines.end(), "info");
        ASSERT_NE(info, lines.end());
        const std::vector<std::string> text(info + 1, lines.end());
        ASSERT_GE(text.size(), 5u);
        EXPECT_EQ(text[0], "\\r\\n");
        EXPECT_EQ(text[1], std::string("File: ") + c.file + "\\r\\n");
        EXPECT_EQ(text[2], c.format);
        EXPECT_EQ(text[3].rfind(c.comment, 0), 0u) << text[3];
        if (c.binary) {
            EXPECT_EQ(text[4], "Number of facets in file: 12\\r\\n");
        }
        EXPECT_TRUE(HasLine(text, " Polygonal data sizes:\\r\\n")) << r.out;
    }
}

TEST_F(ModelConversion, StlInputsThatFailGiveOneMessageAndNoOutput)
{
    const std::string size = "Uncorrect file size!\n";
    const std::string nothing = "No drawing to export.\n";
    const std::string allNan = "9 points with invalid coordinates were skipped.\n" + nothing;
    harness::ExpectRuns(*box_,
                        {
                            {{"short79.stl,stlb", "o.stl,stlb"}, size, 1},
                            // Cut inside its last record: the read runs into the end.
                            {{"minus1.stl,stlb", "o.stl,stlb"}, "Unexpected end of file!\n", 1},
                            {{"plus1.stl,stlb", "o.stl,stlb"}, size, 1},
                            {{"short83.stl,stlb", "o.stl,stlb"}, "Unexpected end of file!\n", 1},
                            // A count of 2^31 + 1 over one record is no longer refused: the records
                            // held decide (StlBinaryCounts).
                            {{"badnum.stl,stlt", "o.stl,stlt"}, "Can not read floating point value!\n", 1},
                            {{"nosuch.stl,stlt", "o.stl,stlt"}, "Error opening file nosuch.stl\n", 1},
                            {{"nosuch.stl,stlb", "o.dxf,dxf"}, "Error opening file nosuch.stl\n", 1},
                            // Loaded, but with nothing in them.
                            {{"zero.stl,stlb", "o.stl,stlb"}, nothing, 1},
                            {{"onlysolid.stl,stlt", "o.stl,stlt"}, nothing, 1},
                            // Every corner NaN: all skipped, nothing left.
                            {{"allnanb.stl,stlb", "o.stl,stlb"}, allNan, 1},
                            {{"allnanb.stl", "o.png,png"}, allNan, 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelConversion, StlWithNanAndInfiniteCornersConvertsCleanly)
{
    // Status 0 and silence once passed with NaN in every file written: the numbers read back are what count.
    // The facets with a NaN or infinite corner go with one warning; those of 1e38 stay.
    const std::string skipped = "5 points with invalid coordinates were skipped.\n";
    const std::regex notFinite("(^|[^a-z])-?(nan|inf)", std::regex::icase);
    for (const char* output : {"o.stl,stlb", "o.stl,stlt", "o.obj,obj", "o.dxf,dxf", "o.msh,gid"}) {
        const std::vector<std::string> args = {"wildb.stl,stlb", output};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        EXPECT_EQ(r.status, 0) << harness::DescribeArgs(args) << r.out;
        EXPECT_EQ(r.out, skipped) << harness::DescribeArgs(args);
        const std::string name = std::string(output).substr(0, std::string(output).find(','));
        const std::string written = box_->Read(name);
        if (std::string(output) == "o.stl,stlb") {
            // Every float of the facets, normals included.
            ASSERT_EQ(written.size(), 84u + 50u * 5u);
            for (size_t at = 84; at + 50 <= written.size(); at += 50)
                for (size_t k = 0; k < 12; ++k) {
                    float value = 0;
                    std::memcpy(&value, written.data() + at + 4 * k, 4);
                    EXPECT_TRUE(std::isfinite(value)) << "facet " << (at - 84) / 50 << " float " << k;
                }
            const std::string report = box_->ShellOutput("admesh o.stl 2>&1");
            EXPECT_NE(report.find("Number of facets                 :     5"), std::string::npos) << report;
            EXPECT_NE(report.find("Max X =  99999996802856924650656260769173209088.000000"), std::string::npos)
                << report;
        } else {
            EXPECT_FALSE(std::regex_search(written, notFinite)) << output << "\n" << written;
        }
        box_->Shell("rm -f o.stl o.obj o.dxf o.msh");
    }
    // The facets left, and a home box of finite numbers.
    const harness::RunResult dump = harness::RunModelDump(*box_, "wildb.stl,stlb");
    EXPECT_EQ(dump.status, 0);
    const std::vector<std::string> lines = harness::Lines(dump.out);
    EXPECT_TRUE(HasLine(lines, "object 0: material 0 flags 0 vertices 15 normals 2 texcoords 0 triangles 5 lines 0"))
        << dump.out;
    const std::vector<std::string> home = LinesStarting(lines, "home: ");
    ASSERT_EQ(home.size(), 1u);
    EXPECT_FALSE(std::regex_search(home[0], notFinite)) << home[0];
}

TEST_F(ModelConversion, StlTextVerticesMakeTrianglesInThrees)
{
    const struct {
        const char* file;
        int vertices;
        std::vector<std::string> triangles;
    } cases[] = {
        // The facet of four corners: its fourth starts the next triangle, whose last corner is left over.
        {"four.stl", 7, {"triangle 0: 0 1 2", "triangle 1: 3 4 5"}},
        {"left2.stl", 5, {"triangle 0: 0 1 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string input = std::string(c.file) + ",stlt";
        const harness::RunResult r = harness::RunModelDump(*box_, input);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = Lines(r.out);
        const std::vector<std::string> objects = LinesStarting(lines, "object 0: ");
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_NE(objects[0].find(" vertices " + std::to_string(c.vertices) + " "), std::string::npos) << objects[0];
        std::vector<std::string> triangles;
        for (const std::string& line : LinesStarting(lines, "triangle "))
            triangles.push_back(line.substr(0, line.find(" normals")));
        EXPECT_EQ(triangles, c.triangles);

        const std::vector<std::string> args = {input, "o.stl,stlb"};
        const harness::RunResult converted = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(converted, harness::DescribeArgs(args));
        EXPECT_EQ(converted.status, 0) << converted.out;
        // assimp counts the facets written (admesh needs three at least).
        const std::string facets = box_->ShellOutput("assimp info o.stl 2>&1 | grep '^Faces:'");
        std::istringstream count(facets.substr(std::min(facets.find(':') + 1, facets.size())));
        size_t n = 0;
        count >> n;
        EXPECT_EQ(n, c.triangles.size()) << facets;
        box_->Shell("rm -f o.stl");
    }
}

namespace {

// Files of three windows and more: a binary STL of 60000 facets, and a text
// one of 20000 whose run of 200000 blanks starts before the first window's
// end and runs past it.
const char* const LARGE_FIXTURES = R"PY(/usr/bin/python3 - <<'EOF'
import struct
body = b"".join(struct.pack("<12fH", 0, 0, 1, i, 0, 0, i, 1, 0, i, 0, 1, 0) for i in range(60000))
open("big.stl", "wb").write(b"large".ljust(80) + struct.pack("<I", 60000) + body)
facets = ["facet normal 0 0 1\n outer loop\n" + "".join("  vertex %d %s\n" % (i, c) for c in ("0 0", "1 0", "0 1")) +
          " endloop\nendfacet\n" for i in range(20000)]
text, k = "solid large\n", 0
while len(text) < (1 << 20) - 100000:
    text += facets[k]; k += 1
open("big-text.stl", "w").write(text + " " * 200000 + "".join(facets[k:]) + "endsolid large\n")
EOF
)PY";

}  // namespace

TEST(StlLargeFiles, ConvertWholeAsAdmeshReadsThem)
{
    harness::Sandbox box;
    ASSERT_EQ(box.Shell(LARGE_FIXTURES), 0);
    const struct {
        const char* input;
        const char* output;
        int facets;
    } cases[] = {
        {"big.stl", "o.stl,stlt", 60000},
        {"big-text.stl", "o.stl,stlb", 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(NumberAfter(box.ShellOutput(std::string("admesh ") + c.input + " 2>&1"), "Number of facets"),
                  c.facets);
        harness::ExpectCleanConversion(box, {c.input, c.output});
        const std::string admesh = box.ShellOutput("admesh o.stl 2>&1");
        EXPECT_EQ(NumberAfter(admesh, "Number of facets"), c.facets) << admesh;
        // Every facet stands apart: nothing was lost or joined at the window's edges.
        EXPECT_EQ(NumberAfter(admesh, "Total disconnected facets"), c.facets) << admesh;
        box.Shell("rm -f o.stl");
    }
}
