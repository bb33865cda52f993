// The PostScript and EPS plot writers on views loaded from bytes or given
// display lists: their headers, the path's items five to a line and its
// restarts, pen colours and widths, rotation and the markup.

#include "plot/PlotPathEmitter.h"
#include "plot/PostScriptPlotWriter.h"

#include "plot/PlotPage.h"
#include "plot/PlotViewTestSupport.h"

#include "harness/TestSupport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Writer = void (PlotView::*)(const std::string&);

const std::string ONE2 = "BP;SP1;PA0,0;PD4000,0;PU;";
const std::string NO_FILE = "(no file)";

// The file's text with its CR LF line ends made LF.
std::string Unix(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

std::string WrittenBy(plotviewtest::LoadedView& loaded, Writer writer)
{
    harness::Sandbox box;
    ((*loaded.view).*writer)(box.Path("out.ps").string());
    return box.Exists("out.ps") ? box.Read("out.ps") : NO_FILE;
}

std::string Written(const std::string& hpgl, Writer writer, int rotation = 0)
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(hpgl);
    loaded.view->rotation = rotation;
    return Unix(WrittenBy(loaded, writer));
}

// A view whose page holds the words (PLOT_END appended) and the box.
plotviewtest::LoadedView ViewOfWords(std::vector<int> words, const Box2i& box)
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(ONE2);
    words.push_back(PLOT_END);
    PlotPage& page = *loaded.Page();
    page.words.SetSize(static_cast<int>(words.size()));
    std::copy(words.begin(), words.end(), page.words.begin());
    page.box = box;
    loaded.view->extents = loaded.view->clipBox = box;
    return loaded;
}

// A view whose page holds pen 1's selection and one record of n points
// (i, 0), PLOT_POINTS or PLOT_POLYLINE.
plotviewtest::LoadedView ViewOfRow(int opcode, int n)
{
    std::vector<int> words = {PLOT_SELECT_PEN | 1, 0, opcode | n};
    for (int i = 0; i < n; ++i) {
        words.push_back(i);
        words.push_back(0);
    }
    for (int w : {0, n - 1, 0, 0})
        words.push_back(w);
    return ViewOfWords(words, Box2i{-7, n + 6, -7, 7});
}

// What follows the header: from the first pen set-up on.
std::string Body(const std::string& text)
{
    const size_t at = text.rfind(" translate\n");
    return at == std::string::npos ? text : text.substr(at + 11);
}

const std::string PEN_ONE_BLACK = "s\nColor {0.000 0.000 0.000} {0.0 0.0 0.0} ifelse setrgbcolor\n";

// The sizes of every path: moveto and lineto items from each "n" to the
// stroke after it.
std::vector<int> PathSizes(const std::string& text)
{
    std::vector<int> sizes;
    std::istringstream in(text);
    std::string word;
    int items = -1;  // before the first path
    while (in >> word) {
        if (word == "n") {
            items = 0;
        } else if (word == "s") {
            if (items >= 0)
                sizes.push_back(items);
            items = -1;
        } else if ((word == "m" || word == "l") && items >= 0) {
            ++items;
        }
    }
    return sizes;
}

class PostScriptPlotWriterTest : public harness::ShownMessagesTest {};

