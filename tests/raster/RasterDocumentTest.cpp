// The raster document: its reader (kept for the same type, replaced for
// another), what a load leaves in the view, printing one page per image onto
// a drawing surface, fitted or 1=1, and what it hands the view to export.
#include "harness/TestSupport.h"
#include "raster/RasterDocument.h"
#include "raster/ImageView.h"
#include "raster/RasterReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/ModalDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "RasterFileTestSupport.h"

namespace {

using namespace rastertest;

// Counts the TestReaders destroyed. The document owns its reader, and a pointer to a replaced one
// may no longer be followed, so the count has to live outside the object. Readers of other tests
// count too: set it to 0 before relying on it.
int readersDestroyed = 0;

// One solid image of a TestReader; its place in the list is its image index and so its page.
struct ImageShape {
    int width;
    int height;
    RgbColor color;
};

// A reader of any raster type whose load makes solid images, or fails.
class TestReader : public RasterReader {
public:
    // With parseBuffer off the tests can open paths such as a.png that they never create: the
    // images come from the shapes, not from a file.
    TestReader(FileType type, std::vector<ImageShape> shapes, bool fails = false)
        : RasterReader(type, {.parseBuffer = false}), shapes_(std::move(shapes)), fails_(fails)
    {
    }
    ~TestReader() override { ++readersDestroyed; }

    RasterFailure Decode(const std::string& path) override
    {
        // Counted before a refusal can return, so failed loads count as well.
        ++loads;
        // Added ahead of the refusal, so the info text names the path whether or not the load
        // succeeds.
        AppendInfo("\r\nTest load: " + path);
        if (fails_)
            return LibraryFailure("Test reader refused " + path);
        // The shapes are read, not consumed, so a reused reader makes the same images on its next
        // load.
        for (const ImageShape& shape : shapes_)
            *AppendImage() = MakeRgbImage(shape.width, shape.height, [&](int, int) { return shape.color; });
        return RasterFailure::None;
    }

    int loads = 0;

private:
    std::vector<ImageShape> shapes_;
    bool fails_;
};

uint32_t Rgb(RgbColor c)
{
    // Packs a colour the way the surface returns it, 0x00RRGGBB: (30, 60, 90) becomes 0x1E3C5A.
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

// A 24-bit bitmap file of the given pixels, rows from the top.
std::string BitmapFile(const std::string& name, int width, int height, const std::function<RgbColor(int, int)>& color)
{
    BmpLayout layout;
    layout.width = width;
    // A negative height marks a bitmap whose first stored row is the top one, so the rows can be
    // added in reading order.
    layout.height = -height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RgbColor c = color(x, y);
            // Bitmap files store blue first.
            layout.data.insert(layout.data.end(), {c.blue, c.green, c.red});
        }
        // Rows are padded to a multiple of four bytes. At three bytes a pixel the padding is width
        // % 4: a width of 3 gives 9 + 3 = 12, a width of 1 gives 3 + 1 = 4.
        layout.data.resize(layout.data.size() + static_cast<size_t>(width % 4), 0);
    }
    return TempFile(name, BuildBmp(layout));
}

// A document with its view in a host window, and a recording device context to print on. A test
// installs a TestReader or writes a bitmap, calls Open, then Printer for a blank surface, and
// prints through PrintRun or page by page. Settings of the view, such as its rotation, belong
// after Open, which may reset them.
class RasterDocumentTest : public harness::CommandLineModeTest {
protected:
    void SetUp() override
    {
        CommandLineModeTest::SetUp();
        document.CreateView();
        view = document.View();
    }
    void TearDown() override
    {
        if (dc)
            DeleteDC(dc);
        CommandLineModeTest::TearDown();
    }

    // Hands the document a reader as if an earlier load had left it there; an Open of the same
    // type then uses it. The returned pointer is borrowed and dangles once the document replaces
    // its reader.
    TestReader* UseReader(FileType type, std::vector<ImageShape> shapes, bool fails = false)
    {
        auto reader = std::make_unique<TestReader>(type, std::move(shapes), fails);
        TestReader* raw = reader.get();
        view->reader = nullptr;  // the view never outlives its reader's link
        document.reader = std::move(reader);
        return raw;
    }

    std::string Open(const std::string& path, FileType type)
    {
        // Gives back the messages alone: the lambda reports success whatever the load did, so
        // tests look at the document to learn its outcome.
        return Capture([&] {
                   document.Open(path, type);
                   return true;
               })
            .messages;
    }

