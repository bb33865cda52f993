// Inputs without a format keyword through the built program: their type is
// found from the content, and what cannot be opened or converted says so.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Refused()
{
    return "Selected output format is unavailable for this file type.\n" + harness::UsageText();
}

// Text and hex-dump documents never print.
std::string CannotPrint()
{
    return "Can't print this file type!\n";
}

TEST(VantoricContentDetection, InputsThatCannotBeOpened)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("mkdir d && mkfifo p"), 0);
    harness::ExpectRuns(sandbox, {
        {{"nosuch.bmp", "o.png,png"}, "Error opening file nosuch.bmp\n", 1},
        {{"-p", "nosuch.bmp"}, "Error opening file nosuch.bmp\n", 1},
        {{"d", "o.png,png"}, "Error opening file d\n", 1, 5},
        {{"p", "o.png,png"}, "Error opening file p\n", 1, 5},
        {{"/dev/zero", "o.png,png"}, "Error opening file /dev/zero\n", 1, 5},
    });
}

TEST(VantoricContentDetection, TextAndBinaryFilesAreRefused)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("printf 'hello\\n' > t.txt && : > e.bin && "
                            "printf '  %%!PS-Adobe-3.0\\nPA0,0;PD10,10;PU;\\n' > a.plt && "
                            "truncate -s 5G big.bin && "
                            "{ head -c 80 /dev/zero; printf '\\122\\270\\036\\005'; head -c 4 /dev/zero; } > s.bin"),
              0);
    harness::ExpectRuns(sandbox, {
        {{"t.txt", "o.png,png"}, Refused(), 1},
        {{"e.bin", "o.png,png"}, Refused(), 1},
        {{"a.plt", "o.pdf,pdf"}, Refused(), 1},  // PostScript before HP-GL
        {{"big.bin", "o.png,png"}, Refused(), 1, 10},
        {{"s.bin", "o.stl,stlt"}, Refused(), 1},  // 50 n wraps to 4 only in 32 bits
    });
}

TEST(VantoricContentDetection, DetectedFilesReachTheirDocument)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("convert-im6.q16 -size 4x3 xc:red BMP3:i.dat && "
                            "convert-im6.q16 -size 4x3 xc:red v5.bmp && "
                            "printf 'IN;SP1;PA0,0;PD100,0;PU;\\n' > d.txt && "
                            "{ printf '[ENTRUST SIGNED FILE]\\n'; head -c 1100 /dev/zero | tr '\\0' x; "
                            "printf '\\n[ENTRUST HEADER END]\\nIN;PA0,0;PD10,10;PA5,5;\\n'; } > w.plt && "
                            "printf 'hello\\377\\200' > f.txt && printf 'hello\\200' > g.txt"),
              0);
    harness::ExpectRuns(sandbox, {
        // Bitmaps and plots load: the writer is reached, and its folder is missing.
        {{"i.dat", "no/o.pcx,pcx"}, "Can't open no/o.pcx!\n", 1},
        {{"v5.bmp", "no/o.pcx,pcx"}, "Can't open no/o.pcx!\n", 1},
        {{"d.txt", "no/o.plt,hpgl"}, "Can't open no/o.plt!\n", 1},
        {{"w.plt", "no/o.plt,hpgl"}, "Can't open no/o.plt!\n", 1},
        {{"-p", "f.txt"}, CannotPrint(), 1},  // text: the scan stops at 0xFF
        {{"-p", "g.txt"}, CannotPrint(), 1},  // binary
        {{"-p1", "i.dat"}, "No default printer!\n", 1},  // the harness hides every printer
    });
}

}  // namespace
