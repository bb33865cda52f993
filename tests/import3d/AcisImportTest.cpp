// The SAT reader through modeldump, on models written from the record
// grammar by tools/satfixture: the cube and its variants, a cylinder and a
// sphere judged by admesh, a holed face, a wire, a torus face and a face
// with an intcurve edge; the cube on an exact intcurve and spline face,
// with subtype references right and wrong; ezdxf's SAT 700, which this reader cannot take;
// and the program, which still opens SAT files as text.
#include "import3d/ModelImportSuite.h"

#include "import3d/AcisReader.h"
#include "import3d/SatSubtype.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using harness::Lines;
using modeltest::NumberAfter;
using modeltest::Point;

// The parts of a modeldump these tests judge.
struct SatDump {
    std::string objectLine;
    std::vector<std::string> materials;
    std::vector<std::string> styles;
    std::vector<Point> vertices;
    std::vector<std::array<int, 4>> triangles;  // corners and material
    std::vector<std::vector<int>> lines;
    std::string transform;
    std::string home;
    std::string text;
};

// Runs modeldump in the sandbox and expects exit status 0, so a test about a file that modeldump
// refuses has to call RunProgram itself. The expectations here do not return: after a bad status
// the output is still parsed, and the fields that found nothing stay empty for the caller's own
// checks to notice.
SatDump DumpOf(const harness::Sandbox& box, const std::string& file)
{
    const harness::RunResult r = box.RunProgram(harness::ToolPath("modeldump"), {file}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, "modeldump " + file);
    EXPECT_EQ(r.status, 0) << r.out;
    const modeltest::Dumped parsed = modeltest::ParseDump(r.out);
    SatDump d;
    d.text = r.out;
    for (const modeltest::DumpedMaterial& m : parsed.materials)
        d.materials.push_back(m.line);
    d.styles = parsed.styles;
    if (!parsed.objects.empty()) {
        d.objectLine = parsed.objects.front().line;
        d.transform = parsed.objects.front().transform;
    }
    for (const modeltest::DumpedObject& o : parsed.objects) {
        d.vertices.insert(d.vertices.end(), o.vertices.begin(), o.vertices.end());
        for (const modeltest::DumpedTriangle& t : o.triangles)
            d.triangles.push_back({t.vertices[0], t.vertices[1], t.vertices[2], t.material});
        for (const modeltest::DumpedLine& l : o.polylines)
            d.lines.push_back(l.points);
    }
    if (const size_t box = parsed.home.find("box "); box != std::string::npos)
        d.home = parsed.home.substr(box + 4);
    return d;
}

// The six numbers of a box line.
std::vector<double> Box(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> numbers;
    for (double x; in >> x;)
        numbers.push_back(x);
    return numbers;
}

void ExpectBox(const std::string& home, const std::vector<double>& expected)
{
    const std::vector<double> box = Box(home);
    // ASSERT leaves only this helper, not the test that called it, and keeps the loop from reading
    // past a short list.
    ASSERT_EQ(box.size(), 6u) << home;
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], expected[i], 1e-6) << home;
}

struct Admesh {
    double facets, volume, backwards;
    std::string text;
};

Admesh AdmeshOfStl(const harness::Sandbox& box, const std::string& sat)
{
    const harness::RunResult r =
        box.RunProgram(harness::ToolPath("modeldump"), {sat, "o.stl,stlb"}, harness::GuardedRunOptions());
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string text = box.ShellOutput("admesh o.stl 2>&1");
    return {NumberAfter(text, "Number of facets"), NumberAfter(text, "Volume"), NumberAfter(text, "Backwards edges"),
            text};
}

// Half the cross product of two sides in x and y. z is ignored, so this is the true area only for
// faces parallel to the xy plane. fabs drops the winding: (0, 0), (4, 0), (4, 4) gives |4 * 4 - 4
// * 0| / 2 = 8, and so does the reverse order.
double Area(const SatDump& d, const std::array<int, 4>& t)
{
    const Point& a = d.vertices.at(static_cast<size_t>(t[0]));
    const Point& b = d.vertices.at(static_cast<size_t>(t[1]));
    const Point& c = d.vertices.at(static_cast<size_t>(t[2]));
    return std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
}

const double CUBE_LOW = 0.5 - std::sqrt(3.0) / 2;
const double CUBE_HIGH = 0.5 + std::sqrt(3.0) / 2;

}  // namespace