TEST_F(PostScriptPlotWriterTest, WholeFiles)
{
    const auto prologOf = [](const std::string& size) {
        return "%%EndComments\n/m /moveto load def\n/l /lineto load def\n/s /stroke load def\n/n /newpath load def\n"
               "1 setlinejoin\n1 setlinecap\n1 setmiterlimit\n/Color systemdict /colorimage known {true} {false} ifelse def\n"
               "gsave\n" + size + "1.0 1.0 1.0 setrgbcolor\n0 0 m\nclippath\npathbbox\n";
    };
    const std::string prolog = prologOf("/DwgX 4015 def\n/DwgY 15 def\n");
    const std::string bodyOf = PEN_ONE_BLACK + "14. setlinewidth\ns n\n0 0 m 4000 0 l \ns\nshowpage\n";
    const std::string body = "7 7 translate\n" + bodyOf;
    EXPECT_EQ(Written(ONE2, &PlotView::WritePostScript),
              "%!PS-Adobe-2.0 PSF-2.0\n%%Title:\t  Converted from HPGL file\n%%Creator:\t  Vantoric V3.20\n" + prolog +
                  "/Ymax exch def /Xmax exch def /Ymin exch def /Xmin exch def\n"
                  "/DeviceX Xmax Xmin sub def\n/DeviceY Ymax Ymin sub def\n"
                  "/Rotate DwgX DwgY gt {DeviceX DeviceY gt {false} {true} ifelse}\n"
                  "{DeviceX DeviceY gt {true} {false} ifelse} ifelse def\n"
                  "/SizeX Rotate {DwgY} {DwgX} ifelse def\n/SizeY Rotate {DwgX} {DwgY} ifelse def\n"
                  "/ScaleX DeviceX SizeX div def\n/ScaleY DeviceY SizeY div def\n"
                  "/Scale ScaleX ScaleY le {ScaleX} {ScaleY} ifelse def\n"
                  "/OriginX DeviceX SizeX Scale mul sub 2 div\nRotate {-1} {1} ifelse mul\n"
                  "Rotate {DeviceX} {0} ifelse add Xmin add def\n"
                  "/OriginY DeviceY SizeY Scale mul sub 2 div Ymin add def\n"
                  "OriginX OriginY translate\nRotate {90} {0} ifelse rotate\nScale Scale scale\n" + body);
    // The EPS box is the stroked ink rounded outward, no longer the page box
    // truncated: the line widened by half its 14 units and a unit of slack.
    EXPECT_EQ(Written(ONE2, &PlotView::WriteEps),
              "%!PS-Adobe-2.0 EPSF-2.0\n%%Title:\t  Converted from HPGL file\n%%Creator:\t  Vantoric V3.20\n"
              "%%BoundingBox:  0 0 285 2\n" + prologOf("/DwgX 4016 def\n/DwgY 16 def\n") +
                  "/Ymax 2 def /Xmax 285 def /Ymin 0 def /Xmin 0 def\n"
                  "/DeviceX Xmax Xmin sub def\n/DeviceY Ymax Ymin sub def\n"
                  "/ScaleX DeviceX DwgX div def\n/ScaleY DeviceY DwgY div def\n"
                  "/Scale ScaleX ScaleY le {ScaleX} {ScaleY} ifelse def\nScale Scale scale\n8 8 translate\n" + bodyOf);
}

