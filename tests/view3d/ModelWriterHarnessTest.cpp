// STL models of outside producers written as DXF, STL, OBJ and GiD through
// the built program, and the files judged by outside readers: admesh for
// STL, assimp for STL, OBJ and DXF, ezdxf for DXF.
#include "view3d/ModelConversionSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Point = std::array<double, 3>;

using harness::Lines;

// The lines of a text file that must end every line with CR LF, without the CRs.
std::vector<std::string> CrLfLines(const std::string& text)
{
    // Both checks are needed: the loop below finds a bare line feed inside the text, this one a
    // last line cut short, and an empty text fails here too.
    EXPECT_TRUE(text.ends_with("\r\n"));
    std::vector<std::string> lines = Lines(text);
    for (std::string& line : lines) {
        EXPECT_TRUE(line.ends_with("\r")) << line;
        // A line without its CR keeps its last character, so later comparisons show the text as it
        // was written.
        if (line.ends_with("\r"))
            line.pop_back();
    }
    return lines;
}

// A prefix with a trailing blank tells apart keywords that begin alike: "v " counts the vertices
// of an OBJ file and leaves out its "vn" lines.
int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.starts_with(prefix); }));
}

// The "vertex x y z" points of a text STL.
std::vector<Point> StlVertices(const std::string& text)
{
    std::vector<Point> points;
    for (const std::string& line : Lines(text)) {
        Point p;
        // The leading blank in the format skips any indentation. Lines such as "facet normal" or
        // "endloop" yield fewer than three numbers and are dropped, so p is read only once it is
        // filled. A CR at the end of the line does no harm, as scanning stops after the third
        // number.
        if (std::sscanf(line.c_str(), " vertex %lf %lf %lf", &p[0], &p[1], &p[2]) == 3)
            points.push_back(p);
    }
    return points;
}

// The same set of points, each within what six digits can tell apart.
void ExpectSamePoints(std::vector<Point> got, std::vector<Point> expected)
{
    // The tolerance grows with the expected value but not below 1e-5: for b = 200 a difference of
    // 0.002 passes, for b = 0 one of 0.00001.
    const auto near = [](const Point& a, const Point& b) {
        for (int k = 0; k < 3; ++k)
            if (std::fabs(a[k] - b[k]) > 1e-5 * std::max(1.0, std::fabs(b[k])))
                return false;
        return true;
    };
    // A triangle list repeats shared corners, so a cube comes in as 36 points and leaves as 8. The
    // first point of each cluster is kept. Each point is compared with those kept so far, which
    // suits small models but not large ones.
    const auto unique = [&](std::vector<Point>& points) {
        std::vector<Point> kept;
        for (const Point& p : points)
            if (std::none_of(kept.begin(), kept.end(), [&](const Point& k) { return near(k, p); }))
                kept.push_back(p);
        points = kept;
    };
    unique(got);
    unique(expected);
    // With the repeats gone and the counts equal, a search in one direction is enough for points
    // that lie well apart: an expected point left out would make the counts differ or leave a
    // stray point in got. Order and connection of the points are not compared.
    EXPECT_EQ(got.size(), expected.size());
    for (const Point& p : got)
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const Point& e) { return near(p, e); }))
            << p[0] << " " << p[1] << " " << p[2];
}

using harness::NumberAfter;

// stderr is folded in, so that a complaint from the tool lands in the text a failed check prints.
// The path stands between single quotes for the shell and must not hold one itself.
std::string Admesh(const harness::Sandbox& box, const std::string& path)
{
    return box.ShellOutput("admesh '" + path + "' 2>&1");
}

double AdmeshFacets(const harness::Sandbox& box, const std::string& path)
{
    return NumberAfter(Admesh(box, path), "Number of facets");
}

double AssimpFaces(const harness::Sandbox& box, const std::string& path)
{
    // The line feed before the label ties it to the start of a line, so the word inside another
    // line of the report is not taken for the face count.
    return NumberAfter(box.ShellOutput("assimp info '" + path + "' 2>&1"), "\nFaces");
}

