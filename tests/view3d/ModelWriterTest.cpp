// The DXF, STL, OBJ and GiD model writers on models built by hand: whole
// files byte for byte, the visible objects and their numbering, the
// transforms of positions and normals, and the failures a user can meet.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "import3d/StlTextReader.h"
#include "model/PolygonData.h"
#include "view3d/ModelView.h"
#include "view3d/ModelWriterWalk.h"
#include "view3d/ObjectShape.h"
#include "view3d/WrittenText.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Writer = void (ModelView::*)(const std::string&);

struct NamedWriter {
    const char* name;
    Writer write;
};

// HiddenObjectIsAbsentFromEveryFile picks results by position, 2 for stlb and 3 for obj, so a
// change of order here must be carried over there. The name serves both as failure label and as
// file name.
const NamedWriter ALL_WRITERS[] = {
    {"dxf", &ModelView::WriteDxf},     {"stlt", &ModelView::WriteStlText}, {"stlb", &ModelView::WriteStlBinary},
    {"obj", &ModelView::WriteObj},     {"gid", &ModelView::WriteGidMesh},
};

// An index into the model's materials, checked in Build. The "1" that tests expect under DXF group
// 62 is a colour number, red, and equals this index by coincidence.
constexpr int RED = 1;
// Material 0, the builder's grey, is written white: its display colour is
// ambient plus diffuse.
constexpr const char* GREY = "7";

// The corners run around the square, so {0, 1, 2} and {0, 2, 3} share the diagonal from 0 to 2.
const std::vector<Vec3d> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

using modeltest::CUBE_TRIANGLES;
using modeltest::CubePoints;
using modeltest::ObjectShape;
using modeltest::Occurrences;
using modeltest::Unix;

// Text after the last line feed is dropped: "a\nb\n" gives two lines, "a\nb" gives one. An empty
// file gives none, which is why tests check the size before they index.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The values of one DXF group code, in file order.
std::vector<std::string> GroupValues(const std::string& dxf, const std::string& code)
{
    const std::vector<std::string> lines = Lines(dxf);
    std::vector<std::string> values;
    // Steps over code and value together, so a value equal to the code is not taken for one. The
    // text must have plain line feeds, since a CR would stay on the code and nothing would match.
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        if (lines[i] == code)
            values.push_back(lines[i + 1]);
    return values;
}

// Reads straight from the buffer without a bounds check; the tests assert the file size first.
float FloatAt(const std::string& bytes, size_t offset)
{
    uint32_t bits;
    std::memcpy(&bits, bytes.data() + offset, 4);  // the test host is little-endian, as the file
    return std::bit_cast<float>(bits);
}

// Used at offset 80 of a binary STL, where the facet count follows the header.
uint32_t U32At(const std::string& bytes, size_t offset)
{
    uint32_t n;
    std::memcpy(&n, bytes.data() + offset, 4);
    return n;
}

// Fixture that holds one model, one view on it and a sandbox for the files. A test describes
// shapes, calls Build, may change the view's transform or single triangles, then runs a writer
// through Written or WrittenText and compares the result. A test that builds a second model calls
// reader.model.Clear() before it.
class ModelWriterTest : public harness::ShownMessagesTest {
protected:
    // Builds the model from the shapes and makes the view ready on it. The
    // model's material 1 is red, after the builder's grey 0.
    void Build(const std::vector<ObjectShape>& objects)
    {
        PolygonData& model = reader.model;
        model.BeginLoad();
        // Keeps the RED constant honest: the shapes refer to materials by index, and a different
        // index here would colour them wrongly.
        EXPECT_EQ(model.AppendMaterial(Material(1, 0, 0)), RED);
        modeltest::BuildModel(model, objects);
        view.modelReader = &reader;
        // A view that is not marked refuses to write and answers "No drawing to export.", as
        // NothingToWriteMakesNoFile shows with ClearDirty.
        view.MarkDirty();
    }

    std::string PathOf(const std::string& name) const { return box.Path(name).string(); }

    // The file one writer makes, as written.
    std::string Written(Writer write, const std::string& name = "out")
    {
        (view.*write)(PathOf(name));
        // A missing file fails the test here, and the empty string returned below lets the
        // caller's comparison go on without reading it.
        EXPECT_TRUE(box.Exists(name)) << name;
        return box.Exists(name) ? box.Read(name) : std::string();
    }

