// The VRML reader on tiny hand-written files: the header test and the
// version, the statements (DEF/USE, ROUTE, EXTERNPROTO, unknown nodes), the
// field values and their skips, PROTO declarations and uses, the least
// IndexedFaceSet, and the limits and mends that make hostile files end.
#include "import3d/VrmlAppearanceNodes.h"
#include "import3d/VrmlGeometryNodes.h"
#include "import3d/VrmlGroupNodes.h"
#include "import3d/VrmlPrimitiveNodes.h"
#include "import3d/VrmlProto.h"
#include "import3d/VrmlReader.h"
#include "import3d/VrmlSceneNodes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/VrmlFileTest.h"
#include "model/ModelTestSupport.h"
#include "model/WorkCounter.h"

namespace {

using vrmltest::COORDS1;
using vrmltest::FACE1;
using vrmltest::TRIANGLE;
using vrmltest::V1;
using vrmltest::V2;

class VrmlReaderTest : public VrmlFileTest {
protected:
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& node : reader.Nodes())
            names.push_back(node->name);
        return names;
    }
    int Triangles()
    {
        int n = 0;
        for (const ModelObject& object : reader.model.Objects())
            n += object.triangles.Count();
        return n;
    }
};

TEST_F(VrmlReaderTest, HeaderDecidesFileAndVersion)
{
    struct Case {
        std::string text;
        bool vrml;
        int version;
        const char* format;
    };
    const Case cases[] = {
        {V1, true, 1, "\r\nFormat: VRML V1.0 ascii\r\n"},
        {V2, true, 2, "\r\nFormat: VRML V2.0 utf8\r\n"},
        {"#VRMLX\n", true, 2, "\r\nFormat: VRMLX\r\n"},
        {"#VRML", true, 2, "\r\nFormat: VRML\r\n"},
        {"VRML V2.0 utf8\n", false, 2, nullptr},
        {"", false, 2, nullptr},
        {" \n\t\n", false, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Load(c.text), c.vrml);
        if (!c.vrml) {
            EXPECT_EQ(Shown(), "It is not VRML file!\n");
            continue;
        }
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(reader.version, c.version);
        EXPECT_NE(std::string(reader.InfoText()).find(c.format), std::string::npos);
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
    }
}

