// The selection band: its state machine under injected mouse events, the
// cursor shapes and the XOR drawing on the canvas's screen.
#include "platform/ZafColors.h"
#include "platform/ZafWindow.h"
#include "shell/BufferedCanvas.h"
#include "shell/SelectionView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void ExpectBand(const Box2i& b, int x0, int x1, int y0, int y1)
{
    EXPECT_EQ(b.xmin, x0);
    EXPECT_EQ(b.xmax, x1);
    EXPECT_EQ(b.ymin, y0);
    EXPECT_EQ(b.ymax, y1);
}

// A selection view in a 640 x 480 window, its canvas shown on white.
struct Fixture {
    Fixture() : window(0, 0, 640, 480), view(window.Add(std::make_unique<SelectionView>(true)))
    {
        view->canvas->colorIndex = ZAF_CLR_WHITE;
        ZafEventStruct create;
        create.type = ZAF_S_CREATE;
        view->canvas->Event(create);
        blank = Bytes();
    }
    std::vector<uint8_t> Bytes() const
    {
        const DrawingSurface* s = view->canvas->Screen();
        return std::vector<uint8_t>(s->Bytes(), s->Bytes() + s->ByteCount());
    }
    uint32_t At(int x, int y) const { return view->canvas->Screen()->Get(x, y); }
    void Mouse(int type, int x, int y) { view->canvas->Event(ZafLogicalEvent(type, x, y)); }
    void Drag(int x0, int y0, int x1, int y1)
    {
        Mouse(ZAF_L_BEGIN_SELECT, x0, y0);
        Mouse(ZAF_L_CONTINUE_SELECT, (x0 + x1) / 2, (y0 + y1) / 2);
        Mouse(ZAF_L_CONTINUE_SELECT, x1, y1);
        Mouse(ZAF_L_END_SELECT, x1, y1);
    }
    // Sets a finished band as a drag would leave it, drawn on the screen.
    void Place(const Box2i& band)
    {
        view->band = band;
        view->bandPresent = true;
        view->ComputeHandles();
        view->RedrawRectangle();
    }

    ZafWindow window;
    SelectionView* view;
    std::vector<uint8_t> blank;
};

TEST(SelectionViewTest, AClickLeavesNoBand)
{
    Fixture f;
    f.Mouse(ZAF_L_BEGIN_SELECT, 30, 30);
    EXPECT_TRUE(f.view->bandPresent);
    f.Mouse(ZAF_L_END_SELECT, 30, 30);
    EXPECT_FALSE(f.view->bandPresent);
    EXPECT_EQ(f.Bytes(), f.blank);
    // A drag along a line (no height) leaves none either.
    f.Drag(10, 10, 60, 10);
    EXPECT_FALSE(f.view->bandPresent);
    EXPECT_EQ(f.Bytes(), f.blank);
}

TEST(SelectionViewTest, DrawingBackwardsGivesAnOrderedBand)
{
    Fixture f;
    f.Drag(50, 40, 10, 10);
    ASSERT_TRUE(f.view->bandPresent);
    ExpectBand(f.view->band, 10, 50, 10, 40);
    EXPECT_NE(f.Bytes(), f.blank);
    f.view->RedrawRectangle();  // erasing the band leaves the canvas as it was
    EXPECT_EQ(f.Bytes(), f.blank);
}

TEST(SelectionViewTest, HandlesAndTheInsideMoveTheBand)
{
    Fixture f;
    f.Place(Box2i{10, 50, 10, 40});
    f.Drag(50, 40, 55, 43);  // handle 2, the lower right corner
    ExpectBand(f.view->band, 10, 55, 10, 43);
    f.Drag(30, 25, 26, 25);  // inside: the whole band
    ExpectBand(f.view->band, 6, 51, 10, 43);
    f.Drag(28, 10, 28, 4);  // handle 5, the top edge's middle
    ExpectBand(f.view->band, 6, 51, 4, 43);
    f.view->RedrawRectangle();
    EXPECT_EQ(f.Bytes(), f.blank);
}

TEST(SelectionViewTest, OverlappingSquaresGoToTheHigherHandle)
{
    Fixture f;
    f.Place(Box2i{10, 12, 10, 40});  // narrower than a handle square
    EXPECT_EQ(f.view->HandleAt({11, 10}), 6);  // 4, 5 and 6 all hold it
    EXPECT_EQ(f.view->HandleAt({12, 40}), 2);
    EXPECT_EQ(f.view->HandleAt({11, 25}), 7);
    EXPECT_EQ(f.view->HandleAt({11, 30}), -1);
    f.Drag(11, 10, 8, 12);  // handle 6 moves x0 and y0
    ExpectBand(f.view->band, 7, 12, 12, 40);
}

