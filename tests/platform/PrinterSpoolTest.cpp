// The printer side of the platform: a destination's defaults as a device mode
// and page size, the PDF spool file judged by outside readers, the CUPS
// spooler's job handling when no print service answers or its library is
// missing, and libcups loaded only by the runs that print.
#include "harness/Harness.h"
#include "platform/CupsSpooler.h"
#include "platform/PdfSpoolFile.h"
#include "platform/PrinterSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive the change. The name is kept as a bare pointer and must outlive the object;
    // the tests pass literals.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again rather than set to an empty string, which a
        // reader of the environment could tell apart.
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Sizes and margins are in hundredths of a millimetre: 21000 by 29700 is A4. The margins follow in
// the order left, top, right, bottom.
PrinterMedia Media(int width, int length, int left, int top, int right, int bottom)
{
    PrinterMedia m;
    m.width = width;
    m.length = length;
    m.left = left;
    m.top = top;
    m.right = right;
    m.bottom = bottom;
    return m;
}

TEST(PrinterSettings, ResolutionOptions)
{
    struct Case {
        const char* text;
        bool valid;
        int x;
        int y;
        bool perCentimetre;
    };
    // One number serves both axes, and the unit has to follow directly and end the text. Zero is
    // refused on either axis, and so is a number as large as 99999999.
    const Case cases[] = {
        {"600dpi", true, 600, 600, false},   {"300x600dpi", true, 300, 600, false},
        {"118dpcm", true, 118, 118, true},   {"59x118dpcm", true, 59, 118, true},
        {"", false, 0, 0, false},            {"dpi", false, 0, 0, false},
        {"600", false, 0, 0, false},         {"600dpix", false, 0, 0, false},
        {"-5dpi", false, 0, 0, false},       {"0dpi", false, 0, 0, false},
        {"300x0dpi", false, 0, 0, false},    {"300xdpi", false, 0, 0, false},
        {"99999999dpi", false, 0, 0, false}, {"600 dpi", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = ParseResolutionOption(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid);
        // The refused texts have no value to look into, so reading the fields below would be
        // invalid for them.
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->x, c.x);
        EXPECT_EQ(parsed->y, c.y);
        EXPECT_EQ(parsed->perCentimetre, c.perCentimetre);
    }
}

TEST(PrinterSettings, ResolutionBecomesClampedDpi)
{
    struct Case {
        std::optional<PrinterResolution> resolution;
        int dpiX;
        int dpiY;
    };
    // Each axis is limited to 72 to 600 dpi on its own: 50 by 600 becomes 72 by 600. Values per
    // centimetre are multiplied by 2.54 and rounded, so 59 gives 149.86 and then 150, while 236
    // gives 599.44 and then 599. A zero or absent resolution becomes 300.
    const Case cases[] = {
        {PrinterResolution{150, 150, false}, 150, 150},
        {PrinterResolution{2400, 1200, false}, 600, 600},  // a page is drawn in memory
        {PrinterResolution{50, 600, false}, 72, 600},
        {PrinterResolution{118, 118, true}, 300, 300},  // 299.72 rounded
        {PrinterResolution{59, 236, true}, 150, 599},
        {PrinterResolution{0, 0, false}, 300, 300},
        {std::nullopt, 300, 300},
    };
    for (const Case& c : cases) {
        // No case expects zero, so an output that is left unset fails the checks.
        int x = 0;
        int y = 0;
        ResolutionToDpi(c.resolution, x, y);
        EXPECT_EQ(x, c.dpiX);
        EXPECT_EQ(y, c.dpiY);
    }
}