// What admesh must say of a sound unit cube.
void ExpectSoundCube(const std::string& report, const char* fileType)
{
    EXPECT_NE(report.find(std::string("File type          : ") + fileType), std::string::npos) << report;
    EXPECT_EQ(NumberAfter(report, "Number of facets"), 12) << report;
    EXPECT_NE(report.find("Volume   :  1.000000"), std::string::npos) << report;
    // Zero here means neighbouring facets agree in their corner order; zero fixed normals means
    // the stored normals agree with that order. A writer that swapped two corners or flipped a
    // normal would fail on one of them.
    EXPECT_EQ(NumberAfter(report, "Backwards edges"), 0) << report;
    EXPECT_EQ(NumberAfter(report, "Normals fixed"), 0) << report;
}

}  // namespace

TEST_F(ModelConversion, BinaryStlOfACube)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "o.stl,stlb"});
    const std::string bytes = box_->Read("o.stl");
    // 80 bytes of header, 4 of facet count and 12 facets of 50 bytes make 684. It is an ASSERT
    // because the reads below use fixed offsets.
    ASSERT_EQ(bytes.size(), 684u);
    EXPECT_EQ(bytes.substr(0, 25), "Created by Vantoric V3.20");
    // The text takes 25 bytes and the blanks fill the header up to 80, where the count begins.
    EXPECT_EQ(bytes.substr(25, 55), std::string(55, ' '));
    uint32_t count;
    // memcpy avoids an unaligned read. The file stores the count little-endian, so the comparison
    // holds on a host of the same byte order.
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(count, 12u);
    ExpectSoundCube(Admesh(*box_, "o.stl"), "Binary STL file");
    EXPECT_EQ(AssimpFaces(*box_, "o.stl"), 12);
}

TEST_F(ModelConversion, TextStlFromBothStlForms)
{
    // A binary input, and a binary one whose header begins "solid".
    for (const char* input : {"cubeb.stl", "solid.stl"}) {
        SCOPED_TRACE(input);
        // Both keywords must give the text form; the second pass overwrites the file of the first.
        for (const char* keyword : {"stlt", "stl"}) {
            SCOPED_TRACE(keyword);
            harness::ExpectCleanConversion(*box_, {input, std::string("o.stl,") + keyword});
            const std::string text = box_->Read("o.stl");
            const std::vector<std::string> lines = CrLfLines(text);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "solid o.stl created by Vantoric V3.20");
            EXPECT_EQ(lines.back(), "endsolid");
            EXPECT_EQ(CountPrefix(lines, "facet normal "), 12);
            ExpectSoundCube(Admesh(*box_, "o.stl"), "ASCII STL file");
            // The input of this pass is binary, so the points are compared with cube.stl, the text
            // form of the cube. They are compared as sets, since the order of facets is not part
            // of what is tested.
            ExpectSamePoints(StlVertices(text), StlVertices(box_->Read("cube.stl")));
        }
    }
}

TEST_F(ModelConversion, StandardViewMovesTheWrittenVertices)
{
    const std::vector<Point> input = StlVertices(box_->Read("box.stl"));
    // 12 triangles of 3 corners.
    ASSERT_EQ(input.size(), 36u);
    // The top view is a quarter turn about the line y = 0.5, z = 0.25 parallel to x. A point on
    // that line stays put: 0.75 - 0.25 = 0.5 and 0.5 - 0.25 = 0.25. A point at y = 0.5, z = 0 goes
    // to y = 0.75, z = 0.25.
    std::vector<Point> top;
    for (const Point& p : input)
        top.push_back({p[0], 0.75 - p[2], p[1] - 0.25});
    struct Case {
        const char* input;
        const std::vector<Point>& expected;
    };
    // The front view must leave the points where they were, just as naming no view does.
    const Case cases[] = {{"box.stl,stl,top", top}, {"box.stl,stl,front", input}, {"box.stl", input}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        harness::ExpectCleanConversion(*box_, {c.input, "v.stl,stlt"});
        ExpectSamePoints(StlVertices(box_->Read("v.stl")), c.expected);
    }
}

