// The DXF reader through the built program and modeldump: ezdxf's red cube
// and admesh's ball judged by assimp and admesh, one ezdxf drawing for each
// entity kind, ezdxf's polyface and polygon meshes judged by assimp and
// ezdxf, hand-written drawings of the layer rules and of face records and
// mesh sizes that do not fit, broken drawings with the messages they give,
// and vast ones that must end in time.
#include "import3d/ModelImportSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using harness::HasLine;
using harness::Lines;
using modeltest::Admesh;
using modeltest::AdmeshReport;
using modeltest::NumberAfter;
using modeltest::Point;

// The parts of a modeldump that these tests judge.
struct Dump {
    int objects = -1;
    std::string objectLine;  // of the first object
    std::vector<std::string> materials;
    std::vector<std::string> styles;
    std::vector<Point> vertices;
    std::vector<std::array<int, 3>> triangles;
    struct Line {
        int style = -1;
        int flags = -1;
        std::vector<int> points;
    };
    std::vector<Line> lines;
    std::string text;
};

// The shared parse, with the objects' vertices, triangles and lines taken together.
Dump Parse(const harness::RunResult& r)
{
    const modeltest::Dumped parsed = modeltest::ParseDump(r.out);
    Dump d;
    d.text = r.out;
    d.objects = parsed.objectCount;
    if (!parsed.objects.empty())
        d.objectLine = parsed.objects.front().line;
    for (const modeltest::DumpedMaterial& m : parsed.materials)
        d.materials.push_back(m.line);
    d.styles = parsed.styles;
    for (const modeltest::DumpedObject& o : parsed.objects) {
        d.vertices.insert(d.vertices.end(), o.vertices.begin(), o.vertices.end());
        for (const modeltest::DumpedTriangle& t : o.triangles)
            d.triangles.push_back(t.vertices);
        for (const modeltest::DumpedLine& l : o.polylines)
            d.lines.push_back({l.style, l.flags, l.points});
    }
    return d;
}

// The material of style n, by its number in the dump.
int StyleMaterial(const Dump& d, int style)
{
    if (style < 0 || style >= static_cast<int>(d.styles.size()))
        return -1;
    return std::atoi(d.styles[static_cast<size_t>(style)].c_str() + std::string("material ").size());
}

std::string Display(const Dump& d, int material)
{
    if (material < 0 || material >= static_cast<int>(d.materials.size()))
        return "";
    const std::string& m = d.materials[static_cast<size_t>(material)];
    return m.substr(0, m.find(" ambient"));
}

double TriangleArea(const Dump& d, const std::array<int, 3>& t)
{
    const Point& a = d.vertices.at(static_cast<size_t>(t[0]));
    const Point& b = d.vertices.at(static_cast<size_t>(t[1]));
    const Point& c = d.vertices.at(static_cast<size_t>(t[2]));
    return std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2;
}

}  // namespace

