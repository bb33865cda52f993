// The DXF and IGES plot writers on views loaded from bytes: millimetres and
// signs, colour numbers by colour mode, IGES colour definitions and the
// lines that refer to them, line weights and dots, the global section's
// scale, date and file name lines, and the failures of the output file.

#include "platform/ZafDate.h"
#include "plot/PlotPage.h"
#include "plot/PdfFileChecks.h"
#include "plot/PlotViewTestSupport.h"

#include "harness/IgesStructure.h"
#include "harness/TestSupport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using pdftest::CrLfLines;

using Arrange = std::function<void(plotviewtest::LoadedView&)>;
using Writer = void (PlotView::*)(const std::string&);

const std::string NO_FILE = "(no file)";
const std::string BEND = "IN;SP1;PA0,0;PD400,0,400,200;PU;";

// What the writer puts into the file name of a fresh sandbox; NO_FILE when it writes none.
std::string Written(Writer writer, const std::string& hpgl, const Arrange& arrange = {},
                    const std::string& name = "o")
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(hpgl);
    if (arrange)
        arrange(loaded);
    harness::Sandbox box;
    (loaded.view.get()->*writer)(box.Path(name).string());
    if (!box.Exists(name))
        return NO_FILE;
    if (writer == &PlotView::WriteIges)
        igestest::CheckIgesStructure(box.Read(name), name);
    return box.Read(name);
}

// The lines of one IGES section, each without its columns 73 to 80.
std::vector<std::string> Section(const std::string& iges, char letter)
{
    std::vector<std::string> lines;
    for (const std::string& line : CrLfLines(iges))
        if (line.size() >= 80 && line[72] == letter)
            lines.push_back(line.substr(0, 72));
    return lines;
}

