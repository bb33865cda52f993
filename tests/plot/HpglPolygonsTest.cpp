// Polygon mode and the shapes: the polygon buffer that PM, the rectangles
// and the wedges leave, the edges EP, EA and EW draw from it, and the
// commands refused in polygon mode.

#include "plot/HpglPolygons.h"
#include "plot/HpglTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using hpgltest::Interpreter;
using hpgltest::Logged;
using hpgltest::OpenPageRecords;
using hpgltest::RunAll;

// The buffer from entry 0 to its end header (in polygon mode, to its last
// used entry), "flag:x,y" per entry.
std::vector<std::string> BufferImage(const HpglContext& ctx)
{
    const auto& buffer = ctx.polygon.polygon;
    std::vector<std::string> image;
    if (buffer[0].flag == POLYGON_EMPTY)
        return image;
    const int used = ctx.motion.polygonMode ? ctx.polygon.polygonLast : HPGL_POLYGON_ENTRIES - 1;
    for (int header = 0; header <= used;) {
        const int last = std::min(header + buffer[header].x, used);
        for (int i = header; i <= last; ++i)
            image.push_back(std::to_string(buffer[i].flag) + ":" + std::to_string(buffer[i].x) + "," +
                            std::to_string(buffer[i].y));
        header = last + 1;
        if (header < HPGL_POLYGON_ENTRIES && buffer[header].flag == POLYGON_END) {
            image.push_back("end");
            break;
        }
    }
    return image;
}

// The records without their boxes.
std::vector<std::string> Drawn(const HpglContext& ctx)
{
    std::vector<std::string> records;
    for (std::string record : OpenPageRecords(ctx)) {
        const std::size_t box = record.find(" box ");
        records.push_back(box == std::string::npos ? record : record.substr(0, box));
    }
    return records;
}

struct BufferCase {
    std::string input;
    std::vector<std::string> image;
    double x, y;           // the current point afterwards
    std::string warning;   // empty: none at all
};

