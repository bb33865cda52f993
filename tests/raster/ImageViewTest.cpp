// The image view: fitting with the aspect ratio, the point mapping in the four
// rotations, drawing cells into a recording device context (colour modes,
// markup, partial paints, zoomed out), and exports.
#include "harness/TestSupport.h"
#include "raster/ImageView.h"
#include "raster/MarkupLayer.h"
#include "raster/RasterReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RasterFileTestSupport.h"

namespace {

using namespace rastertest;

uint32_t Rgb(RgbColor c)
{
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

// A view with its canvas drawing into a recording context, a reader holding
// the images the test adds, and fresh settings.
class ImageViewTest : public harness::CommandLineModeTest {
protected:
    void SetUp() override
    {
        CommandLineModeTest::SetUp();
        view.reader = &reader;
    }
    void TearDown() override
    {
        if (dc)
            DeleteDC(dc);
        CommandLineModeTest::TearDown();
    }

    RasterImage& Add(RasterImage image)
    {
        RasterImage* slot = reader.AppendImage();
        *slot = std::move(image);
        return *slot;
    }

    void Surface(int width, int height)
    {
        dc = CreateRecordingDC(width, height);
        view.canvas->deviceContext = dc;
    }

    // The whole image in the area, printed.
    bool Print(const ZafRegion& area)
    {
        const RasterImage& image = reader.images[view.currentImage];
        view.ix0 = 0;
        view.ix1 = image.width;
        view.iy0 = 0;
        view.iy1 = image.height;
        view.MarkDirty();
        view.printing = true;
        const bool drawn = view.Draw(area, area);
        view.printing = false;
        return drawn;
    }

    uint32_t At(int x, int y) const { return dc->Surface()->Get(x, y); }

    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& call : dc->calls)
            n += call.rfind(prefix, 0) == 0;
        return n;
    }

    RasterReader reader;
    ImageView view{true};
    HDC dc = nullptr;
};

TEST_F(ImageViewTest, StartsEmptyWithItsOwnCanvas)
{
    ImageView fresh(true);
    EXPECT_EQ(fresh.reader, nullptr);
    EXPECT_EQ(fresh.document, nullptr);
    EXPECT_EQ(fresh.rotation, 0);
    EXPECT_EQ(fresh.currentImage, 0);
    EXPECT_FALSE(fresh.markupHidden);
    EXPECT_FALSE(fresh.printing);
    EXPECT_FALSE(fresh.Dirty());
    ASSERT_NE(fresh.canvas, nullptr);
    EXPECT_NE(dynamic_cast<ImageCanvas*>(fresh.canvas), nullptr);
    EXPECT_EQ(fresh.canvas->owner, &fresh);
    EXPECT_EQ(ImageView(false).canvas, nullptr);

    // The canvas classifies events and forwards none: a press draws no band.
    fresh.MarkDirty();
    EXPECT_EQ(fresh.canvas->Event(ZafLogicalEvent(ZAF_L_BEGIN_SELECT, 5, 5)), ZAF_L_BEGIN_SELECT);
    EXPECT_FALSE(fresh.canvas->captured);
    fresh.MouseDown(ZafLogicalEvent(ZAF_L_BEGIN_SELECT, 5, 5));
    EXPECT_FALSE(fresh.bandPresent);
}

