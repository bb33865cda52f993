// The HP-GL reader through the built plotdump tool: fixtures made with printf,
// files written by outside producers (gnuplot, plotutils, pstoedit, fig2dev,
// hp2xx's samples), and bad input that must end in time and cleanly.

#include "plot/GlyphTestSupport.h"
#include "plot/PlotDumpSupport.h"
#include "plot/StrokeFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace plotdumptest;

const std::string ENTRUST_HEADER = "printf '[ENTRUST SIGNED FILE]\\nPD5,5;\\n[ENTRUST HEADER END]\\n'";
const std::string ENTRUST_TRAILER = "printf '[ENTRUST ARCHIVE START]\\nPD9,9;\\001\\n[ENTRUST ARCHIVE END]\\n'";

TEST(PlotDumpFixtures, Table)
{
    const std::string labelPages =
        "page 1 box -6 16 -6 6\npen 1 0\npolyline 0,0 10,0 box -6 16 -6 6\nend\n";
    RunRows({
        {Printf("IN;SP1;PA0,0;PD400,0;"),
         "page 1 box -6 406 -6 6\npen 1 0\npolyline 0,0 400,0 box -6 406 -6 6\nend\n",
         {"\nFormat: HP-GL\n", "Drawing dimensions: 10.3 x 0.3 mm", "Size in memory: 92 bytes"}},
        {Printf("BP;SP1;PA100,200;PD;PU;"),
         "page 1 box 93 107 193 207\npen 1 3500\npoints 100,200\nend\n",
         {"Format: HP-GL/2", "0.4 x 0.4 mm", "68 bytes"}},
        {Printf("BP;SC0,100,0,100,1;SP1;PA0,0;PD100,100;PU;"),
         "page 1 box 2213 8067 -7 5847\npen 1 3500\npolyline 2220,0 8060,5840 box 2213 8067 -7 5847\nend\n"},
        {Printf("IN;IP0,0,1000,1000;SC0,10,0,10;SP1;PA1,1;PD;PR1,0;PU;"),
         "page 1 box 94 206 94 106\npen 1 0\npolyline 100,100 200,100 box 94 206 94 106\nend\n"},
        {Printf("IN;RO90;IN-1;SC0,100,0,100;SP1;PA0,0;PD100,100;PU;"),
         // -2920 and -5140 stay (rounded half up they moved one unit up).
         "page 1 box -5146 5146 -2926 2926\npen 1 0\npolyline 5140,-2920 -5140,2920 box -5146 5146 -2926 2926\nend\n",
         {"257.3 x 146.3 mm"}},
        {Printf("IN;SP1;PA0,0;PD100,100;PG;SP2;PA0,0;PD50,50;PG;"),
         "page 1 box -6 106 -6 106\npen 1 0\npolyline 0,0 100,100 box -6 106 -6 106\nend\n"
         "page 2 box -6 56 -6 56\npen 2 0\npolyline 0,0 50,50 box -6 56 -6 56\nend\n",
         {"2.8 x 2.8 mm"}},
        {Printf("IN;\\001\\200PA1;"), "", {"\nIN;..PA1;<Error>\nX without Y!\n"}, {"Drawing dimensions"}},
        {Printf("IN;SP1;P"), "page 1 box -40 40 -40 40\npen 1 0\nend\n", {"\nIN;SP1;P<Error>\nUnexpected end of file!"},
         {}, 1, "Unexpected end of file!\n"},
        {Printf("IN;SP1;PA0,0;PD400,0;PG;SP2;"),
         "page 1 box -6 406 -6 6\npen 1 0\npolyline 0,0 400,0 box -6 406 -6 6\nend\n"
         "page 2 box -6 406 -6 6\npen 2 0\nend\n",
         {"10.3 x 0.3 mm"}},
        {Printf("IN;SP1;"), "page 1 box -40 40 -40 40\npen 1 0\nend\n", {"0.0 x 0.0 mm"}},
        // Drawn with the default pen 1 (0.3 mm), which names itself and widens the box.
        {Printf("IN;PA9000000,9000000;PD;PU;"),
         "page 1 box 8999994 9000006 8999994 9000006\npen 1 0\npoints 9000000,9000000\nend\n"},
        {Printf("IN;IW0,0,100,100;SP1;PA150,50;PD50,50;PU;"),
         "page 1 box 44 106 44 56\npen 1 0\npolyline 100,50 50,50 box 44 106 44 56\npoints 50,50\nend\n"},
        {Printf("\\033E\\033&l1O\\033%%0BIN;SP1;PA0,0;PD100,0;"),
         "page 1 box -7 107 -7 7\npen 1 3500\npolyline 0,0 100,0 box -7 107 -7 7\nend\n", {"Format: HP-GL/2"}},
        {Printf("IN;SP1;PA0,0;[;PD10,0;"), labelPages},
        {Printf("IN;IP100,200,100,200;SC0,10,0,10;SP1;PA5,5;PD;PR1,1;PU;"),
         "page 1 box 94 106 194 206\npen 1 0\npolyline 100,200 100,200 box 94 106 194 206\nend\n"},
    });
}