TEST(SelectionViewTest, CursorFollowsTheHandleUnderTheMouse)
{
    Fixture f;
    f.Mouse(ZAF_L_VIEW, 20, 10);
    ZafMouse::SetImage(ZAF_MOUSE_WAIT);
    f.Mouse(ZAF_L_VIEW, 20, 10);  // no band: the cursor stays
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_WAIT);

    f.Place(Box2i{10, 50, 10, 40});
    struct Case {
        int x, y;
        int image;
    };
    const Case cases[] = {
        {20, 10, 62332},  // on the top edge between handles: move
        {20, 9, 62336},   // one pixel outside: arrow
        {50, 25, 62330},  // handle 3
        {50, 40, 62324},  // handle 2
        {10, 40, 62325},  // handle 0
        {10, 10, 62327},  // handle 6
        {30, 40, 62328},  // handle 1
        {30, 10, 62329},  // handle 5
        {50, 10, 62326},  // handle 4
        {10, 25, 62331},  // handle 7
        {30, 25, 62332},  // inside
        {51, 25 + 3, 62336},
    };
    for (const Case& c : cases) {
        f.Mouse(ZAF_L_VIEW, c.x, c.y);
        EXPECT_EQ(ZafMouse::Image(), c.image) << c.x << "," << c.y;
    }
    // While a drag runs, the handle from the press keeps its cursor.
    f.Mouse(ZAF_L_BEGIN_SELECT, 50, 40);
    f.Mouse(ZAF_L_VIEW, 30, 25);
    EXPECT_EQ(ZafMouse::Image(), 62324);
    f.Mouse(ZAF_L_END_SELECT, 50, 40);
}

TEST(SelectionViewTest, EdgesAlternateInRunsOfTenFromTheStart)
{
    Fixture f;
    BufferedCanvas* canvas = f.view->canvas;
    HDC dc = canvas->BeginDraw();
    canvas->deviceContext = dc;
    canvas->lastPaint = canvas->CanvasArea();
    f.view->DrawRectangle(Box2i{10, 200, 10, 100}, 1, ZAF_CLR_DARKGRAY, ZAF_CLR_LIGHTGRAY);
    canvas->EndDraw();
    for (int x = 11; x <= 20; ++x)
        EXPECT_EQ(f.At(x, 10), 0x808080u) << x;  // white XOR 127
    for (int x = 21; x <= 30; ++x)
        EXPECT_EQ(f.At(x, 10), 0x3F3F3Fu) << x;  // white XOR 192
    EXPECT_EQ(f.At(31, 10), 0x808080u);
    for (int y = 11; y <= 20; ++y)
        EXPECT_EQ(f.At(200, y), 0x808080u) << y;  // the right edge starts afresh
    EXPECT_EQ(f.At(100, 11), 0xFFFFFFu);
    EXPECT_EQ(f.At(100, 9), 0xFFFFFFu);
}

TEST(SelectionViewTest, DrawingIsClippedToThePaintRectangle)
{
    Fixture f;
    BufferedCanvas* canvas = f.view->canvas;
    HDC dc = canvas->BeginDraw();
    canvas->deviceContext = dc;
    canvas->lastPaint = ZafRegionOf(0, 0, 100, 100);
    f.view->DrawRectangle(Box2i{-5000, 16000, 50, 16000}, 1, ZAF_CLR_DARKGRAY, ZAF_CLR_LIGHTGRAY);
    canvas->EndDraw();
    EXPECT_NE(f.At(0, 50), 0xFFFFFFu);
    EXPECT_NE(f.At(99, 50), 0xFFFFFFu);
    EXPECT_EQ(f.At(100, 50), 0xFFFFFFu);
    // The colours keep their step where the clip cuts the edge: x = 0 ends
    // run 499 (-9 to 0), an odd one.
    EXPECT_EQ(f.At(0, 50), 0x3F3F3Fu);
}

TEST(SelectionViewTest, RedrawingTwiceRestoresTheCanvas)
{
    Fixture f;
    f.Place(Box2i{3, 300, 2, 200});
    const std::vector<uint8_t> shown = f.Bytes();
    EXPECT_NE(shown, f.blank);
    f.view->RedrawRectangle();
    EXPECT_EQ(f.Bytes(), f.blank);
    f.view->RedrawRectangle();
    EXPECT_EQ(f.Bytes(), shown);
    // A paint copies the kept picture and draws the band over it again.
    f.view->canvas->Event(ZafRedisplayEvent(ZafRegionOf(0, 0, 50, 50)));
    EXPECT_EQ(f.Bytes(), shown);
}

TEST(SelectionViewTest, DashesAlternateFromTheEnd)
{
    Fixture f;
    BufferedCanvas* canvas = f.view->canvas;
    HDC dc = canvas->BeginDraw();
    canvas->deviceContext = dc;
    f.view->DrawDashedLine({0, 5}, {25, 5}, 1, ZAF_CLR_DARKGRAY, ZAF_CLR_LIGHTGRAY);
    EXPECT_EQ(f.At(20, 5), 0x808080u);
    EXPECT_EQ(f.At(12, 5), 0x3F3F3Fu);
    EXPECT_EQ(f.At(4, 5), 0x808080u);
    f.view->DrawDashedLine({0, 5}, {25, 5}, 1, ZAF_CLR_DARKGRAY, ZAF_CLR_LIGHTGRAY);
    canvas->EndDraw();
    EXPECT_EQ(f.Bytes(), f.blank);
}

}  // namespace