TEST_F(ImageViewTest, FitAspectKeepsTheImageShapeCentred)
{
    struct Case {
        double ix0, ix1, iy0, iy1;
        int rotation;
        Box2i canvas;
        Box2i fitted;
        double scaleX, scaleY;
    };
    const Case cases[] = {
        // 300 x 100 is wider than 100 x 50: 200 pixels wide, centred.
        {0, 100, 0, 50, 0, Box2i{0, 299, 0, 99}, Box2i{50, 249, 0, 99}, 2, 2},
        // Taller than the image: 50 rows, centred.
        {0, 100, 0, 50, 0, Box2i{0, 99, 0, 299}, Box2i{0, 99, 125, 174}, 1, 1},
        // Turned: the image's rows run along screen x.
        {0, 50, 0, 100, 90, Box2i{0, 299, 0, 99}, Box2i{50, 249, 0, 99}, 2, 2},
        {0, 50, 0, 100, 270, Box2i{0, 299, 0, 99}, Box2i{50, 249, 0, 99}, 2, 2},
        {0, 100, 0, 50, 180, Box2i{0, 299, 0, 99}, Box2i{50, 249, 0, 99}, 2, 2},
        // u = (99 - 100 / 2) / 2 = 24.5 rounds away from zero.
        {0, 2, 0, 1, 0, Box2i{0, 99, 0, 98}, Box2i{0, 99, 25, 73}, 50, 49},
        // Offsets and a shifted area.
        {-100, 200, -25, 75, 0, Box2i{10, 309, 20, 119}, Box2i{10, 309, 20, 119}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " canvas " << c.canvas.xmax << "x"
                                        << c.canvas.ymax);
        view.ix0 = c.ix0;
        view.ix1 = c.ix1;
        view.iy0 = c.iy0;
        view.iy1 = c.iy1;
        view.rotation = c.rotation;
        view.screenRect = c.canvas;
        view.FitAspect();
        EXPECT_EQ(view.screenRect.xmin, c.fitted.xmin);
        EXPECT_EQ(view.screenRect.xmax, c.fitted.xmax);
        EXPECT_EQ(view.screenRect.ymin, c.fitted.ymin);
        EXPECT_EQ(view.screenRect.ymax, c.fitted.ymax);
        EXPECT_DOUBLE_EQ(view.scaleX, c.scaleX);
        EXPECT_DOUBLE_EQ(view.scaleY, c.scaleY);
    }
}

