// Models rendered into images and onto printed pages: what the view is left
// with afterwards, what is shown, and the failures that write nothing.
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "model/ModelReader.h"
#include "platform/DeviceContext.h"
#include "shell/BufferedCanvas.h"
#include "shell/ColorTables.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterImage.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// The unit cube, corner at the origin, as twelve text STL facets.
const char* const CUBE_STL =
    "solid cube\n"
    "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 1 1 0\nendloop\nendfacet\n"
    "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 1 1 0\nvertex 1 0 0\nendloop\nendfacet\n"
    "facet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 1 0 1\nvertex 1 1 1\nendloop\nendfacet\n"
    "facet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 1 1 1\nvertex 0 1 1\nendloop\nendfacet\n"
    "facet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 0 1\nendloop\nendfacet\n"
    "facet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 1 0 1\nvertex 0 0 1\nendloop\nendfacet\n"
    "facet normal 0 1 0\nouter loop\nvertex 0 1 0\nvertex 0 1 1\nvertex 1 1 1\nendloop\nendfacet\n"
    "facet normal 0 1 0\nouter loop\nvertex 0 1 0\nvertex 1 1 1\nvertex 1 1 0\nendloop\nendfacet\n"
    "facet normal -1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 1\nvertex 0 1 1\nendloop\nendfacet\n"
    "facet normal -1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 1\nvertex 0 1 0\nendloop\nendfacet\n"
    "facet normal 1 0 0\nouter loop\nvertex 1 0 0\nvertex 1 1 0\nvertex 1 1 1\nendloop\nendfacet\n"
    "facet normal 1 0 0\nouter loop\nvertex 1 0 0\nvertex 1 1 1\nvertex 1 0 1\nendloop\nendfacet\n"
    "endsolid cube\n";

// Every part of the view state a rendering may touch, exactly, as one text.
std::string ViewState(const ModelView& view)
{
    std::string text;
    auto add = [&text](double value) {
        // Forty characters leave room to spare: the longest finite double in this form, such as
        // -0x1.fffffffffffffp+1023, takes 24, and the space and the end mark make 26.
        char buffer[40];
        // Hexadecimal floating point writes a finite value without rounding, so a value that was
        // recomputed instead of restored shows up even when it is off by a single bit.
        std::snprintf(buffer, sizeof buffer, "%a ", value);
        text += buffer;
    };
    const Matrix3x4& m = view.viewTransform;
    for (const Vec3d* v : {&m.t, &m.X, &m.Y, &m.Z}) {
        add(v->x);
        add(v->y);
        add(v->z);
    }
    const Box3d& b = view.viewBox;
    for (double value : {b.xmin, b.xmax, b.ymin, b.ymax, b.zmin, b.zmax})
        add(value);
    const Box2d& v = view.visibleBox;
    for (double value : {v.xmin, v.xmax, v.ymin, v.ymax, view.scaleX, view.scaleY, view.pixelSize})
        add(value);
    text += std::to_string(view.canvas->colorIndex) + " ";
    // The context goes in by its address: a rendering that swaps in a context of its own must put
    // back the very same one, not just an equal one.
    text += std::to_string(reinterpret_cast<uintptr_t>(view.canvas->deviceContext));
    return text;
}

// Gives the distinct colours of the picture. How often and where a colour occurs is lost, so the
// tests can ask what was painted but not where.
std::set<uint32_t> Colours(const RasterImage& image)
{
    std::set<uint32_t> colours;
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        const RgbColor c = image.GetPixel(i);
        // Packs a pixel as 0xRRGGBB, so 127, 127, 127 becomes 0x7f7f7f and can be compared with
        // the constants below.
        colours.insert(uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
    }
    return colours;
}

constexpr uint32_t GREY_BACKGROUND = 0x7f7f7f;

// Opens the text STL cube anew for each test and then overwrites the view with hand-picked values.
// Since these are not the result of fitting the model, a rendering that leaves its own fit behind
// is told apart from one that restores the state.
class ImageOutputTest : public harness::ShownMessagesTest {
protected:
    void SetUp() override
    {
        ShownMessagesTest::SetUp();
        sandbox.Write("cube.stl", CUBE_STL);
        document.CreateView();
        document.Open(sandbox.Path("cube.stl").string(), FILE_TYPE_STL_TEXT);
        view = document.View();
        // A fatal failure here makes the framework skip the test body, so no test goes on with a
        // view that has no model.
        ASSERT_TRUE(view->Ready());
        // A turned and zoomed view, as a user might leave it.
        view->viewTransform = Matrix3x4(0.25, -0.5, 0.125, 0, 1, 0, -1, 0, 0, 0, 0, 1);
        // The two boxes are chosen independently: the view box is 0.5 wide and 0.75 high, the
        // visible box 14 by 10. The scales and the pixel size do agree with each other, 3.5 pixels
        // to a unit.
        view->viewBox = Box3d{-3.0, -2.5, 0.5, 1.25, -1.0, 1.0};
        view->visibleBox = Box2d{-7.0, 7.0, -5.0, 5.0};
        view->scaleX = 3.5;
        view->scaleY = -3.5;
        view->pixelSize = 1.0 / 3.5;
        EXPECT_EQ(Shown(), "");
    }

