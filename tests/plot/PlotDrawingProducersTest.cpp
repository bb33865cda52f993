// Line types, arcs, circles, polygons and fills in the files of outside
// producers: libplot and fig2dev draw their paths through polygon mode,
// gnuplot fills boxes and dashes curves, pstoedit fills areas, and hp2xx's
// samples exercise every drawing command. Each file converts to HP-GL
// cleanly, and the dump shows what the producer drew.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using plotdumptest::Dump;
using plotdumptest::Lines;
using plotdumptest::RunDump;

const char* const PRODUCERS =
    "set -e\n"
    "printf '0 0\\n1 1\\n2 0\\n3 2\\n' > data\n"
    "HPGL_VERSION=1.5 graph -T hpgl < data > g15.plt\n"
    "graph -T hpgl < data > g2.plt\n"
    "printf '#FIG 3.2\\nLandscape\\nCenter\\nMetric\\nA4\\n100.00\\nSingle\\n-2\\n1200 2\\n"
    "2 1 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 3\\n\\t 1200 1200 2400 2400 3600 1200\\n"
    "2 2 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 5\\n"
    "\\t 4800 1200 6000 1200 6000 2400 4800 2400 4800 1200\\n' > v.fig\n"
    "fig2dev -L ibmgl v.fig v.plt\n"
    "gnuplot -e 'set terminal pcl5; set output \"f.pcl\"; set style fill solid 0.5; "
    "plot [0:5] sin(x) with boxes, cos(x) dt 2 lw 2'\n"
    "gnuplot -e 'set terminal postscript eps; set output \"p.eps\"; plot [0:6] sin(x) with filledcurves y1=0'\n"
    "pstoedit -f hpgl p.eps ps.plt 2>/dev/null\n"
    "pstoedit -f plot-hpgl p.eps pl.plt 2>/dev/null\n"
    "mkdir samples\n"
    "if [ -d /usr/share/doc/hp2xx/hp-tests ]; then\n"
    "  for f in $(dpkg -L hp2xx | grep '/hp-tests/'); do\n"
    "    b=$(basename \"$f\" .gz)\n"
    "    case \"$b\" in arcs.hp|ci.hp|at.hpg|ew.hpg|fill.plt|fwedges.plt|lt.hp|ul.hp|iw.hp|pw.hpg|thick.hp)\n"
    "      case \"$f\" in *.gz) zcat \"$f\" > \"samples/$b\";; *) cp \"$f\" \"samples/$b\";; esac;;\n"
    "    esac\n"
    "  done\n"
    "fi\n";

class PlotDrawingProducers : public harness::SharedFixtureSuite<PlotDrawingProducers> {
protected:
    static void SetUpTestSuite() { MakeFixtures(PRODUCERS); }

    // Converts to HP-GL: status 0, nothing printed; returns the output.
    static std::string ToHpgl(const std::string& file)
    {
        box_->Shell("rm -f o.plt");
        const harness::RunResult r = box_->Run({file, "o.plt,hpgl"}, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, file);
        EXPECT_EQ(r.status, 0) << file;
        EXPECT_EQ(r.out, "") << file;
        return box_->Read("o.plt");
    }

    static Dump CleanDump(const std::string& file)
    {
        const Dump d = RunDump(*box_, file);
        EXPECT_EQ(d.run.status, 0) << file << "\n" << d.run.out;
        EXPECT_EQ(d.shown, "") << file;
        return d;
    }
};

// The vertices of a polyline line of a dump.
std::vector<std::pair<long, long>> Vertices(const std::string& line)
{
    std::vector<std::pair<long, long>> vertices;
    if (line.rfind("polyline ", 0) != 0)
        return vertices;
    const std::string list = line.substr(9, line.find(" box") - 9);
    size_t at = 0;
    while (at < list.size()) {
        long x = 0, y = 0;
        if (std::sscanf(list.c_str() + at, "%ld,%ld", &x, &y) != 2)
            break;
        vertices.emplace_back(x, y);
        const size_t blank = list.find(' ', at);
        if (blank == std::string::npos)
            break;
        at = blank + 1;
    }
    return vertices;
}

