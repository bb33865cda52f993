// Arcs, circles and ticks through the built plotdump tool and the program:
// the records they leave, the bounds on chord steps and sweeps, and bad
// input that must end in time and cleanly.

#include "harness/Harness.h"
#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

// Looked for inside the dump's info text, which can hold other lines as well.
constexpr char OUT_OF_RANGE[] = "Parameter is out of range.";

// The records of the dump, without the page lines, the pen selection SP1
// makes and the boxes.
std::vector<std::string> Drawn(const Dump& d)
{
    // The blank after the 1 in the prefix matters: without it, records of pens 10 and up would be
    // dropped too.
    std::vector<std::string> records;
    for (const std::string& line : RecordLines(d))
        if (line.rfind("pen 1 ", 0) != 0)
            records.push_back(line);
    return records;
}

// The vertices of a polyline record.
std::vector<std::string> VerticesOf(const std::string& record)
{
    std::istringstream words(record);
    std::string word;
    // The first word is the kind of record, such as polyline, and is skipped. The rest are kept as
    // "x,y" text, so they compare exactly.
    words >> word;
    std::vector<std::string> vertices;
    while (words >> word)
        vertices.push_back(word);
    return vertices;
}

Dump DumpOf(harness::Sandbox& sandbox, const std::string& hpgl)
{
    // Each call overwrites f.plt, so one sandbox serves all the rows of a test. The file is
    // already there, and the command passed on has nothing to make.
    sandbox.Write("f.plt", hpgl);
    return DumpOfCommand(sandbox, "true");
}

TEST(PlotDumpArcs, Records)
{
    struct Row {
        std::string hpgl;
        std::vector<std::string> records;
        bool warns;
    };
    // In the AT row the three points lie on one line with the end between the other two, so no
    // circle fits and two straight pieces are left. CI100,30 gives 360 / 30 = 12 chords and 13
    // vertices. With TL2,1 the second half of a tick is half the first: 117 and 58 for XT, 206 and
    // 103 for YT.
    const std::vector<Row> rows = {
        // -199900 stays (rounded half up it was -199899).
        {"IN;SP1;PA0,0;PD;AT200,0,100,0;PU;", {"polyline 0,0 200000,0", "polyline -199900,0 100,0"}, false},
        {"IN;SP1;PA1000,1000;CI100,30;",
         {"polyline 1100,1000 1087,1050 1050,1087 1000,1100 950,1087 913,1050 900,1000 913,950 950,913 1000,900 "
          "1050,913 1087,950 1100,1000"},
         false},
        {"IN;SP1;TL2,1;PA1000,1000;XT;", {"polyline 1000,1117 1000,1000 1000,942"}, false},
        {"IN;SP1;PA1000,1000;CT1;CI100,500;", {"polyline 1100,1000 900,1000 1100,1000"}, true},
        {"IN;SP1;TL2,1;PA1000,1000;YT;", {"polyline 1206,1000 1000,1000 897,1000"}, false},
    };
    harness::Sandbox sandbox;
    for (const Row& row : rows) {
        const Dump d = DumpOf(sandbox, row.hpgl);
        EXPECT_EQ(Drawn(d), row.records) << row.hpgl;
        EXPECT_EQ(d.info.find(OUT_OF_RANGE) != std::string::npos, row.warns) << row.hpgl << "\n" << d.info;
    }
}

TEST(PlotDumpArcs, LongChains)
{
    struct Row {
        std::string hpgl;
        std::size_t vertices;
        std::vector<std::string> head;
        std::vector<std::string> tail;
        bool warns;
    };
    // The default chord is 5 degrees: a quarter turn has 18 chords and 19 vertices, plus the end
    // point once more, 20 in all, and a circle has 72 chords and 73 vertices. A step of 0 is
    // raised to half a degree: 720 chords, 721 vertices.
    const std::vector<Row> rows = {
        {"IN;SP1;PA0,0;PD;AA0,100,90;PU;", 20, {"0,0", "9,0", "17,2", "26,3"}, {"100,91", "100,100", "100,100"}, false},
        {"IN;SP1;PA1000,1000;CI100;", 73, {"1100,1000", "1100,1009", "1098,1017"}, {"1100,991", "1100,1000"}, false},
        {"IN;SP1;PA1000,1000;CI100,0;", 721, {"1100,1000", "1100,1001"}, {"1100,999", "1100,1000"}, true},
    };
    harness::Sandbox sandbox;
    for (const Row& row : rows) {
        const Dump d = DumpOf(sandbox, row.hpgl);
        std::vector<std::string> vertices;
        for (const std::string& record : Drawn(d)) {
            // The limit of 200 keeps a repeated point in a short chain from being mistaken for the
            // join of two records.
            std::vector<std::string> more = VerticesOf(record);
            // A record that goes on from a full one repeats its last vertex.
            if (vertices.size() >= 200 && !more.empty() && more.front() == vertices.back())
                more.erase(more.begin());
            vertices.insert(vertices.end(), more.begin(), more.end());
        }
        // This must stop the test on failure, because the head and tail ranges below would run
        // outside a vector that is too short.
        ASSERT_EQ(vertices.size(), row.vertices) << row.hpgl;
        EXPECT_EQ(std::vector<std::string>(vertices.begin(), vertices.begin() + row.head.size()), row.head)
            << row.hpgl;
        EXPECT_EQ(std::vector<std::string>(vertices.end() - row.tail.size(), vertices.end()), row.tail) << row.hpgl;
        EXPECT_EQ(d.info.find(OUT_OF_RANGE) != std::string::npos, row.warns) << row.hpgl;
    }
}