    // What the printing code does with a document: its setup, the printer's
    // resolution, the page count, then every page.
    std::string PrintRun(const PrintArea& area, double scale = 1.0)
    {
        return Capture([&] {
                   if (!document.PrintSetup())
                       return false;
                   // The resolution is taken from the device on every run, so a
                   // SetDeviceResolution between two runs takes effect.
                   document.printOptions.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
                   document.printOptions.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
                   const int pages = document.PageCount(dc, area, scale);
                   for (int page = 0; page < pages; ++page)
                       document.PrintPage(page, dc, area, scale);
                   return true;
               })
            .messages;
    }

    void Printer(int width, int height)
    {
        if (dc)
            DeleteDC(dc);
        // A new surface is black all over. Call this before a print whose untouched pixels matter,
        // or the previous print still shows.
        dc = CreateRecordingDC(width, height);
    }

    uint32_t At(int x, int y) const { return dc->Surface()->Get(x, y); }

    // Every pixel of the surface: inside the box the colour of the function,
    // elsewhere untouched (black).
    void ExpectSurface(int x0, int y0, int x1, int y1, const std::function<uint32_t(int, int)>& inside) const
    {
        // The box includes both its corners, so 0 to 299 is 300 pixels; one with x1 below x0 is
        // empty and demands a wholly black surface. The first wrong pixel ends this helper, though
        // the calling test goes on.
        const DrawingSurface& s = *dc->Surface();
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                const bool in = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                ASSERT_EQ(s.Get(x, y), in ? inside(x, y) : 0u) << x << "," << y;
            }
    }

    // Declared before the document, which holds its address, so that it is destroyed after it.
    ZafWindow host{0, 0, 640, 480};
    RasterDocument document{&host};
    // Borrowed from the document, which keeps the view among its children.
    ImageView* view = nullptr;
    HDC dc = nullptr;
};

TEST_F(RasterDocumentTest, ViewIsMadeOnceAndLinked)
{
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->document, &document);
    EXPECT_EQ(view->Parent(), &document);
    EXPECT_NE(dynamic_cast<ImageCanvas*>(view->canvas), nullptr);
    // A second call must keep the existing view; another one would show as a second child.
    document.CreateView();
    EXPECT_EQ(document.View(), view);
    EXPECT_EQ(document.Children().size(), 1u);
    EXPECT_EQ(document.CreateLensWindow(), nullptr);

    for (FileType type = 1; type <= 40; ++type) {
        // Seven accepted types, spelled out as numbers so that the expectation does not lean on
        // the constants.
        const bool raster = type == 17 || type == 19 || type == 20 || type == 21 || type == 22 || type == 24 ||
                            type == 25;
        EXPECT_EQ(document.AcceptsType(type), raster) << type;
    }
}

TEST_F(RasterDocumentTest, ReaderOfTheSameTypeIsReusedAnotherReplaced)
{
    // Readers destroyed in earlier tests have been counted too.
    readersDestroyed = 0;
    TestReader* png = UseReader(FILE_TYPE_PNG, {{4, 3, {1, 2, 3}}});
    EXPECT_EQ(Open("a.png", FILE_TYPE_PNG), "");
    EXPECT_EQ(document.reader.get(), png);
    EXPECT_EQ(png->loads, 1);
    EXPECT_EQ(view->reader, png);
    EXPECT_EQ(host.Title(), "a.png");
    EXPECT_EQ(document.InfoText(), "\r\nTest load: a.png");

    EXPECT_EQ(Open("b.png", FILE_TYPE_PNG), "");
    EXPECT_EQ(document.reader.get(), png);  // loads the second file itself
    EXPECT_EQ(png->loads, 2);
    EXPECT_EQ(readersDestroyed, 0);
    EXPECT_EQ(host.Title(), "b.png");

    // The type changes here, so the TestReader is destroyed during this load and png must not be
    // followed afterwards.
    const std::string bitmap = BitmapFile("c.bmp", 2, 2, [](int, int) { return RgbColor{9, 8, 7}; });
    EXPECT_EQ(Open(bitmap, FILE_TYPE_BMP), "");
    EXPECT_EQ(readersDestroyed, 1);
    ASSERT_NE(document.reader, nullptr);
    const Reader& replaced = *document.reader;
    // Through a reference typeid names the dynamic type, so a class derived from RasterReader
    // would fail as well.
    EXPECT_EQ(typeid(replaced), typeid(RasterReader));
    EXPECT_EQ(document.reader->fileType, FILE_TYPE_BMP);
    EXPECT_EQ(view->reader, document.Raster());
    EXPECT_EQ(document.Raster()->imageCount, 1);
    EXPECT_NE(document.InfoText().find("Bitmap (BMP)"), std::string::npos);

    // A type without a raster reader loads nothing.
    EXPECT_EQ(Open("d.plt", FILE_TYPE_HPGL), "");
    EXPECT_EQ(document.reader, nullptr);
    EXPECT_EQ(view->reader, nullptr);
    EXPECT_EQ(document.InfoText(), "");
    // The title still names the last file that loaded.
    EXPECT_EQ(host.Title(), bitmap);
}

