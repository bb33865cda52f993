// The 3D Studio reader through the built program: assimp's and osgconv's
// cube and ball judged by admesh and assimp, the materials and the upright
// default view as modeldump and the OBJ writer show them, the textured quad
// with its image found or missing, and cut or hostile chunk files.
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::HasLine;
using harness::Lines;

std::string After(const std::string& text, const std::string& label)
{
    const std::regex pattern(label + R"([^0-9-]*(-?[0-9.]+))");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : "";
}

struct Point {
    double x, y, z;
};

// The "v" lines of an OBJ file.
std::vector<Point> ObjVertices(const std::string& text)
{
    std::vector<Point> points;
    for (const std::string& line : Lines(text)) {
        std::istringstream in(line);
        std::string tag;
        Point p{};
        if (in >> tag && tag == "v" && in >> p.x >> p.y >> p.z)
            points.push_back(p);
    }
    return points;
}

// The distinct points of a 3DS file's vertex lists in first-seen order, as
// Python's struct reads them: what the reader welds them into.
std::vector<Point> FileVertices(const harness::Sandbox& box, const std::string& path)
{
    const std::string script = R"(/usr/bin/python3 -c '
import struct, sys
d = open(sys.argv[1], "rb").read()
seen = []
def walk(o, end):
    while o + 6 <= end:
        i, n = struct.unpack_from("<HI", d, o)
        if i in (0x4D4D, 0x3D3D, 0x4100): walk(o + 6, o + n)
        if i == 0x4000: walk(d.index(b"\0", o + 6) + 1, o + n)
        if i == 0x4110:
            for k in range(struct.unpack_from("<H", d, o + 6)[0]):
                p = struct.unpack_from("<3f", d, o + 8 + 12 * k)
                if p not in seen: seen.append(p)
        o += n
walk(0, len(d))
for p in seen: print("v %r %r %r" % p)
' )";
    return ObjVertices(box.ShellOutput(script + path));
}

}  // namespace

TEST_F(ModelImport, ThreeDsModelsOfOutsideProducersConvertToSoundSolids)
{
    const std::string ballReport = box_->ShellOutput("admesh ball.stl");
    const struct {
        const char* file;
        std::string facets;
        std::string volume;
    } cases[] = {
        {"cube.3ds", "12", "1.000000"},
        {"cubeo.3ds", "12", "1.000000"},
        {"ball.3ds", After(ballReport, "Number of facets"), After(ballReport, "Volume")},
        // osgconv's ball has the same facets; its floats move the volume in the sixth place.
        {"ballo.3ds", After(ballReport, "Number of facets"), ""},
    };
    ASSERT_NE(cases[2].facets, "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::string> args = {c.file, "o.stl,stlb"};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        const std::string report = box_->ShellOutput("admesh o.stl");
        EXPECT_EQ(After(report, "Number of facets"), c.facets) << report;
        EXPECT_EQ(After(report, "Facets reversed"), "0") << report;
        if (!c.volume.empty())
            EXPECT_EQ(After(report, "Volume"), c.volume) << report;
        else
            EXPECT_NEAR(std::stod(After(report, "Volume")), std::stod(After(ballReport, "Volume")), 1e-4) << report;
        EXPECT_EQ(After(box_->ShellOutput("assimp info o.stl 2>&1"), "\nFaces"), c.facets);
        box_->Shell("rm -f o.stl");
    }
}