TEST_F(ModelImport, SatCubeInThreeVersionsIsOneClosedObject)
{
    for (const char* file : {"cube.sat", "cube105.sat", "cube400.sat"}) {
        SCOPED_TRACE(file);
        const SatDump d = DumpOf(*box_, file);
        // Eight vertices rather than 24 mean that the faces share their corners, and six normals
        // are one for each side. A closed triangle mesh without handles has 2V - 4 triangles, here
        // 2 * 8 - 4 = 12.
        EXPECT_EQ(d.objectLine, "object 0: material 0 flags 0 vertices 8 normals 6 texcoords 0 triangles 12 lines 0");
        ExpectBox(d.home, {CUBE_LOW, CUBE_HIGH, CUBE_LOW, CUBE_HIGH, CUBE_LOW, CUBE_HIGH});
        // The dump prints the line ends of the info text as visible escapes and then breaks the
        // line itself, hence the doubled backslashes in front of each real newline.
        EXPECT_NE(d.text.find("\\r\\n\nFormat: ACIS Save File text format (SAT)\\r\\n\n"), std::string::npos) << d.text;
        const bool strings = std::string(file) == "cube400.sat";
        EXPECT_EQ(d.text.find("\\r\\n\n ID for product which produced file: ACIS_Test\\r\\n\n"
                              "   ACIS version which produced file: ACIS 4.0 NT\\r\\n\n"
                              "                 Date file produced: Thu Jan 01 00:00:00 2004\\r\\n\n") !=
                      std::string::npos,
                  strings)
            << d.text;
    }
    const Admesh stl = AdmeshOfStl(*box_, "cube.sat");
    EXPECT_EQ(stl.facets, 12) << stl.text;
    EXPECT_EQ(stl.volume, 1.0) << stl.text;
    EXPECT_EQ(stl.backwards, 0) << stl.text;
}

TEST_F(ModelImport, SatCubeColoursAndPlacement)
{
    const SatDump colored = DumpOf(*box_, "cubecolor.sat");
    ASSERT_EQ(colored.materials.size(), 3u) << colored.text;
    EXPECT_EQ(colored.materials[1].rfind("display 1 0 0 ambient 1 0 0 diffuse 1 0 0 ", 0), 0u);
    EXPECT_EQ(colored.materials[2].rfind("display 0 0 1 ambient 0 0 1 diffuse 0 0 1 ", 0), 0u);
    // Material -1 on the object means that the triangles carry their own. Each cube side gives two
    // triangles in a row, so 2 and 3 are the one blue side and the other ten are red; material 0
    // is used by none of them.
    EXPECT_EQ(colored.objectLine.rfind("object 0: material -1 ", 0), 0u) << colored.objectLine;
    ASSERT_EQ(colored.triangles.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(colored.triangles[i][3], i == 2 || i == 3 ? 2 : 1) << "triangle " << i;

    const SatDump moved = DumpOf(*box_, "cubemoved.sat");
    // The object keeps its placement as a transform, and the home box has to take it into account.
    // The low x checked below is 2 + 2 * (0.5 - 0.8660254) = 1.2679492.
    EXPECT_EQ(moved.transform, "t 2 4 6 x 2 0 0 y 0 2 0 z 0 0 2");
    // Each point p becomes (2, 4, 6) + 2p: the unit cube's home box, doubled and moved.
    ExpectBox(moved.home, {1.2679492, 4.7320508, 3.2679492, 6.7320508, 5.2679492, 8.7320508});
}

TEST_F(ModelImport, SatCylinderAndSphereAreClosedTessellations)
{
    const SatDump cylinder = DumpOf(*box_, "cyl.sat");
    // Two rings of 36 points, shared by the caps and the side. A cap of 36 corners takes 36 - 2 =
    // 34 triangles, and the side takes two for each of its 36 segments.
    EXPECT_EQ(cylinder.vertices.size(), 72u);
    // Two caps of 34 and the side of 72.
    EXPECT_EQ(cylinder.triangles.size(), 140u);
    // The cylinder of radius 1 and height 1 measures 2 by 2 by 1, so its half diagonal is sqrt(1 +
    // 1 + 0.25) = 1.5 about a middle at z 0.5.
    ExpectBox(cylinder.home, {-1.5, 1.5, -1.5, 1.5, -1, 2});
    Admesh stl = AdmeshOfStl(*box_, "cyl.sat");
    EXPECT_EQ(stl.facets, 140) << stl.text;
    // The volume of the 36-sided prism, 18 * sin(10 degrees) = 3.12567, and not the pi of the
    // round cylinder, because the facets lie inside it. Changing the number of segments moves this
    // value.
    EXPECT_NEAR(stl.volume, 3.12567, 1e-5) << stl.text;
    EXPECT_EQ(stl.backwards, 0) << stl.text;

    const SatDump sphere = DumpOf(*box_, "sphere.sat");
    EXPECT_EQ(sphere.vertices.size(), 326u);
    // Again 2V - 4 for a closed mesh: 2 * 326 - 4 = 648. The volume below stays under the 4.18879
    // of the true unit sphere, since the mesh is inscribed in it.
    EXPECT_EQ(sphere.triangles.size(), 648u);
    const double r = std::sqrt(3.0);
    ExpectBox(sphere.home, {-r, r, -r, r, -r, r});
    stl = AdmeshOfStl(*box_, "sphere.sat");
    EXPECT_EQ(stl.facets, 648) << stl.text;
    EXPECT_NEAR(stl.volume, 4.11279, 1e-5) << stl.text;
    EXPECT_EQ(stl.backwards, 0) << stl.text;
}

TEST_F(ModelImport, SatFaceWithoutFinitePointsLeavesTheGoodFaces)
{
    // A sphere face beside a cone face whose cosine is 0, or a sphere whose
    // radius overflows: the sphere alone is built, the other face adds
    // nothing, and one warning counts its points.
    const struct {
        const char* file;
        const char* warning;
    } cases[] = {
        {"spherecone.sat", "72 points with invalid coordinates were skipped."},
        {"spherehuge.sat", "326 points with invalid coordinates were skipped."},
    };
    const SatDump sphere = DumpOf(*box_, "sphere.sat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SatDump d = DumpOf(*box_, c.file);
        const std::vector<std::string> lines = harness::Lines(d.text);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.warning);
        // The info text is cut off because its heading alone contains "inf"; what remains must
        // hold no number that is not finite.
        const std::string model = d.text.substr(0, d.text.find("\ninfo\n"));
        EXPECT_EQ(model.find("nan"), std::string::npos) << model;
        EXPECT_EQ(model.find("inf"), std::string::npos) << model;
        EXPECT_EQ(d.triangles.size(), 648u);
        EXPECT_EQ(d.home, sphere.home);
        const Admesh stl = AdmeshOfStl(*box_, c.file);
        EXPECT_EQ(stl.facets, 648) << stl.text;
        EXPECT_NEAR(stl.volume, 4.11279, 1e-5) << stl.text;
    }
}