TEST_F(VrmlReaderTest, DefUseRootsAndNewestDefinition)
{
    ASSERT_TRUE(Load(V2 + "DEF A Group { } USE A\nDEF B Group { } DEF B Shape { } Group { children USE B }\nUSE nothing"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "B", "Group"}));
    EXPECT_EQ(reader.rootCount, 5);  // USE A counts again; the undefined USE yields nothing
    auto groups = NodesOf<VrmlGroup>(VrmlNodeType::Group);
    ASSERT_EQ(groups.size(), 3u);
    ASSERT_EQ(groups[2]->children.size(), 1u);
    EXPECT_EQ(groups[2]->children[0]->type, VrmlNodeType::Shape);

    // Keywords count by prefix.
    ASSERT_TRUE(Load(V2 + "DEFAULT A Group { } USEFUL A NULLX"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(reader.rootCount, 2);
}

TEST_F(VrmlReaderTest, RoutesAndExternalPrototypesAreSkipped)
{
    ASSERT_TRUE(Load(V2 + "ROUTE a.b TO c.d Group { }"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Group"}));
    ASSERT_TRUE(Load(V2 + "ROUTE a.b FROM c.d Group { }"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"c.d", "Group"}));

    ASSERT_TRUE(Load(V2 + "EXTERNPROTO Foo [ field SFFloat x ] \"urn:x]{\" Foo { x 1 } Group { }"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Foo", "Group"}));
    EXPECT_EQ(reader.Nodes()[0]->type, VrmlNodeType::Unknown);
    ASSERT_TRUE(Load(V2 + "EXTERNPROTO Foo [ ] [ \"a\" # ] comment\n \"b]\" ] Group { }"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Group"}));
}

TEST_F(VrmlReaderTest, UnknownNodeBodiesSkipWhole)
{
    // Nested braces, strings with escaped quotes and braces, and comments
    // that hold braces and quotes: each Text is one node.
    const char* bodies[] = {
        "Text { string \"a\\\"}\" }",
        "Text { # } \"\n string \"x\" }",
        "Text { font { size 1 } sub [ { } ] }",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        ASSERT_TRUE(Load(V2 + body + " Group { }"));
        EXPECT_EQ(Names(), (std::vector<std::string>{"Text", "Group"}));
    }
    // Without a "{" nothing of what follows is taken.
    ASSERT_TRUE(Load(V1 + "Cube Cube { width 3 }"));
    auto cubes = NodesOf<VrmlCube>(VrmlNodeType::Cube);
    ASSERT_EQ(cubes.size(), 2u);
    EXPECT_EQ(cubes[0]->width, 2.0);
    EXPECT_EQ(cubes[1]->width, 3.0);
}

TEST_F(VrmlReaderTest, PointListForms)
{
    struct Case {
        const char* value;
        std::vector<Vec3f> points;
    };
    const Case cases[] = {
        {"1 2 3", {{1, 2, 3}}},
        {"[ ]", {}},
        {"[ 1 2 3, 4 5 6 ]", {{1, 2, 3}, {4, 5, 6}}},
        {"[ 1 2 3 # between elements\n 4 5 6 ]", {{1, 2, 3}, {4, 5, 6}}},
        {"[ 1 2 3", {{1, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(Load(V2 + "Coordinate { point " + c.value));
        const auto& point = Only<VrmlCoordinate>(VrmlNodeType::Coordinate).point;
        ASSERT_EQ(point.size(), c.points.size());
        for (size_t i = 0; i < point.size(); ++i) {
            EXPECT_EQ(point[i].x, c.points[i].x);
            EXPECT_EQ(point[i].y, c.points[i].y);
            EXPECT_EQ(point[i].z, c.points[i].z);
        }
    }
}

TEST_F(VrmlReaderTest, MalformedValuesEmptyTheModel)
{
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"Coordinate { point [ 1 # inside an element\n 2 3 ] }", "Can not read floating point value!\n"},
        {"Coordinate { point [ 1 2 x ] }", "Can not read floating point value!\n"},
        {"IndexedFaceSet { coordIndex [ 0 1 y ] }", "Can not read integer value!\n"},
        {"IndexedFaceSet { solid maybe }", "Can not read boolean value!\n"},
        {"PixelTexture { image 2 1 1 0xFF zz }", "Can not read hexadecimal value!\n"},
        {"PixelTexture { image 100000 100000 3", "Can not read hexadecimal value!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(Load(V2 + TRIANGLE + c.text));
        EXPECT_EQ(Shown(), c.message);
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
        EXPECT_TRUE(reader.Nodes().empty());
    }
}

TEST_F(VrmlReaderTest, StringsKeywordsImagesAndMatrices)
{
    ASSERT_TRUE(Load(V2 + "WorldInfo { title \"a\\\"b\" info [ \"x\" bare \"y\" ] } Info { string foo }"));
    const auto& world = Only<VrmlWorldInfo>(VrmlNodeType::WorldInfo);
    EXPECT_EQ(world.title, std::optional<std::string>("a\"b"));
    EXPECT_EQ(world.info, (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(Only<VrmlInfo>(VrmlNodeType::Info).string.has_value());

    // A keyword ends at the name delimiters: the "}" stays for the node.
    ASSERT_TRUE(Load(V1 + "MaterialBinding { value PER_VERTEX} Cube { }"));
    EXPECT_EQ(Only<VrmlMaterialBinding>(VrmlNodeType::MaterialBinding).value, VRML_PER_VERTEX);
    EXPECT_EQ(NodesOf<VrmlCube>(VrmlNodeType::Cube).size(), 1u);

    ASSERT_TRUE(Load(V2 + "PixelTexture { image 2 1 1 0xFF 0x80 } PixelTexture { image 1 1 3 0xFF00 }"
                          "PixelTexture { image 1 1 4 0x11223344 } PixelTexture { image 1 1 5 0 }"
                          "PixelTexture { image 0 5 1 }"));
    auto textures = NodesOf<VrmlPixelTexture>(VrmlNodeType::PixelTexture);
    ASSERT_EQ(textures.size(), 5u);
    ASSERT_TRUE(textures[0]->image);
    EXPECT_EQ(textures[0]->image->width, 2);
    EXPECT_EQ(textures[0]->image->height, 1);
    EXPECT_EQ(textures[0]->image->pixels[0].blue, 255);
    EXPECT_EQ(textures[0]->image->pixels[1].red, 128);
    EXPECT_EQ(textures[0]->image->pixels[1].green, 128);
    ASSERT_TRUE(textures[1]->image);
    EXPECT_EQ(textures[1]->image->pixels[0].red, 0);
    EXPECT_EQ(textures[1]->image->pixels[0].green, 255);
    EXPECT_EQ(textures[1]->image->pixels[0].blue, 0);
    ASSERT_TRUE(textures[2]->image);
    EXPECT_EQ(textures[2]->image->pixels[0].red, 0x11);
    EXPECT_EQ(textures[2]->image->pixels[0].blue, 0x33);
    EXPECT_FALSE(textures[3]->image);  // 5 components: unchanged, the 0 read as a field name
    EXPECT_FALSE(textures[4]->image);  // no width

    ASSERT_TRUE(Load(V2 + "MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  5 6 7 1 }"));
    const Matrix3x4& m = Only<VrmlMatrixTransform>(VrmlNodeType::MatrixTransform).matrix;
    EXPECT_EQ(m.t.x, 5.0);
    EXPECT_EQ(m.t.y, 6.0);
    EXPECT_EQ(m.t.z, 7.0);
    EXPECT_EQ(m.X.x, 1.0);
    EXPECT_EQ(m.Y.y, 1.0);
    EXPECT_EQ(m.Z.z, 1.0);
}

TEST_F(VrmlReaderTest, UnknownFieldsSkipOneWholeValue)
{
    // Each unknown value, then a known field that must still be read.
    const char* values[] = {
        "foo 1 2 3", "foo TRUE", "foo [ 1 2 ] ", "foo \"a } b\"", "color Color { color [ 1 0 0 ] }",
        "foo DEF n Color { }", "foo USE n", "foo -1.5e3 .5", "[ 1 2 ]", "foo NULL",
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(Load(V2 + "Transform { " + value + " translation 1 2 3 } Group { }"));
        EXPECT_EQ(Only<VrmlTransform>(VrmlNodeType::Transform).translation.y, 2.0);
        EXPECT_EQ(NodesOf<VrmlGroup>(VrmlNodeType::Group).size(), 1u);
    }
    // Never the node's "}": the sibling after it stays a sibling.
    ASSERT_TRUE(Load(V2 + "Group { children [ Transform { foo } ] } Shape { }"));
    EXPECT_EQ(reader.rootCount, 2);
}

TEST_F(VrmlReaderTest, FieldsAfterANestedNodeOfTheSameClassBelongToTheOuter)
{
    ASSERT_TRUE(Load(V2 + "Switch { choice [ Switch { } ] whichChoice 0 }"));
    auto switches = NodesOf<VrmlSwitch>(VrmlNodeType::Switch);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0]->whichChoice, 0);
    EXPECT_EQ(switches[1]->whichChoice, -1);
    ASSERT_EQ(switches[0]->choice.size(), 1u);

    // VRML 1.0 bodies: whichChild first, then statements up to their own "}".
    ASSERT_TRUE(Load(V1 + "Switch { whichChild 1 Cube { } Switch { } Cube { } } Cube { }"));
    switches = NodesOf<VrmlSwitch>(VrmlNodeType::Switch);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0]->whichChoice, 1);
    EXPECT_EQ(switches[0]->choice.size(), 3u);
    EXPECT_EQ(reader.rootCount, 2);

    ASSERT_TRUE(Load(V1 + "WWWAnchor { name \"n\" description \"d\" Cube { } } Separator { Cube { } }"
                          "TransformSeparator { Cube { } }"));
    const auto& anchor = Only<VrmlWWWAnchor>(VrmlNodeType::WWWAnchor);
    EXPECT_EQ(anchor.anchorName, std::optional<std::string>("n"));
    EXPECT_EQ(anchor.description, std::optional<std::string>("d"));
    EXPECT_EQ(anchor.children.size(), 1u);
    EXPECT_EQ(reader.rootCount, 3);
}

TEST_F(VrmlReaderTest, AliasesAndVersionTwoMaterialLists)
{
    ASSERT_TRUE(Load(V2 + "Transform { scaleFactor 2 3 4 } Material { diffuseColor 1 0 0 shininess 0.5 }"
                          "IndexedFaceSet { textureCoordIndex [ 0 1 ] }"));
    EXPECT_EQ(Only<VrmlTransform>(VrmlNodeType::Transform).scale.z, 4.0);
    const auto& material = Only<VrmlMaterial>(VrmlNodeType::Material);
    ASSERT_EQ(material.diffuseColor.size(), 1u);
    EXPECT_EQ(material.diffuseColor[0].x, 1.0);
    EXPECT_EQ(material.shininess, (std::vector<double>{0.5}));
    EXPECT_EQ(material.ambientColor.size(), 1u);
    EXPECT_EQ(Only<VrmlIndexedFaceSet>(VrmlNodeType::IndexedFaceSet).texCoordIndex, (std::vector<int>{0, 1}));

    ASSERT_TRUE(Load(V1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] } Coordinate3 { } TextureCoordinate2 { }"
                          "Texture2Transform { }"));
    EXPECT_EQ(Only<VrmlMaterial>(VrmlNodeType::Material).diffuseColor.size(), 2u);
    EXPECT_TRUE(Only<VrmlMaterial>(VrmlNodeType::Material).shininess.empty());
    EXPECT_EQ(NodesOf<VrmlNode>(VrmlNodeType::Coordinate).size(), 1u);
    EXPECT_EQ(NodesOf<VrmlNode>(VrmlNodeType::TextureCoordinate).size(), 1u);
    EXPECT_EQ(NodesOf<VrmlNode>(VrmlNodeType::TextureTransform).size(), 1u);
}

// A PROTO whose one triangle is scaled by its interface field s.
const std::string TRI_PROTO =
    "PROTO Tri [ field SFVec3f s 1 1 1 eventIn SFBool set_on field MFVec3f pts [ 0 0 0, 1 0 0, 0 1 0 ]"
    " field SFString title \"x\" field SFFloat f 2 field MFFloat g [ 1 2 ] ]"
    "{ Transform { scale IS s children [ Shape { geometry IndexedFaceSet {"
    " coord Coordinate { point IS pts } coordIndex [ 0 1 2 ] } } ] } }\n";

TEST_F(VrmlReaderTest, ProtoInterfaceAndLinks)
{
    ASSERT_TRUE(Load(V2 + TRI_PROTO + "WorldInfo { title IS title } Tri { }"));
    ASSERT_EQ(reader.Protos().size(), 1u);
    const VrmlProto& proto = *reader.Protos().front();
    EXPECT_EQ(proto.name, "Tri");
    // The event between fields declares nothing; the string field is skipped with its value.
    std::vector<std::string> names;
    for (const auto& field : proto.interface)
        names.push_back(field->name);
    EXPECT_EQ(names, (std::vector<std::string>{"s", "pts", "f", "g"}));
    EXPECT_EQ(proto.interface[2]->type, VrmlFieldType::SFFloat);
    EXPECT_EQ(proto.interface[3]->type, VrmlFieldType::MFFloat);
    EXPECT_EQ(proto.interface[0]->links.size(), 1u);
    EXPECT_EQ(proto.interface[1]->links.size(), 1u);
    // The body took the defaults when it was linked.
    EXPECT_EQ(Only<VrmlCoordinate>(VrmlNodeType::Coordinate).point.size(), 3u);
    // IS outside a declaration links nothing and leaves the field as it was.
    EXPECT_FALSE(Only<VrmlWorldInfo>(VrmlNodeType::WorldInfo).title.has_value());
    EXPECT_EQ(Triangles(), 1);
}

TEST_F(VrmlReaderTest, IsThatLinksNothingKeepsTheFieldAndTheNextOne)
{
    // Another type, an undeclared name, no declaration at all: the field keeps
    // its value, and the field after it is still read.
    const char* bodies[] = {
        "PROTO P [ field SFFloat s 3 ] { Transform { scale IS s translation 0 5 0 } } P { }",
        "PROTO P [ ] { Transform { scale IS nothing translation 0 5 0 } } P { }",
        "Transform { scale IS s translation 0 5 0 }",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        ASSERT_TRUE(Load(V2 + body));
        EXPECT_EQ(Shown(), "");
        const auto& t = Only<VrmlTransform>(VrmlNodeType::Transform);
        EXPECT_EQ(t.scale.x, 1.0);
        EXPECT_EQ(t.translation.y, 5.0);
    }
    // ISLAND is no IS.
    ASSERT_TRUE(Load(V2 + "Transform { scale ISLAND }"));
    EXPECT_EQ(Shown(), "Can not read floating point value!\n");
}

TEST_F(VrmlReaderTest, InstancesApplyTheirOwnValues)
{
    ASSERT_TRUE(Load(V2 + TRI_PROTO + "Tri { } Tri { s 2 2 2 } Tri { pts [ 0 0 5, 1 0 5, 0 1 5 ] }"));
    std::vector<const ModelObject*> objects;
    for (const ModelObject& object : reader.model.Objects())
        objects.push_back(&object);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->transform.Get().X.x, 1.0);
    EXPECT_EQ(objects[1]->transform.Get().X.x, 2.0);
    EXPECT_EQ(objects[2]->transform.Get().X.x, 1.0);
    EXPECT_EQ(objects[2]->vertices[0].z, 5.0);
    EXPECT_EQ(objects[0]->vertices[0].z, 0.0);
}

TEST_F(VrmlReaderTest, NestedInstancesOfOneProto)
{
    // The inner Joint writes its own (empty) kids into the shared body while
    // the outer one walks it; each adds its triangle once.
    const std::string joint =
        "PROTO Joint [ field SFVec3f t 0 0 0 field MFNode kids [ ] ] { Transform { translation IS t children [ " +
        TRIANGLE + " Group { children IS kids } ] } }\n";
    ASSERT_TRUE(Load(V2 + joint + "Joint { t 1 0 0 kids [ Joint { t 0 4 0 } ] }"));
    std::vector<Vec3d> moves;
    for (const ModelObject& object : reader.model.Objects())
        moves.push_back(object.transform.Get().t);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].x, 1.0);
    EXPECT_EQ(moves[0].y, 0.0);
    EXPECT_EQ(moves[1].x, 1.0);
    EXPECT_EQ(moves[1].y, 4.0);

    // An instance among its own kids is skipped the second time.
    ASSERT_TRUE(Load(V2 + joint + "DEF X Joint { kids [ USE X ] }"));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Triangles(), 1);
}

