// HP-GL inside printer jobs through the built plotdump tool: PJL lines, PCL
// sequences with raster payloads and soft fonts around an HP-GL/2 body, CO
// comments; and bad escape input that must end in time and cleanly.

#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

// The body the jobs below wrap, as printf formats.
const std::string BODY = "BP;IN;SP1;PA0,0;PD100,0;PU;";
const std::string BODY_PAGES =
    "page 1 box -7 107 -7 7\npen 1 3500\npolyline 0,0 100,0 box -7 107 -7 7\nend\n";
const std::string UEL = "\\033%%-12345X";

// printf of each format in turn, all into f.plt.
std::string Job(const std::vector<std::string>& formats)
{
    std::string command = "{";
    for (const std::string& format : formats)
        command += " printf " + Quoted(format) + ";";
    return command + " } > f.plt";
}

TEST(PlotDumpPcl, JobsAroundOneBody)
{
    const std::string pjlHead = UEL + "@PJL JOB NAME=\"p\"\\r\\n@PJL ENTER LANGUAGE=HPGL2\\r\\n";
    // A raster with an ESC and a 0xFF in its payload, then a soft font whose
    // 12 glyph bytes read IN;PD500,500 if they leak.
    const std::string pclHead = UEL + "@PJL ENTER LANGUAGE=PCL\\r\\n\\033E\\033&l1O\\033(s0p12h10v0s0b3T"
                                      "\\033*t300R\\033*r1A\\033*b3W\\001\\033\\377\\033*rC\\033)s12WIN;PD500,500"
                                      "\\033%%1B";
    const std::vector<std::string> format = {"Format: HP-GL/2"};
    RunRows({
        {Printf(BODY), BODY_PAGES, format},
        {Job({pjlHead, BODY, UEL + "@PJL EOJ\\r\\n" + UEL}), BODY_PAGES, format},
        {Job({pclHead, BODY, "\\033%%1A\\033E" + UEL}), BODY_PAGES, format},
        // The job may end with its last PJL line.
        {Job({pjlHead, BODY, UEL + "@PJL EOJ\\r\\n"}), BODY_PAGES, format},
    });
}

// Inside a printer job BP begins a plot on the same sheet: the sheet ends at
// ESC E, at a form feed among PCL's text, at the eject ESC&l0H, or at PG, AF
// and AH. Outside one, BP begins a page.
TEST(PlotDumpPcl, PagesEndAtThePageControls)
{
    const std::string across = "BPIN;SP1;PA0,0;PD1000,0;PU;";
    const std::string up = "BPIN;SP1;PA0,0;PD0,1000;PU;";
    const std::string acrossRecords = "pen 1 3500\npolyline 0,0 1000,0 box -7 1007 -7 7\n";
    const std::string upRecords = "pen 1 3500\npolyline 0,0 0,1000 box -7 7 -7 1007\n";
    const std::string onePage = "page 1 box -7 1007 -7 1007\n" + acrossRecords + upRecords + "end\n";
    const std::string twoPages = "page 1 box -7 1007 -7 7\n" + acrossRecords + "end\npage 2 box -7 7 -7 1007\n" +
                                 upRecords + "end\n";
    const std::string enter = "\\033%%0B";
    const std::string leave = "\\033%%0A";
    // Eight blocks of one job, a line each, as a spectrum's labels, axes and curve.
    std::string eight = "\\033E";
    std::string eightPage = "page 1 box -7 8007 -7 7\n";
    for (int i = 0; i < 8; ++i) {
        const std::string x = std::to_string(1000 * i);
        eight += enter + "BPIN;SP1;PA" + x + ",0;PD" + std::to_string(1000 * i + 1000) + ",0;PU;" + leave;
        eightPage += "pen 1 3500\npolyline " + x + ",0 " + std::to_string(1000 * i + 1000) + ",0 box " +
                     std::to_string(1000 * i - 7) + " " + std::to_string(1000 * i + 1007) + " -7 7\n";
    }
    eightPage += "end\n";
    RunRows({
        {Printf("\\033E" + enter + across + leave + enter + up + leave + "\\033E"), onePage},
        {Printf(eight + "\\033E"), eightPage},
        {Printf(enter + across + leave + "\\f" + enter + up + leave), twoPages},
        {Printf(enter + across + leave + "\\033E" + enter + up + leave), twoPages},
        // ESC&l0H ejects, also as one group of several, lower case inside, or
        // with its value left out (0); other values of H pick a paper source,
        // and 0 of another group, or of ESC&a's H (a cursor move), is no eject.
        {Printf(enter + across + leave + "\\033&l0H" + enter + up + leave), twoPages},
        {Printf(enter + across + leave + "\\033&l1o0H" + enter + up + leave), twoPages},
        {Printf(enter + across + leave + "\\033&l0h2A" + enter + up + leave), twoPages},
        {Printf(enter + across + leave + "\\033&lH" + enter + up + leave), twoPages},
        {Printf(enter + across + "\\033&l0H" + up + leave), twoPages},
        {Printf(enter + across + leave + "\\033&l1H\\033&l4H\\033&l10H" + enter + up + leave), onePage},
        {Printf(enter + across + leave + "\\033&l0o1H\\033&l0O\\033&a0H" + enter + up + leave), onePage},
        {Printf(enter + across + "PG;" + up + leave), twoPages},
        {Printf(enter + across + "AF;" + up + leave), twoPages},
        {Printf(enter + across + "AH;" + up + leave), twoPages},
        // Outside a job, and in a job that never leaves HP-GL/2.
        {Printf(across + up), twoPages},
        {Printf(enter + across + up), onePage},
        // Nested and unbalanced switches: each takes effect as it comes.
        {Printf(enter + enter + across + leave + leave + "\\033%%1B" + up), onePage},
        {Printf(leave + across + up), ""},
        {Printf("\\033%%1A" + enter + across + leave + leave + "\\f\\f\\033E\\033E" + enter + up), twoPages},
    });
}

