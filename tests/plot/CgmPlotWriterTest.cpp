// The CGM plot writer on views loaded from bytes, its metafiles read back
// through the test decoder: the picture's size and origin, rotation, marker
// sizes and line widths, colour table entries shared and found, the
// background rectangle, the markup, and the failures that leave no file.

#include "plot/CgmPlotWriter.h"

#include "plot/PlotPage.h"
#include "plot/PlotViewTestSupport.h"

#include "harness/TestSupport.h"
#include "shell/BufferedCanvas.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Arrange = std::function<void(plotviewtest::LoadedView&)>;
using Lines = std::vector<std::string>;

const Lines NO_FILE = {"(no file)"};

// The decoder's lines for the metafile the view writes, or NO_FILE.
Lines Written(const std::string& hpgl, const Arrange& arrange = {})
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(hpgl);
    if (arrange)
        arrange(loaded);
    harness::Sandbox box;
    loaded.view->WriteCgm(box.Path("o.cgm").string());
    if (!box.Exists("o.cgm"))
        return NO_FILE;
    const harness::RunResult dump = box.RunProgram(harness::ToolPath("cgmdump"), {"o.cgm"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    Lines lines;
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that begin with one of the prefixes, in order.
Lines Only(const Lines& lines, const std::vector<std::string>& prefixes)
{
    Lines kept;
    for (const std::string& line : lines)
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) {
                kept.push_back(line);
                break;
            }
    return kept;
}

// The lines after the last COLOUR TABLE, up to END PICTURE.
Lines Drawing(const Lines& lines)
{
    size_t from = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("COLOUR TABLE", 0) == 0)
            from = i + 1;
    Lines drawing;
    for (size_t i = from; i < lines.size() && lines[i] != "END PICTURE"; ++i)
        drawing.push_back(lines[i]);
    return drawing;
}

Arrange Window(const Box2i& window, int rotation = 0)
{
    return [=](plotviewtest::LoadedView& loaded) {
        PlotView& view = *loaded.view;
        view.clipBox = view.extents = view.windowBox = window;
        view.rotation = rotation;
    };
}

const std::string ONE2 = "BP;SP1;PA0,0;PD4000,0;PU;";
const std::string CORNERS = "BP;SP1;PA0,0;PD;PU;PA4000,2000;PD;PU;PA0,0;PD4000,2000;PU;";

class CgmPlotWriterTest : public harness::ShownMessagesTest {};

TEST_F(CgmPlotWriterTest, PictureFrameSizesAndShifts)
{
    struct Case {
        Box2i box;
        double scale;
        int width, height, right, top;
        IntPoint in, out;
    };
    const Case cases[] = {
        {{0, 4000, 0, 2000}, 1.0, 4001, 2001, 4000, 2000, {4000, 2000}, {4000, 2000}},
        {{0, 4000, 0, 2000}, 2.0, 8002, 4002, 8000, 4000, {4000, 2000}, {8000, 4000}},
        {{-7, 4007, -7, 7}, 1.0, 4015, 15, 4014, 14, {7, 7}, {14, 14}},
        // Truncated, not rounded.
        {{0, 4000, 0, 2000}, 0.5, 2000, 1000, 2000, 1000, {3999, 1999}, {1999, 999}},
        // A span of 2^31 units is worked in 64 bits and saturates.
        {{INT_MIN + 1, INT_MAX, -10, 10}, 1.0, INT_MAX, 21, INT_MAX, 20, {INT_MAX, 10}, {INT_MAX, 20}},
    };
    for (const Case& c : cases) {
        const CgmPictureFrame frame = CgmPictureFrame::Of(c.box, c.scale);
        const std::string what = std::to_string(c.box.xmin) + ".." + std::to_string(c.box.xmax) + " at " +
                                 std::to_string(c.scale);
        EXPECT_EQ(frame.width, c.width) << what;
        EXPECT_EQ(frame.height, c.height) << what;
        EXPECT_EQ(frame.right, c.right) << what;
        EXPECT_EQ(frame.top, c.top) << what;
        const IntPoint p = frame.ToPicture(c.in);
        EXPECT_EQ(p.x, c.out.x) << what;
        EXPECT_EQ(p.y, c.out.y) << what;
    }
}

