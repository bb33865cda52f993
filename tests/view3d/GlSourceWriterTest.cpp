// The OpenGL C-source writer on models built by hand: the arrays of each
// drawn object and their numbering, the material lists, textures and
// table, the projection, matrices and light of Draw(), the drawing loop of
// each material kind, and that what it writes compiles as C.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "import3d/StlTextReader.h"
#include "model/ModelStatistics.h"
#include "model/PolygonData.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"
#include "view3d/ModelView.h"
#include "view3d/ObjectShape.h"
#include "view3d/WrittenText.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using modeltest::Unix;

// Matches the piece character for character, tabs and newlines included, so a changed indent in
// the written source fails a test as surely as a changed number. Tests also use it negated, to
// show that an array was left out.
bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// From the start of the first line that begins with head up to the array's
// closing "};\n", empty when there is none.
std::string ArrayBlock(const std::string& text, const std::string& head)
{
    // The newline in front ties head to the start of a line, so a use of the same name inside a
    // statement is not taken for the array. The match begins at that newline, which is why the
    // copy starts at the next character.
    const size_t at = text.find("\n" + head);
    if (at == std::string::npos)
        return "";
    const size_t end = text.find("};\n", at);
    // The length runs from the character after the newline through the three characters of the
    // closing mark. An array that is never closed yields the rest of the text, which makes the
    // comparison fail with something to read.
    return end == std::string::npos ? text.substr(at + 1) : text.substr(at + 1, end + 3 - at - 1);
}