TEST_F(ImageViewTest, PointMappingInEveryRotation)
{
    // A 4 x 3 image rectangle at 10 device pixels a cell from (50, 20).
    view.ix0 = 0;
    view.ix1 = 4;
    view.iy0 = 0;
    view.iy1 = 3;
    view.scaleX = 10;
    view.scaleY = 10;
    view.screenRect = Box2i{50, 89, 20, 49};
    struct Case {
        int rotation;
        IntPoint atOrigin;  // the image point that lands on (sx0, sy0)
    };
    const Case cases[] = {{0, {0, 0}}, {90, {4, 0}}, {180, {4, 3}}, {270, {0, 3}}, {45, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        view.rotation = c.rotation;
        const IntPoint origin = view.ImageToScreen(c.atOrigin.x, c.atOrigin.y);
        EXPECT_EQ(origin.x, 50);
        EXPECT_EQ(origin.y, 20);
        // Every cell corner goes there and back.
        for (int y = 0; y <= 3; ++y)
            for (int x = 0; x <= 4; ++x) {
                const IntPoint s = view.ImageToScreen(x, y);
                const IntPoint back = view.ScreenToImage(s.x, s.y);
                EXPECT_EQ(back.x, x);
                EXPECT_EQ(back.y, y);
            }
        // Rectangles come out ordered whatever the turn.
        Box2i screen;
        view.ImageToScreenRect(screen, Box2i{0, 4, 0, 3});
        const bool upright = c.rotation != 90 && c.rotation != 270;
        EXPECT_EQ(screen.xmin, 50);
        EXPECT_EQ(screen.ymin, 20);
        EXPECT_EQ(screen.xmax, upright ? 90 : 80);
        EXPECT_EQ(screen.ymax, upright ? 50 : 60);
        Box2i image;
        view.ScreenToImageRect(image, screen);
        EXPECT_EQ(image.xmin, 0);
        EXPECT_EQ(image.xmax, 4);
        EXPECT_EQ(image.ymin, 0);
        EXPECT_EQ(image.ymax, 3);
    }

    // Rounding to the nearest cell corner, and the snap just above and left of it.
    view.rotation = 0;
    IntPoint p = view.ScreenToImage(64, 36);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    IntPoint snapped{64, 36};
    view.SnapPoint(snapped);
    EXPECT_EQ(snapped.x, 59);
    EXPECT_EQ(snapped.y, 39);

    // Far outside at a large zoom: clamped to the drawing range.
    view.scaleX = 1000;
    view.scaleY = 1000;
    p = view.ImageToScreen(100000, -100000);
    EXPECT_EQ(p.x, 16000);
    EXPECT_EQ(p.y, -16000);
    p = view.ImageToScreen(2147483647, -2147483647 - 1);
    EXPECT_EQ(p.x, 16000);
    EXPECT_EQ(p.y, -16000);
}

TEST_F(ImageViewTest, ExtremeRectanglesAndScalesStayInRange)
{
    // Image rectangles of almost no extent, areas spanning the int range and
    // huge scales: every result is clamped, nothing overflows.
    Add(MakeRgbImage(2, 2, [](int, int) { return RgbColor{1, 2, 3}; }));
    Surface(20, 20);
    struct Case {
        double ix1, iy1;
        ZafRegion area;
    };
    const Case cases[] = {
        {1e-300, 1, ZafRegion{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}},
        {1, 1e-300, ZafRegion{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}},
        {1e300, 1, ZafRegion{0, 0, 19, 19}},
        {2, 2, ZafRegion{-2147483647 - 1, 0, 2147483647, 19}},
    };
    for (const Case& c : cases) {
        view.ix0 = 0;
        view.ix1 = c.ix1;
        view.iy0 = 0;
        view.iy1 = c.iy1;
        view.MarkDirty();
        view.printing = true;
        EXPECT_TRUE(view.Draw(c.area, c.area));
        view.printing = false;
        const IntPoint p = view.ImageToScreen(1, 1);
        EXPECT_LE(std::abs(p.x), 16000);
        EXPECT_LE(std::abs(p.y), 16000);
        IntPoint snapped{5, 5};
        view.SnapPoint(snapped);
    }
    view.scaleX = 1e300;
    view.scaleY = -1e300;
    view.screenRect = Box2i{2147483647, 2147483647, -2147483647 - 1, 0};
    const IntPoint p = view.ImageToScreen(2147483647, 2147483647);
    EXPECT_EQ(p.x, 16000);
    EXPECT_EQ(p.y, -16000);
}

TEST_F(ImageViewTest, DrawsOnlyWhatThereIsAndOnlyWhilePrinting)
{
    Surface(100, 100);
    const ZafRegion area = ZafRegion{0, 0, 99, 99};
    EXPECT_FALSE(view.Draw(area, area));  // not dirty, no image
    view.MarkDirty();
    EXPECT_FALSE(view.Draw(area, area));  // no image
    Add(MakeRgbImage(4, 4, [](int, int) { return RgbColor{10, 20, 30}; }));
    view.reader = nullptr;
    EXPECT_FALSE(view.Draw(area, area));
    view.reader = &reader;
    view.currentImage = 1;
    EXPECT_FALSE(view.Draw(area, area));  // no such image
    view.currentImage = 0;
    view.ClearDirty();
    EXPECT_FALSE(view.Draw(area, area));

    view.MarkDirty();
    view.ix1 = 4;
    view.iy1 = 4;
    EXPECT_TRUE(view.Draw(area, area));  // shown, but cells are drawn only while printing
    EXPECT_EQ(Count("FillRect"), 0);
    EXPECT_EQ(At(50, 50), 0u);

    EXPECT_TRUE(Print(area));
    EXPECT_EQ(Count("FillRect"), 16);
    EXPECT_EQ(At(50, 50), 0x0A141Eu);
    EXPECT_FALSE(view.printing);

    // No extent, or no area: nothing drawn and no division by zero.
    dc->calls.clear();
    view.ix1 = view.ix0;
    view.printing = true;
    EXPECT_TRUE(view.Draw(area, area));
    view.ix1 = 4;
    EXPECT_TRUE(view.Draw(ZafRegion{0, 0, -1, 99}, ZafRegion{0, 0, -1, 99}));
    view.printing = false;
    EXPECT_EQ(Count("FillRect"), 0);
}

TEST_F(ImageViewTest, ColourModesPickTheBrush)
{
    // Grey 128 has the view's brightness 127 (black in monochrome), while the
    // writers' Luminance of it is 128 (white).
    const RgbColor pixels[] = {{128, 128, 128}, {129, 129, 129}, {200, 100, 50}, {255, 255, 255}, {0, 0, 0}};
    EXPECT_EQ(ViewLuminance(128, 128, 128), 127);
    EXPECT_EQ(Luminance(128, 128, 128), 128);
    EXPECT_EQ(ViewLuminance(200, 100, 50), 124);
    Add(MakeRgbImage(5, 1, [&](int x, int) { return pixels[x]; }));
    struct Case {
        ColorMode mode;
        uint32_t expected[5];
    };
    const Case cases[] = {
        {COLOR_MODE_MONOCHROME, {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000}},
        {COLOR_MODE_GREY, {0x7F7F7F, 0x818181, 0x7C7C7C, 0xFFFFFF, 0x000000}},
        {COLOR_MODE_COLOR, {0x808080, 0x818181, 0xC86432, 0xFFFFFF, 0x000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Surface(50, 10);
        globalSettings.colorMode = c.mode;
        ASSERT_TRUE(Print(ZafRegion{0, 0, 49, 9}));
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At(10 * x + 5, 5), c.expected[x]) << "cell " << x;
        // The palette black comes first, the context's own brush is back at the end.
        ASSERT_GE(dc->calls.size(), 2u);
        EXPECT_EQ(dc->calls.front(), "SelectObject(brush #000000)");
        EXPECT_EQ(dc->calls.back(), "SelectObject(brush #FFFFFF)");
        EXPECT_TRUE(dc->brush->stock);
        DeleteDC(dc);
        dc = nullptr;
    }
}

TEST_F(ImageViewTest, MarkupShowsInPenColoursUnlessHidden)
{
    RasterImage& image = Add(MakeRgbImage(3, 1, [](int, int) { return RgbColor{200, 200, 200}; }));
    image.markup = std::make_unique<uint8_t[]>(3);
    image.markup[0] = 5;   // (127, 0, 127)
    image.markup[1] = NO_MARKUP;
    image.markup[2] = 15;  // white
    struct Case {
        ColorMode mode;
        bool hidden;
        uint32_t expected[3];
    };
    const Case cases[] = {
        {COLOR_MODE_COLOR, false, {0x7F007F, 0xC8C8C8, 0xFFFFFF}},
        {COLOR_MODE_MONOCHROME, false, {0x000000, 0xFFFFFF, 0xFFFFFF}},  // brightness 52 and 255
        {COLOR_MODE_GREY, false, {0x343434, 0xC8C8C8, 0xFFFFFF}},
        {COLOR_MODE_COLOR, true, {0xC8C8C8, 0xC8C8C8, 0xC8C8C8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.hidden ? " hidden" : " shown"));
        Surface(30, 10);
        globalSettings.colorMode = c.mode;
        view.markupHidden = c.hidden;
        ASSERT_TRUE(Print(ZafRegion{0, 0, 29, 9}));
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(10 * x + 5, 5), c.expected[x]) << "cell " << x;
        DeleteDC(dc);
        dc = nullptr;
    }
}

TEST_F(ImageViewTest, EveryRotationCoversTheAreaTurned)
{
    // Six colours, none black, so that a gap would show.
    auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(40 + 60 * x), static_cast<uint8_t>(50 + 100 * y), 99}; };
    Add(MakeRgbImage(3, 2, colour));
    struct Case {
        int rotation;
        int width, height;  // of the area: the turned image fills it at 100 a cell
    };
    const Case cases[] = {{0, 300, 200}, {90, 200, 300}, {180, 300, 200}, {270, 200, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Surface(c.width + 20, c.height + 20);
        view.rotation = c.rotation;
        ASSERT_TRUE(Print(ZafRegion{0, 0, c.width - 1, c.height - 1}));
        for (int sy = 0; sy < c.height + 20; ++sy)
            for (int sx = 0; sx < c.width + 20; ++sx) {
                const int bx = sx / 100;
                const int by = sy / 100;
                int x = bx;
                int y = by;
                if (c.rotation == 90) {
                    x = 2 - by;
                    y = bx;
                } else if (c.rotation == 180) {
                    x = 2 - bx;
                    y = 1 - by;
                } else if (c.rotation == 270) {
                    x = by;
                    y = 1 - bx;
                }
                const uint32_t expected = sx < c.width && sy < c.height ? Rgb(colour(x, y)) : 0;
                ASSERT_EQ(At(sx, sy), expected) << sx << "," << sy;
            }
        EXPECT_EQ(Count("FillRect"), 6);
        DeleteDC(dc);
        dc = nullptr;
    }
}

