// The VRML 2.0 model writer on models built by hand: a whole file byte for
// byte, shapes split by material with their names defined once and used
// after, the normal and texture nodes, the items per line, the point form,
// and the path in the title.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "import3d/StlTextReader.h"
#include "model/PolygonData.h"
#include "shell/RasterImage.h"
#include "view3d/ModelView.h"
#include "view3d/WrittenText.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using harness::Lines;

// A polyline for the builder. Its points are indices into the points of the object that holds it,
// and Build passes them to the model unchanged.
struct Line {
    std::vector<int> points;
    int material = 0;
    // A closed line does not repeat its first point here. Build sets POLYLINE_CLOSED instead, and
    // the written list is expected to return to the start: 0 1 2 3 comes out as 0 1 2 3 0 -1.
    bool closed = false;
};

// One object for the builder. Triangle materials and texture corners are
// per triangle when given; normals and texture coordinates as numbered here.
struct ObjectShape {
    std::vector<Vec3d> points;
    std::vector<std::array<int, 3>> triangles;
    // When this is not empty it replaces the object's material and needs one entry per triangle,
    // as Build indexes it by triangle number. The normal and texture corner lists follow the same
    // rule.
    std::vector<int> triangleMaterials;
    std::vector<Vec3d> normals;
    std::vector<std::array<int, 3>> triangleNormals;  // empty: the model smooths its own
    std::vector<Vec2f> texCoords;
    std::vector<std::array<int, 3>> triangleTexCoords;  // -1 corners: untextured
    std::vector<Line> lines;
    // Used for each triangle when triangleMaterials is empty; -1 stands for no material of the
    // object's own.
    int material = -1;
    bool hidden = false;
    Matrix3x4 transform;
};

// These are the indices AppendMaterial must return in Build. They start at 1 because material 0 is
// already taken, and they reappear in the names mat1, mat2 and mat3 in the written file.
constexpr int RED = 1;
constexpr int GREEN = 2;
constexpr int TEXTURED = 3;

const std::vector<Vec3d> SQUARE = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// The two triangles share the diagonal from point 0 to point 2.
const std::vector<std::array<int, 3>> SQUARE_TRIANGLES = {{0, 1, 2}, {0, 2, 3}};

using modeltest::Occurrences;
using modeltest::Unix;

// The list that follows a field name ("coordIndex", "normalIndex", ...), up to its closing bracket.
std::string ListAfter(const std::string& text, const std::string& field, size_t from = 0)
{
    // The indent and line break are part of the search, so that "coordIndex" does not match inside
    // "texCoordIndex". A missing field yields a readable text, which then fails the caller's
    // comparison. Pass a later position to reach the list of a later shape.
    const size_t at = text.find("    " + field + "\n    [", from);
    if (at == std::string::npos)
        return "(no " + field + ")";
    const size_t start = text.find('[', at) + 1;
    // The result keeps the line break after the opening bracket and drops the one before the
    // closing bracket, so a list of one triangle reads "\n0 1 2 -1".
    return text.substr(start, text.find("\n    ]", start) - start);
}

// A texture of width x height colours in storage order.
std::shared_ptr<RasterImage> Texture(int width, int height, const std::vector<RgbColor>& colours)
{
    auto image = std::make_shared<RasterImage>();
    image->width = width;
    image->height = height;
    // The buffer is sized by the colours given, not by width times height, so the caller must pass
    // exactly that many.
    image->pixels = std::make_unique<RgbColor[]>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
        image->pixels[i] = colours[i];
    return image;
}

constexpr RgbColor R{255, 0, 0};
constexpr RgbColor B{0, 0, 255};