TEST_F(VrmlReaderTest, ProtoNamesAreKnownOnlyAfterTheirDeclaration)
{
    ASSERT_TRUE(Load(V2 + "P { } PROTO P [ ] { Group { children [ P { } ] } } P { } PROTO P [ ] { Shape { } } P { }"));
    std::vector<VrmlNodeType> types;
    for (const auto& node : reader.Nodes())
        types.push_back(node->type);
    EXPECT_EQ(types, (std::vector<VrmlNodeType>{VrmlNodeType::Unknown, VrmlNodeType::Proto, VrmlNodeType::Group,
                                                VrmlNodeType::Unknown, VrmlNodeType::Proto, VrmlNodeType::Proto,
                                                VrmlNodeType::Shape, VrmlNodeType::Proto}));
    // The oldest declaration of a name wins.
    auto* last = static_cast<VrmlProtoInstance*>(reader.Nodes().back().get());
    EXPECT_EQ(&last->declaration, reader.Protos().front());

    // Bodies that yield no first node apply nothing.
    for (const char* body : {"ROUTE a.b TO c.d", "USE nothing", "NULL"}) {
        SCOPED_TRACE(body);
        ASSERT_TRUE(Load(V2 + "PROTO Q [ ] { " + body + " " + TRIANGLE + " } Q { }"));
        EXPECT_EQ(Triangles(), 0);
    }
}

