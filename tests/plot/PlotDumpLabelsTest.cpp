// Labels through the built plotdump tool: printf fixtures of the layout
// (origins, paths, directions, rotation, size, slant, carriage returns,
// character plots, symbol mode, stroke-weight pens), texts cut at the
// buffer, and bad input that must end in time and cleanly. Records of
// glyphs beyond the few fixed ones are judged against the font tables.

#include "plot/GlyphTestSupport.h"
#include "plot/PlotDumpSupport.h"
#include "plot/StrokeFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace plotdumptest;

const std::string A0 = "polyline 0,0 53,145 110,0";
const std::string A0_BAR = "polyline 11,33 100,33";
const std::string B_AT_171 = "polyline 256,75 274,98 274,127 253,145 171,145 171,0 256,0 281,23 281,52 256,75 171,75";
// Negative coordinates round half away from zero: -300 stays (it was rounded up to -299).
const std::string B_LINE_2 = "polyline 85,-225 103,-202 103,-173 82,-155 0,-155 0,-300 85,-300 110,-277 110,-248 85,-225 0,-225";
const std::string BOX_0 = "polyline 0,0 0,150 114,150 114,0 0,0";

struct LabelRow {
    std::string format;                // printf format of f.plt
    std::vector<std::string> records;  // the first records (boxes left out); all of them when last is empty
    std::string last = "";             // the last record
    int status = 0;
    std::string shown = "";
};

void RunLabelRows(const std::vector<LabelRow>& rows)
{
    harness::Sandbox sandbox;
    for (const LabelRow& row : rows) {
        ASSERT_EQ(sandbox.Shell(Printf(row.format)), 0) << row.format;
        const Dump d = RunDump(sandbox, "f.plt");
        EXPECT_FALSE(d.run.timedOut) << row.format;
        EXPECT_EQ(d.run.signal, 0) << row.format;
        EXPECT_EQ(d.run.status, row.status) << row.format;
        EXPECT_EQ(d.run.err, "") << row.format;
        EXPECT_EQ(d.shown, row.shown) << row.format;
        std::vector<std::string> records = RecordLines(d);
        if (row.last.empty()) {
            EXPECT_EQ(records, row.records) << row.format << "\n" << d.pages;
            continue;
        }
        ASSERT_GT(records.size(), row.records.size()) << row.format << "\n" << d.pages;
        EXPECT_EQ(records.back(), row.last) << row.format;
        records.resize(row.records.size());
        EXPECT_EQ(records, row.records) << row.format << "\n" << d.pages;
    }
}

TEST(PlotDumpLabels, Layout)
{
    RunLabelRows({
        {"IN;SP1;PA0,0;LBA\\003", {"pen 1 0", A0, A0_BAR}},
        // Three cells of 171 to the right; C's strokes are the table's.
        {"IN;SP1;PA0,0;LBABC\\003PD;PR0,100;PU;", {"pen 1 0", A0, A0_BAR, B_AT_171}, "polyline 513,0 513,100"},
        // Centred: -(w + 2 cw) / 2 to the left, and the pen still ends three cells on.
        {"IN;SP1;PA0,0;LO4;LBABC\\003PD;PR0,100;PU;",
         {"pen 1 0", "polyline -228,0 -175,145 -118,0", "polyline -217,33 -128,33",
          "polyline 28,75 46,98 46,127 25,145 -57,145 -57,0 28,0 53,23 53,52 28,75 -57,75"},
         "polyline 285,0 285,100"},
        // Top left, and the glyphs half a character away towards the text.
        {"IN;SP1;PA0,0;LO13;LBA\\003", {"pen 1 0", "polyline 57,-225 110,-80 167,-225", "polyline 68,-192 157,-192"}},
        // CR back to the start, LF one line (2 h) down.
        {"IN;SP1;PA0,0;LBA\\r\\nB\\003", {"pen 1 0", A0, A0_BAR, B_LINE_2}},
        // Path 1 runs down by 1.5 h a character, its glyphs hanging below the point.
        {"IN;SP1;PA0,0;DV1;LBAB\\003PD;PR10,0;PU;",
         {"pen 1 0", "polyline 0,-150 53,-5 110,-150", "polyline 11,-117 100,-117",
          "polyline 85,-300 103,-277 103,-248 82,-230 0,-230 0,-375 85,-375 110,-352 110,-323 85,-300 0,-300",
          "polyline 0,-450 10,-450"}},
        // A quarter turn by RO or by the direction alike.
        {"IN;SP1;RO90;PA0,0;LBA\\003", {"pen 1 0", "polyline 0,0 -145,53 0,110", "polyline -33,11 -33,100"}},
        {"IN;SP1;PA0,0;DI0,1;LBA\\003", {"pen 1 0", "polyline 0,0 -145,53 0,110", "polyline -33,11 -33,100"}},
        {"IN;SP1;PA0,0;SL1;LBA\\003", {"pen 1 0", "polyline 0,0 199,145 110,0", "polyline 44,33 133,33"}},
        // 2 and 3 percent of the HP-GL P1-P2 frame of 10280 by 5840.
        {"IN;SP1;SR2,3;PA0,0;LBA\\003", {"pen 1 0", "polyline 0,0 96,170 199,0", "polyline 19,38 180,38"}},
        // Tabs are eight cells, a backspace one back.
        {"IN;SP1;PA0,0;LB\\tA\\bB\\003",
         {"pen 1 0", "polyline 1368,0 1421,145 1478,0", "polyline 1379,33 1468,33",
          "polyline 1453,75 1471,98 1471,127 1450,145 1368,145 1368,0 1453,0 1478,23 1478,52 1453,75 1368,75"}},
        // SO and SI switch fonts inside the text: the alternate font's box, then A.
        {"IN;SP1;PA0,0;LB\\016\\177\\017A\\003",
         {"pen 1 0", BOX_0, "polyline 171,0 224,145 281,0", "polyline 182,33 271,33"}},
        // Another terminator; the text after it is read as commands.
        {"IN;SP1;PA0,0;DT#;LBA#PD;PR0,10;PU;", {"pen 1 0", A0, A0_BAR, "polyline 171,0 171,10"}},
        // A label drawn with the pen down: the dot where it began, and the line going on from its end.
        {"IN;SP1;PA0,0;PD;LBA\\003PR10,0;PU;", {"pen 1 0", "points 0,0", A0, A0_BAR, "polyline 171,0 181,0"}},
        // PB draws the stored text as a block: one line feed puts its first line 2 h up.
        {"IN;SP1;PA0,0;BLA\\r\\nB\\003PB;PD;PR0,10;PU;",
         {"pen 1 0", "polyline 0,300 53,445 110,300", "polyline 11,333 100,333",
          "polyline 85,75 103,98 103,127 82,145 0,145 0,0 85,0 110,23 110,52 85,75 0,75", "polyline 171,0 171,10"}},
    });
}

