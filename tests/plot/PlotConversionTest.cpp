// HP-GL to HP-GL and HP-GL/2 through the built program: the bytes written for
// small fixtures, clip windows, rotations and the command-line options; the
// markup carried in a label and read back; hp2xx, an outside reader, drawing
// the input and our output alike; the files of outside producers; and the
// failures a user can meet.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "plot/PlotDumpSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using plotdumptest::Dump;
using plotdumptest::Lines;
using plotdumptest::RunDump;

// The fixtures of the suite, as printf formats.
const char* const FIXTURES =
    "printf 'IN;SP1;PT0.35;PA0,0;PD4000,0;PU;' > one.plt\n"
    "printf 'BP;SP1;PA0,0;PD4000,0;PU;' > one2.plt\n"
    "printf 'IN;SP1;PA0,0;PD400,0,400,400;PU;' > L.plt\n"
    "printf 'IN;SP1;PA0,0;PD100,100;PG;SP2;PA0,0;PD50,50;' > two.plt\n"
    "printf 'BP;SP1;PA100,200;PD;PU;' > dot.plt\n"
    "printf 'IN;SP1;PA0,0;PD400,0,400,400;PU;WD Vantoric markup BP;IN;SP1;PA100,100;PD300,300;\\003' > mk.plt\n"
    "printf 'IN;' > e.plt\n"
    "printf 'BP;SP1;PA-2e9,-2e9;PD2e9,2e9;PU;' > huge.plt\n"
    "yes 'SP1;PA0,0;PD1,1;PG;' | head -n 100000 | tr -d '\\n' > many.plt\n"
    // Several pens in the drawing and in the markup, a lone dot, a negative corner.
    "printf 'IN;SP1;PA0,0;PD400,0,400,400;PU;SP2;PA100,0;PD100,300;PU;SP3;PA-50,-70;PD;PU;"
    "WD Vantoric markup BP;IN;SP1;PA100,100;PD300,300;PU;SP2;PA50,50;PD60,60;PU;\\003' > pens.plt\n";

// Files of outside producers, and the samples of hp2xx and of the source tree.
const char* const CORPUS =
    "mkdir corpus && cd corpus\n"
    "gnuplot -e 'set terminal hpgl; set output \"gp.plt\"; plot sin(x), cos(x) with linespoints'\n"
    "gnuplot -e 'set terminal hpgl eject; set output \"gp2.plt\"; plot sin(x); plot [0:20] x**2'\n"
    "gnuplot -e 'set terminal pcl5; set output \"g.pcl\"; plot sin(x)'\n"
    "printf '0 0\\n1 1\\n2 0\\n3 2\\n' > data\n"
    "HPGL_VERSION=1 graph -T hpgl < data > g1.plt\n"
    "HPGL_VERSION=1.5 graph -T hpgl < data > g15.plt\n"
    "graph -T hpgl < data > g2.plt\n"
    "graph -T pcl < data > gp.pcl\n"
    "rm data\n"
    "gnuplot -e 'set terminal postscript eps; set output \"p.eps\"; plot [0:6] sin(x) with filledcurves y1=0'\n"
    "pstoedit -f hpgl p.eps ps.plt 2>/dev/null\n"
    "pstoedit -f hpgl:-hpgl2 p.eps ps2.plt 2>/dev/null\n"
    "rm p.eps\n"
    "printf '#FIG 3.2\\nLandscape\\nCenter\\nMetric\\nA4\\n100.00\\nSingle\\n-2\\n1200 2\\n"
    "2 1 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 3\\n\\t 1200 1200 2400 2400 3600 1200\\n' > v.fig\n"
    "fig2dev -L ibmgl v.fig v.plt && rm v.fig\n"
    "for f in \"$VANTORIC_SOURCE\"/tests/data/plot/*.plt; do cp \"$f\" \"src-$(basename \"$f\")\"; done\n"
    "for f in $(dpkg -L hp2xx | grep '/hp-tests/' | grep -E '\\.(hp|hpg|plt)(\\.gz)?$'); do\n"
    "  b=$(basename \"$f\" .gz); case \"$f\" in *.gz) zcat \"$f\" > \"hp2xx-$b\";; *) cp \"$f\" \"hp2xx-$b\";; esac\n"
    "done\n"
    "ls | grep -q . && cd ..\n";

