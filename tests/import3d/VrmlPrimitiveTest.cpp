// The VRML primitive shapes on tiny files: the box and cube corners and
// faces, the cube's per-face materials, the parts of cones and cylinders
// with their per-part materials, which way every triangle faces, texture
// coordinates with and without a texture transform, the item limits and
// degenerate sizes.
#include "import3d/VrmlAppearanceNodes.h"
#include "import3d/VrmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/VrmlFileTest.h"
#include "model/GeometryChecks.h"
#include "model/ModelTestSupport.h"
#include "model/SurfaceTestSupport.h"

namespace {

using geometrytest::Near;
using surfacetest::Centroid;
using surfacetest::FaceNormal;
using surfacetest::Widen;

using vrmltest::V1;
using vrmltest::V2;
// A 2 x 1 texture that PixelTexture reads inline.
const std::string PIXELS = "PixelTexture { image 2 1 3 0xff0000 0xff00 }";
// Ends in a space so that a geometry field can follow directly. It copies PIXELS when it is
// initialised, so it has to stay below it: constants of one file are initialised in order of
// definition.
const std::string TEXTURED = "appearance Appearance { texture " + PIXELS + " } ";

// Distance from the y axis, around which cones and cylinders are built. The height p.y plays no
// part.
double RadiusAt(const Vec3d& p)
{
    return std::hypot(p.x, p.z);
}

// A triangle of a cap: all three corners at one height.
bool Flat(const ModelObject& object, const Triangle& t)
{
    // The comparison is exact, with no tolerance, so it relies on all corners of a cap carrying
    // the identical y value. A side triangle joins two different heights and therefore fails it.
    const double y = object.vertices[t.v0].y;
    return object.vertices[t.v1].y == y && object.vertices[t.v2].y == y;
}

// Each test loads a text through the base class and then inspects reader.model. The Only()
// declared here would hide the base's Only template, so the using-declaration keeps both callable:
// Only() gives the single model object, Only<VrmlMaterial>(type) the single node of a type.
class VrmlPrimitiveTest : public VrmlFileTest {
protected:
    using VrmlFileTest::Only;

    // The pointers lead into reader.model, which the next Load fills afresh, so fetch them again
    // after each Load.
    std::vector<const ModelObject*> Objects() { return modeltest::ObjectList(reader.model); }

    // The one object of the model; a failed expectation ends the test.
    const ModelObject& Only() { return modeltest::TheOnlyObject(reader.model); }

    // The material a triangle is drawn with.
    static int MaterialOf(const ModelObject& object, int triangle)
    {
        // A material of -1 means that the triangles carry their own materials; only then is
        // triangleMaterials indexed.
        return object.material >= 0 ? object.material : object.triangleMaterials[triangle];
    }

