// HP-GL to binary CGM through the built program, judged by outside readers:
// the test decoder tools/cgmdump for the elements, od for the first bytes,
// and LibreOffice with pdftoppm and ImageMagick for what a user sees. The
// bytes of a one-line file, 32-bit coordinates, rotation, widths and
// colours, the colour table's bound, outside producers' files, and the
// failures a user can meet.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "plot/PlotOutputFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class PlotCgmOutput : public harness::SharedFixtureSuite<PlotCgmOutput> {
protected:
    static void SetUpTestSuite() { MakeFixtures(plotoutputtest::PLOT_OUTPUT_FIXTURES); }

    // A conversion in a fresh out folder that must end cleanly (sanitizers included).
    static harness::RunResult Convert(const std::string& input, const std::string& output = "out/o.cgm,cgm")
    {
        box_->Shell("rm -rf out && mkdir out");
        const std::vector<std::string> args = {input, output};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        return r;
    }

    // The decoder's lines for a metafile that it must read whole.
    static Lines Dump(const std::string& path = "out/o.cgm")
    {
        const harness::RunResult r = box_->RunProgram(harness::ToolPath("cgmdump"), {path});
        EXPECT_EQ(r.status, 0) << path << ": " << r.err;
        return harness::Lines(r.out);
    }
};

using harness::HasLine;
using harness::LinesStarting;

// The picture's attributes and shapes, from the first after the colour table.
Lines Drawing(const Lines& lines)
{
    size_t from = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("COLOUR TABLE", 0) == 0)
            from = i + 1;
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

TEST_F(PlotCgmOutput, OneLineFileByteForByte)
{
    const harness::RunResult r = Convert("one2.plt", "out/o.cgm,cgm");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(box_->ShellOutput("wc -c < out/o.cgm"), "262\n");
    // The header word of BEGIN METAFILE, the string's length, the string, a
    // pad octet, then METAFILE VERSION 1.
    EXPECT_EQ(box_->ShellOutput("od -An -tx1 -N3 out/o.cgm"), " 00 2f 0e\n");
    EXPECT_EQ(box_->ShellOutput("dd if=out/o.cgm bs=1 skip=3 count=14 2>/dev/null"), "Vantoric V3.20");
    EXPECT_EQ(box_->ShellOutput("od -An -tx1 -j17 -N5 out/o.cgm"), " 00 10 22 00 01\n");

    Lines expected = {"BEGIN METAFILE \"Vantoric V3.20\"",
                      "METAFILE VERSION 1",
                      "VDC TYPE 0",
                      "COLOUR PRECISION 8",
                      "COLOUR INDEX PRECISION 16",
                      "MAXIMUM COLOUR INDEX 256",
                      "METAFILE ELEMENT LIST 1 -1 1",
                      "BEGIN PICTURE \"picture 1\"",
                      "COLOUR SELECTION MODE 0",
                      "LINE WIDTH SPECIFICATION MODE 1",
                      "MARKER SIZE SPECIFICATION MODE 1",
                      "EDGE WIDTH SPECIFICATION MODE 1",
                      "VDC EXTENT 0 0 4015 15",
                      "BACKGROUND COLOUR 255 255 255",
                      "BEGIN PICTURE BODY"};
    for (const char* color : {"1 0 0 0", "2 0 0 128", "3 0 128 0", "4 0 128 128", "5 128 0 0", "6 128 0 128",
                              "7 128 128 0", "8 192 192 192", "9 128 128 128", "10 0 0 255", "11 0 255 0",
                              "12 0 255 255", "13 255 0 0", "14 255 0 255", "15 255 255 0", "16 255 255 255"})
        expected.push_back(std::string("COLOUR TABLE ") + color);
    for (const char* line : {"MARKER TYPE 1", "MARKER SIZE 1", "MARKER COLOUR 1", "LINE TYPE 1", "LINE WIDTH 1",
                             "LINE COLOUR 1", "POLYLINE 7 7 4007 7", "END PICTURE", "END METAFILE"})
        expected.push_back(line);
    EXPECT_EQ(Dump(), expected);
}

