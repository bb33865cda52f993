// Plots longer than the reader's 1 MB window, through the built plotdump
// tool: a stored label, a PCL payload and the blanks of an exponent across
// the window's end read as the bytes of the file.

#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace plotdumptest;

// Pen lifts up to where a long command begins that runs past the first
// window's end, then the bytes the printf format gives.
std::string AfterLifts(int liftBytes, const std::string& middle, const std::string& format)
{
    return "{ yes 'PU;' | head -c " + std::to_string(liftBytes) + "; " + middle + "printf " + Quoted(format) +
           "; } > f.plt";
}

TEST(PlotDumpWindow, LongInputsAcrossTheWindowsEnd)
{
    const std::string line = "pen 1 0\npolyline 0,0 9,0 box -6 15 -6 6\nend\n";
    RunRows({
        {AfterLifts(900000, "printf BL; head -c 200000 /dev/zero | tr '\\0' x; ", "\\003IN;SP1;PA0,0;PD9,0;PU;"),
         "page 1 box -6 15 -6 6\n" + line,
         {"Display messages:\n\nFormat: HP-GL\n"}},
        {AfterLifts(900000, "printf '\\033E\\033*b300000W'; head -c 300000 /dev/zero | tr '\\0' '\\377'; ",
                    "\\033%%0BIN;SP1;PA0,0;PD9,0;PU;"),
         "page 1 box -7 16 -7 7\npen 1 3500\npolyline 0,0 9,0 box -7 16 -7 7\nend\n",
         {"Display messages:\n\nFormat: HP-GL/2\n"}},
        {AfterLifts(900000, "printf SP1\\;PA1.5E; head -c 200000 /dev/zero | tr '\\0' ' '; ", "2,7;PD9,0;PU;"),
         "page 1 box 3 156 -6 13\npen 1 0\npolyline 150,7 9,0 box 3 156 -6 13\nend\n",
         {"Display messages:\n\nFormat: HP-GL\n"}},
    });
}

}  // namespace