TEST_F(PostScriptPlotWriterTest, BoundingBoxAtThePlotScaleAndRotation)
{
    struct Case {
        std::string name;
        double scale;
        int rotation;
        std::string box;
        std::string shift;  // and the line after the header
    };
    // The ink of (0, 0) to (4000, 0), 8 units each way, rounded outward (the
    // figures were the page box truncated, one point short of the ink).
    const std::vector<Case> cases = {
        {"72 points per inch", 1.0, 0, "0 0 285 2", "8 8 translate"},
        {"twice the size", 2.0, 0, "0 0 570 3", "8 8 translate"},
        {"turned by 90", 1.0, 90, "0 0 2 285", "8 8 translate"},
        {"turned by 270", 1.0, 270, "0 0 2 285", "8 4008 translate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SettingScope<double> scale(&GlobalSettings::plotScale, c.scale);
        const std::string eps = Written(ONE2, &PlotView::WriteEps, c.rotation);
        EXPECT_NE(eps.find("\n%%BoundingBox:  " + c.box + "\n"), std::string::npos) << eps;
        EXPECT_NE(eps.find("\n" + c.shift + "\n"), std::string::npos);
    }
}

TEST_F(PostScriptPlotWriterTest, RotatedCoordinates)
{
    struct Case {
        int rotation;
        std::string dot;
        std::string line;
    };
    const std::vector<Case> cases = {
        {0, "100 20 m 100 20 l ", "0 0 m 4000 0 l "},
        {90, "-20 100 m -20 100 l ", "0 0 m 0 4000 l "},
        {180, "-100 -20 m -100 -20 l ", "0 0 m -4000 0 l "},
        {270, "20 -100 m 20 -100 l ", "0 0 m 0 -4000 l "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        // The PostScript prolog turns the drawing itself; the size it is told follows the rotation.
        const std::string dwg = c.rotation % 180 == 0 ? "/DwgX 4015 def\n/DwgY 15 def" : "/DwgX 15 def\n/DwgY 4015 def";
        const std::string line = Written(ONE2, &PlotView::WritePostScript, c.rotation);
        EXPECT_NE(line.find(dwg), std::string::npos);
        EXPECT_NE(Body(line).find("s n\n" + c.line + "\ns\nshowpage"), std::string::npos) << line;
        EXPECT_NE(Body(Written("BP;SP1;PA100,20;PD;PU;", &PlotView::WriteEps, c.rotation)).find("s n\n" + c.dot),
                  std::string::npos);
    }
}

TEST_F(PostScriptPlotWriterTest, FiveItemsToALine)
{
    const std::string body = Body(Written("BP;SP1;PA0,0;PD10,0,20,0,30,0,40,0,50,0;PU;", &PlotView::WritePostScript));
    EXPECT_EQ(body, PEN_ONE_BLACK + "14. setlinewidth\ns n\n0 0 m 10 0 l 20 0 l 30 0 l 40 0 l\n50 0 l \ns\nshowpage\n");
}

TEST_F(PostScriptPlotWriterTest, DotsRestartThePathEvery501)
{
    plotviewtest::LoadedView loaded = ViewOfRow(PLOT_POINTS, 2000);
    const std::string body = Body(Unix(WrittenBy(loaded, &PlotView::WritePostScript)));
    // The pieces of the path between restarts: the dots in each, and the last one.
    std::vector<int> dots;
    std::vector<std::string> lastDots;
    size_t from = body.find("s n\n");
    ASSERT_NE(from, std::string::npos);
    while (from != std::string::npos) {
        from += 4;
        const size_t to = body.find("s n\n", from);
        std::istringstream piece(body.substr(from, to == std::string::npos ? std::string::npos : to - from));
        std::string word, x, y;
        int count = 0;
        while (piece >> word) {
            if (word == "m") {
                ++count;
                if (lastDots.size() < dots.size() + 1)
                    lastDots.push_back("");
                lastDots.back() = x + " " + y;
            }
            x = y;
            y = word;
        }
        dots.push_back(count);
        from = to;
    }
    EXPECT_EQ(dots, (std::vector<int>{501, 501, 501, 497}));
    // Dots 501, 1002 and 1503 end the first three pieces.
    EXPECT_EQ(lastDots, (std::vector<std::string>{"500 0", "1001 0", "1502 0", "1999 0"}));
}

TEST_F(PostScriptPlotWriterTest, LongLinesRestartWhereTheyAre)
{
    plotviewtest::LoadedView loaded = ViewOfRow(PLOT_POLYLINE, 1102);
    const std::string text = Unix(WrittenBy(loaded, &PlotView::WriteEps));
    // The moveto and a thousand linetos, then the path begins again at the
    // point reached, the moveto one item of the new line.
    EXPECT_NE(text.find("\n995 0 l 996 0 l 997 0 l 998 0 l 999 0 l\n1000 0 l \ns n\n1000 0 m 1001 0 l 1002 0 l "
                        "1003 0 l 1004 0 l\n"),
              std::string::npos);
    EXPECT_EQ(PathSizes(text), (std::vector<int>{1001, 102}));
}

TEST_F(PostScriptPlotWriterTest, NoPathHoldsMoreThan1002Items)
{
    // Records of every length mixed, so that the path is cut at every
    // count, after a moveto and after a lineto, in lines and in dots.
    std::mt19937 random(21);
    std::vector<int> words = {PLOT_SELECT_PEN | 1, 0};
    for (int r = 0; r < 400; ++r) {
        const bool dots = random() % 4 == 0;
        const int n = 1 + static_cast<int>(random() % (dots ? 700 : 1500));
        words.push_back((dots ? PLOT_POINTS : PLOT_POLYLINE) | n);
        for (int i = 0; i < n; ++i) {
            words.push_back(static_cast<int>(random() % 1000));
            words.push_back(static_cast<int>(random() % 1000));
        }
        if (!dots || n > 1)
            for (int w : {0, 999, 0, 999})
                words.push_back(w);
    }
    plotviewtest::LoadedView loaded = ViewOfWords(words, Box2i{-7, 1006, -7, 1006});
    const std::vector<int> sizes = PathSizes(Unix(WrittenBy(loaded, &PlotView::WritePostScript)));
    ASSERT_GT(sizes.size(), 100u);
    EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), PLOT_PATH_ITEM_LIMIT);
}

