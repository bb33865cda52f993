// The VRML scene walk on tiny files: what a Separator and a
// TransformSeparator keep, the order in which transforms compose in each
// version, Switch per version, the grouping nodes, Viewpoints and the view
// they give, the information nodes, and a shape reached twice by USE.
#include "import3d/VrmlReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "import3d/VrmlFileTest.h"
#include "model/GeometryChecks.h"
#include "model/ModelTestSupport.h"

namespace {

using vrmltest::V1;
using vrmltest::V2;
using vrmltest::FACE1;
using vrmltest::COORDS1;
using vrmltest::TRIANGLE;

std::string Moved(double x, const std::string& child)
{
    return "Transform { translation " + std::to_string(x) + " 0 0 children [ " + child + " ] }\n";
}

class VrmlSceneTest : public VrmlFileTest {
protected:
    // Every scene here loads without a message; its objects in order.
    void Load(const std::string& text)
    {
        ASSERT_TRUE(VrmlFileTest::Load(text));
        ASSERT_EQ(Shown(), "");
        objects = modeltest::ObjectList(reader.model);
    }

    // Where an object's transform puts a point.
    static Vec3d Placed(const ModelObject& object, Vec3d p)
    {
        object.transform.Apply(p, p);
        return p;
    }

    std::vector<const ModelObject*> objects;
};

TEST_F(VrmlSceneTest, SeparatorKeepsTheWholeStateTransformSeparatorOnlyTheTransform)
{
    Load(V1 + COORDS1 + "Separator { Material { diffuseColor 1 0 0 } Translation { translation 1 0 0 } " + FACE1 +
         "}\n" + FACE1);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->material, 1);
    EXPECT_VEC_NEAR(Placed(*objects[0], {0, 0, 0}), Vec3d(1, 0, 0), 1e-9);
    EXPECT_EQ(objects[1]->material, 0);
    EXPECT_VEC_NEAR(Placed(*objects[1], {0, 0, 0}), Vec3d(0, 0, 0), 1e-9);

    // A WWWAnchor keeps the state as a Separator does.
    Load(V1 + COORDS1 + "WWWAnchor { name \"n\" Material { diffuseColor 1 0 0 } " + FACE1 + "}\n" + FACE1);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->material, 1);
    EXPECT_EQ(objects[1]->material, 0);

    // The material set inside a TransformSeparator stays; its move does not.
    Load(V1 + COORDS1 + "TransformSeparator { Translation { translation 0 5 0 } Material { diffuseColor 0 1 0 } }\n" +
         FACE1);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->material, 1);
    EXPECT_VEC_NEAR(Placed(*objects[0], {0, 0, 0}), Vec3d(0, 0, 0), 1e-9);
    EXPECT_EQ(reader.model.materials[1].diffuse.y, 1.0);
}

