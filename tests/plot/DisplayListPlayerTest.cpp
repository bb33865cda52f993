// The display-list player on a recording device context and into raster
// images: pen selection and skipping, pen colours by colour mode against the
// background, pen widths, dots and polylines with their end pixel and
// repeats, lines running far off the target, and the markup pass with pen 1.

#include "harness/TestSupport.h"
#include "plot/PlotPage.h"
#include "plot/PlotViewTestSupport.h"
#include "platform/ZafColors.h"
#include "shell/BufferedCanvas.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A list written word by word; records carry their boxes.
struct ListBuilder {
    std::vector<int> words;

    ListBuilder& Pen(int pen, int width = 0)
    {
        words.insert(words.end(), {PLOT_SELECT_PEN | pen, width});
        return *this;
    }
    ListBuilder& Color(int pen, int r, int g, int b)
    {
        words.insert(words.end(), {PLOT_PEN_COLOR | pen, r, g, b});
        return *this;
    }
    ListBuilder& Line(std::initializer_list<IntPoint> points) { return Record(PLOT_POLYLINE, points, true); }
    ListBuilder& Dots(std::initializer_list<IntPoint> points) { return Record(PLOT_POINTS, points, points.size() > 1); }
    DynArray<int> Build() const
    {
        DynArray<int> list(static_cast<int>(words.size()) + 1);
        std::copy(words.begin(), words.end(), list.begin());
        list[list.Count() - 1] = PLOT_END;
        return list;
    }

private:
    ListBuilder& Record(int opcode, std::initializer_list<IntPoint> points, bool boxed)
    {
        words.push_back(opcode | static_cast<int>(points.size()));
        Box2i box{points.begin()->x, points.begin()->x, points.begin()->y, points.begin()->y};
        for (const IntPoint& p : points) {
            words.insert(words.end(), {p.x, p.y});
            box.Extend(p);
        }
        if (boxed)
            words.insert(words.end(), {box.xmin, box.xmax, box.ymin, box.ymax});
        return *this;
    }
};

RasterImage BlackImage(int width, int height)
{
    RasterImage image;
    image.pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(width) * height);
    image.width = width;
    image.height = height;
    return image;
}

// Pixels of the image that are not black, as (x, y) with y counted upwards.
std::vector<IntPoint> LitPixels(const RasterImage& image)
{
    std::vector<IntPoint> lit;
    for (int row = 0; row < image.height; ++row)
        for (int x = 0; x < image.width; ++x)
            if (!(image.pixels[static_cast<size_t>(row) * image.width + x] == RgbColor::Black))
                lit.push_back(IntPoint{x, image.height - 1 - row});
    return lit;
}

// A view drawing on a 401 x 401 recording context, its window 640 x 480;
// fresh settings.
class PlayerTest : public harness::CommandLineModeTest {
protected:
    void SetUp() override
    {
        CommandLineModeTest::SetUp();
        Attach(std::make_unique<PlotView>());
    }
    void TearDown() override
    {
        loaded.view.reset();  // lets go of its pen while the context lives
        DeleteDC(dc);
        CommandLineModeTest::TearDown();
    }

    void Attach(std::unique_ptr<PlotView> made)
    {
        loaded.view = std::move(made);
        view = loaded.view.get();
        view->SetRegion(ZafRegionOf(0, 0, 640, 480));
        if (!dc)
            dc = CreateRecordingDC(401, 401);
        view->canvas->deviceContext = dc;
        view->MarkDirty();
    }

    // A loaded HP-GL page in the view.
    void Load(const std::string& hpgl)
    {
        loaded = plotviewtest::ViewOf(hpgl);
        Attach(std::move(loaded.view));
    }