TEST_F(ModelImport, DxfRedCubeOfEzdxfIsWhatAssimpReads)
{
    const Dump d = Parse(harness::RunModelDump(*box_, "red.dxf"));
    EXPECT_EQ(d.objects, 1) << d.text;
    // 0 the model's grey, 1 the reader's white, 2 the layer's red.
    ASSERT_EQ(d.materials.size(), 3u) << d.text;
    EXPECT_EQ(Display(d, 1), "display 1 1 1");
    EXPECT_EQ(Display(d, 2), "display 1 0 0");
    EXPECT_EQ(d.objectLine.rfind("object 0: material 2 flags 0 vertices 8 ", 0), 0u) << d.objectLine;
    EXPECT_NE(d.objectLine.find(" triangles 12 lines 0"), std::string::npos) << d.objectLine;
    EXPECT_NE(d.text.find("\nhome: t 0 0 0 x 1 0 0 y 0 1 0 z 0 0 1 box -0.866025404 0.866025404 -0.866025404 "
                          "0.866025404 -0.866025404 0.866025404\n"),
              std::string::npos)
        << d.text;
    EXPECT_NE(d.text.find("\\r\\n\nFormat: Autodesk DXF\\r\\n\n\\r\\n\n Polygonal data sizes:"), std::string::npos)
        << d.text;

    const std::string assimp = box_->ShellOutput("assimp info red.dxf 2>&1");
    EXPECT_EQ(NumberAfter(assimp, "Vertices"), 8) << assimp;
    EXPECT_EQ(NumberAfter(assimp, "Faces"), 12) << assimp;
    for (int axis = 0; axis < 3; ++axis) {
        const auto [low, high] = std::minmax_element(d.vertices.begin(), d.vertices.end(),
                                                     [axis](const Point& a, const Point& b) { return a[axis] < b[axis]; });
        ASSERT_NE(low, d.vertices.end());
        const std::regex extremes(R"(Minimum point\s*\(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\)\s*Maximum point\s*\()"
                                  R"(([-0-9.]+) ([-0-9.]+) ([-0-9.]+)\))");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(assimp, m, extremes)) << assimp;
        EXPECT_NEAR((*low)[axis], std::stod(m[1 + axis]), 1e-6);
        EXPECT_NEAR((*high)[axis], std::stod(m[4 + axis]), 1e-6);
    }

    // Written as binary STL by the dump tool, since the program converts DXF to nothing.
    const harness::RunResult written = harness::RunModelDumpArgs(*box_, {"red.dxf", "o.stl,stlb"});
    EXPECT_EQ(written.status, 0) << written.out;
    const AdmeshReport stl = Admesh(*box_, "o.stl");
    EXPECT_EQ(stl.facets, 12) << stl.text;
    EXPECT_EQ(stl.volume, 1.0) << stl.text;
    EXPECT_EQ(stl.backwards, 0) << stl.text;

    // A name no run wrote before, so that "no file" can fail.
    harness::ExpectRuns(*box_,
                        {{{"red.dxf", "refused.stl,stl"},
                          "Selected output format is unavailable for this file type.\n" + harness::UsageText(), 1}},
                        harness::GuardedRunOptions());
}

TEST_F(ModelImport, DxfBallOfAdmeshAndCubeOfOurWriter)
{
    const harness::RunResult r = harness::RunModelDumpArgs(*box_, {"ball.dxf", "o.stl,stlt"});
    ASSERT_EQ(r.status, 0) << r.out;
    const Dump d = Parse(r);
    const std::string assimp = box_->ShellOutput("assimp info ball.dxf 2>&1");
    const double vertices = NumberAfter(assimp, "Vertices");
    const double faces = NumberAfter(assimp, "Faces");
    EXPECT_GT(faces, 100) << assimp;
    EXPECT_EQ(static_cast<double>(d.vertices.size()), vertices) << assimp;
    EXPECT_EQ(static_cast<double>(d.triangles.size()), faces) << assimp;
    // Layer "0" of colour 7: the reader's white.
    EXPECT_EQ(d.objectLine.rfind("object 0: material 1 ", 0), 0u) << d.objectLine;
    const AdmeshReport stl = Admesh(*box_, "o.stl");
    EXPECT_EQ(stl.facets, faces) << stl.text;
    EXPECT_EQ(stl.backwards, 0) << stl.text;

    // Our own DXF of openscad's cube reads back whole.
    harness::ExpectCleanConversion(*box_, {"cube.stl", "o.dxf,dxf"});
    const Dump back = Parse(harness::RunModelDump(*box_, "o.dxf"));
    EXPECT_EQ(back.vertices.size(), 8u) << back.text;
    EXPECT_EQ(back.triangles.size(), 12u) << back.text;
}

