// Conversions through the built program never destroy a file. A write that
// fails at any point (a full disk, made by a file size limit) or that a
// signal interrupts leaves the file that was there byte for byte and no
// temporary file; an output that names one of the run's inputs is refused;
// an output sent to standard output carries nothing but itself, the
// messages going to standard error; links, modes, read-only files and
// folders, and two runs at once.
#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// The inputs of every family, and the material library and texture the
// model reads: in.bmp, in.png, in.tif, in.plt, in.stl, in.obj (in.mtl, tex.bmp).
std::string InputScript()
{
    return "set -e\n"
           "cp '" + harness::SourcePath("examples/sample.bmp") + "' in.bmp\n"
           "cp '" + harness::SourcePath("examples/sample.plt") + "' in.plt\n"
           "convert-im6.q16 in.bmp in.png\n"
           "convert-im6.q16 in.bmp in.tif\n"
           "printf 'solid t\\nfacet normal 0 0 1\\nouter loop\\nvertex 0 0 0\\nvertex 1 0 0\\nvertex 0 1 0\\n"
           "endloop\\nendfacet\\nendsolid t\\n' > in.stl\n"
           "ppmmake rgb:ff/80/00 4 4 | ppmtobmp > tex.bmp 2>/dev/null\n"
           "printf 'newmtl m\\nKd 1 0 0\\nmap_Kd tex.bmp\\n' > in.mtl\n"
           "printf 'mtllib in.mtl\\nv 0 0 0\\nv 1 0 0\\nv 0 1 0\\nvt 0 0\\nvt 1 0\\nvt 0 1\\nusemtl m\\n"
           "f 1/1 2/2 3/3\\n' > in.obj\n";
}

class OutputSafetyHarness : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(box.Shell(InputScript()), 0); }

    // Every name in the folder with its mode and content (or a link's
    // target): what must be the same after a run that failed.
    std::string Listing() const
    {
        return box.ShellOutput("find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r p; do "
                               "if [ -L \"$p\" ]; then echo \"$p -> $(readlink \"$p\")\"; "
                               "elif [ -f \"$p\" ]; then echo \"$p $(stat -c %a \"$p\") $(md5sum < \"$p\")\"; "
                               "else echo \"$p/\"; fi; done");
    }

    harness::RunResult Run(const Args& args, const harness::RunOptions& options = {}) const
    {
        return box.Run(args, options);
    }

    harness::Sandbox box;
};

constexpr const char* OLD = "the file that was there\n";

// The writers' own texts: every writer of ours says "Can't write to
// o.out!"; libpng, libjpeg and libtiff have theirs (any one line), or ours
// when only the last flush fails.
struct FullDiskCase {
    const char* input;
    const char* format;
    bool ourMessage;
};

TEST_F(OutputSafetyHarness, AFullDiskAtEveryPointLeavesTheOldFile)
{
    const FullDiskCase cases[] = {
        // raster images
        {"in.bmp", "bmp", true}, {"in.bmp", "pcx", true}, {"in.bmp", "png", false}, {"in.bmp", "jpg", false},
        {"in.bmp", "tiff", false}, {"in.bmp", "xpm", true}, {"in.bmp", "pdf", true}, {"in.bmp", "ps", true},
        {"in.bmp", "eps", true},
        // plots, as drawings and as images
        {"in.plt", "hpgl", true}, {"in.plt", "hpgl2", true}, {"in.plt", "dxf", true}, {"in.plt", "cgm", true},
        {"in.plt", "pdf", true}, {"in.plt", "ps", true}, {"in.plt", "eps", true}, {"in.plt", "iges", true},
        {"in.plt", "bmp", true}, {"in.plt", "png", false}, {"in.plt", "tiff", false},
        // models, as models and as images
        {"in.stl", "vrml2", true}, {"in.stl", "stlt", true}, {"in.stl", "stlb", true}, {"in.stl", "iges", true},
        {"in.stl", "obj", true}, {"in.stl", "lwo", true}, {"in.stl", "swf", true}, {"in.stl", "gid", true},
        {"in.stl", "dxf", true}, {"in.stl", "jpg", false}, {"in.stl", "pdf", true},
    };
    for (const FullDiskCase& c : cases) {
        const std::string where = std::string(c.input) + " to " + c.format;
        const Args args = {c.input, std::string("o.out,") + c.format};
        // The whole output under the same name (some formats carry it).
        box.Shell("rm -f o.out");
        harness::RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << where << r.out;
        const std::string whole = box.Read("o.out");
        ASSERT_FALSE(whole.empty()) << where;
        const long long size = static_cast<long long>(whole.size());

        // Nothing may be written, half of it, all but the last byte (the
        // last flush fails), and all of it.
        for (long long limit : {0LL, size / 2, size - 1, size}) {
            const std::string at = where + " with room for " + std::to_string(limit) + " of " +
                                   std::to_string(size) + " bytes";
            // With no file there, none is left either.
            if (limit == 0)
                box.Shell("rm -f o.out");
            else
                box.Write("o.out", OLD);
            const std::string before = Listing();
            harness::RunOptions options;
            options.fileSizeLimitBytes = limit;
            r = Run(args, options);
            EXPECT_EQ(r.signal, 0) << at;
            EXPECT_EQ(r.err, "") << at;
            if (limit == size) {
                // IGES dates its files: the size is what stays the same.
                EXPECT_EQ(r.status, 0) << at << r.out;
                EXPECT_EQ(box.Read("o.out").size(), whole.size()) << at;
                EXPECT_EQ(box.ShellOutput("ls -A | grep -c '^\\.o\\.out\\.'"), "0\n") << at;
                continue;
            }
            EXPECT_EQ(r.status, 1) << at;
            if (c.ourMessage)
                EXPECT_EQ(r.out, "Can't write to o.out!\n") << at;
            else
                EXPECT_EQ(harness::Lines(r.out).size(), 1u) << at << ": " << r.out;
            EXPECT_EQ(Listing(), before) << at;
        }
    }
}