    std::string Out(const std::string& name) const { return sandbox.Path(name).string(); }

    // Declared ahead of the document and so destroyed after it.
    harness::Sandbox sandbox;
    ModelDocument document{nullptr};
    // Points at the document's view and is null until SetUp has created it.
    ModelView* view = nullptr;
};

// Runs ten export commands on one document without resetting the view in between.
TEST_F(ImageOutputTest, EveryExportLeavesTheViewAsItWas)
{
    const struct {
        ExportCommand command;
        const char* name;
    } rows[] = {
        {EXPORT_PS, "o.ps"},   {EXPORT_EPS, "o.eps"},   {EXPORT_BMP, "o.bmp"}, {EXPORT_PCX, "o.pcx"},
        {EXPORT_JPEG, "o.jpg"}, {EXPORT_TIFF, "o.tif"},  {EXPORT_PNG, "o.png"}, {EXPORT_PDF, "o.pdf"},
        {EXPORT_XPM, "o.xpm"}, {EXPORT_XPM_LIST, "l.xpm"},
    };
    // Taken once, before the first export, so small changes cannot creep in from row to row. A row
    // that spoils the state makes the rows after it fail too; the first name reported is the one
    // to look at.
    const std::string before = ViewState(*view);
    for (const auto& row : rows) {
        document.Export(row.command, Out(row.name));
        EXPECT_EQ(ViewState(*view), before) << row.name;
        EXPECT_TRUE(sandbox.Exists(row.name)) << row.name;
    }
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(ErrorWasShown());
}

// Covers what ViewState does not list: anything the first export leaves behind that influences
// drawing would make the second file differ.
TEST_F(ImageOutputTest, TwoExportsInARowGiveTheSameFile)
{
    document.Export(EXPORT_PNG, Out("a.png"));
    document.Export(EXPORT_PNG, Out("b.png"));
    ASSERT_TRUE(sandbox.Exists("a.png"));
    EXPECT_EQ(sandbox.Read("a.png"), sandbox.Read("b.png"));
}

// The two XPM forms differ only in the text around the same picture rows.
TEST_F(ImageOutputTest, BothXpmFormsHoldOnePicture)
{
    {
        // Both exports run under the same small size, since pictures of different sizes could not
        // have equal rows.
        harness::SettingScope<int> width(&GlobalSettings::outputWidth, 40);
        harness::SettingScope<int> height(&GlobalSettings::outputHeight, 30);
        document.Export(EXPORT_XPM, Out("c.xpm"));
        document.Export(EXPORT_XPM_LIST, Out("l.xpm"));
    }
    // Collects the texts between pairs of double quotes and knows no escapes. From "ab", "c" it
    // gives ab and c.
    auto quoted = [](const std::string& text) {
        std::vector<std::string> rows;
        for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1)) {
            const size_t end = text.find('"', at + 1);
            // A quote without a partner ends the search, and the rest of the text is dropped.
            if (end == std::string::npos)
                break;
            rows.push_back(text.substr(at + 1, end - at - 1));
            // Moves on to the closing quote, so the next search starts behind it. Otherwise that
            // quote would count as an opening one and the text between two rows would be taken as
            // a row.
            at = end;
        }
        return rows;
    };
    const std::vector<std::string> c = quoted(sandbox.Read("c.xpm"));
    const std::vector<std::string> list = quoted(sandbox.Read("l.xpm"));
    // An XPM holds a string for each pixel row besides its header and colour strings, so a picture
    // 30 high needs more than 30. This also keeps two empty lists from passing as equal.
    ASSERT_GT(c.size(), 30u);
    EXPECT_EQ(c, list);
    // The files as a whole must differ, or one form written twice would pass.
    EXPECT_NE(sandbox.Read("c.xpm"), sandbox.Read("l.xpm"));
}

TEST_F(ImageOutputTest, AViewThatIsNotReadyWritesNothing)
{
    view->ClearDirty();
    // Read after ClearDirty, so that only changes made by the export and the rendering count.
    const std::string before = ViewState(*view);
    document.Export(EXPORT_PNG, Out("o.png"));
    EXPECT_FALSE(sandbox.Exists("o.png"));
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    RasterImage image;
    EXPECT_FALSE(view->RenderToImage(image));
    // The refusal must come without pixels being left in the caller's image.
    EXPECT_FALSE(image.pixels);
    EXPECT_EQ(ViewState(*view), before);
}

// Asks for 20000 by 20000, or 400 million pixels. The export has to give up with its message,
// write no file and leave the view state as it found it.
TEST_F(ImageOutputTest, ASizeTooLargeForMemoryLeavesTheViewUntouched)
{
    harness::SettingScope<int> width(&GlobalSettings::outputWidth, 20000);
    harness::SettingScope<int> height(&GlobalSettings::outputHeight, 20000);
    const std::string before = ViewState(*view);
    document.Export(EXPORT_PNG, Out("o.png"));
    EXPECT_EQ(Shown(), "Not enough memory!\n");
    EXPECT_FALSE(sandbox.Exists("o.png"));
    EXPECT_EQ(ViewState(*view), before);
}