TEST_F(ImageViewTest, PartialPaintDrawsTheCellsItMeets)
{
    Add(MakeRgbImage(10, 10, [](int x, int y) { return RgbColor{static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1), 7}; }));
    Surface(100, 100);
    view.ix1 = 10;
    view.iy1 = 10;
    view.MarkDirty();
    view.printing = true;
    // Given backwards; ordered before use. Cells 2 to 4 meet it (one more
    // before the first, for the rounding of the mapping).
    EXPECT_TRUE(view.Draw(ZafRegion{0, 0, 99, 99}, ZafRegion{44, 44, 25, 25}));
    EXPECT_EQ(view.paintRect, (ZafRegion{25, 25, 44, 44}));
    EXPECT_EQ(Count("FillRect"), 9);
    EXPECT_EQ(At(35, 45), 0x040507u);
    EXPECT_EQ(At(15, 15), 0u);
    // Outside the image: nothing to draw.
    dc->calls.clear();
    EXPECT_TRUE(view.Draw(ZafRegion{0, 0, 99, 99}, ZafRegion{200, 200, 300, 300}));
    EXPECT_EQ(Count("FillRect"), 0);
}

TEST_F(ImageViewTest, ZoomedOutPaintsEachDevicePixelOnce)
{
    // 300 x 300 cells into 100 x 100 pixels: cells sharing a pixel are skipped.
    Add(MakeRgbImage(300, 300, [](int x, int y) { return RgbColor{static_cast<uint8_t>(x % 200 + 1), static_cast<uint8_t>(y % 250 + 1), 1}; }));
    Surface(100, 100);
    ASSERT_TRUE(Print(ZafRegion{0, 0, 99, 99}));
    EXPECT_LE(Count("FillRect"), 100 * 100);
    // The visible cells end at the corner nearest the area's last pixel, so
    // zoomed out the last device column and row keep the background.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(At(x, y) != 0u, x < 99 && y < 99) << x << "," << y;
}