TEST_F(OutputSafetyHarness, AnInterruptedWriteLeavesTheOldFile)
{
    // Large outputs: the program is stopped while the temporary file grows,
    // then SIGTERM removes it and ends the run.
    ASSERT_EQ(box.Shell("convert-im6.q16 -size 1500x1500 xc: +noise Random -type truecolor BMP3:big.bmp"), 0);
    const Args cases[] = {
        {"big.bmp", "o.out,pdf"},       {"big.bmp", "o.out,ps"},  {"big.bmp", "o.out,png"},
        {"big.bmp", "o.out,xpm"},       {"in.plt", "o.out,png,3000,3000"},
        {"in.stl", "o.out,swf"},
    };
    for (const Args& args : cases) {
        const std::string where = args[0] + " to " + args[1];
        box.Write("o.out", OLD);
        const std::string before = Listing();
        harness::RunOptions options;
        options.timeoutSeconds = 60;
        options.interrupt = {SIGTERM, ".o.out.", 1};
        const harness::RunResult r = Run(args, options);
        EXPECT_EQ(r.signal, SIGTERM) << where << ": status " << r.status << " " << r.out;
        bool midWrite = false;
        for (const std::string& name : r.namesWhenInterrupted)
            midWrite = midWrite || name.rfind(".o.out.", 0) == 0;
        EXPECT_TRUE(midWrite) << where;
        EXPECT_EQ(r.out, "") << where;
        EXPECT_EQ(Listing(), before) << where;
    }
}