TEST(PlotDumpLabels, CharacterPlotSymbolsAndPens)
{
    RunLabelRows({
        // Two cells along; then CR LF, one line down (at -300, which was rounded up to -299).
        {"IN;SP1;PA0,0;CP2,0;PD;PR0,10;PU;", {"pen 1 0", "polyline 342,0 342,10"}},
        {"IN;SP1;PA0,0;CP;PD;PR0,10;PU;", {"pen 1 0", "polyline 0,-300 0,-290"}},
        // Symbol mode: the character centred on the point.
        {"IN;SP1;SMA;PA100,100;", {"pen 1 0", "polyline 43,25 96,170 153,25", "polyline 54,58 143,58"}},
        // A control code draws the box when asked to.
        {"IN;SP1;PA0,0;CM0,1;LB\\001\\003", {"pen 1 0", BOX_0}},
        {"IN;SP1;PA0,0;LB\\001\\003", {"pen 1 0"}},
        // HP-GL/2 stroke weights: 0 and 3 give 18.75 and 25 times h, then the pen's own width.
        {"BP;SP1;PA0,0;LBA\\003", {"pen 1 3500", "pen 1 2812", A0, A0_BAR, "pen 1 3500"}},
        {"BP;SD6,3;SP1;PA0,0;LBA\\003", {"pen 1 3500", "pen 1 3750", A0, A0_BAR, "pen 1 3500"}},
        // 12 characters an inch, taken over by SI.
        {"BP;SD3,12;SI;SP1;PA0,0;LBA\\003",
         {"pen 1 3500", "pen 1 1392", "polyline 0,0 26,72 55,0", "polyline 5,16 49,16", "pen 1 3500"}},
        // Weights without a pen of their own, and HP-GL, write no pen words.
        {"BP;SD6,1;SP1;PA0,0;LBA\\003", {"pen 1 3500", A0, A0_BAR}},
        // A text cut by the end of the file is drawn, and only warned of: the plot is complete.
        {"IN;SP1;PA0,0;LBA", {"pen 1 0", A0, A0_BAR}},
        {"BP;SP1;PA0,0;PB;PD;PR10,0;PU;", {"pen 1 3500", "polyline 0,0 10,0"}, "", 1, "Unexpected command!\n"},
    });
}