int CountStarting(const std::string& pages, const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : Lines(pages))
        if (line.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

int TwoVertexPolylines(const std::string& pages)
{
    int n = 0;
    for (const std::string& line : Lines(pages))
        if (Vertices(line).size() == 2)
            ++n;
    return n;
}

TEST_F(PlotDrawingProducers, LibplotPathsGetNoClosingEdge)
{
    for (const char* file : {"g15.plt", "g2.plt"}) {
        const std::string out = ToHpgl(file);
        // The data curve, an open path ended PU;PM2;EP, is drawn without a
        // closing edge back to its start (its buffer points are rounded
        // half away from zero, as vertices are; they were truncated).
        const std::string curve = "PUPA1626 1626PDPR1625 2438,1626 -2438,1625 4876";
        const size_t at = out.find(curve);
        ASSERT_NE(at, std::string::npos) << file;
        EXPECT_NE(out.compare(at + curve.size(), 12, ",-4876 -4876"), 0) << file;
        CleanDump(file);
    }
}

TEST_F(PlotDrawingProducers, Fig2devPolylinesKeepTheirShape)
{
    const Dump d = CleanDump("v.plt");
    int vs = 0;
    int boxes = 0;
    for (const std::string& line : Lines(d.pages)) {
        const auto v = Vertices(line);
        if (v.size() == 3)
            ++vs;
        if (v.size() == 5 && v.front() == v.back())
            ++boxes;
    }
    EXPECT_EQ(vs, 1) << d.pages;
    EXPECT_EQ(boxes, 1) << d.pages;
    ToHpgl("v.plt");
}

TEST_F(PlotDrawingProducers, GnuplotFilledBoxesAndADashedCurve)
{
    const Dump d = CleanDump("f.pcl");
    const int rectangles = std::stoi(box_->ShellOutput("grep -ao 'RR' f.pcl | wc -l"));
    ASSERT_GT(rectangles, 0);
    int dotPens = 0;
    for (const std::string& line : Lines(d.pages)) {
        int pen = 0, width = 0;
        if (std::sscanf(line.c_str(), "pen %d %d", &pen, &width) == 2 && width == 2001)
            ++dotPens;
    }
    // Each shaded box selects the 0.2 mm dot pen once.
    EXPECT_EQ(dotPens, rectangles);
    EXPECT_GT(CountStarting(d.pages, "points "), 0);
    // The dashed curve: many short dashes.
    EXPECT_GT(TwoVertexPolylines(d.pages), 100);
    ToHpgl("f.pcl");
}

TEST_F(PlotDrawingProducers, PstoeditFillsTheArea)
{
    for (const char* file : {"ps.plt", "pl.plt"}) {
        const Dump d = CleanDump(file);
        const std::vector<plotdumptest::PageBox> boxes = plotdumptest::PageBoxes(d.pages);
        ASSERT_FALSE(boxes.empty()) << file;
        const plotdumptest::PageBox page = boxes[0];
        // The filled area becomes horizontal spans; the axes and the tick
        // marks give a few dozen two-vertex records of their own.
        int spans = 0;
        for (const std::string& line : Lines(d.pages)) {
            const auto v = Vertices(line);
            if (v.size() != 2 || v[0].second != v[1].second)
                continue;
            bool in = true;
            for (const auto& [x, y] : v)
                in = in && x >= page.xmin && x <= page.xmax && y >= page.ymin && y <= page.ymax;
            spans += in;
        }
        EXPECT_GT(spans, 100) << file;
        ToHpgl(file);
    }
}

TEST_F(PlotDrawingProducers, Hp2xxSamplesOfEveryDrawingCommand)
{
    const std::vector<std::string> files = Lines(box_->ShellOutput("ls samples"));
    if (files.empty())
        GTEST_SKIP() << "hp2xx's sample folder is not installed";
    for (const std::string& name : files) {
        CleanDump("samples/" + name);
        ToHpgl("samples/" + name);
    }
}

}  // namespace
