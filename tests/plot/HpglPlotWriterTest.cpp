// The HP-GL and HP-GL/2 writers on views loaded from bytes: their text, the
// markup carried back through the reader, the pen tables and settings, huge
// coordinates, many pages, and failures of the output file.

#include "plot/HpglPlotWriter.h"

#include "plot/HpglTestSupport.h"
#include "plot/PeEncoder.h"
#include "plot/PlotPage.h"
#include "plot/PlotViewTestSupport.h"

#include "harness/TestSupport.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/Main.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using Writer = void (PlotView::*)(const std::string&);
using Arrange = std::function<void(plotviewtest::LoadedView&)>;

// Every HP-GL expectation begins with this string, and the scale test skips its length to look at
// the frame behind it.
const std::string HANDSHAKE = "\033.(;\033.I81;;17:\033.N;19:";
// NP256 stands before any pen is named: with HP-GL/2's default count of 16, an SP16 or higher read
// back selects nothing.
const std::string HPGL2_START = "\033%-1BBPIN;NP256;";
// No written file can equal this text, since the output starts with one of the two strings above,
// so a case can expect "no file" like any other result.
const std::string NO_FILE = "(no file)";

// What the writer writes for the bytes, or NO_FILE.
std::string Written(const std::string& hpgl, Writer writer, const Arrange& arrange = {})
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(hpgl);
    // An empty std::function is false here; calling it would throw, so cases without an
    // arrangement have to skip this step. It runs after loading because it changes the view the
    // writer is about to use.
    if (arrange)
        arrange(loaded);
    // The sandbox is made for this one call, so whether out.plt exists afterwards depends on this
    // writer alone and not on an earlier case.
    harness::Sandbox box;
    ((*loaded.view).*writer)(box.Path("out.plt").string());
    return box.Exists("out.plt") ? box.Read("out.plt") : NO_FILE;
}

// A clip window and rotation as the command line sets them.
Arrange Window(double x, double y, double w, double h, int rotation = 0)
{
    // The values are captured by copy because the lambda is stored in a case table and runs long
    // after Window has returned; references to the parameters would dangle.
    return [=](plotviewtest::LoadedView& loaded) {
        PlotView& view = *loaded.view;
        // x, y, w and h are fractions of the page box. L_SHAPE's box runs from -6 to 406, so a w
        // of 0.5 ends at -6 + 206 = 200, while a full h of 1 ends at 407, one past the box.
        view.clipBox = HpglWindowBox(loaded.Page()->box, x, y, w, h);
        view.extents = view.windowBox = view.clipBox;
        // With 90, a point x,y is written as -y,x: L_SHAPE's corner 400,400 lands on -400,400, and
        // the window's y range of -6 to 407 becomes the x range -407 to 6.
        view.rotation = rotation;
    };
}

// Point and polyline records without their box words, for files read back
// whose pen margins differ.
std::vector<std::string> Vertices(const DynArray<int>& list)
{
    std::vector<std::string> out;
    for (const std::string& record : hpgltest::Records(list)) {
        if (record.rfind("pen", 0) == 0)
            continue;
        // "polyline 0,0 10,0 box -7 17 -7 7" becomes "polyline 0,0 10,0". A record without a box
        // is kept whole, because find then returns npos and substr takes everything.
        out.push_back(record.substr(0, record.find(" box")));
    }
    return out;
}

// The records that draw, each with the pen it is drawn with: the colours and
// widths a writer states for every pen read back as records of their own.
std::vector<std::string> Drawn(const DynArray<int>& list)
{
    std::vector<std::string> out;
    // Holds the last pen record seen and carries over from one drawing record to the next; a
    // record that comes before any pen gets an empty prefix.
    std::string pen;
    for (const std::string& record : hpgltest::Records(list)) {
        // Pen records are only remembered, so a pen that is selected but draws nothing leaves no
        // trace in the result. Box words stay in, unlike in Vertices, so the pen margins must
        // match as well.
        if (record.rfind("pen", 0) == 0)
            pen = record;
        else if (record.rfind("color", 0) != 0)
            out.push_back(pen + ": " + record);
    }
    return out;
}

