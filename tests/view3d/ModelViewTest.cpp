// The model view's state: fitting the view box to an output rectangle, the
// maps between view coordinates and pixels, the scroll bars and their
// callbacks, and where the axis indicator sits.
#include "platform/ZafEvents.h"
#include "view3d/OpenedModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using modeltest::OpenedModelTest;

constexpr Box2i VGA{0, 640, 0, 480};

std::string Describe(const Box2d& b)
{
    return "{" + std::to_string(b.xmin) + ", " + std::to_string(b.xmax) + ", " + std::to_string(b.ymin) + ", " +
           std::to_string(b.ymax) + "}";
}

void ExpectBox(const Box2d& got, const Box2d& want, const std::string& where)
{
    EXPECT_NEAR(got.xmin, want.xmin, 1e-9) << where << " got " << Describe(got);
    EXPECT_NEAR(got.xmax, want.xmax, 1e-9) << where << " got " << Describe(got);
    EXPECT_NEAR(got.ymin, want.ymin, 1e-9) << where << " got " << Describe(got);
    EXPECT_NEAR(got.ymax, want.ymax, 1e-9) << where << " got " << Describe(got);
}

class ModelViewTest : public OpenedModelTest {
protected:
    // A loaded model whose home box is set to the given one.
    void LoadWithHomeBox(const Box3d& home)
    {
        Open("t.stl", modeltest::TextStl(modeltest::TRIANGLE), FILE_TYPE_STL_TEXT);
        ASSERT_TRUE(view->Ready());
        view->Model().homeBox = home;
    }
};

TEST_F(ModelViewTest, SquareBoxWidensToTheRectanglesAspect)
{
    Box2d out;
    view->FitViewBox(out, Box2d{2, 5, -1, 2}, VGA);  // 3 x 3, no model
    ExpectBox(out, Box2d{1.5, 5.5, -1, 2}, "square in 640 x 480");
    EXPECT_DOUBLE_EQ(view->pixelSize, 3.0 / 480);
    EXPECT_DOUBLE_EQ(view->scaleX, 640.0 / 4);
    EXPECT_DOUBLE_EQ(view->scaleY, -480.0 / 3);

    // A tall rectangle widens y instead, and the scale follows the width.
    view->FitViewBox(out, Box2d{0, 4, 0, 4}, Box2i{10, 110, 20, 420});
    ExpectBox(out, Box2d{0, 4, -6, 10}, "square in 100 x 400");
    EXPECT_DOUBLE_EQ(view->pixelSize, 4.0 / 100);
    EXPECT_DOUBLE_EQ(view->scaleX, 100.0 / 4);
    EXPECT_DOUBLE_EQ(view->scaleY, -400.0 / 16);

    // Without a model nothing keeps the box anywhere.
    view->FitViewBox(out, Box2d{1000, 1003, 5000, 5003}, VGA);
    ExpectBox(out, Box2d{999.5, 1003.5, 5000, 5003}, "far away, no model");
}