TEST_F(VrmlReaderTest, FaceSetCornersAndIndexEdges)
{
    struct Case {
        const char* index;
        int vertices;
        int triangles;
    };
    const Case cases[] = {
        {"0 1 2 3", 4, 2},                   // no trailing -1: one quadrilateral
        {"0 1 2 -1 -1 1 2 3", 4, 2},         // the empty face adds nothing
        {"-1 0 1 2", 0, 0},                  // a list that begins with -1 adds nothing
        {"0 1 2147483647 -1 -2147483648 0 1 2", 4, 2},  // out of range: the origin, once
        {"0 1 9 -1 8 2 3", 5, 2},            // 9 and 8 share one origin vertex
        {"0 1", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(Load(V2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 1, 1 0 1, 1 1 1, 0 1 1 ] }"
                              " coordIndex [ " + c.index + " ] } }"));
        int vertices = 0;
        for (const ModelObject& object : reader.model.Objects())
            vertices += object.vertices.Count();
        EXPECT_EQ(vertices, c.vertices);
        EXPECT_EQ(Triangles(), c.triangles);
    }
}

TEST_F(VrmlReaderTest, GroupingAndTransformsPlaceObjects)
{
    // VRML 2.0: a DEF'd shape under three Transforms, the inner one first.
    ASSERT_TRUE(Load(V2 + "Transform { translation 1 0 0 children Transform { scale 2 2 2 children DEF S " + TRIANGLE +
                     " } } Transform { translation 0 3 0 scale 1 4 1 children USE S }"));
    std::vector<Matrix3x4> transforms;
    for (const ModelObject& object : reader.model.Objects())
        transforms.push_back(object.transform);
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0].X.x, 2.0);
    EXPECT_EQ(transforms[0].t.x, 1.0);
    EXPECT_EQ(transforms[1].Y.y, 4.0);
    EXPECT_EQ(transforms[1].t.y, 3.0);

    // VRML 1.0: a Transform inside a Separator moves only what follows it there.
    ASSERT_TRUE(Load(V1 + "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } Separator { Transform { translation 1 0 0 }"
                          " IndexedFaceSet { coordIndex [ 0 1 2 ] } } IndexedFaceSet { coordIndex [ 0 1 2 ] }"));
    transforms.clear();
    for (const ModelObject& object : reader.model.Objects())
        transforms.push_back(object.transform);
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0].t.x, 1.0);
    EXPECT_EQ(transforms[1].t.x, 0.0);
}

