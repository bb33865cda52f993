// VRML materials and textures on tiny files: the colours a Material gives
// (its defaults, the ambient rules, lists of different lengths), the VRML 1.0
// Texture2 sequence that keeps earlier shapes' looks, texture nodes sharing
// one image, failed textures, and the texture transform.
#include "import3d/VrmlAppearanceNodes.h"
#include "import3d/VrmlReader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/VrmlFileTest.h"
#include "model/GeometryChecks.h"
#include "model/ModelTestSupport.h"

namespace {

using vrmltest::V1;
using vrmltest::V2;
using vrmltest::COORDS1;
using vrmltest::FACE1;
using vrmltest::TriangleWith;

// An aggregate without constructors, so the case tables below can write a colour as three numbers
// in braces.
struct Rgb {
    double r, g, b;
};

// Compares channel by channel with a tolerance of 1e-12, because products such as 0.8 * 0.2 need
// not equal the literal 0.16 exactly. The trace puts the colour's name into a failure message,
// since a test checks up to five colours of one material through this function.
void ExpectColor(const Vec3d& got, Rgb expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_VEC_NEAR(got, Vec3d(expected.r, expected.g, expected.b), 1e-12);
}

// Counts by searching again from one character after each hit, so overlapping matches count too:
// "aa" occurs twice in "aaa". The tests pass "Texture: " for the number of textures reported,
// failed ones included, and "Texture: tex.png" for how often that file was loaded.
int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Fixture for tests that Load a VRML text and then look at what the reader holds: the model's
// materials and objects, the information text, and the traversal state left at the end of the
// file. Several tests call Load repeatedly and expect counts for the latest text alone, so
// pointers and indices have to be fetched again after each Load.
class VrmlMaterialTest : public VrmlFileTest {
protected:
    void SetUp() override
    {
        // This comes first because the next line needs the sandbox to run its command in.
        SandboxFilesTest::SetUp();
        // The image is 4 wide and 2 high; the tests recognise it by those numbers, so another size
        // would break them. A fatal failure here makes gtest skip the test body.
        ASSERT_EQ(box.Shell("ppmmake red 4 2 | pnmtopng > tex.png 2>/dev/null"), 0);
    }
    std::vector<const ModelObject*> Objects() const { return modeltest::ObjectList(reader.model); }
    // Looks up a material by index without ever reading outside the array: a bad index is recorded
    // as a failure and a default Material is returned, so the caller's further checks can still
    // run. ASSERT_TRUE is no option here, because gtest's fatal assertions need a function that
    // returns void.
    const Material& MaterialAt(int index) const
    {
        // Static because the function returns a reference, which must outlive the call.
        static const Material none;
        EXPECT_TRUE(index >= 0 && index < reader.model.materialCount) << index;
        // The range is tested again because EXPECT_TRUE only records the failure and carries on.
        return index >= 0 && index < reader.model.materialCount ? reader.model.materials[index] : none;
    }
    // The material of each object, in order.
    std::vector<int> ObjectMaterials() const
    {
        std::vector<int> materials;
        for (const ModelObject* object : Objects())
            materials.push_back(object->material);
        return materials;
    }
    // Compares images by address, not by content: materials sharing one image add one entry, while
    // two equal copies would add two. Bare materials are skipped, so an empty set means that no
    // material holds a texture.
    std::set<const RasterImage*> DistinctTextures() const
    {
        std::set<const RasterImage*> textures;
        for (int i = 0; i < reader.model.materialCount; ++i)
            if (reader.model.materials[i].texture)
                textures.insert(reader.model.materials[i].texture.get());
        return textures;
    }
    std::string Info() const { return reader.InfoText(); }
    // Maps a point with the texture transform still in force when reading ended. A transform
    // inside a Separator has therefore been undone by then, while one set by the last VRML 2.0
    // Appearance can still be seen.
    Vec2f Mapped(float u, float v) const
    {
        Vec2f point{u, v};
        // The same variable is input and output, so Apply has to cope with working in place.
        reader.traversal.textureTransform.Apply(point, point);
        return point;
    }
};

// Checks one material per text against worked values. Display is diffuse plus ambient, capped at 1
// per channel: 0.5 + 0.1 gives 0.6, 0.8 + 0.16 gives 0.96, and 1 + 0.5 stays 1. Without a usable
// ambient colour, ambient is diffuse times an intensity of 0.2 by default, so 0.8 gives 0.16.
TEST_F(VrmlMaterialTest, MaterialColoursAndDefaults)
{
    struct Case {
        std::string text;
        Rgb ambient, diffuse, emissive, display;
        double shininess, transparency;
    };
    // The second case shows that a black ambientColor counts as none given: the result is 0.5 *
    // 0.2 = 0.1, not 0. The last two show that VRML 1.0 takes the same default diffuse as 2.0, but
    // a shininess of 0 where 2.0 has 0.2.
    const Case cases[] = {
        // Ambient is diffuse times ambientIntensity unless an ambient colour is given.
        {V2 + TriangleWith("material Material { diffuseColor 1 0 0 }"), {0.2, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0},
         0.2, 0},
        {V2 + TriangleWith("material Material { ambientColor 0 0 0 diffuseColor 0.5 0.5 0.5 }"), {0.1, 0.1, 0.1},
         {0.5, 0.5, 0.5}, {0, 0, 0}, {0.6, 0.6, 0.6}, 0.2, 0},
        {V2 + TriangleWith("material Material { ambientColor 0.3 0 0 diffuseColor 0.5 0.5 0.5 }"), {0.3, 0, 0},
         {0.5, 0.5, 0.5}, {0, 0, 0}, {0.8, 0.5, 0.5}, 0.2, 0},
        {V2 + TriangleWith("material Material { ambientIntensity 0.5 diffuseColor 1 1 1 shininess 0.7 "
                           "transparency 0.25 }"),
         {0.5, 0.5, 0.5}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0.7, 0.25},
        // An empty VRML 2.0 Material has the format's own defaults, not black.
        {V2 + TriangleWith("material Material { }"), {0.16, 0.16, 0.16}, {0.8, 0.8, 0.8}, {0, 0, 0}, {0.96, 0.96, 0.96},
         0.2, 0},
        // VRML 1.0 without a diffuse colour (admesh writes only emissive ones).
        {V1 + COORDS1 + "Material { emissiveColor 0 0 1 }\n" + FACE1, {0.16, 0.16, 0.16}, {0.8, 0.8, 0.8}, {0, 0, 1},
         {0.96, 0.96, 0.96}, 0, 0},
        {V1 + COORDS1 + "Material { diffuseColor [ ] shininess 0.5 }\n" + FACE1, {0.16, 0.16, 0.16}, {0.8, 0.8, 0.8},
         {0, 0, 0}, {0.96, 0.96, 0.96}, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), "");
        ASSERT_EQ(Objects().size(), 1u);
        // The default material at index 0 plus the one made from the text.
        EXPECT_EQ(reader.model.materialCount, 2);
        const Material& m = MaterialAt(Objects()[0]->material);
        ExpectColor(m.ambient, c.ambient, "ambient");
        ExpectColor(m.diffuse, c.diffuse, "diffuse");
        ExpectColor(m.emissive, c.emissive, "emissive");
        ExpectColor(m.specular, {0, 0, 0}, "specular");
        ExpectColor(m.display, c.display, "display");
        EXPECT_DOUBLE_EQ(m.shininess, c.shininess);
        EXPECT_DOUBLE_EQ(m.transparency, c.transparency);
        EXPECT_FALSE(m.texture);
    }
}