// The drawing of the object whose vertex pointer names vertices<i>, up to its glPopMatrix.
std::string ObjectDrawing(const std::string& text, int i)
{
    // The closing bracket belongs to the search text: without it object 1 would also match
    // vertices10.
    const std::string pointer = "vertices" + std::to_string(i) + ");\n";
    const size_t at = text.find("glVertexPointer(3, GL_DOUBLE, 3 * sizeof(GLdouble), " + pointer);
    if (at == std::string::npos)
        return "";
    // The pop itself is left out of the result. If it is missing, everything up to the end of the
    // text is returned, and an exact comparison then fails.
    const size_t end = text.find("\tglPopMatrix();\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The 20 lines of an object's matrix and its push, from mtrx[0] on.
std::string ObjectMatrix(const std::string& text)
{
    // Draw() fills mtrx for the view before it enables the vertex array, so the search has to
    // start behind that call to reach an object's matrix. If the marker is missing, the second
    // search starts at npos, finds nothing, and the result is empty. With several objects drawn,
    // this gives the matrix of the first.
    const size_t draw = text.find("glEnableClientState(GL_VERTEX_ARRAY);\n\n");
    const size_t at = text.find("\tmtrx[0]  = ", draw);
    const size_t end = text.find("\n\tglVertexPointer", at);
    return at == std::string::npos ? "" : text.substr(at, end - at);
}

// Corner indices with their normals (optional), one triangle.
struct Corners {
    // Indices into the points handed to AddObject(), counted from 0 within the object.
    std::array<int, 3> v;
    // Indices into the normals list; -1 at each corner means the triangle brings none of its own.
    std::array<int, 3> n = {-1, -1, -1};
    // Left at -1, the triangle takes the material passed to AddObject() for the whole object.
    int material = -1;
    // Indices into the texture coordinates, with -1 for a corner that has none.
    std::array<int, 3> t = {-1, -1, -1};
};

// Builds a model in memory, shows it and reads back the C source written for it. A test calls
// Begin(), adds its objects, calls Show() and then Source(); CompilerComplaints() compiles the
// file Source() left in the sandbox, so it has to come last. Tests that loop over cases clear the
// model and go through the same steps again on the same reader and view.
class GlSourceWriterTest : public harness::ShownMessagesTest {
protected:
    // One object of the points and triangles; returns it for its flags and transform.
    ModelObject& AddObject(const std::vector<Vec3d>& points, const std::vector<Corners>& triangles,
                           int material = -1, const std::vector<Vec3d>& normals = {},
                           const std::vector<Vec2f>& texCoords = {})
    {
        modeltest::ObjectShape shape;
        shape.points = points;
        shape.normals = normals;
        shape.texCoords = texCoords;
        for (const Corners& c : triangles) {
            shape.triangles.push_back(c.v);
            shape.triangleNormals.push_back(c.n);
            // A triangle's own material wins over the object's. With the default of -1 for both,
            // -1 is stored, which is how a test gets a triangle without a material among others
            // that have one.
            shape.triangleMaterials.push_back(c.material >= 0 ? c.material : material);
            shape.triangleTexCoords.push_back(c.t);
        }
        return modeltest::AddObject(reader.model, shape);
    }

    // The objects are in; the view shows them.
    void Show()
    {
        PolygonData& model = reader.model;
        // Loading has to be finished before the bounding cube is computed, so objects and their
        // transforms must be in place before Show() is called.
        model.EndLoad();
        ComputeBoundingCube(model, model.homeBox);
        view.modelReader = &reader;
        // One view shows a different model in each round of the looping tests, so it is told that
        // what it held is out of date.
        view.MarkDirty();
    }

    // Counts from 0 in the order the objects were added. The cast is unchecked, so n must name an
    // existing object.
    ModelObject& Object(int n) { return static_cast<ModelObject&>(*reader.model.Objects().Nth(n)); }

    // The source written for the shown model, LF line ends.
    std::string Source()
    {
        // The writer goes through a real file, as it does for a user. When no file appears, the
        // test is marked as failed and an empty string comes back, so the caller's later checks
        // fail too instead of reading a missing file.
        view.WriteGlSource(box.Path("o.c").string());
        EXPECT_TRUE(box.Exists("o.c"));
        return box.Exists("o.c") ? Unix(box.Read("o.c")) : std::string();
    }

    // The written o.c passes the C compiler; its complaints otherwise.
    std::string CompilerComplaints()
    {
        // The written source includes windows.h, so the stub directory is put on the include path
        // for the compiler. Error output is joined to the normal output, so that the compiler's
        // messages appear in the failing comparison. An empty result means that it compiled.
        int status = -1;
        const std::string out = box.ShellOutput("cc -std=c99 -I" + harness::SourcePath("tests/view3d/glcheck/stub") +
                                                    " -c o.c -o o.o 2>&1",
                                                &status);
        return status == 0 ? "" : "status " + std::to_string(status) + ": " + out;
    }

    // A model with material 1 red and material 2 blue after the builder's grey.
    void Begin()
    {
        reader.model.BeginLoad();
        // The order fixes the numbers that the tests expect in the source: grey is 0, red is 1 and
        // blue is 2, which makes a table of three entries.
        reader.model.AppendMaterial(Material(1, 0, 0));
        reader.model.AppendMaterial(Material(0, 0, 1));
    }

    harness::Sandbox box;
    // Holds the model. Show() gives the view a pointer to this reader, so it is declared ahead of
    // the view and thus destroyed after it.
    StlTextReader reader;
    ModelView view{false};
};

// A right triangle in the plane z = 0, counter-clockwise when seen from positive z.
const std::vector<Vec3d> TRIANGLE = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Points (k, k mod 2, 0): triangle k of a strip joins points k, k + 1, k + 2.
std::vector<Vec3d> StripPoints(int triangles)
{
    // A strip of n triangles needs n + 2 points. The y value alternates between 0 and 1, so three
    // neighbouring points never lie on one line and no triangle is degenerate: three triangles use
    // (0,0), (1,1), (2,0), (3,1) and (4,0).
    std::vector<Vec3d> points;
    for (int k = 0; k < triangles + 2; ++k)
        points.push_back({double(k), double(k % 2), 0});
    return points;
}

// The simplest object: one material for all of it and no texture coordinates. The source then
// needs no material list and no coordinate map, and one SetMaterial() ahead of a single glBegin()
// is enough.
TEST_F(GlSourceWriterTest, OneTriangleWritesItsArraysOneMaterialAndOneLoop)
{
    Begin();
    // Two of the normals are longer than 1 on purpose: (0, 1, 1) has to come out as 0.707107 on
    // both axes, which shows that the source holds unit normals.
    AddObject(TRIANGLE, {{{0, 1, 2}, {0, 1, 2}}}, 0, {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}});
    Show();
    const std::string c = Source();
    EXPECT_TRUE(c.starts_with("#include <windows.h>\n#include <GL/gl.h>\n#include <GL/glu.h>\n\n"
                              "GLdouble\tvertices0[9] =\n{\n\t0, 0, 0,\n\t1, 0, 0,\n\t0, 1, 0\n};\n\n"
                              "GLfloat\tnormals0[9] =\n{\n"
                              "\t0.000000f, 0.000000f, 1.000000f,\n"
                              "\t0.000000f, 0.707107f, 0.707107f,\n"
                              "\t0.707107f, 0.000000f, 0.707107f\n};\n\n"
                              "GLint\tmesh0[6] =\n{\n\t0, 0, 1, 1, 2, 2\n};\n\n"
                              "typedef struct\n{\n\tGLfloat\tr;\n"))
        << c.substr(0, 400);
    EXPECT_FALSE(Has(c, "map0"));
    EXPECT_FALSE(Has(c, "meshcolor0"));
    EXPECT_FALSE(Has(c, "texturecoordinates0"));
    EXPECT_TRUE(Has(c, "} ColorMaterial;\n\nColorMaterial\tcolor[3] =\n{\n"));
    // Grey material 0, then red and blue: the last one without a comma.
    EXPECT_TRUE(Has(c, "\t{\n\t\t1.000000f, // transparency\n"
                       "\t\t{0.500000f, 0.500000f, 0.500000f}, // ambient\n"
                       "\t\t{0.500000f, 0.500000f, 0.500000f}, // diffuse\n"
                       "\t\t{0.000000f, 0.000000f, 0.000000f}, // specular\n"
                       "\t\t{0.000000f, 0.000000f, 0.000000f}, // emissive\n"
                       "\t\t12.800000f, // shininess\n"
                       "\t\tNULL, // texture\n\t\t0, // widht\n\t\t0, // height\n"
                       "\t\t1, // repeat_s\n\t\t1, // repeat_t\n\t\t0 // textureID\n\t},\n"));
    EXPECT_TRUE(Has(c, "\t\t{0.000000f, 0.000000f, 1.000000f}, // diffuse\n"));
    EXPECT_TRUE(Has(c, "\t\t0 // textureID\n\t}\n};\n\nstatic void\nSetMaterial(int ind)\n{\n"));
    // The mesh array interleaves two indices per corner, six per triangle: even places name the
    // vertex, odd ones the normal. Corner 1 of triangle i is therefore the vertex at 6 * i + 2
    // with the normal at 6 * i + 3.
    EXPECT_EQ(ObjectDrawing(c, 0),
              "glVertexPointer(3, GL_DOUBLE, 3 * sizeof(GLdouble), vertices0);\n"
              "\tSetMaterial(0);\n\tglBegin(GL_TRIANGLES);\n\tfor(i = 0; i < 1; ++i)\n\t{\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 1]]);\n\t\tglArrayElement(mesh0[6 * i]);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 3]]);\n\t\tglArrayElement(mesh0[6 * i + 2]);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 5]]);\n\t\tglArrayElement(mesh0[6 * i + 4]);\n"
              "\t}\n\tglEnd();\n");
    EXPECT_TRUE(c.ends_with("\tglPopMatrix();\n\tglDisableClientState(GL_VERTEX_ARRAY);\n}\n"));
    EXPECT_EQ(CompilerComplaints(), "");
}

TEST_F(GlSourceWriterTest, PerTriangleMaterialsTenALine)
{
    Begin();
    std::vector<Corners> triangles;
    // The materials cycle through 0, 1 and 2, so each place in the list has a known value.
    // Twenty-five entries make two full lines of ten and one of five: the second line starts with
    // triangle 10, material 1, and the last entry is triangle 24, material 0.
    for (int k = 0; k < 25; ++k)
        triangles.push_back({{k, k + 1, k + 2}, {-1, -1, -1}, k % 3});
    AddObject(StripPoints(25), triangles);
    Show();
    const std::string c = Source();
    EXPECT_EQ(ArrayBlock(c, "GLint\tmeshcolor0"),
              "GLint\tmeshcolor0[25] =\n{\n"
              "\t0, \t1, \t2, \t0, \t1, \t2, \t0, \t1, \t2, \t0,\n"
              "\t1, \t2, \t0, \t1, \t2, \t0, \t1, \t2, \t0, \t1,\n"
              "\t2, \t0, \t1, \t2, \t0 };\n");
    // With a material per triangle, the loop opens and closes glBegin() for each one, so that
    // SetMaterial() runs between the triangles and not inside a batch.
    EXPECT_EQ(ObjectDrawing(c, 0),
              "glVertexPointer(3, GL_DOUBLE, 3 * sizeof(GLdouble), vertices0);\n"
              "\n\tfor(i = 0; i < 25; ++i)\n\t{\n"
              "\t\tSetMaterial(meshcolor0[i]);\n\t\tglBegin(GL_TRIANGLES);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 1]]);\n\t\tglArrayElement(mesh0[6 * i]);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 3]]);\n\t\tglArrayElement(mesh0[6 * i + 2]);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 5]]);\n\t\tglArrayElement(mesh0[6 * i + 4]);\n"
              "\t\tglEnd();\n\t}\n");
    EXPECT_EQ(CompilerComplaints(), "");
}

TEST_F(GlSourceWriterTest, PerVertexMaterialsAreSetAtEachCorner)
{
    // The fixture's AddObject() carries materials per triangle, so this object is built on the
    // model directly, with the material as the last argument of each vertex.
    Begin();
    PolygonData& model = reader.model;
    model.BeginObject();
    model.AddVertex(0, 0, 0, 1);
    model.AddVertex(1, 0, 0, 2);
    model.AddVertex(0, 1, 0, 1);
    model.AddTriangle(0, 1, 2);
    model.EndObject();
    Show();
    const std::string c = Source();
    EXPECT_EQ(ArrayBlock(c, "GLint\tvertcolor0"), "GLint\tvertcolor0[3] =\n{\n\t1, \t2, \t1 };\n");
    EXPECT_FALSE(Has(c, "meshcolor0"));
    // The material is looked up by vertex number, hence through the even places of the mesh array:
    // 6 * i, 6 * i + 2 and 6 * i + 4. It is set ahead of the corner's normal and of
    // glArrayElement(), which emits the vertex with the state current at that moment.
    EXPECT_EQ(ObjectDrawing(c, 0),
              "glVertexPointer(3, GL_DOUBLE, 3 * sizeof(GLdouble), vertices0);\n"
              "\tglBegin(GL_TRIANGLES);\n\n\tfor(i = 0; i < 1; ++i)\n\t{\n"
              "\t\tSetMaterial(vertcolor0[mesh0[6 * i]]);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 1]]);\n\t\tglArrayElement(mesh0[6 * i]);\n"
              "\t\tSetMaterial(vertcolor0[mesh0[6 * i + 2]]);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 3]]);\n\t\tglArrayElement(mesh0[6 * i + 2]);\n"
              "\t\tSetMaterial(vertcolor0[mesh0[6 * i + 4]]);\n"
              "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 5]]);\n\t\tglArrayElement(mesh0[6 * i + 4]);\n"
              "\t}\n\tglEnd();\n");
    EXPECT_EQ(CompilerComplaints(), "");
}

TEST_F(GlSourceWriterTest, NumbersCountEveryObjectButOnlyDrawnOnesWrite)
{
    Begin();
    AddObject(TRIANGLE, {{{0, 1, 2}}}, 1);
    // Hidden through the returned reference after it was added: it still takes number 1, but must
    // leave no arrays behind.
    AddObject(TRIANGLE, {{{0, 1, 2}}}, 1).flags |= OBJECT_HIDDEN;
    AddObject(TRIANGLE, {{{0, 1, 2}}}, 2);
    // Only a polyline: no triangle to draw.
    PolygonData& model = reader.model;
    model.BeginObject();
    for (const Vec3d& p : TRIANGLE)
        model.AddVertexFrom(p);
    model.AddPolyline(std::vector<int>{0, 1, 2}, 1, 0.0, POLYLINE_CLOSED);
    model.EndObject();
    Show();
    // Confirms that all four objects are in the model; otherwise a missing number 1 or 3 in the
    // source would prove nothing.
    ASSERT_EQ(reader.model.Objects().Count(), 4);
    const std::string c = Source();
    for (const char* name : {"vertices", "normals", "mesh"}) {
        // The names wanted are checked with their bracket, as array definitions. The unwanted ones
        // are checked without it, so that even a mere use of them in Draw() fails.
        SCOPED_TRACE(name);
        EXPECT_TRUE(Has(c, std::string(name) + "0["));
        EXPECT_FALSE(Has(c, std::string(name) + "1"));
        EXPECT_TRUE(Has(c, std::string(name) + "2["));
        EXPECT_FALSE(Has(c, std::string(name) + "3"));
    }
    EXPECT_TRUE(Has(ObjectDrawing(c, 0), "\tSetMaterial(1);\n"));
    EXPECT_TRUE(Has(ObjectDrawing(c, 2), "\tSetMaterial(2);\n"));
    int pushes = 0;
    for (size_t at = c.find("glPushMatrix"); at != std::string::npos; at = c.find("glPushMatrix", at + 1))
        ++pushes;
    // One push for each of the two objects drawn, so neither the hidden object nor the polyline
    // leaves an empty matrix block.
    EXPECT_EQ(pushes, 2);
    EXPECT_EQ(CompilerComplaints(), "");
}

TEST_F(GlSourceWriterTest, ObjectTransformDecidesNormalizeAndWinding)
{
    // Normals need rescaling by OpenGL when an axis of the transform is not of unit length, and
    // the front face turns over when the transform mirrors. Each case changes one of these, and
    // the first two change neither.
    struct Case {
        const char* what;
        Matrix3x4 transform;
        const char* normalize;
        const char* front;
    };
    // The square root of one half: the turned axes (h, h, 0) and (-h, h, 0) have length 1, so a
    // pure turn must leave GL_NORMALIZE off.
    const double h = 0.7071067811865476;
    const std::vector<Case> cases = {
        {"identity", Matrix3x4(), "\tglDisable(GL_NORMALIZE);\n", "\tglFrontFace(GL_CCW);\n"},
        {"turned 45 degrees, moved", Matrix3x4(1, 2, 3, h, h, 0, -h, h, 0, 0, 0, 1), "\tglDisable(GL_NORMALIZE);\n",
         "\tglFrontFace(GL_CCW);\n"},
        {"axes scaled by 2", Matrix3x4(0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2), "\tglEnable(GL_NORMALIZE);\n",
         "\tglFrontFace(GL_CCW);\n"},
        {"one axis a little long", Matrix3x4(0, 0, 0, 1.00001, 0, 0, 0, 1, 0, 0, 0, 1), "\tglEnable(GL_NORMALIZE);\n",
         "\tglFrontFace(GL_CCW);\n"},
        {"mirrored in x", Matrix3x4(0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 1), "\tglDisable(GL_NORMALIZE);\n",
         "\tglFrontFace(GL_CW);\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The cases share one fixture, so the previous object and materials are removed before
        // Begin() adds them afresh.
        reader.model.Clear();
        Begin();
        AddObject(TRIANGLE, {{{0, 1, 2}}}, 0).transform = k.transform;
        Show();
        const std::string c = Source();
        const Matrix3x4& m = k.transform;
        char expected[1024];
        // OpenGL reads the sixteen numbers column by column: the X, Y and Z axes come first, each
        // closed by 0, and the translation fills places 12 to 14, closed by 1. The constructor
        // above takes the translation first.
        std::snprintf(expected, sizeof expected,
                      "\tmtrx[0]  = %.6ff;\n\tmtrx[1]  = %.6ff;\n\tmtrx[2]  = %.6ff;\n\tmtrx[3]  = 0.f;\n"
                      "\tmtrx[4]  = %.6ff;\n\tmtrx[5]  = %.6ff;\n\tmtrx[6]  = %.6ff;\n\tmtrx[7]  = 0.f;\n"
                      "\tmtrx[8]  = %.6ff;\n\tmtrx[9]  = %.6ff;\n\tmtrx[10] = %.6ff;\n\tmtrx[11] = 0.f;\n"
                      "\tmtrx[12] = %.6ff;\n\tmtrx[13] = %.6ff;\n\tmtrx[14] = %.6ff;\n\tmtrx[15] = 1.f;\n"
                      "\tglPushMatrix();\n\tglMultMatrixf(mtrx);\n%s%s",
                      m.X.x, m.X.y, m.X.z, m.Y.x, m.Y.y, m.Y.z, m.Z.x, m.Z.y, m.Z.z, m.t.x, m.t.y, m.t.z,
                      k.normalize, k.front);
        EXPECT_EQ(ObjectMatrix(c), expected);
    }
}

TEST_F(GlSourceWriterTest, DrawTakesTheViewTransformAndFitsTheBoundingCube)
{
    // The projection fits a cube around the box's centre whose half width is half the box's
    // diagonal. The triangle's box is 4 by 3 by 5, so that is sqrt(50) / 2 = 3.53553. In x and y
    // the centre (1, -0.5) moves to 0 and the scale is 1 / 3.53553 = 0.282843, giving -1 to 1. In
    // z the near end, 2.5 - 3.53553, moves to 0, and half that scale gives 0 to 1.
    struct Case {
        const char* what;
        std::vector<Vec3d> points;
        const char* projection;
    };
    const std::vector<Case> cases = {
        // The box x -1..3, y -2..1, z 0..5 has the half diagonal 3.53553 on every axis.
        {"triangle", {{-1, -2, 0}, {3, 1, 0}, {0, 0, 5}},
         "glScaled(0.282843, 0.282843, 0.141421);\n\tglTranslated(-1, 0.5, 1.03553);\n"},
        // No extent at all: each axis counts as 1 wide.
        {"one point", {{1, 2, 3}}, "glScaled(2, 2, 1);\n\tglTranslated(-1, -2, -3);\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reader.model.Clear();
        Begin();
        AddObject(k.points, {{{0, 1, 2}}}, 0);
        Show();
        // A quarter turn about z with a translation. Its matrix is not symmetric, so writing rows
        // for columns would swap the 1 and the -1 and be noticed. The expected projection stays
        // that of the model's own box, since the turn belongs to the modelview matrix alone.
        view.viewTransform = Matrix3x4(0.5, -1, 2, 0, 1, 0, -1, 0, 0, 0, 0, 1);
        const std::string c = Source();
        EXPECT_TRUE(Has(c, std::string("\tglLoadIdentity();\n\t") + k.projection +
                               "\tglMatrixMode(GL_MODELVIEW);\n"
                               "\tmtrx[0]  = 0.000000f;\n\tmtrx[1]  = 1.000000f;\n\tmtrx[2]  = 0.000000f;\n"
                               "\tmtrx[3]  = 0.f;\n"
                               "\tmtrx[4]  = -1.000000f;\n\tmtrx[5]  = 0.000000f;\n\tmtrx[6]  = 0.000000f;\n"
                               "\tmtrx[7]  = 0.f;\n"
                               "\tmtrx[8]  = 0.000000f;\n\tmtrx[9]  = 0.000000f;\n\tmtrx[10] = 1.000000f;\n"
                               "\tmtrx[11] = 0.f;\n"
                               "\tmtrx[12] = 0.500000f;\n\tmtrx[13] = -1.000000f;\n\tmtrx[14] = 2.000000f;\n"
                               "\tmtrx[15] = 1.f;\n\tglLoadMatrixf(mtrx);\n\n"))
            << c.substr(c.find("glLoadIdentity"), 300);
        EXPECT_EQ(CompilerComplaints(), "");
    }
}

TEST_F(GlSourceWriterTest, ColourModesGreyMaterialsAndLights)
{
    // Grey is 0.299 red + 0.587 green + 0.114 blue. The light (1, 0, 0.5) thus becomes 0.299 +
    // 0.057 = 0.356, and 0.178 at intensity 0.5. The monochrome mode is expected to write the same
    // values as the grey one.
    struct Case {
        ColorMode mode;
        const char* red;     // the red material's ambient and diffuse
        const char* light;   // the diffuse light (1, 0, 0.5) at intensity 0.5
    };
    const std::vector<Case> cases = {
        {COLOR_MODE_COLOR, "{1.000000f, 0.000000f, 0.000000f}",
         "\trgba[0] = 0.500000f;\n\trgba[1] = 0.000000f;\n\trgba[2] = 0.250000f;\n"},
        {COLOR_MODE_GREY, "{0.299000f, 0.299000f, 0.299000f}",
         "\trgba[0] = 0.178000f;\n\trgba[1] = 0.178000f;\n\trgba[2] = 0.178000f;\n"},
        {COLOR_MODE_MONOCHROME, "{0.299000f, 0.299000f, 0.299000f}",
         "\trgba[0] = 0.178000f;\n\trgba[1] = 0.178000f;\n\trgba[2] = 0.178000f;\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        reader.model.Clear();
        Begin();
        AddObject(TRIANGLE, {{{0, 1, 2}}}, 1);
        // Specular and emissive of their own, to see them turn grey too.
        reader.model.materials[1].specular = Vec3d(0, 1, 0);
        reader.model.materials[1].emissive = Vec3d(0, 0, 1);
        Show();
        // Set after the model was loaded and shown: the writer must apply the colour mode and the
        // light when it writes, leaving nothing to the loading.
        globalSettings.colorMode = k.mode;
        globalSettings.diffuseLight = {1, 0, 0.5};
        globalSettings.lightIntensity = 0.5;
        const std::string c = Source();
        const bool colour = k.mode == COLOR_MODE_COLOR;
        EXPECT_TRUE(Has(c, std::string("\t\t") + k.red + ", // ambient\n\t\t" + k.red + ", // diffuse\n\t\t" +
                               (colour ? "{0.000000f, 1.000000f, 0.000000f}" : "{0.587000f, 0.587000f, 0.587000f}") +
                               ", // specular\n\t\t" +
                               (colour ? "{0.000000f, 0.000000f, 1.000000f}" : "{0.114000f, 0.114000f, 0.114000f}") +
                               ", // emissive\n"));
        // Ambient 0.7 grey and specular white light, both halved.
        EXPECT_TRUE(Has(c, "\trgba[0] = 0.350000f;\n\trgba[1] = 0.350000f;\n\trgba[2] = 0.350000f;\n"
                           "\tglLightfv(GL_LIGHT0, GL_AMBIENT, rgba);\n" +
                               std::string(k.light) + "\tglLightfv(GL_LIGHT0, GL_DIFFUSE, rgba);\n"
                               "\trgba[0] = 0.500000f;\n\trgba[1] = 0.500000f;\n\trgba[2] = 0.500000f;\n"
                               "\tglLightfv(GL_LIGHT0, GL_SPECULAR, rgba);\n\tglEnable(GL_LIGHTING);\n"));
    }
}

// A textured material 1 of a 2 x 2 image, clamped along s; of the object's
// two triangles the second has no texture coordinates.
TEST_F(GlSourceWriterTest, TextureWritesPixelsAndUntexturedCornersReadCoordinateZero)
{
    // Begin() is not used here, because material 1 has to be the textured one.
    reader.model.BeginLoad();
    Material textured(0.2, 0.4, 0.6);
    textured.texture = std::make_shared<RasterImage>();
    RasterImage& image = *textured.texture;
    image.width = 2;
    image.height = 2;
    // One entry per pixel, width times height. All four colours differ, so the written list also
    // shows the order, which is that of this array.
    image.pixels = std::make_unique<RgbColor[]>(4);
    image.pixels[0] = RgbColor{255, 0, 0};
    image.pixels[1] = RgbColor{0, 0, 255};
    image.pixels[2] = RgbColor{0, 255, 0};
    image.pixels[3] = RgbColor{1, 2, 3};
    textured.repeatS = 0;
    // The material's number becomes part of the array's name, so the checks for texture1 below
    // rest on it.
    ASSERT_EQ(reader.model.AppendMaterial(textured), 1);
    // The first triangle names coordinates 0, 1, 2; the second gives its vertices alone and keeps
    // -1 for the rest. Both leave their material at -1 and so take the object's, material 1.
    AddObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{{0, 1, 2}, {-1, -1, -1}, -1, {0, 1, 2}}, {{1, 3, 2}}},
              1, {}, {{0, 0}, {1, 0}, {0, 1}});
    Show();
    ASSERT_EQ(Object(0).triangleTexCoords.Count(), 2);
    // Makes sure the model really stores -1 here, so that the row of zeros expected in map0 is the
    // writer's doing.
    ASSERT_EQ(Object(0).triangleTexCoords[1].t0, -1);
    const std::string c = Source();
    EXPECT_EQ(ArrayBlock(c, "GLfloat\ttexturecoordinates0"),
              "GLfloat\ttexturecoordinates0[6] =\n{\n\t0.000000f, 0.000000f,\n\t1.000000f, 0.000000f,\n"
              "\t0.000000f, 1.000000f\n};\n");
    EXPECT_EQ(ArrayBlock(c, "GLint\tmap0"), "GLint\tmap0[6] =\n{\n\t0, 1, 2,\n\t0, 0, 0\n};\n");
    EXPECT_EQ(ArrayBlock(c, "unsigned char\ttexture1"),
              "unsigned char\ttexture1[12] =\n{ // R, G, B\n\t255,0,0,\n\t0,0,255,\n\t0,255,0,\n\t1,2,3\n};\n");
    EXPECT_FALSE(Has(c, "texture0["));
    // The texture is lit by white diffuse light.
    EXPECT_TRUE(Has(c, "\t\t{0.200000f, 0.400000f, 0.600000f}, // ambient\n"
                       "\t\t{1.000000f, 1.000000f, 1.000000f}, // diffuse\n"));
    EXPECT_TRUE(Has(c, "\t\ttexture1, // texture\n\t\t2, // widht\n\t\t2, // height\n"
                       "\t\t0, // repeat_s\n\t\t1, // repeat_t\n"));
    // The coordinate map holds three indices per triangle against the mesh array's six, hence the
    // different strides. Each coordinate is set before its vertex is emitted.
    EXPECT_TRUE(Has(ObjectDrawing(c, 0),
                    "\t{\n\t\tglTexCoord2fv(&texturecoordinates0[2 * map0[3 * i]]);\n"
                    "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 1]]);\n\t\tglArrayElement(mesh0[6 * i]);\n"
                    "\t\tglTexCoord2fv(&texturecoordinates0[2 * map0[3 * i + 1]]);\n"
                    "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 3]]);\n\t\tglArrayElement(mesh0[6 * i + 2]);\n"
                    "\t\tglTexCoord2fv(&texturecoordinates0[2 * map0[3 * i + 2]]);\n"
                    "\t\tglNormal3fv(&normals0[3 * mesh0[6 * i + 5]]);\n\t\tglArrayElement(mesh0[6 * i + 4]);\n"
                    "\t}\n"));
    EXPECT_EQ(CompilerComplaints(), "");
}

// Indices the program looks up: one without an entry (a triangle without
// a material among materialled ones) names entry 0 rather than -1.
TEST_F(GlSourceWriterTest, MissingMaterialNamesMaterialZero)
{
    Begin();
    // The middle triangle names no material, and neither does the object, so nothing fills the
    // gap.
    AddObject(StripPoints(3), {{{0, 1, 2}, {-1, -1, -1}, 1}, {{1, 2, 3}}, {{2, 3, 4}, {-1, -1, -1}, 2}});
    Show();
    ASSERT_EQ(Object(0).triangleMaterials.Count(), 3);
    // The premise of the test: the model keeps -1, and it is the written list that turns it into
    // 0. As an index in the C program, -1 would read ahead of the colour table.
    ASSERT_EQ(Object(0).triangleMaterials[1], -1);
    EXPECT_EQ(ArrayBlock(Source(), "GLint\tmeshcolor0"), "GLint\tmeshcolor0[3] =\n{\n\t1, \t0, \t2 };\n");
}

TEST_F(GlSourceWriterTest, NothingToDrawWritesNoFile)
{
    // The view has been given no model at all. The writer is called directly because Source()
    // would count the absent file as a failure.
    view.WriteGlSource(box.Path("o.c").string());
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    EXPECT_FALSE(box.Exists("o.c"));
}

}  // namespace
