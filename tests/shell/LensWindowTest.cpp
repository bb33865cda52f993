// Lens windows of the raster and plot documents: where a lens opens and what
// region it leaves for the next, its keyboard scrolling, and how it follows
// the band on the main view and marks its own scrolling there.
#include "harness/Harness.h"
#include "platform/ZafEvents.h"
#include "plot/HpglReader.h"
#include "plot/PlotDocument.h"
#include "plot/PlotLensWindow.h"
#include "plot/PlotView.h"
#include "raster/ImageView.h"
#include "raster/RasterDocument.h"
#include "raster/RasterLensWindow.h"
#include "shell/BufferedCanvas.h"
#include "shell/GlobalSettings.h"
#include "shell/HostWindow.h"
#include "shell/LensWindow.h"
#include "shell/ValueRestorer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr uint64_t KEY_PAGE_UP = 33;
constexpr uint64_t KEY_PAGE_DOWN = 34;
constexpr uint64_t KEY_LEFT = 37;
constexpr uint64_t KEY_UP = 38;
constexpr uint64_t KEY_RIGHT = 39;
constexpr uint64_t KEY_DOWN = 40;

// A document of the kind in a host window that the window manager shows, as
// an interactive run would show it.
template <class Document>
struct ShownDocument {
    ShownDocument()
    {
        auto made = std::make_unique<Document>(&host);
        document = made.get();
        host.document = host.Add(std::move(made));
        document->CreateView();
        ZafWindowManager::Add(&host);
    }
    ~ShownDocument() { ZafWindowManager::Subtract(&host); }
    ShownDocument(const ShownDocument&) = delete;
    ShownDocument& operator=(const ShownDocument&) = delete;

    HostWindow host;
    Document* document = nullptr;
};

class LensWindowTest : public ::testing::Test {
protected:
    void SetUp() override { globalSettings.lensWindowRegion = LensWindowRegion{}; }

    static int Press(LensWindow& lens, uint64_t key) { return lens.Event(ZafNativeEvent(WM_KEYDOWN, key)); }

    // The main raster view at one image pixel per canvas pixel: the canvas
    // of a 640 x 480 document is 621 x 461, so canvas x and y are image x + 299
    // and image y + 225 for the 23 x 11 test image.
    static void OpenRaster(ShownDocument<RasterDocument>& shown)
    {
        shown.document->Open(harness::SourcePath("tests/data/raster/t.png"), FILE_TYPE_PNG);
        ImageView* view = shown.document->View();
        ASSERT_NE(view->reader, nullptr);
        // The image canvas paints only when asked: the paint sets the map.
        const ZafRegion area = view->canvas->CanvasArea();
        view->Draw(area, area);
        ASSERT_EQ(view->scaleX, 1.0);
    }

    static void SetBand(SelectionView& view, const Box2i& band)
    {
        view.band = band;
        view.bandPresent = true;
        view.ComputeHandles();
    }

    // Over the image cells 11..51 and 5..45.
    static constexpr Box2i RASTER_BAND{310, 350, 230, 270};

    // The raster document opened, its band set and a lens made on it.
    struct RasterScene {
        RasterScene()
        {
            OpenRaster(shown);
            main = shown.document->View();
            SetBand(*main, RASTER_BAND);
            lens = static_cast<RasterLensWindow*>(shown.document->CreateLensWindow());
            inner = lens ? lens->Inner() : nullptr;
        }
        ShownDocument<RasterDocument> shown;
        ImageView* main = nullptr;
        RasterLensWindow* lens = nullptr;
        ImageView* inner = nullptr;
    };

    harness::Sandbox box_;
    ValueRestorer<LensWindowRegion> region_{globalSettings.lensWindowRegion};
};

void ExpectBand(const Box2i& band, const Box2i& expected, int slack)
{
    EXPECT_LE(std::abs(band.xmin - expected.xmin), slack) << band.xmin;
    EXPECT_LE(std::abs(band.xmax - expected.xmax), slack) << band.xmax;
    EXPECT_LE(std::abs(band.ymin - expected.ymin), slack) << band.ymin;
    EXPECT_LE(std::abs(band.ymax - expected.ymax), slack) << band.ymax;
}