// A VRML 1.0 Material makes as many materials as its longest list has values, and the shape takes
// the first of them. Past the end of the diffuse list the ambient shrinks by 0.2 per position:
// 0.2, then 0.04, then 0.008 for a red of 1, and 0.16, then 0.032 for the default 0.8.
TEST_F(VrmlMaterialTest, EachListPositionBecomesAMaterial)
{
    struct Made {
        Rgb ambient, diffuse;
        double shininess, transparency;
    };
    struct Case {
        std::string material;
        std::vector<Made> made;  // materials 1, 2, ... in order
        // 0 means the default material. In the DEF/USE case it is 2, because the second
        // application appends its material after the first one's and becomes the current one.
        int shape;               // the shape's material: the first position of the last application
    };
    const Case cases[] = {
        // A shorter list leaves its last value for the later positions.
        {"Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] transparency 0.5 }",
         {{{0.2, 0, 0}, {1, 0, 0}, 0, 0.5}, {{0, 0.2, 0}, {0, 1, 0}, 0, 0.5}, {{0, 0, 0.2}, {0, 0, 1}, 0, 0.5}},
         1},
        // Beyond the diffuse list the ambient colour is multiplied once more per position.
        {"Material { diffuseColor 1 0 0 shininess [ 0.1, 0.2, 0.3 ] }",
         {{{0.2, 0, 0}, {1, 0, 0}, 0.1, 0}, {{0.04, 0, 0}, {1, 0, 0}, 0.2, 0}, {{0.008, 0, 0}, {1, 0, 0}, 0.3, 0}},
         1},
        {"Material { emissiveColor [ 0 0 1, 0 1 0 ] }",
         {{{0.16, 0.16, 0.16}, {0.8, 0.8, 0.8}, 0, 0}, {{0.032, 0.032, 0.032}, {0.8, 0.8, 0.8}, 0, 0}},
         1},
        // No values: nothing made, the shape keeps the default material.
        {"Material { }", {}, 0},
        // Applied twice, a Material makes its materials twice.
        {"DEF M Material { diffuseColor 1 0 0 } Group { USE M }", {{{0.2, 0, 0}, {1, 0, 0}, 0, 0}, {{0.2, 0, 0}, {1, 0, 0}, 0, 0}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        ASSERT_TRUE(Load(V1 + COORDS1 + c.material + "\n" + FACE1));
        EXPECT_EQ(Shown(), "");
        // Fatal, because the loop below indexes the materials by this count. The extra one is the
        // default material at index 0, which is also why the loop starts at 1.
        ASSERT_EQ(reader.model.materialCount, 1 + static_cast<int>(c.made.size()));
        for (size_t i = 0; i < c.made.size(); ++i) {
            const Material& m = reader.model.materials[1 + static_cast<int>(i)];
            SCOPED_TRACE(i);
            ExpectColor(m.ambient, c.made[i].ambient, "ambient");
            ExpectColor(m.diffuse, c.made[i].diffuse, "diffuse");
            EXPECT_DOUBLE_EQ(m.shininess, c.made[i].shininess);
            EXPECT_DOUBLE_EQ(m.transparency, c.made[i].transparency);
        }
        EXPECT_EQ(ObjectMaterials(), (std::vector<int>{c.shape}));
    }
}

// A shape stores only a material index, so texturing a material that an earlier shape uses would
// change that shape as well. The Texture2 therefore has to give later shapes a new material with
// the same colours plus the texture.
TEST_F(VrmlMaterialTest, Texture2TexturesOnlyLaterShapesThroughNewMaterials)
{
    ASSERT_TRUE(Load(V1 + COORDS1 + "Material { diffuseColor 1 0 0 }\n" + FACE1 +
                     "Texture2 { filename \"tex.png\" wrapS CLAMP }\n" + FACE1));
    EXPECT_EQ(Shown(), "");
    const std::vector<int> materials = ObjectMaterials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_NE(materials[0], materials[1]);
    const Material& before = MaterialAt(materials[0]);
    const Material& after = MaterialAt(materials[1]);
    // The first shape was made before the Texture2 and must stay bare.
    EXPECT_FALSE(before.texture);
    ASSERT_TRUE(after.texture);
    EXPECT_EQ(after.texture->width, 4);
    EXPECT_EQ(after.texture->height, 2);
    // CLAMP on S alone: T keeps its default of repeating, so mixed-up axes would show here.
    EXPECT_EQ(after.repeatS, 0);
    EXPECT_EQ(after.repeatT, 1);
    // The new material carries over the colours of the one it replaces, including the ambient
    // worked out from them (1 * 0.2).
    ExpectColor(after.diffuse, {1, 0, 0}, "diffuse");
    ExpectColor(after.ambient, {0.2, 0, 0}, "ambient");

    // A Material after the Texture2 is textured at once.
    ASSERT_TRUE(Load(V1 + COORDS1 + "Texture2 { filename \"tex.png\" }\nMaterial { diffuseColor 0 1 0 }\n" + FACE1));
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(MaterialAt(Objects()[0]->material).texture);
    EXPECT_EQ(MaterialAt(Objects()[0]->material).repeatS, 1);
}

// With no Material in force, a Texture2 works on the default material, recognisable by its diffuse
// of 0.5; a VRML 1.0 Material that lacks a diffuse colour would show 0.8 instead.
TEST_F(VrmlMaterialTest, Texture2WithoutAMaterialTexturesTheCurrentOne)
{
    struct Case {
        std::string text;
        std::vector<bool> textured;  // of each object's material, in order
    };
    const std::string texture = "Texture2 { filename \"tex.png\" }\n";
    const Case cases[] = {
        // The default material: the shape before keeps it bare.
        {V1 + COORDS1 + FACE1 + texture + FACE1, {false, true}},
        // The texture stays inside its Separator; an empty name switches it off.
        {V1 + COORDS1 + "Separator { " + texture + FACE1 + "}\n" + FACE1, {true, false}},
        {V1 + COORDS1 + texture + FACE1 + "Texture2 { filename \"\" }\n" + FACE1, {true, false}},
        // A Material of no values leaves the current material to the texture.
        {V1 + COORDS1 + "Material { }\n" + texture + FACE1, {true}},
        // Used again, the node textures what it textured before: no new material.
        {V1 + COORDS1 + "DEF T " + texture + FACE1 + "USE T\n" + FACE1, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), "");
        const std::vector<int> materials = ObjectMaterials();
        // Fatal, because the loop indexes c.textured by object.
        ASSERT_EQ(materials.size(), c.textured.size());
        for (size_t i = 0; i < materials.size(); ++i) {
            const Material& m = MaterialAt(materials[i]);
            EXPECT_EQ(static_cast<bool>(m.texture), c.textured[i]) << "object " << i;
            // The default grey underneath, textured or not.
            ExpectColor(m.diffuse, {0.5, 0.5, 0.5}, "diffuse");
        }
    }
    // The last case is loaded once more to check identity, which the table cannot express: both
    // shapes use the same material, and the model holds just the default and one textured
    // material. A second copy for the USE would make the count 3.
    ASSERT_TRUE(Load(V1 + COORDS1 + "DEF T " + texture + FACE1 + "USE T\n" + FACE1));
    EXPECT_EQ(ObjectMaterials()[0], ObjectMaterials()[1]);
    EXPECT_EQ(reader.model.materialCount, 2);
}

// Switching texturing off follows the same rule as switching it on: a material that a shape
// already uses is copied, an unused one is changed in place.
TEST_F(VrmlMaterialTest, EmptyTexture2FilenameSwitchesTexturingOff)
{
    // Two positions: the shape uses the first, the second stays untouched.
    ASSERT_TRUE(Load(V1 + COORDS1 + "Material { diffuseColor [ 1 0 0, 0 1 0 ] }\nTexture2 { filename \"tex.png\" }\n" +
                     FACE1 + "Texture2 { filename \"\" }\n" + FACE1));
    EXPECT_EQ(Shown(), "");
    const std::vector<int> materials = ObjectMaterials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_NE(materials[0], materials[1]);
    EXPECT_TRUE(MaterialAt(materials[0]).texture);
    EXPECT_FALSE(MaterialAt(materials[1]).texture);
    ExpectColor(MaterialAt(materials[1]).diffuse, {1, 0, 0}, "diffuse");
    // The cast holds because the text's only Material is the current material node at the end of
    // the file.
    const auto& node = *static_cast<VrmlMaterial*>(reader.traversal.materialNode);
    ASSERT_EQ(node.materialIndices.size(), 2u);
    EXPECT_EQ(node.materialIndices[1], 2);  // not copied: it lost its texture in place
    EXPECT_FALSE(MaterialAt(2).texture);
    // The default is 0 and the two positions are 1 and 2. The texture went onto both in place, as
    // no shape used them yet; the first shape then took 1, so switching off had to copy it, which
    // makes the fourth.
    EXPECT_EQ(reader.model.materialCount, 4);
    // The empty name clears the current texture node, instead of leaving the nameless Texture2
    // there.
    EXPECT_EQ(reader.traversal.textureNode, nullptr);
}

// However many materials a texture node reaches, they hold one image between them, and its file is
// loaded once.
TEST_F(VrmlMaterialTest, OneTextureNodeSharesOneImage)
{
    struct Case {
        std::string text;
        // In the last case the first use textures the Material in place, since no shape has taken
        // it yet. Each of the three later uses finds its material taken by the shape before and
        // makes another: 1 + 3 = 4.
        size_t textured;  // materials that hold the texture
    };
    const std::string texture = "texture DEF I ImageTexture { url \"tex.png\" }";
    const Case cases[] = {
        {V2 + TriangleWith("material Material { diffuseColor 1 0 0 } " + texture) +
             TriangleWith("material Material { diffuseColor 0 1 0 } texture USE I") + TriangleWith("texture USE I"),
         3},
        {V1 + COORDS1 + "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\nTexture2 { filename \"tex.png\" }\n" +
             FACE1,
         3},
        {V1 + COORDS1 + "Material { diffuseColor 1 0 0 }\nDEF T Texture2 { filename \"tex.png\" }\n" + FACE1 +
             harness::Repeat("Group { USE T }\n" + FACE1, 3),
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), "");
        // The file is read once.
        EXPECT_EQ(Occurrences(Info(), "Texture: tex.png"), 1) << Info();
        // Counts over the materials, not the objects: in the second case a single shape uses the
        // first position, yet the other two positions hold the texture as well.
        size_t textured = 0;
        for (int i = 0; i < reader.model.materialCount; ++i)
            textured += reader.model.materials[i].texture ? 1 : 0;
        EXPECT_EQ(textured, c.textured);
        EXPECT_EQ(DistinctTextures().size(), 1u);
        for (const ModelObject* object : Objects())
            EXPECT_TRUE(MaterialAt(object->material).texture);
    }
}

