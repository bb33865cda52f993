// Pen commands and PE through the built plotdump tool: hand-made fixtures
// (the PE ones written by the test encoder), files of outside producers that
// set pen widths and colours, hp2xx drawing a PE file and its PA twin alike,
// and bad input that must end in time and cleanly.

#include "plot/PeEncoder.h"
#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plotdumptest;
using petest::Pe7;
using petest::Pe8;

// Bytes for a printf format: PE digits may be '\' (92), which printf would read.
std::string Literal(const std::string& bytes)
{
    std::string text;
    for (char c : bytes) {
        if (c == '\\' || c == '%')
            text += c;
        text += c;
    }
    return text;
}

// The square PA100,200 to 400,500 drawn by PE, in 7-bit form.
const std::string PE7_SQUARE = "IN;SP1;PE7<=" + Pe7({100, 200, 300, 0, 0, 300, -300, 0}) + ";PU;";
const std::string PA_SQUARE = "IN;SP1;PA100,200;PD400,200,400,500,100,500;PU;";

TEST(PlotDumpPens, Fixtures)
{
    const std::string square =
        "page 1 box 94 406 194 506\npen 1 0\npolyline 100,200 400,200 400,500 100,500 box 94 406 194 506\nend\n";
    RunRows({
        {Printf(Literal(PE7_SQUARE)), square, {"\nFormat: HP-GL\n"}},
        {Printf(PA_SQUARE), square, {"\nFormat: HP-GL\n"}},
        // '>' with 300 fraction bits ends the PE; PA's absolute mode comes back for the PD.
        {Printf(Literal("IN;SP1;PA0,0;PE7" + Pe7({100, 0}) + ">" + Pe7(300) + ";PD10,10;PU;")),
         "page 1 box -6 106 -6 16\npen 1 0\npolyline 0,0 100,0 10,10 box -6 106 -6 16\nend\n",
         {"Illegal instruction for polygon mode."}},
        // An ESC ends an unterminated PE and is read as the escape it is.
        {Printf(Literal("IN;SP1;PE7<=" + Pe7({100, 200, 300, 0})) + "\\033%%1APA0,0;PD5000,0;PU;"),
         "page 1 box 94 406 194 206\npen 1 0\npolyline 100,200 400,200 box 94 406 194 206\nend\n"},
        // The low half of the rop only: -65536 had made the end word.
        {Printf("BP;SP1;MC1,-65536;PA0,0;PD10,0;PU;"),
         "page 1 box -7 17 -7 7\npen 1 3500\nmerge 0\npolyline 0,0 10,0 box -7 17 -7 7\nend\n",
         {"Format: HP-GL/2"}},
        // WU1: 0.1 percent of the page diagonal is 0.2955 mm.
        {Printf("BP;SP1;PC1,148,0,211;WU1;PW0.1;PA0,0;PD100,0;PU;SP0;"),
         "page 1 box -6 106 -6 6\npen 1 3500\ncolor 1 148 0 211\npen 1 2955\n"
         "polyline 0,0 100,0 box -6 106 -6 6\npen 0 0\nend\n"},
    });
}

// Each of the lines appears in the pages, in this order.
void ExpectInOrder(const std::string& pages, const std::vector<std::string>& wanted, const std::string& name)
{
    const std::vector<std::string> lines = Lines(pages);
    std::size_t at = 0;
    for (const std::string& want : wanted) {
        while (at < lines.size() && lines[at] != want)
            ++at;
        EXPECT_LT(at, lines.size()) << name << ": no " << want << " in order in\n" << pages;
        ++at;
    }
}

TEST(PlotDumpPens, GnuplotPclColoursAPolyline)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("printf '0 0\\n1 1\\n2 0\\n' > v.dat; gnuplot -e 'set terminal pcl5; set output \"v.pcl\"; "
                            "unset border; unset tics; unset key; set xrange [0:2]; set yrange [0:1]; "
                            "plot \"v.dat\" with lines'"),
              0);
    const Dump d = RunDump(sandbox, "v.pcl");
    ExpectClean(d, "v.pcl", true);
    EXPECT_NE(d.info.find("Format: HP-GL/2"), std::string::npos) << d.info;
    EXPECT_EQ(Lines(d.pages).at(0), "page 1 box 275 9668 219 7275");
    ExpectInOrder(d.pages,
                  {"color 1 148 0 211", "polyline 280,224 280,224 4972,7270 9663,224 box 275 9668 219 7275"}, "v.pcl");
}