// The plotter handshake the HP-GL writer opens with, as a printf format.
const std::string ON = "\\033.(;\\033.I81;;17:\\033.N;19:";
const std::string OFF = "\\033.)";

class PlotConversion : public harness::SharedFixtureSuite<PlotConversion> {
protected:
    static void SetUpTestSuite()
    {
        MakeFixtures(std::string("set -e\nexport VANTORIC_SOURCE='") + harness::SourcePath("") + "'\n" + FIXTURES + CORPUS);
    }

    // A run that must end cleanly (sanitizers included) in an empty out folder.
    static harness::RunResult Convert(const std::vector<std::string>& args, double timeout = 0)
    {
        box_->Shell("rm -rf out && mkdir out");
        harness::RunOptions options = harness::GuardedRunOptions();
        if (timeout > 0)
            options.timeoutSeconds = timeout;
        harness::RunResult r = box_->Run(args, options);
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        return r;
    }

    // The bytes a printf format stands for.
    static std::string Bytes(const std::string& format)
    {
        return box_->ShellOutput("printf " + plotdumptest::Quoted(format));
    }

    // hp2xx's picture of a plot as a PPM, empty when hp2xx fails.
    static std::string Hp2xxPicture(const std::string& file, const std::string& pages = "")
    {
        int status = 0;
        box_->Shell("rm -f pic.png");
        box_->ShellOutput("timeout 20 hp2xx -q -m png " + pages + " -f pic.png '" + file + "' </dev/null >/dev/null 2>&1",
                          &status);
        if (status != 0)
            return "";
        return box_->ShellOutput("pngtopnm pic.png");
    }
};

struct ByteRow {
    std::vector<std::string> args;  // the output is out/o.plt
    std::string format;             // printf format of its bytes
};