// A texture node has two hold points: its own image, which it keeps, and modelCopy, which only
// observes the image the materials share. When the last material lets go, the shared image is
// freed, and a later USE makes it again from the node's own without reading the file a second
// time.
TEST_F(VrmlMaterialTest, ImageNoMaterialHoldsIsFreedAndMadeAgain)
{
    ASSERT_TRUE(Load(V1 + COORDS1 + "Material { diffuseColor 1 0 0 }\nDEF T Texture2 { filename \"tex.png\" }\n"
                              "Texture2 { filename \"\" }\n"));
    // Index 2 follows the coordinates and the Material. The type is asserted next, before the
    // members that only a VrmlTexture2 has are read.
    auto* node = static_cast<VrmlTexture2*>(reader.Nodes()[2].get());
    ASSERT_EQ(node->type, VrmlNodeType::Texture2);
    EXPECT_TRUE(node->image);  // the node keeps what it loaded
    // No shape stood between the two Texture2 nodes, so the material lost its texture in place and
    // nothing owns the shared image any more.
    EXPECT_TRUE(node->modelCopy.expired());
    EXPECT_TRUE(DistinctTextures().empty());

    // The same start, now with the node used again after its shared image has gone.
    ASSERT_TRUE(Load(V1 + COORDS1 + "Material { diffuseColor 1 0 0 }\nDEF T Texture2 { filename \"tex.png\" }\n" +
                     "Texture2 { filename \"\" }\nGroup { USE T }\n" + FACE1));
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(MaterialAt(Objects()[0]->material).texture);
    EXPECT_EQ(Occurrences(Info(), "Texture: tex.png"), 1) << Info();
}

