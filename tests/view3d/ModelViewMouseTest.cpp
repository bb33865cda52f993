/*
 * Sends presses, moves and releases to a shown model view and checks the transform, the view box,
 * the band, the lens and the screen bytes that result. The global mouse mode chooses what a drag
 * does, and a press with the zoom argument zooms instead of rotating. Markers, boxes and bands are
 * drawn over the picture so that a second drawing erases them, which is why many tests copy the
 * screen first and compare it at the end.
 */
#include "view3d/ShownScene.h"

#include "shell/LensWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using mousetest::ShownScene;

// The canvas's area runs 0..200 by 0..150: extents of 200 and 150 pixels.
constexpr int WIDTH = 201;
// The even extents put half a width and half a height on whole pixels, 100 and 75, so half turns
// and half zooms can be hit exactly.
constexpr int HEIGHT = 151;

// Compares without a tolerance: a drag that returns to its start has to give back the same
// numbers, not merely close ones.
void ExpectSameTransform(const Matrix3x4& a, const Matrix3x4& b)
{
    for (const auto& [u, v] : {std::pair{a.t, b.t}, {a.X, b.X}, {a.Y, b.Y}, {a.Z, b.Z}}) {
        EXPECT_EQ(u.x, v.x);
        EXPECT_EQ(u.y, v.y);
        EXPECT_EQ(u.z, v.z);
    }
}

// A pixel of a copy of the screen, as 0xRRGGBB.
uint32_t PixelOf(const std::vector<uint8_t>& bytes, int x, int y)
{
    // Pixel (2, 148) starts at (148 * 201 + 2) * 3 = 89250. A position past the end of the copy
    // reads as 0 instead of running off the vector.
    const size_t at = (static_cast<size_t>(y) * WIDTH + x) * 3;
    return at + 2 < bytes.size() ? (uint32_t{bytes[at]} << 16) | (uint32_t{bytes[at + 1]} << 8) | bytes[at + 2] : 0;
}

void ExpectNear(const Vec3d& a, const Vec3d& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class ModelViewMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.Begin();
        rendertest::AddCube(scene.Model(), Vec3d(1, 2, 3));
        scene.Hand();
        globalSettings.mouseMode = MOUSE_MODE_ROTATE;
    }

    ModelView& View() { return scene.View(); }

    ShownScene scene{WIDTH, HEIGHT};
};

TEST_F(ModelViewMouseTest, RotateDragBackToItsStartRestoresTheTransformExactly)
{
    // Steps added to one another would gather rounding errors on the way. The exact result
    // requires that a move works from the transform held at the press.
    const Matrix3x4 start = View().viewTransform;
    const Box3d box = View().viewBox;
    View().rebuildCaches = false;
    scene.Press(37, 61);
    scene.Move(120, 90);
    EXPECT_NE(View().viewTransform.X.x, start.X.x);
    // A turned view needs its edge and selection lists made again.
    EXPECT_TRUE(View().rebuildCaches);
    scene.Move(5, 140);
    scene.Move(37, 61);
    ExpectSameTransform(View().viewTransform, start);
    scene.Move(80, 20);
    // The release jumps back from (80, 20) without a move in between, so it has to apply its own
    // position too.
    scene.Release(37, 61);
    ExpectSameTransform(View().viewTransform, start);
    EXPECT_EQ(View().viewBox.xmin, box.xmin);
    EXPECT_EQ(View().viewBox.zmax, box.zmax);
    EXPECT_FALSE(View().dragging);
}

TEST_F(ModelViewMouseTest, ADragOverTheFullWidthTurnsOnceAboutY)
{
    const Box3d& b = View().viewBox;
    const Vec3d pivot{(b.xmin + b.xmax) / 2, (b.ymin + b.ymax) / 2, (b.zmin + b.zmax) / 2};
    scene.Press(0, 70);
    // Half the width: half a turn about the vertical line through the box's centre.
    scene.Move(100, 70);
    // A reference to the live transform, so the checks after the release see the full turn. The y
    // of the drag stays at 70, which keeps the turn about x out of the result.
    const Matrix3x4& m = View().viewTransform;
    ExpectNear(m.X, Vec3d(-1, 0, 0), 1e-12);
    ExpectNear(m.Y, Vec3d(0, 1, 0), 1e-12);
    ExpectNear(m.Z, Vec3d(0, 0, -1), 1e-12);
    Vec3d centre;
    m.Apply(centre, pivot);
    ExpectNear(centre, pivot, 1e-12);
    // The full width: once round.
    scene.Release(200, 70);
    ExpectNear(m.X, Vec3d(1, 0, 0), 1e-12);
    ExpectNear(m.Z, Vec3d(0, 0, 1), 1e-12);
    ExpectNear(m.t, Vec3d(0, 0, 0), 1e-12);
}

