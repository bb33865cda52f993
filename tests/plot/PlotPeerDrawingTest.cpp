// Plots drawn as hp2xx and printers draw them, through the built program and
// judged by outside readers of each format: files that never select a pen
// draw with pen 1 (and an explicit SP0 still draws nothing), and a label cut
// by the end of the file leaves a complete plot.

#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"
#include "harness/TestSupport.h"
#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using harness::Lines;

// Hand-made files without SP, and hp2xx's samples that have none, when installed.
const char* const PENLESS =
    "set -e\n"
    "printf 'IN;PA0,0;PD4000,4000;PU;' > lines.plt\n"
    "printf 'IN;PA0,0;PD;AA2000,0,180;PU;' > arcs.plt\n"
    "printf 'IN;PA2000,2000;CI1000;' > circles.plt\n"
    "printf 'IN;PA0,0;PD1000,1000;PU;PG;PA0,0;PD1000,0,1000,1000;PU;' > pages.plt\n"
    "printf 'BP;PA0,0;PD1000,0,1000,500;PU;' > hpgl2.plt\n"
    "printf 'IN;SP0;PA0,0;PD4000,4000;PU;' > sp0.plt\n"
    "for f in $(dpkg -L hp2xx 2>/dev/null | grep '/hp-tests/'); do\n"
    "  b=$(basename \"$f\" .gz)\n"
    "  case \"$b\" in arcs.hp|ci.hp|miter.hp|pages.hp) ;; *) continue;; esac\n"
    "  case \"$f\" in *.gz) zcat \"$f\" > \"hp2xx-$b\";; *) cp \"$f\" \"hp2xx-$b\";; esac\n"
    "done\n";

class PlotWithoutSp : public harness::SharedFixtureSuite<PlotWithoutSp> {
protected:
    static void SetUpTestSuite() { MakeFixtures(PENLESS); }

    static std::vector<std::string> Penless()
    {
        std::vector<std::string> files = {"lines.plt", "arcs.plt", "circles.plt", "pages.plt", "hpgl2.plt"};
        for (const std::string& sample : Lines(box_->ShellOutput("ls hp2xx-*.hp 2>/dev/null")))
            files.push_back(sample);
        return files;
    }

    // A conversion that must end cleanly, quietly and with status 0; the
    // input read as HP-GL (a few commands are too few to be found as such).
    static void Convert(const std::string& input, const std::string& output)
    {
        const std::vector<std::string> args = {input + ",hpgl", output};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        EXPECT_EQ(r.status, 0) << harness::DescribeArgs(args) << r.out;
    }

    // The ink of each picture file ImageMagick reads: its pixels more than a
    // few levels away from its most common colour, the background.
    static std::vector<long> Ink(const std::string& pictures)
    {
        std::vector<long> ink;
        for (const std::string& picture : Lines(box_->ShellOutput("ls " + pictures))) {
            struct Colour {
                long count;
                int r, g, b;
            };
            std::vector<Colour> colours;
            for (const std::string& line :
                 Lines(box_->ShellOutput("convert-im6.q16 '" + picture + "' -format %c histogram:info:"))) {
                Colour c{};
                if (std::sscanf(line.c_str(), " %ld: (%d,%d,%d", &c.count, &c.r, &c.g, &c.b) == 4)
                    colours.push_back(c);
            }
            Colour background{};
            for (const Colour& c : colours)
                if (c.count > background.count)
                    background = c;
            long n = 0;
            for (const Colour& c : colours)
                if (std::abs(c.r - background.r) > 8 || std::abs(c.g - background.g) > 8 ||
                    std::abs(c.b - background.b) > 8)
                    n += c.count;
            ink.push_back(n);
        }
        return ink;
    }

    // The pages of a plot file, each as its record lines.
    static std::vector<std::vector<std::string>> Pages(const std::string& file)
    {
        const plotdumptest::Dump d = plotdumptest::RunDump(*box_, file);
        EXPECT_EQ(d.run.status, 0) << file;
        std::vector<std::vector<std::string>> pages;
        for (const std::string& line : Lines(d.pages)) {
            if (line.rfind("page ", 0) == 0)
                pages.emplace_back();
            else if (!pages.empty() && line != "end")
                pages.back().push_back(line);
        }
        return pages;
    }

    // A page draws: a point or polyline record follows a selection of a pen other than 0.
    static bool Draws(const std::vector<std::string>& records)
    {
        bool pen = false;
        for (const std::string& record : records) {
            if (record.rfind("pen ", 0) == 0)
                pen = record.rfind("pen 0 ", 0) != 0;
            else if (pen && (record.rfind("polyline ", 0) == 0 || record.rfind("points ", 0) == 0))
                return true;
        }
        return false;
    }
};

