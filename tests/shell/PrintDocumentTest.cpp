// Printing a document through a spooler that records every call: the default
// printer taken once, the resolution rules, the area and mapping, the page
// range and parity, and what each failure does to the job.
#include "harness/TestSupport.h"
#include "platform/PrintSpooler.h"
#include "platform/ZafEvents.h"
#include "platform/ZafWindow.h"
#include "shell/DocumentWindow.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/PrintDocument.h"
#include "shell/RecordingSpooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using printtest::RecordingSpooler;

// A document of a number of pages that records what the printing code gives it.
class PagedDocument : public DocumentWindow {
public:
    PagedDocument(ZafWindow* owner, int pages) : DocumentWindow(owner, 0), pages(pages) {}
    void CreateView() override {}
    void SpareHook() override {}
    bool AcceptsType(FileType) const override { return true; }
    void Open(const std::string&, FileType) override {}
    // A false result makes the document refuse printing; PrintDocument then reports that or stays
    // silent, depending on the command-line mode.
    bool PrintSetup() override { return agrees; }
    // Called once the job is open and before the first page. The resolution is not among the
    // parameters, so it is copied from printOptions, where the printing code has put it by now.
    int PageCount(DeviceContext* target, const PrintArea& given, double givenScale) override
    {
        counted = true;
        countTarget = target;
        area = given;
        scale = givenScale;
        dpiX = printOptions.dpiX;
        dpiY = printOptions.dpiY;
        return pages;
    }
    void PrintPage(int page, DeviceContext*, const PrintArea&, double) override
    {
        // Pages are counted from 0 here, so the default of -1 matches none. The throw comes before
        // the page is recorded, which keeps a failed page out of `printed`.
        if (page == throwAt)
            throw std::runtime_error("drawing failed");
        printed.push_back(page);
    }

    int pages;
    bool agrees = true;
    int throwAt = -1;
    bool counted = false;
    DeviceContext* countTarget = nullptr;
    PrintArea area;
    double scale = 0;
    int dpiX = 0;
    int dpiY = 0;
    std::vector<int> printed;
};

class PrintDocumentTest : public harness::CommandLineModeTest {
protected:
    void SetUp() override
    {
        CommandLineModeTest::SetUp();
        SetPrintSpooler(&spooler);
        // The title becomes the job's name. Its percent sign would show if the name were used as a
        // format string instead of being passed on literally.
        host.SetTitle("my 100%.bmp");
    }
    void TearDown() override
    {
        // The registered spooler is a member of this fixture, so the global pointer has to be
        // cleared before the fixture is destroyed.
        SetPrintSpooler(nullptr);
        CommandLineModeTest::TearDown();
    }
    // Prints and returns what was shown.
    std::string Print(DocumentWindow& document)
    {
        testing::internal::CaptureStdout();
        PrintDocument(&document);
        return testing::internal::GetCapturedStdout();
    }

    RecordingSpooler spooler;
    ZafWindow host{0, 0, 640, 480};
};

