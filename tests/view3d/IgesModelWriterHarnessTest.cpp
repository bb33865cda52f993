// Models written as IGES through the built program and read back by
// OpenCASCADE's Draw: faces, their area and the volume they enclose (which
// needs every plane to face outwards), colours, a stretched triangle, a
// file named with a line feed; the files' structure; and the inputs and
// outputs that fail.
#include "harness/IgesStructure.h"
#include "view3d/ModelConversionSuite.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using igestest::CheckIgesStructure;
using igestest::IgesEntity;
using igestest::IgesFile;

// What Draw reports of one IGES file.
struct OcctReading {
    int faces = -1;
    double area = -1;    // sprops
    double volume = -1;  // vprops
    std::string colors;  // XGetAllColors, blank-separated
    std::string output;  // all of it, for failure messages
};

// One Draw process reads the file (a Tcl word, such as {o.igs}) both as
// shapes and as a document with its colours.
OcctReading ReadWithOcct(const harness::Sandbox& box, const std::string& tclName)
{
    box.Write("check.tcl", "pload MODELING XSDRAW\n"
                           "igesread " + tclName + " s *\n"
                           "regexp {FACE *: *([0-9]+)} [nbshapes s] all faces\n"
                           "puts \"faces=$faces\"\n"
                           "regexp {Mass *: *(\\S+)} [sprops s] all area\n"
                           "puts \"area=$area\"\n"
                           "regexp {Mass *: *(\\S+)} [vprops s] all volume\n"
                           "puts \"volume=$volume\"\n"
                           "pload OCAFKERNEL XDEDRAW\n"
                           "ReadIges D " + tclName + "\n"
                           "puts \"colors=[string trim [XGetAllColors D]]\"\n"
                           "exit\n");
    OcctReading r;
    r.output = box.ShellOutput("LD_LIBRARY_PATH=occtlib timeout 120 occt-draw -b -f check.tcl 2>&1");
    std::smatch m;
    if (std::regex_search(r.output, m, std::regex("\nfaces=(\\d+)")))
        r.faces = std::stoi(m[1]);
    if (std::regex_search(r.output, m, std::regex("\narea=(\\S+)")))
        r.area = std::stod(m[1]);
    if (std::regex_search(r.output, m, std::regex("\nvolume=(\\S+)")))
        r.volume = std::stod(m[1]);
    if (std::regex_search(r.output, m, std::regex("\ncolors=([^\n]*)")))
        r.colors = m[1];
    return r;
}

// The file, checked for its structure.
IgesFile Checked(const harness::Sandbox& box, const std::string& name)
{
    return CheckIgesStructure(box.Read(name), name);
}

std::string Trimmed(const std::string& text)
{
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace

TEST_F(ModelConversion, IgesOfACubeReadsAsItsTwelveFaces)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "o.igs,iges"});
    const std::string bytes = box_->Read("o.igs");
    const IgesFile file = CheckIgesStructure(bytes, "o.igs");
    ASSERT_EQ(file.start.size(), 1u);
    EXPECT_EQ(file.start[0], "Vantoric V3.20" + std::string(58, ' '));
    ASSERT_EQ(file.global.size(), 4u);
    EXPECT_EQ(Trimmed(file.global[0]), ",,7Hunnamed,5Ho.igs,");
    EXPECT_EQ(file.global[1], "14HVantoric V3.20,14HVantoric V3.20,32,38,6,99,15,7Hunnamed,1.0,2,2HMM, ");
    // The unit cube's bounding cube reaches x = 0.5 + sqrt(3) / 2; one date twice.
    const std::string third = Trimmed(file.global[2]);
    std::smatch date;
    ASSERT_TRUE(std::regex_match(third, date,
                                 std::regex(R"(32767,327\.67,15H(\d{8}\.\d{6}),1\.36603e-06,)")))
        << file.global[2];
    EXPECT_EQ(Trimmed(file.global[3]), "1.36603,,,11,0,15H" + date[1].str() + ",;");

    ASSERT_EQ(file.entities.size(), 25u);
    EXPECT_EQ(file.entities[0].type, 314);
    EXPECT_EQ(file.entities[0].color, 8);  // white
    EXPECT_EQ(file.entities[0].parameters, "314,100.000000,100.000000,100.000000,;");
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const IgesEntity& curve = file.entities[1 + 2 * i];
        const IgesEntity& plane = file.entities[2 + 2 * i];
        EXPECT_EQ(curve.type, 106);
        EXPECT_EQ(plane.type, 108);
        EXPECT_EQ(plane.color, -1);
        // The plane names its curve's directory line: entity 2 + 2i, line 3 + 4i.
        const std::string named = "," + std::to_string(3 + 4 * i) + ",";
        EXPECT_NE(plane.parameters.find(named), std::string::npos) << plane.parameters;
    }
    EXPECT_TRUE(bytes.ends_with("S0000001G0000004D0000050P0000025" + std::string(40, ' ') + "T0000001"));

    const OcctReading occt = ReadWithOcct(*box_, "o.igs");
    EXPECT_EQ(occt.faces, 12) << occt.output;
    EXPECT_NEAR(occt.area, 6.0, 1e-6) << occt.output;
    EXPECT_NEAR(occt.volume, 1.0, 1e-6) << occt.output;
    EXPECT_EQ(occt.colors, "WHITE") << occt.output;
}

