// The OBJ reader through the built program: assimp's cube and ball as admesh
// and assimp read the STL made of them, the cube and the textured quad as
// modeldump shows them (the texture named the Windows way, found or missing),
// and broken or hostile OBJ and MTL files with their messages and statuses.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

using harness::HasLine;
using harness::Lines;

// The first line that starts so, empty when none.
std::string LineStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    const std::vector<std::string> found = harness::LinesStarting(lines, prefix);
    return found.empty() ? "" : found.front();
}

// The first number after a label in a tool's report, -1 when absent.
long long NumberAfter(const std::string& text, const std::string& label)
{
    const std::regex pattern(label + R"([ \t]*:?[ \t]*(-?[0-9]+))");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? std::stoll(match[1]) : -1;
}

std::string VolumeOf(const std::string& admesh)
{
    std::smatch match;
    return std::regex_search(admesh, match, std::regex(R"(Volume   :\s*([0-9.]+))")) ? match[1].str() : "";
}

// modeldump's report of the textured quad: its material's texture and the loader's note.
void ExpectQuadTexture(const harness::RunResult& r, const char* texture, const char* note)
{
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> lines = Lines(r.out);
    EXPECT_NE(LineStarting(lines, "material 1: ").find(texture), std::string::npos) << r.out;
    EXPECT_TRUE(HasLine(lines, note)) << r.out;
}

// modeldump of one input, which must end cleanly with the status.
std::vector<std::string> Dump(const harness::Sandbox& box, const std::string& input, int status = 0)
{
    const harness::RunResult r = harness::RunModelDump(box, input);
    EXPECT_EQ(r.status, status) << r.out;
    return Lines(r.out);
}

}  // namespace

TEST_F(ModelImport, ObjModelsOfAssimpConvertToSoundStl)
{
    for (const char* model : {"cube", "ball"}) {
        SCOPED_TRACE(model);
        const std::vector<std::string> args = {std::string(model) + ".obj", "o.stl,stlb"};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        const std::string made = box_->ShellOutput("admesh o.stl 2>&1");
        const std::string source = box_->ShellOutput(std::string("admesh ") + model + ".stl 2>&1");
        const long long facets = NumberAfter(source, "Number of facets");
        ASSERT_GT(facets, 0) << source;
        EXPECT_EQ(NumberAfter(made, "Number of facets"), facets) << made;
        EXPECT_EQ(VolumeOf(made), VolumeOf(source)) << made;
        EXPECT_EQ(NumberAfter(made, "Facets reversed"), 0) << made;
        EXPECT_EQ(NumberAfter(made, "Backwards edges"), 0) << made;
        EXPECT_EQ(NumberAfter(box_->ShellOutput("assimp info o.stl 2>&1"), "\nFaces"), facets);
        box_->Shell("rm -f o.stl");
    }
    EXPECT_EQ(VolumeOf(box_->ShellOutput("admesh cube.stl 2>&1")), "1.000000");
}

TEST_F(ModelImport, ObjCubeWithItsLibraryMaterial)
{
    const std::vector<std::string> lines = Dump(*box_, "cube.obj");
    EXPECT_TRUE(HasLine(lines, "model: objects 1 materials 2 styles 0")) << harness::DescribeArgs(lines);
    EXPECT_TRUE(HasLine(lines, "object 0: material 1 flags 0 vertices 8 normals 6 texcoords 0 triangles 12 lines 0"));
    EXPECT_TRUE(HasLine(lines, "material 1: display 1 1 1 ambient 0.0500000007 0.0500000007 0.0500000007 diffuse 1 1 "
                               "1 specular 1 1 1 emissive 0 0 0 shininess 0.1 transparency 0 flag 1 texture no "
                               "repeat 1 1 gl 0"));
    // The library's lines follow the format line; the statistics follow an empty line.
    const auto info = std::find(lines.begin(), lines.end(), "info");
    ASSERT_NE(info, lines.end());
    const std::vector<std::string> text(info + 1, lines.end());
    const std::vector<std::string> head = {"\\r\\n",          "File: cube.obj\\r\\n", "\\r\\n",
                                           "Format: Wavefront ASCII (OBJ)\\r\\n", "\\r\\n",
                                           "File: cube.mtl\\r\\n", "\\r\\n",          "\\r\\n",
                                           " Polygonal data sizes:\\r\\n"};
    ASSERT_GE(text.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(text.begin(), text.begin() + static_cast<long>(head.size())), head);
}

