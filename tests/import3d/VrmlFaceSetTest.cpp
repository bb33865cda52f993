// VRML face, line and point sets on tiny files: materials by binding and
// colours by index, the counted empty face, normals by binding and index,
// given and default texture coordinates, line sets, point sets, and index
// values at the ends of the int range.
#include "import3d/VrmlReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/VrmlFileTest.h"
#include "model/ModelTestSupport.h"

namespace {

using vrmltest::V1;
using vrmltest::V2;

std::string Format(double a, double b)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", a, b);
    return text;
}

std::string Format(double a, double b, double c)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g", a, b, c);
    return text;
}

std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

class VrmlFaceSetTest : public VrmlFileTest {
protected:
    const ModelObject& Object() { return modeltest::TheOnlyObject(reader.model); }

    // A material by its diffuse colour, "-" for none.
    std::string Colour(int material) const
    {
        if (material < 0 || material >= reader.model.materialCount)
            return "-";
        const Vec3d& d = reader.model.materials[material].diffuse;
        return Format(d.x, d.y, d.z);
    }

    // The colour of each triangle of the one object (its own or the object's).
    std::string FaceColours()
    {
        const ModelObject& object = Object();
        std::vector<std::string> faces;
        for (int t = 0; t < object.triangles.Count(); ++t)
            faces.push_back(Colour(object.triangleMaterials.IsEmpty() ? object.material : object.triangleMaterials[t]));
        return Joined(faces);
    }

    // The colour of each vertex, in vertex order; empty when the object has one material.
    std::string VertexColours()
    {
        std::vector<std::string> vertices;
        for (int material : Object().vertexMaterials)
            vertices.push_back(Colour(material));
        return Joined(vertices);
    }

    // Each triangle corner's normal, in corner order.
    std::string CornerNormals()
    {
        const ModelObject& object = Object();
        std::vector<std::string> corners;
        for (const Triangle& t : object.triangles)
            for (int c = 0; c < 3; ++c) {
                const Vec3f& n = object.normals[t.Normal(c)];
                // Two decimals, and no "-0".
                auto rounded = [](float v) { return std::round(v * 100) / 100 + 0.0; };
                corners.push_back(Format(rounded(n.x), rounded(n.y), rounded(n.z)));
            }
        return Joined(corners);
    }

    // "x y -> s t" for each distinct vertex and texture coordinate a corner pairs.
    std::string CornerTexCoords()
    {
        const ModelObject& object = Object();
        std::set<std::string> pairs;
        for (int t = 0; t < object.triangles.Count(); ++t)
            for (int c = 0; c < 3; ++c) {
                const Vec3d& p = object.vertices[object.triangles[t].Vertex(c)];
                const int n = object.triangleTexCoords.IsEmpty() ? -1 : object.triangleTexCoords[t].TexCoord(c);
                const std::string st = n < 0 ? "-" : Format(object.texCoords[n].u, object.texCoords[n].v);
                pairs.insert(Format(p.x, p.y, p.z) + " -> " + st);
            }
        return Joined({pairs.begin(), pairs.end()});
    }
};

// Three Material positions, red, green and blue, and three triangles over six points.
std::string BoundFaces(const std::string& binding)
{
    return V1 + "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\n" + binding +
           "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0, 2 1 0 ] }\n"
           "IndexedFaceSet { coordIndex [ 0 1 2 -1 1 4 5 -1 0 2 3 -1 ] materialIndex [ 2 0 ] }\n";
}

