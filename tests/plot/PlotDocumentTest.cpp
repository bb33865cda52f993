// The plot document: loading into its view, the export table, and printing
// through a recording spooler: pages, the 1=1 window and what printing a page
// leaves behind.
#include "harness/TestSupport.h"
#include "plot/HpglReader.h"
#include "plot/PlotDocument.h"
#include "plot/PlotView.h"
#include "shell/BufferedCanvas.h"
#include "shell/PrintDocument.h"
#include "shell/RecordingSpooler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A view that records, at each Draw, what printing set up for it.
class RecordingPlotView : public PlotView {
public:
    // The values are taken before the base class draws, because printing puts the view's state
    // back afterwards and nothing of it could be checked once the print has ended. A view without
    // a reader or a canvas is recorded with a null page, a null device and colour index -1.
    bool Draw(const ZafRegion& target, const ZafRegion& clip) override
    {
        draws.push_back({extents, reader ? reader->currentPage : nullptr, target, clip,
                         canvas ? canvas->deviceContext : nullptr, canvas ? canvas->colorIndex : -1});
        return PlotView::Draw(target, clip);
    }
    // The regions and extents are copies, but page and device are borrowed: read through page only
    // while the document is alive.
    struct DrawCall {
        Box2i extents;
        PlotPage* page;
        ZafRegion target;
        ZafRegion clip;
        HDC device;
        int colorIndex;
    };
    std::vector<DrawCall> draws;
};

class PlotDocumentTest : public harness::ShownMessagesTest {
protected:
    void SetUp() override
    {
        ShownMessagesTest::SetUp();
        // The spooler is installed as a bare pointer to a member of this fixture, so TearDown has
        // to take it out again before the fixture is destroyed.
        SetPrintSpooler(&spooler);
    }
    void TearDown() override
    {
        SetPrintSpooler(nullptr);
        ShownMessagesTest::TearDown();
    }
    // Prints on the recording spooler's printer; returns what was shown.
    std::string Print(DocumentWindow& document)
    {
        // Shown hands over the messages gathered so far and empties the list. This first call
        // drops what loading may have left, so the text returned belongs to this print alone.
        Shown();
        PrintDocument(&document);
        return Shown();
    }
    // A document with a recording view, opened on the HP-GL text.
    std::unique_ptr<PlotDocument> Opened(const std::string& hpgl)
    {
        box.Write("d.plt", hpgl);
        auto document = std::make_unique<PlotDocument>(&host);
        auto recording = std::make_unique<RecordingPlotView>();
        // The view is built by hand in place of CreateView, so its links to the reader and the
        // document are set here, before Open loads a page into it.
        recording->reader = &document->Hpgl();
        recording->document = document.get();
        // The bare pointer is kept before the move gives ownership away. It is valid only as long
        // as the returned document lives.
        view = recording.get();
        document->view = document->Add(std::move(recording));
        document->Open(box.Path("d.plt").string(), FILE_TYPE_HPGL);
        return document;
    }

    harness::Sandbox box;
    printtest::RecordingSpooler spooler;
    ZafWindow host{0, 0, 640, 480};
    RecordingPlotView* view = nullptr;
};

// PG divides the two pages. They have different extents, 100 and 50 units, so a page drawn with
// the other one's box can be told apart.
const char* TWO_PAGES = "IN;SP1;PA0,0;PD100,100;PG;SP2;PA0,0;PD50,50;";

TEST_F(PlotDocumentTest, OpeningShowsTheFirstPageWhole)
{
    auto document = Opened(TWO_PAGES);
    EXPECT_EQ(host.Title(), box.Path("d.plt").string());
    const Box2i page = document->Hpgl().currentPage->box;
    EXPECT_EQ(view->extents.xmin, page.xmin);
    EXPECT_EQ(view->extents.xmax, page.xmax);
    EXPECT_EQ(view->rotation, 0);
    EXPECT_TRUE(view->Dirty());
    Box2i shown;
    ASSERT_TRUE(document->CurrentPageBox(shown));
    EXPECT_EQ(shown.ymax, page.ymax);
    EXPECT_NE(document->InfoText().find("Format: HP-GL"), std::string::npos);
    EXPECT_TRUE(document->AcceptsType(FILE_TYPE_HPGL));
    EXPECT_FALSE(document->AcceptsType(FILE_TYPE_HPGL2));  // an output keyword only
    EXPECT_EQ(Shown(), "");
}

