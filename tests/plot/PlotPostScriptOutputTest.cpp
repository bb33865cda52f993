// HP-GL to PostScript and EPS through the built program, judged by
// ghostscript and ImageMagick: the header lines, the bounding box a placing
// program crops to, the prolog's turn to suit the page, the markup, files of
// outside producers, a large drawing's path lengths, and the failures a user
// can meet.

#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "plot/PlotOutputFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string GS = "gs -q -dSAFER -dBATCH -dNOPAUSE ";

class PlotPostScriptOutput : public harness::SharedFixtureSuite<PlotPostScriptOutput> {
protected:
    static void SetUpTestSuite()
    {
        MakeFixtures(std::string(plotoutputtest::PLOT_OUTPUT_FIXTURES) +
                     "printf 'BP;SP1;PA-1e9,-1e9;PD1e9,1e9;PU;' > huge.plt\n"
                     "printf 'BP;SP1;PA-2e9,-2e9;PD2e9,2e9;PU;' > huger.plt\n");
    }

    // A run that must end cleanly, quietly and with status 0.
    static void Convert(const std::vector<std::string>& args)
    {
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        const std::string where = harness::DescribeArgs(args);
        harness::ExpectCleanEnd(r, where);
        EXPECT_EQ(r.status, 0) << where;
        EXPECT_EQ(r.out, "") << where;
    }

    static std::string Out(const std::string& command, int* status = nullptr)
    {
        return box_->ShellOutput(command, status);
    }

    // Ghostscript's status reading the file.
    static int GsStatus(const std::string& file)
    {
        int status = -1;
        Out(GS + "-sDEVICE=nullpage " + file + " >/dev/null 2>&1", &status);
        return status;
    }

    // The file's lines, when every one ends in CR LF; else a line saying where one does not.
    static std::vector<std::string> CrLfLines(const std::string& file)
    {
        const std::string text = box_->Read(file);
        std::vector<std::string> lines;
        size_t from = 0;
        while (from < text.size()) {
            const size_t lf = text.find('\n', from);
            if (lf == std::string::npos || lf == from || text[lf - 1] != '\r')
                return {"(no CR LF after byte " + std::to_string(from) + ")"};
            lines.push_back(text.substr(from, lf - 1 - from));
            from = lf + 1;
        }
        return lines;
    }
};

// The HiResBoundingBox that ghostscript's bbox device finds: width and height.
std::pair<double, double> BoundingSize(const std::string& text)
{
    const size_t at = text.find("%%HiResBoundingBox:");
    if (at == std::string::npos)
        return {0, 0};
    std::istringstream in(text.substr(at + 19));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    in >> x0 >> y0 >> x1 >> y1;
    return {x1 - x0, y1 - y0};
}

TEST_F(PlotPostScriptOutput, EpsOfOneLine)
{
    Convert({"one2.plt", "o.eps,eps"});
    const std::vector<std::string> lines = CrLfLines("o.eps");
    ASSERT_GE(lines.size(), 29u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-2.0");
    EXPECT_EQ(lines[2], "%%Creator:\t  Vantoric V3.20");
    // The box holds the stroked ink, rounded outward (it was the page box
    // truncated, a point short): the line and half its width, and a unit.
    EXPECT_EQ(lines[3], "%%BoundingBox:  0 0 285 2");
    EXPECT_EQ(lines[20], "/Ymax 2 def /Xmax 285 def /Ymin 0 def /Xmin 0 def");
    const std::vector<std::string> tail(lines.end() - 8, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"8 8 translate", "s",
                                              "Color {0.000 0.000 0.000} {0.0 0.0 0.0} ifelse setrgbcolor",
                                              "14. setlinewidth", "s n", "0 0 m 4000 0 l ", "s", "showpage"}));
}

