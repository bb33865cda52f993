// OpenGL, EGL and GLU come with the first drawing through OpenGL: the
// dynamic loader's log shows what a run loads, binutils what the built
// programs need and export.
#include "harness/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const GL_LIBRARIES[] = {"libOpenGL.so.0", "libEGL.so.1", "libGLU.so.1", "libGLdispatch.so.0"};

const char* const TRIANGLE_STL = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                                 "vertex 0 1 0\nendloop\nendfacet\nendsolid t\n";

}  // namespace

TEST(GlLoading, OnlyDrawingThroughOpenGlLoadsTheLibraries)
{
    harness::Sandbox box;
    box.Write("t.stl", TRIANGLE_STL);
    box.Shell("cp '" + harness::SourcePath("examples/sample.plt") + "' s.plt");
    harness::RunOptions options;
    options.env["LD_DEBUG"] = "libs";
    const std::vector<std::vector<std::string>> conversions = {{"s.plt", "o.png,png"}, {"t.stl", "o.png,png"}};
    for (const auto& args : conversions) {
        box.Shell("rm -f o.png");
        const harness::RunResult r = box.Run(args, options);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.out;
        EXPECT_TRUE(box.Exists("o.png")) << args[0];
        EXPECT_NE(r.err.find("calling init: "), std::string::npos) << "no loader log: " << r.err;
        for (const char* library : GL_LIBRARIES)
            EXPECT_EQ(r.err.find(library), std::string::npos) << args[0] << " loads " << library;
    }

    options.env["LP_NUM_THREADS"] = "2";
    const harness::RunResult shot = box.RunProgram(harness::ToolPath("glshot"), {"t.stl", "g.png"}, options);
    EXPECT_EQ(shot.status, 0) << shot.out;
    EXPECT_TRUE(box.Exists("g.png"));
    for (const char* library : GL_LIBRARIES)
        EXPECT_NE(shot.err.find(std::string("/") + library + "\n"), std::string::npos) << "not loaded: " << library;
}

// None of the programs needs the libraries at start-up, and none exports a
// gl*, egl* or glu* call, which a loaded library could bind to in place of
// its own.
TEST(GlLoading, NoProgramNeedsOrExportsTheCalls)
{
    harness::Sandbox box;
    const std::string programs[] = {harness::ProgramPath(), harness::ToolPath("glshot"), "/proc/self/exe"};
    for (const std::string& program : programs) {
        int status = -1;
        const std::string needed = box.ShellOutput("readelf -d '" + program + "' | grep NEEDED", &status);
        EXPECT_EQ(status, 0) << program;
        EXPECT_NE(needed.find("libc.so"), std::string::npos) << program << ": " << needed;
        for (const char* library : {"libOpenGL", "libEGL", "libGLU", "libGL.so", "libGLdispatch"})
            EXPECT_EQ(needed.find(library), std::string::npos) << program << " needs " << library;
        const std::string exported =
            box.ShellOutput("nm -D '" + program + "' | grep -E ' (gl|egl|glu)[A-Z]' || true", &status);
        EXPECT_EQ(status, 0) << program;
        EXPECT_EQ(exported, "") << program;
    }
}
