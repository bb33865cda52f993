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

using harness::NumberAfter;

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


// OBJ and MTL files as exporters write them, by hand: library names with
// blanks, several libraries on a line, texture options before the name, a
// byte-order mark, a library that is missing and one that is the model.
const char* const EXPORTER_FIXTURES =
    "set -e\n"
    "mkdir tex; convert -size 4x4 xc:lime 'tex/my wood.png'; convert -size 4x4 xc:red tex/wood.png\n"
    "Q='v 0 0 0\\nv 1 0 0\\nv 1 1 0\\nv 0 1 0\\nvt 0 0\\nvt 1 0\\nvt 1 1\\nvt 0 1\\n'\n"
    "F='usemtl skin\\nf 1/1 2/2 3/3 4/4\\n'\n"
    "printf \"mtllib my lib.mtl\\n$Q$F\" > blank.obj\n"
    "printf 'newmtl skin\\nKd 1 1 1\\nmap_Kd tex/my wood.png\\n' > 'my lib.mtl'\n"
    "printf \"mtllib a.mtl b.mtl\\n${Q}usemtl one\\nf 1/1 2/2 3/3\\nusemtl two\\nf 1/1 3/3 4/4\\n\" > two.obj\n"
    "printf 'newmtl one\\nKd 1 0 0\\n' > a.mtl; printf 'newmtl two\\nKd 0 0 1\\n' > b.mtl\n"
    "printf \"mtllib opt.mtl\\n$Q$F\" > opt.obj\n"
    "printf 'newmtl skin\\nKd 1 1 1\\nmap_Kd -s 1 1 1 -bm 0.5 tex/wood.png\\n' > opt.mtl\n"
    // Every option; maps other than the diffuse one, whose names look like statements.
    "printf \"mtllib all.mtl\\n$Q$F\" > all.obj\n"
    "printf 'newmtl skin\\nKd 1 1 1\\nmap_Ka Kd.png\\nmap_Kd -blendu on -blendv off -boost 2 -cc off -clamp on"
    " -imfchan m -mm 0 1 -o 0.5 -s 2 2 -t 0 -texres 512 tex/my wood.png\\nbump -bm 1 Kd.png\\nmap_d d.png\\n"
    "disp Ns.png\\nrefl -type sphere Ks.png\\nd 1\\n' > all.mtl\n"
    "printf \"\\357\\273\\277mtllib my marked.mtl\\n$Q$F\" > bom.obj\n"
    "printf '\\357\\273\\277newmtl skin\\nKd 1 1 1\\nmap_Kd tex/my wood.png\\n' > 'my marked.mtl'\n"
    "printf \"mtllib gone.mtl\\n$Q$F\" > gone.obj\n"
    "printf \"mtllib self.obj ./self.obj\\n$Q$F\" > self.obj\n";

// The pixel at the middle of the default view, as ImageMagick reads it.
std::string MiddlePixel(const harness::Sandbox& box, const std::string& png)
{
    return box.ShellOutput("convert " + png + " -format '%[pixel:p{32,24}]' info:");
}