// A parameter line's text, the fill to column 65 taken off.
std::string Parameters(const std::string& line)
{
    const std::string text = line.substr(0, 65);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> ParameterTexts(const std::string& iges)
{
    std::vector<std::string> texts;
    for (const std::string& line : Section(iges, 'P'))
        texts.push_back(Parameters(line));
    return texts;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class DxfIgesPlotWriterTest : public harness::ShownMessagesTest {
protected:
    // Every IGES file of these tests carries this date.
    ZafFixedDate date_{ZafDateData{2024, 2, 9, 7, 5, 3}};
};

TEST_F(DxfIgesPlotWriterTest, DxfPointsInMillimetresWithTheirSign)
{
    // The interpreter keeps the whole -101 (rounding -101 + 0.5 toward zero made it -100).
    const std::string dot = "IN;SP1;PA-101,40;PD;PU;";
    const std::string entities = [](const std::string& x, const std::string& y) {
        return " 0\r\nPOINT\r\n 8\r\nLT\r\n 62\r\n4\r\n 10\r\n" + x + "\r\n 20\r\n" + y + "\r\n";
    }("-2.525", "1.000");
    EXPECT_EQ(Written(&PlotView::WriteDxf, dot),
              " 0\r\nSECTION\r\n 2\r\nENTITIES\r\n" + entities + "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    globalSettings.plotScale = 2.0;
    EXPECT_TRUE(Has(Written(&PlotView::WriteDxf, dot), " 10\r\n-5.050\r\n 20\r\n2.000\r\n"));
    // Turned by 180 degrees, below one millimetre: one minus sign, no "-0".
    globalSettings.plotScale = 1.0;
    const std::string half = "IN;SP1;PA20,40;PD;PU;";
    EXPECT_TRUE(Has(Written(&PlotView::WriteDxf, half, [](plotviewtest::LoadedView& l) { l.view->rotation = 180; }),
                    " 10\r\n-0.500\r\n 20\r\n-1.000\r\n"));
}

TEST_F(DxfIgesPlotWriterTest, ColoursByColourMode)
{
    struct Case {
        ColorMode mode;
        const char* dxf;   // group 62 of the bend's lines
        const char* iges;  // the colour definition, none in monochrome
        int igesColor;     // the lines' colour field
    };
    const std::vector<Case> cases = {
        {COLOR_MODE_MONOCHROME, "255", nullptr, 1},
        {COLOR_MODE_GREY, "255", "314,70.100000,70.100000,70.100000,;", -1},  // cyan's 0.587 + 0.114
        {COLOR_MODE_COLOR, "4", "314,0.000000,100.000000,100.000000,;", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        globalSettings.colorMode = c.mode;
        const std::string dxf = Written(&PlotView::WriteDxf, BEND);
        EXPECT_EQ(CrLfLines(dxf)[9], c.dxf);
        EXPECT_EQ(CrLfLines(dxf)[23], c.dxf);

        const std::string iges = Written(&PlotView::WriteIges, BEND);
        std::vector<std::string> expected = {"110,0,0,0,10,0,0;", "110,10,0,0,10,5,0;"};
        if (c.iges)
            expected.insert(expected.begin(), c.iges);
        EXPECT_EQ(ParameterTexts(iges), expected);
        const std::vector<std::string> directory = Section(iges, 'D');
        ASSERT_EQ(directory.size(), 2 * expected.size());
        EXPECT_EQ(std::stoi(directory.back().substr(16, 8)), c.igesColor);
        EXPECT_EQ(std::stoi(directory.back().substr(8, 8)), 50);  // pen 1: 0.5 mm
    }
}

TEST_F(DxfIgesPlotWriterTest, EachPenSetUpDefinesTheColourItsLinesReferTo)
{
    // HP-GL/2 pens: 1 black, 2 red; pen 1 again gives a definition again.
    const std::string iges = Written(&PlotView::WriteIges, "BP;SP1;PA0,0;PD100,0;SP2;PD200,0;SP1;PD300,0;PU;");
    EXPECT_EQ(ParameterTexts(iges),
              (std::vector<std::string>{"314,0.000000,0.000000,0.000000,;", "110,0,0,0,2.5,0,0;",
                                        "314,100.000000,0.000000,0.000000,;", "110,2.5,0,0,5,0,0;",
                                        "314,0.000000,0.000000,0.000000,;", "110,5,0,0,7.5,0,0;"}));
    const std::vector<std::string> directory = Section(iges, 'D');
    ASSERT_EQ(directory.size(), 12u);
    const int colorNumbers[] = {1, 2, 1};  // black, red, black
    for (int pen = 0; pen < 3; ++pen) {
        SCOPED_TRACE(pen);
        const std::string& definition = directory[4 * pen + 1];
        const std::string& line = directory[4 * pen + 3];
        EXPECT_EQ(std::stoi(definition.substr(16, 8)), colorNumbers[pen]);
        EXPECT_EQ(std::stoi(line.substr(16, 8)), -(4 * pen + 1));
        // Each entity points at its own parameter line, and back.
        EXPECT_EQ(std::stoi(directory[4 * pen].substr(8, 8)), 2 * pen + 1);
        EXPECT_EQ(std::stoi(directory[4 * pen + 2].substr(8, 8)), 2 * pen + 2);
    }
    const std::vector<std::string> parameters = Section(iges, 'P');
    for (size_t k = 0; k < parameters.size(); ++k)
        EXPECT_EQ(std::stoi(parameters[k].substr(65, 7)), static_cast<int>(2 * k + 1)) << k;
}

TEST_F(DxfIgesPlotWriterTest, LineWeightsAndDots)
{
    struct Case {
        const char* name;
        double scale;
        bool thin;
        int weight;
        const char* dot;  // the dot at (40, 40) as a line
    };
    // HP-GL/1 pen 2 is 0.35 mm wide.
    const std::vector<Case> cases = {
        {"0.35 mm", 1.0, false, 35, "110,1,1,0,1.175,1,0;"},
        {"thin lines", 1.0, true, 1, "110,1,1,0,1.005,1,0;"},
        {"scale 2", 2.0, false, 70, "110,2,2,0,2.35,2,0;"},
        {"wider than the weights reach", 1000.0, false, 32767, "110,1000,1000,0,1163.84,1000,0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globalSettings.plotScale = c.scale;
        globalSettings.thinLines = c.thin ? 1 : 0;
        const std::string iges = Written(&PlotView::WriteIges, "IN;SP2;PA40,40;PD;PU;");
        const std::vector<std::string> parameters = ParameterTexts(iges);
        ASSERT_EQ(parameters.size(), 2u);
        EXPECT_EQ(parameters[1], c.dot);
        const std::vector<std::string> directory = Section(iges, 'D');
        ASSERT_EQ(directory.size(), 4u);
        EXPECT_EQ(std::stoi(directory[3].substr(8, 8)), c.weight);
    }
}

TEST_F(DxfIgesPlotWriterTest, GlobalSectionKeepsTheLargestCoordinateUnscaled)
{
    struct Case {
        double scale;
        const char* resolution;
    };
    for (const Case& c : {Case{1.0, "0.025"}, Case{2.0, "0.05"}}) {
        SCOPED_TRACE(c.scale);
        globalSettings.plotScale = c.scale;
        const std::vector<std::string> global = Section(Written(&PlotView::WriteIges, BEND), 'G');
        ASSERT_EQ(global.size(), 4u);
        // The date as the kit gave it, padded with zeros, the same twice.
        EXPECT_EQ(global[2].substr(0, global[2].find_last_not_of(' ') + 1),
                  std::string("32767,327.67,15H20240209.070503,") + c.resolution + ",");
        EXPECT_EQ(global[3].substr(0, global[3].find_last_not_of(' ') + 1), "5.80864,,,11,0,15H20240209.070503,;");
    }
}

TEST_F(DxfIgesPlotWriterTest, FileNameLinesBreakAfterEvery72Characters)
{
    // The piece is ",,7Hunnamed," and "<n>H<path>,": 17 characters more
    // than a path of three digits' length.
    harness::Sandbox probe;
    const size_t folder = probe.Path("").string().size();
    struct Case {
        size_t pathLength;
        size_t lines;
    };
    for (const Case& c : std::vector<Case>{{126, 2}, {127, 2}, {128, 3}, {199, 3}, {200, 4}}) {
        SCOPED_TRACE(c.pathLength);
        ASSERT_LT(folder + 3, c.pathLength) << "a sandbox folder this long leaves no room";
        // A comma in the name: counted and written like any byte.
        std::string name = "a,b" + std::string(c.pathLength - folder - 3, 'x');
        const std::string iges = Written(&PlotView::WriteIges, BEND, {}, name);
        ASSERT_NE(iges, NO_FILE);
        const std::vector<std::string> lines = CrLfLines(iges);
        std::string piece;
        size_t i = 1;
        for (; i < lines.size() && lines[i].compare(0, 17, "14HVantoric V3.20") != 0; ++i)
            piece += lines[i].substr(0, 72);
        EXPECT_EQ(i - 1, c.lines);
        const std::string path = piece.substr(16, c.pathLength);
        EXPECT_EQ(piece.substr(0, 16), ",,7Hunnamed," + std::to_string(c.pathLength) + "H");
        EXPECT_EQ(path.substr(path.size() - name.size()), name);
        EXPECT_EQ(piece.substr(16 + c.pathLength, 1), ",");
        EXPECT_EQ(piece.find_first_not_of(' ', 17 + c.pathLength), std::string::npos);
    }
}

TEST_F(DxfIgesPlotWriterTest, FailingOutputsShowOneMessage)
{
    for (Writer writer : {&PlotView::WriteDxf, &PlotView::WriteIges}) {
        plotviewtest::LoadedView loaded = plotviewtest::ViewOf(BEND);
        (loaded.view.get()->*writer)("/nonexistent-folder/o");
        EXPECT_EQ(Shown(), "Can't open /nonexistent-folder/o!\n");
        (loaded.view.get()->*writer)("/dev/full");
        EXPECT_EQ(Shown(), "Can't write to /dev/full!\n");
        EXPECT_FALSE(loaded.view->outputFile.IsOpen());
        // Pen 1's switch is back as the user left it.
        EXPECT_EQ(globalSettings.hpgl2PenEnabled[0], 1);
    }
}

TEST(ZafDate, AFixedDateHoldsWhileItLives)
{
    const ZafDateData outer{2001, 12, 31, 23, 59, 60};
    const ZafDateData inner{1999, 1, 1, 0, 0, 0};
    {
        ZafFixedDate fixOuter(outer);
        EXPECT_EQ(ZafDateData::Now(), outer);
        {
            ZafFixedDate fixInner(inner);
            EXPECT_EQ(ZafDateData::Now(), inner);
        }
        EXPECT_EQ(ZafDateData::Now(), outer);
    }
    // The clock again: a date of this century, and no moment at all gives the defaults.
    const ZafDateData now = ZafDateData::Now();
    EXPECT_GE(now.year, 2020);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
    EXPECT_EQ(ZafDateData::FromTime(static_cast<std::time_t>(-1)), ZafDateData{});
}

}  // namespace