// A new image shows the whole model in the view's turn; a given one keeps
// its size and shows the model's default view, whatever the view box says.
TEST_F(ImageOutputTest, NewAndGivenImages)
{
    // Has no pixels yet, which leaves the size and the allocation to the rendering.
    RasterImage fresh;
    ASSERT_TRUE(view->RenderToImage(fresh));
    EXPECT_EQ(fresh.width, 640);
    EXPECT_EQ(fresh.height, 480);
    EXPECT_GT(Colours(fresh).size(), 1u);
    EXPECT_TRUE(Colours(fresh).count(GREY_BACKGROUND));

    RasterImage given;
    given.width = 50;
    given.height = 70;
    // With its size and pixels set, this counts as a given image. make_unique zeroes the 3500
    // pixels, so they start out black.
    given.pixels = std::make_unique<RgbColor[]>(50 * 70);
    const std::string before = ViewState(*view);
    ASSERT_TRUE(view->RenderToImage(given));
    EXPECT_EQ(given.width, 50);
    EXPECT_EQ(given.height, 70);
    EXPECT_EQ(ViewState(*view), before);
    const std::set<uint32_t> colours = Colours(given);
    EXPECT_TRUE(colours.count(GREY_BACKGROUND));  // painted over the black it came with
    // No black may be left: a single pixel the rendering skipped would still hold its initial
    // zero.
    EXPECT_FALSE(colours.count(0));
    EXPECT_GT(colours.size(), 1u);  // the model is drawn
}

// A recording printer context of a page's size, deleted with the object.
struct Page {
    // The page owns its context and deletes it at the end of its life, so a Page must not be
    // copied: both copies would delete the same one.
    Page() : dc(CreateRecordingDC(300, 200)) {}
    ~Page() { DeleteDC(dc); }
    // The colours within the area, its edges included.
    std::set<uint32_t> Colours(const PrintArea& area) const
    {
        // Both ends are included, so the area 1 to 298 by 1 to 198 used below reads all but the
        // outermost pixels of the 300 by 200 page.
        std::set<uint32_t> colours;
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x)
                colours.insert(dc->ownSurface->Get(x, y));
        return colours;
    }
    HDC dc;
};

TEST_F(ImageOutputTest, PrintedPages)
{
    ASSERT_TRUE(document.PrintSetup());
    // The count is 1 even with no context and an empty area.
    EXPECT_EQ(document.PageCount(nullptr, PrintArea{}, 1.0), 1);
    const PrintArea area{1, 1, 298, 198, 0};

    // Only the visible part: the view box within one face fills the area.
    document.printOptions.visibleOnly = 1;
    // The quarter turn of the fixture keeps a face of side 1 square to the viewer. A box 0.4 by
    // 0.2 about its centre stays inside it, even when widened to the area's shape: 0.4 across 298
    // pixels makes about 0.27 down 198.
    Vec3d centre;
    view->viewTransform.Apply(centre, Vec3d{0.5, 0.5, 0.5});
    view->viewBox = Box3d{centre.x - 0.2, centre.x + 0.2, centre.y - 0.1, centre.y + 0.1, -1.0, 1.0};
    const std::string zoomed = ViewState(*view);
    Page face;
    document.PrintPage(0, face.dc, area, 1.0);
    EXPECT_EQ(ViewState(*view), zoomed);
    // One colour over the whole area means that the face reaches all its edges and no background
    // shows.
    EXPECT_EQ(face.Colours(area), std::set<uint32_t>{0xd8d8d8});

    // The whole model: the page's own black around it.
    document.printOptions.visibleOnly = 0;
    Page whole;
    document.PrintPage(0, whole.dc, area, 1.0);
    EXPECT_EQ(ViewState(*view), zoomed);
    EXPECT_EQ(whole.Colours(area), (std::set<uint32_t>{0, 0xd8d8d8}));

    // The area is scaled to the page: half of it, half the picture's extent.
    Page half;
    document.PrintPage(0, half.dc, area, 0.5);
    // Scaled by 0.5, the right edge at 298 comes to 149, so the columns from 150 on must still
    // hold the page's initial black. The check stops at the first wrong pixel instead of reporting
    // thousands.
    const DrawingSurface& surface = *half.dc->ownSurface;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 150; x < surface.Width(); ++x)
            ASSERT_EQ(surface.Get(x, y), 0u) << x << ", " << y;
    // Reads the unscaled area, and the face colour must be in it, so a page left blank does not
    // pass.
    EXPECT_EQ(half.Colours(area), (std::set<uint32_t>{0, 0xd8d8d8}));
    EXPECT_EQ(Shown(), "");
}

TEST_F(ImageOutputTest, AViewThatIsNotReadyPrintsNoPage)
{
    view->ClearDirty();
    EXPECT_EQ(document.PageCount(nullptr, PrintArea{}, 1.0), 0);
    // A count of zero from a view that is not ready does not by itself make this true.
    EXPECT_FALSE(document.NothingToPrintAfterError());
}

}  // namespace