TEST_F(ModelViewTest, BoxStickingOutOnOneSideMovesBackIntoTheModel)
{
    LoadWithHomeBox(Box3d{-10, 10, -10, 10, -10, 10});
    struct Row {
        Box2d in;
        Box2d out;
        const char* what;
    };
    // Each 10 x 10 box is 40/3 wide once fitted to 640 x 480.
    const double half = 20.0 / 3;
    const Row rows[] = {
        {{-5, 5, -12, -2}, {-half, half, -10, 0}, "bottom only: up by 2"},
        {{-5, 5, 3, 13}, {-half, half, 0, 10}, "top only: down by 3"},
        {{4, 14, -5, 5}, {10 - 2 * half, 10, -5, 5}, "right only"},
        {{-15, -5, -5, 5}, {-10, -10 + 2 * half, -5, 5}, "left only"},
        {{-5, 5, -5, 5}, {-half, half, -5, 5}, "inside"},
        {{-20, 20, -20, 20}, {-80.0 / 3, 80.0 / 3, -20, 20}, "out on both sides of both axes"},
    };
    for (const Row& row : rows) {
        Box2d out;
        view->FitViewBox(out, row.in, VGA);
        ExpectBox(out, row.out, row.what);
        // The shift leaves the scales as the fitting made them.
        EXPECT_DOUBLE_EQ(view->scaleX, 640.0 / (row.out.xmax - row.out.xmin)) << row.what;
        EXPECT_DOUBLE_EQ(view->scaleY, -480.0 / (row.out.ymax - row.out.ymin)) << row.what;
    }

    // Out on both sides in y (40 high over a model 20 high) but on the right
    // only in x: x moves, y stays.
    Box2d out;
    view->FitViewBox(out, Box2d{8, 18, -15, 25}, Box2i{0, 100, 0, 400});
    ExpectBox(out, Box2d{0, 10, -15, 25}, "both sides in y, right in x");
}

TEST_F(ModelViewTest, BoxesThatCannotBeDividedFitAsOneByOne)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        Box2d in;
        Box2i rect;
        Box2d out;
        double pixelSize;
        const char* what;
    };
    auto check = [this](const Row& row) {
        Box2d out;
        view->FitViewBox(out, row.in, row.rect);
        ExpectBox(out, row.out, row.what);
        EXPECT_DOUBLE_EQ(view->pixelSize, row.pixelSize) << row.what;
        EXPECT_TRUE(std::isfinite(view->scaleX) && view->scaleX > 0) << row.what << " " << view->scaleX;
        EXPECT_TRUE(std::isfinite(view->scaleY) && view->scaleY < 0) << row.what << " " << view->scaleY;
    };
    // No model yet, so nothing shifts the results.
    const Row unmoved[] = {
        {{0, 2, 0, 2}, {5, 5, 7, 7}, {0, 2, 0, 2}, 2.0, "square in no pixels"},
        {{0, 2, 0, 2}, {9, 5, 7, 7}, {0, 2, 0, 2}, 2.0, "square in a rectangle turned inside out"},
        {{4, 4, 6, 6}, {0, 0, 0, 0}, {3.5, 4.5, 5.5, 6.5}, 1.0, "a point in no pixels"},
        {{nan, nan, 0, 1}, VGA, {-2.0 / 3, 2.0 / 3, -0.5, 0.5}, 1.0 / 480, "NaN"},
        {{-inf, inf, -inf, inf}, VGA, {-2.0 / 3, 2.0 / 3, -0.5, 0.5}, 1.0 / 480, "infinite"},
        {{0, inf, 0, 1}, VGA, {-2.0 / 3, 2.0 / 3, -0.5, 0.5}, 1.0 / 480, "infinite on one side"},
    };
    for (const Row& row : unmoved)
        check(row);

    // A model of one point: its view box has no extent, and the box about
    // it sticks out of the home box on both sides, so it stays put.
    Open("p.stl", modeltest::TextStl(modeltest::ONE_POINT), FILE_TYPE_STL_TEXT);
    ASSERT_TRUE(view->Ready());
    const Box3d& home = view->Model().homeBox;
    EXPECT_EQ(home.xmax - home.xmin, 0.0);
    const Box2d point{view->viewBox.xmin, view->viewBox.xmax, view->viewBox.ymin, view->viewBox.ymax};
    ExpectBox(point, Box2d{1, 1, 2, 2}, "the one-point model's view box");
    check({point, VGA, {1 - 2.0 / 3, 1 + 2.0 / 3, 1.5, 2.5}, 1.0 / 480, "one point in 640 x 480"});
    check({point, {0, 0, 0, 0}, {0.5, 1.5, 1.5, 2.5}, 1.0, "one point in no pixels"});
}