TEST_F(CgmPlotWriterTest, ThePictureStartsAtTheWindowsCorner)
{
    const Lines upright = Written(CORNERS, Window({0, 4000, 0, 2000}));
    EXPECT_EQ(Only(upright, {"VDC EXTENT", "POLY"}),
              (Lines{"VDC EXTENT 0 0 4001 2001", "POLYMARKER 0 0", "POLYMARKER 4000 2000",
                     "POLYLINE 0 0 4000 2000"}));

    // Turned by 90 degrees the picture is as wide as the window is high.
    const Lines turned = Written(CORNERS, Window({0, 4000, 0, 2000}, 90));
    EXPECT_EQ(Only(turned, {"VDC EXTENT", "POLY"}),
              (Lines{"VDC EXTENT 0 0 2001 4001", "POLYMARKER 2000 0", "POLYMARKER 0 4000",
                     "POLYLINE 2000 0 0 4000"}));

    globalSettings.plotScale = 2.0;
    const Lines doubled = Written(CORNERS, Window({0, 4000, 0, 2000}));
    EXPECT_EQ(Only(doubled, {"VDC EXTENT", "POLYLINE"}),
              (Lines{"VDC EXTENT 0 0 8002 4002", "POLYLINE 0 0 8000 4000"}));
    EXPECT_EQ(Shown(), "");
}

TEST_F(CgmPlotWriterTest, WidthsAreFourUnitsPerMillimetre)
{
    struct Case {
        const char* hpgl;
        double scale;
        bool thin;
        Lines widths;  // marker size and line width of each set-up
    };
    // HP-GL/1 pens 2 and 8 are 0.35 and 1.0 mm; HP-GL/2 pens 0.35 mm; PW gives a width word.
    const char* const widths = "IN;SP2;PA0,0;PD100,0;SP8;PD200,0;PU;";
    const Case cases[] = {
        {widths, 1.0, false, {"MARKER SIZE 1", "LINE WIDTH 1", "MARKER SIZE 4", "LINE WIDTH 4"}},
        {widths, 2.0, false, {"MARKER SIZE 2", "LINE WIDTH 2", "MARKER SIZE 8", "LINE WIDTH 8"}},
        {widths, 2.0, true, {"MARKER SIZE 1", "LINE WIDTH 1", "MARKER SIZE 1", "LINE WIDTH 1"}},
        {"BP;SP1;PA0,0;PD100,0;PU;", 1.0, false, {"MARKER SIZE 1", "LINE WIDTH 1"}},
        {"BP;SP1;PA0,0;PD100,0;PU;", 3.0, false, {"MARKER SIZE 4", "LINE WIDTH 4"}},
        {"BP;PW0.7;SP1;PA0,0;PD100,0;PU;", 1.0, false, {"MARKER SIZE 2", "LINE WIDTH 2"}},
        // Thinner than a unit is a unit, not nothing.
        {"BP;SP1;PA0,0;PD100,0;PU;", 0.5, false, {"MARKER SIZE 1", "LINE WIDTH 1"}},
    };
    for (const Case& c : cases) {
        globalSettings.plotScale = c.scale;
        globalSettings.thinLines = c.thin ? 1 : 0;
        EXPECT_EQ(Only(Drawing(Written(c.hpgl)), {"MARKER SIZE", "LINE WIDTH"}), c.widths)
            << c.hpgl << " at " << c.scale << (c.thin ? ", thin" : "");
    }
}

TEST_F(CgmPlotWriterTest, PenColoursShareTheirEntries)
{
    // Seventeen pens of one colour take one new entry, after the sixteen fixed ones.
    std::string same = "BP;NP32;";
    for (int pen = 1; pen <= 17; ++pen)
        same += "PC" + std::to_string(pen) + ",10,20,30;SP" + std::to_string(pen) + ";PA" +
                std::to_string(pen * 10) + ",0;PD" + std::to_string(pen * 10 + 5) + ",0;PU;";
    const Lines lines = Written(same);
    const Lines tables = Only(lines, {"COLOUR TABLE"});
    ASSERT_EQ(tables.size(), 17u);
    EXPECT_EQ(tables.front(), "COLOUR TABLE 1 0 0 0");
    EXPECT_EQ(tables.back(), "COLOUR TABLE 17 10 20 30");
    EXPECT_EQ(Only(lines, {"LINE COLOUR"}), Lines(17, "LINE COLOUR 17"));

    // Colours of the fixed table are found there: black at index 0, light
    // grey at 7. White is written black, as printing draws it on paper (it
    // was entry 15 before the writers took the printing's contrast rule).
    const Lines fixed =
        Written("BP;PC1,0,0,0;PC2,192,192,192;PC3,255,255,255;SP1;PA0,0;PD10,0;SP2;PD20,0;SP3;PD30,0;PU;");
    EXPECT_EQ(Only(fixed, {"COLOUR TABLE"}).size(), 16u);
    EXPECT_EQ(Only(fixed, {"LINE COLOUR"}), (Lines{"LINE COLOUR 1", "LINE COLOUR 8", "LINE COLOUR 1"}));
}