    // The texture coordinate of the corner at point p of a triangle that
    // the filter takes, when there is one.
    template <class Filter>
    static std::optional<Vec2f> TexCoordAt(const ModelObject& object, const Vec3d& p, Filter&& takes)
    {
        // Bounded by both arrays, because an untextured object has triangles but no
        // triangleTexCoords. Such an object falls through to the empty result.
        for (int i = 0; i < object.triangles.Count() && i < object.triangleTexCoords.Count(); ++i) {
            if (!takes(object.triangles[i]))
                continue;
            const Triangle& t = object.triangles[i];
            const TriangleTexCoords& tt = object.triangleTexCoords[i];
            // Pairs each corner's vertex index with its texture coordinate index. The two are
            // separate lists, so one vertex can have different coordinates in different triangles.
            const int corners[3][2] = {{t.v0, tt.t0}, {t.v1, tt.t1}, {t.v2, tt.t2}};
            for (const auto& corner : corners)
                if (Near(object.vertices[corner[0]], p, 1e-5))
                    return object.texCoords[corner[1]];
        }
        // Reached when the filter takes no triangle, when no taken triangle has a corner at p, or
        // when there are no texture coordinates. Otherwise the first match wins.
        return std::nullopt;
    }
};

TEST_F(VrmlPrimitiveTest, BoxAndCubeHaveEightCornersAndTwelveOutwardTriangles)
{
    // The same body in both versions: full sizes 2, 4, 6 give corners at x = +-1, y = +-2 and z =
    // +-3.
    const std::string texts[] = {
        V2 + "Shape { geometry Box { size 2 4 6 } }",
        V1 + "Cube { width 2 height 4 depth 6 }",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Load(text));
        const ModelObject& box = Only();
        ASSERT_EQ(box.vertices.Count(), 8);
        for (int x : {-1, 1})
            for (int y : {-2, 2})
                for (int z : {-3, 3}) {
                    // With exactly eight vertices, finding each of the eight corners exactly once
                    // also rules out duplicates and strays. The halves are whole numbers, so exact
                    // comparison works.
                    int found = 0;
                    for (const Vec3d& v : box.vertices)
                        found += v.x == x && v.y == y && v.z == z;
                    EXPECT_EQ(found, 1) << x << " " << y << " " << z;
                }
        // One normal for each face, shared by its two triangles. Without a texture no texture
        // coordinates may be made.
        EXPECT_EQ(box.normals.Count(), 6);
        EXPECT_EQ(box.texCoords.Count(), 0);
        EXPECT_EQ(box.triangleTexCoords.Count(), 0);
        ASSERT_EQ(box.triangles.Count(), 12);
        for (const Triangle& t : box.triangles) {
            // One axis normal at all three corners, the way the triangle is wound, away from the centre.
            const Vec3d n = Widen(box.normals[t.n0]);
            EXPECT_EQ(t.n1, t.n0);
            EXPECT_EQ(t.n2, t.n0);
            // The first check compares the winding with the stored normal, the second the stored
            // normal with the direction from the centre. The box is centred on the origin, so a
            // face's centroid serves as that direction.
            EXPECT_GT(FaceNormal(box, t).Dot(n), 0.0);
            EXPECT_GT(Centroid(box, t).Dot(n), 0.0);
        }
    }
}