TEST_F(ModelViewTest, BoxFlatInOneDirectionFitsByTheOther)
{
    // Only a box without any extent needs a stand-in; a line still fits its length.
    Box2d out;
    view->FitViewBox(out, Box2d{0, 8, 5, 5}, VGA);
    ExpectBox(out, Box2d{0, 8, 2, 8}, "flat in y");
    EXPECT_DOUBLE_EQ(view->pixelSize, 8.0 / 640);
    view->FitViewBox(out, Box2d{3, 3, 0, 6}, VGA);
    ExpectBox(out, Box2d{-1, 7, 0, 6}, "flat in x");
    EXPECT_DOUBLE_EQ(view->pixelSize, 6.0 / 480);
}

TEST_F(ModelViewTest, ScreenAndViewCoordinates)
{
    view->FitViewBox(view->visibleBox, Box2d{0, 4, 0, 3}, VGA);  // 160 pixels a unit
    ASSERT_DOUBLE_EQ(view->scaleX, 160);

    // The visible box is the whole rectangle; screen y runs down from its top.
    Box2i rect;
    view->ViewBoxToScreenRect(rect, view->visibleBox);
    EXPECT_EQ(rect.xmin, 0);
    EXPECT_EQ(rect.xmax, 640);
    EXPECT_EQ(rect.ymin, 0);
    EXPECT_EQ(rect.ymax, 480);

    // Corners off the box truncate toward zero: -1.5 pixels is -1.
    view->ViewBoxToScreenRect(rect, Box2d{-1.5 / 160, 1, 2, 3 + 2.5 / 160});
    EXPECT_EQ(rect.xmin, -1);
    EXPECT_EQ(rect.xmax, 160);
    EXPECT_EQ(rect.ymin, -2);
    EXPECT_EQ(rect.ymax, 160);

    // Back from pixels: the same box whichever way the corners come, half a
    // pixel wider on every side.
    const double h = 0.5 / 160;
    const Box2d want{1 - h, 2 + h, 1.5 - h, 2.5 + h};
    const Box2i corners[] = {{160, 320, 80, 240}, {320, 160, 80, 240}, {160, 320, 240, 80}, {320, 160, 240, 80}};
    for (const Box2i& c : corners) {
        Box2d box;
        view->ScreenRectToViewBox(box, c);
        ExpectBox(box, want, "corners " + std::to_string(c.xmin) + "," + std::to_string(c.ymin));
    }

    // The round trip from a box on pixel boundaries.
    view->ViewBoxToScreenRect(rect, Box2d{1, 2, 1.5, 2.5});
    EXPECT_EQ(rect.xmin, 160);
    EXPECT_EQ(rect.xmax, 320);
    EXPECT_EQ(rect.ymin, 80);
    EXPECT_EQ(rect.ymax, 240);
    Box2d back;
    view->ScreenRectToViewBox(back, rect);
    ExpectBox(back, want, "round trip");
}

TEST_F(ModelViewTest, ScrollBarsShowTheViewBoxesShareOfTheModel)
{
    LoadWithHomeBox(Box3d{0, 1000, 0, 1000, -500, 500});
    view->viewBox = Box3d{0, 0.01, 499, 500, -500, 500};  // 1/1000 high, 1/100000 wide
    view->UpdateScrollBars();
    ASSERT_NE(view->verticalBar, nullptr);
    ASSERT_NE(view->horizontalBar, nullptr);

    const ZafScrollData& v = view->verticalBar->ScrollData();
    EXPECT_TRUE(view->verticalBar->Enabled());
    EXPECT_EQ(v.showing, 32);
    EXPECT_EQ(v.maximum, 32000 - 32);
    EXPECT_EQ(v.current, 16000);  // 500 / 999 of the way down
    EXPECT_EQ(view->lastVerticalScroll, 16000);

    const ZafScrollData& h = view->horizontalBar->ScrollData();
    EXPECT_TRUE(view->horizontalBar->Enabled());
    EXPECT_EQ(h.showing, 2);
    EXPECT_EQ(h.maximum, 32000 - 2);
    EXPECT_EQ(h.current, 0);

    view->viewBox.xmin = 1000 - 0.01;
    view->viewBox.xmax = 1000;
    view->UpdateScrollBars();
    EXPECT_EQ(view->horizontalBar->ScrollData().current, 32000 - 2);
    EXPECT_EQ(view->lastHorizontalScroll, 32000 - 2);

    // A view box as large as the model leaves nothing to scroll.
    view->viewBox = Box3d{-10, 1010, 0, 1000, -500, 500};
    view->UpdateScrollBars();
    EXPECT_FALSE(view->verticalBar->Enabled());
    EXPECT_FALSE(view->horizontalBar->Enabled());
}