// A label holding "[PD5,5" is drawn as text, wrapped in an Entrust archive
// or not: its glyphs' strokes (as many as the font table has), then the line.
TEST(PlotDumpFixtures, EntrustLikeTextInALabel)
{
    const std::string entrustLabel = "IN;SP1;DT#;LB[PD5,5#PA0,0;PD10,0;";
    std::size_t strokes = 0;
    for (const char c : std::string("[PD5,5"))
        strokes += glyphtest::Strokes(StandardStrokeFont.Glyph(static_cast<uint8_t>(c))).size();
    harness::Sandbox sandbox;
    for (const std::string& command :
         {Printf(entrustLabel),
          "{ " + ENTRUST_HEADER + "; printf " + Quoted(entrustLabel) + "; " + ENTRUST_TRAILER + "; } > f.plt"}) {
        const Dump d = DumpOfCommand(sandbox, command);
        const std::vector<std::string> records = RecordLines(d);
        ASSERT_EQ(records.size(), strokes + 2) << command << "\n" << d.pages;
        EXPECT_EQ(records.front(), "pen 1 0") << command;
        EXPECT_EQ(records.back(), "polyline 0,0 10,0") << command;
    }
}

TEST(PlotDumpFixtures, MissingFile)
{
    harness::Sandbox sandbox;
    const Dump d = RunDump(sandbox, "none.plt");
    EXPECT_EQ(d.run.status, 1);
    EXPECT_EQ(d.shown, "Error opening file none.plt\n");
}

// A dot at the origin on each of count pages: without a pen its box is only the degenerate margin.
std::string DotPages(int count)
{
    std::string pages;
    // Each page names the default pen 1 (0.3 mm), which widens the box by 6.
    for (int i = 1; i <= count; ++i)
        pages += "page " + std::to_string(i) + " box -6 6 -6 6\npen 1 0\npoints 0,0\nend\n";
    return pages;
}

