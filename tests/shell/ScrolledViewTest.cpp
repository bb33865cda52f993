// The scrolled view and its buffered canvas, driven by injected kit events.
#include "platform/DeviceContext.h"
#include "platform/ZafWindow.h"
#include "shell/BufferedCanvas.h"
#include "shell/ScrolledView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts the view operations the canvas calls and draws a red square at (5, 5).
class CountingView : public ScrolledView {
public:
    CountingView() : ScrolledView(true) {}

    // The area and the paint rectangle are kept to tell a full redraw from a partial one. The
    // canvas chooses what deviceContext stands for, its bitmap or the screen, so the same drawing
    // serves both paths. FillRect leaves out the right and bottom edges, so the square covers
    // pixels 5 to 9.
    bool Draw(const ZafRegion& area, const ZafRegion& paint) override
    {
        ++draws;
        lastArea = area;
        lastPaint = paint;
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        GdiRect square{5, 5, 10, 10};
        FillRect(canvas->deviceContext, &square, brush);
        DeleteObject(brush);
        return true;
    }
    void DrawOverlay(const ZafRegion&) override { ++overlays; }
    // The handlers and the cursor call share one list, so a single comparison checks which calls
    // came, in what order and from which event; the x position identifies the event.
    void MouseDown(const ZafEventStruct& e) override { calls.push_back("down " + std::to_string(e.position.x)); }
    void MouseMove(const ZafEventStruct& e) override { calls.push_back("move " + std::to_string(e.position.x)); }
    void MouseUp(const ZafEventStruct& e) override { calls.push_back("up " + std::to_string(e.position.x)); }
    void SetCursor(const ZafEventStruct&) override { calls.push_back("cursor"); }
    void UpdateScrollBars() override { ++scrollUpdates; }

    int draws = 0;
    int overlays = 0;
    int scrollUpdates = 0;
    ZafRegion lastArea;
    ZafRegion lastPaint;
    std::vector<std::string> calls;
};

// A 640 x 480 window (the size of a document) holding the view.
struct Fixture {
    Fixture() : window(0, 0, 640, 480), view(window.Add(std::make_unique<CountingView>())) {}
    // The canvas has no screen before this notification. Tests that look at pixels must call it
    // first, since Screen below reads through that pointer.
    void Create()
    {
        ZafEventStruct create;
        create.type = ZAF_S_CREATE;
        view->canvas->Event(create);
    }
    void Paint(const ZafRegion& region) { view->canvas->Event(ZafRedisplayEvent(region)); }
    uint32_t Screen(int x, int y) const { return view->canvas->Screen()->Get(x, y); }

    // Has to stay declared before view: members are initialised in this order, and view is what
    // window.Add returns. The window takes over the object, so view is a plain pointer that must
    // not be deleted.
    ZafWindow window;
    CountingView* view;
};

// Regions include their right and bottom edges, so 0 to 620 is 621 pixels wide. The bars thus take
// 19 of the 640 pixels across and 19 of the 480 down.
TEST(ScrolledViewTest, DefaultCanvasFillsTheViewBesideTheBars)
{
    Fixture f;
    EXPECT_EQ(f.view->Region(), (ZafRegion{0, 0, 639, 479}));
    EXPECT_EQ(f.view->canvas->Region(), (ZafRegion{0, 0, 620, 460}));
    EXPECT_EQ(f.view->canvas->Region().Width(), 621);
    EXPECT_EQ(f.view->canvas->Region().Height(), 461);
    EXPECT_EQ(f.view->canvas->owner, f.view);
    for (ZafScrollBar* bar : {f.view->horizontalBar, f.view->verticalBar}) {
        EXPECT_FALSE(bar->Enabled());
        EXPECT_FALSE(bar->SupportObject());
        EXPECT_EQ(bar->ScrollData().maximum, 32000);
        EXPECT_EQ(bar->ScrollData().delta, 640);
    }
    EXPECT_EQ(f.view->canvas->colorIndex, 8);
    // Set from the start, so that the first paint draws the whole canvas and not just the region
    // asked for.
    EXPECT_TRUE(f.view->canvas->fullRedraw);
}