TEST(PrinterSettings, DestinationBecomesDeviceModeAndPageSize)
{
    struct Case {
        const char* name;
        std::optional<PrinterMedia> media;
        PrinterResolution resolution;
        int horzRes;
        int vertRes;
    };
    // Pixels are the size less both margins, divided by 2540 and multiplied by the dpi, then
    // rounded. With margins of 635 on each side, A4 is 19730 wide, and 19730 / 2540 * 300 = 2330.3
    // gives 2330. Missing media, a negative size, or margins that use up the whole width (10500 +
    // 10500 = 21000) fall back to A4 without margins.
    const Case cases[] = {
        {"A4", Media(21000, 29700, 0, 0, 0, 0), {150, 150, false}, 1240, 1754},
        {"A4 as CUPS gives it", Media(20990, 29704, 0, 0, 0, 0), {150, 150, false}, 1240, 1754},
        {"margins come off", Media(21000, 29700, 635, 1270, 635, 1270), {300, 300, false}, 2330, 3208},
        {"uneven margins", Media(21590, 27940, 635, 1270, 1270, 635), {300, 600, false}, 2325, 6150},
        {"too fine", Media(21000, 29700, 0, 0, 0, 0), {2400, 2400, false}, 4961, 7016},
        {"per cm", Media(21000, 29700, 0, 0, 0, 0), {59, 59, true}, 1240, 1754},
        {"no media", std::nullopt, {150, 150, false}, 1240, 1754},
        {"margins leave nothing", Media(21000, 29700, 10500, 0, 10500, 0), {150, 150, false}, 1240, 1754},
        {"negative size", Media(-21000, 29700, 0, 0, 0, 0), {150, 150, false}, 1240, 1754},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DEVMODEA mode = MakePrinterDevMode("capture/draft", c.resolution, c.media);
        EXPECT_EQ(mode.deviceName, "capture/draft");
        EXPECT_EQ(mode.fields, DM_PRINTQUALITY | DM_YRESOLUTION);
        CupsSpooler spooler;
        // With a device mode in hand the context is made without asking a print service. A null
        // mode makes CreateDCA look the printer up, which the later tests show failing.
        HDC dc = spooler.CreateDCA("cups", "capture/draft", "", &mode);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzRes);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertRes);
        // The mode already holds the limited resolution, so for the 2400 dpi case both sides are
        // 600.
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), mode.printQuality);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), mode.yResolution);
        EXPECT_TRUE(spooler.DeleteDC(dc));
    }
    // The resolution of the mode itself.
    const DEVMODEA mode = MakePrinterDevMode("capture", PrinterResolution{600, 1200, false}, std::nullopt);
    // The 1200 dpi asked for vertically is cut to 600 in the mode itself, and absent media leaves
    // the A4 paper size there.
    EXPECT_EQ(mode.printQuality, 600);
    EXPECT_EQ(mode.yResolution, 600);
    EXPECT_EQ(mode.paperWidth, 21000);
    EXPECT_EQ(mode.paperLength, 29700);
}

TEST(PrinterSettings, DeviceModesOfOtherOriginsKeepToTheLimits)
{
    struct Case {
        uint32_t fields;
        int quality;
        int yResolution;
        int dpiX;
        int dpiY;
    };
    // Only values whose flag is set in fields count: with no flags the two 1200s are ignored and
    // 300 applies. DMRES_HIGH and DMRES_DRAFT are negative codes rather than dpi, and with the
    // print quality alone flagged they set both axes. Plain numbers are limited as before, so
    // 100000 becomes 600 and -5 becomes 72.
    const Case cases[] = {
        {DM_PRINTQUALITY | DM_YRESOLUTION, 300, 150, 300, 150},
        {DM_PRINTQUALITY, DMRES_HIGH, 0, 600, 600},
        {DM_PRINTQUALITY, DMRES_DRAFT, 0, 75, 75},
        {DM_PRINTQUALITY | DM_YRESOLUTION, 100000, -5, 600, 72},
        {0, 1200, 1200, 300, 300},
    };
    for (const Case& c : cases) {
        DEVMODEA mode;
        mode.fields = c.fields;
        mode.printQuality = c.quality;
        mode.yResolution = c.yResolution;
        int x = 0;
        int y = 0;
        DpiOf(mode, x, y);
        EXPECT_EQ(x, c.dpiX);
        EXPECT_EQ(y, c.dpiY);
    }
}