TEST_F(OutputSafetyHarness, AnOutputThatIsAnInputIsRefused)
{
    ASSERT_EQ(box.Shell("ln in.bmp hard.bmp && ln -s in.bmp soft.bmp && ln in.plt hard.plt && "
                        "ln in.stl hard.stl && ln -s in.obj soft.obj"),
              0);
    struct Case {
        Args args;
        const char* input;  // as the message names it
    };
    const Case cases[] = {
        {{"in.bmp", "in.bmp,ps"}, "in.bmp"},
        {{"in.bmp", "./in.bmp,bmp"}, "in.bmp"},
        {{"in.bmp", "hard.bmp,png"}, "in.bmp"},
        {{"in.bmp", "soft.bmp,pcx"}, "in.bmp"},
        {{"soft.bmp", "in.bmp,tiff"}, "soft.bmp"},
        {{"in.png", "in.png,bmp"}, "in.png"},
        {{"in.tif,tiff", "./in.tif,png"}, "in.tif"},
        {{"in.plt", "in.plt,hpgl"}, "in.plt"},
        {{"in.plt", "./in.plt,ps"}, "in.plt"},
        {{"in.plt", "hard.plt,pdf"}, "in.plt"},
        {{"in.stl", "in.stl,stlt"}, "in.stl"},
        {{"in.stl", "./in.stl,stlb"}, "in.stl"},
        {{"in.stl", "hard.stl,vrml2"}, "in.stl"},
        {{"in.obj", "in.obj,obj"}, "in.obj"},
        {{"in.obj", "soft.obj,obj"}, "in.obj"},
        // What the model read besides: its material library and its texture.
        {{"in.obj", "in.mtl,obj"}, "in.mtl"},
        {{"in.obj", "./tex.bmp,bmp"}, "tex.bmp"},
    };
    const std::string before = Listing();
    for (const Case& c : cases) {
        const std::string where = c.args[0] + " to " + c.args[1];
        const harness::RunResult r = Run(c.args);
        EXPECT_EQ(r.status, 1) << where;
        EXPECT_EQ(r.out, std::string("Output file is the same as input file ") + c.input + "!\n") << where;
        EXPECT_EQ(r.err, "") << where;
        EXPECT_EQ(Listing(), before) << where;
    }
    // Another file of the same content is no input.
    ASSERT_EQ(box.Shell("cp in.bmp copy.bmp"), 0);
    const harness::RunResult r = Run({"in.bmp", "copy.bmp,bmp"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(box.Shell("bmptopnm copy.bmp >/dev/null 2>&1"), 0);
}

TEST_F(OutputSafetyHarness, StandardOutputCarriesOnlyTheOutput)
{
    // A bitmap whose RLE8 stream ends early converts with a warning; m.bmp
    // carries markup, so JPEG asks whether to burn it in.
    ASSERT_EQ(box.Shell("set -e\n"
                        "convert-im6.q16 -size 96x61 gradient:navy-gold -colors 200 -type palette -compress RLE "
                        "BMP3:r8.bmp\n"
                        "head -c -2 r8.bmp > cut.bmp\n" +
                        harness::ToolPath("rasterfixture") +
                        " markup m.rgb\n"
                        "convert-im6.q16 -size 32x24 -depth 8 rgb:m.rgb -type truecolor BMP3:m.bmp\n"),
              0);
    const std::string warning = END_OF_FILE;
    struct Case {
        std::string input;
        std::string output;  // the format after the comma
        std::string judge;   // a command that must accept the bytes in "piped"
    };
    const Case cases[] = {
        {"cut.bmp", "/dev/stdout,png", "pngcheck -q piped"},
        {"cut.bmp", "/dev/fd/1,pdf", "qpdf --check piped"},
        {"m.bmp", "/dev/stdout,jpg", "djpeg piped"},
    };
    for (const Case& c : cases) {
        const std::string format = c.output.substr(c.output.find(',') + 1);
        const harness::RunResult disk = Run({c.input, "disk," + format});
        ASSERT_EQ(disk.status, 0) << c.output << disk.out;
        const harness::RunResult r = Run({c.input, c.output});
        EXPECT_EQ(r.status, 0) << c.output;
        // The messages the disk run shows on standard output, on standard error.
        EXPECT_EQ(r.err, disk.out) << c.output;
        EXPECT_FALSE(r.err.empty()) << c.output;
        EXPECT_TRUE(r.out == box.Read("disk")) << c.output;
        box.Write("piped", r.out);
        EXPECT_EQ(box.Shell(c.judge + " >/dev/null 2>&1"), 0) << c.output;
    }
    const harness::RunResult jpeg = Run({"m.bmp", "/dev/stdout,jpg"});
    EXPECT_NE(jpeg.err.find("Mark up warning"), std::string::npos);

    // TIFF seeks back to its header: a pipe is refused before anything is written.
    harness::RunResult r = Run({"cut.bmp", "/dev/stdout,tiff"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, warning + "Can't write to /dev/stdout!\n");
    // Standard output sent to a file can seek: written there in place.
    r = box.RunProgram("/bin/sh", {"-c", "exec \"$0\" cut.bmp /dev/stdout,tiff > piped.tif", harness::ProgramPath()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warning);
    EXPECT_EQ(r.created, Args{"piped.tif"});
    EXPECT_EQ(box.Shell("tiffinfo piped.tif >/dev/null 2>&1"), 0);
    // A run whose output is a file keeps its messages on standard output.
    r = Run({"cut.bmp", "o.png,png"});
    EXPECT_EQ(r.out, warning);
    EXPECT_EQ(r.err, "");
}

TEST_F(OutputSafetyHarness, LinksModesAndReadOnlyOutputs)
{
    // A link's target is replaced; the link stays a link, dangling or not.
    ASSERT_EQ(box.Shell("mkdir d && echo old > d/target.png && ln -s d/target.png link.png && "
                        "ln -s d/later.png dangling.png"),
              0);
    harness::RunResult r = Run({"in.bmp", "link.png,png"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(box.ShellOutput("readlink link.png"), "d/target.png\n");
    EXPECT_EQ(box.Shell("pngcheck -q d/target.png >/dev/null"), 0);
    r = Run({"in.bmp", "dangling.png,png"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(box.ShellOutput("readlink dangling.png"), "d/later.png\n");
    EXPECT_EQ(box.Shell("pngcheck -q d/later.png >/dev/null"), 0);
    EXPECT_EQ(box.ShellOutput("ls -A d"), "later.png\ntarget.png\n");

    // An existing file keeps its mode; a new one gets 0666 less the umask.
    ASSERT_EQ(box.Shell("echo old > kept.pdf && chmod 604 kept.pdf"), 0);
    r = Run({"in.bmp", "kept.pdf,pdf"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(box.ShellOutput("stat -c %a kept.pdf"), "604\n");
    r = box.RunProgram("/bin/sh", {"-c", "umask 027 && exec \"$0\" in.bmp new.pdf,pdf", harness::ProgramPath()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(box.ShellOutput("stat -c %a new.pdf"), "640\n");

    // A folder that cannot be written and a read-only file: the same
    // messages as before, nothing made. Root may write anything, so the runs
    // go as nobody then.
    ASSERT_EQ(box.Shell("chmod 755 . && mkdir ro rw && chmod 555 ro && chmod 777 rw && "
                        "echo old > rw/locked.bmp && chmod 444 rw/locked.bmp"),
              0);
    const std::string as = getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Refusal {
        const char* output;
        const char* message;
    };
    const Refusal refusals[] = {
        {"ro/o.bmp,bmp", "Can't open ro/o.bmp!\n"},
        {"rw/locked.bmp,bmp", "Can't open rw/locked.bmp!\n"},
        {"ro/o.png,png", "Can't open file!\n"},
        {"ro/o.tif,tiff", "ro/o.tif: Permission denied\n"},
    };
    const std::string before = Listing();
    for (const Refusal& c : refusals) {
        r = box.RunProgram("/bin/sh", {"-c", as + "\"$0\" in.bmp " + c.output, harness::ProgramPath()});
        EXPECT_EQ(r.status, 1) << c.output;
        EXPECT_EQ(r.out, c.message) << c.output;
        EXPECT_EQ(Listing(), before) << c.output;
    }
    // A file a new one could not stand for is written in place, as before:
    // a writable file in a folder the run may not write, another user's
    // file the run may write (its owner stays), and a file with a second name.
    ASSERT_EQ(Run({"in.bmp", "ref.bmp,bmp"}).status, 0);
    ASSERT_EQ(box.Shell("mkdir shut && echo old > shut/open.bmp && chmod 666 shut/open.bmp && chmod 555 shut && "
                        "echo old > rw/theirs.bmp && chmod 666 rw/theirs.bmp && "
                        "echo old > twice.bmp && ln twice.bmp again.bmp && chmod 666 twice.bmp"),
              0);
    const std::string owner = box.ShellOutput("stat -c %U rw/theirs.bmp");
    for (const char* output : {"shut/open.bmp", "rw/theirs.bmp", "twice.bmp"}) {
        r = box.RunProgram("/bin/sh", {"-c", as + "\"$0\" in.bmp " + output + ",bmp", harness::ProgramPath()});
        EXPECT_EQ(r.status, 0) << output << ": " << r.out;
        EXPECT_EQ(box.Shell(std::string("cmp -s ref.bmp ") + output), 0) << output;
    }
    EXPECT_EQ(box.ShellOutput("stat -c %U rw/theirs.bmp"), owner);
    EXPECT_EQ(box.Shell("cmp -s ref.bmp again.bmp"), 0);
    EXPECT_EQ(box.ShellOutput("ls -A shut rw"), "rw:\nlocked.bmp\ntheirs.bmp\n\nshut:\nopen.bmp\n");
}

TEST_F(OutputSafetyHarness, TwoRunsAtOnceEachReplaceTheFileWhole)
{
    // Each writes its own temporary file; the last rename wins, and what
    // stands is one of the two outputs, whole.
    ASSERT_EQ(box.Shell("\"" + harness::ProgramPath() + "\" in.bmp a.pdf,pdf && \"" + harness::ProgramPath() +
                        "\" in.plt b.pdf,pdf"),
              0);
    const std::string program = harness::ProgramPath();
    for (int round = 0; round < 5; ++round) {
        const harness::RunResult r = box.RunProgram(
            "/bin/sh", {"-c", "\"$0\" in.bmp o.pdf,pdf & \"$0\" in.plt o.pdf,pdf & wait", program});
        EXPECT_EQ(r.out, "");
        const std::string result = box.Read("o.pdf");
        EXPECT_TRUE(result == box.Read("a.pdf") || result == box.Read("b.pdf")) << round;
        EXPECT_EQ(box.ShellOutput("ls -A | grep -c '^\\.o\\.pdf\\.'"), "0\n");
    }
}

}  // namespace