TEST_F(ModelConversion, ObjOfAFlatCube)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "o.obj,obj"});
    const std::vector<std::string> lines = CrLfLines(box_->Read("o.obj"));
    // Four head lines, 8 vertices, a blank line with the "g" of the face group, and 12 faces.
    // Eight vertices instead of 36 show that the facets share their corners.
    ASSERT_EQ(lines.size(), 4u + 8 + 2 + 12);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"# Generated by Vantoric V3.20", "# o.obj", "", "g"}));
    const std::regex vertex(R"(v -?[0-9.e+-]+ -?[0-9.e+-]+ -?[0-9.e+-]+)");
    for (size_t i = 4; i < 12; ++i)
        EXPECT_TRUE(std::regex_match(lines[i], vertex)) << lines[i];
    EXPECT_EQ(lines[12], "");
    EXPECT_EQ(lines[13], "g");
    // Plain numbers without "//" mean faces without normals, and the range 1 to 8 keeps them on
    // vertices that exist.
    const std::regex face(R"(f ([1-8]) ([1-8]) ([1-8]))");
    for (size_t i = 14; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], face)) << lines[i];
    EXPECT_EQ(CountPrefix(lines, "vn"), 0);
    EXPECT_EQ(AssimpFaces(*box_, "o.obj"), 12);
}

TEST_F(ModelConversion, ObjOfASmoothBallHasNormals)
{
    harness::ExpectCleanConversion(*box_, {"ball.stl", "b.obj,obj"});
    const std::vector<std::string> lines = CrLfLines(box_->Read("b.obj"));
    const int normals = CountPrefix(lines, "vn ");
    EXPECT_GT(normals, 0);
    // A corner is written as vertex//normal, with the texture place between the slashes left
    // empty.
    const std::regex face(R"(f ([0-9]+)//([0-9]+) ([0-9]+)//([0-9]+) ([0-9]+)//([0-9]+))");
    const int vertices = CountPrefix(lines, "v ");
    int faces = 0;
    for (const std::string& line : lines) {
        if (!line.starts_with("f "))
            continue;
        ++faces;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, face)) << line;
        // Odd groups hold the vertex numbers and the even group after each holds its normal
        // number, so k steps by two.
        for (int k = 1; k <= 6; k += 2) {
            EXPECT_LE(std::stoi(m[k]), vertices) << line;
            EXPECT_LE(std::stoi(m[k + 1]), normals) << line;
        }
    }
    const double facets = AdmeshFacets(*box_, "ball.stl");
    EXPECT_GT(facets, 0);
    // The facets of the input are counted by admesh, so a facet lost on reading shows up as well
    // as one lost on writing.
    EXPECT_EQ(faces, facets);
    EXPECT_EQ(AssimpFaces(*box_, "b.obj"), facets);
}

TEST_F(ModelConversion, GidMeshOfACube)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "o.gid,gid"});
    const std::vector<std::string> lines = CrLfLines(box_->Read("o.gid"));
    // Two head lines, 8 nodes, three lines between the blocks, 12 elements, and the end mark with
    // a blank line after it.
    ASSERT_EQ(lines.size(), 2u + 8 + 3 + 12 + 2);
    EXPECT_EQ(lines[0], "MESH dimension 3 ElemType Triangle Nnode 3");
    EXPECT_EQ(lines[1], "Coordinates");
    // Numbers start at 1 while lines[2] holds the first node, hence the index 1 + i.
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(lines[1 + i].starts_with(std::to_string(i) + " ")) << lines[1 + i];
    EXPECT_EQ(lines[10], "End Coordinates");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], "Elements");
    const std::regex element(R"(([0-9]+) [1-8] [1-8] [1-8])");
    for (int j = 1; j <= 12; ++j) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[12 + j], m, element)) << lines[12 + j];
        EXPECT_EQ(std::stoi(m[1]), j);
    }
    EXPECT_EQ(lines[25], "End Elements");
    EXPECT_EQ(lines[26], "");
}