    // For the text formats, so that expected files can be spelled with plain line feeds. Binary
    // STL is taken from Written, whose bytes must stay untouched.
    std::string WrittenText(Writer write, const std::string& name = "out") { return Unix(Written(write, name)); }

    // The comment under 999 carries the full path, so the name must be the one handed to the
    // writer.
    std::string DxfHeader(const std::string& name = "out") const
    {
        return "999\nVantoric V3.20 " + PathOf(name) + "\n0\nSECTION\n2\nENTITIES\n";
    }

    harness::Sandbox box;
    // Declared before the view, which keeps a pointer to it: members are destroyed in reverse
    // order, so the view goes first.
    StlTextReader reader;
    ModelView view{false};
};

TEST_F(ModelWriterTest, DxfSquareIsTwoFacesEachHidingTheSharedDiagonal)
{
    ObjectShape square;
    square.points = SQUARE;
    square.triangles = {{0, 1, 2}, {0, 2, 3}};
    Build({square});
    // In the first face, 0-1-2, the diagonal is the third side, from corner 2 back to 0. The
    // fourth corner repeats the third, so both the side of no length (4) and the one after it (8)
    // are marked, giving 12. In the second face, 0-2-3, the diagonal is the first side, giving 1.
    EXPECT_EQ(WrittenText(&ModelView::WriteDxf), DxfHeader() +
                                                      "0\n3DFACE\n8\n3D\n62\n" + GREY + "\n"
                                                      "10\n0\n20\n0\n30\n0\n"
                                                      "11\n1\n21\n0\n31\n0\n"
                                                      "12\n1\n22\n1\n32\n0\n"
                                                      "13\n1\n23\n1\n33\n0\n"
                                                      "70\n12\n"
                                                      "0\n3DFACE\n8\n3D\n62\n" + GREY + "\n"
                                                      "10\n0\n20\n0\n30\n0\n"
                                                      "11\n1\n21\n1\n31\n0\n"
                                                      "12\n0\n22\n1\n32\n0\n"
                                                      "13\n0\n23\n1\n33\n0\n"
                                                      "70\n1\n"
                                                      "0\nENDSEC\n0\nEOF\n");
}

TEST_F(ModelWriterTest, DxfGroup70MarksOnlyFlatJoins)
{
    struct Case {
        const char* what;
        std::vector<Vec3d> points;
        std::vector<std::array<int, 3>> triangles;
        std::vector<std::string> hidden;  // group 70 values in file order
    };
    // In the first case the faces are 0-1-2 and 0-3-2. Both have the diagonal as their third side,
    // so both carry 12, where the same square wound alike gives 12 and 1.
    const std::vector<Case> cases = {
        // The second face wound the other way still lies flat against the first.
        {"opposite winding", SQUARE, {{0, 1, 2}, {0, 3, 2}}, {"12", "12"}},
        // Folded by 90 degrees along the diagonal: a crease, no group 70.
        {"fold", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}}, {}},
        // Only borders.
        {"lone triangle", SQUARE, {{0, 1, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's object has to go first, or its faces would be counted with this
        // one's.
        reader.model.Clear();
        ObjectShape shape;
        shape.points = c.points;
        shape.triangles = c.triangles;
        Build({shape});
        const std::string dxf = WrittenText(&ModelView::WriteDxf);
        // An empty expected list means the group is left out altogether; a group 70 with the value
        // 0 would fail too.
        EXPECT_EQ(GroupValues(dxf, "70"), c.hidden);
        EXPECT_EQ(Occurrences(dxf, "\n3DFACE\n"), static_cast<int>(c.triangles.size()));
    }
}

TEST_F(ModelWriterTest, DxfPolylinesAreOneLineASegment)
{
    ObjectShape lines;
    lines.points = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 3}, {5, 5, 5}};
    lines.material = RED;
    // The same two lines are listed twice, once for each setting of the last field, so that one
    // file covers closed and open lines, including a line of a single point.
    lines.lines = {{{0, 1, 2, 3}, RED}, {{4}, RED}, {{0, 1, 2, 3}, RED, true}, {{4}, RED, true}};
    Build({lines});
    const std::string dxf = WrittenText(&ModelView::WriteDxf);
    // Closed: 4 + 1 (the lone point joined to itself); open: 3 + 0.
    EXPECT_EQ(Occurrences(dxf, "\nLINE\n"), 8);
    EXPECT_EQ(Occurrences(dxf, "3DFACE"), 0);
    EXPECT_EQ(GroupValues(dxf, "62"), std::vector<std::string>(8, "1"));
    // From the last point (0, 2, 3) back to the first (0, 0, 0). Searching for it joined to the
    // next string also checks that the segments follow the order of the lines.
    const std::string closing = "0\nLINE\n8\n3D\n62\n1\n10\n0\n20\n2\n30\n3\n11\n0\n21\n0\n31\n0\n";
    const std::string toItself = "0\nLINE\n8\n3D\n62\n1\n10\n5\n20\n5\n30\n5\n11\n5\n21\n5\n31\n5\n";
    EXPECT_NE(dxf.find(closing + toItself), std::string::npos) << dxf;

    // No triangles: the STL files hold nothing but their frame.
    EXPECT_EQ(WrittenText(&ModelView::WriteStlText, "t.stl"),
              "solid " + PathOf("t.stl") + " created by Vantoric V3.20\nendsolid\n");
    const std::string binary = Written(&ModelView::WriteStlBinary, "b.stl");
    // 80 bytes of header and a 4-byte count, with no facet after them.
    ASSERT_EQ(binary.size(), 84u);
    EXPECT_EQ(U32At(binary, 80), 0u);
}