TEST_F(PrintDocumentTest, ResolutionAndScaleFromTheDeviceMode)
{
    struct Case {
        uint32_t fields;
        int quality;
        int yResolution;
        // A percentage: 50 gives a factor of 0.5. Zero and negative values fall back to 1.0.
        int scale;
        int dpiX;
        int dpiY;
        double expectedScale;
    };
    // The bits in `fields` say which values of the mode count. With DM_PRINTQUALITY alone, the
    // named qualities become 600, 300, 150 or 75 dpi, 0 becomes 75, and a positive number is the
    // dpi itself; y then follows x. With DM_YRESOLUTION both numbers are taken as they stand, so
    // DMRES_HIGH stays -4. With neither bit both resolutions are -1.
    const Case cases[] = {
        {DM_PRINTQUALITY, DMRES_MEDIUM, 0, 100, 300, 300, 1.0},
        {DM_PRINTQUALITY, DMRES_HIGH, 0, 100, 600, 600, 1.0},
        {DM_PRINTQUALITY, DMRES_LOW, 0, 100, 150, 150, 1.0},
        {DM_PRINTQUALITY, DMRES_DRAFT, 0, 100, 75, 75, 1.0},
        {DM_PRINTQUALITY, 0, 0, 100, 75, 75, 1.0},
        {DM_PRINTQUALITY, 200, 999, 100, 200, 200, 1.0},  // the y field is not in the mode
        {DM_PRINTQUALITY | DM_YRESOLUTION, 600, 600, 100, 600, 600, 1.0},
        {DM_PRINTQUALITY | DM_YRESOLUTION, 600, 1200, 100, 600, 1200, 1.0},
        {DM_YRESOLUTION, DMRES_HIGH, 300, 100, -4, 300, 1.0},  // taken unchanged
        {0, 300, 300, 100, -1, -1, 1.0},
        {DM_PRINTQUALITY | DM_SCALE, 300, 0, 50, 300, 300, 0.5},
        {DM_PRINTQUALITY | DM_SCALE, 300, 0, 0, 300, 300, 1.0},
        {DM_PRINTQUALITY | DM_SCALE, 300, 0, -20, 300, 300, 1.0},
        {DM_SCALE, 300, 0, 200, -1, -1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fields " << c.fields << " quality " << c.quality << " scale " << c.scale);
        // Printing keeps the page setup it obtained in the global settings and uses it again.
        // Without fresh settings, later cases would not see the mode arranged for them.
        globalSettings = GlobalSettings();
        spooler.mode.fields = c.fields;
        spooler.mode.printQuality = c.quality;
        spooler.mode.yResolution = c.yResolution;
        spooler.mode.scale = c.scale;
        PagedDocument document(&host, 1);
        // A leftover value that must not survive: the mode's resolution replaces it, or -1 if the
        // mode gives none.
        document.printOptions.dpiX = 5;
        Print(document);
        EXPECT_EQ(document.dpiX, c.dpiX);
        EXPECT_EQ(document.dpiY, c.dpiY);
        EXPECT_EQ(document.scale, c.expectedScale);
        // The margins the page setup gave are cleared, so the area stays whole.
        EXPECT_EQ(document.area.left, 1);
        EXPECT_EQ(document.area.right, 998);
    }

    globalSettings = GlobalSettings();
    // Without a device mode there is nothing to reset the context with. Resolution and scale take
    // their defaults, and the page is still printed.
    spooler.withMode = false;
    spooler.calls.clear();
    PagedDocument document(&host, 1);
    Print(document);
    EXPECT_EQ(document.dpiX, -1);
    EXPECT_EQ(document.dpiY, -1);
    EXPECT_EQ(document.scale, 1.0);
    EXPECT_FALSE(spooler.Called("ResetDCA"));
    EXPECT_EQ(document.printed, std::vector<int>{0});
}

TEST_F(PrintDocumentTest, MarginsOfAnEarlierPageSetupComeOffAtTheResolution)
{
    struct Case {
        uint32_t flags;
        int margin;
        PrintArea expected;
    };
    // A margin in pixels is the margin times the dpi, divided by the units per inch. For 1000
    // hundredths of a millimetre that is 1000 * 300 / 2540 = 118.1, cut to 118. The area without
    // margins runs from 1 to 998 across and to 798 down, which leaves 1 + 118 = 119, 998 - 118 =
    // 880 and 798 - 118 = 680.
    const Case cases[] = {
        {PSD_INTHOUSANDTHSOFINCHES, 1000, {301, 301, 698, 498, 0}},      // an inch at 300 dpi
        {PSD_INHUNDREDTHSOFMILLIMETERS, 2540, {301, 301, 698, 498, 0}},  // the same in 1/100 mm
        {PSD_INHUNDREDTHSOFMILLIMETERS, 1000, {119, 119, 880, 680, 0}},  // 118.1 truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        globalSettings = GlobalSettings();
        PAGESETUPDLG& setup = globalSettings.pageSetup;
        // The setup is filled in as an earlier dialog would leave it. Printing then takes printer,
        // mode and margins from here and does not ask the spooler for a default, so the margins
        // are not cleared.
        setup.structSize = PAGESETUPDLG_SIZE;
        setup.flags = c.flags;
        setup.marginLeft = setup.marginTop = setup.marginRight = setup.marginBottom = c.margin;
        setup.devNames = std::make_shared<DEVNAMES>(DEVNAMES{"cups", "capture", ""});
        DEVMODEA mode;
        mode.fields = DM_PRINTQUALITY;
        mode.printQuality = 300;
        setup.devMode = std::make_shared<DEVMODEA>(mode);
        PagedDocument document(&host, 1);
        Print(document);
        EXPECT_EQ(spooler.pageSetupCalls, 0);
        EXPECT_EQ(document.area.left, c.expected.left);
        EXPECT_EQ(document.area.top, c.expected.top);
        EXPECT_EQ(document.area.right, c.expected.right);
        EXPECT_EQ(document.area.bottom, c.expected.bottom);
    }
}

TEST_F(PrintDocumentTest, AreaMappingAndJobDescription)
{
    PagedDocument document(&host, 1);
    EXPECT_EQ(Print(document), "");
    EXPECT_FALSE(ErrorWasShown());
    EXPECT_EQ(spooler.seenSize, 84u);
    // This flag asks for the default printer's data without showing a dialog.
    EXPECT_EQ(spooler.seenFlags, PSD_RETURNDEFAULT);
    EXPECT_EQ(globalSettings.pageSetup.marginLeft, 0);
    EXPECT_EQ(globalSettings.pageSetup.marginBottom, 0);
    EXPECT_EQ(document.area.left, 1);
    EXPECT_EQ(document.area.top, 1);
    EXPECT_EQ(document.area.right, 998);
    EXPECT_EQ(document.area.bottom, 798);
    EXPECT_EQ(document.area.spare, 0);
    // Pages are counted against the very context they are printed on, so the layout can depend on
    // the printer's metrics.
    EXPECT_EQ(document.countTarget, spooler.dc);
    // The whole order is compared: the mode is applied before the job starts, the page lies
    // between the start and end of the job, and the context is deleted last.
    const std::vector<std::string> expected = {
        "PageSetupDlgA", "CreateDCA(cups, capture, , null)", "ResetDCA", "StartDocA(my 100%.bmp, null)",
        "StartPage",     "EndPage",                          "EndDoc",   "DeleteDC"};
    EXPECT_EQ(spooler.calls, expected);
    // The mapping mode has to come first, because GDI ignores extents while a fixed mode is set.
    // Equal window and viewport extents map one logical unit to one device unit.
    const std::vector<std::string> mapping = {"SetMapMode(7)", "SetWindowExtEx(998, 998)",
                                              "SetViewportExtEx(998, 998)"};
    EXPECT_EQ(spooler.contextCalls, mapping);
    // Whatever image was shown during printing, the normal pointer must be back afterwards.
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);

    // Printing to a file names the output; a document without an owner has no name.
    globalSettings = GlobalSettings();
    spooler.calls.clear();
    PagedDocument toFile(nullptr, 1);
    toFile.printOptions.printToFile = 1;
    Print(toFile);
    EXPECT_TRUE(spooler.Called("StartDocA(, FILE)"));
}