    // The view set up as a walk starts, the extents fitted into the target.
    void Fit(const Box2i& extents, const PlotScreenRect& target)
    {
        view->extents = extents;
        view->screenRect = target;
        view->screenClip = Box2i{std::min(target.left, target.right), std::max(target.left, target.right),
                                 std::min(target.top, target.bottom), std::max(target.top, target.bottom)};
        view->FitToScreen();
        view->penActive = 0;
        view->emittedPen = 0;
        view->currentPen = 0;
    }

    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : dc->calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    std::vector<std::string> Drawing() const
    {
        std::vector<std::string> found;
        for (const std::string& call : dc->calls)
            if (call.rfind("Polyline", 0) == 0 || call.rfind("SetPixelV", 0) == 0)
                found.push_back(call);
        return found;
    }

    plotviewtest::LoadedView loaded;
    PlotView* view = nullptr;
    HDC dc = nullptr;
};

// 1000 units into 400 pixels, y down: 0.4 pixels a unit, origin (0, 400).
constexpr PlotScreenRect SCREEN_400{0, 400, 400, 0};
constexpr Box2i PLOT_1000{0, 1000, 0, 1000};

TEST_F(PlayerTest, DisabledPenSkipsRecordsButNotColours)
{
    globalSettings.thinLines = 1;
    globalSettings.hpgl2PenEnabled[0] = 0;
    view->hpgl2Pens = 1;
    Fit(PLOT_1000, SCREEN_400);
    view->PlayList(ListBuilder()
                       .Pen(1)
                       .Line({{0, 0}, {500, 0}})
                       .Color(2, 10, 20, 30)
                       .Pen(2)
                       .Line({{0, 500}, {500, 500}})
                       .Pen(300)  // outside the tables: disabled
                       .Dots({{100, 100}})
                       .Build(),
                   nullptr);
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"Polyline(0,201 200,201)", "SetPixelV(200, 201, #0A141E)"}));
}

// Colour by mode, then kept off the canvas background.
TEST_F(PlayerTest, PenColourByModeAgainstTheBackground)
{
    struct Case {
        ColorMode mode;
        int background;
        int red, green, blue;
        const char* pen;
    } cases[] = {
        {COLOR_MODE_COLOR, ZAF_CLR_WHITE, 255, 255, 255, "pen 0 #000000"},  // white on white
        {COLOR_MODE_COLOR, ZAF_CLR_WHITE, 200, 200, 200, "pen 0 #C8C8C8"},
        {COLOR_MODE_COLOR, ZAF_CLR_BLACK, 255, 0, 0, "pen 0 #FF0000"},
        {COLOR_MODE_MONOCHROME, ZAF_CLR_WHITE, 255, 0, 0, "pen 0 #000000"},
        {COLOR_MODE_MONOCHROME, ZAF_CLR_BLACK, 0, 0, 255, "pen 0 #FFFFFF"},
        {COLOR_MODE_GREY, ZAF_CLR_BLACK, 255, 0, 0, "pen 0 #4C4C4C"},
    };
    globalSettings.thinLines = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pen);
        dc->calls.clear();
        globalSettings.colorMode = c.mode;
        view->canvas->colorIndex = c.background;
        view->hpgl2Pens = 1;
        Fit(PLOT_1000, SCREEN_400);
        view->PlayList(ListBuilder().Pen(3).Color(3, c.red, c.green, c.blue).Dots({{0, 0}}).Build(), nullptr);
        EXPECT_EQ(Calls("SelectObject"), std::vector<std::string>{std::string("SelectObject(") + c.pen + ")"});
    }
}