// The model lives in the reader and the view refers to it by pointer. A test calls Build, then
// Written, and may repeat both with another model, because Build empties the reader's model first.
class Vrml2WriterTest : public harness::ShownMessagesTest {
protected:
    // Builds the model and makes the view ready on it: material 1 red, 2
    // green, 3 white with the texture given (none: untextured).
    void Build(const std::vector<ObjectShape>& objects, std::shared_ptr<RasterImage> texture = nullptr,
               bool repeat = true)
    {
        PolygonData& model = reader.model;
        model.Clear();
        model.BeginLoad();
        // The expectations on the returned indices guard the constants above: were the numbering
        // to shift, each test's material names would be wrong for a reason unrelated to the
        // writer.
        EXPECT_EQ(model.AppendMaterial(Material(1, 0, 0)), RED);
        EXPECT_EQ(model.AppendMaterial(Material(0, 1, 0)), GREEN);
        Material white(1, 1, 1);
        white.texture = texture;
        white.repeatS = repeat;
        white.repeatT = repeat;
        EXPECT_EQ(model.AppendMaterial(white), TEXTURED);
        for (const ObjectShape& shape : objects) {
            // What is added until EndObject belongs to this object. Point, normal and texture
            // numbers are passed without an offset, so each shape counts its own from 0.
            ModelObject* object = model.BeginObject();
            for (const Vec3d& p : shape.points)
                model.AddVertexFrom(p);
            for (const Vec3d& n : shape.normals)
                model.AddNormal(n.x, n.y, n.z);
            for (const Vec2f& t : shape.texCoords)
                model.AddTexCoord(t.u, t.v);
            for (size_t i = 0; i < shape.triangles.size(); ++i) {
                const auto& v = shape.triangles[i];
                // A corner index of -1 means that the corner has no normal or no texture
                // coordinate.
                const auto none = std::array<int, 3>{-1, -1, -1};
                const auto n = shape.triangleNormals.empty() ? none : shape.triangleNormals[i];
                const auto t = shape.triangleTexCoords.empty() ? none : shape.triangleTexCoords[i];
                const int m = shape.triangleMaterials.empty() ? shape.material : shape.triangleMaterials[i];
                model.AddTriangle(v[0], v[1], v[2], n[0], n[1], n[2], m, t[0], t[1], t[2]);
            }
            for (const Line& line : shape.lines)
                model.AddPolyline(line.points, line.material, 0.0, line.closed ? POLYLINE_CLOSED : 0);
            object->transform = shape.transform;
            if (shape.hidden)
                object->flags |= OBJECT_HIDDEN;
            model.EndObject();
        }
        model.EndLoad();
        // A view without these two steps has nothing to write: the failure test exports before any
        // Build and gets "No drawing to export."
        view.modelReader = &reader;
        view.MarkDirty();
    }

    std::string PathOf(const std::string& name) const { return box.Path(name).string(); }

    std::string Written(const std::string& name = "out.wrl")
    {
        view.WriteVrml2(PathOf(name));
        // This expectation does not stop the test; a missing file gives an empty string, so the
        // caller's own comparisons fail as well.
        EXPECT_TRUE(box.Exists(name)) << name;
        return box.Exists(name) ? Unix(box.Read(name)) : std::string();
    }

    harness::Sandbox box;
    // Declared before the view, so it is destroyed after the view that points to it.
    StlTextReader reader;
    ModelView view{false};
};

// All six corners share one normal, so the writer leaves out the normal node and tests can compare
// short texts.
ObjectShape FlatSquare(int material)
{
    ObjectShape square;
    square.points = SQUARE;
    square.triangles = SQUARE_TRIANGLES;
    square.normals = {{0, 0, 1}};
    square.triangleNormals = {{0, 0, 0}, {0, 0, 0}};
    square.material = material;
    return square;
}

TEST_F(Vrml2WriterTest, FlatSquareOfOneMaterialWholeFile)
{
    Build({FlatSquare(RED)});
    // With one flat, untextured object each name occurs once, as a DEF, and there is neither a
    // normal nor a texture node. Points are written two to a line.
    EXPECT_EQ(Written(), "#VRML V2.0 utf8\nWorldInfo\n{\n info [\"Generated by Vantoric V3.20\"]\n title \"" +
                             PathOf("out.wrl") +
                             "\"\n}\n"
                             "Group\n{\n children\n [\n"
                             "  Shape\n  {\n   appearance Appearance\n   {\n"
                             "    material DEF mat1 Material\n    {\n"
                             "     ambientIntensity 1\n     diffuseColor 1 0 0\n     emissiveColor 0 0 0\n"
                             "     shininess 0.1\n     specularColor 0 0 0\n     transparency 0\n    }\n"
                             "   }\n"
                             "   geometry IndexedFaceSet\n   {\n"
                             "    coord  DEF c0 Coordinate\n    {\n     point\n     [\n"
                             "0 0 0 1 0 0\n1 1 0 0 1 0\n     ]\n    }\n"
                             "    creaseAngle 0.541052\n"
                             "    coordIndex\n    [\n0 1 2 -1 0 2 3 -1\n    ]\n"
                             "   }\n  }\n"
                             " ]\n}\n");
}