TEST_F(PlotDocumentTest, AFileThatDoesNotLoadLeavesTheViewAsItWas)
{
    auto document = std::make_unique<PlotDocument>(&host);
    document->CreateView();
    document->Open("nosuch.plt", FILE_TYPE_HPGL);
    EXPECT_EQ(Shown(), "Error opening file nosuch.plt\n");
    const PlotView& shown = *document->View();
    // With no page to take a box from, the extents stay at the unit square 0 .. 1.
    EXPECT_EQ(shown.extents.xmin, 0);
    EXPECT_EQ(shown.extents.xmax, 1);
    EXPECT_EQ(shown.extents.ymax, 1);
    EXPECT_TRUE(shown.Dirty());  // reset all the same
    Box2i page;
    EXPECT_FALSE(document->CurrentPageBox(page));
    EXPECT_EQ(document->PageCount(nullptr, PrintArea(), 1.0), 0);
    // Nothing loaded: the writers stay silent after the load's message.
    document->Export(EXPORT_HPGL, box.Path("o.plt").string());
    document->Export(EXPORT_PDF, box.Path("o.pdf").string());
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(box.Exists("o.plt"));
}

TEST_F(PlotDocumentTest, ExportTable)
{
    auto document = Opened(TWO_PAGES);
    // Commands that are not plot formats do nothing.
    for (ExportCommand command : {EXPORT_NONE, EXPORT_STL_TEXT, EXPORT_C_ARRAY, EXPORT_GID, 99999})
        document->Export(command, box.Path("o.x").string());
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(box.Exists("o.x"));
    document->Export(EXPORT_DXF, box.Path("o.dxf").string());
    EXPECT_EQ(Shown(), "");
    // The 17 characters are the first two group codes and the section name with their CR LF ends:
    // 4 + 9 + 4.
    EXPECT_EQ(box.Read("o.dxf").substr(0, 17), " 0\r\nSECTION\r\n 2\r\n");
}

TEST_F(PlotDocumentTest, TheClipWindowOfTheCommandLine)
{
    auto document = Opened(TWO_PAGES);
    const Box2i page = view->extents;
    // The box is given as xmin, xmax, ymin, ymax, so this window runs from 10 to 20 across and
    // from 30 to 40 up.
    const Box2i window{10, 20, 30, 40};
    // With false the rotation is ignored along with the window: the 90 passed here leaves the view
    // at 0.
    document->ApplyClipWindow(window, false, 90);
    EXPECT_EQ(view->clipBox.xmax, 20);
    EXPECT_EQ(view->extents.xmax, page.xmax);  // without a window only the clip box
    EXPECT_EQ(view->rotation, 0);
    EXPECT_EQ(view->clipWindowGiven, 0);  // the PDF writer then frames each page by its own box
    document->ApplyClipWindow(window, true, 90);
    EXPECT_EQ(view->clipWindowGiven, 1);
    EXPECT_EQ(view->extents.ymin, 30);
    EXPECT_EQ(view->windowBox.ymax, 40);
    EXPECT_EQ(view->rotation, 90);
}

TEST_F(PlotDocumentTest, EveryPagePrintsAndTheViewComesBack)
{
    auto document = Opened(TWO_PAGES);
    PlotPage* first = document->Hpgl().currentPage;
    const Box2i before = view->extents;
    EXPECT_EQ(Print(*document), "");
    // One Draw for each page, in page order, each with the extents of its own page.
    ASSERT_EQ(view->draws.size(), 2u);
    EXPECT_NE(view->draws[1].page, first);  // index 1 is the second page
    EXPECT_EQ(view->draws[1].extents.xmax, view->draws[1].page->box.xmax);
    EXPECT_EQ(view->draws[0].colorIndex, 15);  // white paper
    EXPECT_NE(view->draws[0].device, nullptr);
    // The printable area 1 .. 998 x 1 .. 798 of the 1000 x 800 context.
    EXPECT_EQ(view->draws[0].target.left, 1);
    EXPECT_EQ(view->draws[0].target.right, 998);
    EXPECT_EQ(view->draws[0].target.bottom, 798);
    EXPECT_EQ(view->draws[0].clip, view->draws[0].target);
    // From here on the state that printing changed is checked: current page, extents, device and
    // colour index must be as they were before, or the window would go on showing the last printed
    // page.
    EXPECT_EQ(document->Hpgl().currentPage, first);
    EXPECT_EQ(view->extents.xmax, before.xmax);
    EXPECT_EQ(view->canvas->deviceContext, nullptr);
    EXPECT_EQ(view->canvas->colorIndex, 8);
}