// Pages written by the spool file, read back by qpdf, pdfinfo and pdfimages.
TEST(PdfSpoolFile, PagesAreImagesOverThePrintableArea)
{
    harness::Sandbox sandbox;
    std::FILE* file = std::fopen(sandbox.Path("job.pdf").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The test never closes the stream itself. Finish has to leave a complete file on disk, since
    // the outside programs below open it by name.
    PdfSpoolFile spool(file);
    // A 6 x 4 page: white with a red pixel at (1, 1) and a blue one at the far corner.
    DrawingSurface page;
    ASSERT_TRUE(page.Allocate(6, 4));
    // Filling everything from the first row on in one call relies on the rows lying one after
    // another in memory.
    std::memset(page.Row(0), 0xFF, page.ByteCount());
    page.Put(1, 1, 255, 0, 0);
    page.Put(5, 3, 0, 0, 255);
    const PrinterMedia letter = Media(21590, 27940, 635, 1270, 635, 1270);
    ASSERT_TRUE(spool.AddPage(page, letter));
    // The same surface is changed after the first page was added. Page one must still come out
    // with the red pixel, so AddPage has to take the pixels as they are at the call.
    page.Put(1, 1, 0, 255, 0);
    ASSERT_TRUE(spool.AddPage(page, DefaultPrinterMedia()));
    EXPECT_EQ(spool.PageCount(), 2);
    ASSERT_TRUE(spool.Finish());

    EXPECT_EQ(sandbox.Shell("qpdf --check job.pdf > /dev/null"), 0);
    const std::string info = sandbox.ShellOutput("pdfinfo -f 1 -l 2 job.pdf");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    // Points are hundredths of a millimetre * 72 / 2540: 21590 gives 612 and 27940 gives 792.
    EXPECT_NE(info.find("Page    1 size:  612 x 792 pts (letter)"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // tail drops the two heading lines, and awk keeps the page, width, height, colour space and
    // bits per component.
    const std::string images = sandbox.ShellOutput("pdfimages -list job.pdf | tail -n +3 | awk '{print $1, $4, $5, $6, $8}'");
    EXPECT_EQ(images, "1 6 4 rgb 8\n2 6 4 rgb 8\n");
    // The image lies over the printable area: the page less its margins.
    const std::string box = sandbox.ShellOutput("grep -a ' cm /Im0 Do' job.pdf");
    // For the letter page, 21590 - 2 * 635 = 20320 is 8 inches or 576 points wide, and 27940 - 2 *
    // 1270 = 25400 is 720 points high. It starts 18 points from the left and 36 from the bottom,
    // since PDF coordinates begin at the lower left corner. The default media has no margins, so
    // its image fills the page.
    EXPECT_EQ(box, "q 576.000 0 0 720.000 18.000 36.000 cm /Im0 Do Q\nq 595.276 0 0 841.890 0.000 0.000 cm /Im0 Do Q\n");
    ASSERT_EQ(sandbox.Shell("pdfimages -png job.pdf im && pngtopnm im-000.png > a.ppm && pngtopnm im-001.png > b.ppm"), 0);
    // The expected pictures are built by netpbm alone, so the comparison doesn't depend on the
    // project's own drawing code.
    ASSERT_EQ(sandbox.Shell("ppmmake white 6 4 > w.ppm && ppmmake red 1 1 > r.ppm && ppmmake green 1 1 > g.ppm && "
                            "ppmmake blue 1 1 > u.ppm && pnmpaste r.ppm 1 1 w.ppm | pnmpaste u.ppm 5 3 > ea.ppm && "
                            "pnmpaste g.ppm 1 1 w.ppm | pnmpaste u.ppm 5 3 > eb.ppm"),
              0);
    EXPECT_EQ(sandbox.Shell("cmp a.ppm ea.ppm && cmp b.ppm eb.ppm"), 0);
}

TEST(PdfSpoolFile, AWriteFailureIsReported)
{
    // Writes to this device fail for lack of space, though stdio may hold the bytes back for a
    // while.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full)
        GTEST_SKIP() << "no /dev/full";
    PdfSpoolFile spool(full);
    DrawingSurface page;
    ASSERT_TRUE(page.Allocate(300, 300));
    // Buffered bytes reach the device at the latest when the file is closed.
    const bool added = spool.AddPage(page, DefaultPrinterMedia());
    const bool finished = spool.Finish();
    // Either call may be the one that notices the failure, so only success of both would be wrong.
    // Finish is called even when AddPage has failed.
    EXPECT_FALSE(added && finished);
    EXPECT_NE(spool.Error().find("Can't write the spool file"), std::string::npos) << spool.Error();
}

class CupsSpoolerJob : public ::testing::Test {
protected:
    // Counts the entries of the sandbox's spool folder. The folder must exist already, because
    // directory_iterator throws on a missing one, and TMPDIR must point there for the count to
    // mean anything.
    int SpoolFiles() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(sandbox.Path("spool"))) {
            (void)entry;
            ++count;
        }
        return count;
    }
    // A low resolution keeps the pages small. Without media the page is A4, and 21000 / 2540 * 72
    // = 595.3 by 841.9 gives 595 by 842 pixels.
    HDC MakeContext()
    {
        const DEVMODEA mode = MakePrinterDevMode("capture", PrinterResolution{72, 72, false}, std::nullopt);
        return spooler.CreateDCA("cups", "capture", "", &mode);
    }

    // Members are destroyed in reverse order, so the spooler goes while the sandbox folder still
    // exists. Keep the sandbox declared first.
    harness::Sandbox sandbox;
    CupsSpooler spooler;
};

// Without a print service the job is made and refused; its spool never stays.
TEST_F(CupsSpoolerJob, ARefusedJobLeavesNoSpoolFile)
{
    ASSERT_EQ(sandbox.Shell("mkdir spool"), 0);
    ScopedEnv tmp("TMPDIR", sandbox.Path("spool").string());
    // Nothing listens on this socket path, which keeps the test away from a print service running
    // on the machine.
    ScopedEnv server("CUPS_SERVER", sandbox.Path("no-cups.sock").string());
    HDC dc = MakeContext();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 595);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 842);
    EXPECT_EQ(dc->Surface(), nullptr);  // no page held between pages

    EXPECT_EQ(spooler.StartPage(dc), 0);  // no job yet
    DOCINFOA info;
    info.docName = "a b 100%.bmp";
    // The spool file appears as soon as the job starts, before there is a page.
    ASSERT_GT(spooler.StartDocA(dc, &info), 0) << spooler.LastError();
    ASSERT_EQ(SpoolFiles(), 1);
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.Path("spool"))) {
        struct stat st {};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        // Only the owner may read or write the file, as it holds the contents of the user's
        // document.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The refused second start must leave the first job usable: the pages below still go into it.
    EXPECT_EQ(spooler.StartDocA(dc, &info), 0);  // one job at a time
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(spooler.StartPage(dc), 0) << spooler.LastError();
        // The surface exists between StartPage and EndPage. Coordinates (594, 841) are the last
        // pixel of a 595 by 842 page, so both ends of the memory are checked.
        ASSERT_NE(dc->Surface(), nullptr);
        EXPECT_EQ(dc->Surface()->Width(), 595);
        EXPECT_EQ(dc->Surface()->Get(0, 0), 0xFFFFFFu);  // a fresh page is white
        EXPECT_EQ(dc->Surface()->Get(594, 841), 0xFFFFFFu);
        ASSERT_GT(spooler.EndPage(dc), 0) << spooler.LastError();
    }
    // The missing service shows up only here, where the finished job is submitted. The result is 0
    // with an error set, and the spool file is removed all the same.
    EXPECT_EQ(spooler.EndDoc(dc), 0);
    EXPECT_FALSE(spooler.LastError().empty());
    EXPECT_EQ(SpoolFiles(), 0);

    // A job that is dropped, and one left open when the context goes, leave nothing either.
    ASSERT_GT(spooler.StartDocA(dc, &info), 0);
    // The context accepted a new job after the refused one, so a failed EndDoc must also clear the
    // job's state.
    EXPECT_GT(spooler.AbortDoc(dc), 0);
    EXPECT_EQ(SpoolFiles(), 0);
    ASSERT_GT(spooler.StartDocA(dc, &info), 0);
    ASSERT_GT(spooler.StartPage(dc), 0);
    EXPECT_EQ(SpoolFiles(), 1);
    // Both a page and its job are still open here, and deleting the context has to clean up after
    // both.
    EXPECT_TRUE(spooler.DeleteDC(dc));
    EXPECT_EQ(SpoolFiles(), 0);
}