TEST_F(ModelWriterTest, DxfPointsOptionWritesTheVerticesOnly)
{
    // The option is global state that WriteDxf depends on, so the scope object has to be alive
    // when the writer runs.
    harness::SettingScope<uint8_t> points(&GlobalSettings::writerOption3d, 1);
    ObjectShape cube;
    cube.points = CubePoints();
    cube.triangles = CUBE_TRIANGLES;
    cube.lines = {{{0, 7}, RED}};
    cube.material = RED;
    Build({cube});
    const std::string dxf = WrittenText(&ModelView::WriteDxf);
    // One point for each vertex of the object, not one for each of the 36 triangle corners. The
    // cube also has a line, which must leave no LINE entity behind.
    EXPECT_EQ(Occurrences(dxf, "\nPOINT\n"), 8);
    EXPECT_EQ(Occurrences(dxf, "3DFACE"), 0);
    EXPECT_EQ(Occurrences(dxf, "\nLINE\n"), 0);
    // The point (1, 1, 1) is followed at once by ENDSEC, so it is the last entity and has no
    // groups beyond its one position.
    EXPECT_NE(dxf.find("0\nPOINT\n8\n3D\n62\n1\n10\n1\n20\n1\n30\n1\n0\nENDSEC\n"), std::string::npos) << dxf;
}

TEST_F(ModelWriterTest, AllHiddenLeavesTheFramesOnly)
{
    ObjectShape cube;
    cube.points = CubePoints();
    cube.triangles = CUBE_TRIANGLES;
    cube.hidden = true;
    Build({cube});
    EXPECT_EQ(WrittenText(&ModelView::WriteDxf), DxfHeader() + "0\nENDSEC\n0\nEOF\n");
    // The GiD format as written here has no frame around its blocks, so without a visible object
    // the file exists but is empty.
    EXPECT_EQ(WrittenText(&ModelView::WriteGidMesh, "g"), "");
    EXPECT_EQ(WrittenText(&ModelView::WriteObj, "o"), "# Generated by Vantoric V3.20\n# " + PathOf("o") + "\n\ng\n");
    EXPECT_EQ(Written(&ModelView::WriteStlBinary, "b").size(), 84u);
    // A model with nothing but hidden objects still counts as a drawing: the files are made and no
    // message appears, unlike the case of no objects at all.
    EXPECT_EQ(Shown(), "");
}