TEST(PlotDumpPens, PlotutilsPclWidthRelativeToTheDiagonal)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("printf '0 0\\n1 1\\n2 0\\n3 2\\n' | graph -T pcl > gp.pcl"), 0);
    const Dump d = RunDump(sandbox, "gp.pcl");
    ExpectClean(d, "gp.pcl", true);
    EXPECT_NE(d.info.find("Format: HP-GL/2"), std::string::npos) << d.info;
    // WU1 and 0.0832 percent of the 8128 by 8128 diagonal.
    ExpectInOrder(d.pages, {"pen 1 3500", "pen 1 2390"}, "gp.pcl");
    const std::vector<std::string> lines = Lines(d.pages);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "end");
    EXPECT_EQ(lines[lines.size() - 2], "pen 0 0");
}

TEST(PlotDumpPens, PstoeditHpgl2Widths)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("gnuplot -e 'set terminal postscript eps; set output \"p.eps\"; "
                            "plot [0:6] sin(x) with filledcurves y1=0' && pstoedit -f hpgl:-hpgl2 p.eps ps2.plt 2>/dev/null"),
              0);
    const Dump d = RunDump(sandbox, "ps2.plt");
    // pstoedit sets PW0 inside polygon mode, which is refused there.
    ExpectClean(d, "ps2.plt", false);
    ExpectOnlyWarning(d, "PM0;PW<Error>0;", "Illegal instruction for polygon mode.");
    const std::vector<std::string> lines = Lines(d.pages);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "pen 1 3500");
    EXPECT_EQ(lines[2], "pen 1 2500");
    EXPECT_EQ(lines[3], "polyline 1090,903 1135,903 box 1085 1140 898 908");
}

// hp2xx, an outside reader, draws the PE square and its PA twin pixel for pixel alike.
TEST(PlotDumpPens, Hp2xxDrawsPeAsPa)
{
    harness::Sandbox sandbox;
    if (sandbox.Shell("command -v hp2xx >/dev/null && command -v compare >/dev/null") != 0)
        GTEST_SKIP() << "hp2xx or ImageMagick's compare is not installed";
    sandbox.Write("pe7.plt", PE7_SQUARE);
    sandbox.Write("pa.plt", PA_SQUARE);
    // One unit off in one corner, so that a comparison that sees nothing fails.
    sandbox.Write("off.plt", "IN;SP1;PA100,200;PD400,200,400,500,100,501;PU;");
    for (const char* file : {"pe7.plt", "pa.plt", "off.plt"})
        ASSERT_EQ(sandbox.Shell(std::string("hp2xx -q -m png ") + file + " </dev/null >/dev/null 2>&1"), 0) << file;
    ASSERT_TRUE(sandbox.Exists("pe7.png") && sandbox.Exists("pa.png") && sandbox.Exists("off.png"));
    int status = -1;
    EXPECT_EQ(sandbox.ShellOutput("compare -metric AE pe7.png pa.png null: 2>&1", &status), "0");
    EXPECT_EQ(status, 0);
    EXPECT_NE(sandbox.ShellOutput("compare -metric AE pe7.png off.png null: 2>&1", &status), "0");
    // And the reader agrees with itself on the two.
    EXPECT_EQ(RunDump(sandbox, "pe7.plt").pages, RunDump(sandbox, "pa.plt").pages);
}