TEST(PlotDumpBadInput, EndsInTimeAndCleanly)
{
    const std::string million = "$(head -c 1000000 /dev/zero | tr '\\0' 7)";
    const std::string eof = "Unexpected end of file!\n";
    const std::string sc = "Illegal parameters for SC command.\n\n";
    // Dots drawn with the default pen 1 (0.3 mm): its selection, and the boxes widened by 6.
    auto oneDot = [](const std::string& size) {
        return "\nFormat: HP-GL\nDrawing dimensions: " + size + " mm\nSize in memory: 68 bytes\n";
    };
    const std::string limit = "1073741824";  // coordinates stop at 2^30
    const std::vector<BadRow> rows = {
        // The pen margin cannot push a box past the bound either.
        {Printf("PA1e38,-1e38;PD;PU;"), 0, "",
         "page 1 box 1073741818 " + limit + " -" + limit + " -1073741818\npen 1 0\npoints " + limit + ",-" + limit +
             "\nend\n",
         oneDot("0.2 x 0.2")},
        // The exponents are clamped to 38 and -38.
        {Printf("IN;PA1e99999999999,1e-99999999999;PD;PU;"), 0, "",
         "page 1 box 1073741818 " + limit + " -6 6\npen 1 0\npoints " + limit + ",0\nend\n", oneDot("0.2 x 0.3")},
        // A million integer digits overflow to infinity, which stops at the bound.
        {"printf 'PA%s,1;PD;PU;' \"" + million + "\" > f.plt", 0, "",
         "page 1 box 1073741818 " + limit + " -5 7\npen 1 0\npoints " + limit + ",1\nend\n", oneDot("0.2 x 0.3")},
        // Only 38 fraction digits count: 0.777... rounds to 1.
        {"printf 'PA0.%s,1;PD;PU;' \"" + million + "\" > f.plt", 0, "",
         "page 1 box -5 7 -5 7\npen 1 0\npoints 1,1\nend\n", oneDot("0.3 x 0.3")},
        // The pen number wraps to 1908874353, out of range: the default pen 1 stays.
        {"printf 'SP%s;PD;PU;' \"" + million + "\" > f.plt", 0, "", DotPages(1), oneDot("0.3 x 0.3")},
        {Printf("IN;P"), 1, eof, "", "\nIN;P<Error>\n" + eof + "\n\nFormat: HP-GL\n"},
        // An unended label of spaces, which draw no strokes in any font: drawn, so only a warning.
        {Printf("IN;LB   "), 0, "", "", "\nIN;LB   <Error>\n" + eof + "\n\nFormat: HP-GL\n"},
        {Printf("IN;DT"), 1, eof, "", "\nIN;DT<Error>\n" + eof + "\n\nFormat: HP-GL\n"},
        {Printf("IN;\\033."), 1, eof, "", "\nIN;..<Error>\n" + eof + "\n\nFormat: HP-GL\n"},
        {Printf("IN;SC0,100"), 0, "", "", "\nIN;SC0,100<Error>\n" + sc + "\nFormat: HP-GL\n"},
        // The picture name runs to the end; the empty page is dropped.
        {Printf("BP1,\"abc"), 0, "", "", "\nFormat: HP-GL/2\n"},
        // The x of the pair has no final digit: nothing is added, silently.
        {Printf("IN;PE<=ab"), 0, "", "", "\nFormat: HP-GL\n"},
        // P1 = P2 gives zero factors; the moves stay finite at the origin.
        {Printf("IN;IP0,0,0,0;SC0,10,0,10;PD;PR1,1;PR-1e38,1e38;PU;"), 0, "",
         "page 1 box -6 6 -6 6\npen 1 0\npolyline 0,0 0,0 0,0 box -6 6 -6 6\nend\n",
         "\nFormat: HP-GL\nDrawing dimensions: 0.3 x 0.3 mm\nSize in memory: 100 bytes\n"},
        {Printf("SC10,10,0,100;"), 0, "", "", "\nSC10,10,0,100;<Error>\n" + sc + "\nFormat: HP-GL\n"},
        // Point factors of 0 are taken as they are; a pen-up move draws nothing.
        {Printf("SC1,0,1,0,2;PR1,1;"), 0, "", "", "\nFormat: HP-GL\n"},
        // A flat P1-P2 under isotropic scaling squeezes the area to x 5140.
        {Printf("BP;IP0,0,10280,0;SC0,10,0,10,1;PD;PR1,1;PR-1e38,1e38;PU;"), 0, "",
         "page 1 box -7 5147 -7 7\npen 1 3500\npolyline 0,0 5140,0 5140,0 box -7 5147 -7 7\nend\n",
         "\nFormat: HP-GL/2\nDrawing dimensions: 128.9 x 0.4 mm\nSize in memory: 100 bytes\n"},
        // Each PG takes the empty page again, and the last one is dropped.
        {"yes 'PG;' | head -n 1000000 | tr -d '\\n' > f.plt", 0, "", "", "\nFormat: HP-GL\n"},
        {"yes 'PD;PU;PG;' | head -n 100000 | tr -d '\\n' > f.plt", 0, "", DotPages(100000),
         "\nFormat: HP-GL\nDrawing dimensions: 0.3 x 0.3 mm\nSize in memory: 6800000 bytes\n"},
    };
    RunBadRows(rows);
}