TEST_F(Vrml2WriterTest, MaterialRunsShareNamesAndObjectsCountVisibleOnes)
{
    ObjectShape runs = FlatSquare(-1);
    runs.points.push_back({0, 0, 1});
    runs.triangles.push_back({0, 1, 4});
    runs.triangleNormals.push_back({0, 0, 0});
    // Red, green, red: the last triangle must open a third shape and not join the first, since
    // shapes follow runs of equal material in triangle order.
    runs.triangleMaterials = {RED, GREEN, RED};
    ObjectShape hidden = FlatSquare(GREEN);
    hidden.hidden = true;
    Build({runs, hidden, FlatSquare(RED)});
    const std::string text = Written();
    EXPECT_EQ(Occurrences(text, "Group\n{\n children\n [\n"), 2);
    // Three runs in the first object and one shape in the last; the hidden object adds none.
    EXPECT_EQ(Occurrences(text, "  Shape\n"), 4);
    EXPECT_EQ(Occurrences(text, "DEF mat1 Material"), 1);
    EXPECT_EQ(Occurrences(text, "DEF mat2 Material"), 1);
    // Used by the third run and by the last object: material names hold across the whole file,
    // while each written object has its own coordinate name.
    EXPECT_EQ(Occurrences(text, "    material USE mat1\n   }\n"), 2);
    EXPECT_EQ(Occurrences(text, "    coord  USE c0\n    creaseAngle"), 2);
    // The object after the hidden one is the second written.
    EXPECT_EQ(Occurrences(text, "    coord  DEF c1 Coordinate"), 1);
    EXPECT_EQ(Occurrences(text, "c2"), 0);
    // Each run's own triangles, a list of its own.
    const size_t second = text.find("USE c0");
    EXPECT_EQ(ListAfter(text, "coordIndex"), "\n0 1 2 -1");
    EXPECT_EQ(ListAfter(text, "coordIndex", second), "\n0 2 3 -1");
    EXPECT_EQ(ListAfter(text, "coordIndex", text.find("USE c0", second + 1)), "\n0 1 4 -1");
}

TEST_F(Vrml2WriterTest, AmbientIntensityIsTheAmbientShareOfTheDiffuse)
{
    struct Case {
        Vec3d ambient, diffuse;
        const char* written;
    };
    // The first case has no diffuse to divide by and gives 0. The second would be 2 and is held at
    // 1. In the third the components add up to 0.3 and 0.6, which gives 0.5.
    const Case cases[] = {
        {{1, 1, 1}, {0, 0, 0}, "0"},
        {{1, 1, 1}, {0.5, 0.5, 0.5}, "1"},
        {{0.1, 0.2, 0}, {0.6, 0, 0}, "0.5"},
    };
    for (const Case& c : cases) {
        Build({FlatSquare(RED)});
        Material& red = reader.model.materials[RED];
        red.ambient = c.ambient;
        red.diffuse = c.diffuse;
        // The line break after the number keeps an expected "0" from matching "0.5".
        EXPECT_NE(Written().find(std::string("\n     ambientIntensity ") + c.written + "\n"), std::string::npos)
            << c.written;
    }
}

// Normals are written where corners differ, standing on their faces under
// a stretch, tiny components as 0; a corner without one names normal 0.
TEST_F(Vrml2WriterTest, SmoothNormalsThroughTheNormalTransform)
{
    ObjectShape smooth;
    smooth.points = SQUARE;
    smooth.triangles = SQUARE_TRIANGLES;
    smooth.normals = {{0.6, 0, 0.8}, {0, 0.6, 0.8}, {3e-7, 0, 1}};
    smooth.triangleNormals = {{0, 1, 2}, {0, 2, 1}};
    // Doubling x must halve the x part of a normal relative to the rest: 0.6 0 0.8 takes the
    // direction of 0.3 0 0.8. The expected 0.506397 0 1.35039 has that direction and the length of
    // the plainly stretched vector 1.2 0 0.8, about 1.442, so written normals need not have unit
    // length.
    smooth.transform.Scale({2, 1, 1});
    Build({smooth});
    // Taken away after loading, on the stored triangle. In the file -1 ends a face, so writing the
    // missing index as it stands would cut the face short; the list must read 0 2 0 -1.
    reader.model.Objects().begin()->triangles[1].n2 = -1;
    const std::string text = Written();
    EXPECT_NE(text.find("    normal DEF n0 Normal\n    {\n     vector\n     [\n"
                        "0.506397 0 1.35039 0 0.6 0.8\n0 0 1\n      ]\n    }\n    creaseAngle "),
              std::string::npos)
        << text;
    EXPECT_EQ(ListAfter(text, "normalIndex"), "\n0 1 2 -1 0 2 0 -1");
    // The points go through the transform too: x = 1 is written as 2.
    EXPECT_NE(text.find("     [\n0 0 0 2 0 0\n2 1 0 0 1 0\n     ]\n    }\n"), std::string::npos) << text;

    Build({FlatSquare(RED)});
    const std::string flat = Written();
    EXPECT_EQ(Occurrences(flat, "Normal"), 0);
    EXPECT_EQ(Occurrences(flat, "normal"), 0);
}