// Every file of a model with a hidden object equals that of the model
// without it: no entity, facet, vertex or number shifts.
TEST_F(ModelWriterTest, HiddenObjectIsAbsentFromEveryFile)
{
    ObjectShape hidden;
    hidden.points = CubePoints();
    hidden.triangles = CUBE_TRIANGLES;
    hidden.lines = {{{0, 1, 2}}};
    hidden.hidden = true;
    ObjectShape a;
    a.points = SQUARE;
    a.triangles = {{0, 1, 2}, {0, 2, 3}};
    // The corners have different normals, so the OBJ file gets vn lines and both of its number
    // sequences are put to the test.
    a.normals = {{0, 0, 1}, {0.6, 0, 0.8}, {0, 0.6, 0.8}, {0, 0, 1}};
    a.triangleNormals = {{0, 1, 2}, {0, 2, 3}};
    ObjectShape b;
    b.points = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    b.triangles = {{0, 1, 2}};
    b.normals = {{0, 0, 1}, {0.6, 0, 0.8}, {0, 0.6, 0.8}};
    b.triangleNormals = {{0, 1, 2}};

    std::vector<std::string> with, without;
    // A hidden object stands before the first visible one and another between the two, so a hidden
    // object that advanced the numbers would show in either place.
    Build({hidden, a, hidden, b});
    // The same file names are used in both rounds because DXF, text STL and OBJ carry the path in
    // their contents. The second round overwrites the files, whose contents are held in the
    // vectors by then.
    for (const NamedWriter& w : ALL_WRITERS)
        with.push_back(Written(w.write, w.name));
    reader.model.Clear();
    Build({a, b});
    for (const NamedWriter& w : ALL_WRITERS)
        without.push_back(Written(w.write, w.name));
    for (size_t i = 0; i < with.size(); ++i)
        EXPECT_EQ(with[i], without[i]) << ALL_WRITERS[i].name;
    // Entry 2 is the binary STL, with two facets of a and one of b.
    EXPECT_EQ(U32At(with[2], 80), 3u);
    // Entry 3 is the OBJ file. Object a takes vertices 1 to 4 and normals 1 to 4, so b starts at 5
    // in both.
    EXPECT_NE(Unix(with[3]).find("f 5//5 6//6 7//7\n"), std::string::npos) << with[3];
}

TEST_F(ModelWriterTest, StlCubeInBothForms)
{
    ObjectShape cube;
    cube.points = CubePoints();
    cube.triangles = CUBE_TRIANGLES;
    Build({cube});
    const std::string text = WrittenText(&ModelView::WriteStlText, "t.stl");
    EXPECT_EQ(Occurrences(text, "facet normal "), 12);
    // The first facet, (0, 2, 1) on the bottom face.
    EXPECT_EQ(text.substr(0, text.find("endfacet\n") + 9),
              "solid " + PathOf("t.stl") +
                  " created by Vantoric V3.20\n"
                  "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 1 0 0\nendloop\nendfacet\n");
    EXPECT_TRUE(text.ends_with("endloop\nendfacet\nendsolid\n"));

    const std::string binary = Written(&ModelView::WriteStlBinary, "b.stl");
    // 84 bytes before the facets and 12 times 50 for them.
    ASSERT_EQ(binary.size(), 684u);
    EXPECT_EQ(binary.substr(0, 80), "Created by Vantoric V3.20" + std::string(55, ' '));
    EXPECT_EQ(U32At(binary, 80), 12u);
    // The same facet as in the text file: the normal (0, 0, -1), then the corners (0, 0, 0), (0,
    // 1, 0) and (1, 0, 0), as twelve consecutive floats.
    const float first[12] = {0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(FloatAt(binary, 84 + 4 * k), first[k]) << k;
    // A facet takes 50 bytes: 48 for twelve floats, then a two-byte attribute field that has to be
    // zero.
    for (int facet = 0; facet < 12; ++facet)
        EXPECT_EQ(binary.substr(84 + 50 * facet + 48, 2), std::string(2, '\0')) << facet;
}

// Facet normals follow the transforms without being made unit again, and
// keep standing on their faces under a stretch.
TEST_F(ModelWriterTest, StlFacetNormalsThroughTheTransforms)
{
    struct Case {
        const char* what;
        Vec3d objectScale;
        double viewScale;
        double viewTurnZ;  // degrees
        const char* normal;
    };
    // The plain normal is (1, 1, 0) over the root of 2. With x stretched by 2, an edge becomes
    // (-2, 1, 0); the normal mapped like a point, (1.41421, 0.707107, 0), would not be at right
    // angles to it, but (0.707107, 1.41421, 0) is. Its length, 1.58114, is still that of the
    // normal mapped like a point.
    const Case cases[] = {
        {"plain", {1, 1, 1}, 1, 0, "0.707107 0.707107 0"},
        {"view scaled by 2", {1, 1, 1}, 2, 0, "1.41421 1.41421 0"},
        {"stretched object", {2, 1, 1}, 1, 0, "0.707107 1.41421 0"},
        {"turned view", {1, 1, 1}, 1, 90, "-0.707107 0.707107 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reader.model.Clear();
        ObjectShape shape;
        shape.points = {{1, 0, 0}, {0, 1, 0}, {1, 0, 1}};
        shape.triangles = {{0, 1, 2}};
        shape.transform.Scale(c.objectScale);
        Build({shape});
        // The view outlives the case, so its transform is reset before the new scale and turn are
        // added; otherwise they would pile up.
        view.viewTransform = Matrix3x4();
        view.viewTransform.Scale({c.viewScale, c.viewScale, c.viewScale});
        view.viewTransform.RotateZ({0, 0, 0}, c.viewTurnZ * M_PI / 180.0);
        const std::vector<std::string> lines = Lines(WrittenText(&ModelView::WriteStlText, "t.stl"));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], std::string("facet normal ") + c.normal);
        const std::string binary = Written(&ModelView::WriteStlBinary, "b.stl");
        ASSERT_EQ(binary.size(), 134u);
        // The normal opens the facet record, so its three floats lie at 84, 88 and 92.
        const double length = std::hypot(FloatAt(binary, 84), FloatAt(binary, 88), FloatAt(binary, 92));
        // The unit normal has x and y of 1 over the root of 2, so scaling gives hypot(sx, sy) over
        // the root of 2, times the view scale: 2 for the view scaled by 2. The turn does not
        // change it.
        const double expected = std::hypot(c.objectScale.x, c.objectScale.y) / std::sqrt(2.0) * c.viewScale;
        EXPECT_NEAR(length, expected, 1e-6);
    }
}