TEST_F(ModelImport, DxfEntityKindsOfEzdxf)
{
    // Faces and solids: corners and triangles.
    const struct {
        const char* file;
        size_t vertices;
        size_t triangles;
    } faces[] = {{"face4.dxf", 4, 2}, {"face3.dxf", 3, 1}, {"solid.dxf", 4, 2}};
    for (const auto& c : faces) {
        SCOPED_TRACE(c.file);
        const Dump d = Parse(harness::RunModelDump(*box_, c.file));
        EXPECT_EQ(d.objectLine.rfind("object 0: material 1 ", 0), 0u) << d.objectLine;
        EXPECT_EQ(d.vertices.size(), c.vertices) << d.text;
        ASSERT_EQ(d.triangles.size(), c.triangles) << d.text;
        double area = 0;
        for (const auto& t : d.triangles)
            area += TriangleArea(d, t);
        // The squares are covered once: a solid's corners taken 1, 2, 3, 4 would cross.
        EXPECT_NEAR(area, c.triangles == 2 ? 1.0 : 0.5, 1e-9) << d.text;
    }

    // Lines, curves and polylines: one line each, of layer "0"'s white.
    const struct {
        const char* file;
        size_t points;
        int flags;
        bool closedByVertex;  // the last point is the first vertex again
    } lines[] = {
        {"line.dxf", 2, 0, false},     {"circle.dxf", 37, 0, true}, {"arc.dxf", 10, 0, false},
        {"arcback.dxf", 28, 0, false}, {"ellipse.dxf", 37, 0, true}, {"lwclosed.dxf", 3, 1, false},
        {"lw129.dxf", 3, 1, false},    {"poly3d.dxf", 3, 1, false},
        // polyface.dxf left this table: its faces are faces now, not one line through its corners.
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.file);
        const Dump d = Parse(harness::RunModelDump(*box_, c.file));
        ASSERT_EQ(d.lines.size(), 1u) << d.text;
        EXPECT_TRUE(d.triangles.empty()) << d.text;
        const Dump::Line& l = d.lines[0];
        EXPECT_EQ(l.points.size(), c.points) << d.text;
        EXPECT_EQ(l.flags, c.flags) << d.text;
        EXPECT_EQ(StyleMaterial(d, l.style), 1) << d.text;
        if (c.closedByVertex) {
            EXPECT_EQ(l.points.front(), 0);
            EXPECT_EQ(l.points.back(), 0);
            EXPECT_EQ(d.vertices.size(), c.points - 1);
        }
    }

    const Dump line = Parse(harness::RunModelDump(*box_, "line.dxf"));
    EXPECT_TRUE(HasLine(Lines(line.text), "style 0: material 1 width 2")) << line.text;

    const Dump arc = Parse(harness::RunModelDump(*box_, "arc.dxf"));
    ASSERT_EQ(arc.vertices.size(), 10u);
    const Point& first = arc.vertices.front();
    const Point& last = arc.vertices.back();
    EXPECT_NEAR(first[0], 1, 1e-9);
    EXPECT_NEAR(first[1], 0, 1e-9);
    EXPECT_NEAR(last[0], 0, 1e-9);
    EXPECT_NEAR(last[1], 1, 1e-9);

    const Dump ellipse = Parse(harness::RunModelDump(*box_, "ellipse.dxf"));
    double xMax = 0, yMax = 0;
    for (const Point& p : ellipse.vertices) {
        xMax = std::max(xMax, std::fabs(p[0]));
        yMax = std::max(yMax, std::fabs(p[1]));
    }
    EXPECT_NEAR(xMax, 2, 1e-9);
    EXPECT_NEAR(yMax, 1, 1e-9);

    // The polyface cube: its 8 corners, none of its face records at the origin,
    // and its six faces, once drawn as a line through the corners.
    const Dump polyface = Parse(harness::RunModelDump(*box_, "polyface.dxf"));
    EXPECT_EQ(polyface.vertices.size(), 8u) << polyface.text;
    EXPECT_EQ(polyface.triangles.size(), 12u) << polyface.text;
    EXPECT_TRUE(polyface.lines.empty()) << polyface.text;
    for (const Point& p : polyface.vertices)
        EXPECT_EQ(std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]), 1.5) << polyface.text;

    const Dump point = Parse(harness::RunModelDump(*box_, "point.dxf"));
    EXPECT_EQ(point.objectLine, "object 0: material 1 flags 0 vertices 1 normals 0 texcoords 0 triangles 0 lines 0");
    EXPECT_TRUE(HasLine(Lines(point.text), "vertex 0: 1 2 3")) << point.text;

    // Layers: an own colour wins, a missing layer gives the grey, an off one nothing.
    const Dump green = Parse(harness::RunModelDump(*box_, "green.dxf"));
    EXPECT_EQ(Display(green, std::atoi(green.objectLine.c_str() + std::string("object 0: material ").size())),
              "display 0 1 0")
        << green.text;
    const Dump nolayer = Parse(harness::RunModelDump(*box_, "nolayer.dxf"));
    EXPECT_EQ(nolayer.objectLine.rfind("object 0: material 0 ", 0), 0u) << nolayer.text;
    for (const char* nothing : {"skipped.dxf", "off.dxf"}) {
        const harness::RunResult r = harness::RunModelDump(*box_, nothing);
        EXPECT_EQ(r.status, 0) << nothing << r.out;
        EXPECT_EQ(Parse(r).objects, 0) << nothing << r.out;
    }
}