TEST_F(PrintDocumentTest, PageRangeAndParity)
{
    struct Case {
        int first;
        int last;
        int parity;
        std::vector<int> printed;
    };
    // The range counts from 1 and includes both ends, while `printed` counts from 0: 2 to 3 prints
    // 1 and 2. Parity also goes by the number counted from 1, so the even pages are 1 and 3, and
    // the odd ones within 2 to 5 are 2 and 4. The smallest int as first page must be limited
    // before 1 is subtracted, which would overflow.
    const Case cases[] = {
        {0, 2147483647, PRINT_ALL_PAGES, {0, 1, 2, 3, 4}},
        {2, 3, PRINT_ALL_PAGES, {1, 2}},
        {0, 2147483647, PRINT_EVEN_PAGES, {1, 3}},
        {0, 2147483647, PRINT_ODD_PAGES, {0, 2, 4}},
        {2, 5, PRINT_ODD_PAGES, {2, 4}},
        {-2147483647 - 1, 1, PRINT_ALL_PAGES, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " parity " << c.parity);
        spooler.calls.clear();
        PagedDocument document(&host, 5);
        document.printOptions.firstPage = c.first;
        document.printOptions.lastPage = c.last;
        document.printOptions.parity = c.parity;
        EXPECT_EQ(Print(document), "");
        EXPECT_EQ(document.printed, c.printed);
        // Pages left out by range or parity must not be started either, or the printer would put
        // out blank sheets.
        EXPECT_EQ(std::count(spooler.calls.begin(), spooler.calls.end(), "StartPage"),
                  static_cast<long>(c.printed.size()));
        EXPECT_TRUE(spooler.Called("EndDoc"));
    }
    // The default printer was taken by the first run only.
    EXPECT_EQ(spooler.pageSetupCalls, 1);
}