TEST(PlotDumpArcs, SweepBeyondTwoTurnsLosesWholeTurns)
{
    harness::Sandbox sandbox;
    const Dump bounded = DumpOf(sandbox, "IN;SP1;PA0,0;PD;AA0,100,1e9;PU;");
    // 1e9 degrees are 2777777 whole turns and 280 degrees. One turn is kept on top of the rest,
    // 280 + 360 = 640, so both files must draw the same.
    const Dump plain = DumpOf(sandbox, "IN;SP1;PA0,0;PD;AA0,100,640;PU;");
    EXPECT_EQ(bounded.pages, plain.pages);
    EXPECT_NE(bounded.info.find(OUT_OF_RANGE), std::string::npos) << bounded.info;
    EXPECT_EQ(plain.info.find(OUT_OF_RANGE), std::string::npos) << plain.info;
}

// Written back as HP-GL, the arc is one relative polyline of its chords.
TEST(PlotDumpArcs, ConvertedToHpgl)
{
    harness::Sandbox sandbox;
    sandbox.Write("d.plt", "IN;SP1;PA0,0;PD;AA0,100,90;PU;");
    const harness::RunResult run = sandbox.Run({"d.plt,hpgl", "o.plt,hpgl"});
    ASSERT_EQ(run.status, 0) << run.out;
    // The steps are differences of the rounded vertices 0,0 9,0 17,2 26,3, so rounding errors do
    // not add up and the steps sum to exactly 100,100. The closing 0 0 is the repeated end point.
    EXPECT_NE(sandbox.Read("o.plt").find("PUPA0 0PDPR9 0,8 2,9 1,8 3,8 3,8 4,7 5,7 5,7 6,6 7,5 7,5 7,4 8,3 8,3 "
                                         "8,1 9,2 8,0 9,0 0PU"),
              std::string::npos)
        << sandbox.Read("o.plt");
}

TEST(PlotDumpArcs, BadInputEndsInTimeAndCleanly)
{
    struct Row {
        std::string hpgl;  // after BP;SP1;PA0,0;
        bool warns;
    };
    // A step of 0 or 1e-300 would never get round the circle, and a sweep of 1e9 would take 200
    // million chords of 5 degrees. The 400 nines are beyond the range of a double. In these rows
    // steps, sweeps and tick lengths warn, while huge radii and coordinates alone do not.
    const std::vector<Row> rows = {
        {"CI100,0;", true},
        {"CT1;CI100,500;", true},
        {"CI100,1e-300;", true},
        {"CI1e300;", false},
        {"CI" + std::string(400, '9') + ";", false},
        {"PD;AA0,100,1e9;", true},
        {"PD;AA0,100," + std::string(400, '9') + ";", true},
        {"AA0,100,90,1e-9;", true},
        {"CT1;AA0,100,90,500;", true},
        {"AT1e300,0,-1e300,0;", false},
        {"PD;AT" + std::string(400, '9') + ",0," + std::string(400, '9') + ",1;AA0,0,90;PU;", false},
        {"PD;PA" + std::string(400, '9') + ",0;AT1,1,2,0;AA0,0,1e9;CI5;PU;", true},
        {"PD;RT1e300,1e300,0,0;PU;", false},
        {"TL1e300;XT;YT;", true},
    };
    harness::Sandbox sandbox;
    for (const Row& row : rows) {
        // The prefix selects a pen and sets a known start point, so a row holds only the commands
        // it is about.
        const Dump d = DumpOf(sandbox, "BP;SP1;PA0,0;" + row.hpgl);
        EXPECT_EQ(d.info.find(OUT_OF_RANGE) != std::string::npos, row.warns) << row.hpgl << "\n" << d.info;
    }
    // The clamped steps bound the points drawn.
    EXPECT_EQ(VerticesOf(Drawn(DumpOf(sandbox, "BP;SP1;PA0,0;CT1;CI100,500;")).at(0)).size(), 3u);
}

}  // namespace