bool SameBand(const Box2i& a, const Box2i& b)
{
    return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

TEST_F(LensWindowTest, HostHoldsTheLensAndTheDocumentPointsAtIt)
{
    ShownDocument<PlotDocument> shown;
    ZafWindow* lens = shown.document->CreateLensWindow();
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(shown.host.lensWindow.get(), lens);
    EXPECT_EQ(shown.document->lensWindow, lens);
    EXPECT_TRUE(ZafWindowManager::Contains(lens));
    EXPECT_EQ(lens->Title(), "Lens window");
    EXPECT_TRUE(lens->Region() == ZafRegionOf(10, 10, 300, 300));
    auto* plotLens = dynamic_cast<PlotLensWindow*>(lens);
    ASSERT_NE(plotLens, nullptr);
    // The inner view has no document and reads the document's reader.
    EXPECT_EQ(plotLens->Inner()->document, nullptr);
    EXPECT_EQ(plotLens->Inner()->reader, &shown.document->Hpgl());

    // A second lens replaces the first: one lens a document.
    ZafWindow* second = shown.document->CreateLensWindow();
    EXPECT_EQ(shown.host.lensWindow.get(), second);
    EXPECT_EQ(shown.document->lensWindow, second);
    EXPECT_TRUE(ZafWindowManager::Contains(second));

    DeleteLensWindow(*shown.document);
    EXPECT_EQ(shown.host.lensWindow, nullptr);
    EXPECT_EQ(shown.document->lensWindow, nullptr);
    EXPECT_FALSE(ZafWindowManager::Contains(second));
}

TEST_F(LensWindowTest, WithoutAHostNoLensIsMade)
{
    ZafWindow notAHost(0, 0, 640, 480);
    RasterDocument raster(&notAHost);
    raster.CreateView();
    PlotDocument plot(nullptr);
    plot.CreateView();
    EXPECT_EQ(raster.CreateLensWindow(), nullptr);
    EXPECT_EQ(raster.lensWindow, nullptr);
    EXPECT_EQ(plot.CreateLensWindow(), nullptr);
    EXPECT_EQ(plot.lensWindow, nullptr);
}

TEST_F(LensWindowTest, NextLensOpensWhereTheLastClosed)
{
    struct Case {
        const char* name;
        void (*change)(ZafWindow&);
    };
    const Case cases[] = {
        {"moved", [](ZafWindow& lens) { lens.SetRegion(ZafRegionOf(50, 60, 200, 150)); }},
        {"moved, then maximised",
         [](ZafWindow& lens) {
             lens.SetRegion(ZafRegionOf(50, 60, 200, 150));
             lens.Maximize(ZafRegionOf(0, 0, 1024, 768));
         }},
        {"moved, then minimised",
         [](ZafWindow& lens) {
             lens.SetRegion(ZafRegionOf(50, 60, 200, 150));
             lens.Minimize();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globalSettings.lensWindowRegion = LensWindowRegion{};
        ShownDocument<PlotDocument> shown;
        ZafWindow* lens = shown.document->CreateLensWindow();
        ASSERT_NE(lens, nullptr);
        c.change(*lens);
        DeleteLensWindow(*shown.document);
        const LensWindowRegion& kept = globalSettings.lensWindowRegion;
        EXPECT_EQ(kept.left, 50);
        EXPECT_EQ(kept.top, 60);
        EXPECT_EQ(kept.right, 249);
        EXPECT_EQ(kept.bottom, 209);
        ZafWindow* next = shown.document->CreateLensWindow();
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(next->Region() == ZafRegionOf(50, 60, 200, 150));
    }
}

TEST_F(LensWindowTest, ReplacingTheDocumentDeletesItsLens)
{
    ShownDocument<RasterDocument> shown;
    OpenRaster(shown);
    const ZafWindow* lens = shown.document->CreateLensWindow();
    ASSERT_NE(lens, nullptr);
    box_.Write("note.txt", "plain text\n");
    shown.host.OpenDocument(box_.Path("note.txt").string(), FILE_TYPE_NONE);
    EXPECT_NE(dynamic_cast<RasterDocument*>(shown.host.document), shown.document);
    EXPECT_EQ(shown.host.lensWindow, nullptr);
    EXPECT_FALSE(ZafWindowManager::Contains(lens));
}

TEST_F(LensWindowTest, RasterLensTellsItsZoomAndComesBackToTheBand)
{
    // A lens whose canvas is 100 x 100 pixels over a band of 40 x 40 image
    // cells zooms 2.5 times.
    globalSettings.lensWindowRegion = LensWindowRegion{10, 10, 128, 128};
    const RasterScene s;
    ASSERT_NE(s.lens, nullptr);
    ASSERT_EQ(s.inner->canvas->CanvasArea().Width(), 100);
    EXPECT_EQ(s.lens->Title(), "Lens window (Zoom 250%)");
    EXPECT_EQ(s.inner->document, nullptr);
    EXPECT_EQ(s.inner->reader, s.main->reader);
    // The band's cells, each bound plus 1.
    EXPECT_EQ(s.inner->ix0, 12.0);
    EXPECT_EQ(s.inner->ix1, 52.0);
    EXPECT_EQ(s.inner->iy0, 6.0);
    EXPECT_EQ(s.inner->iy1, 46.0);

    // Update then mark: the band stays where it was, however often.
    for (int round = 0; round < 3; ++round) {
        s.lens->UpdateFromMainView();
        s.lens->ShowOnMainView();
    }
    EXPECT_TRUE(SameBand(s.main->band, RASTER_BAND));
    EXPECT_TRUE(s.main->bandPresent);

    // The main view's rotation goes with the update.
    s.main->rotation = 90;
    s.lens->UpdateFromMainView();
    EXPECT_EQ(s.inner->rotation, 90);
}

TEST_F(LensWindowTest, RasterLensMarksItsScrollingOnTheMainView)
{
    const RasterScene s;
    ASSERT_NE(s.lens, nullptr);

    // The image view scrolls nothing itself: stand-ins for the bars'
    // callbacks move the inner view 10 cells a step.
    int calls = 0;
    s.lens->savedVerticalCallback = [&](ZafWindowObject&, const ZafEventStruct& event, int) {
        ++calls;
        const double by = event.scrollCode == ZAF_SCROLL_LINE_BACK || event.scrollCode == ZAF_SCROLL_PAGE_BACK ? -10 : 10;
        s.inner->iy0 += by;
        s.inner->iy1 += by;
        return 0;
    };
    s.lens->savedHorizontalCallback = [&](ZafWindowObject&, const ZafEventStruct& event, int) {
        ++calls;
        const double by = event.scrollCode == ZAF_SCROLL_LINE_BACK ? -10 : 10;
        s.inner->ix0 += by;
        s.inner->ix1 += by;
        return 0;
    };

    // Disabled bars: the keys go to the kit and move nothing.
    EXPECT_EQ(Press(*s.lens, KEY_DOWN), ZAF_E_NATIVE);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(SameBand(s.main->band, RASTER_BAND));

    for (ZafScrollBar* bar : {s.inner->verticalBar, s.inner->horizontalBar}) {
        bar->SetEnabled(true);
        ZafScrollData data = bar->ScrollData();
        data.current = 500;
        bar->SetScrollData(data);
    }
    struct Step {
        uint64_t key;
        Box2i band;
    };
    const Step steps[] = {
        {KEY_DOWN, {310, 350, 240, 280}},  {KEY_PAGE_DOWN, {310, 350, 250, 290}},
        {KEY_RIGHT, {320, 360, 250, 290}}, {KEY_UP, {320, 360, 240, 280}},
        {KEY_LEFT, {310, 350, 240, 280}},  {KEY_PAGE_UP, {310, 350, 230, 270}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        Press(*s.lens, step.key);
        EXPECT_TRUE(SameBand(s.main->band, step.band))
            << s.main->band.xmin << " " << s.main->band.xmax << " " << s.main->band.ymin << " " << s.main->band.ymax;
    }
    EXPECT_EQ(calls, 6);
}

TEST_F(LensWindowTest, KeyAtTheLimitDoesNothing)
{
    const RasterScene s;
    ASSERT_NE(s.lens, nullptr);
    int calls = 0;
    auto count = [&](ZafWindowObject&, const ZafEventStruct&, int) {
        ++calls;
        s.inner->iy0 += 10;
        s.inner->ix0 += 10;
        return 0;
    };
    s.lens->savedVerticalCallback = count;
    s.lens->savedHorizontalCallback = count;

    struct Case {
        uint64_t key;
        bool atMaximum;  // else at the minimum
    };
    const Case cases[] = {{KEY_PAGE_DOWN, true}, {KEY_DOWN, true}, {KEY_RIGHT, true},
                          {KEY_PAGE_UP, false},  {KEY_UP, false},  {KEY_LEFT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (ZafScrollBar* bar : {s.inner->verticalBar, s.inner->horizontalBar}) {
            bar->SetEnabled(true);
            ZafScrollData data = bar->ScrollData();
            data.current = c.atMaximum ? data.maximum : data.minimum;
            bar->SetScrollData(data);
        }
        // Consumed without effect: no callback, the band stays.
        EXPECT_EQ(Press(*s.lens, c.key), ZAF_E_NATIVE);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(SameBand(s.main->band, RASTER_BAND));
    }
}

// A frame of 4000 x 3000 plotter units.
const char* const FRAME_PLOT = "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU;";
// A frame of 8000 x 2000 units: another page box.
const char* const WIDE_PLOT = "IN;SP1;PU0,0;PD8000,0,8000,2000,0,2000,0,0;PU;";

TEST_F(LensWindowTest, PlotLensFollowsTheBandAndMarksItsScrolling)
{
    box_.Write("frame.plt", FRAME_PLOT);
    ShownDocument<PlotDocument> shown;
    shown.document->Open(box_.Path("frame.plt").string(), FILE_TYPE_HPGL);
    PlotView* main = shown.document->View();
    ASSERT_NE(main->CurrentPage(), nullptr);
    main->Redraw();  // the paint fits the page into the canvas
    ASSERT_NE(main->screenScaleX, 0.0);
    const Box2i band{100, 300, 150, 250};
    SetBand(*main, band);
    auto* lens = static_cast<PlotLensWindow*>(shown.document->CreateLensWindow());
    ASSERT_NE(lens, nullptr);
    PlotView* inner = lens->Inner();

    // The inner view shows the part of the page under the band: its extents
    // are the band's pixels in plotter units, which map back onto the band.
    const double unitsPerPixel = 1.0 / main->screenScaleX;
    EXPECT_NEAR(inner->extents.xmax - inner->extents.xmin, 200 * unitsPerPixel, 2 * unitsPerPixel);
    EXPECT_NEAR(inner->extents.ymax - inner->extents.ymin, 100 * unitsPerPixel, 2 * unitsPerPixel);
    lens->ShowOnMainView();
    ExpectBand(main->band, band, 1);

    // The plot view scrolls nothing itself: a stand-in moves the inner view
    // 400 units to the right a step; the band follows by as many pixels.
    lens->savedHorizontalCallback = [&](ZafWindowObject&, const ZafEventStruct&, int) {
        inner->extents.xmin += 400;
        inner->extents.xmax += 400;
        return 0;
    };
    inner->horizontalBar->SetEnabled(true);
    Press(*lens, KEY_RIGHT);
    const int moved = static_cast<int>(400 * main->screenScaleX);
    ExpectBand(main->band, Box2i{band.xmin + moved, band.xmax + moved, band.ymin, band.ymax}, 2);
}

TEST_F(LensWindowTest, PlotLensShowsTheNewPageAfterAReload)
{
    box_.Write("frame.plt", FRAME_PLOT);
    box_.Write("wide.plt", WIDE_PLOT);
    ShownDocument<PlotDocument> shown;
    shown.document->Open(box_.Path("frame.plt").string(), FILE_TYPE_HPGL);
    PlotView* main = shown.document->View();
    main->Redraw();
    SetBand(*main, Box2i{100, 300, 150, 250});
    auto* lens = static_cast<PlotLensWindow*>(shown.document->CreateLensWindow());
    ASSERT_NE(lens, nullptr);

    shown.document->Open(box_.Path("wide.plt").string(), FILE_TYPE_HPGL);
    PlotPage* page = shown.document->Hpgl().currentPage;
    ASSERT_NE(page, nullptr);
    EXPECT_GT(page->box.xmax, 7000);
    // The page comes from the reader, never from a pointer of the lens's own.
    EXPECT_EQ(lens->Inner()->CurrentPage(), page);
    lens->Inner()->Redraw();
    main->Redraw();
    lens->UpdateFromMainView();
    EXPECT_GT(lens->Inner()->extents.xmax, lens->Inner()->extents.xmin);
}

TEST_F(LensWindowTest, LensWithoutABandOpensAndCloses)
{
    box_.Write("frame.plt", FRAME_PLOT);
    ShownDocument<PlotDocument> plot;
    plot.document->Open(box_.Path("frame.plt").string(), FILE_TYPE_HPGL);
    plot.document->View()->Redraw();
    ShownDocument<RasterDocument> raster;
    OpenRaster(raster);
    // Nothing is marked, so the lens shows a point of the document.
    for (GraphicDocument* document : {static_cast<GraphicDocument*>(plot.document),
                                      static_cast<GraphicDocument*>(raster.document)}) {
        auto* lens = static_cast<LensWindow*>(document->CreateLensWindow());
        ASSERT_NE(lens, nullptr);
        lens->innerView->Redraw();
        lens->ShowOnMainView();
        const Box2i& band = document->view->band;
        EXPECT_LE(band.xmin, band.xmax) << "the mark of a point is an ordered box";
        EXPECT_LE(band.ymin, band.ymax);
        DeleteLensWindow(*document);
        EXPECT_EQ(document->lensWindow, nullptr);
    }
}

TEST_F(LensWindowTest, FocusGoesToTheInnerView)
{
    ShownDocument<PlotDocument> shown;
    auto* lens = static_cast<LensWindow*>(shown.document->CreateLensWindow());
    ASSERT_NE(lens, nullptr);
    lens->SetFocus();
    EXPECT_EQ(ZafWindowManager::Focus(), lens->innerView);
}

}  // namespace