TEST_F(PlotWithoutSp, EveryFormatDraws)
{
    for (const std::string& file : Penless()) {
        SCOPED_TRACE(file);
        box_->Shell("rm -rf out && mkdir out");
        const std::vector<std::vector<std::string>> input = Pages(file);
        ASSERT_FALSE(input.empty());
        for (const auto& page : input)
            EXPECT_TRUE(Draws(page));

        Convert(file, "out/o.png,png");
        const std::vector<long> png = Ink("out/o.png");
        ASSERT_EQ(png.size(), 1u) << "png";
        EXPECT_GT(png[0], 0) << "png";
        for (const char* format : {"ps", "eps"}) {
            Convert(file, std::string("out/o.") + format + "," + format);
            ASSERT_EQ(box_->Shell(std::string("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r20 "
                                              "-sOutputFile=out/") + format + "-%d.png out/o." + format),
                      0);
            const std::vector<long> ink = Ink(std::string("out/") + format + "-*.png");
            ASSERT_FALSE(ink.empty()) << format;
            for (long n : ink)
                EXPECT_GT(n, 0) << format;
        }
        // PDF: every page.
        Convert(file, "out/o.pdf,pdf");
        ASSERT_EQ(box_->Shell("pdftoppm -r 20 -png out/o.pdf out/pdf"), 0);
        const std::vector<long> pdf = Ink("out/pdf-*.png");
        EXPECT_EQ(pdf.size(), input.size()) << "pdf pages";
        for (long n : pdf)
            EXPECT_GT(n, 0) << "pdf";
        // HP-GL: every page; HP-GL/2: the first.
        for (const char* format : {"hpgl", "hpgl2"}) {
            Convert(file, std::string("out/o.") + format + "," + format);
            const std::vector<std::vector<std::string>> back = Pages(std::string("out/o.") + format);
            EXPECT_EQ(back.size(), std::string(format) == "hpgl" ? input.size() : 1u) << format;
            for (const auto& page : back)
                EXPECT_TRUE(Draws(page)) << format;
        }
        // DXF by ezdxf's strict reader, IGES through gmsh: their lines.
        Convert(file, "out/o.dxf,dxf");
        int status = -1;
        const std::string dxf = box_->ShellOutput(
            "/usr/bin/python3 '" + harness::SourcePath("tools/dxfentities") + "' out/o.dxf 2>&1", &status);
        EXPECT_EQ(status, 0) << dxf;
        EXPECT_NE(dxf.find("LINE "), std::string::npos) << dxf;
        Convert(file, "out/o.iges,iges");
        const std::string iges = box_->ShellOutput(
            "/usr/bin/python3 '" + harness::SourcePath("tools/igescurves") + "' out/o.iges 2>&1", &status);
        EXPECT_EQ(status, 0) << iges;
        EXPECT_NE(iges.find("curve "), std::string::npos) << iges;
    }
}

TEST_F(PlotWithoutSp, LibreOfficeDrawsTheCgm)
{
    if (box_->Shell("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed: the CGM files are not read back by LibreOffice";
    box_->Shell("rm -rf cgm lo-out && mkdir cgm");
    const std::vector<std::string> files = {"lines.plt", "circles.plt", "hpgl2.plt"};
    std::string names;
    for (const std::string& file : files) {
        const std::string name = file.substr(0, file.find('.'));
        Convert(file, "cgm/" + name + ".cgm,cgm");
        names += " cgm/" + name + ".cgm";
    }
    // One office run for all of them; it says nothing useful in its status.
    const std::string dir = box_->Dir().string();
    const std::string said = box_->ShellOutput("timeout 180 soffice --headless --norestore -env:UserInstallation=file://" +
                                               dir + "/lo --convert-to pdf --outdir lo-out" + names + " 2>&1");
    for (const std::string& file : files) {
        const std::string name = file.substr(0, file.find('.'));
        ASSERT_TRUE(box_->Exists("lo-out/" + name + ".pdf")) << said;
        ASSERT_EQ(box_->Shell("pdftoppm -r 20 -png lo-out/" + name + ".pdf lo-out/" + name), 0);
        const std::vector<long> ink = Ink("lo-out/" + name + "-*.png");
        ASSERT_FALSE(ink.empty()) << name;
        for (long n : ink)
            EXPECT_GT(n, 0) << name;
    }
}

TEST_F(PlotWithoutSp, AnExplicitSp0StillDrawsNothing)
{
    box_->Shell("rm -rf out && mkdir out");
    const std::vector<std::vector<std::string>> pages = Pages("sp0.plt");
    ASSERT_FALSE(pages.empty());
    for (const auto& page : pages)
        EXPECT_FALSE(Draws(page));
    Convert("sp0.plt", "out/o.png,png");
    EXPECT_EQ(Ink("out/o.png"), std::vector<long>{0});
    Convert("sp0.plt", "out/o.pdf,pdf");
    ASSERT_EQ(box_->Shell("pdftoppm -r 20 -png out/o.pdf out/pdf"), 0);
    EXPECT_EQ(Ink("out/pdf-*.png"), std::vector<long>{0});
}

// A label that the end of the file cuts: what it holds is drawn, a warning
// is logged and the run succeeds; a stored label so cut, and an empty file,
// still fail.
TEST(PlotCutLabel, IsDrawnAndOnlyWarned)
{
    harness::Sandbox box;
    box.Write("cut.plt", "IN;SP1;PA0,0;PD100,0;PU;PA0,200;LBend of plot");
    box.Write("whole.plt", "IN;SP1;PA0,0;PD100,0;PU;PA0,200;LBend of plot\003");
    box.Write("stored.plt", "IN;SP1;PA0,0;PD100,0;PU;BLend of plot");
    box.Write("empty.plt", "");
    struct Case {
        const char* input;
        const char* output;
        const char* shown;
        int status;
    };
    for (const Case& c : {Case{"cut.plt,hpgl", "cut.png,png", "", 0}, Case{"whole.plt,hpgl", "whole.png,png", "", 0},
                          Case{"stored.plt,hpgl", "stored.png,png", "Unexpected end of file!\n", 1},
                          Case{"empty.plt,hpgl", "empty.png,png", "No drawing to export.\n", 1}}) {
        const harness::RunResult r = box.Run({c.input, c.output}, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(r.out, c.shown) << c.input;
    }
    // The cut label is drawn whole: the picture is the one of the ended label.
    EXPECT_EQ(harness::DecodeRgb(box, "cut.png"), harness::DecodeRgb(box, "whole.png"));
    const plotdumptest::Dump d = plotdumptest::RunDump(box, "cut.plt");
    EXPECT_EQ(d.run.status, 0);
    EXPECT_NE(d.info.find("plot<Error>\nUnexpected end of file!\n"), std::string::npos) << d.info;
}

}  // namespace