TEST_F(VrmlReaderTest, CyclesAndStrayClosersEnd)
{
    struct Case {
        std::string text;
        int triangles;
    };
    std::string stray;
    for (int i = 0; i < 100000; ++i)
        stray += "}]{[";
    const Case cases[] = {
        {V2 + stray + TRIANGLE, 1},
        {V2 + "Group { children [ " + TRIANGLE + " } " + TRIANGLE, 2},
        {V2 + "PROTO P [ ] { ] " + TRIANGLE + " ] } P { }", 1},
        {V2 + "DEF A Transform { children [ " + TRIANGLE + " USE A ] }", 1},
        {V2 + "DEF G Group { children [ " + TRIANGLE + " Group { children USE G } ] }", 1},
        {V2 + TRIANGLE + "WorldInfo { title \"cut", 1},
        {V2 + TRIANGLE + "Group { children [ Text { # cut", 1},
        {V2 + TRIANGLE + "Coordinate { point [ 1 2 3", 1},
        {V1 + "Separator { " + TRIANGLE + " ] [ Separator {", 1},
        {V1 + "WWWAnchor { ] Cube { } [ } } " + TRIANGLE, 13},
        {V2 + "PROTO P [ field SFFloat x 1 } { ] Group { } ] } P { x 2 ] } }" + TRIANGLE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        EXPECT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(Triangles(), c.triangles);
    }
}

// DEF L0 leaf, then levels statements DEF Ln open USE Ln-1 USE Ln-1 close:
// all roots, 2^(levels + 1) - 1 applications of the leaf.
std::string Doubled(const std::string& leaf, int levels, const std::string& open = "Group { children [ ",
                    const std::string& close = " ] }")
{
    std::string text = "DEF L0 " + leaf + "\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string use = "USE L" + std::to_string(i - 1);
        text += "DEF L" + std::to_string(i) + " " + open + use + " " + use + close + "\n";
    }
    return text;
}

