// UC and DL through the built plotdump tool: a user character and a
// downloaded one drawn, and bad input that must end in time and cleanly.

#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

TEST(PlotDumpUserCharacters, Fixtures)
{
    RunRows({
        // One character height up from the glyph origin, then one cell on.
        {Printf("IN;SP1;PA0,0;UC9999,0,32,-9999;PD;PR0,10;PU;"),
         "page 1 box -6 177 -6 156\npen 1 0\npolyline 0,0 0,150 box -6 6 -6 156\n"
         "polyline 171,0 171,10 box 165 177 -6 16\nend\n",
         {"\nFormat: HP-GL\n"}},
        // The downloaded A in the downloadable set; Z has no glyph there.
        {Printf("IN;DL65,0,0,10,10,-128,10,0,0,10;CS-1;SP1;PA0,0;LBAZ\\003"),
         "page 1 box -6 42 -6 53\npen 1 0\npolyline 0,0 36,47 box -6 42 -6 53\n"
         "polyline 36,0 0,47 box -6 42 -6 53\nend\n",
         {"\nFormat: HP-GL\n"}, {"<Error>"}},
        // Pair values keep their low 8 bits: 200 is -56 and -200 is 56.
        {Printf("IN;DL65,0,0,200,-200;CS-1;SP1;PA1000,1000;LBA\\003"),
         "page 1 box 795 1006 994 1269\npen 1 0\npolyline 1000,1000 801,1263 box 795 1006 994 1269\nend\n",
         {"\nFormat: HP-GL\n"}, {"<Error>"}},
    });
}

struct BadInput {
    std::string command;                // writes f.plt
    std::vector<std::string> warnings;  // each in the info text; none: no warning at all
};

TEST(PlotDumpUserCharacters, BadInputEndsInTimeAndCleanly)
{
    const std::vector<BadInput> rows = {
        {"{ printf 'IN;SP1;'; yes 'DL65,1,1;' | head -n 100000 | tr -d '\\n'; printf 'CS-1;LBA\\003'; } > f.plt",
         {"Download character buffer is overflow."}},
        {"{ printf 'IN;SP1;PA0,0;UC9999'; yes ,3,-1 | head -n 500000 | tr -d '\\n'; printf ';PD;PR0,10;'; } > f.plt",
         {}},
        {Printf("IN;SP1;PA0,0;UC9999,1e300,-1e300,5;PD;PR0,10;"), {}},
        {Printf("IN;SP1;PA0,0;UC9999,"), {}},
        {Printf("IN;SP1;DL32,1,1;DL127;DL0;"), {"Parameter is out of range."}},
    };
    harness::Sandbox sandbox;
    for (const BadInput& row : rows) {
        const Dump d = DumpOfCommand(sandbox, row.command);
        for (const std::string& warning : row.warnings)
            EXPECT_NE(d.info.find("\n" + warning + "\n"), std::string::npos) << row.command << "\n" << Messages(d.info);
        if (row.warnings.empty()) {
            EXPECT_EQ(d.info.find("<Error>"), std::string::npos) << row.command << "\n" << Messages(d.info);
        }
    }
}

}  // namespace