TEST_F(PlotConversion, WritesEachFixtureByteForByte)
{
    // HP-GL's P1 and P2 are where the box lies (they were centred on the origin), so the points read back unmoved.
    const std::vector<ByteRow> rows = {
        {{"one.plt", "out/o.plt,hpgl"},
         ON + "IN;IP-7,-7,4007,7SC-7,4007,-7,7PUPA0,0;PUSP1PUPA0 0PDPR4000 0PU;SP;" + OFF},
        {{"one2.plt", "out/o.plt,hpgl"},
         ON + "IN;IP-7,-7,4007,7SC-7,4007,-7,7PUPA0,0;PUSP1PUPA0 0PDPR4000 0PU;SP;" + OFF},
        {{"one.plt", "out/o.plt,hpgl,pos"},
         ON + "IN;IP0,0,4014,14SC0,4014,0,14PUPA0,0;PUSP1PUPA0 0PDPR4000 0PU;SP;" + OFF},
        {{"one.plt,hpgl,0,0,1,1,0,10,10", "out/o.plt,hpgl,pupd"},
         ON + "IN;IP0,0,40,20SC0,40,0,20PU0,0;PUSP1PU40 40PD4040 40PU;SP;" + OFF},
        {{"L.plt,hpgl,0,0,1,1,90", "out/o.plt,hpgl"},
         ON + "IN;IP-407,-6,6,407SC-407,6,-6,407PUPA0,0;PUSP1PUPA0 0PDPR0 400,-400 0PU;SP;" + OFF},
        {{"L.plt,hpgl,0,0,0.5,1", "out/o.plt,hpgl"},
         ON + "IN;IP-6,-6,200,407SC-6,200,-6,407PUPA0,0;PUSP1PUPA0 0PDPR200 0PU;SP;" + OFF},
        {{"two.plt", "out/o.plt,hpgl"},
         ON + "IN;IP-6,-6,106,106SC-6,106,-6,106PUPA0,0;PUSP1PUPA0 0PDPR100 100PU;SP;PG;"
              "IN;IP-6,-6,56,56SC-6,56,-6,56PUPA0,0;PUSP2PUPA0 0PDPR50 50PU;SP;" + OFF},
        // HP-GL/2's P1 is where the page box begins (it was the origin), so the points read back unmoved.
        {{"one2.plt", "out/o.plt,hpgl2"},
         "\\033%%-1BBPIN;NP256;IP-7,-7,4007,7SC-7,4007,-7,7;LA1,4,2,4;PE7;PC1,0,0,0SP1PW0.350PE7<=__?Yf_;PUSP0PG;"},
        // The first page only; HP-GL/1 pen 1 has key 11 and 0.5 mm.
        {{"two.plt", "out/o.plt,hpgl2"},
         "\\033%%-1BBPIN;NP256;IP-6,-6,106,106SC-6,106,-6,106;LA1,4,2,4;PE7;PC1,0,255,255SP1PW0.500PE7<=__GeGe;PUSP0PG;"},
        {{"dot.plt,hpgl", "out/o.plt,hpgl2"},  // too few commands to be found as HP-GL
         "\\033%%-1BBPIN;NP256;IP93,193,107,207SC93,107,193,207;LA1,4,2,4;PE7;PC1,0,0,0SP1PW0.350PE7;LT0PE7<=GeOk__;LTPE7;"
         "PUSP0PG;"},
        {{"mk.plt", "out/o.plt,hpgl,pos"},
         ON + "IN;IP0,0,412,412SC0,412,0,412PUPA0,0;PUSP1PUPA0 0PDPR400 0,0 400;DT;WD Vantoric markup BP;IN;"
              "IP0,0,412,412SC0,412,0,412;PC1,0,0,0SP1PW0.350PE7<=GeGeOkOk\\003PU;SP;" + OFF},
        {{"mk.plt", "out/o.plt,hpgl2"},
         "\\033%%-1BBPIN;NP256;IP-6,-6,406,406SC-6,406,-6,406;LA1,4,2,4;PE7;PC1,0,255,255SP1PW0.500PE7<=__?x__?x;"
         "MG\" Vantoric markup BP;IN;IP-6,-6,406,406SC-6,406,-6,406;PC1,0,0,0SP1PW0.350PE7<=GeGeOkOk\";PUSP0PG;"},
    };
    for (const ByteRow& row : rows) {
        const std::string where = harness::DescribeArgs(row.args);
        const harness::RunResult r = Convert(row.args);
        EXPECT_EQ(r.status, 0) << where;
        EXPECT_EQ(r.out, "") << where;
        EXPECT_EQ(r.created, (std::vector<std::string>{"out/o.plt"})) << where;
        EXPECT_EQ(box_->Read("out/o.plt"), Bytes(row.format)) << where;
    }
}

// The records of a dump's first page: its drawing, and its markup after the
// "markup" line.
struct PageRecords {
    std::vector<std::string> drawing;
    std::vector<std::string> markup;
};

PageRecords FirstPage(const Dump& d)
{
    PageRecords page;
    bool inMarkup = false;
    for (const std::string& line : Lines(d.pages)) {
        if (line.rfind("page ", 0) == 0) {
            if (!page.drawing.empty())
                break;
            continue;
        }
        if (line == "end")
            break;
        if (line == "markup") {
            inMarkup = true;
            continue;
        }
        (inMarkup ? page.markup : page.drawing).push_back(line);
    }
    return page;
}

