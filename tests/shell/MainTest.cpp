/*
 * Checks how a run ends and how files find their documents: from a thrown value to an exit status,
 * and from a file type to the document that opens it. The guard tests pass throwing functions to
 * RunGuarded and hand its result to ExitStatusFor, which also depends on whether an error was
 * shown earlier. The window box tests are plain arithmetic, while the host tests send paths
 * through HostWindow::OpenDocument and look at the document, type and path left behind. The
 * settings, the shown-error state, the document makers and HostWindow::instance are shared by the
 * whole process, so setup must come before the call that reads them.
 */
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "plot/PlotDocument.h"
#include "raster/RasterDocument.h"
#include "shell/CommandLine.h"
#include "shell/DocumentFactory.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/HexDocument.h"
#include "shell/HostWindow.h"
#include "shell/Main.h"
#include "shell/OutputFile.h"
#include "app/ProgramDocuments.h"
#include "shell/TextDocument.h"
#include "view3d/ModelDocument.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every case starts in command-line mode, so messages land on standard output.
class MainTest : public harness::CommandLineModeTest {};

using MainGuard = MainTest;

TEST_F(MainGuard, ThrownFalseIsAnInternalError)
{
    testing::internal::CaptureStdout();
    // The thrown bool gets a message of its own, apart from the one for other types. The guard
    // turns it into -1, and an eight-bit exit status holds -1 as 255.
    int result = RunGuarded([]() -> int { throw false; });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Internal error! Please, contact to developer!\n");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ExitStatusFor(result), 255);
}

TEST_F(MainGuard, OutputFailureHasBeenReported)
{
    testing::internal::CaptureStdout();
    // This exception stays silent and leaves the shown-error state unset, so the 255 comes from
    // the -1 alone.
    int result = RunGuarded([]() -> int { throw OutputFailure(); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ErrorWasShown());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ExitStatusFor(result), 255);
}

TEST_F(MainGuard, AnythingElseIsAnUnknownInternalError)
{
    // A standard exception, an allocation failure and a plain int share one message. The text
    // "boom" must not appear in it, since the captured output is compared whole.
    const std::vector<std::function<int()>> throwers = {
        []() -> int { throw std::runtime_error("boom"); },
        []() -> int { throw std::bad_alloc(); },
        []() -> int { throw 42; },
    };
    for (const auto& thrower : throwers) {
        // The shown-error state outlives a pass, so it is reset to keep each thrower independent
        // of the one before.
        ResetErrorShown();
        testing::internal::CaptureStdout();
        int result = RunGuarded(thrower);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Unknown internal error! Please, contact to developer!\n");
        EXPECT_EQ(ExitStatusFor(result), 255);
    }
}

TEST_F(MainGuard, ResultPassesThrough)
{
    EXPECT_EQ(RunGuarded([] { return 0; }), 0);
    EXPECT_EQ(ExitStatusFor(0), 0);
    EXPECT_EQ(RunGuarded([] { return 1; }), 1);
    EXPECT_EQ(ExitStatusFor(1), 1);
}

TEST_F(MainGuard, AnErrorShownMakesTheStatusOne)
{
    testing::internal::CaptureStdout();
    // The percent sign must come out unchanged, so the text may not be used as a printf format:
    // "%.b" would be read as a conversion.
    ShowError("Can't open 100%.bmp!");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open 100%.bmp!\n");
    // A shown error raises a result of 0 to status 1, but it does not hide the stronger failure:
    // -1 still gives 255.
    EXPECT_EQ(ExitStatusFor(0), 1);
    EXPECT_EQ(ExitStatusFor(-1), 255);
}

TEST_F(MainTest, BareRunWritesTheUsageText)
{
    // The fixture has already switched to command-line mode. Clearing it lets Main start as a
    // fresh process would.
    globalSettings.commandLineMode = 0;
    char name[] = "vantoric";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    int result = Main(1, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(UsageText()));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(HostWindow::instance, nullptr);
}