// At three bytes a pixel a 512 x 512 image takes 786432 bytes, so ten thousand private copies
// would need nearly 8 GB. The test reaches that number of materials in two ways: by list positions
// of one Material and by repeated uses of one Texture2.
TEST_F(VrmlMaterialTest, ManyPositionsAndUsesShareOneImage)
{
    ASSERT_EQ(box.Shell("ppmmake red 512 512 | pnmtopng > big.png 2>/dev/null"), 0);
    const int n = 10000;
    std::string colours;
    // The blues run from 0 to 0.99 and repeat every hundred positions. The count of n + 1 below
    // thus also shows that positions of equal colour are not merged.
    for (int i = 0; i < n; ++i)
        colours += "0 0 " + std::to_string(i % 100 / 100.0) + ",";
    ASSERT_TRUE(Load(V1 + COORDS1 + "Material { diffuseColor [ " + colours + " ] }\n" +
                     "Texture2 { filename \"big.png\" }\n" + FACE1));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(reader.model.materialCount, n + 1);
    EXPECT_EQ(DistinctTextures().size(), 1u);

    ASSERT_TRUE(Load(V1 + COORDS1 + "Material { diffuseColor 1 0 0 }\nDEF T Texture2 { filename \"big.png\" }\n" +
                     FACE1 + harness::Repeat("Group { USE T }\n" + FACE1, n)));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Objects().size(), static_cast<size_t>(n + 1));
    // The default, the Material textured in place before the first shape, and one new material for
    // each of the n uses, because a shape has taken the previous one each time.
    EXPECT_EQ(reader.model.materialCount, n + 2);
    EXPECT_EQ(DistinctTextures().size(), 1u);
}