TEST_F(CupsSpoolerJob, JobsThatCannotStart)
{
    ASSERT_EQ(sandbox.Shell("mkdir spool"), 0);
    HDC dc = MakeContext();
    ASSERT_NE(dc, nullptr);
    DOCINFOA info;
    info.docName = "x";
    {
        // The inner block puts TMPDIR back before the next ScopedEnv changes it, so the two never
        // overlap.
        ScopedEnv tmp("TMPDIR", sandbox.Path("no/such/folder").string());
        EXPECT_EQ(spooler.StartDocA(dc, &info), 0);
        EXPECT_NE(spooler.LastError().find("spool file"), std::string::npos) << spooler.LastError();
    }
    ScopedEnv tmp("TMPDIR", sandbox.Path("spool").string());
    info.output = "FILE";
    // A document with an output name is refused before a spool file is made.
    EXPECT_EQ(spooler.StartDocA(dc, &info), 0);
    EXPECT_EQ(SpoolFiles(), 0);
    // A job without a page is never submitted.
    info.output = nullptr;
    ASSERT_GT(spooler.StartDocA(dc, &info), 0);
    // The pageless job counts as a failure for the caller, and its spool file goes as well.
    EXPECT_EQ(spooler.EndDoc(dc), 0);
    EXPECT_EQ(SpoolFiles(), 0);
    EXPECT_TRUE(spooler.DeleteDC(dc));

    // Another driver name than "cups" gives no context, and the null contexts below are turned
    // down with 0 or false.
    EXPECT_EQ(spooler.CreateDCA("winspool", "capture", "", nullptr), nullptr);
    EXPECT_EQ(spooler.StartDocA(nullptr, &info), 0);
    EXPECT_FALSE(spooler.DeleteDC(nullptr));

    // Media too large to hold as one page in memory: the page cannot start.
    const DEVMODEA huge = MakePrinterDevMode("capture", PrinterResolution{600, 600, false},
                                             Media(1000000, 1000000, 0, 0, 0, 0));
    dc = spooler.CreateDCA("cups", "capture", "", &huge);
    // The context itself can be made because no page memory is taken before StartPage. At 600 dpi,
    // 1000000 / 2540 * 600 is about 236220 pixels each way, or some 56 billion in all.
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(spooler.StartDocA(dc, &info), 0);
    EXPECT_EQ(spooler.StartPage(dc), 0);
    EXPECT_NE(spooler.LastError().find("Not enough memory"), std::string::npos);
    // The failed page leaves its job open, so deleting the context must also remove that spool
    // file.
    EXPECT_TRUE(spooler.DeleteDC(dc));
    EXPECT_EQ(SpoolFiles(), 0);
}