TEST_F(PlotDocumentTest, OneToOneTakesTheAreaIn1016UnitsAnInch)
{
    // Fit to page is switched off in the global settings because this test prints through
    // PrintDocument. The next one calls PrintPage itself and sets the document's own options.
    globalSettings.printFitToPage = 0;
    spooler.mode.printQuality = 600;
    spooler.mode.yResolution = 600;
    spooler.horzRes = 4802;  // an area 1 .. 4800 wide
    spooler.vertRes = 6002;
    auto document = Opened("BP;SP1;PA0,0;PD4000,2000;PU;");
    const Box2i page = document->Hpgl().currentPage->box;
    EXPECT_EQ(Print(*document), "");
    ASSERT_EQ(view->draws.size(), 1u);
    const Box2i window = view->draws[0].extents;
    // The window starts at the page's lower left corner and is not centred on the page.
    EXPECT_EQ(window.xmin, page.xmin);
    EXPECT_EQ(window.ymin, page.ymin);
    // 4799 pixels at 600 dpi; the height by the same units per pixel.
    EXPECT_EQ(window.xmax - window.xmin, 8126);
    // The area is two less than the resolution, 1 .. 6000, thus 5999 pixels: 5999 / 600 * 1016 =
    // 10158.3. The width is 4799 / 600 * 1016 = 8126.3 in the same way.
    EXPECT_EQ(window.ymax - window.ymin, 10158);
}

TEST_F(PlotDocumentTest, OneToOneWindowForEachRotation)
{
    auto document = Opened("BP;SP1;PA0,0;PD4000,2000;PU;");
    document->printOptions.fitToPage = 0;
    document->printOptions.dpiX = 600;
    document->printOptions.dpiY = 600;
    PrintArea area;
    area.left = 0;
    area.top = 0;
    area.right = 4800;
    area.bottom = 2400;
    // The context's own size plays no part, since PrintPage works from the area it is given.
    HDC dc = CreateRecordingDC(10, 10);
    for (int rotation : {0, 90, 180, 270}) {
        view->rotation = rotation;
        // The records of the previous rotation must go, or the count of one and draws[0] would
        // refer to an older print.
        view->draws.clear();
        document->PrintPage(0, dc, area, 1.0);
        ASSERT_EQ(view->draws.size(), 1u);
        const Box2i window = view->draws[0].extents;
        const bool upright = rotation == 0 || rotation == 180;
        // 4800 pixels at 600 dpi are 8 inches, 8 * 1016 = 8128 units, and 2400 pixels are 4064. At
        // 90 and 270 degrees the page lies across the paper, so the two sides change places.
        EXPECT_EQ(window.xmax - window.xmin, upright ? 8128 : 4064) << rotation;
        EXPECT_EQ(window.ymax - window.ymin, upright ? 4064 : 8128) << rotation;
    }
    // A zoom shrinks the window; the area's sides are scaled.
    document->printOptions.zoom = 2.0;
    // The loop leaves the rotation at 270.
    view->rotation = 0;
    view->draws.clear();
    document->PrintPage(0, dc, area, 0.5);
    // The zoom of 2 halves 8128 to 4064. The scale of 0.5 does not enter the window; it only turns
    // the target's 4800 x 2400 into 2400 x 1200.
    EXPECT_EQ(view->draws[0].extents.xmax - view->draws[0].extents.xmin, 4064);
    EXPECT_EQ(view->draws[0].target.right, 2400);
    EXPECT_EQ(view->draws[0].target.bottom, 1200);
    DeleteDC(dc);
}

TEST_F(PlotDocumentTest, OneToOneWithoutAResolutionPrintsFitted)
{
    globalSettings.printFitToPage = 0;
    // No field of the printer's mode is marked as valid, so its resolution counts as not given.
    spooler.mode.fields = 0;
    auto document = Opened(TWO_PAGES);
    // The message comes once for the whole print and not for each page, and both pages are still
    // printed.
    EXPECT_EQ(Print(*document), "Can't print 1=1\nDevice driver doesn't provide resolution information.\n");
    ASSERT_EQ(view->draws.size(), 2u);
    for (const auto& draw : view->draws)
        EXPECT_EQ(draw.extents.xmax, draw.page->box.xmax);
}

TEST_F(PlotDocumentTest, NothingToPrint)
{
    auto document = std::make_unique<PlotDocument>(&host);
    document->CreateView();
    EXPECT_EQ(document->PageCount(nullptr, PrintArea(), 1.0), 0);
    // A document without pages ends in a message, not in an empty print job.
    EXPECT_EQ(Print(*document), "Nothing to print!\n");
}

}  // namespace