// The work of a USE grows with the Material's list, so a short file could ask for a great deal of
// it. The walks are charged to limits.applications, and passing the limit ends in the
// out-of-memory message.
TEST_F(VrmlMaterialTest, TexturePositionWalksCountAgainstTheLimit)
{
    // Every use of the Texture2 walks all 1000 positions again.
    std::string colours;
    for (int i = 0; i < 1000; ++i)
        colours += "1 0 0,";
    const std::string head = V1 + COORDS1 + "Material { diffuseColor [ " + colours + " ] }\n" +
                             "DEF T Texture2 { filename \"tex.png\" }\n";
    // Ten uses walk 10000 positions, which fits in 20000 even with the first application added;
    // thirty walk 30000 and do not. The limit is set before the first Load and has to hold for the
    // second as well.
    reader.limits.applications = 20000;
    ASSERT_TRUE(Load(head + harness::Repeat("Group { USE T }\n" + FACE1, 10)));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(Objects().size(), 10u);
    // The result of Load is left unchecked; the message on the next line is what the test asks
    // for.
    Load(head + harness::Repeat("Group { USE T }\n" + FACE1, 30));
    EXPECT_EQ(Shown(), NO_MEMORY);
}

// A failed url list is not remembered as failed, so each USE goes through its names again and is
// charged for them. The first shape and ten uses make 11 * 1000 = 11000 tries, below the limit;
// with thirty uses it is 31000.
TEST_F(VrmlMaterialTest, UrlsTriedAgainCountAgainstTheLimit)
{
    // A list of 1000 missing files is tried again at each of the uses.
    std::string urls;
    for (int i = 0; i < 1000; ++i)
        urls += "\"no" + std::to_string(i) + ".png\" ";
    const std::string head = V2 + TriangleWith("texture DEF I ImageTexture { url [ " + urls + "] }");
    reader.limits.applications = 20000;
    ASSERT_TRUE(Load(head + harness::Repeat(TriangleWith("texture USE I"), 10)));
    EXPECT_EQ(Shown(), "");
    // One more than the number of uses, because here the head contains a shape of its own.
    EXPECT_EQ(Objects().size(), 11u);
    Load(head + harness::Repeat(TriangleWith("texture USE I"), 30));
    EXPECT_EQ(Shown(), NO_MEMORY);
}

