// Line types through the built plotdump tool: dashes and dots as records,
// a dashed line of plotutils against its solid twin, and bad lengths and
// patterns that must end in time and cleanly.

#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

const std::string DASHES = "polyline 0,0 236,0 box -7 243 -7 7\npolyline 473,0 709,0 box 466 716 -7 7\n"
                           "polyline 946,0 1000,0 box 939 1007 -7 7\n";

TEST(PlotDumpLineTypes, Fixtures)
{
    RunRows({
        // M = 472.98 on the HP-GL/2 page.
        {Printf("BP;SP1;LT2;PA0,0;PD1000,0;PU;"), "page 1 box -7 1007 -7 7\npen 1 3500\n" + DASHES + "end\n",
         {"\nDisplay messages:\n\nFormat: HP-GL/2\n"}},
        // The dash runs on across the corner.
        {Printf("BP;SP1;LT2;PA0,0;PD1000,0,1000,1000;PU;"),
         "page 1 box -7 1007 -7 1007\npen 1 3500\n" + DASHES +
             "polyline 1000,0 1000,182 box 993 1007 -7 189\npolyline 1000,419 1000,655 box 993 1007 412 662\n"
             "polyline 1000,892 1000,1000 box 993 1007 885 1007\nend\n",
         {"\nDisplay messages:\n\nFormat: HP-GL/2\n"}},
        {Printf("IN;SP1;LT9;PA0,0;PD100,0,200,0;PU;"),
         "page 1 box -6 206 -6 6\npen 1 0\npoints 0,0\npoints 100,0\npoints 200,0\nend\n",
         {"\nDisplay messages:\n\nFormat: HP-GL\n"}},
        // A length of 0 in any mode is missing: the default dashes.
        {Printf("BP;SP1;LT2,0,2;PA0,0;PD1000,0;PU;"), "page 1 box -7 1007 -7 7\npen 1 3500\n" + DASHES + "end\n",
         {"Missing pattern length"}},
        // Solid again in the middle of a run: the line goes on from the last
        // dashed point, and from the last dot.
        {Printf("BP;SP1;LT2;PA0,0;PD1000,0;LT;PD1000,500;PU;"),
         "page 1 box -7 1007 -7 507\npen 1 3500\n" + DASHES + "polyline 1000,0 1000,500 box 993 1007 -7 507\nend\n"},
        {Printf("IN;SP1;LT0;PA0,0;PD100,0;LT;PD200,0;PU;"),
         "page 1 box -6 206 -6 6\npen 1 0\npoints 0,0\npolyline 100,0 200,0 box 94 206 -6 6\nend\n"},
        // A zero P1-P2 diagonal: more patterns than any plotter draws, so solid.
        {Printf("BP;SP1;IP0,0,0,0;LT2;PA0,0;PD1000000,0;PU;"),
         "page 1 box -7 1000007 -7 7\npen 1 3500\npolyline 0,0 1000000,0 box -7 1000007 -7 7\nend\n",
         {"Parameter is out of range."}},
    });
}

// plotutils draws its dash-dotted line with UL and LT; the dashes lie on the
// line its solid twin draws and cover the pattern's share of it.
TEST(PlotDumpLineTypes, PlotutilsDashesFollowTheSolidLine)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("printf '0 0\\n2 1\\n' | graph -T pcl -g 0 -m 3 > dashed.pcl && "
                            "printf '0 0\\n2 1\\n' | graph -T pcl -g 0 -m 1 > solid.pcl && "
                            "grep -a -q 'UL8,' dashed.pcl"),
              0);
    struct Piece {
        int x0, y0, x1, y1;
    };
    auto pieces = [&](const std::string& file) {
        const Dump d = RunDump(sandbox, file);
        ExpectClean(d, file, true);
        std::vector<Piece> found;
        for (const std::string& line : Lines(d.pages)) {
            Piece p{};
            if (std::sscanf(line.c_str(), "polyline %d,%d %d,%d box", &p.x0, &p.y0, &p.x1, &p.y1) == 4)
                found.push_back(p);
        }
        return found;
    };
    const std::vector<Piece> solid = pieces("solid.pcl");
    ASSERT_EQ(solid.size(), 1u);
    const Piece s = solid[0];
    const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
    ASSERT_GT(length, 0);

    const std::vector<Piece> dashes = pieces("dashed.pcl");
    ASSERT_GT(dashes.size(), 40u);
    double drawn = 0;
    for (const Piece& p : dashes) {
        drawn += std::hypot(p.x1 - p.x0, p.y1 - p.y0);
        // Each end within a unit of the solid line, between its ends.
        for (const auto& [x, y] : {std::pair{p.x0, p.y0}, std::pair{p.x1, p.y1}}) {
            const double cross = ((x - s.x0) * double(s.y1 - s.y0) - (y - s.y0) * double(s.x1 - s.x0)) / length;
            EXPECT_LE(std::fabs(cross), 1.0) << x << "," << y;
            EXPECT_GE(x, std::min(s.x0, s.x1));
            EXPECT_LE(x, std::max(s.x0, s.x1));
        }
    }
    // UL8,36.364,27.273,9.091,27.273: 45.5 percent drawn.
    EXPECT_NEAR(drawn / length, 0.455, 0.015);
}