TEST_F(PrintDocumentTest, NothingToPrintStartsNoJob)
{
    struct Case {
        int pages;
        int first;
        int last;
    };
    // Three ways to select nothing: a document without pages, a range starting at page 4 of 3, and
    // a range that ends before it starts.
    const Case cases[] = {{0, 0, 2147483647}, {3, 4, 9}, {3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        // The flag keeps its value from the case before, so without the reset a missing error
        // would go unnoticed.
        ResetErrorShown();
        spooler.calls.clear();
        PagedDocument document(&host, c.pages);
        document.printOptions.firstPage = c.first;
        document.printOptions.lastPage = c.last;
        EXPECT_EQ(Print(document), "Nothing to print!\n");
        EXPECT_TRUE(ErrorWasShown());
        EXPECT_FALSE(spooler.Called("StartPage"));
        EXPECT_FALSE(spooler.Called("EndDoc"));
        // The job is opened before the pages are counted, so an empty selection has to cancel it
        // instead of ending it.
        EXPECT_TRUE(spooler.Called("AbortDoc"));
        EXPECT_TRUE(spooler.Called("DeleteDC"));
    }
}

TEST_F(PrintDocumentTest, NoPrinterIsReportedAfterThePrintSetup)
{
    spooler.noPrinter = true;
    PagedDocument document(&host, 2);
    EXPECT_EQ(Print(document), "No default printer!\n");
    // A failed request leaves the size at 0, so the setup does not pass for a filled one and the
    // next print asks again.
    EXPECT_EQ(globalSettings.pageSetup.structSize, 0u);
    EXPECT_FALSE(document.counted);

    // The next print asks again; a document that cannot print says so instead.
    PagedDocument refusing(&host, 2);
    refusing.agrees = false;
    EXPECT_EQ(Print(refusing), "Can't print this file type!\n");
    // The spooler is asked for a refusing document as well, which makes two calls, but the refusal
    // decides which message is shown.
    EXPECT_EQ(spooler.pageSetupCalls, 2);

    // Outside command-line mode a refusing document prints silently nothing.
    globalSettings.commandLineMode = 0;
    EXPECT_EQ(Print(refusing), "");
    globalSettings.commandLineMode = 1;

    // A printer that gives no names cannot be printed on.
    globalSettings = GlobalSettings();
    // The fresh settings replaced the mode too, so it is set again before the message is checked.
    globalSettings.commandLineMode = 1;
    spooler.noPrinter = false;
    spooler.withNames = false;
    spooler.calls.clear();
    EXPECT_EQ(Print(document), "No default printer!\n");
    // Without printer names the attempt ends right after the page setup, and no context is
    // created.
    EXPECT_EQ(spooler.calls, std::vector<std::string>{"PageSetupDlgA"});
}

TEST_F(PrintDocumentTest, FailuresEndTheJobAndSayWhy)
{
    struct Case {
        const char* name;
        // Sets one fault on a new spooler. A plain function pointer is enough because the lambdas
        // capture nothing.
        void (*arrange)(RecordingSpooler&);
        std::string shown;
        std::vector<int> printed;
        bool counted;
        bool endDoc;
        bool abortDoc;
    };
    // The point of failure decides how the job ends. Without a context or a started job there is
    // nothing to end or abort. If StartPage fails at index 1, page 0 is complete and the job is
    // ended; at index 0 nothing was printed and it is aborted. If EndPage fails, the page has
    // already been drawn, so it appears in `printed`, but the job is aborted. A failing EndDoc is
    // not followed by AbortDoc.
    const Case cases[] = {
        {"no context", [](RecordingSpooler& s) { s.createFails = true; }, "Can't print: no context\n", {}, false,
         false, false},
        {"no spool", [](RecordingSpooler& s) { s.startDocFails = true; }, "Can't print: no spool\n", {}, false,
         false, false},
        // The pages already printed stay printed.
        {"second page", [](RecordingSpooler& s) { s.startPageFailsAt = 1; }, "Can't print: no memory\n", {0},
         true, true, false},
        {"first page", [](RecordingSpooler& s) { s.startPageFailsAt = 0; }, "Can't print: no memory\n", {}, true,
         false, true},
        // A page that was not taken: nothing is submitted.
        {"end of page", [](RecordingSpooler& s) { s.endPageFailsAt = 1; }, "Can't print: disk full\n", {0, 1},
         true, false, true},
        {"refused job", [](RecordingSpooler& s) { s.endDocFails = true; }, "Can't print: not accepting jobs\n",
         {0, 1, 2}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globalSettings = GlobalSettings();
        globalSettings.commandLineMode = 1;
        ResetErrorShown();
        // A new spooler for each case keeps faults and recorded calls from carrying over. It lives
        // for one pass only, so nothing may print between its end and the next registration.
        RecordingSpooler fresh;
        c.arrange(fresh);
        SetPrintSpooler(&fresh);
        PagedDocument document(&host, 3);
        EXPECT_EQ(Print(document), c.shown);
        EXPECT_TRUE(ErrorWasShown());
        EXPECT_EQ(document.printed, c.printed);
        EXPECT_EQ(document.counted, c.counted);
        EXPECT_EQ(fresh.Called("EndDoc"), c.endDoc);
        EXPECT_EQ(fresh.Called("AbortDoc"), c.abortDoc);
        // A context that was created must be deleted on each of these paths; only a failed
        // creation leaves none to delete.
        EXPECT_EQ(fresh.Called("DeleteDC"), !fresh.createFails);
        EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
    }
}

TEST_F(PrintDocumentTest, ADrawingThatThrowsStillDeletesTheContext)
{
    PagedDocument document(&host, 3);
    // Page 0 is printed normally and drawing page 1 throws, so the exception leaves PrintDocument
    // with a job and a page open.
    document.throwAt = 1;
    // Called directly and not through Print(), where an exception would skip the line that ends
    // the capture of stdout.
    EXPECT_THROW(PrintDocument(&document), std::runtime_error);
    EXPECT_TRUE(spooler.Called("DeleteDC"));
    EXPECT_FALSE(spooler.Called("EndDoc"));
    // The pointer has to be restored while the exception passes through, not only on a normal
    // return.
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
}

}  // namespace