// Where the linear part only turns, mirrors or scales evenly (or is flat),
// a normal is L n to the last bit, as two plain steps give it.
TEST(NormalTransformTest, PlainWhereNothingStretches)
{
    Matrix3x4 turned;
    turned.RotateAboutAxis(0.3, -0.5, 0.8, 0.7);
    // Factors of -3, 3 and 3 flip the handedness but stretch lengths equally in every direction,
    // so this still counts as even.
    Matrix3x4 mirrored;
    mirrored.Scale({-3, 3, 3});
    mirrored.RotateX({1, 2, 3}, 0.4);
    // A z factor of 0 leaves the matrix without an inverse, so the normal cannot be found through
    // one.
    Matrix3x4 flat;
    flat.Scale({1, 1, 0});
    Matrix3x4 tilt;
    tilt.RotateY({0, 0, 0}, 1.1);
    const Matrix3x4 identity;
    struct Case {
        const char* what;
        const Matrix3x4& object;
        const Matrix3x4& view;
    };
    const Case cases[] = {
        {"turned", turned, tilt}, {"mirrored, even", mirrored, turned}, {"flat", flat, tilt}, {"identity", identity, identity}};
    // The second is rounded to six digits and so not exactly of length 1; making it unit again
    // would change its bits. The third becomes the zero vector under the flat matrix and must come
    // out as zeros, not as NaN.
    const Vec3d normals[] = {{0.6, 0, 0.8}, {0.267261, 0.534522, -0.801784}, {0, 0, 1}};
    for (const Case& c : cases)
        for (const Vec3d& n : normals) {
            // Object first, then view, as two separate steps. Multiplying the matrices first and
            // applying the product could round differently and fail the exact comparisons below.
            // The second call reads and writes the same vector, which ApplyLinear has to allow.
            Vec3d plain;
            c.object.ApplyLinear(plain, n);
            c.view.ApplyLinear(plain, plain);
            const Vec3d got = NormalTransform(c.object, c.view).Apply(n);
            EXPECT_EQ(got.x, plain.x) << c.what;
            EXPECT_EQ(got.y, plain.y) << c.what;
            EXPECT_EQ(got.z, plain.z) << c.what;
        }
}