TEST_F(ModelConversion, IgesOfADegenerateFacetLosesOnlyThatFace)
{
    // Its plane has the zero normal; a reader drops that face alone.
    harness::ExpectCleanConversion(*box_, {"cubeline.stl", "o.igs,iges"});
    const IgesFile file = Checked(*box_, "o.igs");
    ASSERT_EQ(file.Count(108), 13);
    EXPECT_TRUE(file.entities.back().parameters.starts_with("108,0,0,0,0,")) << file.entities.back().parameters;
    const OcctReading occt = ReadWithOcct(*box_, "o.igs");
    EXPECT_EQ(occt.faces, 12) << occt.output;
    EXPECT_NEAR(occt.area, 6.0, 1e-6) << occt.output;
}

TEST_F(ModelConversion, IgesOfAStretchedTriangleKeepsItsArea)
{
    // (2, 0, 0), (0, 1, 0), (0, 0, 1): area |(-2, 1, 0) x (-2, 0, 1)| / 2 = 1.5.
    // A plane that misses its own triangle cuts the face down.
    harness::ExpectCleanConversion(*box_, {"scaled.wrl,vrml,front", "o.igs,iges"});
    const IgesFile file = Checked(*box_, "o.igs");
    EXPECT_EQ(file.Count(108), 1);
    const OcctReading occt = ReadWithOcct(*box_, "o.igs");
    EXPECT_EQ(occt.faces, 1) << occt.output;
    EXPECT_NEAR(occt.area, 1.5, 1e-6) << occt.output;
}

TEST_F(ModelConversion, IgesColoursOfMaterials)
{
    harness::ExpectCleanConversion(*box_, {"mats.obj", "o.igs,iges"});
    const IgesFile file = Checked(*box_, "o.igs");
    // The builder's grey (unused), red and blue, in table order.
    std::vector<std::string> colors;
    std::vector<int> planeColors;
    for (const IgesEntity& e : file.entities) {
        if (e.type == 314)
            colors.push_back(e.parameters + " " + std::to_string(e.color));
        if (e.type == 108)
            planeColors.push_back(e.color);
    }
    EXPECT_EQ(colors, (std::vector<std::string>{"314,100.000000,100.000000,100.000000,; 8",
                                                "314,100.000000,0.000000,0.000000,; 2",
                                                "314,0.000000,0.000000,100.000000,; 4"}));
    EXPECT_EQ(planeColors, (std::vector<int>{-3, -5, -3}));
    const OcctReading occt = ReadWithOcct(*box_, "o.igs");
    EXPECT_EQ(occt.faces, 3) << occt.output;
    EXPECT_EQ(occt.colors, "RED BLUE") << occt.output;
}

TEST_F(ModelConversion, IgesNamedWithALineFeedStillReads)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "a\nb.igs,iges"});
    const IgesFile file = Checked(*box_, "a\nb.igs");
    ASSERT_FALSE(file.global.empty());
    EXPECT_EQ(Trimmed(file.global[0]), ",,7Hunnamed,7Ha b.igs,");
    const OcctReading occt = ReadWithOcct(*box_, "\"a\\nb.igs\"");
    EXPECT_EQ(occt.faces, 12) << occt.output;
}

TEST_F(ModelConversion, IgesOfOddModelsAndFailingOutputs)
{
    // Facets with NaN and infinite corners (binary: the text reader refuses
    // "nan") are skipped; the two left are written in a sound file.
    harness::ExpectCleanConversion(*box_, {"nanb.stl", "n.igs,iges"}, modeltest::NANB_SKIPPED);
    const std::string bytes = box_->Read("n.igs");
    EXPECT_EQ(bytes.find("nan"), std::string::npos);
    EXPECT_EQ(bytes.find("inf"), std::string::npos);
    EXPECT_EQ(CheckIgesStructure(bytes, "n.igs").Count(108), 2);
    // A big sphere (90000 triangles) ends within the test's time limit.
    harness::ExpectCleanConversion(*box_, {"big.stl", "big.igs,iges"});
    const IgesFile big = Checked(*box_, "big.igs");
    EXPECT_EQ(big.Count(106), big.Count(108));
    EXPECT_GT(big.Count(108), 80000);
    box_->Shell("rm -f n.igs big.igs");

    harness::ExpectRuns(*box_,
                        {
                            {{"e.stl,stl", "fail.igs,iges"}, "No drawing to export.\n", 1},
                            {{"cube.stl", "no/such/o.igs,iges"}, "Can't open no/such/o.igs!\n", 1},
                            {{"cube.stl", "/dev/full,iges"}, "Can't write to /dev/full!\n", 1},
                        },
                        harness::GuardedRunOptions());
}