TEST_F(ModelImport, ObjQuadTextureFoundOrMissing)
{
    const std::vector<std::string> quad = Dump(*box_, "quad.obj");
    EXPECT_TRUE(HasLine(quad, "object 0: material 1 flags 0 vertices 4 normals 1 texcoords 4 triangles 2 lines 0"));
    EXPECT_NE(LineStarting(quad, "material 1: ").find(" texture 4x2 "), std::string::npos);
    const std::string triangle = LineStarting(quad, "triangle 0: ");
    EXPECT_NE(triangle.find(" texcoords "), std::string::npos) << triangle;
    EXPECT_NE(LineStarting(quad, "triangle 1: ").find(" texcoords "), std::string::npos);

    // The library names sub\tex.png; run in the model's folder, where no
    // tex.png lies beside it, so only the slashed name can find it.
    const struct {
        const char* folder;
        const char* texture;
        const char* note;
    } cases[] = {
        {"qs", " texture 4x2 ", "Texture: sub\\tex.png\\r\\n"},
        {"qn", " texture no ", "Texture: sub\\tex.png (can not find file)\\r\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const harness::RunResult r =
            box_->RunProgram("/bin/sh", {"-c", std::string("cd ") + c.folder + " && exec \"$0\" quad.obj",
                                         harness::ToolPath("modeldump")},
                             harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, c.folder);
        ExpectQuadTexture(r, c.texture, c.note);
    }
}

TEST_F(ModelImport, ObjHugeTextureComesReducedWithinBoundedMemory)
{
    harness::RunOptions options = harness::GuardedRunOptions();
#ifndef __SANITIZE_ADDRESS__
    // The texture decoded whole, and copied, would take 1.5 GB.
    options.addressSpaceLimitMb = 400;
#endif
    const struct {
        const char* model;
        const char* texture;
        const char* note;
    } cases[] = {
        {"texhuge.obj", " texture 4000x4000 ", "Texture: huge.png\\r\\n"},
        {"texwide.obj", " texture no ", "Texture: wide.bmp (too large)\\r\\n"},
    };
    for (const auto& c : cases)
        ExpectQuadTexture(harness::RunModelDumpArgs(*box_, {c.model}, options), c.texture, c.note);

    // The quad fills the middle of the picture: black above, white below.
    box_->Shell("rm -rf out && mkdir out");
    const harness::RunResult r = box_->Run({"texhuge.obj", "out/o.png,png"}, options);
    harness::ExpectCleanEnd(r, "texhuge.obj");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(box_->ShellOutput("convert out/o.png -format '%[pixel:p{320,140}] %[pixel:p{320,340}]' info:"),
              "srgb(0,0,0) srgb(255,255,255)");
}

TEST_F(ModelImport, ObjInputsWithNothingToDraw)
{
    const std::string nothing = "No drawing to export.\n";
    harness::ExpectRuns(*box_,
                        {
                            {{"early.obj,obj", "o.stl,stlb"}, nothing, 1},
                            {{"comments.obj,obj", "o.stl,stlb"}, nothing, 1},
                            {{"nosuch.obj,obj", "o.stl,stlb"}, "Error opening file nosuch.obj\n", 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelImport, ObjBadStatementsAndLibrariesStillConvert)
{
    const struct {
        const char* input;
        std::string out;
        int status;
    } cases[] = {
        {"dropped.obj", "", 0},
        {"manymtl.obj", "", 0},
        {"texdev.obj", "", 0},
        {"textxt.obj", "", 0},
        // A library that cannot be read: its message once, the model kept.
        {"libdir.obj", "Error opening file qs\n", 1},
        {"libgone.obj", "Error opening file nosuch.mtl\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::vector<std::string> args = {c.input, "o.stl,stlb"};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(NumberAfter(box_->ShellOutput("assimp info o.stl 2>&1"), "\nFaces"), 1);
        box_->Shell("rm -f o.stl");
    }

    // What the model kept of them.
    std::vector<std::string> lines = Dump(*box_, "dropped.obj");
    EXPECT_TRUE(HasLine(lines, "object 0: material 0 flags 0 vertices 3 normals 1 texcoords 0 triangles 1 lines 0"));
    std::string out = box_->ShellOutput("'" + harness::ToolPath("modeldump") + "' manymtl.obj");
    const auto count = [&](const std::string& part) {
        size_t n = 0;
        for (size_t at = out.find(part); at != std::string::npos; at = out.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Can't find material nosuch\\r\\n"), 200u);
    EXPECT_EQ(count("Too many errors!!!\\r\\n"), 1u);
    for (const auto& [input, note] : {std::pair<const char*, const char*>{"texdev.obj", "Texture: /dev/zero (can not find file)\\r\\n"},
                                      {"textxt.obj", "Texture: notes.txt (unsupported format)\\r\\n"}}) {
        lines = Dump(*box_, input);
        EXPECT_NE(LineStarting(lines, "material 1: ").find(" texture no "), std::string::npos) << input;
        EXPECT_TRUE(HasLine(lines, note)) << input;
    }
}

TEST_F(ModelImport, ObjFaceOfAHundredThousandCorners)
{
    const std::vector<std::string> lines = Dump(*box_, "circle.obj");
    EXPECT_NE(LineStarting(lines, "object 0: ").find(" vertices 100000 normals 1 texcoords 0 triangles 99998 "),
              std::string::npos)
        << LineStarting(lines, "object 0: ");
}
