// The plot rasteriser: where a page lands in the image, the background and
// the pens by colour mode, the markup layer and pen 1, sizes it refuses, the
// size dialog outside command-line mode, the view state it puts back, its
// progress to a document and to the reader, and the list-form XPM output.

#include "harness/TestSupport.h"
#include "plot/PlotDocument.h"
#include "plot/PlotPage.h"
#include "plot/PlotViewTestSupport.h"
#include "platform/ZafDialogWindow.h"
#include "platform/ZafEvents.h"
#include "raster/MarkupLayer.h"
#include "raster/RasterWriter.h"
#include "raster/XpmWriter.h"
#include "shell/RasterImage.h"
#include "shell/RasterSize.h"
#include "shell/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using plotviewtest::LoadedView;
using plotviewtest::ViewOf;

// A frame round the box (0, 1000, 0, 500).
const std::string FRAME = "BP;SP1;PA0,0;PD1000,0,1000,500,0,500,0,0;PU;";
// The frame with a markup line across its middle, drawn with pen 1.
const std::string FRAME_MARKUP = FRAME + "MG\" Vantoric markup SP1;PA250,250;PD750,250;PU;\";";

constexpr RgbColor GREY{127, 127, 127};
constexpr RgbColor BLACK{0, 0, 0};

RgbColor At(const RasterImage& image, int x, int y)
{
    return image.pixels[static_cast<size_t>(y) * image.width + x];
}

uint8_t MarkAt(const RasterImage& image, int x, int y)
{
    return image.markup[static_cast<size_t>(y) * image.width + x];
}

std::string BoxText(const Box2i& b)
{
    return std::to_string(b.xmin) + "," + std::to_string(b.xmax) + "," + std::to_string(b.ymin) + "," +
           std::to_string(b.ymax);
}