TEST_F(VrmlFaceSetTest, MaterialBindingsOfFacesAndCorners)
{
    struct Case {
        const char* binding;
        const char* faces;
        const char* vertices;  // vertices in the order their points first occur: 0 1 2 4 5 3
    };
    const Case cases[] = {
        {"", "1 0 0, 1 0 0, 1 0 0", ""},
        {"OVERALL", "1 0 0, 1 0 0, 1 0 0", ""},
        {"PER_PART", "1 0 0, 0 1 0, 0 0 1", ""},
        {"PER_FACE", "1 0 0, 0 1 0, 0 0 1", ""},
        // materialIndex names faces 0 and 1; face 2 takes its own number.
        {"PER_PART_INDEXED", "0 0 1, 1 0 0, 0 0 1", ""},
        {"PER_FACE_INDEXED", "0 0 1, 1 0 0, 0 0 1", ""},
        // Point k takes position k mod 3: point 4 takes position 1.
        {"PER_VERTEX", "-, -, -", "1 0 0, 0 1 0, 0 0 1, 0 1 0, 0 0 1, 1 0 0"},
        // materialIndex names the first two corners; later ones take their point number.
        {"PER_VERTEX_INDEXED", "-, -, -", "0 0 1, 1 0 0, 0 0 1, 0 1 0, 0 0 1, 1 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        const std::string binding = *c.binding ? std::string("MaterialBinding { value ") + c.binding + " }\n" : "";
        ASSERT_TRUE(Load(BoundFaces(binding)));
        ASSERT_EQ(Shown(), "");
        EXPECT_EQ(FaceColours(), c.faces);
        EXPECT_EQ(VertexColours(), c.vertices);
    }
}

TEST_F(VrmlFaceSetTest, PositionsTakenWrapAndAMaterialWithoutPositionsBindsNothing)
{
    // Face 3 wraps to position 0; negative materialIndex entries take position 0.
    ASSERT_TRUE(Load(V1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] } MaterialBinding { value PER_FACE_INDEXED }"
                          "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                          "IndexedFaceSet { coordIndex [ 0 1 2 -1 0 2 1 -1 1 2 0 -1 2 0 1 ] materialIndex"
                          " [ 1 -3 -2147483648 ] }"));
    EXPECT_EQ(FaceColours(), "0 1 0, 1 0 0, 1 0 0, 0 1 0");

    // An empty Material node makes no positions: the faces take none and the object grey.
    ASSERT_TRUE(Load(V1 + "Material { } MaterialBinding { value PER_FACE }"
                          " Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                          "IndexedFaceSet { coordIndex [ 0 1 2 ] }"));
    EXPECT_EQ(FaceColours(), "0.5 0.5 0.5");
}

// Six points, two triangles, a Color of three colours, and the fields given.
std::string ColouredFaces(const std::string& fields)
{
    return V2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 2 0 0, 3 0 0,"
                " 2 1 0 ] } color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } " +
           fields + " } }";
}

TEST_F(VrmlFaceSetTest, ColoursByFaceAndByCorner)
{
    struct Case {
        const char* fields;
        const char* faces;
        const char* vertices;
        int materials;  // grey and the distinct colours
    };
    const Case cases[] = {
        // The empty face between the separators counts: the second triangle is face 2.
        {"colorPerVertex FALSE coordIndex [ 0 1 2 -1 -1 3 4 5 ]", "1 0 0, 0 0 1", "", 3},
        // Faces beyond the three colours are black.
        {"colorPerVertex FALSE coordIndex [ 0 1 2 -1 3 4 5 -1 0 1 2 -1 3 4 5 -1 0 2 1 ]",
         "1 0 0, 0 1 0, 0 0 1, 0 0 0, 0 0 0", "", 5},
        // colorIndex first, then the face number; negative and beyond the list are black.
        {"colorPerVertex FALSE colorIndex [ 2 -7 ] coordIndex [ 0 1 2 -1 3 4 5 -1 0 2 1 -1 3 5 4 ]",
         "0 0 1, 0 0 0, 0 0 1, 0 0 0", "", 3},
        {"colorPerVertex FALSE colorIndex [ 2147483647 -2147483648 ] coordIndex [ 0 1 2 -1 3 4 5 ]",
         "0 0 0, 0 0 0", "", 2},
        // Per corner: the point number, or colorIndex while it lasts; beyond the colours black.
        {"coordIndex [ 0 1 2 -1 3 4 5 ]", "-, -", "1 0 0, 0 1 0, 0 0 1, 0 0 0, 0 0 0, 0 0 0", 5},
        {"colorIndex [ 2 2 1 -1 0 ] coordIndex [ 0 1 2 -1 3 4 5 ]", "-, -",
         "0 0 1, 0 0 1, 0 1 0, 1 0 0, 0 0 0, 0 0 0", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ASSERT_TRUE(Load(ColouredFaces(c.fields)));
        ASSERT_EQ(Shown(), "");
        EXPECT_EQ(FaceColours(), c.faces);
        EXPECT_EQ(VertexColours(), c.vertices);
        EXPECT_EQ(reader.model.materialCount, c.materials);
    }
}

// Six normals, none along z, so that computed face normals (along z) stand apart.
std::string NormalFaces(const std::string& binding, const std::string& fields)
{
    return V1 + binding + "Normal { vector [ 1 0 0, 0 1 0, -1 0 0, 0 -1 0, 1 1 0, 0 3 4 ] }\n"
                          "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                          "IndexedFaceSet { coordIndex [ 0 1 2 -1 2 3 0 -1 ] " +
           fields + " }\n";
}

TEST_F(VrmlFaceSetTest, NormalsByBindingAndIndex)
{
    const std::string given = "1 0 0, 0 1 0, -1 0 0, 0 -1 0, 0.71 0.71 0, 0 0.6 0.8";
    const std::string computed = "0 0 1, 0 0 1, 0 0 1";
    struct Case {
        const char* binding;
        const char* fields;
        std::string corners;
    };
    const Case cases[] = {
        // PER_VERTEX numbers the corners in order and ignores normalIndex.
        {"PER_VERTEX", "normalIndex [ 5 5 5 -1 5 5 5 ]", given},
        {"PER_VERTEX_INDEXED", "normalIndex [ 0 1 2 -1 3 4 5 -1 ]", given},
        {"", "normalIndex [ 5 4 3 -1 2 1 0 -1 ]", "0 0.6 0.8, 0.71 0.71 0, 0 -1 0, -1 0 0, 0 1 0, 1 0 0"},
        // A number beyond the list, or a negative one, leaves its face without given normals.
        {"", "normalIndex [ 0 1 6 -1 3 4 5 -1 ]", computed + ", 0 -1 0, 0.71 0.71 0, 0 0.6 0.8"},
        {"", "normalIndex [ 0 1 2 -1 3 -2147483648 5 -1 ]", "1 0 0, 0 1 0, -1 0 0, " + computed},
        {"", "normalIndex [ 2147483647 0 1 -1 3 ]", computed + ", " + computed},
        // Per-face normals, a list that begins with -1, and no list are not used.
        {"PER_FACE", "normalIndex [ 0 1 2 -1 3 4 5 -1 ]", computed + ", " + computed},
        {"", "normalIndex [ -1 0 1 2 -1 3 4 5 ]", computed + ", " + computed},
        {"", "", computed + ", " + computed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.binding) + " " + c.fields);
        const std::string binding = *c.binding ? std::string("NormalBinding { value ") + c.binding + " }\n" : "";
        ASSERT_TRUE(Load(NormalFaces(binding, c.fields)));
        ASSERT_EQ(Shown(), "");
        EXPECT_EQ(CornerNormals(), c.corners);
    }

    // VRML 2.0: the normal field, unless normals are per face.
    const std::string shape = V2 + "Shape { geometry IndexedFaceSet {"
                                   " coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }"
                                   " normal Normal { vector [ 1 0 0, 0 1 0 ] } normalIndex [ 1 0 1 ] ";
    ASSERT_TRUE(Load(shape + "coordIndex [ 0 1 2 ] } }"));
    EXPECT_EQ(CornerNormals(), "0 1 0, 1 0 0, 0 1 0");
    ASSERT_TRUE(Load(shape + "normalPerVertex FALSE coordIndex [ 0 1 2 ] } }"));
    EXPECT_EQ(CornerNormals(), computed);
}

TEST_F(VrmlFaceSetTest, OneSetUnderTwoNormalBindingsTakesEachInTurn)
{
    // The set's own fields stay as read: after the PER_FACE use the second use has normals again.
    ASSERT_TRUE(Load(V1 + "Normal { vector [ 1 0 0, 0 1 0, 0 3 4 ] } Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                          "Separator { NormalBinding { value PER_FACE } DEF F IndexedFaceSet { coordIndex [ 0 1 2 ]"
                          " normalIndex [ 2 1 0 ] } } Separator { NormalBinding { value PER_VERTEX } USE F }"
                          " Group { USE F }"));
    std::vector<std::string> uses;
    for (const ModelObject& object : reader.model.Objects()) {
        std::vector<std::string> corners;
        for (int c = 0; c < 3; ++c) {
            const Vec3f& n = object.normals[object.triangles[0].Normal(c)];
            corners.push_back(Format(n.x, n.y, n.z));
        }
        uses.push_back(Joined(corners));
    }
    EXPECT_EQ(Joined(uses), "0 0 1, 0 0 1, 0 0 1, 1 0 0, 0 1 0, 0 0.6 0.8, 0 0.6 0.8, 0 1 0, 1 0 0");
}

const std::string RED_TEXTURE = "texture PixelTexture { image 1 1 3 0xFF0000 } ";

std::string TexturedQuad(const std::string& appearance, const std::string& points, const std::string& fields = "")
{
    return V2 + "Shape { appearance Appearance { " + appearance + " } geometry IndexedFaceSet { coord Coordinate"
                " { point [ " + points + " ] } coordIndex [ 0 1 2 3 ] " + fields + " } }";
}

TEST_F(VrmlFaceSetTest, DefaultTextureCoordinatesSpanTheLongestSide)
{
    struct Case {
        const char* appearance;
        const char* points;
        const char* pairs;
    };
    const Case cases[] = {
        // x is the longest side (0 to 1), y spans half of it; textureTransform does not apply.
        {"textureTransform TextureTransform { translation 0.5 0 }", "0 0 0, 4 0 0, 4 2 0, 0 2 0",
         "0 0 0 -> 0 0, 0 2 0 -> 0 0.5, 4 0 0 -> 1 0, 4 2 0 -> 1 0.5"},
        // z longest, then y, measured from the box's minimum.
        {"", "5 1 -1, 5 2 -1, 5 2 3, 5 1 3", "5 1 -1 -> 0 0, 5 1 3 -> 1 0, 5 2 -1 -> 0 0.25, 5 2 3 -> 1 0.25"},
        // Equal extents keep the lower axis first: x, then z.
        {"", "0 0 0, 2 0 0, 2 0 2, 0 0 2", "0 0 0 -> 0 0, 0 0 2 -> 0 1, 2 0 0 -> 1 0, 2 0 2 -> 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        ASSERT_TRUE(Load(TexturedQuad(RED_TEXTURE + c.appearance, c.points)));
        ASSERT_EQ(Shown(), "");
        EXPECT_EQ(CornerTexCoords(), c.pairs);
    }

    // An untextured material gets none.
    ASSERT_TRUE(Load(TexturedQuad("material Material { }", "0 0 0, 4 0 0, 4 2 0, 0 2 0")));
    EXPECT_EQ(Object().texCoords.Count(), 0);

    // VRML 1.0: a current Texture2, even one without an image, asks for them.
    ASSERT_TRUE(Load(V1 + "Texture2 { } Coordinate3 { point [ 0 0 0, 2 0 0, 2 1 0 ] } IndexedFaceSet { coordIndex"
                          " [ 0 1 2 ] }"));
    EXPECT_EQ(CornerTexCoords(), "0 0 0 -> 0 0, 2 0 0 -> 1 0, 2 1 0 -> 1 0.5");
}

TEST_F(VrmlFaceSetTest, GivenTextureCoordinatesPassTheTextureTransform)
{
    const std::string points = "0 0 0, 1 0 0, 1 1 0, 0 1 0";
    const std::string coordinates = "texCoord TextureCoordinate { point [ 0 0, 0.5 0, 0.5 0.5, 0 0.5 ] } ";
    struct Case {
        std::string fields;
        const char* pairs;
    };
    const Case cases[] = {
        // Without texCoordIndex the corners take the coordinate of their point.
        {coordinates, "0 0 0 -> 0.5 0, 0 1 0 -> 0.5 0.5, 1 0 0 -> 1 0, 1 1 0 -> 1 0.5"},
        {coordinates + "texCoordIndex [ 2 3 0 1 ]", "0 0 0 -> 1 0.5, 0 1 0 -> 1 0, 1 0 0 -> 0.5 0.5, 1 1 0 -> 0.5 0"},
        // A list that begins with -1 gives way to coordIndex.
        {coordinates + "texCoordIndex [ -1 3 0 1 ]", "0 0 0 -> 0.5 0, 0 1 0 -> 0.5 0.5, 1 0 0 -> 1 0, 1 1 0 -> 1 0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        ASSERT_TRUE(Load(TexturedQuad(RED_TEXTURE + "textureTransform TextureTransform { translation 0.5 0 }", points,
                                      c.fields)));
        ASSERT_EQ(Shown(), "");
        EXPECT_EQ(CornerTexCoords(), c.pairs);
    }

    // A number outside the list takes none: the triangles with that corner lose theirs.
    ASSERT_TRUE(Load(V2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + points +
                     " ] } coordIndex [ 0 1 2 -1 0 2 3 ] " + coordinates + "texCoordIndex [ 0 1 2 -1 0 2 4 ] } }"));
    EXPECT_EQ(CornerTexCoords(), "0 0 0 -> -, 0 0 0 -> 0 0, 0 1 0 -> -, 1 0 0 -> 0.5 0, 1 1 0 -> -, 1 1 0 -> 0.5 0.5");

    // VRML 1.0: the current TextureCoordinate2 by textureCoordIndex, through a Texture2Transform.
    ASSERT_TRUE(Load(V1 + "Texture2Transform { scaleFactor 2 2 } TextureCoordinate2 { point [ 0 0, 0.5 0, 0 0.5 ] }"
                          "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } IndexedFaceSet { coordIndex [ 0 1 2 ]"
                          " textureCoordIndex [ 2 1 0 ] }"));
    EXPECT_EQ(CornerTexCoords(), "0 0 0 -> 0 1, 0 1 0 -> 0 0, 1 0 0 -> 1 0");
}

TEST_F(VrmlFaceSetTest, LineSetsGiveOpenPolylines)
{
    // One line of three points, with the object's material.
    ASSERT_TRUE(Load(V2 + "Shape { appearance Appearance { material Material { diffuseColor 0 0 1 } } geometry"
                          " IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0 ] }"
                          " coordIndex [ 0 1 2 ] } }"));
    const ModelObject& line = Object();
    ASSERT_EQ(line.lines.Count(), 1);
    EXPECT_EQ(line.lines[0].pointCount, 3);
    EXPECT_EQ(line.lines[0].flags, 0);
    EXPECT_EQ(line.vertices.Count(), 3);
    EXPECT_EQ(line.triangles.Count(), 0);
    EXPECT_EQ(Colour(line.material), "0 0 1");

    struct Case {
        std::string text;
        const char* lines;     // each line's points and the colour of its style
        const char* vertices;
    };
    const std::string points = "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }";
    const std::string colours = "color Color { color [ 1 0 0, 0 1 0 ] } ";
    const std::string coord = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] } ";
    const Case cases[] = {
        // Line numbers count every separator: the empty line is line 2; line 3 is black.
        {V2 + "Shape { geometry IndexedLineSet { " + coord + colours +
             "colorPerVertex FALSE coordIndex [ 0 1 -1 1 2 -1 -1 2 3 -1 ] } }",
         "2 -> 1 0 0, 2 -> 0 1 0, 2 -> 0 0 0", ""},
        {V2 + "Shape { geometry IndexedLineSet { " + coord + colours +
             "colorIndex [ 1 1 0 ] coordIndex [ 0 1 2 3 ] } }",
         "4 -> -", "0 1 0, 0 1 0, 1 0 0, 0 0 0"},
        {V1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] } MaterialBinding { value PER_FACE } " + points +
             "IndexedLineSet { coordIndex [ 0 1 -1 2 3 -1 3 0 ] }",
         "2 -> 1 0 0, 2 -> 0 1 0, 2 -> 1 0 0", ""},
        {V1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] } MaterialBinding { value PER_FACE_INDEXED } " + points +
             "IndexedLineSet { coordIndex [ 0 1 -1 2 3 ] materialIndex [ 1 ] }",
         "2 -> 0 1 0, 2 -> 0 1 0", ""},
        // PER_PART binds the points of a line set.
        {V1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] } MaterialBinding { value PER_PART } " + points +
             "IndexedLineSet { coordIndex [ 3 2 1 ] }",
         "3 -> -", "0 1 0, 1 0 0, 0 1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        ASSERT_EQ(Shown(), "");
        const ModelObject& object = Object();
        std::vector<std::string> lines;
        for (const PolyLine& l : object.lines)
            lines.push_back(std::to_string(l.pointCount) + " -> " +
                            Colour(reader.model.lineStyles[l.lineStyle].material));
        EXPECT_EQ(Joined(lines), c.lines);
        EXPECT_EQ(VertexColours(), c.vertices);
    }
}