TEST_F(PlayerTest, PenWidthFromScaleAndTarget)
{
    struct Case {
        const char* what;
        int pen;
        int widthWord;
        uint8_t hpgl2;
        int imageSide;  // 0: on the device
        int pixels;
    } cases[] = {
        // 0.35 mm at 300 dpi: v = trunc(3500 * 300 / 1016 + 0.5) + 1 = 1034.
        {"HP-GL/1 pen 2", 2, 0, 0, 0, 4},
        {"HP-GL/2 default 0.35 mm", 5, 0, 1, 0, 4},
        {"width word 1 mm", 2, 10000, 0, 0, 12},
        {"into a large image", 2, 0, 0, 100, 4},
        // A 2 x 2 image: v is held to 250 times its diagonal, 707.
        {"held to a small image", 2, 0, 0, 2, 3},
        {"width word 0.1 mm", 2, 1000, 0, 0, 0},  // v = 296 gives 1 pixel, drawn as the one-pixel pen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->screenScaleX = 300.0 / 1016;
        view->screenScaleY = -300.0 / 1016;
        view->hpgl2Pens = c.hpgl2;
        view->currentPen = c.pen;
        view->emittedPen = -1;
        view->penWidthWord = c.widthWord;
        if (c.imageSide) {
            RasterImage image = BlackImage(c.imageSide, c.imageSide);
            view->MakePen(&image);
            EXPECT_EQ(image.penWidth, c.pixels);
        } else {
            view->MakePen(nullptr);
        }
        EXPECT_EQ(view->penPixels, c.pixels);
        EXPECT_EQ(view->emittedPen, c.pen);
    }
    globalSettings.thinLines = 1;
    view->emittedPen = -1;
    view->MakePen(nullptr);
    EXPECT_EQ(view->penPixels, 0);
}

TEST_F(PlayerTest, PenIsMadeOnlyWhenPenOrColourChanged)
{
    view->hpgl2Pens = 1;
    Fit(PLOT_1000, SCREEN_400);
    view->PlayList(ListBuilder()
                       .Pen(1)
                       .Dots({{0, 0}})
                       .Dots({{10, 0}})
                       .Color(1, 1, 2, 3)  // a colour: made again
                       .Dots({{20, 0}})
                       .Pen(1)  // a selection, even of the same pen: made again
                       .Dots({{30, 0}})
                       .Build(),
                   nullptr);
    EXPECT_EQ(Calls("SelectObject").size(), 3u);
}

// Repeated pixels are dropped; a one-pixel line leaves out its end pixel,
// which SetPixelV then sets; a wide pen draws it all with one call.
TEST_F(PlayerTest, PolylineDropsRepeatsAndSetsTheEndPixel)
{
    Fit(PLOT_1000, SCREEN_400);
    const DynArray<int> list =
        ListBuilder().Pen(1).Line({{0, 0}, {1, 0}, {500, 0}, {500, 1}, {500, 500}}).Build();
    globalSettings.thinLines = 1;
    view->PlayList(list, nullptr);
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"Polyline(0,400 200,400)", "Polyline(200,400 200,201)",
                                                   "SetPixelV(200, 201, #00FFFF)"}));
    EXPECT_EQ(dc->Surface()->Get(200, 201), 0x00FFFFu);

    dc->calls.clear();
    globalSettings.thinLines = 0;
    Fit(PLOT_1000, SCREEN_400);
    view->PlayList(list, nullptr);
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"Polyline(0,400 200,400 200,201)"}));
}

TEST_F(PlayerTest, PolylineOnOnePixelIsOneDot)
{
    Fit(PLOT_1000, SCREEN_400);
    const DynArray<int> list = ListBuilder().Pen(1).Line({{500, 500}, {501, 500}, {500, 501}}).Build();
    globalSettings.thinLines = 1;
    view->PlayList(list, nullptr);
    // trunc(-200 + 0.5) + 400 is 201.
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"SetPixelV(200, 201, #00FFFF)"}));

    // A wide pen doubles the one point.
    dc->calls.clear();
    globalSettings.thinLines = 0;
    Fit(PLOT_1000, SCREEN_400);
    view->PlayList(list, nullptr);
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"Polyline(200,201 200,201)"}));
    EXPECT_GT(view->penPixels, 1);

    RasterImage image = BlackImage(401, 401);
    Fit(PLOT_1000, PlotScreenRect{0, 400, 0, 400});
    globalSettings.thinLines = 1;
    view->PlayList(list, &image);
    const std::vector<IntPoint> lit = LitPixels(image);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].x, 200);
    EXPECT_EQ(lit[0].y, 200);
}