std::string Text(RgbColor c)
{
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

class PlotRasterizerTest : public harness::ShownMessagesTest {
protected:
    void SetUp() override
    {
        ShownMessagesTest::SetUp();
        // One-pixel pens: at 0.64 pixels a unit a 0.35 mm pen is 9 pixels wide.
        globalSettings.thinLines = 1;
        ZafMouse::SetImage(ZAF_MOUSE_POINTER);
    }
    // The view's page box as its extents, like the unit tests of the fitting.
    static LoadedView Loaded(const std::string& hpgl, const Box2i& extents = Box2i{0, 1000, 0, 500})
    {
        LoadedView loaded = ViewOf(hpgl);
        loaded.view->extents = extents;
        return loaded;
    }
};

TEST_F(PlotRasterizerTest, PageBoxLandsOnRows80To399)
{
    LoadedView loaded = Loaded(FRAME);
    RasterImage image;
    ASSERT_TRUE(loaded.view->Rasterize(image));
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(image.markup, nullptr);
    // The lower edge of the box is row 399, its upper edge row 80, the sides
    // the first and last columns; the rest keeps the background.
    for (int x : {0, 1, 320, 638, 639}) {
        EXPECT_EQ(Text(At(image, x, 399)), Text(BLACK)) << x;
        EXPECT_EQ(Text(At(image, x, 80)), Text(BLACK)) << x;
        EXPECT_EQ(Text(At(image, x, 79)), Text(GREY)) << x;
        EXPECT_EQ(Text(At(image, x, 400)), Text(GREY)) << x;
    }
    for (int y : {81, 240, 398}) {
        EXPECT_EQ(Text(At(image, 0, y)), Text(BLACK)) << y;
        EXPECT_EQ(Text(At(image, 639, y)), Text(BLACK)) << y;
        EXPECT_EQ(Text(At(image, 1, y)), Text(GREY)) << y;
    }
    EXPECT_EQ(Text(At(image, 320, 240)), Text(GREY));
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
    EXPECT_EQ(Shown(), "");
}

TEST_F(PlotRasterizerTest, MonochromeWritesWhiteOnBlack)
{
    // The grey background's Luminance is 126: monochrome stores it black,
    // and the pens are drawn white.
    harness::SettingScope<ColorMode> mono(&GlobalSettings::colorMode, COLOR_MODE_MONOCHROME);
    LoadedView loaded = Loaded(FRAME);
    RasterImage image;
    ASSERT_TRUE(loaded.view->Rasterize(image));
    const auto stored = [&](int x, int y) {
        return Text(WriterPixel(image, static_cast<size_t>(y) * image.width + x, COLOR_MODE_MONOCHROME));
    };
    EXPECT_EQ(stored(320, 240), "0,0,0");
    EXPECT_EQ(stored(320, 399), "255,255,255");
    EXPECT_EQ(stored(0, 200), "255,255,255");
}

TEST_F(PlotRasterizerTest, MarkupGoesIntoTheLayerWithPenOne)
{
    struct Case {
        const char* name;
        bool penOneOff;     // pen 1 disabled in both tables
        RgbColor frame;     // the drawing's colour on the frame's lower edge
    };
    const std::vector<Case> cases = {
        {"pen 1 enabled", false, BLACK},
        {"pen 1 disabled: background only, the markup still drawn", true, GREY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globalSettings = GlobalSettings();
        globalSettings.commandLineMode = 1;
        globalSettings.thinLines = 1;
        if (c.penOneOff) {
            globalSettings.hpglPenEnabled[0] = 0;
            globalSettings.hpgl2PenEnabled[0] = 0;
        }
        LoadedView loaded = Loaded(FRAME_MARKUP);
        ASSERT_TRUE(HasRecords(loaded.Page()->markup));
        RasterImage image;
        ASSERT_TRUE(loaded.view->Rasterize(image));
        ASSERT_NE(image.markup, nullptr);
        EXPECT_FALSE(image.drawIntoMarkup);
        EXPECT_EQ(globalSettings.hpgl2PenEnabled[0], c.penOneOff ? 0 : 1);

        // The markup line is plot y 250: row 479 - (80 + 160) = 239, columns 160 to 479.
        size_t marked = 0;
        for (size_t i = 0; i < image.PixelCount(); ++i) {
            const uint8_t m = image.markup[i];
            if (m == NO_MARKUP)
                continue;
            ++marked;
            EXPECT_EQ(m, 0) << i;  // pen 1 is black: key 0
            EXPECT_EQ(static_cast<int>(i / image.width), 239) << i;
        }
        EXPECT_EQ(marked, 320u);
        EXPECT_EQ(MarkAt(image, 160, 239), 0);
        EXPECT_EQ(MarkAt(image, 479, 239), 0);
        EXPECT_EQ(MarkAt(image, 480, 239), NO_MARKUP);
        // The pixels under the markup are the drawing's.
        EXPECT_EQ(Text(At(image, 320, 239)), Text(GREY));
        EXPECT_EQ(Text(At(image, 320, 399)), Text(c.frame));
    }
}

TEST_F(PlotRasterizerTest, HiddenMarkupMakesNoLayer)
{
    LoadedView loaded = Loaded(FRAME_MARKUP);
    loaded.view->hideMarkup = 1;
    RasterImage image;
    ASSERT_TRUE(loaded.view->Rasterize(image));
    EXPECT_EQ(image.markup, nullptr);
}

TEST_F(PlotRasterizerTest, RefusedSizes)
{
    struct Case {
        const char* name;
        int width;
        int height;
        uint64_t cap;  // a memory limit on image blocks, 0 for none
    };
    const std::vector<Case> cases = {
        {"no width", 0, 480, 0},
        {"negative height", 5, -5, 0},
        {"beyond the pixel count", 100000, 100000, 0},
        {"pixels beyond the memory there is", 640, 480, 1000},
    };
    harness::Sandbox box;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globalSettings.outputWidth = c.width;
        globalSettings.outputHeight = c.height;
        LoadedView loaded = Loaded(FRAME_MARKUP);
        PlotView& view = *loaded.view;
        const Box2i extents = view.extents;
        const Box2i clipBox = view.clipBox;
        ZafMouse::SetImage(ZAF_MOUSE_WAIT);
        {
            PixelAllocationCap cap(c.cap > 0 ? c.cap : UINT64_MAX);
            RasterImage image;
            EXPECT_FALSE(view.Rasterize(image));
            EXPECT_EQ(Shown(), "Not enough memory!\n");
            EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
            EXPECT_EQ(BoxText(view.extents), BoxText(extents));
            EXPECT_EQ(BoxText(view.clipBox), BoxText(clipBox));
            view.WritePng(box.Path("o.png").string());
            EXPECT_EQ(Shown(), "Not enough memory!\n");
        }
        EXPECT_FALSE(box.Exists("o.png"));
    }
}

TEST_F(PlotRasterizerTest, WithoutDrawingNothingIsRasterised)
{
    // A clip window beside the page, and a view never marked dirty.
    LoadedView beside = Loaded(FRAME);
    beside.view->clipBox = Box2i{2000, 3000, 2000, 3000};
    RasterImage image;
    EXPECT_FALSE(beside.view->Rasterize(image));
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    EXPECT_EQ(image.pixels, nullptr);

    ResetErrorShown();
    LoadedView clean = Loaded(FRAME);
    clean.view->ClearDirty();
    EXPECT_FALSE(clean.view->Rasterize(image));
    EXPECT_EQ(Shown(), "No drawing to export.\n");
}

TEST_F(PlotRasterizerTest, UnconfirmedSizeDialogWritesNothing)
{
    harness::Sandbox box;
    LoadedView loaded = Loaded(FRAME);
    const int runs = ZafDialogWindow::RunCount();
    // On the command line no dialog is made.
    RasterImage image;
    ASSERT_TRUE(loaded.view->Rasterize(image));
    EXPECT_EQ(ZafDialogWindow::RunCount(), runs);

    globalSettings.commandLineMode = 0;
    loaded.view->WritePng(box.Path("o.png").string());
    loaded.view->WriteBmp(box.Path("o.bmp").string());
    EXPECT_EQ(ZafDialogWindow::RunCount(), runs + 2);
    EXPECT_FALSE(box.Exists("o.png"));
    EXPECT_FALSE(box.Exists("o.bmp"));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
}

TEST_F(PlotRasterizerTest, ViewStateIsPutBack)
{
    LoadedView loaded = Loaded(FRAME, Box2i{100, 600, 50, 450});
    PlotView& view = *loaded.view;
    view.clipBox = Box2i{-10, 900, -20, 480};
    view.windowBox = Box2i{1, 2, 3, 4};
    view.screenRect = PlotScreenRect{5, 400, 300, 10};
    view.screenScaleX = 0.25;
    view.screenScaleY = -0.5;
    RasterImage image;
    ASSERT_TRUE(view.Rasterize(image));
    EXPECT_EQ(BoxText(view.extents), "100,600,50,450");
    EXPECT_EQ(BoxText(view.clipBox), "-10,900,-20,480");
    EXPECT_EQ(BoxText(view.windowBox), "1,2,3,4");
    EXPECT_EQ(view.screenRect.left, 5);
    EXPECT_EQ(view.screenRect.right, 400);
    EXPECT_EQ(view.screenRect.bottom, 300);
    EXPECT_EQ(view.screenRect.top, 10);
    EXPECT_EQ(view.screenScaleX, 0.25);
    EXPECT_EQ(view.screenScaleY, -0.5);
    // The kept extents were drawn, not the page: its left side is off the image.
    EXPECT_EQ(Text(At(image, 0, 240)), Text(GREY));
}

// A document that records the status hook.
class RecordingPlotDocument : public PlotDocument {
public:
    RecordingPlotDocument() : PlotDocument(nullptr) {}
    void ShowWriteStatus(const char* text, int kind) override
    {
        calls.push_back((text ? "\"" + std::string(text) + "\"" : std::string("null")) + " " + std::to_string(kind));
    }
    void ShowWriteStatus(int percent, int kind) override
    {
        calls.push_back(std::to_string(percent) + " " + std::to_string(kind));
    }
    std::vector<std::string> calls;
};

// Pen 1 draws, disabled pen 2 is skipped, pen 1 again: records at words 0
// (pen 1), 2, 11 (pen 2), 13, 22 (pen 1), 24 and the end at 33 of 34.
const std::string SKIPPING = "BP;SP1;PA0,0;PD1000,0;PU;SP2;PD1000,500;PU;SP1;PD0,500;PU;";

TEST_F(PlotRasterizerTest, ProgressToTheDocument)
{
    globalSettings.hpgl2PenEnabled[1] = 0;
    LoadedView loaded = Loaded(SKIPPING);
    ASSERT_EQ(loaded.Page()->words.Count(), 34);
    RecordingPlotDocument document;
    loaded.view->document = &document;
    RasterImage image;
    ASSERT_TRUE(loaded.view->Rasterize(image));
    loaded.view->document = nullptr;
    // Only words read in drawing mode report, each with the words read so
    // far: the first polyline (3 of 34), the disabled selection (12), the
    // last polyline (25) and the end (34); not the first selection, read
    // while searching, nor pen 2's polyline and the selection after it.
    EXPECT_EQ(document.calls, (std::vector<std::string>{"null 1", "8 0", "35 0", "73 0", "100 0",
                                                        "\"Markup processing...\" 1", "\"\" 1"}));
}

// A page packed while it was built reports its progress by its records as
// they unpack: a percent at a time, not a packed run at a time.
TEST_F(PlotRasterizerTest, ProgressOfAPackedPageMovesRecordByRecord)
{
    std::string input = "IN;SP1;";
    for (int i = 0; i < 30000; ++i)
        input += "PA" + std::to_string(i % 300 * 10) + "," + std::to_string(i / 300 * 10) + ";PD" +
                 std::to_string(i % 300 * 10 + 7) + "," + std::to_string(i / 300 * 10 + 3) + ";PU;";
    LoadedView loaded = Loaded(input);
    ASSERT_GT(loaded.Page()->packedWordsSaved, 0);
    RecordingPlotDocument document;
    loaded.view->document = &document;
    RasterImage image;
    ASSERT_TRUE(loaded.view->Rasterize(image));
    loaded.view->document = nullptr;
    std::vector<int> percents;
    for (const std::string& call : document.calls)
        if (call.size() > 2 && call.compare(call.size() - 2, 2, " 0") == 0)
            percents.push_back(std::stoi(call));
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    for (size_t i = 1; i < percents.size(); ++i)
        ASSERT_LE(percents[i] - percents[i - 1], 1) << i;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

class RecordingStatusWindow : public ZafStatusWindow {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    void Redraw() override {}
    std::vector<std::string> texts;
};

TEST_F(PlotRasterizerTest, ProgressToTheReaderEndsAt100)
{
    int64_t now = 0;
    // Every report comes a second after the one before: none is held back.
    SetProgressClock([&] { return now += 1000; });
    LoadedView loaded = Loaded(FRAME);
    RecordingStatusWindow status;
    loaded.reader->statusWindow = &status;
    RasterImage image;
    const bool drawn = loaded.view->Rasterize(image);
    loaded.reader->statusWindow = nullptr;
    SetProgressClock({});
    ASSERT_TRUE(drawn);
    ASSERT_GE(status.texts.size(), 4u);
    EXPECT_EQ(status.texts.front(), "Reading file... 0%");
    const std::vector<std::string> tail(status.texts.end() - 3, status.texts.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Reading file... 100%", "Markup processing...", ""}));
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
}

TEST_F(PlotRasterizerTest, XpmListFormIsTheRasterWritersListForm)
{
    harness::Sandbox box;
    LoadedView loaded = Loaded(FRAME_MARKUP);
    loaded.view->WriteXpmList(box.Path("list.xpm").string());
    loaded.view->WriteXpm(box.Path("c.xpm").string());
    EXPECT_EQ(Shown(), "");

    RasterImage image;
    ASSERT_TRUE(loaded.view->Rasterize(image));
    WriteXpm(image, box.Path("direct.xpm").string(), globalSettings.colorMode, XPM_FORM_LIST);
    ASSERT_TRUE(box.Exists("list.xpm"));
    EXPECT_EQ(box.Read("list.xpm"), box.Read("direct.xpm"));
    EXPECT_NE(box.Read("list.xpm"), box.Read("c.xpm"));
}

}  // namespace