TEST_F(VrmlFaceSetTest, PointSetsAddPointsWithinTheirList)
{
    const std::string five = "point [ 0 0 0, 1 0 0, 2 0 0, 3 0 0, 4 0 0 ]";
    struct Case {
        const char* fields;
        const char* xs;  // the vertices' x, in order; "" when the object is discarded
    };
    const Case cases[] = {
        {"startIndex 2", "2 3 4"},
        {"startIndex 1 numPoints 2", "1 2"},
        {"numPoints 2147483647", "0 1 2 3 4"},
        {"startIndex 3 numPoints 2147483647", "3 4"},
        {"startIndex 2147483647 numPoints 2147483647", ""},
        {"startIndex 2147483647", ""},
        {"startIndex 5", ""},
        {"numPoints 0", ""},
        // Numbers before the list read point 0 (welded into one), never more points than it holds.
        {"startIndex -5", "0"},
        {"startIndex -2 numPoints 4", "0 1"},
        {"startIndex -2147483648 numPoints 2147483647", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        reader.limits = VrmlLimits{};
        // The points are counted before they are added: a count beyond the list would fail the load.
        reader.limits.items = 5;
        ASSERT_TRUE(Load(V2 + "Shape { geometry PointSet { coord Coordinate { " + five + " } " + c.fields + " } }"));
        ASSERT_EQ(Shown(), "");
        std::string xs;
        for (const ModelObject& object : reader.model.Objects()) {
            EXPECT_EQ(object.triangles.Count(), 0);
            EXPECT_EQ(object.lines.Count(), 0);
            for (const Vec3d& v : object.vertices)
                xs += (xs.empty() ? "" : " ") + std::to_string(static_cast<int>(v.x));
        }
        EXPECT_EQ(xs, c.xs);
    }
    reader.limits = VrmlLimits{};

    // Bound per point from the list's start; in VRML 2.0 too the VRML 1.0 transform nodes move it.
    ASSERT_TRUE(Load(V1 + "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] } MaterialBinding { value PER_VERTEX }"
                          "Coordinate3 { " + five + " } PointSet { startIndex 2 }"));
    EXPECT_EQ(VertexColours(), "0 0 1, 1 0 0, 0 1 0");
    ASSERT_TRUE(Load(V2 + "Translation { translation 0 7 0 } Shape { geometry PointSet { coord Coordinate { " + five +
                     " } } }"));
    EXPECT_EQ(Object().transform.Get().t.y, 7.0);
}

TEST_F(VrmlFaceSetTest, IndexValuesAtTheEndsOfTheRangeEndQuietly)
{
    const std::string extremes = "[ 0 1 2 -1 2147483647 0 1 -1 -2147483648 1 2 -1 2 2147483647 -2147483648 ]";
    const char* const fields[] = {"coordIndex", "normalIndex", "colorIndex", "texCoordIndex", "materialIndex"};
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        for (const char* colours : {"colorPerVertex TRUE", "colorPerVertex FALSE"}) {
            const std::string face =
                "IndexedFaceSet { coordIndex [ 0 1 2 -1 0 2 1 -1 1 2 0 ] " + std::string(colours) + " " + field + " " +
                extremes + " }";
            const std::string line = "IndexedLineSet { coordIndex [ 0 1 2 -1 2 0 ] " + std::string(colours) + " " +
                                     field + " " + extremes + " }";
            ASSERT_TRUE(Load(V2 + "Shape { appearance Appearance { " + RED_TEXTURE + "} geometry " + face +
                             " } Shape { geometry " + line + " }"));
            EXPECT_EQ(Shown(), "");
            for (const char* binding : {"PER_VERTEX_INDEXED", "PER_FACE_INDEXED", "PER_PART_INDEXED"}) {
                ASSERT_TRUE(Load(V1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] } MaterialBinding { value " +
                                 binding + " } NormalBinding { value PER_VERTEX_INDEXED } Normal { vector [ 0 0 1 ] }"
                                 " Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } TextureCoordinate2 { point [ 0 0 ] }" +
                                 face + line + " PointSet { startIndex -2147483648 numPoints -1 }"));
                EXPECT_EQ(Shown(), "");
            }
        }
    }
}

}  // namespace