TEST_F(ImageViewTest, ExportWritesTheCurrentImage)
{
    Add(MakeRgbImage(2, 2, [](int, int) { return RgbColor{1, 2, 3}; }));
    Add(MakeRgbImage(5, 3, [](int, int) { return RgbColor{200, 100, 50}; }));
    const std::string path = TempPath("o.bmp");

    // Not shown yet: nothing to export.
    Shown shown = Capture([&] {
        view.Export(EXPORT_BMP, path);
        return true;
    });
    EXPECT_EQ(shown.messages, "No image to export.\n");
    EXPECT_FALSE(std::filesystem::exists(path));

    view.MarkDirty();
    view.currentImage = 1;
    globalSettings.colorMode = COLOR_MODE_GREY;
    ResetErrorShown();
    shown = Capture([&] {
        view.Export(EXPORT_BMP, path);
        return true;
    });
    EXPECT_EQ(shown.messages, "");
    const std::string file = ReadFile(path);
    ASSERT_EQ(file.size(), 54u + 3u * (15u + 1u));
    EXPECT_EQ(static_cast<uint8_t>(file[18]), 5);  // the second image
    EXPECT_EQ(static_cast<uint8_t>(file[54]), 124);  // grey by the writers' Luminance

    // The C array has no keyword; only its command reaches it.
    const std::string source = TempPath("o.c");
    shown = Capture([&] {
        view.Export(EXPORT_C_ARRAY, source);
        return true;
    });
    EXPECT_EQ(shown.messages, "");
    EXPECT_EQ(ReadFile(source).rfind("COLORREF bitmap[3][5] =\r\n{\r\n", 0), 0u);

    // Commands that are not image writers do nothing at all.
    const std::string iges = TempPath("o.igs");
    shown = Capture([&] {
        view.Export(EXPORT_IGES, iges);
        view.Export(EXPORT_NONE, iges);
        return true;
    });
    EXPECT_EQ(shown.messages, "");
    EXPECT_FALSE(std::filesystem::exists(iges));

    // No reader, or no such image: says so once, and not after another error.
    view.reader = nullptr;
    shown = Capture([&] {
        view.Export(EXPORT_PCX, TempPath("o.pcx"));
        view.Export(EXPORT_PCX, TempPath("o.pcx"));
        return true;
    });
    EXPECT_EQ(shown.messages, "No image to export.\n");
    EXPECT_TRUE(ErrorWasShown());
    ResetErrorShown();
    view.reader = &reader;
    view.currentImage = 2;
    shown = Capture([&] {
        ShowError("Earlier trouble");
        view.Export(EXPORT_PCX, TempPath("o.pcx"));
        return true;
    });
    EXPECT_EQ(shown.messages, "Earlier trouble\n");
    EXPECT_FALSE(std::filesystem::exists(TempPath("o.pcx")));
}