TEST(HpglPolygons, BufferImages)
{
    const std::vector<BufferCase> cases = {
        // A closed triangle: the closing copy keeps the pen state, here down.
        {"PA10,20;PM0;PD100,0,100,100;PM2;",
         {"1:4,0", "16:10,20", "32:100,0", "32:100,100", "1:10,20", "end"}, 10, 20, ""},
        // Ended with the pen up the path stays open: the copy is a move.
        {"PA10,20;PM0;PD100,0,100,100;PU;PM2;",
         {"1:4,0", "16:10,20", "32:100,0", "32:100,100", "16:10,20", "end"}, 10, 20, ""},
        // Already closed: no copy.
        {"PM0;PD100,0,100,100,0,0;PM2;", {"1:4,0", "16:0,0", "32:100,0", "32:100,100", "32:0,0", "end"}, 0, 0, ""},
        // The lone start point goes: nothing remains.
        {"PA5,5;PM0;PM1;PM2;", {}, 5, 5, ""},
        {"PA5,5;PM0;PM2;", {}, 5, 5, ""},
        // Two parts: PM1 closes the outline and the hole starts with a move.
        {"PM0;PD100,0,100,100,0,100;PM1;PU25,25;PD75,25,75,75;PM2;",
         {"1:5,0", "16:0,0", "32:100,0", "32:100,100", "32:0,100", "1:0,0", "0:4,0", "16:25,25", "32:75,25",
          "32:75,75", "1:25,25", "end"},
         0, 0, ""},
        // Outside polygon mode PM1 and PM2 do nothing; PM5 is refused.
        {"PA5,5;PM1;PM2;", {}, 5, 5, ""},
        {"PM5;", {}, 0, 0, "Illegal parameter for PM command"},
        // Rectangles: A, (Ax, By), B, (Bx, Ay), A; the pen stays.
        {"PA10,20;EA100,50;", {"2:5,0", "2:10,20", "2:10,50", "2:100,50", "2:100,20", "2:10,20", "end"}, 10, 20, ""},
        {"PA10,20;RR5,-5;", {"2:5,0", "2:10,20", "2:10,15", "2:15,15", "2:15,20", "2:10,20", "end"}, 10, 20, ""},
        {"RO90;PA0,0;ER100,50;", {"2:5,0", "2:0,0", "2:0,100", "2:-50,100", "2:-50,0", "2:0,0", "end"}, 0, 0, ""},
        {"PA10,20;EA100;", {}, 10, 20, "Missing number of parameters."},
        // Wedges: centre, arc points from the start angle, centre; points rounded
        // half away from zero (70.7 was truncated to 70).
        {"PA0,0;EW100,0,90,45;", {"2:5,0", "2:0,0", "2:100,0", "2:71,71", "2:0,100", "2:0,0", "end"}, 0, 0, ""},
        {"PA10,10;EW100,90,-90,45;",
         {"2:5,0", "2:10,10", "2:10,110", "2:81,81", "2:110,10", "2:10,10", "end"}, 10, 10, ""},
        {"PA0,0;EW100,0,0;", {"2:3,0", "2:0,0", "2:100,0", "2:0,0", "end"}, 0, 0, ""},
        // A zero chord step draws nothing; so does a missing sweep.
        {"PA0,0;EW100,0,90,0;", {}, 0, 0, ""},
        {"PA0,0;EW100,0;", {}, 0, 0, "Missing number of parameters."},
        // In polygon mode the shapes and EP, FP are refused.
        {"PM0;EA10,10;", {"1:1,0", "16:0,0"}, 0, 0, "Illegal instruction for polygon mode."},
        {"PM0;WG10,0,90;", {"1:1,0", "16:0,0"}, 0, 0, "Illegal instruction for polygon mode."},
        {"PM0;EP;", {"1:1,0", "16:0,0"}, 0, 0, "Illegal instruction for polygon mode."},
        {"PM0;FP;", {"1:1,0", "16:0,0"}, 0, 0, "Illegal instruction for polygon mode."},
    };
    for (const BufferCase& c : cases) {
        auto ctx = Interpreter("SP1;" + c.input);
        RunAll(*ctx);
        EXPECT_EQ(BufferImage(*ctx), c.image) << c.input;
        EXPECT_EQ(ctx->motion.current.x, c.x) << c.input;
        EXPECT_EQ(ctx->motion.current.y, c.y) << c.input;
        if (c.warning.empty())
            EXPECT_FALSE(Logged(*ctx, "<Error>")) << c.input;
        else
            EXPECT_TRUE(Logged(*ctx, c.warning)) << c.input;
    }
}

TEST(HpglPolygons, ChordDeviationIsReadAsAnInteger)
{
    auto ctx = Interpreter("SP1;PA0,0;EW100,0,90,5.9;");
    ctx->ticks.chordToleranceMode = 1;
    RunAll(*ctx);
    // Steps of 2 acos(95 / 100), about 36.4 degrees: 0, 36.4, 72.9, then 90 (rounded, no longer truncated).
    EXPECT_EQ(BufferImage(*ctx),
              (std::vector<std::string>{"2:6,0", "2:0,0", "2:100,0", "2:80,59", "2:30,96", "2:0,100", "2:0,0", "end"}));
}

struct EdgeCase {
    std::string input;
    int lineType;  // set before the input runs
    std::vector<std::string> records;
};