TEST_F(ModelConversion, DxfOfACubeReadsInEzdxfAndAssimp)
{
    harness::ExpectCleanConversion(*box_, {"cube.stl", "o.dxf,dxf"});
    const std::vector<std::string> lines = CrLfLines(box_->Read("o.dxf"));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "999");
    EXPECT_EQ(lines[1], "Vantoric V3.20 o.dxf");
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"0", "ENDSEC", "0", "EOF"}));
    int colours = 0, hidden = 0;
    // DXF is a run of line pairs, a group code and then its value. Stepping by two stays on the
    // codes, so a value that happens to be 62 or 70 is not counted.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i] == "62") {
            ++colours;
            EXPECT_EQ(lines[i + 1], "7");
        }
        if (lines[i] == "70") {
            ++hidden;
            const std::string& v = lines[i + 1];
            // Group 70 is a bit set of hidden sides: 1 for the first, 2 for the second. The third
            // side of a triangle gives 12 = 4 + 8, because the fourth corner repeats the third and
            // the way back to the first corner is then the fourth side.
            EXPECT_TRUE(v == "1" || v == "2" || v == "12") << v;
        }
    }
    EXPECT_EQ(colours, 12);
    EXPECT_EQ(hidden, 12);  // each face lies flat against its neighbour across one diagonal

    EXPECT_NE(box_->ShellOutput("/usr/bin/python3 -m ezdxf audit o.dxf 2>&1").find("No errors found."),
              std::string::npos);
    int status = 0;
    // The script prints type and layer of each entity in model space. Comparing the whole output
    // with twelve equal lines also rules out stray entities and warnings.
    const std::string entities = box_->ShellOutput(
        "/usr/bin/python3 -c 'import ezdxf,sys\n"
        "for e in ezdxf.readfile(\"o.dxf\").modelspace(): print(e.dxftype(), e.dxf.layer)' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << entities;
    std::string twelve;
    for (int i = 0; i < 12; ++i)
        twelve += "3DFACE 3D\n";
    EXPECT_EQ(entities, twelve);
    EXPECT_EQ(AssimpFaces(*box_, "o.dxf"), 12);
}

TEST_F(ModelConversion, BigModelKeepsEveryFacet)
{
    harness::ExpectCleanConversion(*box_, {"big.stl", "big-o.stl,stlb"});
    const double facets = AdmeshFacets(*box_, "big.stl");
    // Guards the test itself: the comparison below says little unless the input really is large.
    EXPECT_GT(facets, 10000);
    EXPECT_EQ(AdmeshFacets(*box_, "big-o.stl"), facets);
}

TEST_F(ModelConversion, WriterFailuresEndWithStatusOne)
{
    // A missing directory fails when the file is opened. /dev/full opens but refuses the data with
    // a full-disk error, so those two rows reach the failure while writing, once for text and once
    // for binary.
    harness::ExpectRuns(*box_,
                        {
                            {{"cube.stl", "no/such/o.stl,stlb"}, "Can't open no/such/o.stl!\n", 1},
                            {{"cube.stl", "/dev/full,stlt"}, "Can't write to /dev/full!\n", 1},
                            {{"cube.stl", "/dev/full,stlb"}, "Can't write to /dev/full!\n", 1},
                        },
                        harness::GuardedRunOptions());
}

TEST_F(ModelConversion, DxfNamedWithALineFeedStillReads)
{
    // The name goes into the value of the leading 999 comment. A line feed left in it would split
    // that value in two and put the codes and values after it out of step.
    harness::ExpectCleanConversion(*box_, {"cube.stl", "a\nb.dxf,dxf"});
    const std::vector<std::string> lines = CrLfLines(box_->Read("a\nb.dxf"));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Vantoric V3.20 a b.dxf");
    // The code right after the comment must be the next pair's "0", which shows the pairs are
    // still in step.
    EXPECT_EQ(lines[2], "0");
    int status = 0;
    // The doubled backslash reaches Python as \n inside its string and becomes the line feed of
    // the file name there; the single one ends the import statement.
    const std::string out = box_->ShellOutput(
        "/usr/bin/python3 -c 'import ezdxf\nprint(len(ezdxf.readfile(\"a\\nb.dxf\").modelspace()))' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "12\n");
}