TEST_F(ModelViewTest, ScrollBarsOffWithoutExtentOrModel)
{
    view->verticalBar->SetEnabled(true);
    view->horizontalBar->SetEnabled(true);
    view->UpdateScrollBars();  // no model
    EXPECT_FALSE(view->verticalBar->Enabled());
    EXPECT_FALSE(view->horizontalBar->Enabled());

    Open("p.stl", modeltest::TextStl(modeltest::ONE_POINT), FILE_TYPE_STL_TEXT);
    ASSERT_TRUE(view->Ready());
    view->verticalBar->SetEnabled(true);
    view->horizontalBar->SetEnabled(true);
    view->UpdateScrollBars();
    EXPECT_FALSE(view->verticalBar->Enabled());
    EXPECT_FALSE(view->horizontalBar->Enabled());
}

TEST_F(ModelViewTest, ScrollEventsSlideTheVisibleBoxOverTheModel)
{
    const Box3d home{0, 100, 0, 100, -50, 50};
    const Box3d start{40, 60, 40, 60, -50, 50};
    LoadWithHomeBox(home);
    // Vertically: ymax = 100 - (t 70 + 5); horizontally: xmin = t 60 + 10.
    struct Row {
        bool vertical;
        int code;
        int current;
        int minimum;
        int maximum;
        double edge;  // the new ymax or xmin
        const char* what;
    };
    const Row rows[] = {
        {true, ZAF_SCROLL_LINE_BACK, 16000, 0, 32000, 61.4, "line back: 640 less"},
        {true, ZAF_SCROLL_LINE_FORWARD, 16000, 0, 32000, 58.6, "line forward: 640 more"},
        {true, ZAF_SCROLL_PAGE_BACK, 16000, 0, 32000, 67, "page back: half the showing less"},
        {true, ZAF_SCROLL_PAGE_FORWARD, 16000, 0, 32000, 53, "page forward: half the showing more"},
        {true, 0, 8000, 0, 32000, 77.5, "thumb"},
        {true, 0, 9000, 1000, 33000, 77.5, "thumb, range from 1000"},
        {true, ZAF_SCROLL_LINE_FORWARD, 31800, 0, 32000, 25, "past the end"},
        {true, ZAF_SCROLL_LINE_BACK, 300, 0, 32000, 95, "before the start"},
        {false, ZAF_SCROLL_LINE_BACK, 16000, 0, 32000, 38.8, "line back"},
        {false, ZAF_SCROLL_LINE_FORWARD, 16000, 0, 32000, 41.2, "line forward"},
        {false, ZAF_SCROLL_PAGE_BACK, 8000, 0, 32000, 25, "page back: no page across"},
        {false, ZAF_SCROLL_PAGE_FORWARD, 8000, 0, 32000, 25, "page forward: no page across"},
        {false, 0, 24000, 0, 32000, 55, "thumb"},
    };
    for (const Row& row : rows) {
        view->viewBox = start;
        view->visibleBox = Box2d{30, 70, 35, 65};
        view->lastVerticalScroll = view->lastHorizontalScroll = 1;
        ZafScrollData data;
        data.current = row.current;
        data.minimum = row.minimum;
        data.maximum = row.maximum;
        data.showing = 6400;
        const ZafEventStruct event = ZafScrollEvent(row.code, data);
        const std::string where = std::string(row.vertical ? "vertical " : "horizontal ") + row.what;
        if (row.vertical) {
            view->VerticalScrolled(event);
            EXPECT_NEAR(view->viewBox.ymax, row.edge, 1e-9) << where;
            EXPECT_NEAR(view->viewBox.ymin, row.edge - 20, 1e-9) << where;
            EXPECT_EQ(view->viewBox.xmin, start.xmin) << where;
            EXPECT_EQ(view->viewBox.xmax, start.xmax) << where;
        } else {
            view->HorizontalScrolled(event);
            EXPECT_NEAR(view->viewBox.xmin, row.edge, 1e-9) << where;
            EXPECT_NEAR(view->viewBox.xmax, row.edge + 20, 1e-9) << where;
            EXPECT_EQ(view->viewBox.ymin, start.ymin) << where;
            EXPECT_EQ(view->viewBox.ymax, start.ymax) << where;
        }
        EXPECT_EQ(view->viewBox.zmin, start.zmin) << where;
        EXPECT_EQ(view->viewBox.zmax, start.zmax) << where;
    }
}