TEST(PlotDumpPcl, EscapesAndCommentsInsideADrawing)
{
    RunRows({
        // A negative payload skips nothing: the parse goes on at once.
        {Printf("IN;SP1;PA0,0;PD10,0;\\033*b-6WPU;"),
         "page 1 box -6 16 -6 6\npen 1 0\npolyline 0,0 10,0 box -6 16 -6 6\nend\n"},
        // The short token is read again from its '@', not from the PD before it: no dot at 0,0.
        {Printf(UEL + "@PJL COMMENT PD\\n@ ;IN;SP1;PA5,5;PD10,5;PU;"),
         "page 1 box -1 16 -1 11\npen 1 0\npolyline 5,5 10,5 box -1 16 -1 11\nend\n"},
        {Printf("IN;SP1;PA0,0;CO\"move PA 4000,4000 first\";PD100,0;PU;"),
         "page 1 box -6 106 -6 6\npen 1 0\npolyline 0,0 100,0 box -6 106 -6 6\nend\n"},
        // The PJL line runs neither PR nor IN: the scaling stays, and the dump is
        // that of the drawing without the line.
        {Printf("IN;SC0,10,0,10;SP1;PA1,1;PD2,2;" + UEL + "@PJL SET PRINTAREA=FULLSIZE\\r\\nPD3,3;PU;"),
         // Negative whole coordinates stay (rounded half up they moved one unit up).
         "page 1 box -4118 -2050 -2342 -1162\npen 1 0\npolyline -4112,-2336 -3084,-1752 -2056,-1168 "
         "box -4118 -2050 -2342 -1162\nend\n"},
    });
}

TEST(PlotDumpPcl, BadInputEndsInTimeAndCleanly)
{
    const std::string eof = "Unexpected end of file!\n";
    const std::string hpgl = "\nFormat: HP-GL\n";
    const std::string line = "page 1 box -6 16 -6 6\npen 1 0\npolyline 0,0 10,0 box -6 16 -6 6\nend\n";
    const std::string lineSizes = hpgl + "Drawing dimensions: 0.6 x 0.3 mm\nSize in memory: 92 bytes\n";
    const std::string drawing = "IN;SP1;PA0,0;PD10,0;PU;";
    const std::vector<BadRow> rows = {
        // Before, the cursor went back onto the ESC, or before the buffer.
        {Printf("IN;SP1;PA0,0;PD10,0;\\033*b-6WPU;"), 0, "", line, lineSizes},
        {Printf("\\033*b-100W" + drawing), 0, "", line, lineSizes},
        // The count wraps to -6.
        {Printf("\\033*c4294967290W" + drawing), 0, "", line, lineSizes},
        {Printf(drawing + "\\033*b2147483647W"), 1, eof, line,
         "\n,0;PU;.*b2147483647W<Error>\n" + eof + "\n" + lineSizes},
        {Printf(drawing + "\\033)s9WAB"), 1, eof, line,
         "\nA0,0;PD10,0;PU;.)s9W<Error>AB\n" + eof + "\n" + lineSizes},
        {Printf(drawing + "\\033(s0p12h"), 0, "", line, lineSizes},
        {Printf(drawing + "\\033%%12X"), 1, "Unexpected command!\n", line,
         "\nA0,0;PD10,0;PU;.%12X<Error>\nUnexpected command!\n\n" + lineSizes},
        {"{ printf '\\033%%-12345X'; yes '@PJL SET COPIES=1' | head -n 100000; printf " + Quoted(drawing) +
             "; } > f.plt",
         0, "", line, lineSizes},
        {Printf(drawing + UEL), 0, "", line, lineSizes},
    };
    RunBadRows(rows);
}

}  // namespace