TEST_F(VrmlReaderTest, LimitsFailTheLoadWithOneMessage)
{
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "Group { children [ ";
        return text;
    };
    auto chain = [](int levels) {
        std::string text = "DEF L0 " + TRIANGLE + "\n";
        for (int i = 1; i <= levels; ++i)
            text += "DEF L" + std::to_string(i) + " Group { children USE L" + std::to_string(i - 1) + " }\n";
        return text;
    };
    // Nesting past its limit says so; it no longer claims memory ran out.
    const std::string deep = "File nesting is too deep!\n";
    struct Case {
        std::string text;
        std::string shown;  // empty: the load keeps its objects
    };
    const Case cases[] = {
        // The triangle's Shape, face set and coordinates are three levels.
        {V2 + nested(997) + TRIANGLE, ""},
        {V2 + nested(998) + TRIANGLE, deep},
        {V2 + nested(100000) + TRIANGLE, deep},
        {V1 + harness::Repeat("Separator { ", 100000) + "Cube { }", deep},
        {V2 + chain(997), ""},
        {V2 + chain(998), deep},
        // Its 5 * 10^9 applications are counted before it nests that deep.
        {V2 + chain(100000), "Not enough memory for parsing!\n"},
        {V2 + Doubled(TRIANGLE, 60), "Not enough memory for parsing!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        EXPECT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(reader.model.Objects().IsEmpty(), !c.shown.empty());
    }
}

TEST_F(VrmlReaderTest, LoweredLimitsCountWhatTheBuildHands)
{
    auto shapes = [](int n) { return V2 + harness::Repeat(TRIANGLE, n); };
    // Five materials and a face drawn with the first: four index entries.
    const std::string coloured =
        V1 + "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1, 1 1 0, 0 1 1 ] }\n" + COORDS1 + FACE1;
    struct Case {
        void (*lower)(VrmlLimits&);
        std::string text;
        int triangles;
        bool fails;
    };
    const Case cases[] = {
        {[](VrmlLimits& l) { l.objects = 3; }, shapes(3), 3, false},
        {[](VrmlLimits& l) { l.objects = 3; }, shapes(4), 4, true},
        {[](VrmlLimits& l) { l.items = 12; }, shapes(3), 3, false},  // four index entries a shape
        {[](VrmlLimits& l) { l.items = 11; }, shapes(3), 3, true},
        {[](VrmlLimits& l) { l.applications = 9; }, shapes(3), 3, false},  // shape, face set, coordinate
        {[](VrmlLimits& l) { l.applications = 8; }, shapes(3), 3, true},
        // Materials have their own limit: the geometry's never counts them.
        {[](VrmlLimits& l) { l.materialsAndCopies = 5; }, coloured, 1, false},
        {[](VrmlLimits& l) { l.materialsAndCopies = 4; }, coloured, 1, true},
        {[](VrmlLimits& l) { l.items = 4; }, coloured, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        reader.limits = VrmlLimits{};
        c.lower(reader.limits);
        EXPECT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), c.fails ? "Not enough memory for parsing!\n" : "");
        EXPECT_EQ(Triangles(), c.fails ? 0 : c.triangles);
    }
}