TEST_F(ModelViewTest, ScrollEventsThatMoveNothing)
{
    LoadWithHomeBox(Box3d{0, 100, 0, 100, -50, 50});
    const Box3d start{40, 60, 40, 60, -50, 50};
    view->visibleBox = Box2d{30, 70, 35, 65};
    view->lastVerticalScroll = 8000;
    view->lastHorizontalScroll = 8000;
    ZafScrollData data;
    data.current = 8000;
    data.maximum = 32000;
    data.showing = 6400;
    ZafEventStruct other = ZafScrollEvent(ZAF_SCROLL_LINE_FORWARD, data);
    other.type = ZAF_S_REDISPLAY;
    const std::vector<std::pair<bool, ZafEventStruct>> events = {
        {true, ZafScrollEvent(0, data)},                         // at the last position
        {false, ZafScrollEvent(0, data)},
        {false, ZafScrollEvent(ZAF_SCROLL_PAGE_FORWARD, data)},  // a page is the position across
        {true, other},                                           // not a scroll
        {false, other},
    };
    for (const auto& [vertical, event] : events) {
        view->viewBox = start;
        if (vertical)
            view->VerticalScrolled(event);
        else
            view->HorizontalScrolled(event);
        EXPECT_EQ(view->viewBox.xmin, start.xmin);
        EXPECT_EQ(view->viewBox.xmax, start.xmax);
        EXPECT_EQ(view->viewBox.ymin, start.ymin);
        EXPECT_EQ(view->viewBox.ymax, start.ymax);
    }
}

TEST_F(ModelViewTest, AxisIndicatorAtTheCentreOrTheModelOrigin)
{
    const Box2i area{10, 30, 20, 41};
    IntPoint p = view->AxisIndicatorPosition(area);  // default settings, no model
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 30);

    harness::SettingScope<uint8_t> atOrigin(&GlobalSettings::axisIndicatorCentred, 0);
    p = view->AxisIndicatorPosition(area);  // not ready: still the centre
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 30);

    Open("t.stl", modeltest::TextStl(modeltest::TRIANGLE), FILE_TYPE_STL_TEXT);
    ASSERT_TRUE(view->Ready());
    view->FitViewBox(view->visibleBox, Box2d{-1, 3, -2, 1}, VGA);  // 160 pixels a unit
    view->viewTransform.t = Vec3d{0.5, -0.5, 7};
    p = view->AxisIndicatorPosition(area);
    EXPECT_EQ(p.x, 240);
    EXPECT_EQ(p.y, 240);

    globalSettings.axisIndicatorCentred = 1;
    p = view->AxisIndicatorPosition(area);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 30);
}

}  // namespace