TEST_F(RasterDocumentTest, EveryRasterKindGetsItsReader)
{
    // With no file at the path every load fails at the open, which is enough to show which reader
    // was made, and no sample file per format is needed.
    const std::string missing = TempPath("missing.x");
    for (FileType type : {FILE_TYPE_BMP, FILE_TYPE_GIF, FILE_TYPE_JPEG, FILE_TYPE_PCX, FILE_TYPE_PNG, FILE_TYPE_TIFF,
                          FILE_TYPE_XPM}) {
        SCOPED_TRACE(type);
        // Clears what the previous type's failure left set, so that each pass starts alike.
        ResetErrorShown();
        const std::string shown = Open(missing, type);
        ASSERT_NE(document.reader, nullptr);
        EXPECT_EQ(document.reader->fileType, type);
        EXPECT_NE(shown.find(missing), std::string::npos);  // its reader's open error
        EXPECT_EQ(view->reader, nullptr);
    }
}

TEST_F(RasterDocumentTest, FailedLoadKeepsTheReaderButShowsNothing)
{
    TestReader* reader = UseReader(FILE_TYPE_TIFF, {{2, 2, {5, 5, 5}}}, true);
    // Left over from an earlier image, as it were: the load must reset both even though it fails.
    view->rotation = 90;
    view->currentImage = 2;
    EXPECT_EQ(Open("x.tif", FILE_TYPE_TIFF), "Test reader refused x.tif\n");
    EXPECT_EQ(document.reader.get(), reader);
    EXPECT_EQ(view->reader, nullptr);
    EXPECT_EQ(view->rotation, 0);
    EXPECT_EQ(view->currentImage, 0);
    EXPECT_TRUE(view->Dirty());
    EXPECT_EQ(host.Title(), "");
    // The info text comes from the reader, which is why it can still explain the failure when the
    // view has no reader.
    EXPECT_NE(document.InfoText().find("Test reader refused x.tif"), std::string::npos);

    // The failure has been shown: the export adds nothing and writes nothing.
    const std::string out = TempPath("o.bmp");
    EXPECT_EQ(Capture([&] {
                  document.Export(EXPORT_BMP, out);
                  return true;
              }).messages,
              "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(ErrorWasShown());
}

TEST_F(RasterDocumentTest, NothingToExportSaysSo)
{
    // No shapes: the load succeeds and leaves no images, which is a different case from a failed
    // load.
    UseReader(FILE_TYPE_BMP, {});
    EXPECT_EQ(Open("ic.x", FILE_TYPE_BMP), "");
    const std::string out = TempPath("o.pcx");
    EXPECT_EQ(Capture([&] {
                  document.Export(EXPORT_PCX, out);
                  return true;
              }).messages,
              "No image to export.\n");
    EXPECT_FALSE(std::filesystem::exists(out));

    RasterDocument viewless(nullptr);
    ResetErrorShown();
    EXPECT_EQ(Capture([&] {
                  // Two exports with nothing to write, yet the message is expected once.
                  viewless.Export(EXPORT_BMP, out);
                  viewless.Export(EXPORT_IGES, out);
                  return true;
              }).messages,
              "No image to export.\n");
}

TEST_F(RasterDocumentTest, OpenCentresImageZeroAtOnePixelPerPixel)
{
    view->canvas->SetRegion(ZafRegionOf(0, 0, 300, 100));
    // The margins are half the difference between canvas and image: (300 - 100) / 2 = 100 across
    // and (100 - 50) / 2 = 25 down. The view therefore starts at -100 and -25 and spans 300 by 100
    // image pixels. The 7 x 7 image has no say.
    UseReader(FILE_TYPE_PNG, {{100, 50, {1, 1, 1}}, {7, 7, {2, 2, 2}}});
    EXPECT_EQ(Open("a.png", FILE_TYPE_PNG), "");
    EXPECT_DOUBLE_EQ(view->ix0, -100);
    EXPECT_DOUBLE_EQ(view->ix1, 200);
    EXPECT_DOUBLE_EQ(view->iy0, -25);
    EXPECT_DOUBLE_EQ(view->iy1, 75);
    EXPECT_TRUE(view->Dirty());

    // Odd differences keep their halves.
    view->canvas->SetRegion(ZafRegionOf(0, 0, 301, 100));
    // (301 - 100) / 2 = 100.5 and (100 - 51) / 2 = 24.5; halving in integers would lose the .5 and
    // shift the image.
    UseReader(FILE_TYPE_PNG, {{100, 51, {1, 1, 1}}});
    EXPECT_EQ(Open("b.png", FILE_TYPE_PNG), "");
    EXPECT_DOUBLE_EQ(view->ix0, -100.5);
    EXPECT_DOUBLE_EQ(view->ix1, 200.5);
    EXPECT_DOUBLE_EQ(view->iy0, -24.5);
    EXPECT_DOUBLE_EQ(view->iy1, 75.5);
}

TEST_F(RasterDocumentTest, PrintSetupOnTheCommandLineAndOff)
{
    UseReader(FILE_TYPE_TIFF, {{1, 1, {0, 0, 0}}, {1, 1, {0, 0, 0}}, {1, 1, {0, 0, 0}}});
    Open("t.tif", FILE_TYPE_TIFF);
    // The count runs on across tests, so it is compared with its value at the start.
    const int runs = ZafDialogWindow::RunCount();
    globalSettings.printFitToPage = 0;
    // Set beforehand so that the setup has something to clear: on the command line it must replace
    // options left by an earlier print.
    document.printOptions.visibleOnly = 1;
    document.printOptions.printToFile = 1;
    EXPECT_TRUE(document.PrintSetup());
    EXPECT_EQ(document.printOptions.ok, 1);
    EXPECT_EQ(document.printOptions.visibleOnly, 0);
    EXPECT_EQ(document.printOptions.fitToPage, 0);
    EXPECT_EQ(document.printOptions.printToFile, 0);
    globalSettings.printFitToPage = 1;
    EXPECT_TRUE(document.PrintSetup());
    EXPECT_EQ(document.printOptions.fitToPage, 1);
    EXPECT_EQ(ZafDialogWindow::RunCount(), runs);  // no dialog

    // With the GUI: the dialog runs on pages from the current image; the
    // headless kit's run is not confirmed.
    globalSettings.commandLineMode = 0;
    document.printOptions.ok = 0;
    view->currentImage = 1;
    EXPECT_FALSE(document.PrintSetup());
    EXPECT_EQ(ZafDialogWindow::RunCount(), runs + 1);
    // Pages count from 1 and images from 0, so image 1 of three gives pages 2 to 3.
    EXPECT_EQ(document.printOptions.firstPage, 2);
    EXPECT_EQ(document.printOptions.lastPage, 3);
}

TEST_F(RasterDocumentTest, ThreeImagesPrintOnThreePages)
{
    const RgbColor colours[] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
    UseReader(FILE_TYPE_TIFF, {{2, 2, colours[0]}, {2, 2, colours[1]}, {2, 2, colours[2]}});
    Open("t.tif", FILE_TYPE_TIFF);
    Printer(40, 40);
    ASSERT_TRUE(document.PrintSetup());
    EXPECT_EQ(document.PageCount(dc, PrintArea{0, 0, 39, 39}, 1.0), 3);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // The surface is not cleared between pages. Each image fills the whole area, so a page
        // that printed nothing would leave the previous colour and fail.
        document.PrintPage(page, dc, PrintArea{0, 0, 39, 39}, 1.0);
        ExpectSurface(0, 0, 39, 39, [&](int, int) { return Rgb(colours[page]); });
    }
    document.PrintPage(3, dc, PrintArea{0, 0, 39, 39}, 1.0);  // no such page: nothing
    EXPECT_EQ(view->currentImage, 0);

    RasterDocument empty(nullptr);
    EXPECT_EQ(empty.PageCount(dc, PrintArea{0, 0, 39, 39}, 1.0), 0);
    // Without images the call has to return quietly; there is nothing to compare afterwards.
    empty.PrintPage(0, dc, PrintArea{0, 0, 39, 39}, 1.0);
}