TEST_F(ModelViewMouseTest, ZoomDragScalesTheBoxAboutItsCentre)
{
    const Box3d start = View().viewBox;
    const double cx = (start.xmin + start.xmax) / 2;
    const double cy = (start.ymin + start.ymax) / 2;
    const Matrix3x4 transform = View().viewTransform;
    // f is the magnification. Upwards it is 1 + dy / 150, so -75 gives 0.5, while -300 would give
    // -1 and is held at 0.05. Downwards it is 20 * dy / 150 + 1, so 75 gives 11. The last position
    // may lie off the canvas, as 75 - 300 = -225 does, and still counts.
    struct Case {
        int dy;
        double f;
    };
    // Up by twice the height reaches the floor 0.05; down by half is 20 * 0.5 + 1.
    for (const Case& c : {Case{-300, 0.05}, Case{-75, 0.5}, Case{75, 11.0}, Case{150, 21.0}, Case{0, 1.0}}) {
        SCOPED_TRACE(c.dy);
        // Put back for each case, as the factors would otherwise multiply from one case to the
        // next.
        View().viewBox = start;
        scene.Press(40, 75, true);
        EXPECT_TRUE(View().zoomDrag);
        scene.Release(40, 75 + c.dy);
        const Box3d& b = View().viewBox;
        // The extent is divided by f: at 11 the box is an eleventh as wide and the model appears
        // larger.
        EXPECT_NEAR((b.xmax - b.xmin) * c.f, start.xmax - start.xmin, 1e-12);
        EXPECT_NEAR((b.ymax - b.ymin) * c.f, start.ymax - start.ymin, 1e-12);
        EXPECT_NEAR((b.xmin + b.xmax) / 2, cx, 1e-12);
        EXPECT_NEAR((b.ymin + b.ymax) / 2, cy, 1e-12);
        EXPECT_EQ(b.zmin, start.zmin);
        EXPECT_EQ(b.zmax, start.zmax);
        ExpectSameTransform(View().viewTransform, transform);
        EXPECT_FALSE(View().zoomDrag);
    }
}

TEST_F(ModelViewMouseTest, WithoutFullDrawingARotateDragShowsPoints)
{
    for (const int full : {0, 1}) {
        SCOPED_TRACE(full);
        globalSettings.fullDrawWhileRotating = static_cast<uint8_t>(full);
        // The drag changes the global draw mode itself, so the release has to put the 3 back;
        // otherwise the view would go on showing points.
        globalSettings.drawMode = 3;
        scene.Press(50, 50);
        EXPECT_EQ(globalSettings.drawMode, full ? 3 : 0);
        scene.Move(60, 55);
        EXPECT_EQ(globalSettings.drawMode, full ? 3 : 0);
        scene.Release(60, 55);
        EXPECT_EQ(globalSettings.drawMode, 3);
    }
}

TEST_F(ModelViewMouseTest, OverlayFiguresDrawnTwiceLeaveTheScreenAsItWas)
{
    globalSettings.showAxes = 1;
    GLCanvas& canvas = scene.Canvas();
    const Box2i area = scene.Area();
    const std::vector<uint8_t> before = scene.ScreenBytes();
    // Two empty copies would compare equal and let the checks below pass without a picture.
    ASSERT_FALSE(before.empty());

    HDC dc = canvas.BeginDraw();
    canvas.deviceContext = dc;
    View().DrawAxisIndicator(area);
    EXPECT_NE(scene.ScreenBytes(), before);
    View().DrawAxisIndicator(area);
    EXPECT_EQ(scene.ScreenBytes(), before);

    // Stands in for a press, giving the marker its centre. The frame reaches 16 pixels to either
    // side, so its right side is at 2 + 16 = 18 while its left side falls off the canvas.
    View().dragging = true;
    View().dragStart = IntPoint{2, 148};  // partly off the canvas
    for (const bool zoom : {false, true}) {
        View().DrawDragMarker(area, zoom);
        EXPECT_NE(scene.ScreenPixel(2, 148), PixelOf(before, 2, 148));      // the centre point
        EXPECT_NE(scene.ScreenPixel(18, 140), PixelOf(before, 18, 140));    // the frame's right side
        // The arrowhead belongs to the rotate marker alone, so this pixel must change without zoom
        // and stay as it was with it.
        EXPECT_EQ(scene.ScreenPixel(10, 148) != PixelOf(before, 10, 148), !zoom);  // the left arrowhead
        View().DrawDragMarker(area, zoom);
        EXPECT_EQ(scene.ScreenBytes(), before);
    }
    View().dragging = false;
    canvas.deviceContext = nullptr;
    canvas.EndDraw();
}