TEST(PlotDumpBadInput, NulBytesInsideACommand)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell(Printf("IN;PD;P\\000A1\\0002,3;PU;")), 0);
    const Dump d = RunDump(sandbox, "f.plt");
    EXPECT_EQ(d.run.status, 0);
    // Drawn with the default pen 1 (0.3 mm), which names itself and widens the box.
    EXPECT_EQ(d.pages, "page 1 box -6 18 -6 9\npen 1 0\npolyline 0,0 12,3 box -6 18 -6 9\nend\n");
}

// ---- Files written by outside producers ----

TEST(PlotDumpProducers, Gnuplot)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("gnuplot -e 'set terminal hpgl; set output \"gp.plt\"; plot sin(x), cos(x) with linespoints'"), 0);
    const Dump d = RunDump(sandbox, "gp.plt");
    ExpectClean(d, "gnuplot", true);
    const std::vector<PageBox> boxes = PageBoxes(d.pages);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_GE(boxes[0].xmin, -5146);
    EXPECT_LE(boxes[0].xmax, 5146);
    EXPECT_GE(boxes[0].ymin, -2926);
    EXPECT_LE(boxes[0].ymax, 2926);
    EXPECT_NE(d.pages.find("\npolyline "), std::string::npos);
}

TEST(PlotDumpProducers, Plotutils)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("printf '0 0\\n1 1\\n2 0\\n3 2\\n' > data"), 0);
    const std::vector<std::pair<std::string, std::string>> variants = {
        {"HPGL_VERSION=1 graph -T hpgl < data > g1.plt", "g1.plt"},
        {"HPGL_VERSION=1.5 graph -T hpgl < data > g15.plt", "g15.plt"},
        {"graph -T hpgl < data > g2.plt", "g2.plt"},
    };
    for (const auto& [command, file] : variants) {
        ASSERT_EQ(sandbox.Shell(command), 0) << command;
        const Dump d = RunDump(sandbox, file);
        ExpectClean(d, file, true);
        const std::vector<PageBox> boxes = PageBoxes(d.pages);
        ASSERT_EQ(boxes.size(), 1u) << file;
        for (int v : {boxes[0].xmin, boxes[0].xmax, boxes[0].ymin, boxes[0].ymax}) {
            EXPECT_GE(v, -7) << file;
            EXPECT_LE(v, 8135) << file;
        }
        EXPECT_NE(d.info.find(file == "g2.plt" ? "Format: HP-GL/2" : "Format: HP-GL\n"), std::string::npos) << file;
    }
}

TEST(PlotDumpProducers, Pstoedit)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("gnuplot -e 'set terminal postscript eps; set output \"p.eps\"; "
                            "plot [0:6] sin(x) with filledcurves y1=0' && pstoedit -f hpgl p.eps ps.plt 2>/dev/null"),
              0);
    const Dump d = RunDump(sandbox, "ps.plt");
    // pstoedit sets PW0 inside polygon mode, which is refused there.
    ExpectClean(d, "pstoedit", false);
    ExpectOnlyWarning(d, "PM0;PW<Error>0;", "Illegal instruction for polygon mode.");
    EXPECT_EQ(PageBoxes(d.pages).size(), 1u);
    EXPECT_NE(d.pages.find("\npolyline "), std::string::npos);
}