TEST_F(ModelImport, ThreeDsMaterialsReachTheViewWithTheirFlagAndColours)
{
    const struct {
        const char* file;
        std::string material;
    } cases[] = {
        // assimp: float colours, no two-sided chunk.
        {"cube.3ds", "material 1: display 1 1 1 ambient 0.0500000007 0.0500000007 0.0500000007 diffuse 1 1 1 "
                     "specular 1 1 1 emissive 0 0 0 shininess 0.1 transparency 0 flag 0 texture no repeat 1 1 gl 0"},
        // osgconv: byte colours (13 of 255) and the two-sided chunk.
        {"cubeo.3ds", "material 1: display 1 1 1 ambient 0.050980397 0.050980397 0.050980397 diffuse 1.00000009 "
                      "1.00000009 1.00000009 specular 0 0 0 emissive 0 0 0 shininess 0.1 transparency 0 flag 1 "
                      "texture no repeat 1 1 gl 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        ASSERT_EQ(r.status, 0) << r.out;
        const std::vector<std::string> lines = Lines(r.out);
        EXPECT_TRUE(HasLine(lines, "model: objects 1 materials 2 styles 0")) << r.out;
        EXPECT_TRUE(HasLine(lines, c.material)) << r.out;
        EXPECT_TRUE(HasLine(lines, "object 0: material 1 flags 0 vertices 8 normals 6 texcoords 0 triangles 12 lines 0"))
            << r.out;
        EXPECT_TRUE(HasLine(lines, "Format: 3D Studio\\r\\n")) << r.out;
    }
}

TEST_F(ModelImport, ThreeDsDefaultViewStandsTheFileUpright)
{
    const std::vector<Point> file = FileVertices(*box_, "cube.3ds");
    ASSERT_EQ(file.size(), 8u);
    // Turned -90 degrees about X through the cube's centre; the front view is the file's own.
    const struct {
        std::vector<std::string> args;
        bool turned;
    } cases[] = {{{"cube.3ds", "o.obj,obj"}, true}, {{"cube.3ds,3ds,front", "f.obj,obj"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(harness::DescribeArgs(c.args));
        const harness::RunResult r = box_->Run(c.args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(c.args));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string output = c.args[1].substr(0, 5);
        const std::vector<Point> written = ObjVertices(box_->Read(output));
        ASSERT_EQ(written.size(), file.size());
        for (size_t i = 0; i < file.size(); ++i) {
            const Point& p = file[i];
            const Point want = c.turned ? Point{p.x, p.z, 1 - p.y} : p;
            EXPECT_NEAR(written[i].x, want.x, 1e-9) << i;
            EXPECT_NEAR(written[i].y, want.y, 1e-9) << i;
            EXPECT_NEAR(written[i].z, want.z, 1e-9) << i;
        }
    }
}

TEST_F(ModelImport, ThreeDsTexturedQuadFindsItsImageOrGoesOnWithout)
{
    const harness::RunResult r = harness::RunModelDump(*box_, "quad.3ds");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    EXPECT_TRUE(HasLine(lines, "object 0: material 2 flags 0 vertices 4 normals 1 texcoords 4 triangles 2 lines 0"))
        << r.out;
    EXPECT_TRUE(HasLine(lines, "triangle 0: 0 1 2 normals 0 0 0 texcoords 0 1 2")) << r.out;
    EXPECT_TRUE(HasLine(lines, "triangle 1: 0 2 3 normals 0 0 0 texcoords 0 2 3")) << r.out;
    EXPECT_NE(r.out.find("flag 0 texture 4x2 repeat 1 1"), std::string::npos) << r.out;
    EXPECT_TRUE(HasLine(lines, "Texture: tex.png\\r\\n")) << r.out;

    const std::string dump = harness::ToolPath("modeldump");
    // "sub\tex.png", found next to the model from a folder that holds no image.
    const std::string sub = box_->ShellOutput("cd t3ds/run && '" + dump + "' ../quadsub.3ds");
    EXPECT_NE(sub.find("texture 4x2"), std::string::npos) << sub;
    EXPECT_NE(sub.find("Texture: sub\\tex.png\\r\\n"), std::string::npos) << sub;

    // No image anywhere: the quad still converts, without its texture.
    int status = -1;
    const std::string none = box_->ShellOutput("cd t3ds/none && '" + dump + "' quad.3ds", &status);
    EXPECT_EQ(status, 0) << none;
    EXPECT_EQ(none.find("texture 4x2"), std::string::npos) << none;
    EXPECT_NE(none.find("Texture: tex.png (can not find file)\\r\\n"), std::string::npos) << none;
    const std::string run = box_->ShellOutput("cd t3ds/none && '" + harness::ProgramPath() + "' quad.3ds o.stl,stlb", &status);
    EXPECT_EQ(status, 0) << run;
    EXPECT_EQ(run, "");
    EXPECT_TRUE(box_->Exists("t3ds/none/o.stl"));
}

TEST_F(ModelImport, ThreeDsCutChunksFailWithTheirMessage)
{
    const std::string cut = "Unexpected end of file!\n";
    harness::ExpectRuns(*box_,
                        {
                            {{"five.3ds", "o.stl,stlb"}, cut + "Not 3DS data!\n", 1},
                            {{"len0.3ds", "o.stl,stlb"}, cut, 1},
                            {{"len3.3ds", "o.stl,stlb"}, cut, 1},
                            {{"lenmax.3ds", "o.stl,stlb"}, cut, 1},
                            {{"pastparent.3ds", "o.obj,obj"}, cut, 1},
                            // 65535 vertices claimed in a chunk of 20 bytes.
                            {{"count.3ds", "o.stl,stlb"}, cut, 1},
                            // Named by keyword, but no main chunk.
                            {{"cube.obj,3ds", "o.stl,stlb"}, "Not 3DS data!\n", 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelImport, ThreeDsOddButReadableChunksConvert)
{
    // Faces with corners past the vertices are dropped and group faces past
    // the faces ignored; the group's face 3 keeps its material although
    // faces 1 and 2 were dropped before it.
    const harness::RunResult r = harness::RunModelDump(*box_, "corners.3ds");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    EXPECT_TRUE(HasLine(lines, "triangle 0: 0 1 2 normals 0 0 0 material 0")) << r.out;
    EXPECT_TRUE(HasLine(lines, "triangle 1: 2 1 0 normals 1 1 1 material 1")) << r.out;
    EXPECT_EQ(r.out.find("triangle 2:"), std::string::npos) << r.out;

    // 300-byte names without their NUL.
    const struct {
        const char* file;
        const char* faces;
    } cases[] = {{"corners.3ds", "2"}, {"longname.3ds", "1"}};
    for (const auto& c : cases) {
        const std::vector<std::string> args = {c.file, "o.stl,stlt"};
        const harness::RunResult run = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(run, harness::DescribeArgs(args));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(After(box_->ShellOutput("assimp info o.stl 2>&1"), "\nFaces"), c.faces);
        box_->Shell("rm -f o.stl");
    }
}
