// The plot view's mapping: fitting a part of the plot into a target in the
// four rotations, the point and rectangle mappings both ways, far points,
// flat extents and empty targets.

#include "plot/PlotView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fits the extents into the target, given as the device counts it.
void Fit(PlotView& view, const Box2i& extents, int rotation, const PlotScreenRect& target)
{
    view.extents = extents;
    view.rotation = rotation;
    view.screenRect = target;
    view.screenClip = Box2i{target.left, target.right, target.top, target.bottom};
    view.FitToScreen();
}

IntPoint ToScreen(const PlotView& view, int x, int y)
{
    IntPoint p;
    view.PlotToScreen(p, x, y);
    return p;
}

IntPoint ToPlot(const PlotView& view, int x, int y)
{
    IntPoint p;
    view.ScreenToPlot(p, x, y);
    return p;
}

// A screen whose y grows downwards: left 0, top 0, right 400, bottom 400.
constexpr PlotScreenRect SCREEN_400{0, 400, 400, 0};

TEST(PlotViewFit, TooTallTargetIsNarrowedAboveAndBelow)
{
    PlotView view;
    Fit(view, Box2i{0, 1000, 0, 500}, 0, SCREEN_400);
    EXPECT_EQ(view.screenRect.left, 0);
    EXPECT_EQ(view.screenRect.right, 400);
    EXPECT_EQ(view.screenRect.bottom, 300);
    EXPECT_EQ(view.screenRect.top, 100);
    EXPECT_DOUBLE_EQ(view.screenScaleX, 0.4);
    EXPECT_DOUBLE_EQ(view.screenScaleY, -0.4);
    // trunc(-200 + 0.5) is -199: the offset is rounded before the origin is added.
    EXPECT_EQ(ToScreen(view, 1000, 500).x, 400);
    EXPECT_EQ(ToScreen(view, 1000, 500).y, 101);
    EXPECT_EQ(ToScreen(view, 0, 0).x, 0);
    EXPECT_EQ(ToScreen(view, 0, 0).y, 300);
}

TEST(PlotViewFit, RotatedPlotMakesTheTargetTooWide)
{
    PlotView view;
    Fit(view, Box2i{0, 1000, 0, 500}, 90, SCREEN_400);
    EXPECT_EQ(view.screenRect.left, 100);
    EXPECT_EQ(view.screenRect.right, 300);
    EXPECT_EQ(view.screenRect.bottom, 400);
    EXPECT_EQ(view.screenRect.top, 0);
    EXPECT_DOUBLE_EQ(view.screenScaleX, 0.4);
    EXPECT_DOUBLE_EQ(view.screenScaleY, -0.4);
    EXPECT_EQ(ToScreen(view, 0, 0).x, 300);
    EXPECT_EQ(ToScreen(view, 0, 0).y, 400);
}

// At 4 pixels a unit every plot point comes back exactly, so a rotation whose
// two directions disagree shows; the extents map onto the fitted rectangle.
TEST(PlotViewFit, MappingsInvertEachOtherInEveryRotation)
{
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        PlotView view;
        Fit(view, Box2i{-20, 80, 10, 60}, rotation, SCREEN_400);
        for (int x = -20; x <= 80; x += 5) {
            for (int y = 10; y <= 60; y += 5) {
                const IntPoint s = ToScreen(view, x, y);
                const IntPoint back = ToPlot(view, s.x, s.y);
                ASSERT_EQ(back.x, x) << y;
                ASSERT_EQ(back.y, y) << x;
            }
        }
        Box2i fitted;
        view.PlotToScreenRect(fitted, view.extents);
        const PlotScreenRect& r = view.screenRect;
        EXPECT_EQ(fitted.xmin, r.left);
        EXPECT_EQ(fitted.xmax, r.right);
        EXPECT_EQ(fitted.ymin, r.top + 1);  // trunc(-200 + 0.5): negative offsets round up
        EXPECT_EQ(fitted.ymax, r.bottom);
        Box2i back;
        view.ScreenToPlotRect(back, fitted);
        EXPECT_EQ(back.xmin, -20);
        EXPECT_EQ(back.xmax, 80);
        EXPECT_EQ(back.ymin, 10);
        EXPECT_EQ(back.ymax, 60);
        // The whole target mapped back holds the extents and the spare pixels.
        EXPECT_LE(view.clipBox.xmin, -20);
        EXPECT_GE(view.clipBox.xmax, 80);
        EXPECT_LE(view.clipBox.ymin, 10);
        EXPECT_GE(view.clipBox.ymax, 60);
    }
}