TEST_F(PostScriptPlotWriterTest, PenColoursAndWidths)
{
    struct Case {
        std::string name;
        std::string hpgl;
        std::string setUp;
        ColorMode mode = COLOR_MODE_COLOR;
        uint8_t thin = 0;
    };
    const std::vector<Case> cases = {
        {"width word 3500", "BP;SP1;PW0.35;PA0,0;PD10,0;PU;", "{0.000 0.000 0.000} {0.0 0.0 0.0} ifelse setrgbcolor\n14."},
        {"thin lines", "BP;SP1;PW0.35;PA0,0;PD10,0;PU;", "{0.000 0.000 0.000} {0.0 0.0 0.0} ifelse setrgbcolor\n1.",
         COLOR_MODE_COLOR, 1},
        {"HP-GL/1 pen 1: cyan, 0.5 mm", "IN;SP1;PA0,0;PD10,0;PU;", "{0.000 1.000 1.000} {0.0 0.0 0.0} ifelse setrgbcolor\n20."},
        {"HP-GL/1 pen 4: 0.25 mm", "IN;SP4;PA0,0;PD10,0;PU;", "ifelse setrgbcolor\n10."},
        {"a colour of its own", "BP;PC1,127,64,255;SP1;PA0,0;PD10,0;PU;",
         "{0.498 0.250 1.000} {0.0 0.0 0.0} ifelse setrgbcolor\n14."},
        {"monochrome", "IN;SP1;PA0,0;PD10,0;PU;", "{0.000 0.000 0.000} {0.0 0.0 0.0} ifelse setrgbcolor\n20.",
         COLOR_MODE_MONOCHROME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SettingScope<ColorMode> mode(&GlobalSettings::colorMode, c.mode);
        harness::SettingScope<uint8_t> thin(&GlobalSettings::thinLines, c.thin);
        const std::string text = Written(c.hpgl, &PlotView::WritePostScript);
        EXPECT_NE(text.find(c.setUp + " setlinewidth\ns n\n"), std::string::npos) << text;
    }
    // Grey: each channel the luminance of the colour (white became black
    // once the writers took the printing's contrast rule, so a colour now).
    harness::SettingScope<ColorMode> grey(&GlobalSettings::colorMode, COLOR_MODE_GREY);
    const std::string text = Written("BP;PC1,100,150,200;SP1;PA0,0;PD10,0;PU;", &PlotView::WritePostScript);
    EXPECT_NE(text.find("Color {0.549 0.549 0.549}"), std::string::npos) << text;
}

TEST_F(PostScriptPlotWriterTest, PensTooLightForPaperAreWrittenBlack)
{
    // As printing draws them: within 23 of white in every channel is black.
    struct Case {
        const char* color;
        ColorMode mode;
        const char* written;
    };
    const Case cases[] = {
        {"255,255,255", COLOR_MODE_COLOR, "0.000 0.000 0.000"},
        {"232,255,255", COLOR_MODE_COLOR, "0.000 0.000 0.000"},
        {"231,255,255", COLOR_MODE_COLOR, "0.905 1.000 1.000"},
        {"255,255,0", COLOR_MODE_COLOR, "1.000 1.000 0.000"},
        {"240,250,245", COLOR_MODE_GREY, "0.000 0.000 0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        harness::SettingScope<ColorMode> mode(&GlobalSettings::colorMode, c.mode);
        const std::string hpgl = std::string("BP;PC1,") + c.color + ";SP1;PA0,0;PD10,0;PU;";
        EXPECT_NE(Written(hpgl, &PlotView::WritePostScript).find(std::string("Color {") + c.written + "}"),
                  std::string::npos);
    }
}

TEST_F(PostScriptPlotWriterTest, PenSetUpsAndMarkup)
{
    // A new set-up for each selection, the same pen too; the markup after
    // the drawing with one of its own, unless the view hides it.
    const std::string hpgl = "BP;SP1;PA0,0;PD10,0;PU;SP1;PD10,10;PU;MG\" Vantoric markup SP2;PA5,5;PD6,6;PU;\";";
    const std::string setUp = "14. setlinewidth\ns n\n";
    EXPECT_EQ(Body(Written(hpgl, &PlotView::WritePostScript)),
              PEN_ONE_BLACK + setUp + "0 0 m 10 0 l \n" + PEN_ONE_BLACK + setUp + "10 0 m 10 10 l \n" +
                  "s\nColor {1.000 0.000 0.000} {0.0 0.0 0.0} ifelse setrgbcolor\n" + setUp +
                  "5 5 m 6 6 l \ns\nshowpage\n");
    plotviewtest::LoadedView hidden = plotviewtest::ViewOf(hpgl);
    hidden.view->hideMarkup = 1;
    EXPECT_EQ(Unix(WrittenBy(hidden, &PlotView::WriteEps)).find("5 5 m"), std::string::npos);
}

TEST_F(PostScriptPlotWriterTest, NothingToWrite)
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(ONE2);
    loaded.view->clipBox = Box2i{10000, 20000, 10000, 20000};
    for (Writer writer : {&PlotView::WritePostScript, &PlotView::WriteEps}) {
        EXPECT_EQ(WrittenBy(loaded, writer), NO_FILE);
        EXPECT_EQ(Shown(), "No drawing to export.\n");
        ResetErrorShown();
    }
}

}  // namespace