TEST_F(MainTest, ArgumentsEndAtTheFirstMissingEntry)
{
    char name[] = "vantoric";
    char in[] = "in.bmp,bmp";
    // The count passed below is 4, but entry 2 is null. Reading must stop there, or a null pointer
    // would be taken for an argument. Unlike the bare run, which returns 0, this incomplete one
    // returns 1.
    char* argv[] = {name, in, nullptr, nullptr};
    testing::internal::CaptureStdout();
    int result = Main(4, argv);  // as if only the input were given
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(UsageText()));
    EXPECT_EQ(result, 1);
}

TEST_F(MainTest, SettingsOfThePrintRoad)
{
    globalSettings.commandLineMode = 0;
    char name[] = "vantoric";
    char option[] = "-p1";
    char in[] = "d.x,hpgl";
    char* argv[] = {name, option, in, nullptr};
    testing::internal::CaptureStdout();
    // The failed open does not end the run: printing is still tried and adds its own message. Main
    // returns 0 all the same, and only the errors shown make the exit status 1.
    int result = Main(3, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error opening file d.x\nNo default printer!\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ExitStatusFor(result), 1);
    EXPECT_EQ(globalSettings.commandLineMode, 1);
    EXPECT_EQ(globalSettings.printFitToPage, 0);
}

TEST(HpglWindow, HalfSizeFromLowerLeftAndNegativeHalfFromUpperRight)
{
    Box2i page;
    page.xmin = 0;
    page.xmax = 999;
    page.ymin = 0;
    page.ymax = 499;
    // Both ends of the page count, so it is 999 - 0 + 1 = 1000 wide and 500 high. Half of each
    // gives 500 and 250, added to the lower left corner.
    Box2i w = HpglWindowBox(page, 0, 0, 0.5, 0.5);
    EXPECT_EQ(w.xmin, 0);
    EXPECT_EQ(w.xmax, 500);
    EXPECT_EQ(w.ymin, 0);
    EXPECT_EQ(w.ymax, 250);
    // The start is now 0 + 1 * 1000 = 1000, and the size is -500, so the other edge is 500. The
    // edges are then swapped to keep xmin below xmax; the height goes the same way, from 500 to
    // 250.
    w = HpglWindowBox(page, 1, 1, -0.5, -0.5);
    EXPECT_EQ(w.xmin, 500);
    EXPECT_EQ(w.xmax, 1000);
    EXPECT_EQ(w.ymin, 250);
    EXPECT_EQ(w.ymax, 500);
}

TEST(HpglWindow, ProductsTruncateTowardZero)
{
    Box2i page;
    page.xmin = -10;
    page.xmax = 9;  // 20 units wide
    page.ymin = 5;
    page.ymax = 7;  // 3 units high
    // Each product is cut to an integer before it is added. Cutting the sum instead would give
    // other edges: -10 + 6.6 = -3.4 would become -3, where -10 + 6 is -4.
    Box2i w = HpglWindowBox(page, 0.33, -0.4, 0.26, 0.5);
    EXPECT_EQ(w.xmin, -10 + 6);         // 6.6 -> 6
    EXPECT_EQ(w.xmax, -10 + 6 + 5);     // 5.2 -> 5
    EXPECT_EQ(w.ymin, 5 - 1);           // -1.2 -> -1
    EXPECT_EQ(w.ymax, 5 - 1 + 1);       // 1.5 -> 1
}