TEST_F(PlotCgmOutput, PicturesBeyond32767UnitsTake32BitCoordinates)
{
    ASSERT_EQ(Convert("frame.plt").status, 0);
    const Lines lines = Dump();
    EXPECT_TRUE(HasLine(lines, "METAFILE DEFAULTS REPLACEMENT: VDC INTEGER PRECISION 32"));
    EXPECT_EQ(LinesStarting(lines, "VDC EXTENT"), Lines{"VDC EXTENT 0 0 40001 20001"});
    EXPECT_EQ(LinesStarting(lines, "POLYLINE"),
              (Lines{"POLYLINE 7 7 39993 7", "POLYLINE 39993 7 39993 19993", "POLYLINE 39993 19993 7 19993",
                     "POLYLINE 7 19993 7 7"}));

    // Below the bound the defaults stay.
    ASSERT_EQ(Convert("frame4.plt").status, 0);
    EXPECT_TRUE(LinesStarting(Dump(), "METAFILE DEFAULTS REPLACEMENT").empty());
}

TEST_F(PlotCgmOutput, RotationWidthsAndColours)
{
    ASSERT_EQ(Convert("frame4.plt,hpgl,0,0,1,1,90").status, 0);
    EXPECT_EQ(LinesStarting(Dump(), "VDC EXTENT"), Lines{"VDC EXTENT 0 0 2002 4002"});

    // HP-GL/1 pens 2 and 8: 0.35 and 1.0 mm, yellow and green.
    ASSERT_EQ(Convert("widths.plt").status, 0);
    const Lines drawing = Drawing(Dump());
    EXPECT_EQ(LinesStarting(drawing, "LINE WIDTH"), (Lines{"LINE WIDTH 1", "LINE WIDTH 4"}));
    EXPECT_EQ(LinesStarting(drawing, "MARKER SIZE"), (Lines{"MARKER SIZE 1", "MARKER SIZE 4"}));
    EXPECT_EQ(LinesStarting(drawing, "LINE COLOUR"), (Lines{"LINE COLOUR 15", "LINE COLOUR 11"}));
}

TEST_F(PlotCgmOutput, ColourTableHoldsTwoHundredFiftySixEntries)
{
    ASSERT_EQ(Convert("col240.plt").status, 0);
    const Lines lines = Dump();
    const Lines tables = LinesStarting(lines, "COLOUR TABLE");
    ASSERT_EQ(tables.size(), 256u);
    EXPECT_EQ(tables.back(), "COLOUR TABLE 256 240 7 9");
    EXPECT_EQ(LinesStarting(lines, "POLYMARKER").size(), 240u);

    // One colour more: nothing is written, and the user is told why.
    box_->Shell("rm -f o.cgm");
    harness::ExpectRuns(*box_, {{{"col241.plt", "o.cgm,cgm"}, "Too many colours for o.cgm!\n", 1}},
                        harness::GuardedRunOptions());
    EXPECT_FALSE(box_->Exists("o.cgm"));
}

TEST_F(PlotCgmOutput, FilesOfOutsideProducers)
{
    for (const char* input : {"g1.plt", "gp.plt", "gp2.plt", "framemk.plt", "bend.plt", "diag.plt"}) {
        SCOPED_TRACE(input);
        const harness::RunResult r = Convert(input);
        ASSERT_EQ(r.status, 0) << r.out;
        const Lines lines = Dump();
        EXPECT_FALSE(LinesStarting(lines, "POLYLINE").empty());
        EXPECT_EQ(lines.back(), "END METAFILE");
    }
    // The markup is drawn like the drawing.
    ASSERT_EQ(Convert("framemk.plt").status, 0);
    const Lines polylines = LinesStarting(Dump(), "POLYLINE");
    ASSERT_EQ(polylines.size(), 5u);
    EXPECT_EQ(polylines.back(), "POLYLINE 10000 10100 30000 10100");
}