TEST_F(PlotPostScriptOutput, EpsCropsToItsBoundingBox)
{
    Convert({"frame4.plt", "o.eps,eps"});
    const std::vector<std::string> lines = CrLfLines("o.eps");
    ASSERT_GE(lines.size(), 4u);
    // One point more each way than the truncated page box it was: the ink.
    EXPECT_EQ(lines[3], "%%BoundingBox:  0 0 284 142");
    int status = -1;
    Out(GS + "-dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=e.ppm o.eps 2>&1", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Out("convert-im6.q16 e.ppm -format '%w %h' info:"), "284 142");
    // The frame fills the box: its ink reaches (nearly) every edge.
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(Out("convert-im6.q16 e.ppm -fuzz 2% -format '%@' info:").c_str(), "%dx%d", &w, &h), 2);
    EXPECT_GE(w, 279);
    EXPECT_GE(h, 139);
    // A frame, not a filled box: white inside.
    EXPECT_EQ(Out("convert-im6.q16 e.ppm -crop 1x1+141+70 -depth 8 rgb:- | od -An -tu1 | tr -s ' '"), " 255 255 255\n");
}

TEST_F(PlotPostScriptOutput, PostScriptHeader)
{
    Convert({"one2.plt", "o.ps,ps"});
    const std::vector<std::string> lines = CrLfLines("o.ps");
    ASSERT_GE(lines.size(), 37u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 PSF-2.0");
    EXPECT_EQ(lines[1], "%%Title:\t  Converted from HPGL file");
    EXPECT_EQ(lines[13], "/DwgX 4015 def");
    EXPECT_EQ(lines[14], "/DwgY 15 def");
    EXPECT_EQ(lines[36], "7 7 translate");
    EXPECT_EQ(lines.back(), "showpage");
}

TEST_F(PlotPostScriptOutput, PostScriptTurnsToSuitThePage)
{
    // frame.plt is twice as wide as tall.
    Convert({"frame.plt", "o.ps,ps"});
    EXPECT_EQ(GsStatus("o.ps"), 0);
    const auto portrait = BoundingSize(Out(GS + "-sPAPERSIZE=a4 -sDEVICE=bbox o.ps 2>&1"));
    EXPECT_GT(portrait.second, portrait.first);
    EXPECT_GT(portrait.second, 800);  // fitted to the page's length
    const auto landscape =
        BoundingSize(Out(GS + "-dDEVICEWIDTHPOINTS=842 -dDEVICEHEIGHTPOINTS=595 -dFIXEDMEDIA -sDEVICE=bbox o.ps 2>&1"));
    EXPECT_GT(landscape.first, landscape.second);
    EXPECT_GT(landscape.first, 800);
}

TEST_F(PlotPostScriptOutput, MarkupIsDrawnAfterAPenSetUpOfItsOwn)
{
    Convert({"framemk.plt", "o.ps,ps"});
    const std::string text = box_->Read("o.ps");
    const size_t markup = text.find("10000 10100 m 30000 10100 l");
    ASSERT_NE(markup, std::string::npos);
    // Right after the second set-up, the drawing's being the first.
    const std::string setUp = "setlinewidth\r\ns n\r\n";
    EXPECT_EQ(text.substr(markup - setUp.size(), setUp.size()), setUp);
    int setUps = 0;
    for (size_t at = text.find(setUp); at < markup; at = text.find(setUp, at + 1))
        ++setUps;
    EXPECT_EQ(setUps, 2);
    EXPECT_EQ(GsStatus("o.ps"), 0);
}

TEST_F(PlotPostScriptOutput, FilesOfOutsideProducers)
{
    for (const char* input : {"g1.plt", "gp.plt", "gp2.plt"}) {
        for (const char* output : {"o.ps,ps", "o.eps,eps"}) {
            const std::string where = std::string(input) + " " + output;
            Convert({input, output});
            const std::string file = std::string(output).substr(0, std::string(output).find(','));
            EXPECT_EQ(GsStatus(file), 0) << where;
            // Something is drawn.
            const auto size = BoundingSize(Out(GS + "-sPAPERSIZE=a4 -sDEVICE=bbox " + file + " 2>&1"));
            EXPECT_GT(size.first, 100) << where;
            EXPECT_GT(size.second, 100) << where;
        }
    }
}

TEST_F(PlotPostScriptOutput, LargeDrawingKeepsItsPathsShort)
{
    Convert({"big.plt", "o.ps,ps"});
    // moveto and lineto items from each newpath to the stroke after it.
    const std::string longest = Out(
        "tr -d '\\r' < o.ps | awk '{for (i = 1; i <= NF; i++) {"
        " if ($i == \"n\") {c = 0; open = 1} else if ($i == \"s\") {open = 0}"
        " else if (open && ($i == \"m\" || $i == \"l\")) {c++; if (c > max) max = c}}}"
        " END {print max + 0}'");
    EXPECT_GT(std::stoi(longest), 900);  // the path was long enough to be cut
    EXPECT_LE(std::stoi(longest), 1002);
    EXPECT_EQ(GsStatus("o.ps"), 0);
}

TEST_F(PlotPostScriptOutput, InputsAndOutputsThatFail)
{
    box_->Shell("rm -rf dir && mkdir dir");
    harness::ExpectRuns(*box_, {
        {{"frame.plt,hpgl,2,2,0.5,0.5", "o.ps,ps"}, "No drawing to export.\n", 1},
        {{"frame.plt,hpgl,2,2,0.5,0.5", "o.eps,eps"}, "No drawing to export.\n", 1},
        {{"frame.plt", "no/such/o.ps,ps"}, "Can't open no/such/o.ps!\n", 1},
        {{"frame.plt", "no/such/o.eps,eps"}, "Can't open no/such/o.eps!\n", 1},
        {{"frame.plt", "dir,ps"}, "Can't open dir!\n", 1},
        {{"frame.plt", "dir,eps"}, "Can't open dir!\n", 1},
        {{"frame.plt", "/dev/full,ps"}, "Can't write to /dev/full!\n", 1},
        {{"frame.plt", "/dev/full,eps"}, "Can't write to /dev/full!\n", 1},
    }, harness::GuardedRunOptions());
}

TEST_F(PlotPostScriptOutput, DegenerateWindowsAndHugeCoordinates)
{
    struct Case {
        std::vector<std::string> args;
        std::string has;  // a line of the file
    };
    // A window of no width still shows the strokes' ink (it gave a box of
    // no width, and a scale of 0 that drew nothing).
    const std::vector<Case> cases = {
        {{"frame.plt,hpgl,0.5,0,0,1", "o.eps,eps"}, "%%BoundingBox:  0 0 2 1418"},
        {{"frame.plt,hpgl,0,0.5,1,0", "o.eps,eps"}, "%%BoundingBox:  0 0 2835 2"},
        // A point of a window inside the frame: no ink, and no division by 0.
        {{"frame.plt,hpgl,0.5,0.5,0,0", "o.eps,eps"}, "/DwgX 1 def"},
        {{"frame.plt,hpgl,0.5,0,0,1", "o.ps,ps"}, "/DwgX 1 def"},
        // -1e9 is read as it is (rounded half up it was -999999999), a unit wider.
        {{"huge.plt", "o.ps,ps"}, "/DwgX 2000000015 def"},
        {{"huge.plt", "o.eps,eps"}, "%%BoundingBox:  0 0 141732285 141732285"},
        // A drawing wider than the int range.
        {{"huger.plt", "o.ps,ps"}, "/DwgX 2147483649 def"},
        {{"huger.plt", "o.eps,eps"}, "%%BoundingBox:  0 0 152183882 152183882"},
    };
    for (const Case& c : cases) {
        const std::string where = harness::DescribeArgs(c.args);
        Convert(c.args);
        const std::string file = c.args[1].substr(0, c.args[1].find(','));
        const std::vector<std::string> lines = CrLfLines(file);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.has), lines.end()) << where;
        EXPECT_EQ(GsStatus(file), 0) << where;
    }
}

}  // namespace
