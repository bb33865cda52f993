// Markup carried in WD and MG texts, through the built plotdump tool: the
// hidden and visible forms, deep nesting, and texts cut short.

#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

const std::string LINE09 = "IN;SP1;PA0,0;PD9,0;PU;";
const std::string PAGE09 = "page 1 box -6 15 -6 6\npen 1 0\npolyline 0,0 9,0 box -6 15 -6 6\n";
const std::string SIZES09 = "Drawing dimensions: 0.6 x 0.3 mm\nSize in memory: 92 bytes\n";

TEST(PlotDumpMarkup, Table)
{
    const std::string deep = "{ printf 'IN;SP1;PA0,0;PD10,0;PU;'; yes 'WD Vantoric markup ' | head -n 50000 | "
                             "tr -d '\\n'; printf 'SP1;PA0,0;PD5,5;\\003'; } > f.plt";
    RunRows({
        {Printf("IN;SP1;PA0,0;PD400,0,400,400;PU;WD Vantoric markup BP;IN;SP1;PA100,100;PD300,300;\\003"),
         "page 1 box -6 406 -6 406\npen 1 0\npolyline 0,0 400,0 400,400 box -6 406 -6 406\n"
         "markup\npen 1 3500\npolyline 100,100 300,300 box 93 307 93 307\nend\n",
         {"\nFormat: HP-GL\n"},
         {"Vantoric"}},
        // The visible commands are drawn by a plotter, but belong to the markup only.
        {Printf(LINE09 + "WD Vantoric markup BP;IN;\\003;DT;WDMarkup start\\003SP1;PA0,0;PD5,5;;DT;WDMarkup end\\003"),
         PAGE09 + "markup\npen 1 3500\npolyline 0,0 5,5 box -7 12 -7 12\nend\n",
         {"\nFormat: HP-GL\n"},
         {"Vantoric", "Markup"}},
        {Printf(LINE09 + "MG\" Vantoric markup BP;IN;\";MG\"Markup start\"SP1;PA0,0;PD5,5;;MG\"Markup end\""
                         "SP2;PA3,3;PD4,4;PU;"),
         "page 1 box -6 15 -6 10\npen 1 0\npolyline 0,0 9,0 box -6 15 -6 6\npen 2 0\n"
         "polyline 3,3 4,4 box -3 10 -3 10\nmarkup\npen 1 3500\npolyline 0,0 5,5 box -7 12 -7 12\nend\n",
         {"\nFormat: HP-GL\n"},
         {"Vantoric", "Markup"}},
        {Printf(LINE09 + "WDPlotted by us\\003MG\"a \"\"b\"\"\""),
         PAGE09 + "end\n",
         {"\nDisplay messages:\nPlotted by us\003\na \"\"b\"\"\"\n\nFormat: HP-GL\n"}},
        // Each level nests a reader and a copy unless marker texts inside markup are plain.
        {deep, "page 1 box -6 16 -6 6\npen 1 0\npolyline 0,0 10,0 box -6 16 -6 6\nmarkup\nend\n", {}, {"Vantoric"}},
    });
}

TEST(PlotDumpMarkup, BadInput)
{
    const std::string markup55 = "markup\npen 1 0\npolyline 0,0 5,5 box -6 11 -6 11\n";
    const std::vector<BadRow> rows = {
        // Cut at the last byte of the start label: not the visible form; the
        // label is read as commands, its text ended by the end of the data.
        {Printf(LINE09 + "WD Vantoric markup BP;IN;\\003;DT;WDMarkup start"), 0, "", PAGE09 + "markup\nend\n",
         "Markup start\n\nFormat: HP-GL\n" + SIZES09},
        {Printf(LINE09 + "MG\" Vantoric markup BP;IN;\";MG\"Markup start"), 0, "", PAGE09 + "markup\nend\n",
         "Markup start\n\nFormat: HP-GL\n" + SIZES09},
        // An unterminated text gives the ESC back to the dispatcher.
        {Printf(LINE09 + "WD Vantoric markup SP1;PA0,0;PD5,5;\\033%%0BSP2;PA3,3;PD4,4;PU;"), 0, "",
         "page 1 box -6 15 -6 10\npen 1 0\npolyline 0,0 9,0 box -6 15 -6 6\npen 2 3000\n"
         "polyline 3,3 4,4 box -3 10 -3 10\n" + markup55 + "end\n",
         "\nFormat: HP-GL/2\nDrawing dimensions: 0.6 x 0.4 mm\nSize in memory: 136 bytes\n"},
        {Printf(LINE09 + "WDno end\\033E"), 0, "", PAGE09 + "end\n", "no end\n\nFormat: HP-GL\n" + SIZES09},
        // The nested reader's stored label runs to the end of its copy (a drawn
        // one there only warns): its error is shown, its page kept, the outer
        // parse goes on.
        {Printf("IN;DT#;SP1;PA0,0;PD9,0;PU;WD Vantoric markup SP1;PA0,0;PD5,5;BLabc#SP2;PA3,3;PD4,4;PU;"), 1,
         "Unexpected end of file!\n",
         "page 1 box -6 15 -6 10\npen 1 0\npolyline 0,0 9,0 box -6 15 -6 6\npen 2 0\n"
         "polyline 3,3 4,4 box -3 10 -3 10\n" + markup55 + "end\n",
         "\nFormat: HP-GL\nDrawing dimensions: 0.6 x 0.4 mm\nSize in memory: 136 bytes\n"},
    };
    RunBadRows(rows);
}

}  // namespace