// In VRML 1.0 a Translation moves the shapes that follow it. A Box, which is a VRML 2.0 node, is
// still drawn in a 1.0 file but stays at the origin, while Cube and the curved shapes move to x =
// 5.
TEST_F(VrmlPrimitiveTest, OnlyCurvedShapesAndCubesTakeTheVersionOneTransform)
{
    struct Case {
        const char* shape;
        double movedX;
    };
    const Case cases[] = {{"Cube { }", 5}, {"Box { }", 0}, {"Sphere { }", 5}, {"Cone { }", 5}, {"Cylinder { }", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        ASSERT_TRUE(Load(V1 + "Translation { translation 5 0 0 } " + c.shape));
        EXPECT_EQ(Only().transform.Get().t.x, c.movedX);
    }
}

TEST_F(VrmlPrimitiveTest, CubeFacesTakeTheirMaterialPositions)
{
    // Three colours for six faces, so the positions have to wrap around.
    const std::string material = "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] } ";
    struct Case {
        const char* binding;
        bool perFace;
    };
    // The indexed bindings give the same result as the plain ones. PER_VERTEX has no meaning for a
    // cube's faces and ends like OVERALL, with one material for the whole object.
    const Case cases[] = {
        {"PER_FACE", true}, {"PER_PART", true}, {"PER_FACE_INDEXED", true}, {"PER_PART_INDEXED", true},
        {"OVERALL", false}, {"PER_VERTEX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        ASSERT_TRUE(Load(V1 + "MaterialBinding { value " + c.binding + " } " + material + "Cube { }"));
        const ModelObject& cube = Only();
        const VrmlMaterial& node = Only<VrmlMaterial>(VrmlNodeType::Material);
        // One model material for each colour. This must hold before positions up to 2 are used as
        // indices below.
        ASSERT_EQ(node.materialIndices.size(), 3u);
        // Position by the outward axis: front and right 0, back and top 1, left and bottom 2.
        struct Face {
            Vec3d normal;
            int position;
        };
        // In the order front, back, left, right, top, bottom, the position is the face number
        // modulo 3: right is face 3 and takes 3 % 3 = 0, bottom is face 5 and takes 5 % 3 = 2.
        const Face faces[] = {{{0, 0, 1}, 0}, {{0, 0, -1}, 1}, {{-1, 0, 0}, 2},
                              {{1, 0, 0}, 0}, {{0, 1, 0}, 1},  {{0, -1, 0}, 2}};
        for (int i = 0; i < cube.triangles.Count(); ++i) {
            const Vec3d n = Widen(cube.normals[cube.triangles[i].n0]);
            // Counts the table rows that fit the normal. Without this count a triangle with a
            // skewed normal would match no row and pass unchecked.
            int matched = 0;
            for (const Face& face : faces) {
                if (Near(n, face.normal)) {
                    ++matched;
                    EXPECT_EQ(MaterialOf(cube, i), node.materialIndices[c.perFace ? face.position : 0]) << i;
                }
            }
            EXPECT_EQ(matched, 1) << i;
        }
        // An object drawn face by face has no material of its own and holds -1; otherwise it holds
        // the one at position 0.
        EXPECT_EQ(cube.material, c.perFace ? -1 : node.materialIndices[0]);
        // Position 0 is used under either binding, positions 1 and 2 only when the faces take
        // materials in turn.
        EXPECT_EQ(node.usedFlags, (std::vector<uint8_t>{1, uint8_t(c.perFace), uint8_t(c.perFace)}));
    }
}

TEST_F(VrmlPrimitiveTest, ShapesWithoutMaterialNodeTakeTheDefaultMaterial)
{
    // The binding asks for a material per part, but with no Material node there are no positions
    // to take, so the whole object gets model material 0.
    for (const char* shape : {"Cone { }", "Cube { }", "Sphere { }"}) {
        SCOPED_TRACE(shape);
        ASSERT_TRUE(Load(V1 + "MaterialBinding { value PER_PART } " + shape));
        EXPECT_EQ(Only().material, 0);
    }
}

// Every vertex of a cone or cylinder of radius r and height h lies on a cap
// disc or on the side, and every triangle is wound, and has its normals,
// facing away from the body: caps along +-y, the side outwards (and up the
// slope for a cone). The kinds of triangle found come back.
struct CurvedParts {
    // The tables below fill these in the order top, bottom, side.
    bool top = false;
    bool bottom = false;
    bool side = false;
    bool operator==(const CurvedParts&) const = default;
};

// Expects the body centred on the origin with its axis along y, caps at y = +-h/2 and a cone's tip
// at +h/2. The height must not be 0, as the slope divides by it.
CurvedParts ExpectOutwardCurvedShape(const ModelObject& object, double r, double h, bool cone)
{
    // Radius lost per unit of height on a cone. For r = 2 and h = 3 it is 2/3, so at y = 0 the
    // side has radius 1.5 * 2/3 = 1.
    const double slope = r / h;
    for (const Vec3d& v : object.vertices) {
        const double radius = RadiusAt(v);
        // A cone has a cap only at its base. Its tip, at y = +h/2, must pass as a side point of
        // radius 0 instead.
        const bool onCap = std::fabs(std::fabs(v.y) - h / 2) < 1e-9 && radius <= r + 1e-6 && (!cone || v.y < 0);
        const double sideRadius = cone ? (h / 2 - v.y) * slope : r;
        // The height limit is needed because the radius alone would accept a cylinder point beyond
        // either end.
        const bool onSide = std::fabs(radius - sideRadius) < 1e-6 && std::fabs(v.y) <= h / 2 + 1e-9;
        EXPECT_TRUE(onCap || onSide) << v.x << " " << v.y << " " << v.z;
    }
    CurvedParts found;
    for (int i = 0; i < object.triangles.Count(); ++i) {
        const Triangle& t = object.triangles[i];
        // The direction that must point away from the body at this triangle, used for both the
        // winding and the normals.
        Vec3d outward;
        if (Flat(object, t)) {
            const bool top = object.vertices[t.v0].y > 0;
            (top ? found.top : found.bottom) = true;
            outward.Set(0, top ? 1 : -1, 0);
        } else {
            found.side = true;
            const Vec3d m = Centroid(object, t);
            const double radius = RadiusAt(m);
            // The side runs from (r, -h/2) to (0, h/2), that is along (-r, h). The direction (1,
            // r/h) is perpendicular to it, since -r + h * r/h = 0, so the slope serves as the y
            // component. A cylinder's side has none. Dividing by the centroid's radius makes the
            // horizontal part a unit vector.
            outward.Set(m.x / radius, cone ? slope : 0, m.z / radius);
        }
        // The dot product tests the winding, the loop after it the stored normals of all three
        // corners. A positive value only asks for less than a right angle, which leaves room for
        // smoothed normals and flat facets.
        EXPECT_GT(FaceNormal(object, t).Dot(outward), 0.0) << i;
        for (int n : {t.n0, t.n1, t.n2})
            EXPECT_GT(Widen(object.normals[n]).Dot(outward), 0.0) << i;
    }
    // The caller compares this with the parts it expects; the checks above cannot notice a part
    // that is missing altogether.
    return found;
}

TEST_F(VrmlPrimitiveTest, ConeAndCylinderPartsFaceAwayFromTheBody)
{
    struct Case {
        std::string text;
        bool cone;
        double r, h;
        CurvedParts parts;
    };
    const std::string texture1 = "Texture2 { image 1 1 3 0xff0000 } ";
    // Defaults are radius 1 and height 2. Each version obeys only its own fields: bottom FALSE
    // leaves a VRML 1.0 cone whole, and parts BOTTOM changes nothing in a VRML 2.0 cylinder, where
    // bottom FALSE alone decides. Textured cases stand beside plain ones so that both ways of
    // building are checked.
    const Case cases[] = {
        {V1 + "Cone { parts BOTTOM }", true, 1, 2, {false, true, false}},
        {V1 + "Cone { parts SIDES bottomRadius 2 height 3 }", true, 2, 3, {false, false, true}},
        {V1 + "Cone { bottom FALSE }", true, 1, 2, {false, true, true}},
        {V1 + texture1 + "Cone { }", true, 1, 2, {false, true, true}},
        {V2 + "Shape { " + TEXTURED + "geometry Cone { bottomRadius 3 height 1 } }", true, 3, 1, {false, true, true}},
        {V2 + "Shape { geometry Cone { side FALSE } }", true, 1, 2, {false, true, false}},
        {V1 + "Cylinder { parts TOP }", false, 1, 2, {true, false, false}},
        {V1 + texture1 + "Cylinder { parts TOP }", false, 1, 2, {true, false, false}},
        {V1 + "Cylinder { parts BOTTOM radius 2 }", false, 2, 2, {false, true, false}},
        {V1 + "Cylinder { parts SIDES }", false, 1, 2, {false, false, true}},
        {V1 + texture1 + "Cylinder { height 5 }", false, 1, 5, {true, true, true}},
        {V2 + "Shape { geometry Cylinder { top FALSE bottom FALSE } }", false, 1, 2, {false, false, true}},
        {V2 + "Shape { geometry Cylinder { bottom FALSE parts BOTTOM } }", false, 1, 2, {true, false, true}},
        {V2 + "Shape { " + TEXTURED + "geometry Cylinder { radius 0.5 height 3 } }", false, 0.5, 3,
         {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        EXPECT_EQ(ExpectOutwardCurvedShape(Only(), c.r, c.h, c.cone), c.parts);
    }
}

TEST_F(VrmlPrimitiveTest, WeldingSharesTheRingsOfSideAndCaps)
{
    ASSERT_TRUE(Load(V1 + "Cylinder { }"));
    const ModelObject& cylinder = Only();
    // 36 points a ring at the 10 degree step, the side's on the caps' rings.
    EXPECT_EQ(cylinder.vertices.Count(), 72);
    // A cap of 36 points takes 36 - 2 = 34 triangles, and the side takes two for each of its 36
    // quadrilaterals, which makes 72: 140 in all.
    EXPECT_EQ(cylinder.triangles.Count(), 2 * 34 + 72);
    EXPECT_EQ(reader.model.weldVertices, 0);
    EXPECT_EQ(reader.model.binNormals, 0);
    EXPECT_EQ(reader.model.weldTexCoords, 0);
}

TEST_F(VrmlPrimitiveTest, NoPartDrawnAddsNoObject)
{
    for (const std::string& text : {V2 + "Shape { geometry Cylinder { top FALSE bottom FALSE side FALSE } }",
                                    V2 + "Shape { geometry Cone { bottom FALSE side FALSE } }"}) {
        SCOPED_TRACE(text);
        // The sphere after the empty shape must be the only object. A count of 2 would mean that
        // the empty shape left one behind, a count of 0 that reading stopped there.
        ASSERT_TRUE(Load(text + " Shape { geometry Sphere { } }"));
        EXPECT_EQ(Objects().size(), 1u);
    }
}

TEST_F(VrmlPrimitiveTest, PartMaterialsFollowThePartOrder)
{
    const std::string material = "MaterialBinding { value PER_PART } Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] } ";
    struct Case {
        const char* shape;
        // The material position of the side, the top and the bottom; -1 none drawn.
        int side, top, bottom;
        std::vector<uint8_t> used;
    };
    // The position belongs to the part, not to the number of parts drawn: a cylinder's top alone
    // still takes position 1. A cone has no top, so its bottom moves up to position 1. Position 0
    // counts as used even when no side is drawn, hence {1, 1, 0} for the top alone.
    const Case cases[] = {
        {"Cylinder { }", 0, 1, 2, {1, 1, 1}},
        {"Cylinder { parts TOP }", -1, 1, -1, {1, 1, 0}},
        {"Cone { }", 0, -1, 1, {1, 1, 0}},
        {"Cone { parts SIDES }", 0, -1, -1, {1, 0, 0}},
        {"Cone { parts BOTTOM }", -1, -1, 1, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        ASSERT_TRUE(Load(V1 + material + c.shape));
        const ModelObject& object = Only();
        const VrmlMaterial& node = Only<VrmlMaterial>(VrmlNodeType::Material);
        for (int i = 0; i < object.triangles.Count(); ++i) {
            const Triangle& t = object.triangles[i];
            // A triangle that is not flat is on the side; a flat one is on the top or the bottom
            // by the sign of its height.
            const int position = !Flat(object, t) ? c.side : object.vertices[t.v0].y > 0 ? c.top : c.bottom;
            // A -1 here means that a part was drawn which should not be. Stopping also keeps -1
            // from being used as an index below.
            ASSERT_GE(position, 0) << i;
            EXPECT_EQ(MaterialOf(object, i), node.materialIndices[position]) << i;
        }
        EXPECT_EQ(node.usedFlags, c.used);
    }
    // Without a binding every part takes the object's material, position 0.
    ASSERT_TRUE(Load(V1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] } Cylinder { }"));
    // The second colour exists but no part takes it, so its flag stays 0.
    EXPECT_EQ(Only().material, Only<VrmlMaterial>(VrmlNodeType::Material).materialIndices[0]);
    EXPECT_EQ(Only<VrmlMaterial>(VrmlNodeType::Material).usedFlags, (std::vector<uint8_t>{1, 0}));
}

TEST_F(VrmlPrimitiveTest, CapTextureCoordinatesMapTheDisc)
{
    struct Case {
        std::string text;
        Vec3d point;
        Vec2f expected;
    };
    // Radius 2 and height 4 put the caps at y = +-2 and their rims at x or z = +-2.
    const std::string cylinder = V2 + "Shape { " + TEXTURED + "geometry Cylinder { radius 2 height 4 } }";
    const std::string cone = V1 + "Texture2 { image 1 1 3 0xff0000 } Cone { bottomRadius 2 height 4 parts BOTTOM }";
    // On the top cap u = 0.5 + x / (2r) and v = 0.5 - z / (2r): the point (2, 2, 0) gives (1, 0.5)
    // and (0, 2, 2) gives (0.5, 0). On the bottom cap v runs the other way, 0.5 + z / (2r), so (0,
    // -2, 2) gives (0.5, 1).
    const Case cases[] = {
        {cylinder, {2, 2, 0}, {1, 0.5f}},
        {cylinder, {0, 2, 2}, {0.5f, 0}},
        {cylinder, {-2, 2, 0}, {0, 0.5f}},
        {cylinder, {0, -2, 2}, {0.5f, 1}},
        {cylinder, {2, -2, 0}, {1, 0.5f}},
        {cone, {0, -2, 2}, {0.5f, 1}},
        {cone, {0, -2, -2}, {0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        ASSERT_TRUE(Load(c.text));
        // On the rings a corner belongs to a cap or to the side: caps only.
        const ModelObject& object = Only();
        // The caps share their rim vertices with the side, whose triangles give the same point
        // other coordinates. Without the filter the result would depend on the order of the
        // triangles.
        const auto found = TexCoordAt(object, c.point, [&](const Triangle& t) { return Flat(object, t); });
        ASSERT_TRUE(found.has_value());
        EXPECT_NEAR(found->u, c.expected.u, 1e-6);
        EXPECT_NEAR(found->v, c.expected.v, 1e-6);
    }
}

TEST_F(VrmlPrimitiveTest, TextureCoordinatesPassTheTextureTransform)
{
    // The box's four corners of the texture, moved by 0.5 in s.
    ASSERT_TRUE(Load(V2 + "Shape { appearance Appearance { texture " + PIXELS +
                     " textureTransform TextureTransform { translation 0.5 0 } } geometry Box { } }"));
    const ModelObject& box = Only();
    // All six faces share one set of four coordinates; the entries of triangleTexCoords choose
    // among them.
    ASSERT_EQ(box.texCoords.Count(), 4);
    // The unmoved corners are (1, 0), (1, 1), (0, 1) and (0, 0). Adding 0.5 to u is exact in a
    // float, so these are compared without a tolerance.
    const Vec2f expected[] = {{1.5f, 0}, {1.5f, 1}, {0.5f, 1}, {0.5f, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.texCoords[i].u, expected[i].u) << i;
        EXPECT_EQ(box.texCoords[i].v, expected[i].v) << i;
    }
    EXPECT_EQ(box.triangleTexCoords.Count(), 12);
    // Each face spans the whole texture: on the front, (1, -1, 1) takes the
    // moved (1, 0) and (-1, 1, 1) the moved (0, 1); on the top, (-1, 1, 1)
    // takes the moved (0, 0).
    struct Corner {
        Vec3d normal;
        Vec3d point;
        Vec2f expected;
    };
    // The default box reaches from -1 to 1 on each axis. The first and last rows name the same
    // point, (1, -1, 1), yet it takes u = 1.5 on the front and 0.5 on the right side, as each face
    // has its own mapping.
    const Corner corners[] = {{{0, 0, 1}, {1, -1, 1}, {1.5f, 0}},
                              {{0, 0, 1}, {-1, 1, 1}, {0.5f, 1}},
                              {{0, 1, 0}, {-1, 1, 1}, {0.5f, 0}},
                              {{1, 0, 0}, {1, -1, 1}, {0.5f, 0}}};
    for (const Corner& corner : corners) {
        // Picks the triangles of one face by their normal, since a box corner belongs to three
        // faces.
        const auto found = TexCoordAt(box, corner.point, [&](const Triangle& t) {
            return Near(Widen(box.normals[t.n0]), corner.normal);
        });
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->u, corner.expected.u);
        EXPECT_EQ(found->v, corner.expected.v);
    }

    // Caps and curved sides alike: every s in [0.5, 1.5], both ends reached.
    for (const char* shape : {"Cylinder { }", "Cone { }", "Sphere { }"}) {
        SCOPED_TRACE(shape);
        for (const std::string& text :
             {V2 + "Shape { appearance Appearance { texture " + PIXELS +
                  " textureTransform TextureTransform { translation 0.5 0 } } geometry " + shape + " }",
              V1 + "Texture2 { image 1 1 3 0xff0000 } Texture2Transform { translation 0.5 0 } " + shape}) {
            ASSERT_TRUE(Load(text));
            const ModelObject& object = Only();
            ASSERT_GT(object.texCoords.Count(), 0);
            // One entry for each triangle, so both lists can be walked with the same index.
            EXPECT_EQ(object.triangleTexCoords.Count(), object.triangles.Count());
            // Start values outside the expected range, so the first coordinate replaces both.
            float low = 1e9f, high = -1e9f;
            for (const Vec2f& t : object.texCoords) {
                low = std::min(low, t.u);
                high = std::max(high, t.u);
            }
            // The unmoved range is 0 to 1, so the ends land on 0 + 0.5 and 1 + 0.5. A range that
            // stops short would show a seam or cap that does not span the texture.
            EXPECT_NEAR(low, 0.5f, 1e-6);
            EXPECT_NEAR(high, 1.5f, 1e-6);
        }
    }
}

TEST_F(VrmlPrimitiveTest, TexturingFollowsEachShapesOwnTest)
{
    struct Case {
        std::string text;
        bool textured;
    };
    const std::string texture1 = "Texture2 { image 1 1 3 0xff0000 } ";
    // VRML 2.0 shapes get a texture through their Appearance, VRML 1.0 shapes from the Texture2
    // that comes before them.
    const Case cases[] = {
        {V2 + "Shape { " + TEXTURED + "geometry Box { } }", true},
        {V2 + "Shape { geometry Box { } }", false},
        // A Texture2 alone textures the current material, which a box sees too.
        {V1 + texture1 + "Box { }", true},
        {V1 + texture1 + "Cube { }", true},
        {V1 + "Cube { }", false},
        {V1 + "Material { diffuseColor 1 0 0 } " + texture1 + "Box { }", true},
        {V1 + texture1 + "Sphere { }", true},
        {V2 + "Shape { " + TEXTURED + "geometry Sphere { } }", true},
        {V2 + "Shape { geometry Sphere { } }", false},
        {V1 + "Sphere { }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        const ModelObject& object = Only();
        EXPECT_EQ(object.texCoords.Count() > 0, c.textured);
        // Either every triangle has texture coordinates or none has; a partly filled list is an
        // error.
        EXPECT_EQ(object.triangleTexCoords.Count(), c.textured ? object.triangles.Count() : 0);
    }
}

TEST_F(VrmlPrimitiveTest, SphereLiesOnItsRadiusFacingOut)
{
    for (double radius : {1.0, 2.5}) {
        SCOPED_TRACE(radius);
        ASSERT_TRUE(Load(V2 + "Shape { geometry Sphere { radius " + std::to_string(radius) + " } }"));
        const ModelObject& sphere = Only();
        ASSERT_GT(sphere.triangles.Count(), 0);
        for (const Vec3d& v : sphere.vertices)
            EXPECT_NEAR(std::sqrt(v.LengthSquared()), radius, 1e-6);
        for (const Triangle& t : sphere.triangles) {
            // The sphere is centred on the origin, so a triangle's centroid, or a vertex, is
            // itself the outward direction there.
            EXPECT_GT(FaceNormal(sphere, t).Dot(Centroid(sphere, t)), 0.0);
            EXPECT_GT(Widen(sphere.normals[t.n0]).Dot(sphere.vertices[t.v0]), 0.0);
        }
    }
}

// The limit applies to each kind of item separately, and the larger count decides. The cylinder
// needs 72 + 2 * 36 = 144 vertices but only 72 + 2 * 34 = 140 triangles, so 144 passes and 143
// fails. Welding later leaves 72 vertices, but the limit counts those handed over before it.
TEST_F(VrmlPrimitiveTest, EveryShapeCountsItsItemsBeforeAdding)
{
    struct Case {
        const char* shape;
        int64_t items;  // enough for each kind of item
        bool fails;
    };
    const Case cases[] = {
        {"Cube { }", 12, false},
        {"Cube { }", 11, true},
        // A cylinder's side has 72 vertices and triangles, its caps 36 and 34 each.
        {"Cylinder { }", 144, false},
        {"Cylinder { }", 143, true},
        {"Cylinder { parts TOP }", 36, false},
        {"Cylinder { parts TOP }", 35, true},
        {"Cone { parts SIDES }", 37, false},
        {"Cone { parts SIDES }", 36, true},
        // A sphere at the 10 degree step: 326 vertices, 648 triangles.
        {"Sphere { }", 648, false},
        {"Sphere { }", 647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.items);
        // The reader is shared by all cases and its limits outlast a Load, so they are reset
        // before one is lowered.
        reader.limits = VrmlLimits{};
        reader.limits.items = c.items;
        // Load still returns true when a limit is passed, as the text is VRML. The failure shows
        // only in the message and the empty model.
        EXPECT_TRUE(Load(V1 + c.shape));
        EXPECT_EQ(Shown(), c.fails ? "Not enough memory for parsing!\n" : "");
        EXPECT_EQ(Objects().empty(), c.fails);
    }
}

TEST_F(VrmlPrimitiveTest, DegenerateSizesGiveFiniteModels)
{
    // Zero sizes invite divisions by zero when normals are made, and negative ones square roots or
    // slopes of the wrong sign. 1e38 still fits a float, but its square does not.
    const char* shapes[] = {
        "Box { size 0 0 0 }",   "Box { size -1 2 3 }",  "Sphere { radius 0 }",
        "Sphere { radius -1 }", "Sphere { radius 1e38 }", "Cone { height 0 }",
        "Cone { height 0 bottomRadius 0 }", "Cone { bottomRadius -1 }", "Cylinder { radius 1e38 }",
        "Cylinder { radius 0 height 0 }",
    };
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        for (const std::string& version : {V1, V2}) {
            // The shape is given inside a Shape node, as VRML 2.0 uses it, and bare, as VRML 1.0
            // does, so one text serves both headers.
            ASSERT_TRUE(Load(version + "Shape { geometry " + shape + " } " + shape));
            EXPECT_EQ(Shown(), "");
            // A degenerate shape may add no object at all; these loops then have nothing to check,
            // but the two boxes below must be finite even so.
            for (const ModelObject& object : reader.model.Objects()) {
                for (const Vec3d& v : object.vertices)
                    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
                for (const Vec3f& n : object.normals)
                    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
            }
            for (const Box3d& box : {reader.model.homeBox, reader.model.viewBox})
                for (double value : {box.xmin, box.xmax, box.ymin, box.ymax, box.zmin, box.zmax})
                    EXPECT_TRUE(std::isfinite(value));
        }
    }
}

} // namespace
