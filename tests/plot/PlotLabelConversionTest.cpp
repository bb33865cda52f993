// Labels of outside files through the built program: hp2xx's samples with
// text convert to HP-GL cleanly, every character of its ASCII chart drawn
// with the table's strokes; gnuplot's label lands stroke for stroke where
// its scaling puts it; and a label's strokes written as HP-GL that hp2xx,
// an outside reader, draws.

#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "plot/GlyphTestSupport.h"
#include "plot/PlotDumpSupport.h"
#include "plot/StrokeFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using plotdumptest::Dump;
using plotdumptest::RecordLines;
using plotdumptest::RunDump;

bool IsStroke(const std::string& record)
{
    return record.rfind("polyline ", 0) == 0 || record.rfind("points ", 0) == 0;
}

std::size_t StrokeRecords(const Dump& d)
{
    std::size_t count = 0;
    for (const std::string& r : RecordLines(d))
        count += IsStroke(r);
    return count;
}

TEST(PlotLabelConversion, LabelStrokesWrittenAsHpgl)
{
    harness::Sandbox box;
    ASSERT_EQ(box.Shell("printf 'IN;SP1;PA0,0;LBA\\003' > d.plt"), 0);
    // Three commands are too few for the content detection: the keyword says HP-GL.
    const harness::RunResult r = box.Run({"d.plt,hpgl", "o.plt,hpgl"}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, "d.plt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::string written = box.Read("o.plt");
    EXPECT_NE(written.find("PUPA0 0PDPR53 145,57 -145PUPA11 33PDPR89 0"), std::string::npos) << written;
    if (box.Shell("command -v hp2xx >/dev/null") == 0) {
        EXPECT_EQ(box.Shell("timeout 20 hp2xx -q -m png -f pic.png o.plt </dev/null >/dev/null 2>&1"), 0);
        EXPECT_TRUE(box.Exists("pic.png"));
    }
}

// hp2xx's samples that draw text, unpacked into the sandbox; empty when hp2xx is missing.
std::vector<std::string> Hp2xxLabelFiles(const harness::Sandbox& box)
{
    const std::string script =
        "for f in $(dpkg -L hp2xx 2>/dev/null | grep '/hp-tests/'); do\n"
        "  b=$(basename \"$f\" .gz)\n"
        "  case \"$b\" in ascii.hp|char7.hp|charsets.hp|charsize.hp|cp.hp|di.hp|dt.plt|dv.hpg|fill.plt|lo.hp|"
        "pages.hp|symbols.hp|ul.hp|spectrum.plt|win_1.hp|286x192.5_*.hpg) ;; *) continue;; esac\n"
        "  case \"$f\" in *.gz) zcat \"$f\" > \"$b\";; *) cp \"$f\" \"$b\";; esac\n"
        "  echo \"$b\"\n"
        "done\n";
    return plotdumptest::Lines(box.ShellOutput(script));
}

TEST(PlotLabelConversion, Hp2xxSamplesWithText)
{
    harness::Sandbox box;
    const std::vector<std::string> files = Hp2xxLabelFiles(box);
    if (files.empty())
        GTEST_SKIP() << "hp2xx's samples are not installed";
    EXPECT_EQ(files.size(), 20u);
    for (const std::string& file : files) {
        const harness::RunResult r = box.Run({file, "o.plt,hpgl"}, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, file);
        EXPECT_EQ(r.status, 0) << file;
        EXPECT_EQ(r.out, "") << file;
    }

    // The chart of ASCII: two labels of the codes 32 to 126, in lines.
    const std::string chart = box.Read("ascii.hp");
    std::size_t strokes = 0;
    for (std::size_t at = chart.find("LB"); at != std::string::npos; at = chart.find("LB", at)) {
        const std::size_t end = chart.find('\003', at);
        ASSERT_NE(end, std::string::npos);
        for (std::size_t i = at + 2; i < end; ++i) {
            const auto c = static_cast<uint8_t>(chart[i]);
            if (c >= 32)
                strokes += glyphtest::Strokes(StandardStrokeFont.Glyph(c)).size();
        }
        at = end;
    }
    const Dump d = RunDump(box, "ascii.hp");
    EXPECT_EQ(d.run.status, 0);
    EXPECT_EQ(StrokeRecords(d), strokes);
    // Each of the 94 printable characters other than the space, twice, has a stroke at least.
    EXPECT_GE(StrokeRecords(d), 188u);
}

// The records a glyph of the standard font draws at origin with size (w, h),
// direction (1, 0), no slant, path 0, rounded as the reader rounds.
std::vector<std::string> GlyphRecords(uint8_t code, double ox, double oy, double w, double h)
{
    std::vector<std::string> records;
    for (const glyphtest::Stroke& stroke : glyphtest::Strokes(StandardStrokeFont.Glyph(code))) {
        std::string line = stroke.size() == 1 ? "points" : "polyline";
        for (const auto& [x, y] : stroke) {
            const double px = ox + x * w / 32;
            const double py = oy + y * h / 32;
            // Half away from zero, as the reader rounds now (it rounded half up).
            line += " " + std::to_string(static_cast<int>(std::round(px))) + "," +
                    std::to_string(static_cast<int>(std::round(py)));
        }
        records.push_back(line);
    }
    return records;
}

TEST(PlotLabelConversion, GnuplotLabelStrokeForStroke)
{
    harness::Sandbox box;
    if (box.Shell("command -v gnuplot >/dev/null") != 0)
        GTEST_SKIP() << "gnuplot is not installed";
    ASSERT_EQ(box.Shell("gnuplot -e 'set terminal hpgl; set output \"t.plt\"; unset border; unset tics; unset key; "
                        "set label \"HI\" at graph 0.5,0.5; plot [0:1] [0:1] -1 notitle' 2>/dev/null"),
              0);
    const std::string file = box.Read("t.plt");
    // gnuplot scales its page with SC after IN (P1, P2 at +-5140, +-2920),
    // sizes the text with SR and moves to the label with PA.
    std::smatch sc, sr, pa;
    ASSERT_TRUE(std::regex_search(file, sc, std::regex("IN;\\s*SC0,(\\d+),0,(\\d+);"))) << file;
    ASSERT_TRUE(std::regex_search(file, sr, std::regex("SR([0-9.]+),([0-9.]+);"))) << file;
    ASSERT_TRUE(std::regex_search(file, pa, std::regex("PA(\\d+),(\\d+);\\s*LBHI\\x03"))) << file;
    const double xfactor = 10280.0 / std::stod(sc[1]);
    const double yfactor = 5840.0 / std::stod(sc[2]);
    const double x0 = std::stod(pa[1]) * xfactor + -5140;
    const double y0 = std::stod(pa[2]) * yfactor + -2920;
    const double w = std::stod(sr[1]) * 0.01 * 10280;
    const double h = std::stod(sr[2]) * 0.01 * 5840;
    // For gnuplot 5: from (-8.224, -11.68), 20.56 by 23.36, cells of 30.84.
    std::vector<std::string> want = GlyphRecords('H', x0, y0, w, h);
    for (const std::string& r : GlyphRecords('I', x0 + 1.5 * w, y0, w, h))
        want.push_back(r);
    EXPECT_FALSE(want.empty()) << "the table draws H and I";

    const Dump d = RunDump(box, "t.plt");
    EXPECT_EQ(d.run.status, 0);
    EXPECT_EQ(d.shown, "");
    std::vector<std::string> got;
    for (const std::string& r : RecordLines(d))
        if (IsStroke(r))
            got.push_back(r);
    EXPECT_EQ(got, want) << d.pages;
}

}  // namespace