// A texture that fails to load is no error for the model: nothing is shown, the shape is still
// made, and the reason appears only in the information text. A folder is reported like a missing
// file, not as an unsupported format.
TEST_F(VrmlMaterialTest, TexturesThatCannotBeHadLeaveTheShapeUntextured)
{
    ASSERT_EQ(box.Shell("mkdir folder; echo 'plain words' > notes.txt"), 0);
    struct Case {
        std::string text;
        const char* info;  // the texture's line in the information text
    };
    const Case cases[] = {
        {V2 + TriangleWith("material Material { } texture ImageTexture { url \"nosuch.png\" }"),
         "Texture: nosuch.png (can not find file)\r\n"},
        {V2 + TriangleWith("material Material { } texture ImageTexture { url \"notes.txt\" }"),
         "Texture: notes.txt (unsupported format)\r\n"},
        {V2 + TriangleWith("material Material { } texture ImageTexture { url \"folder\" }"),
         "Texture: folder (can not find file)\r\n"},
        {V1 + COORDS1 + "Material { diffuseColor 1 0 0 }\nTexture2 { filename \"nosuch.png\" }\n" + FACE1,
         "Texture: nosuch.png (can not find file)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        EXPECT_EQ(Shown(), "");
        // Exactly one line, so a failed texture is reported neither twice nor under a second
        // reason.
        EXPECT_EQ(Occurrences(Info(), "Texture: "), 1) << Info();
        EXPECT_NE(Info().find(c.info), std::string::npos) << Info();
        ASSERT_EQ(Objects().size(), 1u);
        EXPECT_TRUE(DistinctTextures().empty());
    }
}

// Covers the ways an Appearance can name a texture, with and without a Material, and what remains
// of the material when no image comes of it.
TEST_F(VrmlMaterialTest, AppearanceTextureForms)
{
    struct Case {
        std::string appearance;
        bool white;       // no material: the white one
        int width;        // of the texture, 0 for none
        int repeatS;
        // Counts the names tried, failed or loaded: "nosuch.png" then "tex.png" gives 2, while
        // "tex.png" first gives 1 because the search stops there. A PixelTexture reads no file and
        // adds none, not even when its five components per pixel are refused.
        int textureLines;  // "Texture: " lines in the information text
    };
    const Case cases[] = {
        {"texture ImageTexture { url \"tex.png\" }", true, 4, 1, 1},
        {"texture ImageTexture { url [ \"tex.png\" ] repeatS FALSE }", true, 4, 0, 1},
        // The first string that loads names the file; later ones are not tried.
        {"material Material { } texture ImageTexture { url [ \"tex.png\", \"nosuch.png\" ] }", false, 4, 1, 1},
        // A missing first file no longer leaves the shape untextured: the next one is tried.
        {"material Material { } texture ImageTexture { url [ \"nosuch.png\" \"tex.png\" ] }", false, 4, 1, 2},
        {"material Material { } texture ImageTexture { url [ \"a.png\" \"b.png\" ] }", false, 0, 1, 2},
        {"texture ImageTexture { url [ ] }", true, 0, 1, 0},
        {"texture PixelTexture { image 2 1 3 0xFF0000 0x00FF00 repeatT FALSE }", true, 2, 1, 0},
        {"texture PixelTexture { image 1 1 5 0 }", true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearance);
        ASSERT_TRUE(Load(V2 + TriangleWith(c.appearance)));
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(Occurrences(Info(), "Texture: "), c.textureLines) << Info();
        ASSERT_EQ(Objects().size(), 1u);
        const Material& m = MaterialAt(Objects()[0]->material);
        // Without a Material the shape gets a white material with shininess 0.1, even if the
        // texture fails. An empty Material gives the grey of 0.8 instead.
        if (c.white) {
            ExpectColor(m.display, {1, 1, 1}, "display");
            ExpectColor(m.ambient, {1, 1, 1}, "ambient");
            ExpectColor(m.diffuse, {1, 1, 1}, "diffuse");
            ExpectColor(m.specular, {0, 0, 0}, "specular");
            EXPECT_DOUBLE_EQ(m.shininess, 0.1);
        } else {
            ExpectColor(m.diffuse, {0.8, 0.8, 0.8}, "diffuse");
        }
        // A missing texture is read as width 0, which lets one comparison cover both outcomes.
        EXPECT_EQ(m.texture ? m.texture->width : 0, c.width);
        EXPECT_EQ(m.repeatS, c.repeatS);
    }
    // The inline image's own pixels, and its repeat flags.
    ASSERT_TRUE(Load(V2 + TriangleWith("texture PixelTexture { image 2 1 3 0xFF0000 0x00FF00 repeatT FALSE }")));
    const Material& m = MaterialAt(Objects()[0]->material);
    ASSERT_TRUE(m.texture);
    // Each pixel is tested on the channel its own value fills, so swapped pixels or swapped red
    // and green would fail. The image has a single row, so the order of rows plays no part.
    EXPECT_EQ(m.texture->pixels[0].red, 255);
    EXPECT_EQ(m.texture->pixels[1].green, 255);
    EXPECT_EQ(m.repeatT, 0);
}

// Checks the order in which the parts of a transform are applied, and how long a transform stays
// in force. In the centred case the turned offset (0, 1) plus the centre (0.5, 0.5) and the
// translation (0.1, 0) gives (0.6, 1.5). In the composed VRML 1.0 case (1, 1) is scaled to (2, 2)
// and then moved to (2.5, 2); the other order would give (3, 2).
TEST_F(VrmlMaterialTest, TextureTransformMapsCoordinates)
{
    struct Case {
        std::string text;
        Vec2f in, out;
    };
    const std::string moved = "textureTransform TextureTransform { translation 0.5 0 }";
    const Case cases[] = {
        {V2 + TriangleWith(moved), {0, 0}, {0.5f, 0}},
        {V2 + TriangleWith(moved), {1, 1}, {1.5f, 1}},
        // translation + center + R S (p - center): (1, 0.5) - c = (0.5, 0), scaled (1, 0), turned (0, 1).
        {V2 + TriangleWith("textureTransform TextureTransform { center 0.5 0.5 rotation 1.5707963267948966 scale 2 3 "
                    "translation 0.1 0 }"),
         {1, 0.5f}, {0.6f, 1.5f}},
        // A later Appearance without one puts the identity back.
        {V2 + TriangleWith(moved) + TriangleWith("material Material { }"), {0.25f, 0.75f}, {0.25f, 0.75f}},
        // Another VRML 2.0 transform replaces the first.
        {V2 + TriangleWith(moved) + TriangleWith("textureTransform TextureTransform { scale 2 2 }"), {1, 1}, {2, 2}},
        // VRML 1.0 composes: the newer first, then the older.
        {V1 + "Texture2Transform { translation 0.5 0 } Texture2Transform { scaleFactor 2 2 }", {1, 1}, {2.5f, 2}},
        {V1 + "Separator { Texture2Transform { translation 0.5 0 } }", {1, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Load(c.text));
        const Vec2f got = Mapped(c.in.u, c.in.v);
        // The coordinates are floats, hence a much wider tolerance than for the colours.
        EXPECT_NEAR(got.u, c.out.u, 1e-6);
        EXPECT_NEAR(got.v, c.out.v, 1e-6);
    }
}

}  // namespace