TEST(PlotDumpLabels, LongTextKeepsItsFirst4095Bytes)
{
    harness::Sandbox sandbox;
    const std::string command = "{ printf 'IN;SP1;PA0,0;LB'; head -c 5000 /dev/zero | tr '\\0' A; "
                                "printf '\\003PD;PR0,10;PU;'; } > f.plt";
    const Dump d = DumpOfCommand(sandbox, command);
    const std::vector<std::string> records = RecordLines(d);
    ASSERT_EQ(records.size(), 1 + 2 * 4095 + 1u);
    EXPECT_EQ(records[1], A0);
    EXPECT_EQ(records[2], A0_BAR);
    for (std::size_t i = 1; i + 1 < records.size(); i += 2)
        ASSERT_EQ(records[i].rfind("polyline ", 0), 0u) << i;
    EXPECT_EQ(records.back(), "polyline 700245,0 700245,10");
}

// The records a label of these bytes draws, from the tables: strokes of the
// selected font, the box for control codes when undefined ones are drawn.
std::size_t TableRecords(const std::string& text, bool alternate, bool printUndefined)
{
    std::size_t count = 0;
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == 14 || c == 15) {
            alternate = c == 14;
            continue;
        }
        if (c == 3 || c == 8 || c == 9 || c == 10 || c == 11 || c == 13)
            continue;
        if (c < 32) {
            count += printUndefined ? 1 : 0;
            continue;
        }
        count += glyphtest::Strokes((alternate ? AlternateStrokeFont : StandardStrokeFont).Glyph(c)).size();
    }
    return count;
}

TEST(PlotDumpLabels, EveryByteInBothFonts)
{
    std::string bytes;
    for (int c = 1; c <= 254; ++c)
        if (c != 3)
            bytes += static_cast<char>(c);
    harness::Sandbox sandbox;
    sandbox.Write("text", bytes);
    for (const bool alternate : {false, true}) {
        for (const bool box : {false, true}) {
            const std::string head = std::string("IN;SP1;PA0,0;") + (alternate ? "SA;" : "") + (box ? "CM0,1;" : "");
            const Dump d = DumpOfCommand(sandbox, "{ printf '" + head + "LB'; cat text; printf '\\003'; } > f.plt");
            ExpectClean(d, head, true);
            std::vector<std::string> records = RecordLines(d);
            ASSERT_FALSE(records.empty()) << head;
            EXPECT_EQ(records[0], "pen 1 0") << head;
            EXPECT_EQ(records.size() - 1, TableRecords(bytes, alternate, box)) << head;
        }
    }
}