TEST_F(RasterDocumentTest, FittedPrintsKeepTheAspectRatio)
{
    // No component is 0, so a printed block cannot be mistaken for the black of an untouched
    // surface.
    auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(50 + 50 * x), static_cast<uint8_t>(60 + 100 * y), 7}; };
    // 3 x 2 into 300 x 200: six 100 x 100 blocks.
    Open(BitmapFile("six.bmp", 3, 2, colour), FILE_TYPE_BMP);
    // Larger than the print area, so that drawing past its edge shows.
    Printer(320, 220);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 299, 199}), "");
    ExpectSurface(0, 0, 299, 199, [&](int x, int y) { return Rgb(colour(x / 100, y / 100)); });

    // At scale 0.5 the area is halved: 50 x 50 blocks.
    Printer(320, 220);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 299, 199}, 0.5), "");
    // 300 x 200 becomes 150 x 100, still at the area's top left corner.
    ExpectSurface(0, 0, 149, 99, [&](int x, int y) { return Rgb(colour(x / 50, y / 50)); });

    // 1 x 1 fills a square area, and the middle square of a wide one.
    Open(BitmapFile("one.bmp", 1, 1, [](int, int) { return RgbColor{30, 60, 90}; }), FILE_TYPE_BMP);
    Printer(120, 120);
    EXPECT_EQ(PrintRun(PrintArea{10, 10, 109, 109}), "");
    ExpectSurface(10, 10, 109, 109, [](int, int) { return 0x1E3C5Au; });
    Printer(320, 220);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 299, 199}), "");
    // The height limits the square to 200, which leaves (300 - 200) / 2 = 50 pixels free on each
    // side: columns 50 to 249.
    ExpectSurface(50, 0, 249, 199, [](int, int) { return 0x1E3C5Au; });
}

