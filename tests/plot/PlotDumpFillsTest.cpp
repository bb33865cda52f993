// Fills through the built plotdump tool: RA with the default solid fill and
// with shading, a comb polygon whose scan lines cross it 900 times, and huge
// or degenerate fills that must end cleanly.

#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

std::string Horizontal(int x0, int x1, int y)
{
    return "polyline " + std::to_string(x0) + "," + std::to_string(y) + " " + std::to_string(x1) + "," +
           std::to_string(y);
}

TEST(PlotDumpFills, Fixtures)
{
    harness::Sandbox sandbox;

    // The 0.35 mm pen's solid fill: lines 9.24 units apart.
    std::vector<std::string> solid = {"pen 1 3500"};
    for (int y : {0, 9, 18, 28, 37, 46, 55, 65, 74, 83, 92})
        solid.push_back(Horizontal(0, 100, y));
    EXPECT_EQ(RecordLines(DumpOfCommand(sandbox, Printf("BP;SP1;PA0,0;RA100,100;"))), solid);

    // 50 % shading: level 4, every other grid point between the dot pen and the pen's own width.
    const std::vector<std::string> shaded = RecordLines(DumpOfCommand(sandbox, Printf("BP;SP1;PA0,0;FT10,50;RA100,100;")));
    ASSERT_EQ(shaded.size(), 4u);
    EXPECT_EQ(shaded[0], "pen 1 3500");
    EXPECT_EQ(shaded[1], "pen 1 2001");
    EXPECT_EQ(shaded[2].rfind("points 16,0 32,0 48,0 64,0 80,0 96,0 8,8 24,8", 0), 0u) << shaded[2];
    EXPECT_EQ(std::count(shaded[2].begin(), shaded[2].end(), ','), 78);
    EXPECT_EQ(shaded[3], "pen 1 3500");

    // A comb of 450 teeth: every span of each scan line through them.
    const std::vector<std::string> comb = RecordLines(DumpOfCommand(
        sandbox, "awk 'BEGIN{printf \"IN;SP1;PA0,0;PM0;PD\"; for(i=0;i<450;i++) "
                 "printf \"%d,1000,%d,1000,%d,10,%d,10,\",20*i,20*i+10,20*i+10,20*i+20; "
                 "printf \"9000,0;PM2;FT3,100,0;FP;\"}' > f.plt"));
    for (int y = 100; y <= 900; y += 100) {
        std::vector<std::string> want;
        for (int i = 0; i < 450; ++i)
            want.push_back(Horizontal(20 * i, 20 * i + 10, y));
        const std::string at = "," + std::to_string(y);
        std::vector<std::string> got;
        for (const std::string& r : comb)
            if (r.find(at + " ") != std::string::npos && r.size() > at.size() &&
                r.compare(r.size() - at.size(), at.size(), at) == 0)
                got.push_back(r);
        EXPECT_EQ(got, want) << "y " << y;
    }
}

TEST(PlotDumpFills, HugeAndDegenerateFillsEndCleanly)
{
    harness::Sandbox sandbox;
    for (const char* fill : {"PW0;RA10000000,10000000;", "FT10,50;RA10000000,10000000;", "IP0,0,0,0;DF;FT3;RA100,100;",
                             "SC0,1e300,0,1e300;FT3,1;RA1e300,1e300;"}) {
        const Dump d = DumpOfCommand(sandbox, Printf(std::string("BP;SP1;PA0,0;") + fill));
        EXPECT_EQ(d.run.err, "") << fill;
        EXPECT_NE(d.pages.find("\nend\n"), std::string::npos) << fill;
    }
}

// Ten fills of a rectangle 25 m wide with lines 0.025 mm apart: 256 bytes
// that asked for gigabytes. The lines are made only inside the hard-clip
// limits, the largest sheet (ISO A0, 47560 units a side), so the work and the
// output are what such a sheet shows: about 67000 lines a fill and direction.
TEST(PlotDumpFills, HatchBombsEndWithinTheirBounds)
{
    const std::string rectangles = [] {
        std::string r;
        for (int i = 0; i < 10; ++i)
            r += "PA0,0;RA1000000,1000000;";
        return r;
    }();
    struct Case {
        std::string head;
        int passes;
    };
    const std::vector<Case> cases = {
        {"IN;SP1;FT3,1,45;", 1},
        {"IN;SP1;FT4,1,45;", 2},       // cross-hatching
        {"IN;SP1;FT3,1e-300,45;", 1},  // a spacing that cannot advance counts as one unit
    };
    // Scan lines across the limits widened by 2 units, at 45 degrees, one unit apart.
    const long linesPerFill = static_cast<long>(2 * 47562 * 1.41421356) + 2;
    harness::Sandbox sandbox;
    for (const Case& c : cases) {
        const std::string plot = c.head + rectangles;
        ASSERT_EQ(plot.size() >= 256u && plot.size() <= 262u, true) << plot.size();
        sandbox.Write("bomb.plt", plot);
        harness::RunOptions options;
#ifndef __SANITIZE_ADDRESS__
        options.addressSpaceLimitMb = 256;
#endif
        const harness::RunResult dump = sandbox.RunProgram(harness::ToolPath("plotdump"), {"bomb.plt"}, options);
        EXPECT_FALSE(dump.timedOut) << c.head;
        EXPECT_EQ(dump.status, 0) << c.head;
        long lines = 0;
        for (std::size_t at = dump.out.find("\npolyline "); at != std::string::npos;
             at = dump.out.find("\npolyline ", at + 1))
            ++lines;
        EXPECT_GT(lines, 10L * c.passes * 60000) << c.head;
        EXPECT_LE(lines, 10L * c.passes * linesPerFill) << c.head;
        const std::vector<PageBox> boxes = PageBoxes(dump.out.substr(0, dump.out.find('\n') + 1));
        ASSERT_EQ(boxes.size(), 1u) << c.head;
        // Inside the limits and their margin of 2, widened by pen 1's 6 units.
        EXPECT_GE(boxes[0].xmin, -6) << c.head;
        EXPECT_LE(boxes[0].xmax, 47562 + 6) << c.head;
        EXPECT_LE(boxes[0].ymax, 47562 + 6) << c.head;

        const harness::RunResult converted = sandbox.Run({"bomb.plt,hpgl", "bomb.out,hpgl"}, options);
        EXPECT_FALSE(converted.timedOut) << c.head;
        EXPECT_EQ(converted.status, 0) << c.head << converted.out;
        // Under 2 MB a fill and direction: one A0 sheet of such lines.
        EXPECT_LE(sandbox.Read("bomb.out").size(), 10u * c.passes * 2000000) << c.head;
    }
}

}  // namespace