TEST_F(ModelImport, DxfHandWrittenLayersAndSections)
{
    const struct {
        const char* file;
        int objects;
        size_t lines;
        size_t triangles;
        const char* display;  // of the first line's material, or of the object's
    } cases[] = {
        {"comment.dxf", 1, 1, 0, nullptr},
        {"lower.dxf", 1, 1, 0, nullptr},
        {"unknown.dxf", 1, 0, 1, nullptr},  // the LINE in the unknown section is skipped
        {"bare.dxf", 0, 0, 0, nullptr},     // a layer without a colour is off
        {"blue.dxf", 1, 1, 0, "display 0 0 1"},
        {"bylayer.dxf", 1, 1, 0, "display 1 0 0"},
        {"byoff.dxf", 0, 0, 0, nullptr},
        {"three.dxf", 1, 0, 1, nullptr},
        {"cut.dxf", 1, 1, 1, nullptr},      // ends inside a name: what it holds
        {"section.dxf", 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        EXPECT_EQ(r.status, 0) << r.out;
        const Dump d = Parse(r);
        EXPECT_EQ(d.objects, c.objects) << r.out;
        EXPECT_EQ(d.lines.size(), c.lines) << r.out;
        EXPECT_EQ(d.triangles.size(), c.triangles) << r.out;
        if (c.display && !d.lines.empty()) {
            EXPECT_EQ(Display(d, StyleMaterial(d, d.lines[0].style)), c.display) << r.out;
        }
    }
    const Dump three = Parse(harness::RunModelDump(*box_, "three.dxf"));
    EXPECT_EQ(three.vertices.size(), 3u) << three.text;
}

TEST_F(ModelImport, DxfBrokenDrawingsSayWhy)
{
    const std::string notDxf = "File is not a valid DXF file!\n";
    const std::string badInteger = "Can not read integer value!\n";
    const std::string bad = "Bad value!\n";
    const struct {
        const char* input;
        std::string shown;
        int status;
        int objects;  // in the reader's model, -1: not judged
    } cases[] = {
        {"nosuch.dxf,dxf", "Error opening file nosuch.dxf\n" + notDxf, 1, 0},
        {"hello,dxf", notDxf, 1, 0},
        {"b.dxf,dxf", notDxf, 1, 0},
        {"badnum.dxf,dxf", "Can not read floating point value!\n" + bad, 1, 0},
        {"facebad.dxf,dxf", "Can not read floating point value!\n" + bad, 1, 1},  // the face stays
        {"textx.dxf,dxf", badInteger, 1, 1},                                      // read on; the face loads
        {"linex.dxf,dxf", badInteger + bad, 1, 0},
        {"polycut.dxf,dxf", "Code without entity!\n", 1, 0},
        {"polyjunk.dxf,dxf", "No end of vertex sequence in polyline!\n", 1, 0},
        {"layerred.dxf,dxf", badInteger + bad, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const harness::RunResult r = harness::RunModelDump(*box_, c.input);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out.substr(0, r.out.find("model: ")), c.shown) << r.out;
        EXPECT_EQ(Parse(r).objects, c.objects) << r.out;
    }
    // Each message after the line of text around the cursor; this run finds
    // the type from the content.
    const harness::RunResult r = harness::RunModelDump(*box_, "badnum.dxf");
    const std::string context = ".ENTITIES.0.LINE.10.<Error>abc.0.ENDS\\r\\n\n";
    EXPECT_NE(r.out.find(context + "\\r\\n\nCan not read floating point value!\\r\\n\n" + context +
                         "\\r\\n\nBad value!\\r\\n\n"),
              std::string::npos)
        << r.out;
}

TEST_F(ModelImport, DxfVastDrawingsEndInTime)
{
    const Dump layers = Parse(harness::RunModelDump(*box_, "layers.dxf,dxf"));
    EXPECT_EQ(layers.lines.size(), 100000u);
    // Line k is on layer k, of colour k mod 255 + 1: the first is red, the seventh white.
    ASSERT_GE(layers.lines.size(), 7u);
    EXPECT_EQ(Display(layers, StyleMaterial(layers, layers.lines[0].style)), "display 1 0 0");
    EXPECT_EQ(Display(layers, StyleMaterial(layers, layers.lines[6].style)), "display 1 1 1");

    const Dump lw = Parse(harness::RunModelDump(*box_, "lw1m.dxf,dxf"));
    ASSERT_EQ(lw.lines.size(), 1u);
    EXPECT_EQ(lw.lines[0].points.size(), 1000000u);
    EXPECT_EQ(lw.vertices.size(), 1000000u);

    // The circle and the arc have no colour (material 0); the LINEs' colours
    // -5, 300 and 2147483647 are the table's white, the reader's own material 1.
    const harness::RunResult huge = harness::RunModelDump(*box_, "huge.dxf,dxf");
    EXPECT_EQ(huge.status, 0) << huge.out;
    const Dump d = Parse(huge);
    ASSERT_EQ(d.lines.size(), 5u) << huge.out;
    for (size_t i = 0; i < d.lines.size(); ++i)
        EXPECT_EQ(StyleMaterial(d, d.lines[i].style), i < 2 ? 0 : 1) << huge.out;
    for (const Point& p : d.vertices)
        for (const double v : p)
            EXPECT_TRUE(std::isfinite(v)) << huge.out;
}

TEST_F(ModelImport, DxfLayerTablesTakeASmallMultipleOfTheFile)
{
    // 10^6 layers of distinct names (17 MB), of one name (12 MB) and bare
    // LAYER headers (8 MB), then a layer LAST of colour 1 with a LINE on it,
    // so that the table is known to have been read through.
    const std::string head = "print \"0\\nSECTION\\n2\\nTABLES\\n0\\nTABLE\\n2\\nLAYER\"";
    const std::string tail = "print \"0\\nLAYER\\n2\\nLAST\\n62\\n1\\n0\\nENDTAB\\n0\\nENDSEC\\n0\\nSECTION\\n"
                             "2\\nENTITIES\\n0\\nLINE\\n8\\nLAST\\n11\\n1\\n0\\nENDSEC\\n0\\nEOF\"";
    const struct {
        const char* file;
        const char* record;
        long limitMb;  // the address space the run may take
    } cases[] = {
        // 130 MB with one map node a layer; a record beside each node took 220.
        {"names.dxf", "0\\nLAYER\\n2\\n%d\\n", 180},
        // Repeated names and nameless records keep nothing: about 20 MB.
        {"onename.dxf", "0\\nLAYER\\n2\\nA\\n", 60},
        {"bare.dxf", "0\\nLAYER\\n", 60},
    };
    harness::RunOptions options = harness::GuardedRunOptions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        box_->Shell("awk 'BEGIN { " + head + "; for (i = 0; i < 1000000; i++) printf \"" + c.record + "\", i; " + tail +
                    " }' > " + c.file);
        // A sanitizer needs a vast address space; its run still checks the rest.
        if (options.addressSpaceLimitMb > 0)
            options.addressSpaceLimitMb = c.limitMb;
        const harness::RunResult r = harness::RunModelDumpArgs(*box_, {std::string(c.file) + ",dxf"}, options);
        EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
        const Dump d = Parse(r);
        EXPECT_EQ(d.lines.size(), 1u) << r.out.substr(0, 2000);
        if (!d.lines.empty()) {
            EXPECT_EQ(Display(d, StyleMaterial(d, d.lines[0].style)), "display 1 0 0");
        }
    }
}

