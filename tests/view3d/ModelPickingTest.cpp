/*
 * Clicks on small models built from listed points and checks which vertex or object the view
 * picks, what the status line says and what is drawn. A test builds its shapes into a scene, sets
 * the global mouse mode and clicks at the pixel of a model point; the outcome then stands in the
 * view's picked vertices and objects or in the object's flags. Picks toggle, so a second click at
 * the same place undoes the first. Larger z is nearer to the viewer in these scenes.
 */
#include "view3d/ShownScene.h"

#include "shell/ValueRestorer.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/ObjectShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using modeltest::ObjectShape;
using modeltest::ShapeLine;
using mousetest::ShownScene;

constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

// The scene's objects from the shapes, handed to its view and (when asked) shown.
void Build(ShownScene& scene, const std::vector<ObjectShape>& shapes, bool show = true)
{
    scene.Begin();
    // The order of the shapes gives the index that the tests later pass to scene.Object().
    for (const ObjectShape& shape : shapes)
        modeltest::AddObject(scene.Model(), shape);
    scene.Hand(show);
}

// The object's vertex that lies at p.
const Vec3d* VertexAt(const ModelObject& object, const Vec3d& p)
{
    // The comparison is exact, and a NaN coordinate matches nothing. The result points into the
    // object's own array, so a test can compare addresses with the view's picks.
    for (int v = 0; v < object.vertexCount; ++v) {
        const Vec3d& q = object.vertices[v];
        if (q.x == p.x && q.y == p.y && q.z == p.z)
            return &q;
    }
    return nullptr;
}

ObjectShape Flat(const std::vector<Vec3d>& points)
{
    ObjectShape shape;
    shape.points = points;
    shape.triangles = {{0, 1, 2}};
    return shape;
}

// One flat object whose vertices are far enough apart on the screen for one
// pick box each: the ends of a 3-4-5 triangle, a right angle at the origin
// and a straight one whose unit vectors' product rounds below -1.
const Vec3d ORIGIN{0, 0, 0};
const Vec3d FAR{3, 4, 0};
const Vec3d ON_X{1, 0, 0};
const Vec3d ON_Y{0, 1, 0};
const Vec3d AHEAD{0.7, 0.6, 0};
const Vec3d BEHIND{-1.4, -1.2, 0};

// BEHIND is AHEAD times -2, so the two lie in opposite directions from the origin. The three
// triangles together use all six points.
ObjectShape MeasuredShape()
{
    ObjectShape shape;
    shape.points = {ORIGIN, FAR, ON_X, ON_Y, AHEAD, BEHIND};
    shape.triangles = {{0, 2, 3}, {2, 1, 3}, {5, 2, 4}};
    return shape;
}

class ModelPickingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Build(scene, {MeasuredShape()});
        globalSettings.mouseMode = MOUSE_MODE_MEASURE;
    }

    ModelView& View() { return scene.View(); }
    void ClickAt(const Vec3d& p) { scene.Click(scene.Pixel(p)); }
    // A click where no vertex lies: a fresh start.
    void ClickAway() { ClickAt(Vec3d(3, -1, 0)); }
    std::vector<const Vec3d*> Picks()
    {
        std::vector<const Vec3d*> picks;
        for (const Vec3d* p : View().pickedVertices)
            if (p)
                picks.push_back(p);
        return picks;
    }
    const Vec3d* Vertex(const Vec3d& p) { return VertexAt(scene.Object(0), p); }

    ShownScene scene{WIDTH, HEIGHT};
};