TEST(ObjExporterSyntax, LibrariesTexturesAndMarksAsExportersWriteThem)
{
    harness::Sandbox box;
    ASSERT_EQ(box.Shell(EXPORTER_FIXTURES), 0);
    const std::string lime = "srgb(0,255,0)";
    const struct {
        const char* input;
        std::vector<std::string> info;  // lines of the info text, as modeldump writes them
        const char* texture;           // of the material named skin, when one was found
        std::string pixel;              // in the middle of the picture
    } cases[] = {
        {"blank.obj", {"File: my lib.mtl\\r\\n", "Texture: tex/my wood.png\\r\\n"}, "4x4", lime},
        {"two.obj", {"File: a.mtl\\r\\n", "File: b.mtl\\r\\n"}, "", ""},
        {"opt.obj", {"Texture: tex/wood.png\\r\\n"}, "4x4", "srgb(255,0,0)"},
        {"all.obj", {"Texture: tex/my wood.png\\r\\n"}, "4x4", lime},
        // The model and its library behind byte-order marks.
        {"bom.obj", {"File: my marked.mtl\\r\\n", "Texture: tex/my wood.png\\r\\n"}, "4x4", lime},
        {"gone.obj",
         {"Can't open material library gone.mtl: default materials are used\\r\\n", "Can't find material skin\\r\\n"},
         "", ""},
        {"self.obj",
         {"Material library self.obj is the model file itself: not read\\r\\n",
          "Material library ./self.obj is the model file itself: not read\\r\\n"},
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Converted, nothing shown, status 0: a library's trouble is only a warning.
        for (const char* output : {"o.png,png,64,48", "o.stl,stlb"})
            harness::ExpectCleanConversion(box, {c.input, output});
        EXPECT_EQ(NumberAfter(box.ShellOutput("assimp info o.stl 2>&1"), "\nFaces"), 2);
        if (!c.pixel.empty()) {
            EXPECT_EQ(MiddlePixel(box, "o.png"), c.pixel);
        }
        box.Shell("rm -f o.png o.stl");

        const harness::RunResult dump = harness::RunModelDump(box, c.input);
        EXPECT_EQ(dump.status, 0) << dump.out;
        const std::vector<std::string> lines = Lines(dump.out);
        for (const std::string& line : c.info)
            EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << dump.out;
        // One texture loaded at most: the maps that are not drawn are not read.
        EXPECT_LE(harness::LinesStarting(lines, "Texture: ").size(), 1u) << dump.out;
        if (*c.texture) {
            EXPECT_NE(LineStarting(lines, "material 1: ").find(std::string(" texture ") + c.texture + " "),
                      std::string::npos)
                << dump.out;
        }
    }

    // Both libraries of one line: each material with its colour.
    const std::vector<std::string> two = Lines(harness::RunModelDump(box, "two.obj").out);
    EXPECT_NE(LineStarting(two, "material 1: ").find(" diffuse 1 0 0 "), std::string::npos);
    EXPECT_NE(LineStarting(two, "material 2: ").find(" diffuse 0 0 1 "), std::string::npos);
    // The statements after the maps still count: d 1 is opaque.
    const std::vector<std::string> all = Lines(harness::RunModelDump(box, "all.obj").out);
    EXPECT_NE(LineStarting(all, "material 1: ").find(" transparency 0 "), std::string::npos);
}

TEST(ObjExporterSyntax, LibraryNamesRepeatedOnEveryLineCountOnce)
{
    // 10^4 times over: a missing library beside a present one, the present
    // one under another name, the model itself, and a name with blanks.
    harness::Sandbox box;
    ASSERT_EQ(box.Shell("printf 'newmtl one\\nKd 1 0 0\\n' > a.mtl\n"
                        "printf 'newmtl skin\\nKd 0 0 1\\n' > 'my lib.mtl'\n"
                        "printf 'v 0 0 0\\nv 1 0 0\\nv 0 1 0\\n' > repeat.obj\n"
                        "awk 'BEGIN { for (i = 0; i < 10000; ++i)"
                        " print \"mtllib gone.mtl a.mtl\\nmtllib ./a.mtl\\nmtllib repeat.obj\\nmtllib my lib.mtl\" }' >> repeat.obj\n"
                        "printf 'usemtl skin\\nf 1 2 3\\n' >> repeat.obj"),
              0);
    harness::ExpectCleanConversion(box, {"repeat.obj", "o.stl,stlb"});
    const harness::RunResult dump = harness::RunModelDump(box, "repeat.obj");
    EXPECT_EQ(dump.status, 0) << dump.out.substr(0, 2000);
    const std::vector<std::string> lines = Lines(dump.out);
    for (const char* line : {"Can't open material library gone.mtl: default materials are used\\r\\n",
                             "Material library repeat.obj is the model file itself: not read\\r\\n",
                             "File: a.mtl\\r\\n", "File: my lib.mtl\\r\\n"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line << "\n" << dump.out.substr(0, 2000);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "File: ./a.mtl\\r\\n"), 0) << dump.out.substr(0, 2000);
    EXPECT_NE(LineStarting(lines, "material 1: ").find(" diffuse 0 0 1 "), std::string::npos) << dump.out;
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
        const double facets = NumberAfter(source, "Number of facets");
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
        // A library that cannot be read is only a warning now: the model keeps default materials.
        {"libdir.obj", "", 0},
        {"libgone.obj", "", 0},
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