TEST(PlotViewFit, FarPointsStayWithinTheScreenBound)
{
    PlotView view;
    const int far = 1 << 30;
    Fit(view, Box2i{-far, far, -far, far}, 0, SCREEN_400);
    EXPECT_EQ(ToScreen(view, far, far).x, 400);
    Fit(view, Box2i{0, 1000, 0, 500}, 270, SCREEN_400);
    for (int x : {-far, far}) {
        for (int y : {-far, far}) {
            const IntPoint p = ToScreen(view, x, y);
            EXPECT_EQ(std::abs(p.x), PLOT_SCREEN_LIMIT) << x << "," << y;
            EXPECT_EQ(std::abs(p.y), PLOT_SCREEN_LIMIT) << x << "," << y;
        }
    }
    // Pixels map back at 2.5 units each, far past the extents too.
    Fit(view, Box2i{0, 1000, 0, 500}, 0, SCREEN_400);
    const IntPoint back = ToPlot(view, PLOT_SCREEN_LIMIT, -PLOT_SCREEN_LIMIT);
    EXPECT_EQ(back.x, 40000);
    EXPECT_EQ(back.y, 40750);
}

TEST(PlotViewFit, NewViewFitsWithoutDividingByZero)
{
    PlotView view;
    EXPECT_EQ(view.extents.xmin, 0);
    EXPECT_EQ(view.extents.xmax, 1);
    EXPECT_EQ(view.extents.ymin, 0);
    EXPECT_EQ(view.extents.ymax, 1);
    view.screenRect = SCREEN_400;
    view.FitToScreen();
    // Fitted as the 1 mm floor (40 units), no longer as one unit a pixel.
    EXPECT_DOUBLE_EQ(view.screenScaleX, 10);
    EXPECT_DOUBLE_EQ(view.screenScaleY, -10);
}

// An axis under 1 mm is fitted as 1 mm, the plot in its middle: (5, 5) by
// (0, 10) is fitted as 40 by 40 units, 10 pixels each, in the 400 square.
// (A flat extent counted as one unit, which blew a lone dot up to the target.)
TEST(PlotViewFit, ExtentsUnderAMillimetreFitAsOne)
{
    PlotView view;
    Fit(view, Box2i{5, 5, 0, 10}, 0, SCREEN_400);
    EXPECT_DOUBLE_EQ(view.screenScaleX, 10);
    EXPECT_DOUBLE_EQ(view.screenScaleY, -10);
    EXPECT_EQ(ToScreen(view, 5, 0).x, 200);
    EXPECT_EQ(ToScreen(view, 5, 0).y, 250);
    EXPECT_EQ(ToScreen(view, 5, 10).y, 151);  // trunc(-100 + 0.5) is -99
    // The 400 columns mapped back: about 20 units either side of the plot.
    EXPECT_EQ(view.windowBox.xmin, -14);
    EXPECT_EQ(view.windowBox.xmax, 25);
    EXPECT_EQ(view.windowBox.ymin, -14);
    EXPECT_EQ(view.windowBox.ymax, 25);

    // Turned by 90 degrees the floor goes with the axes: the plot's 10 units
    // of x stand upright as 40 pixels, rows 220 to 181, around the middle.
    Fit(view, Box2i{0, 10, 0, 100}, 90, SCREEN_400);
    EXPECT_DOUBLE_EQ(view.screenScaleX, 4);
    EXPECT_DOUBLE_EQ(view.screenScaleY, -4);
    EXPECT_EQ(ToScreen(view, 0, 100).x, 0);
    EXPECT_EQ(ToScreen(view, 0, 100).y, 220);
    EXPECT_EQ(ToScreen(view, 10, 0).x, 400);
    EXPECT_EQ(ToScreen(view, 10, 0).y, 181);

    // From 1 mm up nothing changes: the spare pixels are the target's.
    Fit(view, Box2i{0, 40, 0, 40}, 0, SCREEN_400);
    EXPECT_EQ(view.screenRect.left, 0);
    EXPECT_EQ(view.screenRect.bottom, 400);
    EXPECT_DOUBLE_EQ(view.screenScaleX, 10);
}

TEST(PlotViewFit, EmptyTargetGetsZeroScales)
{
    const PlotScreenRect empties[] = {{100, 100, 400, 0}, {0, 400, 50, 50}, {7, 7, 7, 7}};
    for (const PlotScreenRect& target : empties) {
        SCOPED_TRACE(target.left);
        PlotView view;
        Fit(view, Box2i{0, 1000, 0, 500}, 0, target);
        EXPECT_EQ(view.screenScaleX, 0.0);
        EXPECT_EQ(view.screenScaleY, 0.0);
        // Everything maps onto the origin corner; nothing is NaN.
        EXPECT_EQ(ToScreen(view, 1000, 500).x, target.left);
        EXPECT_EQ(ToScreen(view, 1000, 500).y, target.bottom);
        EXPECT_EQ(view.windowBox.xmin, 0);
        EXPECT_EQ(view.windowBox.ymin, 0);
    }
}

}  // namespace