// The texture goes with its material into every shape that names it; a
// triangle without texture corners names coordinate 0.
TEST_F(Vrml2WriterTest, TextureDefinedOnceAndUsedByEveryShape)
{
    ObjectShape shape;
    shape.points = SQUARE;
    shape.triangles = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    // The green triangle between the textured ones splits them into two shapes, so the second has
    // to refer back to the texture.
    shape.triangleMaterials = {TEXTURED, GREEN, TEXTURED};
    shape.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 0.5f}};
    shape.triangleTexCoords = {{0, 1, 2}, {-1, -1, -1}, {1, 2, 3}};
    Build({shape}, Texture(2, 2, {R, R, R, B}));
    const std::string text = Written();
    EXPECT_NE(text.find("     transparency 0\n    }\n    texture DEF tex3 PixelTexture\n    {\n     image 2 2 3\n"
                        "0xFF0000 0xFF0000 0xFF0000 0x0000FF\n     repeatS TRUE\n     repeatT TRUE\n    }\n   }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    material USE mat3\n    texture USE tex3\n   }\n"), std::string::npos) << text;
    // One DEF and one USE; the green shape names no texture.
    EXPECT_EQ(Occurrences(text, "texture "), 2);
    EXPECT_NE(text.find("    texCoord DEF t0 TextureCoordinate\n    {\n     point\n     [\n"
                        "0 0 1 0\n1 1 0 0.5\n      ]\n    }\n"),
              std::string::npos)
        << text;
    // The green shape refers to the texture coordinates as well, although its corners have none.
    EXPECT_EQ(Occurrences(text, "    texCoord USE t0\n"), 2);
    const size_t green = text.find("DEF mat2");
    EXPECT_EQ(ListAfter(text, "texCoordIndex"), "\n0 1 2 -1");
    EXPECT_EQ(ListAfter(text, "texCoordIndex", green), "\n0 0 0 -1");
    EXPECT_EQ(ListAfter(text, "texCoordIndex", text.find("USE mat3")), "\n1 2 3 -1");

    // Five pixels a line; the repeat flags as the material has them.
    Build({shape}, Texture(3, 2, {R, R, R, R, R, B}), false);
    // Six pixels, one more than a line holds, put the blue one on a line of its own.
    EXPECT_NE(Written().find("     image 3 2 3\n0xFF0000 0xFF0000 0xFF0000 0xFF0000 0xFF0000\n0x0000FF\n"
                             "     repeatS FALSE\n     repeatT FALSE\n    }"),
              std::string::npos);
}

TEST_F(Vrml2WriterTest, PolylinesAfterTheFacesShareTheCoordinates)
{
    ObjectShape shape = FlatSquare(RED);
    std::vector<int> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.push_back(i % 4);
    // Two green lines in a row share one shape, even though the second is a single point; the red
    // one starts another. Its thirteen points are one more than an index line takes.
    shape.lines = {{{0, 1, 2, 3}, GREEN, true}, {{2}, GREEN, false}, {thirteen, RED, false}};
    Build({shape});
    const std::string text = Written();
    EXPECT_EQ(Occurrences(text, "geometry IndexedFaceSet"), 1);
    EXPECT_EQ(Occurrences(text, "geometry IndexedLineSet"), 2);
    EXPECT_NE(text.find("    material DEF mat2 Material"), std::string::npos);
    // Lines carry no crease angle; the closed one comes back to its start.
    EXPECT_NE(text.find("   geometry IndexedLineSet\n   {\n    coord  USE c0\n\n    coordIndex\n    [\n"
                        "0 1 2 3 0 -1 2 -1\n    ]\n   }\n  }\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    material USE mat1\n   }\n   geometry IndexedLineSet\n   {\n    coord  USE c0\n\n"
                        "    coordIndex\n    [\n0 1 2 3 0 1 2 3 0 1 2 3\n0 -1\n    ]\n   }\n  }\n ]\n}\n"),
              std::string::npos)
        << text;
}

