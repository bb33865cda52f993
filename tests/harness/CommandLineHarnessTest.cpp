// The command line through the built program: what it prints, its exit
// status, and that it never creates a file, hangs or dies on a signal.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The usage text follows this line in the program's output, so expectations append it.
const std::string REFUSAL = "Selected output format is unavailable for this file type.\n";

// Every table runs in a fresh, empty folder.
void RunRows(const std::vector<harness::ExpectedRun>& rows)
{
    // The folder being empty is what makes the inputs missing: a command line that is accepted
    // then ends at the open error, which tells it apart from one that is refused.
    harness::Sandbox sandbox;
    harness::ExpectRuns(sandbox, rows);
}

// The name is the part before the first comma: "in.bmp,bmp" is reported as "in.bmp".
std::string CannotOpen(const std::string& name)
{
    return "Error opening file " + name + "\n";
}

std::string HighBytes()
{
    std::string bytes;
    // The counter is an int because an 8-bit one could never exceed 0xFF and the loop would not
    // end. The 128 bytes include neither a zero nor a comma, so they pass as one argument and one
    // field.
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST(VantoricCommandLine, BareRunPrintsTheUsageText)
{
    // Asking for nothing is no error: the same text ends with status 0 here and with 1 after a bad
    // command line.
    RunRows({{{}, harness::UsageText(), 0}});
}

TEST(VantoricCommandLine, CommandLinesThatDoNotParse)
{
    const std::string usage = harness::UsageText();
    // None of these inputs exists, yet no open error is expected, so parsing has to fail before a
    // file is touched. The last row differs from an accepted one only by its size, 0 by 600.
    RunRows({
        {{"-x", "a"}, usage, 1},
        {{"-p"}, usage, 1},
        {{"in.bmp"}, usage, 1},
        {{"in.bmp", "out.bmp"}, usage, 1},
        {{"in.bmp", "out.bmp,bmp,800"}, usage, 1},
        {{"in.plt,hpgl,ISO", "out.bmp,bmp"}, usage, 1},
        {{"in.bmp,tif", "out.png,png"}, usage, 1},
        {{"in.bmp,", "out.png,png"}, usage, 1},
        {{"-p", "m.stl,stlt,ISO"}, usage, 1},
        {{"in.bmp", "out.png,png,0,600"}, usage, 1},
    });
}

TEST(VantoricCommandLine, RefusedPairs)
{
    // Both keywords of a pair are known here and only their combination is refused, again before
    // the missing input is opened.
    const std::string out = REFUSAL + harness::UsageText();
    RunRows({
        {{"m.dxf,dxf", "o.stl,stlt"}, out, 1},
        {{"i.gif,gif", "o.gif,gif"}, out, 1},
        {{"i.bmp,bmp", "o.dxf,dxf"}, out, 1},
        {{"d.plt,hpgl", "o.swf,swf"}, out, 1},
        {{"d.plt,hpgl2", "o.plt,hpgl"}, out, 1},
    });
}

TEST(VantoricCommandLine, AllowedPairsReachTheDocument)
{
    // The open error is the proof that the keywords, their options and the pair were accepted.
    // With -p and a keyword the run goes on after the failed load, so the printer message follows.
    RunRows({
        {{"in.bmp,bmp", "out.png,png"}, CannotOpen("in.bmp"), 1},
        {{"in.x,Jpeg", "o.x,PNG"}, CannotOpen("in.x"), 1},
        {{"m.x,stl(binary)", "o.wrl,vrml 2.0"}, "Error opening file m.x\n", 1},
        {{"m.x,obj", "o.wrl,vrml 2.0"}, CannotOpen("m.x"), 1},
        {{"m.x,vrml", "o.wrl,vrml 2.0"}, "Error opening file m.x\n", 1},
        {{"d.x,hp-gl", "o.x,hp-gl/2,pupd"}, CannotOpen("d.x"), 1},
        {{"d.x,hpgl,0,0,0.5,0.5,45", "o.x,hpgl,position"}, CannotOpen("d.x"), 1},
        {{"-p1x", "d.x,hpgl"}, CannotOpen("d.x") + "No default printer!\n", 1},
        {{"-p", "m.x,stlt,front"}, "Error opening file m.x\nNo default printer!\n", 1},
    });
}

TEST(VantoricCommandLine, UntypedMissingInputsCannotBeOpened)
{
    // Without a keyword the type has to come from the content, so a missing file ends the run at
    // once: the -p row has no printer message, unlike the typed ones.
    RunRows({
        {{"in.bmp", "out.png,png"}, CannotOpen("in.bmp"), 1},
        {{"-p", "in.bmp"}, CannotOpen("in.bmp"), 1},
    });
}

TEST(VantoricCommandLine, BadArguments)
{
    const std::string usage = harness::UsageText();
    // 100 KiB stays below the 128 KiB that Linux allows for a single argument; a longer one would
    // fail to start the program at all.
    const std::string big(100 * 1024, 'a');
    const std::string high = HighBytes();
    RunRows({
        {{"", ""}, usage, 1},
        {{",", ","}, usage, 1},
        {{big}, usage, 1},
        {{big, big}, usage, 1},
        {{big + ",bmp", "o.png,png"}, CannotOpen(big), 1},
        {{"in.bmp,bmp", "o.png,png," + big}, usage, 1},
        {{high}, usage, 1},
        {{high, high}, usage, 1},
        {{"i,bmp", "o," + high}, usage, 1},
        {{"i" + high + ",bmp", "o" + high + ",png"}, CannotOpen("i" + high), 1},
        {{"-p", high + "," + high}, usage, 1},
    });
}

TEST(VantoricCommandLine, BadNumbers)
{
    const std::string usage = harness::UsageText();
    // Plot inputs accept nan, infinities, hexadecimal and values beyond 32 bits, and get as far as
    // the open error. Image sizes are stricter: 99999999999, above the 32-bit maximum of
    // 2147483647, and -1 both give the usage text.
    RunRows({
        {{"d.x,hpgl,nan,nan,nan,nan", "o.x,hpgl"}, CannotOpen("d.x"), 1},
        {{"d.x,hpgl,inf,-inf,inf,-inf", "o.x,hpgl"}, CannotOpen("d.x"), 1},
        {{"d.x,hpgl,1e308,1e308,-1e308,1e308", "o.x,hpgl"}, CannotOpen("d.x"), 1},
        {{"d.x,hpgl,0x1p3,0x1p3,0x1p3,0x1p3", "o.x,hpgl"}, CannotOpen("d.x"), 1},
        {{"d.x,hpgl,0,0,1,1,99999999999", "o.x,hpgl"}, CannotOpen("d.x"), 1},
        {{"d.x,hpgl,0,0,1,1,90,99999999999,-99999999999", "o.x,hpgl"}, CannotOpen("d.x"), 1},
        {{"in.bmp,bmp", "out.png,png,99999999999,1"}, usage, 1},
        {{"in.bmp,bmp", "out.png,png,1,-1"}, usage, 1},
        {{"-p", "m.x,stlt,iso,x"}, usage, 1},
    });
}

TEST(VantoricCommandLine, ExtraArgumentsAreIgnored)
{
    // An output after -p is surplus too: the second row prints its input and ignores out.png.
    RunRows({
        {{"in.bmp,bmp", "out.png,png", "more.bmp,bmp", "x"}, CannotOpen("in.bmp"), 1},
        {{"-p", "in.bmp,bmp", "out.png,png"}, CannotOpen("in.bmp") + "No default printer!\n", 1},
    });
}

TEST(VantoricCommandLine, AStandardOutputThatCannotBeWritten)
{
    // What would have gone to standard output is lost: standard error says
    // so. A run whose output file is standard output shows its messages
    // there in the first place.
    harness::Sandbox sandbox;
    // A real bitmap is needed because the last two cases must get past loading to reach their
    // output.
    ASSERT_EQ(sandbox.Shell("ppmmake red 4 3 | ppmtobmp -bpp 24 > in.bmp 2>/dev/null"), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string lost = "Can't write to standard output!\n";
    const Case cases[] = {
        {{}, 1, lost},                                 // the usage text
        {{"-x", "a"}, 1, lost},                        // the usage text of a bad command line
        {{"nosuch.bmp,bmp", "o.png,png"}, 1, lost},    // a reader's message
        {{"in.bmp,bmp", "/dev/stdout,pdf"}, 1, "Can't write to /dev/stdout!\n"},  // the output file's own failure
        {{"in.bmp,bmp", "o.png,png"}, 0, ""},          // nothing written there, nothing lost
    };
    for (const Case& c : cases) {
        // The shell takes the program's path as $0 and the case's arguments as "$@", so {"-x",
        // "a"} runs the program with exactly those two. Writes to /dev/full fail for lack of
        // space. With exec the program replaces the shell, so the signal and status checked below
        // are its own; otherwise a signal would show up as a shell status above 128.
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" > /dev/full", harness::ProgramPath()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const harness::RunResult r = sandbox.RunProgram("/bin/sh", args);
        // Names the case by its own arguments, without the shell wrapping.
        const std::string where = harness::DescribeArgs(c.args);
        EXPECT_EQ(r.signal, 0) << where;
        EXPECT_EQ(r.status, c.status) << where;
        EXPECT_EQ(r.err, c.err) << where;
    }
}

}  // namespace