TEST(HpglPolygons, Edges)
{
    const std::vector<EdgeCase> cases = {
        // Shapes are edged solid whatever the line type; the pen stays up.
        {"PA0,0;EA100,50;", 2, {"pen 1 0", "polyline 0,0 0,50 100,50 100,0 0,0"}},
        {"PA0,0;EA100,50;", 0, {"pen 1 0", "polyline 0,0 0,50 100,50 100,0 0,0"}},
        // Polygon-mode edges take the line type: line type 0 leaves a dot per vertex.
        {"PA0,0;PM0;PD100,0,100,100;PU;PM2;EP;", 0, {"pen 1 0", "points 0,0", "points 100,0", "points 100,100"}},
        // Only the edges made with the pen down: a closing edge when PM2 came with the pen down.
        {"PA0,0;PM0;PD100,0,100,100;PU;PM2;EP;", HPGL_LINE_SOLID, {"pen 1 0", "polyline 0,0 100,0 100,100"}},
        // The pen goes back down where it was; with no drawing after it that leaves no dot.
        {"PA0,0;PM0;PD100,0,100,100;PM2;EP;", HPGL_LINE_SOLID, {"pen 1 0", "polyline 0,0 100,0 100,100 0,0"}},
        {"PA0,0;PM0;PD100,0,100,100;PM2;EP;PD50,0;PU;", HPGL_LINE_SOLID,
         {"pen 1 0", "polyline 0,0 100,0 100,100 0,0", "polyline 0,0 50,0"}},
        // The hole is a part of its own, reached with the pen up.
        {"PM0;PD100,0,100,100,0,100;PM1;PU25,25;PD75,25,75,75;PU;PM2;EP;", HPGL_LINE_SOLID,
         {"pen 1 0", "polyline 0,0 100,0 100,100 0,100 0,0", "polyline 25,25 75,25 75,75"}},
        // Nothing in the buffer: nothing drawn.
        {"PM0;PM2;EP;", HPGL_LINE_SOLID, {"pen 1 0"}},
        {"EP;", HPGL_LINE_SOLID, {"pen 1 0"}},
    };
    for (const EdgeCase& c : cases) {
        auto ctx = Interpreter("SP1;");
        RunAll(*ctx);
        ctx->lineTypes.lineType = c.lineType;
        hpgltest::SetText(*ctx, c.input);
        RunAll(*ctx);
        ctx->builder.FlushRecord();
        EXPECT_EQ(Drawn(*ctx), c.records) << c.input << " LT" << c.lineType;
        EXPECT_EQ(ctx->lineTypes.lineType, c.lineType) << c.input;
    }
}

// Parts are walked header by header: an end mark that an earlier, longer
// polygon left among the points does not cut a later one short.
TEST(HpglPolygons, LaterPolygonWalkedCompletely)
{
    auto ctx = Interpreter("SP1;PM0;PD10,0,10,10;PM1;PU20,20;PD30,20,30,30;PU;PM2;"
                           "PA0,0;PM0;PD1,0,2,0,3,0,4,0,5,0,6,0,7,7;PU;PM1;PA50,50;PD60,60;PU;PM2;EP;");
    RunAll(*ctx);
    ctx->builder.FlushRecord();
    EXPECT_EQ(Drawn(*ctx), (std::vector<std::string>{"pen 1 0", "polyline 0,0 1,0 2,0 3,0 4,0 5,0 6,0 7,7",
                                                      "polyline 50,50 60,60"}));
}

TEST(HpglPolygons, PointsStopAtTheLastEntry)
{
    for (int points : {1996, 1997}) {
        std::string input = "PA0,0;PM0;PD";
        for (int i = 1; i <= points; ++i)
            input += std::to_string(i) + ",1,";
        auto ctx = Interpreter(input + ";PM2;");
        RunAll(*ctx);
        // Entry 1 is the start; the 1997th added point is dropped.
        const auto& buffer = ctx->polygon.polygon;
        EXPECT_EQ(buffer[0].x, 1998) << points;
        EXPECT_EQ(buffer[1997].x, 1996) << points;
        EXPECT_EQ(buffer[1998].flag, POLYGON_CLOSING) << points;
        EXPECT_EQ(buffer[1999].flag, POLYGON_END) << points;
    }
}

TEST(HpglPolygons, WedgeSweepBounds)
{
    struct SweepCase {
        std::string sweep;
        int points;  // the header's count
        bool warned;
    };
    const std::vector<SweepCase> cases = {
        // 720 degrees in 5-degree steps: 145 arc points, the sliver step to the
        // end and the two centres.
        {"720", 148, false},
        {"720.5", 76, true},
        // A sweep too large for a double counts as one whole turn.
        {std::string(400, '9'), 76, true},
    };
    for (const SweepCase& c : cases) {
        auto ctx = Interpreter("SP1;PA0,0;EW100,0," + c.sweep + ";");
        RunAll(*ctx);
        const auto& buffer = ctx->polygon.polygon;
        EXPECT_EQ(buffer[0].x, c.points) << c.sweep;
        EXPECT_EQ(buffer[c.points + 1].flag, POLYGON_END) << c.sweep;
        EXPECT_EQ(Logged(*ctx, "Parameter is out of range."), c.warned) << c.sweep;
    }
}

}  // namespace