TEST(PlotDumpPens, BadInputEndsInTimeAndCleanly)
{
    const std::string limit = "1073741824";
    auto hpgl = [](const std::string& size, const std::string& bytes) {
        return "\nFormat: HP-GL\nDrawing dimensions: " + size + " mm\nSize in memory: " + bytes + " bytes\n";
    };
    auto hpgl2 = [](const std::string& size, const std::string& bytes) {
        return "\nFormat: HP-GL/2\nDrawing dimensions: " + size + " mm\nSize in memory: " + bytes + " bytes\n";
    };
    const std::string line2 = "polyline 0,0 10,0 box -7 17 -7 7\nend\n";
    const std::vector<BadRow> rows = {
        // ---- PE ----
        {Printf(Literal("IN;SP1;PA0,0;PE7" + Pe7({100, 0}))), 0, "",
         "page 1 box -6 106 -6 6\npen 1 0\npolyline 0,0 100,0 box -6 106 -6 6\nend\n", hpgl("2.8 x 0.3", "92")},
        {Printf("PE:"), 0, "", "", "\nFormat: HP-GL\n"},
        {Printf("PE>"), 0, "", "", "\nFormat: HP-GL\n"},
        {Printf("PE="), 0, "", "", "\nFormat: HP-GL\n"},
        // 2^30 doubled 256 times stays at the bound, and so do the sums of such steps
        // (a vertex rounds half away from zero, so -2^30 stays: rounded half up it was one above).
        {Printf(Literal("IN;SP1;PE7>" + Pe7(-256) + "=" + Pe7({1 << 30, -(1 << 30), 1 << 30, 1 << 30}) + ";PU;")), 0,
         "",
         "page 1 box -6 " + limit + " -" + limit + " 6\npen 1 0\npolyline 0,0 " + limit + ",-" + limit + " " +
             limit + ",0 box -6 " + limit + " -" + limit + " 6\nend\n",
         hpgl("26843545.8 x 26843545.8", "100")},
        // Eight digits: the digit weights wrap, the values stay ints.
        {Printf("IN;SP1;PE=~~~~~~~\\376~~~~~~~\\376;PE7=^^^^^^^~^^^^^^^~;PU;"), 0, "",
         "page 1 box -" + limit + " 6 -" + limit + " 6\npen 1 0\n"
         "polyline 0,0 -" + limit + ",-" + limit + " -" + limit + ",-" + limit + " box -" + limit + " 6 -" + limit +
             " 6\nend\n",
         hpgl("26843545.8 x 26843545.8", "100")},
        {"{ printf 'IN;SP1;PE'; head -c 1000000 /dev/zero | tr '\\0' '<'; printf ';PA5,5;PD6,6;PU;'; } > f.plt", 0,
         "", "page 1 box -1 12 -1 12\npen 1 0\npolyline 5,5 6,6 box -1 12 -1 12\nend\n", hpgl("0.4 x 0.4", "92")},
        // NUL and high bytes inside numbers: ignored digits, or in base 64 the last digit
        // (-14.5 rounds half away from zero to -15; rounded half up it was -14).
        {Printf("IN;SP1;PE7=G\\000\\200e\\376__;PE=A\\000\\300\\200;PU;"), 0, "",
         "page 1 box -6 106 -21 6\npen 1 0\npolyline 0,0 100,-15 100,-15 33,0 box -6 106 -21 6\nend\n",
         hpgl("2.8 x 0.7", "108")},
        // ---- Pens ----
        {Printf("BP;SP1;MC1,99999999999;PA0,0;PD10,0;PU;"), 0, "", "page 1 box -7 17 -7 7\npen 1 3500\nmerge 59391\n" + line2,
         hpgl2("0.6 x 0.4", "96")},
        {Printf("BP;NP-5;SP20;SP15;PA0,0;PD10,0;PU;"), 0, "", "page 1 box -7 17 -7 7\npen 15 3500\n" + line2,
         hpgl2("0.6 x 0.4", "92")},
        {Printf("BP;NP2147483647;SP255;PA0,0;PD10,0;PU;"), 0, "", "page 1 box -7 17 -7 7\npen 255 3500\n" + line2,
         hpgl2("0.6 x 0.4", "92")},
        // The width word and the box saturate.
        {Printf("BP;SP1;PW1e30;PA0,0;PD10,0;PU;"), 0, "",
         "page 1 box -" + limit + " " + limit + " -" + limit + " " + limit + "\npen 1 3500\npen 1 2147483647\n"
         "polyline 0,0 10,0 box -" + limit + " " + limit + " -" + limit + " " + limit + "\nend\n",
         hpgl2("53687091.2 x 53687091.2", "100")},
        {Printf("BP;SP1;PW-1;PA0,0;PD10,0;PU;"), 0, "", "page 1 box -7 17 -7 7\npen 1 3500\npen 1 3500\n" + line2,
         hpgl2("0.6 x 0.4", "100")},
        {Printf("BP;SP1;PC1,1e38,-1e38,0;PA0,0;PD10,0;PU;"), 0, "",
         "page 1 box -7 17 -7 7\npen 1 3500\ncolor 1 255 0 0\n" + line2, hpgl2("0.6 x 0.4", "108")},
        {Printf("IN;SP2;SP-1;SP300;PA0,0;PD10,0;PU;"), 0, "",
         "page 1 box -6 16 -6 6\npen 2 0\npolyline 0,0 10,0 box -6 16 -6 6\nend\n", hpgl("0.6 x 0.3", "92")},
        {Printf("BP;SP2;SP-1;SP300;PA0,0;PD10,0;PU;"), 0, "", "page 1 box -7 17 -7 7\npen 2 3500\n" + line2,
         hpgl2("0.6 x 0.4", "92")},
        // SP0 first: without it pen 1 is current by default and PT sets its width.
        {Printf("IN;SP0;PT0;SP1;PT0;PA0,0;PD10,0;PU;"), 0, "",
         "page 1 box -6 16 -6 6\npen 0 0\npen 1 0\npolyline 0,0 10,0 box -6 16 -6 6\nend\n",
         "\nIN;SP0;PT<Error>0;SP1;PT0;\nCurrent pen is not defined.\n\n" + hpgl("0.6 x 0.3", "100")},
    };
    RunBadRows(rows);
}

}  // namespace