TEST_F(VrmlSceneTest, VersionOneTransformsActOnLaterShapesInnermostFirst)
{
    struct Case {
        std::string transforms;
        Vec3d from;
        Vec3d to;
    };
    const Case cases[] = {
        // The last transform before the shape acts first.
        {"Translation { translation 1 0 0 } Scale { scaleFactor 2 2 2 } Rotation { rotation 0 0 1 1.5707963267948966 }",
         {1, 0, 0}, {1, 2, 0}},
        {"MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  5 6 7 1 }", {0, 0, 0}, {5, 6, 7}},
        {"Transform { translation 1 0 0 scaleFactor 2 2 2 }", {1, 1, 1}, {3, 2, 2}},
        // About its centre: (2,0,0) is one unit right of it and ends one unit left.
        {"Transform { center 1 0 0 rotation 0 0 1 3.141592653589793 }", {2, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transforms);
        Load(V1 + COORDS1 + c.transforms + "\n" + FACE1);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_VEC_NEAR(Placed(*objects[0], c.from), c.to, 1e-9);
    }
}

TEST_F(VrmlSceneTest, VersionTwoTransformsPlaceTheirChildrenInnermostFirst)
{
    Load(V2 + Moved(1, "Transform { scale 2 2 2 children [ " + TRIANGLE + " ] }") + TRIANGLE);
    ASSERT_EQ(objects.size(), 2u);
    // Scaled first, then moved.
    EXPECT_VEC_NEAR(Placed(*objects[0], {1, 0, 0}), Vec3d(3, 0, 0), 1e-9);
    EXPECT_VEC_NEAR(Placed(*objects[1], {1, 0, 0}), Vec3d(1, 0, 0), 1e-9);
    // translation + center + R S (p - center) with the scale turned by scaleOrientation.
    Load(V2 + "Transform { center 1 0 0 scale 2 1 1 scaleOrientation 0 0 1 1.5707963267948966 children [ " +
         TRIANGLE + " ] }");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_VEC_NEAR(Placed(*objects[0], {1, 1, 0}), Vec3d(1, 2, 0), 1e-9);
}

TEST_F(VrmlSceneTest, DefinedShapeUsedUnderTwoTransformsGivesTwoPlacements)
{
    Load(V1 + COORDS1 + "DEF F Separator { " + FACE1 + "} Separator { Translation { translation 3 0 0 } USE F }\n");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_VEC_NEAR(Placed(*objects[0], {0, 0, 0}), Vec3d(0, 0, 0), 1e-9);
    EXPECT_VEC_NEAR(Placed(*objects[1], {0, 0, 0}), Vec3d(3, 0, 0), 1e-9);

    Load(V2 + "DEF S " + TRIANGLE + Moved(4, "USE S"));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_VEC_NEAR(Placed(*objects[1], {0, 0, 0}), Vec3d(4, 0, 0), 1e-9);
}

TEST_F(VrmlSceneTest, SwitchAppliesOneChoiceAndMinusThreeAllOnlyInVersionOne)
{
    const std::string choices2 = Moved(0, TRIANGLE) + Moved(1, TRIANGLE) + Moved(2, TRIANGLE);
    const std::string choices1 = "Separator { " + FACE1 + "} Separator { Translation { translation 1 0 0 } " + FACE1 +
                                 "} Separator { Translation { translation 2 0 0 } " + FACE1 + "}";
    struct Case {
        std::string text;
        std::vector<double> placed;  // x of each object's origin
    };
    const Case cases[] = {
        {V2 + "Switch { whichChoice 1 choice [ " + choices2 + " ] }", {1}},
        {V2 + "Switch { whichChoice -3 choice [ " + choices2 + " ] }", {}},
        {V2 + "Switch { whichChoice 5 choice [ " + choices2 + " ] }", {}},
        {V2 + "Switch { choice [ " + choices2 + " ] }", {}},
        {V2 + "Switch { whichChoice -2147483648 choice [ " + choices2 + " ] }", {}},
        {V2 + "Switch { whichChoice 2147483647 choice [ " + choices2 + " ] }", {}},
        {V1 + COORDS1 + "Switch { whichChild -3 " + choices1 + " }", {0, 1, 2}},
        {V1 + COORDS1 + "Switch { whichChild 2 " + choices1 + " }", {2}},
        {V1 + COORDS1 + "Switch { " + choices1 + " }", {}},
        // An empty body ends at its own "}": the face after it is a sibling.
        {V1 + COORDS1 + "Switch { } " + FACE1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Load(c.text);
        ASSERT_EQ(objects.size(), c.placed.size());
        for (size_t i = 0; i < objects.size(); ++i)
            EXPECT_NEAR(Placed(*objects[i], {0, 0, 0}).x, c.placed[i], 1e-9);
    }
}

TEST_F(VrmlSceneTest, GroupingNodesApplyTheirChildrenAndCollisionItsProxy)
{
    Load(V2 + "Group { children [ " + TRIANGLE + " ] } Anchor { children [ " + TRIANGLE + " ] url \"x.wrl\" }" +
         " Billboard { children [ " + TRIANGLE + " ] } Collision { children [ " + Moved(1, TRIANGLE) +
         " ] proxy " + Moved(2, TRIANGLE) + " }");
    ASSERT_EQ(objects.size(), 5u);
    // The proxy comes after the children.
    EXPECT_NEAR(Placed(*objects[3], {0, 0, 0}).x, 1.0, 1e-9);
    EXPECT_NEAR(Placed(*objects[4], {0, 0, 0}).x, 2.0, 1e-9);
}

TEST_F(VrmlSceneTest, ShapeWithoutAppearanceIsPlain)
{
    const std::string red = "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 }"
                            " textureTransform TextureTransform { translation 0.5 0 } } geometry "
                            "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } }\n";
    Load(V2 + red + TRIANGLE);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->material, 1);
    EXPECT_EQ(objects[1]->material, 0);
    EXPECT_EQ(reader.traversal.textureTransform.t.x, 0.0);
}

TEST_F(VrmlSceneTest, LastViewpointSetsTheDefaultViewUnmovedByTransforms)
{
    // The second Viewpoint wins, and the Transform around it does not move it.
    Load(V2 + "Viewpoint { position 0 0 20 }\n" +
         Moved(100, "Viewpoint { position 0 0 5 orientation 0 1 0 1.5707963267948966 fieldOfView 1 }") + TRIANGLE);
    ASSERT_EQ(reader.viewpointSet, 1);
    EXPECT_EQ(reader.fieldOfView, 1.0);
    const Matrix3x4& view = reader.model.viewTransform;
    Vec3d eye{0, 0, 5};
    view.Apply(eye, eye);
    EXPECT_VEC_NEAR(eye, Vec3d(0, 0, 0), 1e-9);
    // Looking along its own -z, turned to -x: the point ahead of the eye lies ahead in the view.
    Vec3d ahead{-1, 0, 5};
    view.Apply(ahead, ahead);
    EXPECT_VEC_NEAR(ahead, Vec3d(0, 0, -1), 1e-9);
    const Box3d& box = reader.model.viewBox;
    const double h = 5 * std::tan(0.5);
    EXPECT_NEAR(box.xmax - box.xmin, 2 * h, 1e-9);
    EXPECT_NEAR(box.ymax - box.ymin, 2 * h, 1e-9);

    Load(V2 + "Viewpoint { position 0 0 20 }\n" + TRIANGLE);
    EXPECT_NEAR(reader.model.viewTransform.t.z, -20.0, 1e-12);
    EXPECT_NEAR(reader.model.viewBox.xmax - reader.model.viewBox.xmin, 2 * 20 * std::tan(0.785398 / 2), 1e-9);
}

TEST_F(VrmlSceneTest, ViewpointThatSeesNothingSeesTheModelCube)
{
    const char* viewpoints[] = {
        "Viewpoint { position 0 0 0 }",
        "Viewpoint { position 0 0 10 fieldOfView 0 }",
        "Viewpoint { position 0 0 0 fieldOfView 0 }",
    };
    for (const char* viewpoint : viewpoints) {
        SCOPED_TRACE(viewpoint);
        Load(V2 + viewpoint + "\n" + TRIANGLE);
        const Box3d& cube = reader.model.homeBox;
        const Box3d& box = reader.model.viewBox;
        for (double v : {box.xmin, box.xmax, box.ymin, box.ymax, box.zmin, box.zmax})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(box.xmax - box.xmin, cube.xmax - cube.xmin, 1e-9);
        EXPECT_NEAR(box.ymax - box.ymin, cube.ymax - cube.ymin, 1e-9);
        EXPECT_GT(box.xmax - box.xmin, 0.0);
    }
}

TEST_F(VrmlSceneTest, InformationNodesAppendTheirLines)
{
    Load(V2 + "Info { string \"made by hand\" } Info { } WorldInfo { title \"T\" info [ \"a\", \"b\" ] }"
              " WorldInfo { info \"c\" }\n" + TRIANGLE);
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("made by hand\r\n\r\nT\r\na\r\nb\r\nc\r\n"), std::string::npos) << info;
}

}  // namespace
