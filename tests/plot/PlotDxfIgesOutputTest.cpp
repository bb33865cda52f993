// HP-GL to DXF and IGES through the built program, judged by outside
// readers: ezdxf's audit and its strict reader for DXF, gmsh (through
// OpenCASCADE) for IGES. The bytes of a small drawing, rotation, the markup,
// the files of outside producers, long and odd output names, huge
// coordinates, and the failures a user can meet.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/IgesStructure.h"
#include "harness/TestSupport.h"
#include "plot/PlotOutputFixtures.h"
#include "plot/PdfFileChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using pdftest::CrLfLines;

using harness::Lines;

using igestest::CrLf;
using igestest::Numbered;

// A curve as gmsh loads it: colour and box.
struct Curve {
    int rgba[4] = {0, 0, 0, 0};
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

class PlotDxfIgesOutput : public harness::SharedFixtureSuite<PlotDxfIgesOutput> {
protected:
    static void SetUpTestSuite() { MakeFixtures(plotoutputtest::PLOT_OUTPUT_FIXTURES); }

    // A conversion that must end cleanly (sanitizers included).
    static harness::RunResult Convert(const std::string& input, const std::string& output)
    {
        const std::vector<std::string> args = {input, output};
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        return r;
    }

    // ezdxf's audit, which says "No errors found." of a sound file (its
    // status is 0 whatever it finds).
    static std::string Audit(const std::string& path)
    {
        return box_->ShellOutput("ezdxf audit '" + path + "' 2>&1");
    }

    // The entities ezdxf's strict reader finds, a line each; status 1 and
    // the reason when the file does not read.
    static std::vector<std::string> Entities(const std::string& path, int* status)
    {
        return Lines(box_->ShellOutput("/usr/bin/python3 '" + harness::SourcePath("tools/dxfentities") + "' '" +
                                           path + "' 2>&1",
                                       status));
    }

    // The curves gmsh loads, or none with status 1.
    static std::vector<Curve> Curves(const std::string& path, int* status)
    {
        const std::string out = box_->ShellOutput(
            "/usr/bin/python3 '" + harness::SourcePath("tools/igescurves") + "' '" + path + "' 2>&1", status);
        std::vector<Curve> curves;
        for (const std::string& line : Lines(out)) {
            Curve c;
            if (std::sscanf(line.c_str(), "curve %d %d %d %d %lf %lf %lf %lf", &c.rgba[0], &c.rgba[1], &c.rgba[2],
                            &c.rgba[3], &c.xmin, &c.ymin, &c.xmax, &c.ymax) == 8)
                curves.push_back(c);
            else
                ADD_FAILURE() << path << ": " << line;
        }
        return curves;
    }