TEST_F(ModelPickingTest, TheStatusLineShowsThePicksCoordinatesDistanceOrAngle)
{
    struct Case {
        const char* name;
        std::vector<Vec3d> clicks;
        double scale;  // of the object
        std::string text;
    };
    // The angle is taken at the middle pick: ON_X, ORIGIN, ON_Y gives 90 degrees, where measuring
    // at ON_X would give 45. At half scale FAR becomes (1.5, 2, 0), whose length is sqrt(2.25 + 4)
    // = 2.5, so distance and coordinates include the object's transform. In the straight case a
    // cosine just below -1 must be held in range, as acos returns NaN there.
    const std::vector<Case> cases = {
        {"one", {FAR}, 1, "(3.000000, 4.000000, 0.000000)"},
        {"distance", {ORIGIN, FAR}, 1, "Distance: 5.000000 (3.000000, 4.000000, 0.000000)"},
        {"in object units", {ORIGIN, FAR}, 0.5, "Distance: 2.500000 (1.500000, 2.000000, 0.000000)"},
        {"right angle", {ON_X, ORIGIN, ON_Y}, 1, "Angle: 90.000000 degrees"},
        {"straight angle", {AHEAD, ORIGIN, BEHIND}, 1, "Angle: 180.000000 degrees"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.Object(0).transform = Matrix3x4(0, 0, 0, c.scale, 0, 0, 0, c.scale, 0, 0, 0, c.scale);
        ClickAway();
        EXPECT_EQ(scene.Status(), "");
        for (const Vec3d& p : c.clicks)
            ClickAt(p);
        EXPECT_EQ(Picks().size(), c.clicks.size());
        EXPECT_EQ(scene.Status(), c.text);
    }
}

TEST_F(ModelPickingTest, PicksToggleInAListOfThree)
{
    const Vec3d* a = Vertex(ORIGIN);
    const Vec3d* b = Vertex(FAR);
    const Vec3d* c = Vertex(ON_X);
    const Vec3d* d = Vertex(ON_Y);
    struct Case {
        const char* name;
        std::vector<Vec3d> clicks;
        std::vector<const Vec3d*> picks;
    };
    // Removing a pick closes the gap and keeps the order: a second click on FAR after ORIGIN, FAR,
    // ON_X leaves a and c. A fourth vertex does not push out the oldest pick but starts a new list
    // holding itself alone.
    const std::vector<Case> cases = {
        {"the same vertex twice", {ORIGIN, ORIGIN}, {}},
        {"the first of two", {ORIGIN, FAR, ORIGIN}, {b}},
        {"the second of two", {ORIGIN, FAR, FAR}, {a}},
        {"the first of three", {ORIGIN, FAR, ON_X, ORIGIN}, {b, c}},
        {"the middle of three", {ORIGIN, FAR, ON_X, FAR}, {a, c}},
        {"the last of three", {ORIGIN, FAR, ON_X, ON_X}, {a, b}},
        {"a fourth", {ORIGIN, FAR, ON_X, ON_Y}, {d}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClickAway();
        EXPECT_TRUE(Picks().empty());
        for (const Vec3d& p : k.clicks)
            ClickAt(p);
        EXPECT_EQ(Picks(), k.picks);
        // The object list runs parallel to the vertex list and must shift with it. This also shows
        // that the remaining picks fill the leading slots without a gap.
        for (size_t i = 0; i < k.picks.size(); ++i)
            EXPECT_EQ(View().pickedObjects[i], &scene.Object(0));
    }
}

TEST_F(ModelPickingTest, MarksShowThePicksAndGoWithThem)
{
    const std::vector<uint8_t> before = scene.ScreenBytes();
    const IntPoint a = scene.Pixel(ORIGIN);
    const IntPoint b = scene.Pixel(FAR);
    // Read before the click, so this is the background value that the mark then has to change.
    const uint32_t onMark = scene.ScreenPixel(a.x + 1, a.y - 4);  // on the mark's top side
    ClickAt(ORIGIN);
    EXPECT_NE(scene.ScreenPixel(a.x + 1, a.y - 4), onMark);
    ClickAt(FAR);
    // The dashed line between the marks.
    const std::vector<uint8_t> two = scene.ScreenBytes();
    // Samples nine points at tenths of the way between the marks. The line is dashed and the
    // integer division can land beside it, so five changed samples are enough.
    int changed = 0;
    for (int k = 1; k < 10; ++k) {
        const int x = a.x + (b.x - a.x) * k / 10;
        const int y = a.y + (b.y - a.y) * k / 10;
        // Three bytes to a pixel and no padding between rows: pixel (2, 1) starts at (200 + 2) * 3
        // = 606.
        const size_t at = (static_cast<size_t>(y) * WIDTH + x) * 3;
        changed += two[at] != before[at];
    }
    EXPECT_GE(changed, 5);

    // Drawn twice on the screen they are gone.
    GLCanvas& canvas = scene.Canvas();
    HDC dc = canvas.BeginDraw();
    canvas.deviceContext = dc;
    // The marks are on the screen here, so the first call removes them and the second brings them
    // back. An odd number of calls would leave the clicks further down drawing marks where they
    // mean to erase them.
    View().DrawPickMarks(scene.Area());
    EXPECT_EQ(scene.ScreenBytes(), before);
    View().DrawPickMarks(scene.Area());
    EXPECT_EQ(scene.ScreenBytes(), two);
    canvas.deviceContext = nullptr;
    canvas.EndDraw();

    // Removing both picks leaves the screen as it was.
    ClickAt(FAR);
    ClickAt(ORIGIN);
    EXPECT_TRUE(Picks().empty());
    EXPECT_EQ(scene.ScreenBytes(), before);
}

TEST(ModelPicking, VertexPicksReachHiddenAndCoveredVerticesObjectPicksDoNot)
{
    ShownScene scene(WIDTH, HEIGHT);
    ObjectShape front;  // a square at z = 1 over everything
    front.points = {{-2, -2, 1}, {2, -2, 1}, {2, 2, 1}, {-2, 2, 1}};
    front.triangles = {{0, 1, 2}, {0, 2, 3}};
    const Vec3d covered{0.5, 0.5, -1};
    const ObjectShape behind = Flat({covered, {0.5, -0.5, -1}, {-0.5, 0, -1}});
    const Vec3d hiddenCorner{-1, -1, 2};
    ObjectShape hidden = Flat({hiddenCorner, {-1.5, -0.5, 2}, {-0.5, -1.5, 2}});
    hidden.hidden = true;
    Build(scene, {front, behind, hidden});
    ModelView& view = scene.View();

    globalSettings.mouseMode = MOUSE_MODE_MEASURE;
    for (const auto& [point, object] : {std::pair{covered, 1}, std::pair{hiddenCorner, 2}}) {
        scene.Click(scene.Pixel(point, object));
        EXPECT_EQ(view.pickedVertices[0], VertexAt(scene.Object(object), point));
        EXPECT_EQ(view.pickedObjects[0], &scene.Object(object));
        scene.Click(scene.Pixel(point, object));
        EXPECT_EQ(view.pickedVertices[0], nullptr);
    }

    // The same pixels now go to faces. The square at z = 1 wins over the covered triangle at z =
    // -1, and the hidden triangle is passed over although it is nearest at z = 2.
    globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
    for (const auto& [point, object] : {std::pair{covered, 1}, std::pair{hiddenCorner, 2}}) {
        scene.Click(scene.Pixel(point, object));
        EXPECT_EQ(scene.Object(0).flags, OBJECT_SELECTED);
        EXPECT_EQ(scene.Object(1).flags, 0);
        EXPECT_EQ(scene.Object(2).flags, OBJECT_HIDDEN);
        scene.Click(scene.Pixel(point, object));
        EXPECT_EQ(scene.Object(0).flags, 0);
    }
}

TEST(ModelPicking, AnObjectPickTakesTheNearestAndTheFirstOfEqualDepths)
{
    struct Case {
        double z0, z1;
        int picked;
    };
    // Equal depths go to the object with the lower index. The pair at -3 lies behind z = 0, so a
    // search that began with a best depth of 0 would find nothing there.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 0.5, 1}, Case{0.5, 0, 0}, Case{-3, -3, 0}}) {
        SCOPED_TRACE(std::to_string(c.z0) + " " + std::to_string(c.z1));
        ShownScene scene(WIDTH, HEIGHT);
        Build(scene, {Flat({{-2, -2, c.z0}, {2, -2, c.z0}, {0, 2, c.z0}}),
                      Flat({{-2.5, -1.5, c.z1}, {1.5, -2.5, c.z1}, {0.5, 2.5, c.z1}})});
        globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
        // Cleared by hand, so that finding it true after the click shows the pick set it.
        scene.View().rebuildCaches = false;
        scene.Click(scene.Pixel(Vec3d(0, 0, 0)));
        EXPECT_EQ(scene.Object(c.picked).flags, OBJECT_SELECTED);
        EXPECT_EQ(scene.Object(1 - c.picked).flags, 0);
        // The selection outline is made again for the new selection.
        EXPECT_TRUE(scene.View().rebuildCaches);
    }
}

TEST(ModelPicking, AnObjectPickFindsLinesByTheDepthAlongThem)
{
    struct Case {
        const char* name;
        bool closed;
        double z;  // of the line's far end
        int picked;
    };
    // The click lies on the closing segment, from the last point to the first.
    for (const Case& c : {Case{"closed, nearer", true, 1, 1}, Case{"open", false, 1, 0},
                          Case{"closed, farther", true, -1, 0}}) {
        SCOPED_TRACE(c.name);
        ShownScene scene(WIDTH, HEIGHT);
        ObjectShape line;
        // The closing segment runs from (1, 1, 3z) to (-1, -1, -z), so at the clicked middle its
        // depth is (3z - z) / 2 = z. Against the face at 0.5, z = 1 wins and z = -1 loses. Taking
        // the first point's depth instead would give -1 and 1 and turn both results round.
        line.points = {{-1, -1, -c.z}, {1, -1, 0}, {1, 1, 3 * c.z}};
        line.lines = {ShapeLine{{0, 1, 2}, 0, c.closed}};
        Build(scene, {Flat({{-2, -2, 0.5}, {2, -2, 0.5}, {0, 2, 0.5}}), line});
        globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
        scene.Click(scene.Pixel(Vec3d(0, 0, 0)));
        EXPECT_EQ(scene.Object(c.picked).flags, OBJECT_SELECTED);
        EXPECT_EQ(scene.Object(1 - c.picked).flags, 0);
    }
}

TEST(ModelPicking, AStretchedObjectsFaceTakesItsDepthFromTheFaceAsDrawn)
{
    ShownScene scene(WIDTH, HEIGHT);
    const ObjectShape flat = Flat({{-2, -2, 0}, {2, -2, 0}, {0, 2, 0}});
    // The plane z = x, stretched three times in z: z = 3x, so 0.9 at x = 0.3.
    // Turning its normal as a direction would put it at -2.57 there, behind the flat face.
    ObjectShape tilted = Flat({{-1, -1, -1}, {1, -1, 1}, {0, 1.5, 0}});
    // The stretch moves the corners to z = -3, 3 and 0. The normal (-1, 0, 1) must become (-1, 0,
    // 1/3); scaled as a direction it is (-1, 0, 3), and the plane with it through (-1, -1, -3)
    // gives z = (0.3 - 8) / 3 = -2.57.
    tilted.transform = Matrix3x4(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 3);
    Build(scene, {flat, tilted});
    globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
    scene.Click(scene.Pixel(Vec3d(0.3, 0, 0)));
    EXPECT_EQ(scene.Object(0).flags, 0);
    EXPECT_EQ(scene.Object(1).flags, OBJECT_SELECTED);
}

TEST(ModelPicking, AFaceSeenEdgeOnGivesNoDepth)
{
    ShownScene scene(WIDTH, HEIGHT);
    // Its normal's z is about -1e-7: on the screen a triangle, in depth a wall.
    const ObjectShape wall = Flat({{0, 0, 0}, {0, 2, 0}, {1, 1, 1e7}});
    // The floor also covers the clicked point. The wall's plane is z = 1e7 * x, so at x = 0.4 it
    // would give a depth of 4e6 and win if it were counted.
    const ObjectShape floor = Flat({{-1, -1, 0}, {2, -1, 0}, {0.5, 3, 0}});
    Build(scene, {wall, floor});
    // The home box is a cube as deep as the wall: look at the faces.
    scene.View().viewBox = Box3d{-1.5, 2.5, -1.5, 3.5, -1, 1e7};
    scene.Fit();
    globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
    scene.Click(scene.Pixel(Vec3d(0.4, 1, 0)));
    EXPECT_EQ(scene.Object(0).flags, 0);
    EXPECT_EQ(scene.Object(1).flags, OBJECT_SELECTED);
}

TEST(ModelPicking, AViewNeverFittedMapsThePickBoxToNothing)
{
    // The view is ready but was never painted: its scales are still 0.
    ShownScene scene(WIDTH, HEIGHT);
    Build(scene, {MeasuredShape()}, false);
    ModelView& view = scene.View();
    ASSERT_TRUE(view.Ready());
    ASSERT_EQ(view.scaleX, 0.0);

    Box2d box;
    // Dividing by a scale of 0 gives infinities, or NaN for 0 / 0. What is wanted instead is a
    // finite box with its minimum above its maximum, which contains no point.
    for (const Box2i& rect : {Box2i{-3, 3, -3, 3}, Box2i{0, 0, 0, 0}, Box2i{47, 53, 20, 26}}) {
        view.ScreenRectToViewBox(box, rect);
        EXPECT_GT(box.xmin, box.xmax);
        EXPECT_GT(box.ymin, box.ymax);
        for (const double bound : {box.xmin, box.xmax, box.ymin, box.ymax})
            EXPECT_TRUE(std::isfinite(bound));
    }

    for (const int mode : {MOUSE_MODE_MEASURE, MOUSE_MODE_PICK_OBJECT}) {
        globalSettings.mouseMode = mode;
        for (const IntPoint& p : {IntPoint{0, 0}, IntPoint{2, 2}, IntPoint{100, 75}})
            scene.Click(p);
    }
    EXPECT_EQ(view.pickedVertices[0], nullptr);
    EXPECT_EQ(scene.Object(0).flags, 0);
}

TEST_F(ModelPickingTest, AViewThatIsNotReadyPicksNothing)
{
    ClickAt(FAR);
    ASSERT_EQ(Picks().size(), 1u);
    View().ClearDirty();
    ASSERT_FALSE(View().Ready());
    const std::vector<uint8_t> before = scene.ScreenBytes();
    const Box2d everything{-1e30, 1e30, -1e30, 1e30};
    for (const int mode : {MOUSE_MODE_MEASURE, MOUSE_MODE_PICK_OBJECT}) {
        globalSettings.mouseMode = mode;
        ClickAt(ORIGIN);
        ClickAt(FAR);
    }
    // These calls bypass the mouse handling, and the box holds all the vertices, so the pick
    // methods themselves have to refuse when the view is not ready.
    View().PickVertex(everything);
    EXPECT_FALSE(View().PickObject(everything));
    EXPECT_EQ(Picks(), std::vector<const Vec3d*>{Vertex(FAR)});
    EXPECT_EQ(scene.Object(0).flags, 0);
    EXPECT_EQ(scene.ScreenBytes(), before);
}

TEST(ModelPicking, NonFiniteVerticesNeitherPickNorStopOtherPicks)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ShownScene scene(WIDTH, HEIGHT);
    // Point 5 is the one finite point, so each triangle has a non-finite corner. Point 3 has a
    // place on the screen but a NaN depth, so the segment from 3 to 5 can be hit without giving a
    // depth that compares.
    ObjectShape bad;
    bad.points = {{nan, 0, 0}, {inf, 1, 0}, {0, -inf, 1}, {0.2, 0.2, nan}, {-inf, inf, inf}, {0.1, -0.1, 5}};
    bad.triangles = {{0, 1, 2}, {3, 4, 5}, {0, 3, 5}};
    bad.lines = {ShapeLine{{0, 3, 5, 4}, 0, true}};
    Build(scene, {bad, Flat({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}})});
    ModelView& view = scene.View();
    // The bad object's box is not finite: look at the good one.
    view.viewBox = Box3d{-1, 1, -1, 1, -1, 1};
    scene.Fit();

    // Clicks on a grid of 17 rows by 23 columns in both modes. The sweep just has to end; as picks
    // toggle, what it leaves selected is not checked but cleared.
    for (const int mode : {MOUSE_MODE_MEASURE, MOUSE_MODE_PICK_OBJECT}) {
        globalSettings.mouseMode = mode;
        for (int y = 0; y < HEIGHT; y += 9)
            for (int x = 0; x < WIDTH; x += 9)
                scene.Click(IntPoint{x, y});
    }
    // What the sweep left, then one pick of each kind on the good object.
    scene.Object(0).flags = scene.Object(1).flags = 0;
    globalSettings.mouseMode = MOUSE_MODE_MEASURE;
    scene.Click(scene.Pixel(Vec3d(0.9, 0.9, 0), 1));
    EXPECT_EQ(view.pickedVertices[0], nullptr);
    scene.Click(scene.Pixel(Vec3d(0, 1, 0), 1));
    EXPECT_EQ(view.pickedObjects[0], &scene.Object(1));
    EXPECT_EQ(scene.Status(), "(0.000000, 1.000000, 0.000000)");
    globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
    scene.Click(scene.Pixel(Vec3d(0, -0.5, 0), 1));
    EXPECT_EQ(scene.Object(1).flags, OBJECT_SELECTED);
    EXPECT_EQ(scene.Object(0).flags, 0);
}