TEST(PlotDumpProducers, Fig2dev)
{
    harness::Sandbox sandbox;
    // An open three-point polyline (a V, y down in FIG) and a box.
    ASSERT_EQ(sandbox.Shell("printf '#FIG 3.2\\nLandscape\\nCenter\\nMetric\\nA4\\n100.00\\nSingle\\n-2\\n1200 2\\n"
                            "2 1 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 3\\n\\t 1200 1200 2400 2400 3600 1200\\n"
                            "2 2 0 1 0 7 50 -1 -1 0.000 0 0 -1 0 0 5\\n"
                            "\\t 4800 1200 6000 1200 6000 2400 4800 2400 4800 1200\\n' > v.fig && "
                            "fig2dev -L ibmgl v.fig v.plt"),
              0);
    const Dump d = RunDump(sandbox, "v.plt");
    ExpectClean(d, "fig2dev", true);
    int threeVertex = 0;
    for (const std::string& line : Lines(d.pages)) {
        int x[3], y[3];
        char rest[2];
        if (std::sscanf(line.c_str(), "polyline %d,%d %d,%d %d,%d bo%1s", &x[0], &y[0], &x[1], &y[1], &x[2], &y[2],
                        rest) == 7) {
            ++threeVertex;
            EXPECT_LT(y[1], y[0]) << line;
            EXPECT_LT(y[1], y[2]) << line;
            EXPECT_LT(x[0], x[1]) << line;
            EXPECT_LT(x[1], x[2]) << line;
        }
    }
    EXPECT_EQ(threeVertex, 1) << d.pages;
}

TEST(PlotDumpProducers, GnuplotPcl)
{
    harness::Sandbox sandbox;
    ASSERT_EQ(sandbox.Shell("gnuplot -e 'set terminal pcl5; set output \"g.pcl\"; plot sin(x)'"), 0);
    const Dump d = RunDump(sandbox, "g.pcl");
    ExpectClean(d, "gnuplot pcl5", true);
    EXPECT_NE(d.info.find("Format: HP-GL/2"), std::string::npos) << d.info;
}

// One drawn segment, in plotter units.
struct Segment {
    double x0, y0, x1, y1;
};

// The segments of hp2xx's own HP-GL: each PU starts a path, each PD draws to its point.
std::vector<Segment> Hp2xxSegments(const std::string& text)
{
    std::vector<Segment> segments;
    std::istringstream in(text);
    std::string token;
    double x = 0, y = 0;
    while (std::getline(in, token, ';')) {
        double nx = 0, ny = 0;
        if (std::sscanf(token.c_str(), " PU%lf,%lf", &nx, &ny) == 2) {
            x = nx;
            y = ny;
        } else if (std::sscanf(token.c_str(), " PD%lf,%lf", &nx, &ny) == 2) {
            segments.push_back({x, y, nx, ny});
            x = nx;
            y = ny;
        }
    }
    return segments;
}

// The segments of plotdump's polyline records, in page order.
std::vector<Segment> PolylineSegments(const std::string& pages)
{
    std::vector<Segment> segments;
    for (const std::string& line : Lines(pages)) {
        if (line.rfind("polyline ", 0) != 0)
            continue;
        std::istringstream in(line.substr(9, line.find(" box") - 9));
        std::string vertex;
        bool first = true;
        double x = 0, y = 0;
        while (in >> vertex) {
            int vx = 0, vy = 0;
            if (std::sscanf(vertex.c_str(), "%d,%d", &vx, &vy) != 2)
                break;
            if (!first)
                segments.push_back({x, y, double(vx), double(vy)});
            first = false;
            x = vx;
            y = vy;
        }
    }
    return segments;
}

// Segments of at least half a unit. Dots are read apart: hp2xx strokes one 0.01
// unit long at each PD and drops repeated vertices, where the reader keeps
// zero-length segments and leaves a dot record when SP comes with the pen down.
std::vector<Segment> Strokes(const std::vector<Segment>& segments)
{
    std::vector<Segment> strokes;
    for (const Segment& s : segments)
        if (std::hypot(s.x1 - s.x0, s.y1 - s.y0) >= 0.5)
            strokes.push_back(s);
    return strokes;
}