TEST_F(ModelViewMouseTest, ADragDrawsItsMarkerAndTheAxisIndicatorAndLeavesNoTrace)
{
    globalSettings.showAxes = 1;
    scene.shown.Paint();  // the overlay now shows the indicator
    const std::vector<uint8_t> painted = scene.ScreenBytes();
    for (const bool zoom : {false, true}) {
        SCOPED_TRACE(zoom);
        scene.Press(100, 75, zoom);
        EXPECT_NE(scene.ScreenBytes(), painted);
        // The marker's centre point and a frame corner.
        EXPECT_NE(scene.ScreenPixel(100, 75), PixelOf(painted, 100, 75));
        EXPECT_NE(scene.ScreenPixel(84, 84), PixelOf(painted, 84, 84));
        // The way out changes the view and the way back undoes it, so what is left to compare is
        // whether the figures were erased.
        scene.Move(130, 30);
        scene.Move(100, 75);
        scene.Release(100, 75);
        EXPECT_EQ(scene.ScreenBytes(), painted);
    }
}

TEST(ModelViewMouse, PickModesWithoutAModelDrawAndEraseThePickBox)
{
    ShownScene empty(WIDTH, HEIGHT);
    empty.shown.Show();
    const std::vector<uint8_t> before = empty.ScreenBytes();
    ASSERT_FALSE(before.empty());
    for (const int mode : {MOUSE_MODE_MEASURE, MOUSE_MODE_PICK_OBJECT}) {
        SCOPED_TRACE(mode);
        globalSettings.mouseMode = mode;
        empty.Press(60, 40);
        EXPECT_NE(empty.ScreenBytes(), before);
        EXPECT_NE(empty.ScreenPixel(60, 37), PixelOf(before, 60, 37));  // the box's top side
        // Here the pick box hangs over the left and bottom edges: it reaches 3 pixels from its
        // centre, so from x = -1 and down to y = 152. The cut-off part must not upset the erasing.
        empty.Move(2, 149);
        EXPECT_NE(empty.ScreenBytes(), before);
        empty.Release(80, 70);
        EXPECT_EQ(empty.ScreenBytes(), before);
        EXPECT_EQ(empty.View().pickedVertices[0], nullptr);
        EXPECT_EQ(empty.Status(), "");
    }
}

TEST_F(ModelViewMouseTest, AViewWithoutADocumentIgnoresTheMouse)
{
    ModelDocument* document = View().document;
    View().document = nullptr;
    const Matrix3x4 start = View().viewTransform;
    const std::vector<uint8_t> before = scene.ScreenBytes();
    for (const int mode : {MOUSE_MODE_ROTATE, MOUSE_MODE_SELECT_RECT, MOUSE_MODE_MEASURE, MOUSE_MODE_PICK_OBJECT}) {
        SCOPED_TRACE(mode);
        globalSettings.mouseMode = mode;
        scene.Press(100, 75);
        scene.Move(150, 100);
        EXPECT_EQ(scene.ScreenBytes(), before);
        scene.Release(100, 75);
    }
    // The document goes back before the scene is used again.
    View().document = document;
    ExpectSameTransform(View().viewTransform, start);
    EXPECT_FALSE(View().dragging);
    EXPECT_FALSE(View().bandPresent);
    EXPECT_EQ(View().pickedVertices[0], nullptr);
    EXPECT_FALSE(scene.Object(0).flags & OBJECT_SELECTED);
    EXPECT_EQ(scene.ScreenBytes(), before);
}

// A lens that counts how often it follows the main view.
class CountingLens : public LensWindow {
public:
    CountingLens(GraphicDocument& document, bool& gone) : LensWindow(document), gone_(gone) {}
    // The flag lives outside the lens, so the test can still read it after the lens is deleted.
    ~CountingLens() override { gone_ = true; }
    void UpdateFromMainView() override { ++updates; }
    int updates = 0;

private:
    bool& gone_;
};

