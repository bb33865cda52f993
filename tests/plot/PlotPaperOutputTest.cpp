// HP-GL to the formats meant for paper, judged by outside readers against
// the program's own PNG: ghostscript draws the PostScript and EPS, pdftoppm
// the PDF, hp2xx the HP-GL/2 and LibreOffice the CGM. A pen too light for
// white paper (gnuplot's second curve, pen 4, is white) is drawn where the
// PNG draws it; the EPS bounding box holds the ink ghostscript finds; a page
// that is only a dot keeps the dot's size in the PNG.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const FIXTURES =
    "set -e\n"
    "gnuplot -e 'set terminal hpgl; set output \"g.plt\"; plot sin(x), cos(x)'\n"
    "gnuplot -e 'set terminal hpgl; set output \"gp.plt\"; plot sin(x), cos(x) with linespoints'\n"
    "gnuplot -e 'set terminal hpgl; set output \"gs.plt\"; set samples 25; plot [0:6] x**2 with points pt 1'\n"
    "printf '0 0\\n1 1\\n2 0\\n3 2\\n' > data\n"
    "graph -T hpgl < data > pu.plt\n"
    "graph -T hpgl -S 4 < data > pus.plt\n"
    "HPGL_VERSION=1 graph -T hpgl -W 0.02 < data > pu1.plt\n"
    "printf '%%!PS\\n10 setlinewidth 100 100 moveto 300 400 lineto 500 100 lineto closepath stroke\\n"
    "0.5 setgray 200 150 80 0 360 arc fill showpage\\n' > t.ps\n"
    "pstoedit -f hpgl t.ps ps.plt 2>/dev/null\n"
    "printf 'IN;SP1;PA0,0;PD4000,0;PU;' > line.plt\n"
    "printf 'IN;SP1;PA100,100;PD;PU;' > dot.plt\n"
    "printf 'IN;SP1;PA0,0;PD100,0;SP0;PU;' > pen0.plt\n"
    "printf 'BP;SP1;PW1.5;PA0,0;PD4000,2000;PU;SP2;PW0.1;PA6000,0;CI500;' > wide.plt\n"
    "printf 'IN;SP1;PA0,0;PD1000,1000;SP8;PA2000,0;PD;PU;' > thick.plt\n";

class PlotPaperOutput : public harness::SharedFixtureSuite<PlotPaperOutput> {
protected:
    static void SetUpTestSuite() { MakeFixtures(FIXTURES); }

    static void Convert(const std::vector<std::string>& args) { harness::ExpectCleanConversion(*box_, args); }

    static std::string Out(const std::string& command, int* status = nullptr)
    {
        return box_->ShellOutput(command, status);
    }

    // The share of the PNG's ink (ref.png, made by InkOfPng) that the
    // paper picture has within two pixels, both cut to their ink and
    // brought to one size. The drawing's frame makes the cut the same.
    static double CoverOf(const std::string& picture)
    {
        Out("convert-im6.q16 " + picture +
            " -alpha off -colorspace gray -threshold 97% -negate -trim +repage -filter box -resize '400x300!'"
            " -threshold 1% -morphology Dilate Disk:2 mask.png 2>/dev/null");
        const double both = Mean("convert-im6.q16 ref.png mask.png -compose Multiply -composite");
        const double all = Mean("convert-im6.q16 ref.png");
        return all > 0 ? both / all : 0;
    }

    // ref.png: whatever differs from the PNG's grey background is ink.
    static void InkOfPng(const std::string& png)
    {
        Out("convert-im6.q16 " + png +
            " -fuzz 3% -fill white +opaque 'rgb(127,127,127)' -fill black -opaque 'rgb(127,127,127)'"
            " -trim +repage -filter box -resize '400x300!' -threshold 1% ref.png 2>/dev/null");
    }

    static double Mean(const std::string& command)
    {
        double mean = -1;
        const std::string text = Out(command + " -format '%[fx:mean]' info: 2>/dev/null");
        std::sscanf(text.c_str(), "%lf", &mean);
        return mean;
    }
};

const std::string GS = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 ";