// The explicit 0.35 mm makes this drawing equal to ONE2, whose pens have that width by default. A
// plotter unit is 0.025 mm, so the pen is 14 units wide and the box reaches 7 beyond the line: -7
// to 4007.
const std::string ONE = "IN;SP1;PT0.35;PA0,0;PD4000,0;PU;";
const std::string ONE2 = "BP;SP1;PA0,0;PD4000,0;PU;";
// HP-GL's default pen of 0.3 mm is 12 units wide, so the box reaches 6 beyond the points, from -6
// to 406.
const std::string L_SHAPE = "IN;SP1;PA0,0;PD400,0,400,400;PU;";
// The two pages have different extents, -6 to 106 and -6 to 56, and different pens, so an expected
// text shows which page was written. The last line is left with the pen down, and the end of the
// input has to finish it.
const std::string TWO = "IN;SP1;PA0,0;PD100,100;PG;SP2;PA0,0;PD50,50;";
// PD without coordinates lowers the pen where it stands, and the PU after it leaves a dot. With a
// margin of 7 its box is 93 to 107 by 193 to 207.
const std::string DOT = "BP;SP1;PA100,200;PD;PU;";
// The \x03 ends the label; up to there everything after WD is label text, including the BP and IN,
// which apply to the markup and not to the drawing. That is why the markup is drawn 0.35 mm wide
// and the drawing 0.3 mm.
const std::string MARKED = "IN;SP1;PA0,0;PD400,0,400,400;PU;WD Vantoric markup BP;IN;SP1;PA100,100;PD300,300;\x03";
// 2e9 still fits an int but lies beyond the 2^30 at which coordinates are capped.
const std::string HUGE = "BP;SP1;PA-2e9,-2e9;PD2e9,2e9;PU;";

class HpglPlotWriterTest : public harness::ShownMessagesTest {};