TEST_F(ModelWriterTest, ObjNumbersVerticesAndNormalsOverTheFile)
{
    ObjectShape smooth;  // 4 vertices, its own 4 normals
    smooth.points = SQUARE;
    smooth.triangles = {{0, 1, 2}, {0, 2, 3}};
    // The 3e-7 is expected as a plain 0 in the first vn line, so tiny remainders must not appear
    // in exponent form.
    smooth.normals = {{3e-7, 0, 1}, {0.6, 0, 0.8}, {0, 0.6, 0.8}, {0, 0, 1}};
    smooth.triangleNormals = {{0, 1, 2}, {0, 2, 3}};
    ObjectShape flat;  // 3 vertices, one normal a face
    flat.points = {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}};
    flat.triangles = {{0, 1, 2}};
    // With a single normal for the whole face the object is written without normals: it adds no vn
    // line and its face reads "f 5 6 7".
    flat.normals = {{0, 0, 1}};
    flat.triangleNormals = {{0, 0, 0}};
    ObjectShape smoothAgain;
    smoothAgain.points = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    smoothAgain.triangles = {{0, 1, 2}};
    smoothAgain.normals = {{0, 0, 1}, {0.8, 0, 0.6}, {0, 0.8, 0.6}};
    smoothAgain.triangleNormals = {{0, 1, 2}};
    ObjectShape lines;  // vertices and an empty group, and it shifts the numbers
    lines.points = {{5, 5, 5}, {6, 6, 6}};
    lines.lines = {{{0, 1}}};
    Build({smooth, flat, lines, smoothAgain});
    // The vertices of all four objects come first, then the normals, then one group an object.
    // Both number sequences run through the file but at different speeds: before smoothAgain there
    // are 4 + 3 + 2 = 9 vertices and 4 normals, so its face begins with 10//5.
    EXPECT_EQ(WrittenText(&ModelView::WriteObj, "o.obj"), "# Generated by Vantoric V3.20\n# " + PathOf("o.obj") +
                                                               "\n\ng\n"
                                                               "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                                               "v 0 0 1\nv 2 0 1\nv 0 2 1\n"
                                                               "v 5 5 5\nv 6 6 6\n"
                                                               "v 0 0 2\nv 1 0 2\nv 0 1 2\n"
                                                               "vn 0 0 1\nvn 0.6 0 0.8\nvn 0 0.6 0.8\nvn 0 0 1\n"
                                                               "vn 0 0 1\nvn 0.8 0 0.6\nvn 0 0.8 0.6\n"
                                                               "\ng\nf 1//1 2//2 3//3\nf 1//1 3//3 4//4\n"
                                                               "\ng\nf 5 6 7\n"
                                                               "\ng\n"
                                                               "\ng\nf 10//5 11//6 12//7\n");
}

TEST_F(ModelWriterTest, ObjFaceWithACornerWithoutNormalStandsWithoutNormals)
{
    ObjectShape smooth;
    smooth.points = SQUARE;
    smooth.triangles = {{0, 1, 2}, {0, 2, 3}};
    smooth.normals = {{0, 0, 1}, {0.6, 0, 0.8}, {0, 0.6, 0.8}, {0, 0, 1}};
    smooth.triangleNormals = {{0, 1, 2}, {0, 2, 3}};
    Build({smooth});
    // As smoothing leaves the corners of a fan of no area.
    reader.model.Objects().begin()->triangles[1].n1 = -1;
    // One corner without a normal strips the whole second face to plain vertex numbers, since an
    // OBJ face must use one form for all of its corners. The first face keeps its normals.
    const std::string text = WrittenText(&ModelView::WriteObj, "o.obj");
    EXPECT_NE(text.find("\nf 1//1 2//2 3//3\nf 1 3 4\n"), std::string::npos) << text;
}

