// Polygons, shapes and fill attributes through the built plotdump tool:
// the records EA, EW and EP leave, the fill rows, and bad input that must
// end in time and cleanly.

#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

// The pages with the boxes left out.
std::string WithoutBoxes(const std::string& pages)
{
    std::string text;
    for (const std::string& line : Lines(pages)) {
        const std::size_t box = line.find(" box ");
        text += (box == std::string::npos ? line : line.substr(0, box)) + "\n";
    }
    return text;
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct RecordRow {
    std::string input;
    std::string records;  // without boxes
};

TEST(PlotDumpPolygons, EdgeRecords)
{
    // The wedge's points rounded half away from zero, as vertices are (they were truncated).
    std::string wedge = "polyline 0,0";
    for (const char* p : {"100,0", "100,9", "98,17", "97,26", "94,34", "91,42", "87,50", "82,57", "77,64", "71,71",
                          "64,77", "57,82", "50,87", "42,91", "34,94", "26,97", "17,98", "9,100", "0,100", "0,100",
                          "0,0"})
        wedge += std::string(" ") + p;
    const std::vector<RecordRow> rows = {
        // Solid under a dashed line type.
        {"IN;SP1;LT2;PA0,0;EA100,50;", "page 1\npen 1 0\npolyline 0,0 0,50 100,50 100,0 0,0\nend\n"},
        {"IN;SP1;PA0,0;EW100,0,90;", "page 1\npen 1 0\n" + wedge + "\nend\n"},
        // Closed with the pen down; the pen goes down again where it was, leaving no dot.
        {"IN;SP1;PA0,0;PM0;PD100,0,100,100;PM2;EP;", "page 1\npen 1 0\npolyline 0,0 100,0 100,100 0,0\nend\n"},
        // Ended with the pen up: no closing edge.
        {"IN;SP1;PA0,0;PM0;PD100,0,100,100;PU;PM2;EP;", "page 1\npen 1 0\npolyline 0,0 100,0 100,100\nend\n"},
        {"IN;SP1;PA0,0;PM0;PD100,0,100,100;PU;PM2;EP;PD50,0;PU;",
         "page 1\npen 1 0\npolyline 0,0 100,0 100,100\npolyline 0,0 50,0\nend\n"},
    };
    harness::Sandbox sandbox;
    for (const RecordRow& row : rows) {
        const Dump d = DumpOfCommand(sandbox, Printf(row.input));
        EXPECT_EQ(WithoutBoxes(d.pages), row.records) << row.input;
        EXPECT_EQ(d.info.find("<Error>"), std::string::npos) << row.input << "\n" << d.info;
    }
}

// Fills use every point: a path ended with the pen up fills as the closed one.
TEST(PlotDumpPolygons, FillsIgnoreTheClosingEdge)
{
    harness::Sandbox sandbox;
    const Dump open = DumpOfCommand(sandbox, Printf("IN;SP1;PA0,0;PM0;PD100,0,100,100;PU;PM2;FP;"));
    const Dump closed = DumpOfCommand(sandbox, Printf("IN;SP1;PA0,0;PM0;PD100,0,100,100;PM2;FP;"));
    EXPECT_EQ(WithoutBoxes(closed.pages), WithoutBoxes(open.pages));
}

// Refused pattern indices change nothing: the fill stays FT1's solid one.
TEST(PlotDumpPolygons, RefusedPatternIndicesFillSolid)
{
    harness::Sandbox sandbox;
    const Dump refused = DumpOfCommand(sandbox, Printf("BP;SP1;RF0,8,8,1,1;FT11,0;PA0,0;RA16,16;"));
    const Dump solid = DumpOfCommand(sandbox, Printf("BP;SP1;PA0,0;RA16,16;"));
    EXPECT_EQ(refused.pages, solid.pages);
    EXPECT_EQ(Count(refused.info, "\nParameter is out of range.\n"), 2) << refused.info;
}

struct BadInput {
    std::string command;               // writes f.plt
    std::vector<std::string> warnings; // each in the info text; none: no warning at all
};

TEST(PlotDumpPolygons, BadInputEndsInTimeAndCleanly)
{
    const std::string start = "BP;SP1;PA0,0;";
    const std::string range = "Parameter is out of range.";
    const std::string polygonMode = "Illegal instruction for polygon mode.";
    const std::vector<BadInput> rows = {
        {Printf(start + "WG100,0,1e9;"), {range}},
        {Printf(start + "RF0,8,8,1,1;"), {range}},
        {Printf(start + "RF-7,8,8;"), {range}},
        {Printf(start + "FT11,0;RA10,10;"), {range}},
        {Printf(start + "FT11,-1e300;"), {range}},
        {"{ printf '" + start + "RF1,64,64,'; yes 3, | head -n 5000 | tr -d '\\n'; printf ';FT11,1;RA500,500;'; } > f.plt",
         {}},
        {"{ printf '" + start + "PM0;PD'; seq -f '%g,1,' 1 5000 | tr -d '\\n'; printf ';PM2;EP;FP;'; } > f.plt", {}},
        {Printf(start + "PM1;PM2;PM0;PM1;PM2;EP;FP;PM0;PM2;FP;"), {}},
        {Printf(start + "PM0;PD10,10;EP;FP;EA5,5;PM2;"), {polygonMode}},
        {Printf("BP;SP0;PA0,0;PM0;PD10,0,10,10;PM2;FP;RA5,5;WG5,0,90;"), {}},
        {"{ printf 'BP;SP1;'; yes 'PM0;PD1,1;PM2;FP;' | head -n 100000 | tr -d '\\n'; } > f.plt", {}},
    };
    harness::Sandbox sandbox;
    for (const BadInput& row : rows) {
        const Dump d = DumpOfCommand(sandbox, row.command);
        for (const std::string& warning : row.warnings)
            EXPECT_NE(d.info.find("\n" + warning + "\n"), std::string::npos) << row.command << "\n" << d.info;
        if (row.warnings.empty()) {
            EXPECT_EQ(d.info.find("<Error>"), std::string::npos) << row.command << "\n" << Messages(d.info);
        }
    }
}

}  // namespace