namespace {

// ezdxf's meshes: the polyface cube on a red layer, on a layer that is off
// and in its own green; a 3 x 4 polygon mesh, not flat, open and closed in M,
// N and both. Then ezdxf's own count of the open mesh's faces.
const char* const EZDXF_MESHES = R"PY(
import ezdxf
from ezdxf.render import forms, MeshBuilder
def save(name, draw):
    doc = ezdxf.new("R2000")
    doc.layers.add("RED", color=1)
    doc.layers.add("OFF", color=2).off()
    draw(doc.modelspace())
    doc.saveas(name)
save("pfred.dxf", lambda m: forms.cube().render_polyface(m, dxfattribs={"layer": "RED"}))
save("pfoff.dxf", lambda m: forms.cube().render_polyface(m, dxfattribs={"layer": "OFF"}))
save("pfgreen.dxf", lambda m: forms.cube().render_polyface(m, dxfattribs={"layer": "RED", "color": 3}))
def grid(m, close_m, close_n):
    mesh = m.add_polymesh(size=(3, 4))
    for i in range(3):
        for j in range(4):
            mesh.set_mesh_vertex((i, j), (i, j, (i + j) % 2 * 0.5))
    mesh.close(close_m, close_n)
for name, close_m, close_n in (("pm", 0, 0), ("pmm", 1, 0), ("pmn", 0, 1), ("pmmn", 1, 1)):
    save(name + ".dxf", lambda m: grid(m, close_m, close_n))
mesh = ezdxf.readfile("pm.dxf").modelspace().query("POLYLINE")[0]
print(len(MeshBuilder.from_polyface(mesh).faces))
)PY";