TEST_F(ModelImport, SatHolesWiresToriAndIntcurveEdges)
{
    const SatDump holed = DumpOf(*box_, "holed.sat");
    ASSERT_EQ(holed.triangles.size(), 8u) << holed.text;
    double area = 0;
    for (const auto& t : holed.triangles) {
        area += Area(holed, t);
        double cx = 0, cy = 0;
        for (int k = 0; k < 3; ++k) {
            cx += holed.vertices.at(static_cast<size_t>(t[k]))[0] / 3;
            cy += holed.vertices.at(static_cast<size_t>(t[k]))[1] / 3;
        }
        // The centroid lies strictly inside a triangle, so one within the 2 by 2 hole betrays a
        // triangle that covers part of it. The sum of the areas, 16 - 4 = 12, then checks the
        // cover as a whole.
        EXPECT_FALSE(cx > 1 && cx < 3 && cy > 1 && cy < 3) << "a triangle in the hole at " << cx << " " << cy;
    }
    EXPECT_NEAR(area, 12, 1e-9);

    // Holes on the square's boundary, one on its corner vertex: the
    // triangles cover the difference, none flipped.
    for (const auto& [file, expected] : {std::pair{"notched.sat", 15.0}, std::pair{"diamondhole.sat", 14.0}}) {
        const SatDump notched = DumpOf(*box_, file);
        double signedArea = 0;
        for (const auto& t : notched.triangles) {
            const Point& a = notched.vertices.at(static_cast<size_t>(t[0]));
            const Point& b = notched.vertices.at(static_cast<size_t>(t[1]));
            const Point& c = notched.vertices.at(static_cast<size_t>(t[2]));
            // Unlike Area() this keeps the sign: positive when the corners run counterclockwise
            // seen from +z. A flipped triangle is negative and one without area is 0, and both
            // fail the check below.
            const double twice = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
            EXPECT_GT(twice, 0.0) << file << notched.text;
            signedArea += twice / 2;
        }
        EXPECT_NEAR(signedArea, expected, 1e-9) << file << notched.text;
    }

    const SatDump wire = DumpOf(*box_, "wire.sat");
    EXPECT_TRUE(wire.triangles.empty());
    ASSERT_EQ(wire.lines.size(), 3u) << wire.text;
    for (const std::vector<int>& line : wire.lines)
        EXPECT_EQ(line.size(), 2u);
    ASSERT_EQ(wire.styles.size(), 1u);
    EXPECT_EQ(wire.styles[0], "material -1 width 0");

    // A surface that gives no triangles is no error: DumpOf still expects status 0, and the four
    // points stay in the model on their own.
    const SatDump torus = DumpOf(*box_, "torus.sat");
    EXPECT_EQ(torus.vertices.size(), 4u) << torus.text;
    EXPECT_TRUE(torus.triangles.empty());

    const SatDump intcurve = DumpOf(*box_, "intcurve.sat");
    EXPECT_EQ(intcurve.triangles.size(), 2u) << intcurve.text;
}