TEST_F(ImageViewTest, ExportCommandsOfTheView)
{
    std::vector<ExportCommand> writers;
    for (ExportCommand c = 10051; c <= 10074; ++c)
        if (IsImageExportCommand(c))
            writers.push_back(c);
    EXPECT_EQ(writers, (std::vector<ExportCommand>{10054, 10055, 10060, 10061, 10062, 10063, 10064, 10066, 10068,
                                                   10069, 10070}));
}

// Each writer command reaches its own writer: the file starts as that format does.
TEST_F(ImageViewTest, EachExportCommandWritesItsFormat)
{
    Add(MakeRgbImage(3, 2, [](int x, int y) {
        return RgbColor{static_cast<uint8_t>(40 * x), 90, static_cast<uint8_t>(70 * y)};
    }));
    view.MarkDirty();
    const struct {
        ExportCommand command;
        std::string start;
    } cases[] = {
        {EXPORT_PS, "%!PS-Adobe-2.0 PSF-2.0\r\n"},
        {EXPORT_EPS, "%!PS-Adobe-2.0 EPSF-2.0\r\n"},
        {EXPORT_BMP, "BM"},
        {EXPORT_PCX, std::string("\x0A\x05\x01\x08", 4)},
        {EXPORT_JPEG, "\xFF\xD8\xFF"},
        {EXPORT_TIFF, "MM"},
        {EXPORT_PNG, "\x89PNG\r\n"},
        {EXPORT_C_ARRAY, "COLORREF bitmap[2][3] =\r\n"},
        {EXPORT_PDF, "%PDF-1.0\r\n"},
        {EXPORT_XPM, "/* XPM */\r\n"},
        {EXPORT_XPM_LIST, "# XPM\r\n"},
    };
    for (const auto& c : cases) {
        const std::string path = TempPath("each." + std::to_string(c.command));
        const Shown shown = Capture([&] {
            view.Export(c.command, path);
            return true;
        });
        EXPECT_EQ(shown.messages, "") << c.command;
        EXPECT_EQ(ReadFile(path).substr(0, c.start.size()), c.start) << c.command;
    }
}

}  // namespace