TEST_F(PlotPaperOutput, PensTooLightForPaperHaveInkWhereThePngHasInk)
{
    // The PNG keeps its grey background and draws pen 4 white.
    Convert({"g.plt", "o.png,png,800,600"});
    InkOfPng("o.png");
    ASSERT_GT(Mean("convert-im6.q16 ref.png"), 0.01);

    struct Row {
        const char* output;
        std::string draw;  // o.<ext> to r.png
    };
    const std::vector<Row> rows = {
        // A landscape page, so that the prolog does not turn the drawing.
        {"o.ps,ps", GS + "-dDEVICEWIDTHPOINTS=842 -dDEVICEHEIGHTPOINTS=595 -dFIXEDMEDIA -sOutputFile=r.png o.ps"},
        {"o.eps,eps", GS + "-dEPSCrop -sOutputFile=r.png o.eps"},
        {"o.pdf,pdf", "pdftoppm -r 72 -aa no -aaVector no -png -singlefile o.pdf r"},
        {"o.hpgl2,hpgl2", "timeout 20 hp2xx -q -m eps -f h.eps o.hpgl2 </dev/null >/dev/null 2>&1 && " + GS +
                              "-dEPSCrop -sOutputFile=r.png h.eps"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        Convert({"g.plt", row.output});
        int status = -1;
        Out("rm -f r.png && " + row.draw + " 2>&1", &status);
        ASSERT_EQ(status, 0);
        // Without the correction the white curve is missing: about 0.77.
        EXPECT_GT(CoverOf("r.png"), 0.95);
    }

    // DXF keeps white as colour 7, which CAD shows against its own background.
    Convert({"g.plt", "o.dxf,dxf"});
    EXPECT_EQ(Out("/usr/bin/python3 -c \"import ezdxf; d = ezdxf.readfile('o.dxf'); "
                  "print(7 in {e.dxf.color for e in d.modelspace()})\""),
              "True\n");
}

TEST_F(PlotPaperOutput, LibreOfficeDrawsTheLightPenOfACgm)
{
    if (box_->Shell("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed: the CGM file is not read back by LibreOffice";
    Convert({"g.plt", "o.png,png,800,600"});
    InkOfPng("o.png");
    Convert({"g.plt", "o.cgm,cgm"});
    const std::string dir = box_->Dir().string();
    Out("rm -rf lo-out && timeout 120 soffice --headless --norestore -env:UserInstallation=file://" + dir +
        "/lo --convert-to pdf --outdir lo-out o.cgm >/dev/null 2>&1");
    ASSERT_TRUE(box_->Exists("lo-out/o.pdf"));
    int status = -1;
    Out("pdftoppm -r 72 -aa no -aaVector no -png -singlefile lo-out/o.pdf r", &status);
    ASSERT_EQ(status, 0);
    // LibreOffice leaves a little of the bottom edge out.
    EXPECT_GT(CoverOf("r.png"), 0.9);
}

// Four numbers of a "%%BoundingBox:" line, false when there is none.
bool ParseBox(const std::string& text, int (&box)[4])
{
    const size_t at = text.find("%%BoundingBox:");
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at + 14, "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4;
}

TEST_F(PlotPaperOutput, EpsBoundingBoxHoldsTheInkGhostscriptFinds)
{
    const std::vector<std::string> rows = {
        // gnuplot: curves, points and lines with points, the frame at the edges.
        {"g.plt,hpgl"},
        {"gp.plt,hpgl"},
        {"gs.plt,hpgl"},
        // plotutils: HP-GL/2 with and without symbols, HP-GL with wide lines.
        {"pu.plt,hpgl"},
        {"pus.plt,hpgl"},
        {"pu1.plt,hpgl"},
        // pstoedit: a wide stroke and a fill.
        {"ps.plt,hpgl"},
        // By hand: a line, a dot, a record closed under pen 0, wide and thin
        // HP-GL/2 pens, HP-GL/1's 1 mm pen 8.
        {"line.plt,hpgl"},
        {"dot.plt,hpgl"},
        {"pen0.plt,hpgl"},
        {"wide.plt,hpgl"},
        {"thick.plt,hpgl"},
        // A clip window cuts strokes; turned drawings.
        {"g.plt,hpgl,0.2,0.2,0.5,0.5"},
        {"g.plt,hpgl,0,0,1,1,90"},
        {"wide.plt,hpgl,0,0,1,1,270"},
        {"g.plt,hpgl,0.5,0,0,1"},
    };
    for (const std::string& input : rows) {
        SCOPED_TRACE(input);
        Convert({input, "o.eps,eps"});
        int header[4] = {};
        ASSERT_TRUE(ParseBox(box_->Read("o.eps"), header));
        int ink[4] = {};
        ASSERT_TRUE(ParseBox(Out("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox o.eps 2>&1"), ink));
        ASSERT_LT(ink[0], ink[2]) << "no ink";
        ASSERT_LT(ink[1], ink[3]) << "no ink";
        // The header's box holds the ink and is at most a point wider each way.
        for (int i = 0; i < 2; ++i) {
            EXPECT_LE(header[i], ink[i]) << i;
            EXPECT_GE(header[i], ink[i] - 1) << i;
            EXPECT_GE(header[i + 2], ink[i + 2]) << i + 2;
            EXPECT_LE(header[i + 2], ink[i + 2] + 1) << i + 2;
        }
    }
}

TEST_F(PlotPaperOutput, ADotOnlyPageKeepsTheDotsSize)
{
    // The page's box is the dot, one pen width across; it is fitted as 1 mm,
    // so the 0.5 mm pen's dot is half the image high, in its middle (it
    // filled all but 12 of the 307200 pixels).
    Convert({"dot.plt,hpgl", "o.png,png"});
    const std::string trimmed = Out("convert-im6.q16 o.png -fuzz 3% -format '%@' info:");
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(trimmed.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << trimmed;
    EXPECT_NEAR(h, 240, 4);
    EXPECT_NEAR(w, 240, 4);
    EXPECT_NEAR(x + w / 2.0, 320, 2);
    EXPECT_NEAR(y + h / 2.0, 240, 2);
    // Round: its ink is about a quarter circle's share of its square.
    const double ink = Mean("convert-im6.q16 o.png -fuzz 3% -fill black -opaque 'rgb(127,127,127)' "
                            "-fill white +opaque black -colorspace gray");
    EXPECT_NEAR(ink * 640 * 480, 3.14159 * 120 * 120, 3000);

    // Turned, in a window a unit wider than the dot's box: the same dot,
    // half a unit (6 pixels) from the middle.
    Convert({"dot.plt,hpgl,0,0,1,1,90", "o.png,png"});
    const std::string turned = Out("convert-im6.q16 o.png -fuzz 3% -format '%@' info:");
    ASSERT_EQ(std::sscanf(turned.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << turned;
    EXPECT_NEAR(h, 240, 4);
    EXPECT_NEAR(w, 240, 4);
    EXPECT_NEAR(x + w / 2.0, 320, 7);
    EXPECT_NEAR(y + h / 2.0, 240, 7);
}

}  // namespace