// A library that cannot be loaded, or one without the calls, is a print
// service that cannot be reached: no default printer, and a job made from a
// device mode is refused, leaving no spool file.
TEST_F(CupsSpoolerJob, WithoutTheLibraryNothingPrints)
{
    ASSERT_EQ(sandbox.Shell("mkdir spool"), 0);
    ScopedEnv tmp("TMPDIR", sandbox.Path("spool").string());
    // The first name can't be loaded at all. The second is a real library that has no CUPS calls,
    // so loading it can succeed while looking up the calls fails.
    for (const char* library : {"libvantoric-no-such-cups.so.2", "libz.so.1"}) {
        SCOPED_TRACE(library);
        CupsSpooler missing(library);
        PAGESETUPDLG setup;
        setup.structSize = PAGESETUPDLG_SIZE;
        // Asks for the default printer without showing a dialog.
        setup.flags = PSD_RETURNDEFAULT;
        EXPECT_FALSE(missing.PageSetupDlgA(&setup));
        EXPECT_EQ(missing.LastError(), "No default printer");
        EXPECT_EQ(setup.devNames, nullptr);
        EXPECT_EQ(missing.CreateDCA("cups", "capture", "", nullptr), nullptr);
        // rfind from position 0 checks only how the message starts, because the reason after the
        // colon depends on the library.
        EXPECT_EQ(missing.LastError().rfind("The printer capture is not available: ", 0), 0u) << missing.LastError();

        const DEVMODEA mode = MakePrinterDevMode("capture", PrinterResolution{72, 72, false}, std::nullopt);
        // The device mode spares the printer lookup, so the job gets as far as EndDoc before the
        // library is needed.
        HDC dc = missing.CreateDCA("cups", "capture", "", &mode);
        ASSERT_NE(dc, nullptr);
        DOCINFOA info;
        info.docName = "x";
        ASSERT_GT(missing.StartDocA(dc, &info), 0) << missing.LastError();
        ASSERT_GT(missing.StartPage(dc), 0) << missing.LastError();
        EXPECT_EQ(missing.EndDoc(dc), 0);
        // The error must name the library, so the user can see what is missing.
        EXPECT_NE(missing.LastError().find(library), std::string::npos) << missing.LastError();
        EXPECT_EQ(SpoolFiles(), 0);
        EXPECT_TRUE(missing.DeleteDC(dc));
    }
}