TEST_F(RasterDocumentTest, RotatedPrintIsTurned)
{
    auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(50 + 50 * x), static_cast<uint8_t>(60 + 100 * y), 7}; };
    Open(BitmapFile("six.bmp", 3, 2, colour), FILE_TYPE_BMP);
    // Set after the load, since Open can put the rotation back to 0.
    view->rotation = 90;
    Printer(220, 320);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 199, 299}), "");
    // Image rows run along the page's x; the image's left column is at the bottom.
    ExpectSurface(0, 0, 199, 299, [&](int x, int y) { return Rgb(colour(2 - y / 100, x / 100)); });
    EXPECT_EQ(view->rotation, 90);
}

TEST_F(RasterDocumentTest, OneToOnePrintIsCutAtThePageEdge)
{
    // Each pixel of the 100 x 50 image has its own colour, so a shift by one pixel or any scaling
    // shows.
    auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(x + 1), static_cast<uint8_t>(y + 1), 200}; };
    Open(BitmapFile("big.bmp", 100, 50, colour), FILE_TYPE_BMP);
    // Has to precede PrintRun: the setup copies it into the document's print options.
    globalSettings.printFitToPage = 0;
    Printer(120, 80);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 59, 39}), "");
    ExpectSurface(0, 0, 59, 39, [&](int x, int y) { return Rgb(colour(x, y)); });

    // Smaller than the page: one image pixel per device pixel from the corner.
    Open(BitmapFile("small.bmp", 3, 2, colour), FILE_TYPE_BMP);
    Printer(120, 80);
    EXPECT_EQ(PrintRun(PrintArea{5, 5, 64, 44}), "");
    // Three by two pixels from the area's corner at (5, 5) end at (7, 6); the rest stays black, so
    // the image is neither enlarged nor centred.
    ExpectSurface(5, 5, 7, 6, [&](int x, int y) { return Rgb(colour(x - 5, y - 5)); });

    // Turned 90: the page's height counts the image's columns.
    Open(BitmapFile("big.bmp", 100, 50, colour), FILE_TYPE_BMP);
    view->rotation = 90;
    Printer(120, 80);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 59, 39}), "");
    // Turned, the image is 50 wide and 100 high, so its full width fits and 40 of its columns fill
    // the height. The cut keeps columns 0 to 39: the top row shows column 39 and the bottom row
    // column 0.
    ExpectSurface(0, 0, 49, 39, [&](int x, int y) { return Rgb(colour(39 - y, x)); });
}