// The create notification paints by itself, with no redisplay event: one drawing, one overlay and
// one update of the scroll bars. That first paint uses up the full redraw flag.
TEST(ScrolledViewTest, CreatePaintsTheBackgroundAndTheView)
{
    Fixture f;
    f.Create();
    EXPECT_EQ(f.view->draws, 1);
    EXPECT_EQ(f.view->overlays, 1);
    EXPECT_EQ(f.view->scrollUpdates, 1);
    EXPECT_EQ(f.view->lastArea, (ZafRegion{0, 0, 620, 460}));
    EXPECT_EQ(f.view->lastPaint, f.view->lastArea);
    ASSERT_NE(f.view->canvas->Screen(), nullptr);
    EXPECT_EQ(f.Screen(0, 0), 0x7F7F7Fu);      // colour index 8
    EXPECT_EQ(f.Screen(620, 460), 0x7F7F7Fu);  // right and bottom edges included
    EXPECT_EQ(f.Screen(7, 7), 0xFF0000u);      // what the view drew, copied from the bitmap
    ASSERT_NE(f.view->canvas->bitmap, nullptr);
    EXPECT_EQ(f.view->canvas->bitmapWidth, 621);
    EXPECT_EQ(f.view->canvas->bitmapHeight, 461);
    EXPECT_FALSE(f.view->canvas->fullRedraw);
}

// The bitmap keeps the picture, so an ordinary paint copies from it without calling Draw. The
// overlay is called again after the copy, which is why its count grows when the drawing count does
// not.
TEST(ScrolledViewTest, PaintWithoutMarkDirtyOnlyCopiesAndOverlays)
{
    Fixture f;
    f.Create();
    f.Paint(ZafRegionOf(0, 0, 20, 20));
    EXPECT_EQ(f.view->draws, 1);
    EXPECT_EQ(f.view->overlays, 2);
    EXPECT_EQ(f.view->canvas->lastPaint, ZafRegionOf(0, 0, 20, 20));
    EXPECT_EQ(f.Screen(7, 7), 0xFF0000u);
    // Marking does not draw; the drawing waits for the next paint. That paint then covers the
    // whole area although only 20 x 20 pixels were asked for.
    EXPECT_TRUE(f.view->MarkDirty());
    EXPECT_TRUE(f.view->Dirty());
    f.Paint(ZafRegionOf(0, 0, 20, 20));
    EXPECT_EQ(f.view->draws, 2);
    EXPECT_EQ(f.view->lastPaint, f.view->lastArea);  // a full redraw paints everything
    f.view->ClearDirty();
    EXPECT_FALSE(f.view->Dirty());
    // An explicit redraw draws even though the dirty mark was just cleared.
    f.view->Redraw();
    EXPECT_EQ(f.view->draws, 3);
    EXPECT_EQ(f.view->scrollUpdates, 2);
}

// A window of 800 x 600 leaves a canvas of 781 x 581, more than the bitmap of 621 x 461, so the
// next paint makes a new one. It starts without the old picture, hence the full drawing for a
// paint of 5 x 5. A window of 300 x 200 fits into the bitmap at hand, so neither a new bitmap nor
// a drawing is needed.
TEST(ScrolledViewTest, LargerCanvasGetsANewBitmapSmallerKeepsIt)
{
    Fixture f;
    f.Create();
    HBITMAP first = f.view->canvas->bitmap;
    f.window.SetRegion(ZafRegionOf(0, 0, 800, 600));
    EXPECT_EQ(f.view->canvas->Region().Width(), 781);
    f.Paint(ZafRegionOf(0, 0, 5, 5));
    EXPECT_EQ(f.view->draws, 2);
    EXPECT_NE(f.view->canvas->bitmap, first);
    EXPECT_EQ(f.view->canvas->bitmapWidth, 781);
    EXPECT_EQ(f.view->canvas->bitmapHeight, 581);
    EXPECT_EQ(f.Screen(780, 580), 0x7F7F7Fu);  // the whole new canvas was painted

    HBITMAP second = f.view->canvas->bitmap;
    f.window.SetRegion(ZafRegionOf(0, 0, 300, 200));
    f.Paint(ZafRegionOf(0, 0, 5, 5));
    EXPECT_EQ(f.view->draws, 2);
    EXPECT_EQ(f.view->canvas->bitmap, second);
    // These fields hold the size of the bitmap, not of the canvas. Lowering them with the canvas
    // would force a needless new bitmap when the window grows back.
    EXPECT_EQ(f.view->canvas->bitmapWidth, 781);
}