TEST_F(CgmPlotWriterTest, BackgroundIsTheFirstShape)
{
    globalSettings.cgmBackground = 1;
    const Lines lines = Written(ONE2);
    const Lines drawing = Drawing(lines);
    EXPECT_EQ(Lines(drawing.begin(), drawing.begin() + 8),
              (Lines{"INTERIOR STYLE 1", "FILL COLOUR 9", "HATCH INDEX 1", "EDGE TYPE 1", "EDGE WIDTH 1",
                     "EDGE COLOUR 9", "EDGE VISIBILITY 1", "RECTANGLE 0 0 4014 14"}));
    EXPECT_EQ(Only(drawing, {"POLYLINE"}), Lines{"POLYLINE 7 7 4007 7"});

    // The canvas's colour index names the entry; one outside the table
    // leaves the rectangle in the default fill, and the file is still written.
    const Lines white = Written(ONE2, [](plotviewtest::LoadedView& loaded) { loaded.view->canvas->colorIndex = 15; });
    EXPECT_EQ(Only(white, {"FILL COLOUR", "EDGE COLOUR"}), (Lines{"FILL COLOUR 16", "EDGE COLOUR 16"}));
    const Lines outside = Written(ONE2, [](plotviewtest::LoadedView& loaded) { loaded.view->canvas->colorIndex = 16; });
    EXPECT_EQ(Only(outside, {"FILL COLOUR", "EDGE COLOUR", "RECTANGLE", "POLYLINE"}),
              (Lines{"RECTANGLE 0 0 4014 14", "POLYLINE 7 7 4007 7"}));
    EXPECT_EQ(Shown(), "");

    globalSettings.cgmBackground = 0;
    EXPECT_TRUE(Only(Written(ONE2), {"RECTANGLE", "INTERIOR STYLE"}).empty());
}

TEST_F(CgmPlotWriterTest, MarkupIsDrawnLikeTheDrawing)
{
    const Lines lines =
        Written("BP;SP1;PA0,0;PD4000,0;PU;MG\" Vantoric markup SP1;PA1000,0;PD3000,0;PU;\";");
    EXPECT_EQ(Only(lines, {"POLYLINE"}), (Lines{"POLYLINE 7 7 4007 7", "POLYLINE 1007 7 3007 7"}));
}

TEST_F(CgmPlotWriterTest, AFailedPictureWritesNoFile)
{
    struct Case {
        const char* what;
        std::string hpgl;
        double scale;
        bool thin;
        const char* message;  // up to the path
    };
    std::string colors241 = "BP;IN;";
    for (int i = 1; i <= 241; ++i)
        colors241 += "PC1," + std::to_string(i) + ",7,9;SP1;PA" + std::to_string(i * 10) + ",0;PD;PU;";
    const Case cases[] = {
        // The cause a user can act on, rather than a file that could not be written.
        {"colour table full", colors241, 1.0, false, "Too many colours for "},
        // 4 x 0.35 mm x 10^5 units passes the widths the metafile holds.
        {"width refused", ONE2, 1e5, false, "Can't write to "},
        // The picture saturates at 2^31 - 1 units; the line's far end lies beyond it.
        {"line outside", ONE2, 1e6, true, "Can't write to "},
        {"no picture", ONE2, 1e-5, false, "Can't write to "},
    };
    for (const Case& c : cases) {
        globalSettings.plotScale = c.scale;
        globalSettings.thinLines = c.thin ? 1 : 0;
        ResetErrorShown();
        const Lines lines = Written(c.hpgl);
        EXPECT_EQ(lines, NO_FILE) << c.what;
        const std::string shown = Shown();
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << c.what << ": " << shown;
        EXPECT_EQ(shown.substr(shown.size() - 8), "/o.cgm!\n") << c.what;
        EXPECT_TRUE(ErrorWasShown()) << c.what;
    }

    // 240 new colours fill the table to its 256 entries and still write.
    globalSettings = GlobalSettings();
    globalSettings.commandLineMode = 1;
    std::string colors240 = "BP;IN;";
    for (int i = 1; i <= 240; ++i)
        colors240 += "PC1," + std::to_string(i) + ",7,9;SP1;PA" + std::to_string(i * 10) + ",0;PD;PU;";
    const Lines full = Written(colors240);
    EXPECT_EQ(Only(full, {"COLOUR TABLE"}).size(), 256u);
    EXPECT_EQ(Only(full, {"COLOUR TABLE"}).back(), "COLOUR TABLE 256 240 7 9");
    EXPECT_EQ(Only(full, {"POLYMARKER"}).size(), 240u);
    EXPECT_EQ(Shown(), "");
}

TEST_F(CgmPlotWriterTest, OutputFilesThatFail)
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(ONE2);
    harness::Sandbox box;
    const std::string missing = box.Path("no/such/o.cgm").string();
    loaded.view->WriteCgm(missing);
    EXPECT_EQ(Shown(), "Can't open " + missing + "!\n");
    loaded.view->WriteCgm("/dev/full");
    EXPECT_EQ(Shown(), "Can't write to /dev/full!\n");
    ASSERT_EQ(box.Shell("mkdir d"), 0);
    loaded.view->WriteCgm(box.Path("d").string());
    EXPECT_EQ(Shown(), "Can't open " + box.Path("d").string() + "!\n");
}

}  // namespace