TEST_F(PlayerTest, DotsThinAndWide)
{
    Fit(PLOT_1000, SCREEN_400);
    const DynArray<int> list = ListBuilder().Pen(1).Dots({{0, 0}, {1000, 1000}}).Build();
    globalSettings.thinLines = 1;
    view->PlayList(list, nullptr);
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"SetPixelV(0, 400, #00FFFF)", "SetPixelV(400, 1, #00FFFF)"}));

    dc->calls.clear();
    globalSettings.thinLines = 0;
    Fit(PLOT_1000, SCREEN_400);
    view->PlayList(list, nullptr);
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"Polyline(0,400 0,400)", "Polyline(400,1 400,1)"}));
}

// A segment far past the target is cut to the screen square before rounding,
// so it keeps its slope: y = x / 2 on the device and in an image. Dots off
// the square are skipped.
TEST_F(PlayerTest, FarSegmentKeepsItsSlope)
{
    globalSettings.thinLines = 1;
    const Box2i extents{0, 1000, 0, 1000};
    const DynArray<int> list =
        ListBuilder().Pen(1).Line({{0, 0}, {1000000, 500000}}).Dots({{1000000, 500000}}).Build();

    Fit(extents, PlotScreenRect{0, 100, 100, 0});
    view->PlayList(list, nullptr);
    EXPECT_EQ(Drawing(), (std::vector<std::string>{"Polyline(0,100 100,50)", "SetPixelV(16000, -7900, #00FFFF)"}));
    int onLine = 0;
    for (int x = 0; x <= 100; ++x) {
        for (int y = 0; y <= 100; ++y) {
            if (dc->Surface()->Get(x, y) == 0)
                continue;
            EXPECT_LE(std::abs((100 - y) - x / 2.0), 1.0) << x << "," << y;
            ++onLine;
        }
    }
    EXPECT_GE(onLine, 95);

    RasterImage image = BlackImage(101, 101);
    Fit(extents, PlotScreenRect{0, 100, 0, 100});
    view->PlayList(list, &image);
    const std::vector<IntPoint> lit = LitPixels(image);
    EXPECT_GE(lit.size(), 95u);
    for (const IntPoint& p : lit)
        EXPECT_LE(std::abs(p.y - p.x / 2.0), 1.0) << p.x << "," << p.y;
}

// The pen it made is deleted and the context's own pen put back.
TEST_F(PlayerTest, DrawPutsTheContextPenBack)
{
    Load("IN;SP1;PA0,0;PD1000,1000;SP2;PD0,1000;");
    GdiPen* own = dc->pen;
    EXPECT_TRUE(view->Draw(ZafRegion{0, 0, 400, 400}, ZafRegion{0, 0, 400, 400}));
    EXPECT_EQ(Calls("Polyline").size(), 2u);
    EXPECT_EQ(dc->pen, own);
}

TEST_F(PlayerTest, DrawNeedsADirtyViewAPageAndATarget)
{
    Load("IN;SP1;PA0,0;PD1000,1000;");
    view->ClearDirty();
    view->Draw(ZafRegion{0, 0, 400, 400}, ZafRegion{0, 0, 400, 400});
    EXPECT_TRUE(dc->calls.empty());
    view->MarkDirty();
    view->Draw(ZafRegion{100, 0, 100, 400}, ZafRegion{0, 0, 400, 400});
    view->Draw(ZafRegion{0, 7, 400, 7}, ZafRegion{0, 0, 400, 400});
    EXPECT_TRUE(dc->calls.empty());
    // A clip away from the page: nothing either.
    view->Draw(ZafRegion{0, 0, 400, 400}, ZafRegion{1000, 1000, 1100, 1100});
    EXPECT_TRUE(dc->calls.empty());
}