TEST_F(ModelConversion, PicksOnAnStlWithNonFiniteCornersEndAndFindItsFiniteFacets)
{
    rendertest::SettingsScope settings;
    ShownModel shown(WIDTH, HEIGHT);
    ASSERT_TRUE(shown.Open(box_->Path("nanb.stl").string(), FILE_TYPE_STL_BINARY));
    shown.Show();
    ModelView& view = *shown.View();
    const auto fit = [&] {
        const Box2d box{view.viewBox.xmin, view.viewBox.xmax, view.viewBox.ymin, view.viewBox.ymax};
        view.FitViewBox(view.visibleBox, box, Box2i{0, WIDTH - 1, 0, HEIGHT - 1});
    };
    // A press is the left button with its change flag; the change flag without the button is the
    // release.
    const auto click = [&](int x, int y) {
        shown.Canvas()->Event(ZafMouseEvent(ZAF_M_LEFT | ZAF_M_LEFT_CHANGE, x, y));
        shown.Canvas()->Event(ZafMouseEvent(ZAF_M_LEFT_CHANGE, x, y));
    };
    const auto sweep = [&] {
        for (const int mode : {MOUSE_MODE_MEASURE, MOUSE_MODE_PICK_OBJECT}) {
            globalSettings.mouseMode = mode;
            for (int y = 0; y < HEIGHT; y += 9)
                for (int x = 0; x < WIDTH; x += 9)
                    click(x, y);
        }
    };
    // In the view the file opens with, and the same fitted to the screen.
    sweep();
    fit();
    sweep();

    // Square on to the finite facets at z = 0 and z = 1 of the unit corner.
    view.viewTransform = Matrix3x4();
    view.viewBox = Box3d{-0.5, 1.5, -0.5, 1.5, -1, 2};
    fit();
    ModelObject& object = *view.Model().Objects().Nth(0);
    // The sweeps may have left the object selected, and then the click below would take the
    // selection off.
    object.flags = 0;
    globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
    // Uses the scales that fit() has just set: 149 pixels for 2 units is 74.5 pixels a unit.
    // scaleY is negative and 0.25 lies below visibleBox.ymax, so the row comes out positive,
    // counted from the top.
    const int x = SaturateToInt((0.25 - view.visibleBox.xmin) * view.scaleX);
    const int y = SaturateToInt((0.25 - view.visibleBox.ymax) * view.scaleY);
    click(x, y);
    EXPECT_EQ(object.flags, OBJECT_SELECTED);
}

}  // namespace