// A POLYLINE of the given flags and header groups, its VERTEX records and SEQEND.
std::string Polyline(int flags, const std::string& header, const std::string& vertices)
{
    return "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n70\n" + std::to_string(flags) + "\n" + header + vertices +
           "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
}

std::string MeshVertex(int flags, double x, double y)
{
    std::ostringstream out;
    out << "0\nVERTEX\n70\n" << flags << "\n10\n" << x << "\n20\n" << y << "\n30\n0\n";
    return out.str();
}

std::string FaceRecord(int a, int b, int c, int d)
{
    std::ostringstream out;
    out << "0\nVERTEX\n70\n128\n71\n" << a << "\n72\n" << b << "\n73\n" << c << "\n74\n" << d << "\n";
    return out.str();
}

// The unit square's corners as polyface vertices, numbered 1 to 4.
std::string SquareCorners()
{
    return MeshVertex(192, 0, 0) + MeshVertex(192, 1, 0) + MeshVertex(192, 1, 1) + MeshVertex(192, 0, 1);
}

const char* const DROPPED = "Polyface face records naming vertices beyond their mesh were dropped: ";

}  // namespace

TEST_F(ModelImport, DxfMeshesOfEzdxfHaveTheFacesAssimpAndEzdxfFind)
{
    box_->Write("meshes.py", EZDXF_MESHES);
    int status = 0;
    const std::string ezdxfFaces = box_->ShellOutput("/usr/bin/python3 meshes.py", &status);
    ASSERT_EQ(status, 0) << ezdxfFaces;
    ASSERT_EQ(std::stoi(ezdxfFaces), 6) << "ezdxf's faces of the open 3 x 4 mesh";

    // The polyface cube: six quads of a closed box, as assimp reads them.
    const std::string assimp = box_->ShellOutput("assimp info pfred.dxf 2>&1");
    const Dump red = Parse(harness::RunModelDump(*box_, "pfred.dxf"));
    EXPECT_EQ(static_cast<double>(red.vertices.size()), NumberAfter(assimp, "Vertices")) << assimp;
    EXPECT_EQ(static_cast<double>(red.triangles.size()), NumberAfter(assimp, "Faces")) << assimp;
    EXPECT_EQ(red.triangles.size(), 12u) << red.text;
    EXPECT_TRUE(red.lines.empty()) << red.text;
    const harness::RunResult written = harness::RunModelDumpArgs(*box_, {"pfred.dxf", "o.stl,stlb"});
    ASSERT_EQ(written.status, 0) << written.out;
    const AdmeshReport stl = Admesh(*box_, "o.stl");
    EXPECT_EQ(stl.facets, 12) << stl.text;
    EXPECT_EQ(stl.volume, 1.0) << stl.text;

    // Colours as a 3DFACE takes them: the layer's, the entity's own, none on a layer that is off.
    const struct {
        const char* file;
        const char* display;  // of the object's material; null: nothing drawn
    } colours[] = {{"pfred.dxf", "display 1 0 0"}, {"pfgreen.dxf", "display 0 1 0"}, {"pfoff.dxf", nullptr}};
    for (const auto& c : colours) {
        SCOPED_TRACE(c.file);
        const Dump d = Parse(harness::RunModelDump(*box_, c.file));
        if (!c.display) {
            EXPECT_EQ(d.objects, 0) << d.text;
            continue;
        }
        ASSERT_EQ(d.objects, 1) << d.text;
        EXPECT_EQ(Display(d, std::atoi(d.objectLine.c_str() + std::string("object 0: material ").size())),
                  c.display)
            << d.text;
    }

    // The polygon mesh: (M - 1) x (N - 1) quads, one row or column more for each closed direction.
    const struct {
        const char* file;
        size_t quads;
    } meshes[] = {{"pm.dxf", 6}, {"pmm.dxf", 9}, {"pmn.dxf", 8}, {"pmmn.dxf", 12}};
    for (const auto& c : meshes) {
        SCOPED_TRACE(c.file);
        const Dump d = Parse(harness::RunModelDump(*box_, c.file));
        EXPECT_EQ(d.vertices.size(), 12u) << d.text;
        EXPECT_EQ(d.triangles.size(), 2 * c.quads) << d.text;
        EXPECT_TRUE(d.lines.empty()) << d.text;
    }
}