TEST_F(VrmlReaderTest, SharedNodesPastTheLimitsFailBeforeAnyIsBuilt)
{
    // 2^60 applications each, with and without triangles: measured once per
    // shared node, so the load stops after a few steps a statement.
    const std::string pointSet = "Shape { geometry PointSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } } }";
    const std::string lineSet =
        "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 ] } }";
    std::string protoLevels = TRIANGLE;
    for (int i = 0; i < 60; ++i)
        protoLevels = "Twice { kids [ " + protoLevels + " ] }";
    // Each level inside P, with P used at the bottom.
    const std::string selfUse =
        V2 + "DEF P Group { children [ " + Doubled("Group { children [ " + TRIANGLE + " USE P ] }", 60) + "] }\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"triangles", V2 + Doubled(TRIANGLE, 60)},
        {"empty groups", V2 + Doubled("Group { }", 60)},
        {"line sets", V2 + Doubled(lineSet, 60)},
        {"point sets", V2 + Doubled(pointSet, 60)},
        {"transforms", V2 + Doubled(TRIANGLE, 60, "Transform { translation 1 0 0 children [ ")},
        {"switches", V2 + Doubled(TRIANGLE, 60, "Switch { whichChoice 0 choice Group { children [ ", " ] } }")},
        {"separators", V1 + Doubled("Separator { " + COORDS1 + FACE1 + "}", 60, "Separator { ", " }")},
        {"faces on coordinates before them", V1 + COORDS1 + Doubled(FACE1, 60, "Separator { ", " }")},
        {"nested instances", V2 + "PROTO Twice [ field MFNode kids [ ] ] { Group { children [ Group { children IS "
                                  "kids } Group { children IS kids } ] } }\n" +
                                  protoLevels},
        {"a self-use below", selfUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = modelWorkSteps;
        EXPECT_TRUE(Load(c.text));
        EXPECT_LT(modelWorkSteps - before, 2000);
        EXPECT_EQ(Shown(), NO_MEMORY);
        EXPECT_TRUE(reader.model.Objects().IsEmpty());
    }
}

TEST_F(VrmlReaderTest, MeasuringCountsWhatTheBuildHands)
{
    // Shared nodes in contexts that change what they make: measuring counts
    // the applications, shapes, kept objects and geometry items the build
    // then makes. Materials and the instances' copies are left out: both
    // passes count them, but the measure walks no colours a set binds, and a
    // reused instance's copies depend on what an instance around it gave;
    // the build's own counts limit those. Only where self-uses make a cycle
    // entered at another node may it count more.
    const std::string coordless = "Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }";
    const std::string points = "Shape { geometry PointSet { } }";
    auto pointsOn = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i)
            list += std::to_string(i) + " 0 0, ";
        return "Shape { geometry PointSet { coord Coordinate { point [ " + list + "] } } }\n";
    };
    // A triangle and the instance's points.
    const std::string joint = "PROTO Joint [ field MFNode kids [ ] field MFVec3f pts [ 0 0 0, 1 0 0, 0 1 0 ] ] { "
                              "Group { children [ " +
                              TRIANGLE +
                              "Shape { geometry PointSet { coord Coordinate { point IS pts } } } "
                              "Group { children IS kids } ] } }\n";
    const struct {
        const char* name;
        std::string text;
        int64_t triangles;
        bool exact = true;
    } cases[] = {
        {"doubled", V2 + Doubled(TRIANGLE, 6), 127},
        {"doubled in VRML 1.0", V1 + COORDS1 + Doubled(FACE1, 6, "Separator { ", " }"), 127},
        // A set without coordinates draws with those current where it is applied.
        {"faces before and after coordinates", V1 + "DEF F " + FACE1 + COORDS1 + "Separator { USE F }", 1},
        {"coordinates left by another shape", V2 + "DEF F " + coordless + TRIANGLE + "Group { children USE F }", 2},
        {"points on lists of two sizes",
         V2 + "DEF P " + points + pointsOn(5) + "Group { children USE P }" + pointsOn(2) + "Group { children USE P }",
         0},
        // A group reused leaves its coordinates current, as applying it does.
        {"coordinates a reused group leaves",
         V2 + "DEF C Group { children " + pointsOn(3) + "}" + pointsOn(1) + "Group { children [ USE C " + points +
             " ] }",
         0},
        {"self-uses", V2 + "DEF A Group { children [ " + TRIANGLE + " USE A Group { children USE A } ] } USE A", 1},
        {"a self-use below a reused node",
         V2 + "DEF P Group { children [ DEF L0 Group { children [ " + TRIANGLE +
             " USE P ] } DEF L1 Group { children [ USE L0 USE L0 ] } ] } Group { children USE L1 }",
         5, false},
        {"instances with their own points",
         V2 + joint + "Joint { } Joint { pts [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] kids [ Joint { } ] } DEF X Joint { kids "
                      "[ USE X ] }",
         4},
        {"a shared instance", V2 + joint + "DEF J Joint { pts [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] } Group { children [ "
                                           "USE J Joint { kids USE J } ] }",
         4},
        // Skipped inside itself where its count is bound to an outer instance: measured again elsewhere.
        {"an instance inside itself in a body",
         V2 + joint + "PROTO Wrap [ field MFNode k [ ] ] { Group { children [ DEF X Joint { kids [ USE X Group { "
                      "children IS k } ] } ] } } Wrap { } Group { children USE X }",
         2},
        {"transforms and switches",
         V2 + Doubled(TRIANGLE, 4, "Transform { translation 1 0 0 children Switch { whichChoice 1 choice [ ",
                      " ] } }"),
         5},
        // Shapes that hold no vertex keep no object: no Transform composes them.
        {"empty shapes in transforms",
         V2 + "Transform { children [ Shape { geometry IndexedFaceSet { } } Transform { children [ " + TRIANGLE +
             "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } coordIndex [ -2 -3 ] } } "
             "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0 ] } coordIndex [ -2 ] } } "
             "Shape { geometry Extrusion { crossSection [ ] } } Shape { geometry PointSet { } } ] } ] }",
         1},
        {"an extrusion in a transform", V2 + "Transform { children Shape { geometry Extrusion { } } }", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(Triangles(), c.triangles);
        const VrmlWork& measured = reader.Measured();
        const VrmlWork& built = reader.Spent();
        const int64_t counts[][2] = {
            {measured.applications, built.applications},
            {measured.objects, built.objects},
            {measured.kept, built.kept},
            {measured.items[static_cast<int>(VrmlItem::Vertices)], built.items[static_cast<int>(VrmlItem::Vertices)]},
            {measured.items[static_cast<int>(VrmlItem::Triangles)], built.items[static_cast<int>(VrmlItem::Triangles)]},
            {measured.items[static_cast<int>(VrmlItem::PolylinePoints)],
             built.items[static_cast<int>(VrmlItem::PolylinePoints)]},
        };
        for (const auto& count : counts) {
            if (c.exact) {
                EXPECT_EQ(count[0], count[1]);
            } else {
                EXPECT_GE(count[0], count[1]);
            }
        }
    }
}