TEST(PlotDumpLabels, BadInputEndsInTimeAndCleanly)
{
    // Without SP the default pen 1 (0.3 mm in HP-GL, 0.35 mm in HP-GL/2) is
    // named before the first record and widens the boxes by its margin.
    const std::string aPages = "page 1 box -6 116 -6 151\npen 1 0\npolyline 0,0 53,145 110,0 box -6 116 -6 151\n"
                               "polyline 11,33 100,33 box 5 106 27 39\nend\n";
    const std::string aSize = "Format: HP-GL\nDrawing dimensions: 3.1 x 4.0 mm\nSize in memory: 136 bytes\n";
    const std::string outOfRange = "Parameter is out of range.\n\n\n";
    const std::string huge = "1073741824";
    RunBadRows({
        // Pitches of no width, or none at all: the pair is refused, the rest of the command goes on.
        {Printf("SD3,0;LBA\\003"), 0, "", aPages, "\nSD3,0;<Error>LBA.\n" + outOfRange + aSize},
        {Printf("SD3,-12;"), 0, "", "", "\nSD3,-12;<Error>\n" + outOfRange + "Format: HP-GL\n"},
        {Printf("SD3,1e-300;LBA\\003"), 0, "", aPages, "\n" + aSize},
        {Printf("AD3,0;SA;LB\\177\\003"), 0, "",
         "page 1 box -6 120 -6 156\npen 1 0\n" + BOX_0 + " box -6 120 -6 156\nend\n",
         "\nAD3,0;<Error>SA;LB..\n" + outOfRange +
             "Format: HP-GL\nDrawing dimensions: 3.2 x 4.1 mm\nSize in memory: 116 bytes\n"},
        // The refused pitch leaves the alternate size that SI takes over as it was.
        {Printf("BP;AD3,0;SA;SI;LB\\177\\003"), 0, "",
         "page 1 box -7 121 -7 157\npen 1 2812\n" + BOX_0 + " box -7 121 -7 157\npen 1 3500\nend\n",
         "\nBP;AD3,0;<Error>SA;SI;LB..\n" + outOfRange +
             "Format: HP-GL/2\nDrawing dimensions: 3.2 x 4.1 mm\nSize in memory: 124 bytes\n"},
        {Printf("BP;SD3,0,6,3;SI;LBA\\003"), 0, "",
         "page 1 box -7 117 -7 152\npen 1 3750\npolyline 0,0 53,145 110,0 box -7 117 -7 152\n"
         "polyline 11,33 100,33 box 4 107 26 40\npen 1 3500\nend\n",
         "\nBP;SD3,0,<Error>6,3;SI;LBA\n" + outOfRange +
             "Format: HP-GL/2\nDrawing dimensions: 3.1 x 4.0 mm\nSize in memory: 144 bytes\n"},
        // A pitch that is tiny but not 0 makes a vast size: held to the page bound, the pen width saturated.
        {Printf("BP;SD3,1e-300;SI;LBA\\003"), 0, "",
         "page 1 box -7 " + huge + " -7 " + huge + "\npen 1 2147483647\npolyline 0,0 " + huge + "," + huge + " " +
             huge + ",0 box -7 " + huge + " -7 " + huge + "\npolyline " + huge + "," + huge + " " + huge + "," + huge +
             " box 1073741817 " + huge + " 1073741817 " + huge + "\npen 1 3500\nend\n",
         "\nFormat: HP-GL/2\nDrawing dimensions: 26843545.8 x 26843545.8 mm\nSize in memory: 144 bytes\n"},
        {Printf("SD1,1e300;"), 0, "", "", "\nFormat: HP-GL\n"},
        {Printf("SD3;"), 0, "", "", "\nSD3;<Error>\nMissing number of parameters.\n\n\nFormat: HP-GL\n"},
        // Sizes of nothing and beyond the page, spacing and slant beyond any number.
        {Printf("SI0,0;LBA\\003"), 0, "",
         "page 1 box -6 6 -6 6\npen 1 0\npolyline 0,0 0,0 0,0 box -6 6 -6 6\npolyline 0,0 0,0 box -6 6 -6 6\nend\n",
         "\nFormat: HP-GL\nDrawing dimensions: 0.3 x 0.3 mm\nSize in memory: 136 bytes\n"},
        {Printf("SI1e300,1e300;LBA\\003"), 0, "",
         "page 1 box -6 " + huge + " -6 " + huge + "\npen 1 0\npolyline 0,0 " + huge + "," + huge + " " + huge +
             ",0 box -6 " + huge + " -6 " + huge + "\npolyline " + huge + "," + huge + " " + huge + "," + huge +
             " box 1073741818 " + huge + " 1073741818 " + huge + "\nend\n",
         "\nFormat: HP-GL\nDrawing dimensions: 26843545.8 x 26843545.8 mm\nSize in memory: 136 bytes\n"},
        {Printf("ES1e300;LBAB\\003"), 0, "",
         "page 1 box -6 " + huge + " -6 151\npen 1 0\npolyline 0,0 53,145 110,0 box -6 116 -6 151\n"
         "polyline 11,33 100,33 box 5 106 27 39\npolyline " + huge + ",75 " + huge + ",98 " + huge + ",127 " + huge +
             ",145 " + huge + ",145 " + huge + ",0 " + huge + ",0 " + huge + ",23 " + huge + ",52 " + huge + ",75 " +
             huge + ",75 box 1073741818 " + huge + " -6 151\nend\n",
         "\nFormat: HP-GL\nDrawing dimensions: 26843545.8 x 4.0 mm\nSize in memory: 244 bytes\n"},
        {Printf("SL1e300;LBA\\003"), 0, "",
         "page 1 box -6 " + huge + " -6 151\npen 1 0\npolyline 0,0 " + huge + ",145 110,0 box -6 " + huge +
             " -6 151\npolyline " + huge + ",33 " + huge + ",33 box 1073741818 " + huge + " 27 39\nend\n",
         "\nFormat: HP-GL\nDrawing dimensions: 26843545.8 x 4.0 mm\nSize in memory: 136 bytes\n"},
        // A P1-P2 frame of no extent: the relative direction is along x, SR; is the absolute size.
        {Printf("IP0,0,0,0;DR1,1;LBA\\003"), 0, "", aPages, "\n" + aSize},
        {Printf("IN;IP0,0,0,0;SR;LBA\\003"), 0, "", aPages, "\n" + aSize},
        // The end of the file where DT and SM read their byte.
        {Printf("DT"), 1, "Unexpected end of file!\n", "", "\nDT<Error>\nUnexpected end of file!\n\n\nFormat: HP-GL\n"},
        {Printf("SM"), 0, "", "", "\nFormat: HP-GL\n"},
        {Printf("DT\\nLBA\\003"), 0, "", aPages, "\nDT.<Error>LBA.\nIllegal label terminator\n\n\n" + aSize},
        // A text of 10^6 bytes: the rest beyond the buffer is read and dropped.
        {"{ printf 'IN;LB'; head -c 1000000 /dev/zero | tr '\\0' ' '; printf '\\003PD;PU;'; } > f.plt", 0, "",
         "page 1 box 700239 700251 -6 6\npen 1 0\npoints 700245,0\nend\n",
         "\nFormat: HP-GL\nDrawing dimensions: 0.3 x 0.3 mm\nSize in memory: 68 bytes\n"},
    });
}

}  // namespace