// A record outside the clip rectangle is not drawn when the page reaches out
// of it.
TEST_F(PlayerTest, RecordsOutsideTheClipAreSkipped)
{
    globalSettings.thinLines = 1;
    Load("IN;SP1;PA0,0;PD1000,0;PU0,1000;PD1000,1000;");
    view->Draw(ZafRegion{0, 0, 400, 400}, ZafRegion{0, 300, 400, 400});
    EXPECT_EQ(view->clipRecords, 1);
    // The page box has the pen's 6 units round it: the lower line is at 399.
    EXPECT_EQ(Calls("Polyline"), (std::vector<std::string>{"Polyline(2,399 398,399)"}));
}

class MarkupTest : public PlayerTest {
protected:
    // A diagonal drawn with pen 1 and a markup line with pen 1 across the top.
    void LoadWithMarkup()
    {
        globalSettings.thinLines = 1;
        Load("IN;SP1;PA0,0;PD1000,1000;");
        loaded.Page()->markup = ListBuilder().Pen(1).Line({{0, 1000}, {1000, 1000}}).Build();
    }
    // The page box has the pen's 6 units round it: the diagonal runs from
    // (2, 399) to (398, 3).
    std::vector<std::string> DrawAll()
    {
        view->Draw(ZafRegion{0, 0, 400, 400}, ZafRegion{0, 0, 400, 400});
        return Calls("Polyline");
    }
};

TEST_F(MarkupTest, AllPensOffDrawsOnlyTheMarkup)
{
    LoadWithMarkup();
    globalSettings.hpglPenEnabled.fill(0);
    globalSettings.hpgl2PenEnabled.fill(0);
    EXPECT_EQ(DrawAll(), (std::vector<std::string>{"Polyline(2,3 398,3)"}));
    EXPECT_EQ(globalSettings.hpgl2PenEnabled[0], 0);
}

TEST_F(MarkupTest, HiddenMarkupIsNotDrawn)
{
    LoadWithMarkup();
    view->hideMarkup = 1;
    EXPECT_EQ(DrawAll(), (std::vector<std::string>{"Polyline(2,399 398,3)"}));
}

// A view whose walks fail as the test asks, after noting pen 1's entry.
class FailingView : public PlotView {
public:
    void PlayList(const DynArray<int>& list, RasterImage* image) override
    {
        pen1DuringWalk.push_back(globalSettings.hpgl2PenEnabled[0]);
        if (failures > 0) {
            --failures;
            throw std::runtime_error("walk failed");
        }
        PlotView::PlayList(list, image);
    }
    int failures = 0;
    std::vector<int> pen1DuringWalk;
};

TEST_F(MarkupTest, PenOneIsOnForTheMarkupAndPutBackAfterAFailure)
{
    LoadWithMarkup();
    auto failing = std::make_unique<FailingView>();
    FailingView* walks = failing.get();
    Attach(std::move(failing));
    view->reader = loaded.reader.get();
    view->extents = loaded.Page()->box;
    globalSettings.hpgl2PenEnabled[0] = 0;

    // The drawing fails: the markup is still drawn.
    walks->failures = 1;
    EXPECT_EQ(DrawAll(), (std::vector<std::string>{"Polyline(2,3 398,3)"}));
    EXPECT_EQ(walks->pen1DuringWalk, (std::vector<int>{0, 1}));
    EXPECT_EQ(globalSettings.hpgl2PenEnabled[0], 0);

    // The markup fails: nothing passes out, pen 1 is put back.
    dc->calls.clear();
    walks->failures = 2;
    EXPECT_NO_THROW(DrawAll());
    EXPECT_EQ(globalSettings.hpgl2PenEnabled[0], 0);
    EXPECT_TRUE(Calls("Polyline").empty());
}

}  // namespace