// Copies an hp2xx sample into the sandbox, unpacking it; returns its name there.
std::string CopySample(const harness::Sandbox& sandbox, const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    std::string command = "cp '" + path + "' '" + name + "'";
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) {
        name.resize(name.size() - 3);
        command = "zcat '" + path + "' > '" + name + "'";
    }
    EXPECT_EQ(sandbox.Shell(command), 0) << command;
    return name;
}

const std::filesystem::path HP2XX_SAMPLES = "/usr/share/doc/hp2xx/hp-tests";

TEST(PlotDumpProducers, Hp2xxSamples)
{
    if (!std::filesystem::is_directory(HP2XX_SAMPLES))
        GTEST_SKIP() << "hp2xx's sample folder is not installed";
    harness::Sandbox sandbox;
    const std::string list = sandbox.ShellOutput(
        "dpkg -L hp2xx | grep '/hp-tests/' | grep -E '\\.(hp|hpg|plt)(\\.gz)?$'");
    int files = 0;
    for (const std::string& path : Lines(list)) {
        const std::string name = CopySample(sandbox, path);
        ExpectClean(RunDump(sandbox, name), name, false);
        ++files;
    }
    EXPECT_GT(files, 0);
}

// The samples hp2xx and the reader read alike (solid lines only: no line types,
// arcs or labels). hp2xx -t writes plotter units with the drawing's lower-left
// corner moved to the origin; the corner is the least x and y the file draws to.
TEST(PlotDumpProducers, Hp2xxSamplesMatchHp2xx)
{
    if (!std::filesystem::is_directory(HP2XX_SAMPLES))
        GTEST_SKIP() << "hp2xx's sample folder is not installed";
    struct Sample {
        std::string file;
        double cornerX, cornerY;
    };
    const std::vector<Sample> samples = {
        {"acad.hp.gz", 3046, 2520},
        {"la.hp", 0, 0},
        {"miter.hp", 2500, 1900},
        {"colors.hp", -700, -700},
    };
    harness::Sandbox sandbox;
    for (const Sample& sample : samples) {
        const std::string name = CopySample(sandbox, (HP2XX_SAMPLES / sample.file).string());
        int status = 0;
        const std::vector<Segment> theirs =
            Strokes(Hp2xxSegments(sandbox.ShellOutput("hp2xx -q -t -m hpgl -f - '" + name + "' < /dev/null", &status)));
        ASSERT_EQ(status, 0) << name;
        const Dump d = RunDump(sandbox, name);
        ExpectClean(d, name, true);
        // Records split at pen changes and at 200 vertices, so segments are compared, not records.
        const std::vector<Segment> ours = Strokes(PolylineSegments(d.pages));
        ASSERT_FALSE(theirs.empty()) << name;
        ASSERT_EQ(ours.size(), theirs.size()) << name;
        // Back in plotter units, rounded as the reader rounds a vertex: half away from
        // zero, so -100 stays -100 as in hp2xx (rounded half up it gave -99).
        auto unit = [](double v, double corner) { return std::round(v + corner); };
        double leastX = theirs[0].x0, leastY = theirs[0].y0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const Segment& t = theirs[i];
            const Segment& o = ours[i];
            leastX = std::min({leastX, t.x0, t.x1});
            leastY = std::min({leastY, t.y0, t.y1});
            const Segment want = {unit(t.x0, sample.cornerX), unit(t.y0, sample.cornerY), unit(t.x1, sample.cornerX),
                                  unit(t.y1, sample.cornerY)};
            EXPECT_TRUE(o.x0 == want.x0 && o.y0 == want.y0 && o.x1 == want.x1 && o.y1 == want.y1)
                << name << " segment " << i << ": ours " << o.x0 << "," << o.y0 << " " << o.x1 << "," << o.y1
                << ", hp2xx's " << want.x0 << "," << want.y0 << " " << want.x1 << "," << want.y1;
        }
        EXPECT_EQ(leastX, 0) << name;
        EXPECT_EQ(leastY, 0) << name;
    }
}

}  // namespace