// The whole text is compared, so a change of a single separator fails. IP lists x1,y1,x2,y2 and SC
// lists xmin,xmax,ymin,ymax: IP-7,-7,4007,7 with SC-7,4007,-7,7 names the same corners and maps
// one unit to one unit.
TEST_F(HpglPlotWriterTest, Outputs)
{
    // The last two members have defaults, so most cases stop after the expected text. A case that
    // sets only pos must still pass {} for arrange, since the members are filled in order.
    struct Case {
        std::string name;
        std::string hpgl;
        Writer writer;
        std::string expected;
        Arrange arrange = {};
        uint8_t pos = 0;
    };
    // HP-GL's P1 and P2 are where the box lies (they were centred on the origin), so the points read back unmoved.
    const std::vector<Case> cases = {
        {"one polyline", ONE, &PlotView::WriteHpgl,
         HANDSHAKE + "IN;IP-7,-7,4007,7SC-7,4007,-7,7PUPA0,0;PUSP1PUPA0 0PDPR4000 0PU;SP;\033.)"},
        {"an HP-GL/2 drawing into HP-GL", ONE2, &PlotView::WriteHpgl,
         HANDSHAKE + "IN;IP-7,-7,4007,7SC-7,4007,-7,7PUPA0,0;PUSP1PUPA0 0PDPR4000 0PU;SP;\033.)"},
        {"pos scales from the origin and moves no coordinate", ONE, &PlotView::WriteHpgl,
         HANDSHAKE + "IN;IP0,0,4014,14SC0,4014,0,14PUPA0,0;PUSP1PUPA0 0PDPR4000 0PU;SP;\033.)", {}, 1},
        {"rotation 90 in a window", L_SHAPE, &PlotView::WriteHpgl,
         HANDSHAKE + "IN;IP-407,-6,6,407SC-407,6,-6,407PUPA0,0;PUSP1PUPA0 0PDPR0 400,-400 0PU;SP;\033.)",
         Window(0, 0, 1, 1, 90)},
        {"a window cutting the polyline", L_SHAPE, &PlotView::WriteHpgl,
         HANDSHAKE + "IN;IP-6,-6,200,407SC-6,200,-6,407PUPA0,0;PUSP1PUPA0 0PDPR200 0PU;SP;\033.)",
         Window(0, 0, 0.5, 1)},
        {"a zero-width window writes its degenerate frame", L_SHAPE, &PlotView::WriteHpgl,
         HANDSHAKE + "IN;IP-6,-6,-6,407SC-6,-6,-6,407PUPA0,0;PUSP1PU;SP;\033.)", Window(0, 0, 0, 1)},
        {"every page, each with its frame", TWO, &PlotView::WriteHpgl,
         HANDSHAKE +
             "IN;IP-6,-6,106,106SC-6,106,-6,106PUPA0,0;PUSP1PUPA0 0PDPR100 100PU;SP;PG;"
             "IN;IP-6,-6,56,56SC-6,56,-6,56PUPA0,0;PUSP2PUPA0 0PDPR50 50PU;SP;\033.)"},
        {"later pages of a window are written whole", TWO, &PlotView::WriteHpgl,
         HANDSHAKE +
             "IN;IP-6,-6,50,107SC-6,50,-6,107PUPA0,0;PUSP1PUPA0 0PDPR50 50PU;SP;PG;"
             "IN;IP-6,-6,56,56SC-6,56,-6,56PUPA0,0;PUSP2PUPA0 0PDPR50 50PU;SP;\033.)",
         Window(0, 0, 0.5, 1)},
        // SP0, since without it the default pen 1 draws (SP20 is beyond HP-GL's pens).
        {"no enabled pen: only the frame", "IN;SP0;SP20;PA0,0;PD10,0;PU;", &PlotView::WriteHpgl,
         HANDSHAKE + "IN;IP0,-40,10,40SC0,10,-40,40PUPA0,0;PU;SP;\033.)"},
        {"hidden markup in one WD label", MARKED, &PlotView::WriteHpgl,
         HANDSHAKE +
             "IN;IP0,0,412,412SC0,412,0,412PUPA0,0;PUSP1PUPA0 0PDPR400 0,0 400;DT;WD Vantoric markup "
             "BP;IN;IP0,0,412,412SC0,412,0,412;PC1,0,0,0SP1PW0.350PE7<=GeGeOkOk\x03PU;SP;\033.)",
         {}, 1},
        // HP-GL/2's P1 is where the box begins (it was the origin), so the points read back unmoved.
        {"HP-GL/2", ONE2, &PlotView::WriteHpgl2,
         HPGL2_START + "IP-7,-7,4007,7SC-7,4007,-7,7;LA1,4,2,4;PE7;PC1,0,0,0SP1PW0.350PE7<=__?Yf_;PUSP0PG;"},
        {"HP-GL/2: the first page, HP-GL/1 pen 1", TWO, &PlotView::WriteHpgl2,
         HPGL2_START + "IP-6,-6,106,106SC-6,106,-6,106;LA1,4,2,4;PE7;PC1,0,255,255SP1PW0.500PE7<=__GeGe;PUSP0PG;"},
        {"HP-GL/2: a dot", DOT, &PlotView::WriteHpgl2,
         HPGL2_START + "IP93,193,107,207SC93,107,193,207;LA1,4,2,4;PE7;PC1,0,0,0SP1PW0.350PE7;LT0PE7<=GeOk__;LTPE7;"
                       "PUSP0PG;"},
        {"HP-GL/2: hidden markup in one MG string", MARKED, &PlotView::WriteHpgl2,
         HPGL2_START + "IP-6,-6,406,406SC-6,406,-6,406;LA1,4,2,4;PE7;PC1,0,255,255SP1PW0.500PE7<=__?x__?x;"
                       "MG\" Vantoric markup BP;IN;IP-6,-6,406,406SC-6,406,-6,406;PC1,0,0,0SP1PW0.350PE7<=GeGeOkOk\";"
                       "PUSP0PG;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With pos at 1 the frame starts at 0 and ends at the size of the box: -7 to 4007 becomes
        // 0 to 4014, and -7 to 7 becomes 0 to 14.
        harness::SettingScope<uint8_t> pos(&GlobalSettings::shiftToPositive, c.pos);
        EXPECT_EQ(Written(c.hpgl, c.writer, c.arrange), c.expected);
    }
}

// Both values are 10, so every point moves by 40: ONE's end at 4000,0 is written as 4040,40. The
// points are absolute here, not PR steps, and the frame stays 0,0 to 40,20 for all three drawings.
TEST_F(HpglPlotWriterTest, PlainPenUpDownOffsetsByFourAAndFourB)
{
    harness::SettingScope<uint8_t> pupd(&GlobalSettings::plainPenUpDown, 1);
    harness::SettingScope<int> a(&GlobalSettings::hpglValueA, 10);
    harness::SettingScope<int> b(&GlobalSettings::hpglValueB, 10);
    EXPECT_EQ(Written(ONE, &PlotView::WriteHpgl, Window(0, 0, 1, 1)),
              HANDSHAKE + "IN;IP0,0,40,20SC0,40,0,20PU0,0;PUSP1PU40 40PD4040 40PU;SP;\033.)");
    EXPECT_EQ(Written(L_SHAPE, &PlotView::WriteHpgl),
              HANDSHAKE + "IN;IP0,0,40,20SC0,40,0,20PU0,0;PUSP1PU40 40PD440 40,440 440PU;SP;\033.)");
    // The dot at 100,200 moves to 140,240 and is written as a PD without coordinates, just as it
    // was read.
    EXPECT_EQ(Written(DOT, &PlotView::WriteHpgl),
              HANDSHAKE + "IN;IP0,0,40,20SC0,40,0,20PU0,0;PUSP1PU140 240PDPU;SP;\033.)");
}

TEST_F(HpglPlotWriterTest, MarkupReadsBackToTheSameRecords)
{
    // Boxes that start at the origin, so that both writers' scaling is one to one.
    const std::string marks = "PA100,100;PD300,300,300,100;PU;PA10,20;PD50,60;PU;";
    // The line starts at 6,6 because the default HP-GL pen reaches 6 units beyond it, which puts
    // the corner of the box at 0,0.
    const std::string hpgl1 = "IN;SP1;PA6,6;PD406,6,406,406;PU;WD Vantoric markup BP;IN;SP1;" + marks + "\x03";
    // HP-GL/2's default pen reaches 7 units, so the start is 7,7 here. The markup uses pen 3 where
    // the drawing uses pen 1, so a pen lost on the way shows up in the comparison.
    const std::string hpgl2 = "BP;SP1;PA7,7;PD407,7,407,407;PU;MG\" Vantoric markup BP;IN;SP3;" + marks + "\"";
    struct Case {
        std::string name;
        std::string hpgl;
        Writer writer;
        uint8_t visible;
    };
    const std::vector<Case> cases = {
        {"HP-GL, hidden", hpgl1, &PlotView::WriteHpgl, 0},
        {"HP-GL, visible", hpgl1, &PlotView::WriteHpgl, 1},
        {"HP-GL/2, hidden", hpgl2, &PlotView::WriteHpgl2, 0},
        {"HP-GL/2, visible", hpgl2, &PlotView::WriteHpgl2, 1},
    };
    harness::SettingScope<uint8_t> pos(&GlobalSettings::shiftToPositive, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SettingScope<uint8_t> visible(&GlobalSettings::markupVisible, c.visible);
        hpgltest::LoadResult original = hpgltest::LoadBytes(c.hpgl);
        // An ASSERT and not an EXPECT, because the page is dereferenced below and a failed load
        // has to end the test first.
        ASSERT_TRUE(original.loaded && original.reader->currentPage);
        const std::string written = Written(c.hpgl, c.writer);
        // Checked both ways: the text must be there when the markup is visible and must be absent
        // when it is hidden.
        EXPECT_EQ(written.find("Markup start") != std::string::npos, c.visible != 0);
        hpgltest::LoadResult back = hpgltest::LoadBytes(written);
        ASSERT_TRUE(back.loaded && back.reader->currentPage);
        // The references point into pages reached through the two readers, so original and back
        // have to live until the comparisons are done.
        const PlotPage& before = *original.reader->currentPage;
        const PlotPage& after = *back.reader->currentPage;
        EXPECT_EQ(Drawn(after.markup), Drawn(before.markup));
        // The label stays out of the drawing.
        EXPECT_EQ(Drawn(after.words), Drawn(before.words));
    }
}

TEST_F(HpglPlotWriterTest, PenColoursWidthsAndScale)
{
    const std::string red = "BP;SP2;PA0,0;PD4000,0;PU;";
    // The expected grey comes from the program's own Luminance, so this test checks that the
    // writer uses it for all three components, not which value it gives for red.
    const int grey = Luminance(255, 0, 0);
    const std::string greyPen = "PC2," + std::to_string(grey) + "," + std::to_string(grey) + "," + std::to_string(grey);
    struct Case {
        std::string name;
        ColorMode mode;
        Writer writer;
        std::string has;
    };
    // The HP-GL output states no colours, so there the mode shows only in the pen number: pen 2
    // stays 2 in colour and becomes 1 in grey and monochrome.
    const std::vector<Case> cases = {
        {"colour", COLOR_MODE_COLOR, &PlotView::WriteHpgl2, ";PC2,255,0,0SP2PW0.350PE7<="},
        {"grey", COLOR_MODE_GREY, &PlotView::WriteHpgl2, ";" + greyPen + "SP2PW0.350PE7<="},
        {"monochrome", COLOR_MODE_MONOCHROME, &PlotView::WriteHpgl2, ";PC2,0,0,0SP2PW0.350PE7<="},
        {"HP-GL colour", COLOR_MODE_COLOR, &PlotView::WriteHpgl, "PUPA0,0;PUSP2PUPA0 0"},
        {"HP-GL grey", COLOR_MODE_GREY, &PlotView::WriteHpgl, "PUPA0,0;PUSP1PUPA0 0"},
        {"HP-GL monochrome", COLOR_MODE_MONOCHROME, &PlotView::WriteHpgl, "PUPA0,0;PUSP1PUPA0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SettingScope<ColorMode> mode(&GlobalSettings::colorMode, c.mode);
        EXPECT_NE(Written(red, c.writer).find(c.has), std::string::npos);
    }
    {
        // The block ends this setting before the scale is tested; otherwise the widths below would
        // be written as 0.1 and not as 0.700.
        harness::SettingScope<uint8_t> thin(&GlobalSettings::thinLines, 1);
        EXPECT_NE(Written(red, &PlotView::WriteHpgl2).find("SP2PW0.1PE7<="), std::string::npos);
    }
    // Only IP and the pen width grow: -7 and 4007 become -14 and 8014, and 0.350 becomes 0.700. SC
    // and the encoded points keep their numbers, since the ratio of IP to SC does the scaling.
    harness::SettingScope<double> scale(&GlobalSettings::plotScale, 2.0);
    // The scale applies from the origin: P1 is the box's start scaled.
    EXPECT_EQ(Written(red, &PlotView::WriteHpgl2),
              HPGL2_START + "IP-14,-14,8014,14SC-7,4007,-7,7;LA1,4,2,4;PE7;PC2,255,0,0SP2PW0.700PE7<=__?Yf_;PUSP0PG;");
    // Forty characters reach just past the frame, up to "PUPA0,", so the check leaves the drawing
    // itself alone.
    EXPECT_EQ(Written(red, &PlotView::WriteHpgl).substr(HANDSHAKE.size(), 40),
              std::string("IN;IP-14,-14,8014,14SC-7,4007,-7,7PUPA0,"));
}

TEST_F(HpglPlotWriterTest, HpglTwoPensFoldOntoSixteen)
{
    // NP256 is needed for the input to select these pens at all. On output they fold as ((pen - 1)
    // mod 16) + 1: 20 gives 4, 16 stays 16 and 17 gives 1, so no pen folds onto 0.
    const std::string written = Written("BP;NP256;SP20;PA0,0;PD10,0;PU;SP16;PD20,0;PU;SP17;PD30,0;PU;", &PlotView::WriteHpgl);
    EXPECT_NE(written.find("PUSP4PUPA0 0PDPR10 0PUSP16PUPA10 0PDPR10 0PUSP1PUPA20 0PDPR10 0PU;SP;"), std::string::npos)
        << written;
}

// A number is doubled, with 1 added if it is negative, and split into base-32 digits, lowest
// first. 16 becomes 32, that is digit 0 and then a last digit 1, giving "?`"; -16 becomes 33 and
// differs only in its first digit.
TEST_F(HpglPlotWriterTest, PeNumbers)
{
    // The values are 64-bit because a step between two capped coordinates can reach 2^31, one more
    // than an int holds.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "_"}, {1, "a"}, {-1, "b"}, {15, "}"}, {16, "?`"}, {-16, "@`"}, {4000, "?Yf"},
        {1 << 30, "??????a"}, {-(1 << 30), "@?????a"}, {int64_t{1} << 31, "??????c"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(HpglPeNumber(value), text) << value;
    // The same digits as the fixtures' own encoder, which the reader tests trust.
    for (int value : {2, -2, 31, 32, -33, 1000, 65535, -65536, 1234567, INT_MAX, INT_MIN + 1})
        EXPECT_EQ(HpglPeNumber(value), petest::Pe7(value)) << value;
}

// Points are capped at 2^30 on either side, and the box ends there too, without a pen margin. The
// step from one end to the other is 2^31, which must come out positive and not wrapped to a
// negative int.
TEST_F(HpglPlotWriterTest, HugeCoordinatesAreWrittenWhole)
{
    const std::string hpgl = Written(HUGE, &PlotView::WriteHpgl);
    EXPECT_NE(hpgl.find("IN;IP-1073741824,-1073741824,1073741824,1073741824SC-1073741824,1073741824,-1073741824,"
                        "1073741824PUPA0,0;PUSP1PUPA-1073741824 -1073741824PDPR2147483648 2147483648PU;SP;"),
              std::string::npos)
        << hpgl;
    hpgltest::LoadResult back = hpgltest::LoadBytes(hpgl);
    ASSERT_TRUE(back.loaded && back.reader->currentPage);
    // The reader rounds half away from zero, which keeps a negative whole number (trunc(x + 0.5) took it one up).
    EXPECT_EQ(Vertices(back.reader->currentPage->words),
              std::vector<std::string>{"polyline -1073741824,-1073741824 1073741824,1073741824"});

    const std::string hpgl2 = Written(HUGE, &PlotView::WriteHpgl2);
    EXPECT_NE(hpgl2.find("IP-1073741824,-1073741824,1073741824,1073741824SC-1073741824,1073741824,-1073741824,"
                         "1073741824;"),
              std::string::npos)
        << hpgl2;
    // The first pair is the absolute start, -2^30 on both axes; the second is the relative step of
    // 2^31 on both axes.
    EXPECT_NE(hpgl2.find("<=" + HpglPeNumber(-(1 << 30)) + HpglPeNumber(-(1 << 30)) + HpglPeNumber(int64_t{1} << 31) +
                         HpglPeNumber(int64_t{1} << 31) + ";PUSP0PG;"),
              std::string::npos)
        << hpgl2;
}

TEST_F(HpglPlotWriterTest, NothingToWriteCreatesNoFile)
{
    EXPECT_EQ(Written(ONE, &PlotView::WriteHpgl, [](plotviewtest::LoadedView& loaded) {
                  // This box begins at 5000, clear of the line that ends at 4000. It differs from
                  // the zero-width window in Outputs, which still touches its drawing and gets a
                  // frame.
                  loaded.view->clipBox = Box2i{5000, 6000, 5000, 6000};
              }),
              NO_FILE);
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    // The second expectation is again exactly one message, so the state left by the first failure
    // has to go before the next write.
    ResetErrorShown();
    // A view whose dirty state is cleared counts as having nothing to export, even though its page
    // still holds the line.
    EXPECT_EQ(Written(ONE, &PlotView::WriteHpgl2, [](plotviewtest::LoadedView& loaded) { loaded.view->ClearDirty(); }),
              NO_FILE);
    EXPECT_EQ(Shown(), "No drawing to export.\n");
}

TEST_F(HpglPlotWriterTest, OutsideACommandLineOnlyThePageShown)
{
    harness::SettingScope<uint8_t> gui(&GlobalSettings::commandLineMode, 0);
    EXPECT_EQ(Written(TWO, &PlotView::WriteHpgl, [](plotviewtest::LoadedView& loaded) {
                  // The page has to change before the clip box is taken, because the box must be
                  // that of the second page, -6 to 56. The result then has one frame and no PG.
                  loaded.reader->currentPage = loaded.reader->pages.Last();
                  loaded.view->clipBox = loaded.Page()->box;
              }),
              HANDSHAKE + "IN;IP-6,-6,56,56SC-6,56,-6,56PUPA0,0;PUSP2PUPA0 0PDPR50 50PU;SP;\033.)");
}

// The input ends with a PG, and the count is still exactly 100000, so the empty page after the
// last PG gets no frame.
TEST_F(HpglPlotWriterTest, ManyPagesInOnePass)
{
    std::string hpgl = "IN;";
    for (int i = 0; i < 100000; ++i)
        hpgl += "SP1;PA0,0;PD1,1;PU;PG;";
    const std::string written = Written(hpgl, &PlotView::WriteHpgl);
    size_t pages = 0;
    // Each written page opens its frame with "IN;IP", so counting that text counts pages.
    for (size_t at = written.find("IN;IP"); at != std::string::npos; at = written.find("IN;IP", at + 1))
        ++pages;
    EXPECT_EQ(pages, 100000u);
}

// A two-page drawing whose second page carries enough markup that writing
// it to a full device fails inside that page's markup walk.
std::string BigMarkedTwoPages()
{
    std::string hpgl = "IN;SP1;PA0,0;PD100,100;PU;PG;SP2;PA0,0;PD50,50;PU;WD Vantoric markup BP;IN;SP1;PA0,0;PD";
    // The remainders by 97 and 89 repeat as a pair only after 8633 steps, so all 3000 points
    // differ and no step has zero length.
    for (int i = 1; i <= 3000; ++i)
        hpgl += std::to_string(i % 97) + "," + std::to_string(i % 89) + (i < 3000 ? "," : ";");
    return hpgl + "\x03";
}

TEST_F(HpglPlotWriterTest, OutputFailuresAreShownOnceAndStateIsRestored)
{
    struct Case {
        std::string name;
        std::string path;
        Writer writer;
        std::string shown;
    };
    harness::Sandbox box;
    // None of the folders in this path is created, so opening fails. /dev/full on Linux opens
    // normally and then refuses every write for lack of space, which reaches the other message.
    const std::string missing = box.Path("no/such/folder/out.plt").string();
    const std::vector<Case> cases = {
        {"HP-GL, missing folder", missing, &PlotView::WriteHpgl, "Can't open " + missing + "!\n"},
        {"HP-GL/2, missing folder", missing, &PlotView::WriteHpgl2, "Can't open " + missing + "!\n"},
        {"HP-GL, full device", "/dev/full", &PlotView::WriteHpgl, "Can't write to /dev/full!\n"},
        {"HP-GL/2, full device", "/dev/full", &PlotView::WriteHpgl2, "Can't write to /dev/full!\n"},
    };
    auto enabled = globalSettings.hpgl2PenEnabled;
    // Pen 0 starts disabled so that a writer that enables it while it works and does not put it
    // back is noticed below.
    enabled[0] = 0;
    harness::SettingScope<std::array<uint8_t, 256>> pens(&GlobalSettings::hpgl2PenEnabled, enabled);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetErrorShown();
        plotviewtest::LoadedView loaded = plotviewtest::ViewOf(BigMarkedTwoPages());
        PlotView& view = *loaded.view;
        // A window of half the width and height differs from the box of either page, so a clip box
        // left at a page's own box cannot pass for the restored one.
        view.clipBox = HpglWindowBox(loaded.Page()->box, 0, 0, 0.5, 0.5);
        // Box2i is copied by value before the write, while page is kept as a pointer: the box must
        // have the same numbers again, the reader must be on the very same page.
        const Box2i clip = view.clipBox;
        PlotPage* page = loaded.Page();
        ((view).*(c.writer))(c.path);
        // The comparison is with the whole text shown, so a second message for the same failure
        // would also fail the case.
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(ErrorWasShown());  // the run ends with status 1
        EXPECT_EQ(globalSettings.hpgl2PenEnabled[0], 0);
        EXPECT_EQ(loaded.reader->currentPage, page);
        EXPECT_EQ(view.clipBox.xmin, clip.xmin);
        EXPECT_EQ(view.clipBox.xmax, clip.xmax);
        EXPECT_EQ(view.clipBox.ymin, clip.ymin);
        EXPECT_EQ(view.clipBox.ymax, clip.ymax);
        EXPECT_FALSE(view.outputFile.IsOpen());
    }
}

TEST_F(HpglPlotWriterTest, AWrittenConversionPutsTheViewBack)
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(BigMarkedTwoPages());
    PlotView& view = *loaded.view;
    const Box2i clip = view.clipBox;
    PlotPage* page = loaded.Page();
    harness::Sandbox box;
    view.WriteHpgl(box.Path("out.plt").string());
    const std::string written = box.Read("out.plt");
    // Proves that the second page was really written; without it the checks below would hold even
    // if the writer had never left the first page.
    EXPECT_NE(written.find("PG;IN;IP"), std::string::npos);
    EXPECT_EQ(loaded.reader->currentPage, page);
    // Only the upper ends are compared, because both pages begin at -6 and differ there: 106 on
    // the first page, 56 on the second.
    EXPECT_EQ(view.clipBox.xmax, clip.xmax);
    EXPECT_EQ(view.clipBox.ymax, clip.ymax);
    EXPECT_FALSE(view.outputFile.IsOpen());
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(ErrorWasShown());
}

}  // namespace