TEST(ScrolledViewTest, WithoutAMemoryContextItPaintsDirectEveryTime)
{
    // Has to be set before the create notification, which already paints.
    SetCompatibleDCFailure(true);
    Fixture f;
    f.Create();
    f.Paint(ZafRegionOf(0, 0, 20, 20));
    f.Paint(ZafRegionOf(3, 3, 4, 4));
    SetCompatibleDCFailure(false);
    EXPECT_EQ(f.view->canvas->memoryDC, nullptr);
    // Without a bitmap there is no kept picture to copy, so the create and both paints each call
    // Draw, and the view is given just the rectangle to repaint, not the whole canvas.
    EXPECT_EQ(f.view->draws, 3);
    EXPECT_EQ(f.view->lastPaint, ZafRegionOf(3, 3, 4, 4));
    EXPECT_EQ(f.Screen(7, 7), 0xFF0000u);  // drawn on the screen itself
    EXPECT_EQ(f.Screen(100, 100), 0x7F7F7Fu);
    // Once a memory context can be made again, the canvas buffers again.
    f.Paint(ZafRegionOf(0, 0, 5, 5));
    EXPECT_NE(f.view->canvas->memoryDC, nullptr);
    // The paint that gets the memory context has to fill the new bitmap, so it draws once more;
    // the one after it only copies.
    EXPECT_EQ(f.view->draws, 4);
    f.Paint(ZafRegionOf(0, 0, 5, 5));
    EXPECT_EQ(f.view->draws, 4);
}

TEST(ScrolledViewTest, CanvasOfNoSizePaintsDirect)
{
    // The bars take 19 pixels in each direction, more than the 17 there are. The canvas must not
    // try to make a bitmap of such a size, but the view still gets its one call to Draw.
    ZafWindow window(0, 0, 17, 17);  // the bars leave the canvas no pixels
    CountingView* view = window.Add(std::make_unique<CountingView>());
    EXPECT_LE(view->canvas->Region().Width(), 0);
    ZafEventStruct create;
    create.type = ZAF_S_CREATE;
    view->canvas->Event(create);
    EXPECT_EQ(view->canvas->bitmap, nullptr);
    EXPECT_EQ(view->draws, 1);
}

// Neither the dirty mark, an explicit redraw nor a paint event may draw before the create
// notification, and no memory context is made for a canvas that has no screen.
TEST(ScrolledViewTest, HiddenCanvasNeverPaints)
{
    Fixture f;  // no create notification, as for the command line's hidden window
    f.view->MarkDirty();
    f.view->Redraw();
    f.Paint(ZafRegionOf(0, 0, 5, 5));
    EXPECT_EQ(f.view->draws, 0);
    EXPECT_EQ(f.view->canvas->Screen(), nullptr);
    EXPECT_EQ(f.view->canvas->memoryDC, nullptr);
}

// Raw mouse events and the kit's logical ones drive the same press state, so they can be mixed
// within one drag. In a raw event the change bit marks the moment: with the button bit it is a
// press, alone a release, and the button bit alone is a drag.
TEST(ScrolledViewTest, MouseGoesToTheViewBetweenPressAndRelease)
{
    Fixture f;
    BufferedCanvas* canvas = f.view->canvas;
    canvas->Event(ZafMouseEvent(ZAF_M_LEFT_CHANGE, 1, 1));  // release without press
    canvas->Event(ZafMouseEvent(ZAF_M_LEFT, 2, 2));         // drag without press
    EXPECT_TRUE(f.view->calls.empty());
    canvas->Event(ZafMouseEvent(ZAF_M_LEFT | ZAF_M_LEFT_CHANGE, 3, 3));
    EXPECT_TRUE(canvas->captured);
    EXPECT_EQ(ZafMouse::Captured(), canvas);
    canvas->Event(ZafLogicalEvent(ZAF_L_BEGIN_SELECT, 4, 4));  // a second press is ignored
    canvas->Event(ZafMouseEvent(ZAF_M_LEFT, 5, 5));
    canvas->Event(ZafLogicalEvent(ZAF_L_CONTINUE_SELECT, 6, 6));
    // This does not end the drag: the release at 8 still reaches the view. After that release the
    // capture is gone, so the one at 9 is ignored.
    canvas->Event(ZafMouseEvent(0, 7, 7));  // a move without the button: the cursor
    canvas->Event(ZafLogicalEvent(ZAF_L_END_SELECT, 8, 8));
    EXPECT_FALSE(canvas->captured);
    EXPECT_EQ(ZafMouse::Captured(), nullptr);
    canvas->Event(ZafLogicalEvent(ZAF_L_END_SELECT, 9, 9));
    EXPECT_EQ(f.view->calls, (std::vector<std::string>{"down 3", "move 5", "move 6", "cursor", "up 8"}));
}