TEST_F(Vrml2WriterTest, LargeObjectsPutFewerItemsOnAnIndexLine)
{
    // The two sizes lie on either side of the limit. Triangles and polyline are the same in both,
    // so the number of points alone makes the difference.
    for (const int count : {9999, 10000}) {
        SCOPED_TRACE(count);
        ObjectShape big;
        for (int i = 0; i < count; ++i)
            big.points.push_back({double(i % 100), double(i / 100), 0});
        for (int i = 0; i < 5; ++i)
            big.triangles.push_back({i, i + 1, i + 100});
        big.normals = {{0, 0, 1}};
        big.triangleNormals.assign(5, {0, 0, 0});
        std::vector<int> line;
        for (int i = 0; i < 13; ++i)
            line.push_back(i);
        big.lines = {{line, RED, false}};
        Build({big});
        const std::string text = Written();
        const std::string faces = ListAfter(text, "coordIndex");
        const std::string lines = ListAfter(text, "coordIndex", text.find("IndexedLineSet"));
        // Below 10000 points a line takes four triangles or twelve polyline indices, from there on
        // three triangles or nine indices.
        if (count < 10000) {
            EXPECT_EQ(faces, "\n0 1 100 -1 1 2 101 -1 2 3 102 -1 3 4 103 -1\n4 5 104 -1");
            EXPECT_EQ(lines, "\n0 1 2 3 4 5 6 7 8 9 10 11\n12 -1");
        } else {
            EXPECT_EQ(faces, "\n0 1 100 -1 1 2 101 -1 2 3 102 -1\n3 4 103 -1 4 5 104 -1");
            EXPECT_EQ(lines, "\n0 1 2 3 4 5 6 7 8\n9 10 11 12 -1");
        }
    }
}

TEST_F(Vrml2WriterTest, PointsOptionWritesAPointSetAnObject)
{
    harness::SettingScope<uint8_t> points(&GlobalSettings::writerOption3d, 1);
    ObjectShape lines = FlatSquare(-1);
    lines.triangleMaterials = {GREEN, RED};  // mixed: no object material
    lines.lines = {{{0, 1}, GREEN, false}};
    Build({FlatSquare(RED), lines});
    const std::string text = Written();
    // "Index" occurs in the face and line nodes and in their lists, so its absence shows that
    // neither triangles nor polylines were written.
    EXPECT_EQ(Occurrences(text, "Index"), 0);
    EXPECT_EQ(Occurrences(text, "geometry PointSet"), 2);
    // The object's own material, or material 0 when it has none.
    EXPECT_NE(text.find("    material DEF mat1 Material"), std::string::npos);
    // Material 0 is the one the model holds before Build adds its own.
    EXPECT_NE(text.find("    material DEF mat0 Material"), std::string::npos);
    EXPECT_NE(text.find("   geometry PointSet\n   {\n    coord  DEF c1 Coordinate\n    {\n     point\n     [\n"
                        "0 0 0 1 0 0\n1 1 0 0 1 0\n     ]\n    }\n\n   }\n  }\n ]\n}\n"),
              std::string::npos)
        << text;
}

TEST_F(Vrml2WriterTest, TitleKeepsItsQuotesAndLinesWhole)
{
    Build({FlatSquare(RED)});
    // The file name itself contains a quote, a backslash, a line feed and a carriage return. In
    // the title the first two get a backslash in front and the last two become spaces, so the
    // string stays on one line.
    const std::vector<std::string> lines = Lines(Written("a\"b\\c\nd\re.wrl"));
    // Fatal, because the checks below index into the lines.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[4], " title \"" + PathOf("a\\\"b\\\\c d e.wrl") + "\"");
    EXPECT_EQ(lines[5], "}");
}

TEST_F(Vrml2WriterTest, FailuresAreShownOnceAndNothingIsLeftOpen)
{
    view.WriteVrml2(PathOf("none.wrl"));
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    EXPECT_FALSE(box.Exists("none.wrl"));

    Build({FlatSquare(RED)});
    ResetErrorShown();
    // This device opens normally and fails on writing, which tests a different path from the
    // missing directory below, where opening fails.
    view.WriteVrml2("/dev/full");
    EXPECT_EQ(Shown(), "Can't write to /dev/full!\n");
    EXPECT_FALSE(view.outputFile.IsOpen());
    ResetErrorShown();
    view.WriteVrml2(PathOf("no/such/o.wrl"));
    EXPECT_EQ(Shown(), "Can't open " + PathOf("no/such/o.wrl") + "!\n");
    // After three failures the same view still writes a complete model.
    EXPECT_EQ(Occurrences(Written(), "  Shape\n"), 1);
}

}  // namespace