TEST(PlotDumpLineTypes, BadInputEndsInTimeAndCleanly)
{
    auto hpgl2 = [](const std::string& size, const std::string& bytes) {
        return "\nFormat: HP-GL/2\nDrawing dimensions: " + size + " mm\nSize in memory: " + bytes + " bytes\n";
    };
    const std::string head = "page 1 box -7 1007 -7 7\npen 1 3500\n";
    const std::string dashes = head + DASHES + "end\n";
    const std::string solid = head + "polyline 0,0 1000,0 box -7 1007 -7 7\nend\n";
    const std::string huge(400, '9');
    const std::vector<BadRow> rows = {
        {Printf("BP;SP1;PA0,0;LT2,0,2;PD0,0,1000,0;"), 0, "", dashes,
         "\nP;SP1;PA0,0;LT2,0,2;<Error>PD0,0,1000\nMissing pattern length\n\n" + hpgl2("25.4 x 0.4", "164")},
        {Printf("BP;SP1;PA0,0;LT2,-5,2;PD0,0,1000,0;"), 0, "", dashes,
         "\n;SP1;PA0,0;LT2,-5,2;<Error>PD0,0,1000\nMissing pattern length\n\n" + hpgl2("25.4 x 0.4", "164")},
        // 1e308 is read as 1e38: one dash longer than the segment.
        {Printf("BP;SP1;PA0,0;LT2,1e308,2;PD0,0,1000,0;"), 0, "", solid, hpgl2("25.4 x 0.4", "92")},
        // Lengths past any double: no pattern, drawn solid.
        {Printf("BP;SP1;PA0,0;LT2," + huge + ",2;PD0,0,1000,0;"), 0, "", solid,
         "\n9999,2;PD0,0,1000,0;<Error>\nParameter is out of range.\n\n" + hpgl2("25.4 x 0.4", "92")},
        {Printf("BP;SP1;PA0,0;LT-2," + huge + ",1;PD0,0,1000,0;"), 0, "", solid,
         "\n9999,1;PD0,0,1000,0;<Error>\nParameter is out of range.\n\n" + hpgl2("25.4 x 0.4", "92")},
        {Printf("BP;SP1;PA0,0;IP0,0,0,0;LT2;PD1000000,0;"), 0, "",
         "page 1 box -7 1000007 -7 7\npen 1 3500\npolyline 0,0 1000000,0 box -7 1000007 -7 7\nend\n",
         "\n0,0;LT2;PD1000000,0;<Error>\nParameter is out of range.\n\n" + hpgl2("25000.4 x 0.4", "92")},
        // 1e999 is read as 1e38: a pattern all but solid.
        {Printf("BP;SP1;PA0,0;UL2,1e999,1;LT2;PD0,0,100,0;"), 0, "",
         "page 1 box -7 107 -7 7\npen 1 3500\npolyline 0,0 100,0 box -7 107 -7 7\nend\n",
         hpgl2("2.9 x 0.4", "92")},
        {Printf("BP;SP1;PA0,0;UL2," + huge + ",1;LT2,10,1;PD0,0,1000,0;"), 0, "",
         head + "polyline 0,0 200,0 box -7 207 -7 7\npolyline 400,0 600,0 box 393 607 -7 7\n"
                "polyline 800,0 1000,0 box 793 1007 -7 7\nend\n",
         "\n99999999999999999,1;<Error>LT2,10,1;P\nParameter is out of range.\n\n" + hpgl2("25.4 x 0.4", "164")},
        {Printf("BP;SP1;PA0,0;UL-2147483648,1;UL9;LT2,10,1;PD0,0,1000,0;"), 0, "",
         head + "polyline 0,0 200,0 box -7 207 -7 7\npolyline 400,0 600,0 box 393 607 -7 7\n"
                "polyline 800,0 1000,0 box 793 1007 -7 7\nend\n",
         "\nPA0,0;UL-2147483648,<Error>1;UL9;LT2,\nParameter is out of range.\n\n\n"
         "UL-2147483648,1;UL9;<Error>LT2,10,1;P\nParameter is out of range.\n\n" +
             hpgl2("25.4 x 0.4", "164")},
    };
    RunBadRows(rows);
}

}  // namespace