TEST_F(ModelViewMouseTest, TheLensFollowsTheBandAndGoesWithAnEmptyOne)
{
    globalSettings.mouseMode = MOUSE_MODE_LENS_RECT;
    bool gone = false;
    auto made = std::make_unique<CountingLens>(*scene.shown.document, gone);
    // The host takes ownership in the next step, so this plain pointer is for counting and must
    // not be followed once the lens is gone.
    CountingLens* lens = made.get();
    scene.shown.host.AdoptLensWindow(std::move(made));
    ASSERT_EQ(scene.shown.document->lensWindow, lens);

    // Drawing a new band: the lens follows at the release only.
    scene.Press(20, 20);
    scene.Move(60, 50);
    scene.Move(70, 60);
    EXPECT_EQ(lens->updates, 0);
    scene.Release(70, 60);
    EXPECT_EQ(lens->updates, 1);

    // Moving the band: each step that moves it, while full drawing is on.
    scene.Press(40, 40);
    scene.Move(45, 42);
    EXPECT_EQ(lens->updates, 2);
    scene.Move(45, 42);
    EXPECT_EQ(lens->updates, 2);
    globalSettings.fullDrawWhileRotating = 0;
    scene.Move(50, 44);
    EXPECT_EQ(lens->updates, 2);
    scene.Release(50, 44);
    EXPECT_EQ(lens->updates, 3);
    // The band moved by (10, 4) from press to release: 20 + 10 = 30 and 60 + 4 = 64.
    EXPECT_EQ(View().band.xmin, 30);
    EXPECT_EQ(View().band.ymax, 64);

    // A selection band drags the lens along too, but its release leaves it.
    globalSettings.mouseMode = MOUSE_MODE_SELECT_RECT;
    globalSettings.fullDrawWhileRotating = 1;
    scene.Press(40, 40);
    scene.Move(38, 40);
    EXPECT_EQ(lens->updates, 4);
    scene.Release(38, 40);
    EXPECT_EQ(lens->updates, 4);
    // Outside the band, so a new one starts, and without a move it is empty. In selection mode
    // that drops the band but keeps the lens.
    scene.Press(150, 120);
    scene.Release(150, 120);
    EXPECT_FALSE(gone);
    EXPECT_FALSE(View().bandPresent);

    // In lens mode an empty band deletes the lens.
    globalSettings.mouseMode = MOUSE_MODE_LENS_RECT;
    scene.Press(150, 120);
    scene.Release(150, 120);
    EXPECT_TRUE(gone);
    EXPECT_EQ(scene.shown.document->lensWindow, nullptr);
    EXPECT_EQ(scene.shown.host.lensWindow, nullptr);
    EXPECT_FALSE(View().bandPresent);
}

TEST_F(ModelViewMouseTest, ASelectionBandLeavesTheScreenAsItWasOnceDropped)
{
    globalSettings.mouseMode = MOUSE_MODE_SELECT_RECT;
    const std::vector<uint8_t> before = scene.ScreenBytes();
    scene.Press(20, 20);
    scene.Move(90, 70);
    EXPECT_NE(scene.ScreenBytes(), before);
    scene.Release(90, 70);
    EXPECT_TRUE(View().bandPresent);
    // A click outside the band drops it; until then it stays on the screen after its release.
    scene.Click(IntPoint{150, 130});
    EXPECT_FALSE(View().bandPresent);
    EXPECT_EQ(scene.ScreenBytes(), before);
}

TEST_F(ModelViewMouseTest, ALongDragEndsAndKeepsItsStart)
{
    for (const int mode : {MOUSE_MODE_ROTATE, MOUSE_MODE_MEASURE}) {
        SCOPED_TRACE(mode);
        globalSettings.mouseMode = mode;
        globalSettings.showAxes = 1;
        const Matrix3x4 start = View().viewTransform;
        const std::vector<uint8_t> before = scene.ScreenBytes();
        scene.Press(100, 75);
        // x runs through 0..200 and y through 45..105 in steps of 10. After so many moves a small
        // error added at each step, or one figure left unerased, would show in the exact
        // comparisons below.
        for (int i = 0; i < 100000; ++i)
            scene.Move(100 + (i % 201) - 100, 75 + (i % 7) * 10 - 30);
        scene.Release(100, 75);
        ExpectSameTransform(View().viewTransform, start);
        // Every XOR figure of the drag is gone again (a measure release that
        // picks a vertex marks it).
        if (!View().pickedVertices[0]) {
            EXPECT_EQ(scene.ScreenBytes(), before);
        }
    }
}

}  // namespace