    // An IGES file's structure (tests/harness/IgesStructure.h); returns the
    // number of line entities.
    static int CheckIgesShape(const std::string& path)
    {
        return igestest::CheckIgesStructure(box_->Read(path), path).Count(110);
    }
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(PlotDxfIgesOutput, DxfOfABendByteForByte)
{
    box_->Shell("rm -f o.dxf");
    const harness::RunResult r = Convert("bend.plt", "o.dxf,dxf");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // HP-GL/1 pen 1 is cyan: DXF colour 4.
    auto line = [](const char* x1, const char* y1, const char* x2, const char* y2) {
        return CrLf({" 0", "LINE", " 8", "LT", " 62", "4", " 10", x1, " 20", y1, " 11", x2, " 21", y2});
    };
    EXPECT_EQ(box_->Read("o.dxf"), CrLf({" 0", "SECTION", " 2", "ENTITIES"}) +
                                       line("0.000", "0.000", "10.000", "0.000") +
                                       line("10.000", "0.000", "10.000", "5.000") +
                                       CrLf({"  0", "ENDSEC", "  0", "EOF"}));
    EXPECT_TRUE(Has(Audit("o.dxf"), "No errors found.")) << Audit("o.dxf");
    int status = -1;
    EXPECT_EQ(Entities("o.dxf", &status),
              (std::vector<std::string>{"LINE LT 4 0.000 0.000 10.000 0.000", "LINE LT 4 10.000 0.000 10.000 5.000"}));
    EXPECT_EQ(status, 0);
}

TEST_F(PlotDxfIgesOutput, DxfTurnedAndWithMarkup)
{
    struct Case {
        std::string input;
        std::vector<std::string> entities;
    };
    const std::vector<Case> cases = {
        {"bend.plt,hpgl,0,0,1,1,90", {"LINE LT 4 0.000 0.000 0.000 10.000", "LINE LT 4 0.000 10.000 -5.000 10.000"}},
        // The frame in black (colour 0), then the markup's line like the drawing.
        {"framemk.plt",
         {"LINE LT 0 0.175 0.175 999.825 0.175", "LINE LT 0 999.825 0.175 999.825 499.825",
          "LINE LT 0 999.825 499.825 0.175 499.825", "LINE LT 0 0.175 499.825 0.175 0.175",
          "LINE LT 0 250.000 252.500 750.000 252.500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        box_->Shell("rm -f o.dxf");
        ASSERT_EQ(Convert(c.input, "o.dxf,dxf").status, 0);
        EXPECT_TRUE(Has(Audit("o.dxf"), "No errors found."));
        int status = -1;
        EXPECT_EQ(Entities("o.dxf", &status), c.entities);
        EXPECT_EQ(status, 0);
    }
    // A negative coordinate has its sign before the whole number.
    ASSERT_EQ(Convert("bend.plt,hpgl,0,0,1,1,90", "o.dxf,dxf").status, 0);
    EXPECT_TRUE(Has(box_->Read("o.dxf"), "\r\n 11\r\n-5.000\r\n 21\r\n10.000\r\n"));
}

TEST_F(PlotDxfIgesOutput, IgesOfABendLineForLine)
{
    box_->Shell("rm -f o.igs");
    const harness::RunResult r = Convert("bend.plt", "o.igs,iges");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = CrLfLines(box_->Read("o.igs"));
    ASSERT_EQ(lines.size(), 15u);
    // The file's date, twice the same, masked.
    const std::regex date("15H(\\d{8}\\.\\d{6}),");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_search(lines[3], first, date)) << lines[3];
    ASSERT_TRUE(std::regex_search(lines[4], second, date)) << lines[4];
    EXPECT_EQ(first[1].str(), second[1].str());
    for (int i : {3, 4})
        lines[i] = std::regex_replace(lines[i], date, "15HYYYYMMDD.hhmmss,");

    using igestest::ParameterLine;
    using igestest::TextLine;
    const std::vector<std::string> expected = {
        TextLine("Vantoric V3.20", "S0000001"),
        TextLine(",,7Hunnamed,5Ho.igs,", "G0000001"),
        TextLine("14HVantoric V3.20,14HVantoric V3.20,32,38,6,99,15,7Hunnamed,1.0,2,2HMM,", "G0000002"),
        TextLine("32767,327.67,15HYYYYMMDD.hhmmss,0.025,", "G0000003"),
        TextLine("5.80864,,,11,0,15HYYYYMMDD.hhmmss,;", "G0000004"),
        "     314       1       0       0       0       0       0       000000200D0000001",
        "     314       0       7       1       0                COLOR          0D0000002",
        "     110       2       0       0       0       0       0       000000000D0000003",
        "     110      50      -1       1       0                LINE           0D0000004",
        "     110       3       0       0       0       0       0       000000000D0000005",
        "     110      50      -1       1       0                LINE           0D0000006",
        ParameterLine("314,0.000000,100.000000,100.000000,;", 1, 1),
        ParameterLine("110,0,0,0,10,0,0;", 3, 2),
        ParameterLine("110,10,0,0,10,5,0;", 5, 3),
        "S0000001G0000004D0000006P0000003" + std::string(40, ' ') + "T0000001",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(CheckIgesShape("o.igs"), 2);

    int status = -1;
    const std::vector<Curve> curves = Curves("o.igs", &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(curves.size(), 2u);
    const double boxes[2][4] = {{0, 0, 10, 0}, {10, 0, 10, 5}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::vector<int>(curves[i].rgba, curves[i].rgba + 4), (std::vector<int>{0, 255, 255, 255}));
        EXPECT_NEAR(curves[i].xmin, boxes[i][0], 1e-6);
        EXPECT_NEAR(curves[i].ymin, boxes[i][1], 1e-6);
        EXPECT_NEAR(curves[i].xmax, boxes[i][2], 1e-6);
        EXPECT_NEAR(curves[i].ymax, boxes[i][3], 1e-6);
    }
}

TEST_F(PlotDxfIgesOutput, FilesOfOutsideProducers)
{
    for (const char* input : {"framemk.plt", "g1.plt", "gp.plt", "gp2.plt"}) {
        SCOPED_TRACE(input);
        box_->Shell("rm -f o.dxf o.igs");
        ASSERT_EQ(Convert(input, "o.dxf,dxf").status, 0);
        EXPECT_TRUE(Has(Audit("o.dxf"), "No errors found."));
        int status = -1;
        const std::vector<std::string> entities = Entities("o.dxf", &status);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(entities.empty());
        for (const std::string& e : entities)
            EXPECT_TRUE(e.rfind("POINT LT ", 0) == 0 || e.rfind("LINE LT ", 0) == 0) << e;

        ASSERT_EQ(Convert(input, "o.igs,iges").status, 0);
        const int lineEntities = CheckIgesShape("o.igs");
        const std::vector<Curve> curves = Curves("o.igs", &status);
        EXPECT_EQ(status, 0);
        EXPECT_GE(curves.size(), 1u);
        EXPECT_LE(static_cast<int>(curves.size()), lineEntities);
    }
}

TEST_F(PlotDxfIgesOutput, LongAndOddOutputNames)
{
    struct Case {
        std::string dir;   // made first, empty for none
        std::string name;  // the file in it
        size_t pieceLines;  // lines the file name's global piece takes
    };
    // 100 characters: 12 of the piece before the name, its count "100H",
    // the name and a comma make 117, one full line and a filled one.
    const std::string hundred = std::string(96, 'n') + ".igs";
    // 300 characters through folders (a name in a folder stays below 256):
    // 317 in the piece, four full lines and a filled fifth.
    const std::string folder = std::string(200, 'd');
    const std::string three = folder + "/" + std::string(95, 'e') + ".igs";
    const std::vector<Case> cases = {
        {"", hundred, 2},
        {folder, three, 5},
        // Blanks, a semicolon and an H: written as they are, counted as bytes.
        {"", "a b;H.igs", 1},
        {"", "\xc3\xa9t\xc3\xa9.igs", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box_->Shell("rm -rf '" + folder + "' '" + c.name + "'" + (c.dir.empty() ? "" : " && mkdir '" + c.dir + "'"));
        ASSERT_EQ(Convert("bend.plt", c.name + ",iges").status, 0);
        const std::vector<std::string> lines = CrLfLines(box_->Read(c.name));
        ASSERT_GT(lines.size(), 1 + c.pieceLines);
        std::string piece;
        for (size_t i = 1; i <= c.pieceLines; ++i) {
            EXPECT_EQ(lines[i].substr(72), Numbered('G', static_cast<int>(i)));
            piece += lines[i].substr(0, 72);
        }
        const std::string whole = ",,7Hunnamed," + std::to_string(c.name.size()) + "H" + c.name + ",";
        EXPECT_EQ(piece, igestest::Filled(whole, 72 * c.pieceLines));
        EXPECT_EQ(lines[1 + c.pieceLines].substr(0, 17), "14HVantoric V3.20");
        CheckIgesShape(c.name);
        int status = -1;
        EXPECT_EQ(Curves(c.name, &status).size(), 2u);
        EXPECT_EQ(status, 0);
    }
}

TEST_F(PlotDxfIgesOutput, HugeCoordinates)
{
    box_->Shell("printf 'BP;SP1;PA-1e9,-1e9;PD1e9,1e9;PU;' > huge.plt && rm -f o.dxf o.igs");
    ASSERT_EQ(Convert("huge.plt", "o.dxf,dxf").status, 0);
    EXPECT_TRUE(Has(Audit("o.dxf"), "No errors found."));
    int status = -1;
    const std::vector<std::string> entities = Entities("o.dxf", &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(entities.size(), 1u);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(entities[0].c_str(), "LINE LT 0 %lf %lf %lf %lf", &x1, &y1, &x2, &y2), 4) << entities[0];
    EXPECT_TRUE(x1 < -1e6 && y1 < -1e6 && x2 > 1e6 && y2 > 1e6) << entities[0];

    ASSERT_EQ(Convert("huge.plt", "o.igs,iges").status, 0);
    EXPECT_EQ(CheckIgesShape("o.igs"), 1);
    EXPECT_EQ(Curves("o.igs", &status).size(), 1u);
    EXPECT_EQ(status, 0);
}

TEST_F(PlotDxfIgesOutput, OutputsThatFail)
{
    box_->Shell("rm -rf adir && mkdir adir");
    std::vector<harness::ExpectedRun> rows;
    for (const char* format : {"dxf", "iges"}) {
        const std::string f = format;
        rows.push_back({{"one2.plt", "no/such/o." + f + "," + f}, "Can't open no/such/o." + f + "!\n", 1});
        rows.push_back({{"one2.plt", "adir," + f}, "Can't open adir!\n", 1});
        rows.push_back({{"one2.plt", "/dev/full," + f}, "Can't write to /dev/full!\n", 1});
        rows.push_back({{"frame.plt,hpgl,2,2,0.5,0.5", "o." + f + "," + f}, "No drawing to export.\n", 1});
    }
    harness::ExpectRuns(*box_, rows, harness::GuardedRunOptions());
}

}  // namespace