TEST_F(ModelWriterTest, GidBlocksNumberFromOneInView)
{
    ObjectShape first;
    first.points = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    first.triangles = {{0, 1, 2}};
    first.transform.Scale({2, 1, 1});
    ObjectShape second;
    second.points = SQUARE;
    second.triangles = {{0, 1, 2}, {0, 2, 3}};
    Build({first, second});
    // The object's transform first, then the view's.
    view.viewTransform.t = Vec3d{1, 0, 0};
    // The point (1, 0, 0) is scaled to x = 2 and then moved to x = 3; the other order would give
    // 4. Each object has a block of its own, and nodes and elements start again at 1 in it, unlike
    // the numbers of an OBJ file.
    EXPECT_EQ(WrittenText(&ModelView::WriteGidMesh, "m.gid"),
              "MESH dimension 3 ElemType Triangle Nnode 3\nCoordinates\n"
              "1 3 0 0\n2 1 1 0\n3 1 0 1\n"
              "End Coordinates\n\nElements\n"
              "1 1 2 3\n"
              "End Elements\n\n"
              "MESH dimension 3 ElemType Triangle Nnode 3\nCoordinates\n"
              "1 1 0 0\n2 2 0 0\n3 2 1 0\n4 1 1 0\n"
              "End Coordinates\n\nElements\n"
              "1 1 2 3\n2 1 3 4\n"
              "End Elements\n\n");
}

TEST_F(ModelWriterTest, NothingToWriteMakesNoFile)
{
    // Two ways to have nothing to write, a model without objects and a view that is not ready,
    // must end in the same message.
    for (const bool withObject : {false, true}) {
        reader.model.Clear();
        if (withObject) {
            ObjectShape square;
            square.points = SQUARE;
            square.triangles = {{0, 1, 2}};
            Build({square});
            view.ClearDirty();  // a model, but a view that is not ready
        } else {
            reader.model.BeginLoad();
            reader.model.EndLoad();
            view.modelReader = &reader;
            view.MarkDirty();
        }
        for (const NamedWriter& w : ALL_WRITERS) {
            SCOPED_TRACE(std::string(w.name) + (withObject ? " not ready" : " no objects"));
            // Done before each writer, so that the message checked below belongs to this writer
            // and not to the one before.
            ResetErrorShown();
            (view.*w.write)(PathOf(w.name));
            // The refusal has to come before the file is opened, or an empty file would be left
            // behind.
            EXPECT_FALSE(box.Exists(w.name));
            EXPECT_EQ(Shown(), "No drawing to export.\n");
        }
    }
}

TEST_F(ModelWriterTest, FullDiskIsReportedOnce)
{
    ObjectShape cube;
    cube.points = CubePoints();
    cube.triangles = CUBE_TRIANGLES;
    Build({cube});
    for (const NamedWriter& w : ALL_WRITERS) {
        SCOPED_TRACE(w.name);
        ResetErrorShown();
        (view.*w.write)("/dev/full");
        // The comparison is with the whole text shown, so a second report, say from closing the
        // file after the failed write, would fail here.
        EXPECT_EQ(Shown(), "Can't write to /dev/full!\n");
        // The view owns one output file that the writers share; left open, it would stand in the
        // way of the next writer.
        EXPECT_FALSE(view.outputFile.IsOpen());
    }
    // The view writes again after a failure.
    EXPECT_EQ(Occurrences(WrittenText(&ModelView::WriteStlText), "facet normal"), 12);
}

TEST_F(ModelWriterTest, LineFeedInThePathBecomesABlank)
{
    ObjectShape square;
    square.points = SQUARE;
    square.triangles = {{0, 1, 2}};
    Build({square});
    // The path as it must appear inside the files. The files themselves keep the line feed or
    // carriage return in their names.
    const std::string shown = PathOf("a b");
    struct Case {
        Writer write;
        const char* name;
        std::string line;
        // Counted from 0: the path stands in the second line of DXF and OBJ files and in the first
        // of a text STL.
        size_t lineNumber;
    };
    const Case cases[] = {
        {&ModelView::WriteDxf, "a\nb.dxf", "Vantoric V3.20 " + shown + ".dxf", 1},
        {&ModelView::WriteStlText, "a\nb.stl", "solid " + shown + ".stl created by Vantoric V3.20", 0},
        {&ModelView::WriteObj, "a\rb.obj", "# " + shown + ".obj", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = Lines(WrittenText(c.write, c.name));
        // Asks for at least one line after the one compared, so the index below is valid and the
        // file goes on past the name.
        ASSERT_GT(lines.size(), c.lineNumber + 1);
        EXPECT_EQ(lines[c.lineNumber], c.line);
    }
}

}  // namespace