TEST_F(ModelImport, DxfFaceRecordsAndMeshSizesThatDoNotFit)
{
    const std::string corners = SquareCorners();
    const std::string shortMesh = "71\n3\n72\n4\n";
    // count mesh vertices in rows of the columns given, on a unit grid.
    const auto grid = [](int count, int columns) {
        std::string vertices;
        for (int i = 0; i < count; ++i)
            vertices += MeshVertex(64, i % columns, i / columns);
        return vertices;
    };
    const std::string tenVertices = grid(10, 4);
    const struct {
        const char* file;
        std::string text;
        size_t triangles;
        std::string warning;  // the info line, empty for none
        int vertices = -1;    // in the model, when checked
    } cases[] = {
        // A negative number hides an edge and is still a corner; 0 ends the face early.
        {"hidden.dxf", Polyline(64, "", corners + FaceRecord(1, -2, 3, 0) + FaceRecord(-1, 2, -3, 4)), 3, ""},
        {"short.dxf", Polyline(64, "", corners + FaceRecord(1, 2, 0, 4)), 0, ""},
        {"beyond.dxf",
         Polyline(64, "", corners + FaceRecord(1, 2, 3, 0) + FaceRecord(1, 3, 9, 0) + FaceRecord(-9, 1, 2, 0)), 1,
         std::string(DROPPED) + "2."},
        // Faces before their vertices still find them.
        {"before.dxf", Polyline(64, "", FaceRecord(1, 2, 3, 4) + corners), 2, ""},
        // Ten vertices of a 3 x 4 mesh: its two whole rows, and only their points.
        {"rows.dxf", Polyline(17, shortMesh, tenVertices), 6,
         "A polygon mesh of 3 x 4 vertices holds 10; the whole rows are drawn.", 8},
        {"onerow.dxf", Polyline(16, shortMesh, grid(5, 4)), 0,
         "A polygon mesh of 3 x 4 vertices holds 5; the whole rows are drawn.", 0},
        {"extra.dxf", Polyline(16, "71\n2\n72\n4\n", tenVertices), 6,
         "A polygon mesh of 2 x 4 vertices holds 10; the whole rows are drawn.", 8},
        {"vast.dxf", Polyline(16, "71\n2147483647\n72\n2147483647\n", tenVertices), 0,
         "A polygon mesh of 2147483647 x 2147483647 vertices holds 10; the whole rows are drawn.", 0},
        {"nosize.dxf", Polyline(16, "", tenVertices), 0, "A polygon mesh of 0 x 0 vertices has no faces.", 0},
        // Two rows or two columns do not close: that would repeat their quads turned round.
        {"closed2m.dxf", Polyline(16 + 1, "71\n2\n72\n4\n", grid(8, 4)), 6, "", 8},
        {"closed2n.dxf", Polyline(16 + 32, "71\n4\n72\n2\n", grid(8, 2)), 6, "", 8},
        {"closed2both.dxf", Polyline(16 + 1 + 32, "71\n2\n72\n2\n", grid(4, 2)), 2, "", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        box_->Write(c.file, c.text);
        const harness::RunResult r = harness::RunModelDump(*box_, c.file);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out.substr(0, r.out.find("model: ")), "") << r.out;
        const Dump d = Parse(r);
        EXPECT_EQ(d.triangles.size(), c.triangles) << r.out;
        EXPECT_TRUE(d.lines.empty()) << r.out;
        if (c.vertices >= 0) {
            EXPECT_EQ(d.vertices.size(), static_cast<size_t>(c.vertices)) << r.out;
        }
        if (!c.warning.empty()) {
            EXPECT_TRUE(HasLine(Lines(r.out), c.warning + "\\r\\n")) << r.out;
        } else {
            EXPECT_EQ(r.out.find("polygon mesh"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find(DROPPED), std::string::npos) << r.out;
        }
    }

    // 10^6 records naming a vertex the mesh lacks, across two polyfaces: one
    // warning that counts them all, and the run ends in time.
    const std::string bad = FaceRecord(1, 2, 5, 0);
    std::string many = Polyline(64, "", corners + FaceRecord(1, 2, 3, 0) + harness::Repeat(bad, 500000));
    many = many.substr(0, many.find("0\nENDSEC\n")) + "0\nPOLYLINE\n70\n64\n" + corners +
           harness::Repeat(bad, 500000) + "0\nSEQEND\n0\nENDSEC\n0\nEOF\n";
    box_->Write("many.dxf", many);
    const harness::RunResult r = harness::RunModelDumpArgs(*box_, {"many.dxf"}, harness::GuardedRunOptions());
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
    const std::vector<std::string> lines = Lines(r.out);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Polyface face records") != std::string::npos; }),
              1)
        << r.out.substr(0, 2000);
    EXPECT_TRUE(HasLine(lines, std::string(DROPPED) + "1000000.\\r\\n")) << r.out.substr(0, 2000);
    EXPECT_EQ(Parse(r).triangles.size(), 1u);
}