TEST(HpglWindow, NonFiniteAndHugeValuesSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Box2i page;
    page.xmin = 0;
    page.xmax = 999;
    page.ymin = 0;
    page.ymax = 499;
    struct Case {
        double x, y, w, h;
        int xmin, xmax, ymin, ymax;
    };
    // NaN counts as 0, and products beyond the int range stop at its ends. In the third row the
    // width saturates to INT_MAX, so xmax is INT_MIN + INT_MAX = -1. In the fourth, 1e308 times
    // 1000 overflows even a double and still ends at INT_MAX.
    const Case cases[] = {
        {nan, nan, nan, nan, 0, 0, 0, 0},
        {inf, 0, 0, 0, INT_MAX, INT_MAX, 0, 0},
        {-inf, 0, inf, -inf, INT_MIN, -1, INT_MIN, 0},  // INT_MIN + INT_MAX
        {0, 0, 1e308, -1e308, 0, INT_MAX, INT_MIN, 0},
        {0.5, 0, inf, 0, 500, INT_MAX, 0, 0},           // the sum clamps
        {8, 0, 1, 1, 8000, 9000, 0, 500},                // 0x1p3
    };
    for (const Case& c : cases) {
        Box2i w = HpglWindowBox(page, c.x, c.y, c.w, c.h);
        EXPECT_EQ(w.xmin, c.xmin) << c.x << "," << c.y << "," << c.w << "," << c.h;
        EXPECT_EQ(w.xmax, c.xmax) << c.x << "," << c.y << "," << c.w << "," << c.h;
        EXPECT_EQ(w.ymin, c.ymin) << c.x << "," << c.y << "," << c.w << "," << c.h;
        EXPECT_EQ(w.ymax, c.ymax) << c.x << "," << c.y << "," << c.w << "," << c.h;
    }
}

TEST(HpglWindow, PageAtTheIntLimits)
{
    Box2i page;
    page.xmin = INT_MIN;
    page.xmax = INT_MAX;  // 2^32 units wide: the product saturates
    page.ymin = INT_MAX;
    page.ymax = INT_MAX;
    // The width does not fit an int, so it has to be worked out in a wider type. Vertically the
    // page is one unit high: the start INT_MAX + 1 is clamped to INT_MAX before the height of -1
    // is added. Clamping only the final sum would give INT_MAX instead of INT_MAX - 1 for ymin.
    Box2i w = HpglWindowBox(page, 1, 1, 1, -1);
    EXPECT_EQ(w.xmin, -1);               // INT_MIN + INT_MAX
    EXPECT_EQ(w.xmax, INT_MAX - 1);      // -1 + INT_MAX
    EXPECT_EQ(w.ymin, INT_MAX - 1);      // INT_MAX, less one, swapped
    EXPECT_EQ(w.ymax, INT_MAX);          // INT_MAX + 1 clamps
}

using HostWindowTest = MainTest;

TEST_F(HostWindowTest, FactoryKindOfEveryType)
{
    // The expected kinds are spelled out by number rather than taken from the code under test.
    // Types named in no branch, such as 0 and 41, fall to the hex dump.
    for (FileType type = 0; type <= 41; ++type) {
        DocumentKind expected = DocumentKind::Hex;
        if (type == 6 || type == 10 || type == 12 || type == 14 || type == 36 || type == 38)
            expected = DocumentKind::Text;
        else if (type == 15)
            expected = DocumentKind::Plot;
        else if (type == 17 || type == 19 || type == 20 || type == 21 || type == 22 || type == 24 || type == 25)
            expected = DocumentKind::Raster;
        else if ((type >= 27 && type <= 35) || type == 37 || type == 39)
            expected = DocumentKind::Model;
        EXPECT_EQ(DocumentKindFor(type), expected) << "type " << type;
        // Each new document accepts the types it was made for, except the text
        // document, which takes plain text only.
        auto document = CreateDocument(ProgramDocumentMakers(), type, nullptr);
        // The hex document is narrow as well: it is made for type 0, for example, but accepts only
        // type 1.
        bool acceptsOwnType = expected == DocumentKind::Text ? type == 6
                              : expected == DocumentKind::Hex ? type == 1
                                                              : true;
        EXPECT_EQ(document->AcceptsType(type), acceptsOwnType) << "type " << type;
    }
}