TEST_F(ModelImport, SatStaysATextFileForTheProgram)
{
    harness::ExpectRuns(*box_,
                        {{{"cube.sat", "o.stl,stl"},
                          "Selected output format is unavailable for this file type.\n" + harness::UsageText(), 1},
                         {{"-p", "cube.sat"}, "Can't print this file type!\n", 1}},
                        harness::GuardedRunOptions());
}

TEST_F(ModelImport, SatOfEzdxfIsRefusedAtItsHeaderStrings)
{
    // Detection finds no SAT in it, so only the reader itself is asked.
    const harness::RunResult detected =
        box_->RunProgram(harness::ToolPath("modeldump"), {"e.sat"}, harness::GuardedRunOptions());
    EXPECT_EQ(detected.out, "not a model file: type 6\n");
    EXPECT_EQ(detected.status, 1);

    // The reader runs inside the test process here, so the settings are copied, switched to
    // command line mode for the messages to reach stdout, and put back before anything is checked.
    // Without that and the reset of the error state, later tests in the same process would inherit
    // both.
    const GlobalSettings saved = globalSettings;
    globalSettings.commandLineMode = 1;
    AcisReader reader;
    testing::internal::CaptureStdout();
    const bool loaded = reader.Load(box_->Path("e.sat").string());
    const std::string shown = testing::internal::GetCapturedStdout();
    globalSettings = saved;
    ResetErrorShown();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(shown, "Can not read integer value!\nCan not read ACIS string value!\nIt is not ACIS file!\n");
    EXPECT_TRUE(reader.model.Objects().IsEmpty());
    EXPECT_EQ(reader.version, 700);
}

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(ModelImport, SatProceduralRecordsAreReadWholeAndAddNothing)
{
    // The cube with "curve" and "surface" in place of the intcurve and the
    // spline: what the reader gave while it skipped procedural records.
    const SatDump generic = DumpOf(*box_, "cubegeneric.sat");
    // The spline face adds nothing; the two faces at the pointless edge are
    // triangulated from their other edges, the gap closed by the ring.
    EXPECT_EQ(generic.objectLine, "object 0: material 0 flags 0 vertices 8 normals 5 texcoords 0 triangles 10 lines 0");
    for (const char* file : {"cubespline.sat", "cubespline107.sat"}) {
        SCOPED_TRACE(file);
        const SatDump d = DumpOf(*box_, file);
        EXPECT_EQ(d.objectLine, generic.objectLine);
        EXPECT_EQ(d.vertices, generic.vertices);
        EXPECT_EQ(d.triangles, generic.triangles);
        EXPECT_EQ(d.text.find("Can not"), std::string::npos) << d.text;
        EXPECT_EQ(d.text.find("subtype"), std::string::npos) << d.text;
    }

    const SatDump refs = DumpOf(*box_, "cubesplineref.sat");
    EXPECT_EQ(refs.triangles, generic.triangles);
    EXPECT_EQ(Occurrences(refs.text, "Incorrect subtype reference in spline!"), 1u) << refs.text;
    EXPECT_EQ(Occurrences(refs.text, "Reference to the incorrect subtype in intcurve!"), 1u) << refs.text;
    // Each of the two messages holds the word once, so a total of two leaves no room for a third
    // complaint about subtypes.
    EXPECT_EQ(Occurrences(refs.text, "subtype"), 2u) << refs.text;
    // modeldump shows no subtype table: the reader itself counts it.
    AcisReader reader;
    ASSERT_TRUE(reader.Load(box_->Path("cubesplineref.sat").string()));
    ASSERT_EQ(reader.SubtypeCount(), 2u);
    EXPECT_EQ(reader.Subtype(0)->kind, 16);  // exactsur, on the surfaces before the curves
    EXPECT_EQ(reader.Subtype(1)->kind, 3);   // exactcur

    // DumpOf expects status 0, so this run is made by hand. The number that cannot be read leaves
    // a model without objects and status 1, but the process still has to end in order.
    const harness::RunResult bad =
        box_->RunProgram(harness::ToolPath("modeldump"), {"cubesplinebad.sat"}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(bad, "modeldump cubesplinebad.sat");
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_EQ(bad.out.rfind("Can not read floating point value!\nmodel: objects 0 ", 0), 0u) << bad.out;
}