// The dynamic loader's own log: a conversion loads no libcups, a print loads
// it when it asks for the printer (none answers in the harness).
TEST(CupsLoading, OnlyPrintingLoadsTheLibrary)
{
    harness::Sandbox sandbox;
    sandbox.Write("t.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                           "endloop\nendfacet\nendsolid t\n");
    harness::RunOptions options;
    // Makes the glibc loader report its library searches on standard error, which the harness
    // returns in err.
    options.env["LD_DEBUG"] = "libs";
    const harness::RunResult converted = sandbox.Run({"t.stl", "o.stl,stl"}, options);
    EXPECT_EQ(converted.status, 0) << converted.out;
    ASSERT_TRUE(sandbox.Exists("o.stl"));
    // Proves that there is a log at all. With an empty one, the check that libcups is absent would
    // pass without showing anything.
    EXPECT_NE(converted.err.find("calling init: "), std::string::npos) << "no loader log: " << converted.err;
    EXPECT_EQ(converted.err.find("libcups"), std::string::npos) << converted.err;

    const harness::RunResult printed = sandbox.Run({"-p", "t.stl"}, options);
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.out, "No default printer!\n");
    EXPECT_NE(printed.err.find("calling init: "), std::string::npos) << printed.err;
    // The loader's log names the library once the program tries to load it, even though the print
    // itself then fails with status 1.
    EXPECT_NE(printed.err.find("libcups.so.2"), std::string::npos) << printed.err;
}

TEST(CupsSpooler, NoPrintServiceMeansNoDefaultPrinter)
{
    harness::Sandbox sandbox;
    // Unlike the test with unusable libraries, this one uses the spooler's default library and
    // removes only the service.
    ScopedEnv server("CUPS_SERVER", sandbox.Path("no-cups.sock").string());
    CupsSpooler spooler;
    PAGESETUPDLG setup;
    setup.structSize = PAGESETUPDLG_SIZE;
    setup.flags = PSD_RETURNDEFAULT;
    EXPECT_FALSE(spooler.PageSetupDlgA(&setup));
    EXPECT_EQ(setup.devMode, nullptr);
    EXPECT_EQ(setup.devNames, nullptr);
    // Without a device mode the printer must be looked up, and nobody answers.
    EXPECT_EQ(spooler.CreateDCA("cups", "capture", "", nullptr), nullptr);
    setup.flags = 0;  // would need a dialog
    EXPECT_FALSE(spooler.PageSetupDlgA(&setup));
}

}  // namespace