TEST_F(VrmlReaderTest, SharedNodesMeetTheLimitsExactly)
{
    // 2047 triangle shapes from eleven statements, with four index entries
    // and three applications each, and 2036 groups.
    struct Case {
        void (*lower)(VrmlLimits&);
        bool fails;
    };
    const Case cases[] = {
        {[](VrmlLimits& l) { l.objects = 2047; }, false},
        {[](VrmlLimits& l) { l.objects = 2046; }, true},
        {[](VrmlLimits& l) { l.items = 4 * 2047; }, false},
        {[](VrmlLimits& l) { l.items = 4 * 2047 - 1; }, true},
        {[](VrmlLimits& l) { l.applications = 3 * 2047 + 2036; }, false},
        {[](VrmlLimits& l) { l.applications = 3 * 2047 + 2035; }, true},
    };
    for (const Case& c : cases) {
        reader.limits = VrmlLimits{};
        c.lower(reader.limits);
        const int64_t before = modelWorkSteps;
        EXPECT_TRUE(Load(V2 + Doubled(TRIANGLE, 10)));
        EXPECT_EQ(Shown(), c.fails ? NO_MEMORY : "");
        EXPECT_EQ(Triangles(), c.fails ? 0 : 2047);
        // A failing load stops while measuring: a few steps a statement, none a shape.
        if (c.fails) {
            EXPECT_LT(modelWorkSteps - before, 200);
        }
    }
}

TEST_F(VrmlReaderTest, DefUseLookupsStayLinear)
{
    auto work = [&](int pairs) {
        std::string text = V2;
        for (int i = 0; i < pairs; ++i)
            text += "DEF N" + std::to_string(i) + " Group { } USE N" + std::to_string(i) + "\n";
        const int64_t before = modelWorkSteps;
        EXPECT_TRUE(Load(text));
        EXPECT_EQ(reader.rootCount, 2 * pairs);
        return modelWorkSteps - before;
    };
    const int64_t small = work(10000);
    const int64_t large = work(100000);
    EXPECT_LT(large, 20 * small);
}

TEST_F(VrmlReaderTest, EachLoadStartsAfresh)
{
    // A parse error leaves the reader throwing; the next open failure must
    // still be one message and a failed load.
    ASSERT_TRUE(Load(V2 + "Coordinate { point [ x ] }"));
    EXPECT_EQ(Shown(), "Can not read floating point value!\n");
    EXPECT_FALSE(reader.Load(box.Path("missing.wrl").string()));
    EXPECT_NE(Shown().find("Error opening file"), std::string::npos);
    ASSERT_TRUE(Load(V2 + TRIANGLE));
    EXPECT_EQ(Triangles(), 1);
    ASSERT_TRUE(Load(V2));
    EXPECT_TRUE(reader.model.Objects().IsEmpty());
    EXPECT_TRUE(reader.Nodes().empty());
}

}  // namespace