TEST_F(ModelConversion, AnObjectPickIsOutlinedAtTheNextPaint)
{
    ValueRestorer<MouseMode> mouse(globalSettings.mouseMode);
    ValueRestorer<DrawMode> draw(globalSettings.drawMode);
    globalSettings.drawMode = DRAW_MODE_SHADED;
    ShownModel shown(WIDTH, HEIGHT);
    ASSERT_TRUE(shown.Open(box_->Path("cube.stl").string(), FILE_TYPE_STL_TEXT));
    shown.Show();
    auto white = [&] {
        long n = 0;
        const DrawingSurface& screen = *shown.Screen();
        for (int y = 0; y < screen.Height(); ++y)
            for (int x = 0; x < screen.Width(); ++x)
                n += screen.Get(x, y) == 0xFFFFFFu;
        return n;
    };
    // With no white in the shaded picture at first, white pixels counted later belong to the
    // outline.
    ASSERT_EQ(white(), 0);
    globalSettings.mouseMode = MOUSE_MODE_PICK_OBJECT;
    GLCanvas* canvas = shown.Canvas();
    // The first round selects the cube and the second deselects it. The outline is looked for
    // after Paint(), since a pick asks for the lists to be made again and leaves their drawing to
    // the next paint.
    for (const bool selected : {true, false}) {
        canvas->Event(ZafMouseEvent(ZAF_M_LEFT | ZAF_M_LEFT_CHANGE, WIDTH / 2, HEIGHT / 2));
        canvas->Event(ZafMouseEvent(ZAF_M_LEFT_CHANGE, WIDTH / 2, HEIGHT / 2));
        shown.Paint();
        if (selected)
            EXPECT_GT(white(), 200) << "the 2-pixel outline of the cube's edges";
        else
            EXPECT_EQ(white(), 0) << "a second pick takes the outline off";
    }
}