TEST_F(RasterDocumentTest, OneToOneWithoutResolutionSaysSoOnceAndPrints)
{
    UseReader(FILE_TYPE_BMP, {{3, 2, {1, 2, 3}}, {3, 2, {4, 5, 6}}});
    Open("two.bmp", FILE_TYPE_BMP);
    globalSettings.printFitToPage = 0;
    Printer(10, 10);
    // Stands for a driver that reports no resolution; PrintRun passes the zeros on to the print
    // options.
    SetDeviceResolution(dc, 0, 0);
    // Two pages are printed, but the message is expected once for the run.
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 9, 9}),
              "Can't print 1=1\nDevice driver doesn't provide resolution information.\n");
    ExpectSurface(0, 0, 2, 1, [](int, int) { return 0x040506u; });  // both pages, the second last

    // With a resolution, or fitted, nothing is said.
    SetDeviceResolution(dc, 300, 300);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 9, 9}), "");
    globalSettings.printFitToPage = 1;
    SetDeviceResolution(dc, 0, 0);
    EXPECT_EQ(PrintRun(PrintArea{0, 0, 9, 9}), "");
}

TEST_F(RasterDocumentTest, PrintingPutsTheViewBack)
{
    UseReader(FILE_TYPE_PNG, {{10, 10, {9, 9, 9}}, {4, 4, {8, 8, 8}}});
    Open("a.png", FILE_TYPE_PNG);
    const double ix0 = view->ix0;
    const double ix1 = view->ix1;
    const double iy0 = view->iy0;
    const double iy1 = view->iy1;
    // Values that a print would hardly arrive at by itself, so that finding them afterwards means
    // they were put back.
    view->screenRect.xmin = 7;
    view->scaleX = 3.5;
    HDC before = view->canvas->deviceContext;
    view->canvas->colorIndex = 3;
    Printer(50, 50);
    // PrintRun would print every page; here the second image alone is wanted while the view stays
    // on the first.
    ASSERT_TRUE(document.PrintSetup());
    document.PrintPage(1, dc, PrintArea{0, 0, 49, 49}, 1.0);
    // The centre shows the second image; the first would give 0x090909.
    EXPECT_EQ(At(25, 25), 0x080808u);
    // Compared exactly, without a tolerance: the rectangle has to come back as it was.
    EXPECT_EQ(view->ix0, ix0);
    EXPECT_EQ(view->ix1, ix1);
    EXPECT_EQ(view->iy0, iy0);
    EXPECT_EQ(view->iy1, iy1);
    EXPECT_EQ(view->screenRect.xmin, 7);
    EXPECT_EQ(view->scaleX, 3.5);
    EXPECT_EQ(view->currentImage, 0);
    // The printer's context is deleted when the test ends, so the canvas must not keep it.
    EXPECT_EQ(view->canvas->deviceContext, before);
    EXPECT_EQ(view->canvas->colorIndex, 3);
    EXPECT_FALSE(view->printing);
}

TEST_F(RasterDocumentTest, VisibleOnlyPrintsTheViewsRectangle)
{
    auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(10 * x + 5), static_cast<uint8_t>(10 * y + 5), 1}; };
    Open(BitmapFile("grid.bmp", 4, 4, colour), FILE_TYPE_BMP);
    ASSERT_TRUE(document.PrintSetup());
    // Set after the setup, which clears it on the command line. For the same reason PrintRun
    // cannot be used here.
    document.printOptions.visibleOnly = 1;
    // The view shows cells 1 to 2 of both axes: they fill the page.
    view->ix0 = 1;
    view->ix1 = 3;
    view->iy0 = 1;
    view->iy1 = 3;
    Printer(20, 20);
    document.PrintPage(0, dc, PrintArea{0, 0, 19, 19}, 1.0);
    EXPECT_EQ(At(5, 5), Rgb(colour(1, 1)));
    // Two cells over 20 pixels are 10 pixels each, so 15 falls in cell 2. This is the point that
    // tells the cases apart: the whole image would give 5 pixels a cell and show cell 3 here, but
    // cell 1 at (5, 5) either way.
    EXPECT_EQ(At(15, 15), Rgb(colour(2, 2)));

    // A rectangle of no extent prints nothing.
    view->ix1 = view->ix0;
    Printer(20, 20);
    document.PrintPage(0, dc, PrintArea{0, 0, 19, 19}, 1.0);
    // The empty box demands that every pixel is still black.
    ExpectSurface(0, 0, -1, -1, [](int, int) { return 0u; });
}

}  // namespace