TEST_F(HostWindowTest, ShellAloneMakesOnlyTextAndHexDumps)
{
    // A default set of makers has none of the program's documents filled in, which leaves the text
    // and hex documents the shell makes itself.
    const DocumentMakers shellOnly;
    EXPECT_NE(dynamic_cast<TextDocument*>(CreateDocument(shellOnly, FILE_TYPE_TEXT, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<HexDocument*>(CreateDocument(shellOnly, FILE_TYPE_BINARY, nullptr).get()), nullptr);
    // A kind the entry point did not fill in is a fault of the program, not a hex dump.
    for (FileType type : {FILE_TYPE_BMP, FILE_TYPE_HPGL, FILE_TYPE_STL_TEXT})
        EXPECT_THROW(CreateDocument(shellOnly, type, nullptr), std::logic_error) << "type " << type;
}

TEST_F(HostWindowTest, StubDocumentsShowWhatTheyCannotOpen)
{
    // Every model type of the program's table has a reader now: a row without one stands in.
    static const ModelReaderRow noReader{FILE_TYPE_SAT, nullptr};
    // The lookup is static and shared with other tests, so the program's own is kept here and put
    // back right after the one call that needs the replacement.
    const ModelReaderLookup programReaders = HostWindow::documentMakers.modelReader;
    HostWindow::documentMakers.modelReader = [](FileType) { return &noReader; };
    ModelDocument model(nullptr);
    testing::internal::CaptureStdout();
    // The replaced lookup ignores the type it is given, so 36 reaches a row with a null reader,
    // and the message names the type passed to Open. The percent sign in the path must again be
    // printed as it is.
    model.Open("in 100%.x", 36);
    HostWindow::documentMakers.modelReader = programReaders;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Opening files of type 36 is not supported yet: in 100%.x\n");
    EXPECT_EQ(model.PageCount(nullptr, PrintArea{}, 1.0), 0);  // nothing loaded, nothing to print
    EXPECT_EQ(model.InfoText(), "");
    Box2i box;
    EXPECT_FALSE(model.CurrentPageBox(box));
    PlotDocument plot(nullptr);
    EXPECT_TRUE(model.AcceptsType(37));
    EXPECT_FALSE(model.AcceptsType(36));
    EXPECT_FALSE(plot.AcceptsType(16));
}

TEST_F(HostWindowTest, KeepsOrReplacesTheDocument)
{
    HostWindow host;
    host.CreateInitialDocument();
    // A borrowed pointer: the host may replace its document, so this one is compared only while
    // the same document is expected to be in place.
    DocumentWindow* initial = host.document;
    ASSERT_NE(dynamic_cast<HexDocument*>(initial), nullptr);

    testing::internal::CaptureStdout();
    host.OpenDocument("a.bin", FILE_TYPE_BINARY);
    EXPECT_EQ(host.document, initial);  // the hex dump takes binary files

    host.OpenDocument("a.bmp", FILE_TYPE_BMP);
    DocumentWindow* raster = host.document;
    EXPECT_NE(dynamic_cast<RasterDocument*>(raster), nullptr);
    EXPECT_EQ(raster->owner, &host);
    // The raster document accepts this type too, so the object is kept while the host's type and
    // path move on to the new file.
    host.OpenDocument("b.tif", FILE_TYPE_TIFF);
    EXPECT_EQ(host.document, raster);
    EXPECT_EQ(host.fileType, FILE_TYPE_TIFF);
    EXPECT_EQ(host.path, "b.tif");

    host.OpenDocument("c.igs", FILE_TYPE_IGES);
    EXPECT_NE(dynamic_cast<TextDocument*>(host.document), nullptr);
    host.OpenDocument("d.plt", FILE_TYPE_HPGL);
    EXPECT_NE(dynamic_cast<PlotDocument*>(host.document), nullptr);
    host.OpenDocument("e.dxf", FILE_TYPE_DXF);
    EXPECT_NE(dynamic_cast<ModelDocument*>(host.document), nullptr);
    // The capture spans every open above, so the messages are searched for one by one rather than
    // compared as a whole.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error opening file c.igs\n"), std::string::npos);  // a text document now reads it
    EXPECT_NE(out.find("Error opening file e.dxf\nFile is not a valid DXF file!\n"), std::string::npos);
    // Failed opens must clear the busy mark too, or the host would refuse every later file.
    EXPECT_FALSE(host.busy);
}

TEST_F(HostWindowTest, UndetectableTypeChangesNothing)
{
    HostWindow host;
    host.CreateInitialDocument();
    testing::internal::CaptureStdout();
    // Gives the host a document, type and path that differ from its initial ones, so that a reset
    // would be noticed as well as a change.
    host.OpenDocument("a.bmp", FILE_TYPE_BMP);
    DocumentWindow* before = host.document;
    host.OpenDocument("x.unknown", FILE_TYPE_NONE);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error opening file x.unknown\n"), std::string::npos);
    EXPECT_EQ(host.document, before);
    EXPECT_EQ(host.fileType, FILE_TYPE_BMP);
    EXPECT_EQ(host.path, "a.bmp");
}

TEST_F(HostWindowTest, UntypedFileIsDetected)
{
    harness::Sandbox sandbox;
    // The bitmap is written under a .dat name, so the extension does not give its type away and
    // detection has to rest on the content.
    ASSERT_EQ(sandbox.Shell("convert-im6.q16 -size 4x3 xc:red BMP3:image.dat"), 0);
    const std::string path = sandbox.Path("image.dat").string();
    HostWindow host;
    host.CreateInitialDocument();
    testing::internal::CaptureStdout();
    host.OpenDocument(path, FILE_TYPE_NONE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the bitmap loads
    EXPECT_NE(dynamic_cast<RasterDocument*>(host.document), nullptr);
    EXPECT_EQ(host.fileType, FILE_TYPE_BMP);
}

TEST_F(HostWindowTest, LongPathIsCutInTheHostOnly)
{
    HostWindow host;
    host.CreateInitialDocument();
    // With 300 characters, the host keeps the first 255. The error message still holds all 300, so
    // the document must be given the original argument and not the host's shortened copy.
    std::string longPath(300, 'p');
    testing::internal::CaptureStdout();
    host.OpenDocument(longPath, FILE_TYPE_PNG);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.path, std::string(255, 'p'));
    EXPECT_EQ(out, "Error opening file " + longPath + "\n");  // the document gets the whole path
}

TEST_F(HostWindowTest, BusyHostOpensNothing)
{
    HostWindow host;
    host.CreateInitialDocument();
    DocumentWindow* initial = host.document;
    // Set by hand to stand for an open still in progress. The request is then dropped without a
    // message, and the type stays at its initial value.
    host.busy = true;
    testing::internal::CaptureStdout();
    host.OpenDocument("a.bmp", FILE_TYPE_BMP);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(host.document, initial);
    EXPECT_EQ(host.fileType, FILE_TYPE_NONE);
}

TEST_F(MainTest, ConvertFileRefusesBeforeOpening)
{
    HostWindow host;
    // ConvertFile is given no host, so it depends on this pointer and on the initial document
    // being in place before the call.
    HostWindow::instance = &host;
    host.CreateInitialDocument();
    testing::internal::CaptureStdout();
    // The pair of types is checked first: the host's type is still unset afterwards, and no open
    // error is printed.
    EXPECT_FALSE(ConvertFile("m.dxf", FILE_TYPE_DXF, "o.stl", FILE_TYPE_STL_TEXT, VIEW_NONE, false, 0, 0, 0, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Selected output format is unavailable for this file type.\n");
    EXPECT_EQ(host.fileType, FILE_TYPE_NONE);

    testing::internal::CaptureStdout();
    // An allowed pair returns true even though the input fails to open, so true does not mean that
    // a file was written. The host's type shows that the open was reached.
    EXPECT_TRUE(ConvertFile("d.plt", FILE_TYPE_HPGL, "o.pdf", FILE_TYPE_PDF, VIEW_NONE, true, 0, 0, 0.5, 0.5, 90));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening file d.plt\n");
    EXPECT_EQ(host.fileType, FILE_TYPE_HPGL);
}

}  // namespace

// A small check that the host clears its global pointer when it goes.
TEST(HostWindowLifetime, InstanceIsClearedByTheDestructor)
{
    {
        // The inner block ends the host's life before the pointer is checked.
        HostWindow host;
        HostWindow::instance = &host;
    }
    EXPECT_EQ(HostWindow::instance, nullptr);
}