TEST_F(PlotCgmOutput, InputsAndOutputsThatFail)
{
    box_->Shell("rm -rf out adir && mkdir out adir");
    harness::ExpectRuns(*box_, {
        {{"frame.plt,hpgl,2,2,0.5,0.5", "o.cgm,cgm"}, "No drawing to export.\n", 1},
        {{"one2.plt", "no/such/o.cgm,cgm"}, "Can't open no/such/o.cgm!\n", 1},
        {{"one2.plt", "adir,cgm"}, "Can't open adir!\n", 1},
        {{"one2.plt", "/dev/full,cgm"}, "Can't write to /dev/full!\n", 1},
    }, harness::GuardedRunOptions());

    // Coordinates of 10^9: a picture of 32-bit coordinates.
    box_->Shell("printf 'BP;SP1;PA-1e9,-1e9;PD1e9,1e9;PU;' > huge.plt");
    const harness::RunResult r = Convert("huge.plt");
    ASSERT_EQ(r.status, 0) << r.out;
    const Lines lines = Dump();
    EXPECT_TRUE(HasLine(lines, "METAFILE DEFAULTS REPLACEMENT: VDC INTEGER PRECISION 32"));
    // -1e9 is read as it is (rounded half up it was -999999999), a unit further from the box's start.
    EXPECT_EQ(LinesStarting(lines, "POLYLINE"), (Lines{"POLYLINE 7 7 2000000007 2000000007"}));
}

// The colours of a PNG, counted through ImageMagick's histogram.
struct Ink {
    long white = 0;
    long black = 0;
    long red = 0;
    long all = 0;
};

Ink CountInk(const std::string& histogram)
{
    Ink ink;
    std::istringstream in(histogram);
    for (std::string line; std::getline(in, line);) {
        long count = 0;
        int r = 0;
        int g = 0;
        int b = 0;
        if (std::sscanf(line.c_str(), " %ld: (%d,%d,%d", &count, &r, &g, &b) != 4)
            continue;
        ink.all += count;
        if (r > 240 && g > 240 && b > 240)
            ink.white += count;
        else if (r < 64 && g < 64 && b < 64)
            ink.black += count;
        else if (r > 200 && g < 110 && b < 110)
            ink.red += count;
    }
    return ink;
}

TEST_F(PlotCgmOutput, LibreOfficeDrawsThePictures)
{
    if (box_->Shell("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed: the CGM files are not read back by LibreOffice";
    const std::string dir = box_->Dir().string();
    struct Case {
        const char* plot;
        bool red;
    };
    // frame.plt's 32-bit coordinates come out in the right proportion only
    // when the reader took them whole.
    for (const Case& c : {Case{"diag", true}, Case{"frame", false}}) {
        SCOPED_TRACE(c.plot);
        const std::string name = c.plot;
        box_->Shell("rm -rf lo-out " + name + ".cgm " + name + "-*.png");
        harness::RunResult r = box_->Run({name + ".plt", name + ".cgm,cgm"}, harness::GuardedRunOptions());
        ASSERT_EQ(r.status, 0) << r.out;
        // soffice ends with 0 also after "source file could not be loaded": the PDF tells.
        int status = -1;
        const std::string said = box_->ShellOutput("timeout 120 soffice --headless --norestore "
                                                   "-env:UserInstallation=file://" + dir + "/lo "
                                                   "--convert-to pdf --outdir lo-out " + name + ".cgm 2>&1",
                                                   &status);
        ASSERT_TRUE(box_->Exists("lo-out/" + name + ".pdf")) << said;
        ASSERT_EQ(box_->Shell("pdftoppm -r 50 -png lo-out/" + name + ".pdf " + name), 0);
        ASSERT_EQ(box_->ShellOutput("ls " + name + "-*.png | wc -l"), "1\n");
        const std::string png = box_->ShellOutput("ls " + name + "-*.png | tr -d '\\n'");

        const Ink ink = CountInk(box_->ShellOutput("convert-im6.q16 " + png + " -format %c histogram:info:-"));
        ASSERT_GT(ink.all, 0);
        EXPECT_GT(ink.white * 10, ink.all * 9) << "mostly white";
        EXPECT_GT(ink.black, 0);
        if (c.red) {
            EXPECT_GT(ink.red, 0);
        }

        // The ink's box, "WxH+X+Y", as wide as twice its height.
        const std::string box = box_->ShellOutput("convert-im6.q16 " + png +
                                                  " -bordercolor white -border 1 -fuzz 10% -format '%@' info:");
        int w = 0;
        int h = 0;
        ASSERT_EQ(std::sscanf(box.c_str(), "%dx%d", &w, &h), 2) << box;
        ASSERT_GT(h, 0) << box;
        EXPECT_NEAR(static_cast<double>(w) / h, 2.0, 0.1) << box;
    }
}

}  // namespace