bool Holds(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST_F(PlotConversion, MarkupComesBackFromTheLabel)
{
    const Dump input = RunDump(*box_, "mk.plt");
    ASSERT_EQ(input.run.status, 0);
    const PageRecords original = FirstPage(input);

    ASSERT_EQ(Convert({"mk.plt", "out/o.plt,hpgl,pos"}).status, 0);
    box_->Shell("cp out/o.plt once.plt");
    const Dump back = RunDump(*box_, "once.plt");
    EXPECT_EQ(back.run.status, 0) << back.run.out;
    const PageRecords read = FirstPage(back);
    // The drawing, then the writer's closing SP; no label text in the drawing.
    std::vector<std::string> drawing = original.drawing;
    drawing.push_back("pen 0 0");
    EXPECT_EQ(read.drawing, drawing);
    EXPECT_TRUE(Holds(read.markup, "polyline 100,100 300,300 box 93 307 93 307")) << back.pages;
    // Our own output converts to itself.
    ASSERT_EQ(Convert({"once.plt", "out/o.plt,hpgl,pos"}).status, 0);
    EXPECT_EQ(box_->Read("out/o.plt"), box_->Read("once.plt"));

    // HP-GL/2 keeps every point where it was (its scaling started at the page box's lower left corner).
    ASSERT_EQ(Convert({"mk.plt", "out/o.plt,hpgl2"}).status, 0);
    box_->Shell("cp out/o.plt once2.plt");
    const Dump back2 = RunDump(*box_, "once2.plt");
    EXPECT_EQ(back2.run.status, 0) << back2.run.out;
    const PageRecords read2 = FirstPage(back2);
    EXPECT_TRUE(Holds(read2.drawing, "polyline 0,0 400,0 400,400 ")) << back2.pages;
    EXPECT_TRUE(Holds(read2.markup, "polyline 100,100 300,300 ")) << back2.pages;
}

TEST_F(PlotConversion, Hp2xxDrawsTheInputAndOursAlike)
{
    struct Case {
        std::vector<std::string> args;
        std::string pages;  // hp2xx's page range
    };
    const std::vector<Case> cases = {
        {{"one.plt", "out/o.plt,hpgl"}, ""},
        {{"L.plt", "out/o.plt,hpgl"}, ""},
        {{"mk.plt", "out/o.plt,hpgl"}, ""},
        {{"mk.plt", "out/o.plt,hpgl,pos"}, ""},
        {{"two.plt", "out/o.plt,hpgl"}, "-P 1:1"},
        {{"two.plt", "out/o.plt,hpgl"}, "-P 2:2"},
    };
    for (const Case& c : cases) {
        const std::string where = harness::DescribeArgs(c.args) + " " + c.pages;
        ASSERT_EQ(Convert(c.args).status, 0) << where;
        const std::string theirs = Hp2xxPicture(c.args[0], c.pages);
        ASSERT_FALSE(theirs.empty()) << where;
        // The hidden markup is not drawn.
        EXPECT_TRUE(Hp2xxPicture("out/o.plt", c.pages) == theirs) << where;
    }
}

TEST_F(PlotConversion, Hp2xxDrawsNoHiddenHpgl2Markup)
{
    ASSERT_EQ(Convert({"mk.plt", "out/o.plt,hpgl2"}).status, 0);
    ASSERT_FALSE(Hp2xxPicture("out/o.plt").empty());
    // The ink, one colour: the L in HP-GL/1 pen 1's cyan.
    const std::string colours =
        box_->ShellOutput("pngtopnm pic.png | pnmcrop -white | ppmhist -noheader | awk '{print $1, $2, $3}' | sort -u");
    EXPECT_EQ(colours, "0 255 255\n255 255 255\n");
    // No diagonal: the middle of the L's box is white.
    const std::string middle = box_->ShellOutput(
        "pngtopnm pic.png | pnmcrop -white > c.ppm && set -- $(pnmfile c.ppm | grep -o '[0-9]* by [0-9]*') && "
        "pamcut -left $(($1 / 2)) -top $(($3 / 2)) -width 1 -height 1 c.ppm | pnmnoraw | tail -n 1 | awk '{print $1, $2, $3}'");
    EXPECT_EQ(middle, "255 255 255\n");
}

// The vertices of each polyline drawn with a pen other than 0 on a dump's
// first page, as segments "x0,y0 x1,y1", moved by (dx, dy).
std::vector<std::string> DrawnSegments(const Dump& d, int dx, int dy)
{
    std::vector<std::string> segments;
    int pen = 0;
    for (const std::string& line : FirstPage(d).drawing) {
        if (line.rfind("pen ", 0) == 0) {
            pen = std::stoi(line.substr(4));
            continue;
        }
        if (line.rfind("polyline ", 0) != 0 || pen == 0)
            continue;
        std::istringstream in(line.substr(9, line.find(" box") - 9));
        std::string vertex;
        std::string previous;
        while (in >> vertex) {
            long long x = 0, y = 0;
            if (std::sscanf(vertex.c_str(), "%lld,%lld", &x, &y) != 2)
                break;
            const std::string moved = std::to_string(x + dx) + "," + std::to_string(y + dy);
            if (!previous.empty())
                segments.push_back(previous + " " + moved);
            previous = moved;
        }
    }
    return segments;
}

// The first page's box of a dump.
bool FirstBox(const Dump& d, plotdumptest::PageBox& box)
{
    const std::vector<plotdumptest::PageBox> boxes = plotdumptest::PageBoxes(d.pages);
    if (boxes.empty())
        return false;
    box = boxes[0];
    return true;
}

TEST_F(PlotConversion, FilesOfOutsideProducers)
{
    const std::vector<std::string> files = Lines(box_->ShellOutput("ls corpus"));
    ASSERT_GE(files.size(), 12u);
    for (const std::string& name : files) {
        const std::string file = "corpus/" + name;
        const Dump input = RunDump(*box_, file);
        ASSERT_EQ(input.run.status, 0) << name;
        plotdumptest::PageBox page;
        if (!FirstBox(input, page))
            continue;  // nothing drawn: nothing to convert

        box_->Shell("rm -rf conv && mkdir conv");
        harness::RunOptions options = harness::GuardedRunOptions();
        const harness::RunResult hpgl = box_->Run({file, "conv/o.plt,hpgl"}, options);
        harness::ExpectCleanEnd(hpgl, name);
        EXPECT_EQ(hpgl.status, 0) << name;
        EXPECT_EQ(hpgl.out, "") << name;
        const harness::RunResult hpgl2 = box_->Run({file, "conv/o2.plt,hpgl2"}, options);
        harness::ExpectCleanEnd(hpgl2, name);
        EXPECT_EQ(hpgl2.status, 0) << name;
        EXPECT_EQ(hpgl2.out, "") << name;

        const Dump one = RunDump(*box_, "conv/o.plt");
        EXPECT_EQ(one.run.status, 0) << name << "\n" << one.shown;
        EXPECT_EQ(plotdumptest::PageBoxes(one.pages).size(), plotdumptest::PageBoxes(input.pages).size()) << name;
        const Dump two = RunDump(*box_, "conv/o2.plt");
        EXPECT_EQ(two.run.status, 0) << name << "\n" << two.shown;

        // Every drawn polyline of the first page comes back from HP-GL/2, in
        // order, where it was (it came back with the page box's lower left
        // corner at the origin).
        const std::vector<std::string> want = DrawnSegments(input, 0, 0);
        const std::vector<std::string> got = DrawnSegments(two, 0, 0);
        size_t at = 0;
        for (const std::string& segment : got)
            if (at < want.size() && segment == want[at])
                ++at;
        EXPECT_EQ(at, want.size()) << name << ": segment " << at << " of " << want.size() << " not found: "
                                   << (at < want.size() ? want[at] : "");

        // hp2xx hangs on drawings of single dots: those have no polyline. So
        // it gets the first page alone, whose polylines were compared: with
        // the default pen 1 a later page of a dot is drawn now.
        if (want.empty())
            continue;
        for (const char* output : {"conv/o.plt", "conv/o2.plt"})
            EXPECT_FALSE(Hp2xxPicture(output, "-P 1:1").empty()) << name << " " << output;
    }
}

// Our HP-GL and HP-GL/2 read back as written: a second generation gives the
// same records as the first, the markup's too; no drift, no added dots.
TEST_F(PlotConversion, RoundTripsAreStable)
{
    std::vector<std::string> files = {"pens.plt", "mk.plt", "two.plt", "dot.plt,hpgl"};
    for (const char* name : {"gp.plt", "gp2.plt", "g.pcl", "g1.plt", "g15.plt", "g2.plt", "gp.pcl", "ps.plt",
                             "ps2.plt", "v.plt"})
        files.push_back(std::string("corpus/") + name);
    for (const std::string& file : files) {
        for (const char* format : {"hpgl", "hpgl2"}) {
            const std::string where = file + " " + format;
            box_->Shell("rm -rf gen && mkdir gen");
            std::string input = file;
            std::vector<std::string> generations;
            for (int generation = 1; generation <= 2; ++generation) {
                const std::string output = "gen/" + std::to_string(generation) + ".plt";
                const harness::RunResult r = box_->Run({input, output + "," + format}, harness::GuardedRunOptions());
                harness::ExpectCleanEnd(r, where);
                ASSERT_EQ(r.status, 0) << where << r.out;
                const Dump d = RunDump(*box_, output);
                EXPECT_EQ(d.run.status, 0) << where;
                generations.push_back(d.pages);
                input = output;
            }
            EXPECT_EQ(plotdumptest::FirstDifference(generations[1], generations[0]), "") << where;
        }
    }
    // The writers keep every point where it was: the dot at (-50, -70) and the markup.
    ASSERT_EQ(Convert({"pens.plt", "out/o.plt,hpgl2"}).status, 0);
    const PageRecords back = FirstPage(RunDump(*box_, "out/o.plt"));
    EXPECT_TRUE(Holds(back.drawing, "points -50,-70")) << back.drawing.size();
    EXPECT_EQ(std::count(back.drawing.begin(), back.drawing.end(), "points -50,-70"), 1);
    EXPECT_TRUE(Holds(back.markup, "polyline 50,50 60,60 ")) << back.markup.size();
}

TEST_F(PlotConversion, OutsizeDrawingsAndManyPages)
{
    // Coordinates of +-2^30 and their differences of 2^31 are written whole.
    ASSERT_EQ(Convert({"huge.plt", "out/o.plt,hpgl"}).status, 0);
    box_->Shell("cp out/o.plt huge-out.plt");
    const Dump back = RunDump(*box_, "huge-out.plt");
    EXPECT_EQ(back.run.status, 0);
    // The reader rounds half away from zero, so a negative whole coordinate
    // reads back as it is (adding 0.5 and truncating took it one unit up).
    EXPECT_TRUE(Holds(FirstPage(back).drawing, "polyline -1073741824,-1073741824 1073741824,1073741824 "))
        << back.pages;
    const harness::RunResult r2 = Convert({"huge.plt", "out/o.plt,hpgl2"});
    EXPECT_EQ(r2.status, 0);
    EXPECT_EQ(r2.out, "");

    // Every page of a file of 10^5 pages, in one pass.
    const harness::RunResult many = Convert({"many.plt", "out/o.plt,hpgl"}, 120);
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(box_->ShellOutput("grep -o 'PG;' out/o.plt | wc -l"), "99999\n");
}

TEST_F(PlotConversion, InputsAndOutputsThatFail)
{
    box_->Shell("rm -rf out && mkdir out");
    harness::ExpectRuns(*box_, {
        {{"nosuch.plt,hpgl", "o.plt,hpgl"}, "Error opening file nosuch.plt\n", 1},
        {{"e.plt,hpgl", "o.plt,hpgl"}, "No drawing to export.\n", 1},
        {{"e.plt,hpgl", "o.plt,hpgl2"}, "No drawing to export.\n", 1},
        {{"L.plt,hpgl,2,2,0.5,0.5", "o.plt,hpgl"}, "No drawing to export.\n", 1},
        {{"one.plt", "no/such/o.plt,hpgl"}, "Can't open no/such/o.plt!\n", 1},
        {{"one.plt", "/dev/full,hpgl2"}, "Can't write to /dev/full!\n", 1},
        {{"one.plt", "/dev/full,hpgl"}, "Can't write to /dev/full!\n", 1},
        {{"one.plt", "no/such/o.cgm,cgm"}, "Can't open no/such/o.cgm!\n", 1},
    }, harness::GuardedRunOptions());
    // Windows of no width or height, or beyond any number, still write.
    for (const char* window : {"0.5,0,0,1", "0,0.5,1,0", "1,1,-0.5,-0.5", "nan,0,inf,1", "0,0,1e308,1"}) {
        const harness::RunResult r = Convert({std::string("L.plt,hpgl,") + window, "out/o.plt,hpgl"});
        EXPECT_EQ(r.status, 0) << window << ": " << r.out;
    }
}

}  // namespace