// The view turns the wheel into the line codes of the vertical bar and leaves the scrolling to the
// bar's callback, which also receives the bar's scroll data. At either end of the range the
// callback is not called.
TEST(ScrolledViewTest, WheelScrollsOneLineThroughTheBarsCallback)
{
    Fixture f;
    ZafScrollBar* bar = f.view->verticalBar;
    std::vector<int> codes;
    bar->SetUserCallback([&](ZafWindowObject& object, const ZafEventStruct& event, int) {
        EXPECT_EQ(&object, bar);
        EXPECT_EQ(event.scroll.maximum, 32000);
        codes.push_back(event.scrollCode);
        return 0;
    });
    f.view->Event(ZafWheelEvent(-WHEEL_DELTA));  // disabled bar: nothing
    EXPECT_TRUE(codes.empty());
    bar->SetEnabled(true);
    f.view->Event(ZafWheelEvent(WHEEL_DELTA));  // away from the user at the minimum: nothing
    EXPECT_TRUE(codes.empty());
    f.view->Event(ZafWheelEvent(-WHEEL_DELTA));  // towards the user: one line down
    EXPECT_EQ(codes, (std::vector<int>{ZAF_SCROLL_LINE_FORWARD}));
    ZafScrollData data = bar->ScrollData();
    data.current = 32000;
    // Setting the data directly does not call the callback; otherwise the list below would hold a
    // third code.
    bar->SetScrollData(data);
    f.view->Event(ZafWheelEvent(-WHEEL_DELTA));  // at the maximum: nothing
    f.view->Event(ZafWheelEvent(WHEEL_DELTA));
    EXPECT_EQ(codes, (std::vector<int>{ZAF_SCROLL_LINE_FORWARD, ZAF_SCROLL_LINE_BACK}));
}

// The region includes its last column and row while FillRect excludes them, so one is added to
// each: 5, 7 becomes 6, 8. The pixels just inside and just outside check both edges.
TEST(ScrolledViewTest, BackgroundIncludesRightAndBottomInTheKitColour)
{
    Fixture f;
    HDC dc = CreateRecordingDC(20, 20);
    // DrawBackground paints on whatever context this field holds, so the test can lend it a
    // recording one. It is set back to null before the context is deleted, so that the canvas does
    // not keep a dead handle.
    f.view->canvas->deviceContext = dc;
    f.view->canvas->colorIndex = 12;
    f.view->canvas->DrawBackground(f.view->canvas->CanvasArea(), ZafRegion{2, 3, 5, 7});
    EXPECT_EQ(dc->calls, (std::vector<std::string>{"FillRect(2, 3, 6, 8, #FF0000)"}));
    EXPECT_EQ(dc->Surface()->Get(5, 7), 0xFF0000u);
    EXPECT_EQ(dc->Surface()->Get(6, 7), 0u);
    EXPECT_EQ(dc->Surface()->Get(5, 8), 0u);
    f.view->canvas->deviceContext = nullptr;
    DeleteDC(dc);
}

// A palette change makes the kept bitmap out of date, so copying it is not enough and the view has
// to draw again: once for the create, once for the palette.
TEST(ScrolledViewTest, PaletteChangeRedrawsABufferedCanvas)
{
    Fixture f;
    f.view->canvas->Event(ZafNativeEvent(WM_QUERYNEWPALETTE, 0));  // no memory context yet: nothing
    EXPECT_EQ(f.view->draws, 0);
    f.Create();
    f.view->canvas->Event(ZafNativeEvent(WM_QUERYNEWPALETTE, 0));
    EXPECT_EQ(f.view->draws, 2);
}

}  // namespace
