// The PDF plot writer on views loaded from bytes: object numbers and the
// cross-reference table, the page frame and its scale, windows and rotation,
// each page framed by its own box, pen set-ups and colours across pages, the
// markup, path lengths, and the page range outside a conversion.

#include "plot/PdfPlotWriter.h"

#include "plot/PdfFileChecks.h"
#include "plot/PlotDocument.h"
#include "plot/PlotPage.h"
#include "plot/PlotViewTestSupport.h"

#include "harness/TestSupport.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using Arrange = std::function<void(plotviewtest::LoadedView&)>;
using pdftest::ContentStreams;
using pdftest::CrLfLines;

// Stands for a missing output file, so that a test can tell it from a file that was written empty.
const std::string NO_FILE = "(no file)";

// Loads the bytes, lets arrange change the view before anything is written, and returns the bytes
// of the PDF. Both the view and the sandbox are local, so nothing but the returned text outlasts
// the call.
std::string Written(const std::string& hpgl, const Arrange& arrange = {})
{
    plotviewtest::LoadedView loaded = plotviewtest::ViewOf(hpgl);
    if (arrange)
        arrange(loaded);
    harness::Sandbox box;
    loaded.view->WritePdf(box.Path("o.pdf").string());
    return box.Exists("o.pdf") ? box.Read("o.pdf") : NO_FILE;
}

// A clip window given on the command line, and a rotation.
Arrange Window(const Box2i& window, int rotation = 0)
{
    // Captures by value, because the returned function runs after the window argument, often a
    // temporary, is gone.
    return [=](plotviewtest::LoadedView& loaded) {
        PlotView& view = *loaded.view;
        // All three boxes take the window, and clipWindowGiven makes it hold for every page;
        // without the flag each page is framed by its own box.
        view.clipBox = view.extents = view.windowBox = window;
        view.clipWindowGiven = 1;
        view.rotation = rotation;
    };
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search goes on one character after each hit, so overlapping occurrences count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The stream's lines after its matrix: the pen set-ups and the paths.
std::vector<std::string> Drawing(const std::string& stream)
{
    // The matrix is on the last of the three lines dropped here, so a stream needs at least three.
    // What is left starts with an empty line and an S, and ends with the empty text after the last
    // CR LF.
    std::vector<std::string> lines = CrLfLines(stream);
    return std::vector<std::string>(lines.begin() + 3, lines.end());
}

// One HP-GL/2 line of 4000 units. Its pen is 14 units wide, so the page box reaches 7 units beyond
// the line on each side: -7 to 4007 by -7 to 7.
const std::string ONE2 = "BP;SP1;PA0,0;PD4000,0;PU;";

class PdfPlotWriterTest : public harness::ShownMessagesTest {};

// Page i takes four objects: 4i for the page, 4i+1 for its content stream, 4i+2 for the stream's
// length and 4i+3 for its ProcSet. Three pages end at object 15, so the info object is 16 and the
// table has 17 entries, counting entry 0.
TEST_F(PdfPlotWriterTest, ThreePagesNumberTheirObjectsByFour)
{
    const std::string pdf =
        Written("BP;SP1;PA0,0;PD100,0;PU;PG;SP1;PA0,0;PD200,0;PU;PG;SP1;PA0,0;PD300,0;PU;");
    EXPECT_TRUE(Has(pdf, "/Type /Pages\r\n/Count 3\r\n/Kids [4 0 R 8 0 R 12 0 R]\r\n>>")) << pdf;
    for (int i = 1; i <= 3; ++i) {
        const std::string page = std::to_string(4 * i) + " 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n"
                                 "/Resources << /ProcSet " + std::to_string(4 * i + 3) + " 0 R >>";
        EXPECT_TRUE(Has(pdf, page)) << i;
        EXPECT_TRUE(Has(pdf, "/Contents " + std::to_string(4 * i + 1) + " 0 R\r\n")) << i;
        EXPECT_TRUE(Has(pdf, std::to_string(4 * i + 1) + " 0 obj\r\n<< /Length " + std::to_string(4 * i + 2) +
                                 " 0 R >>\r\nstream\r\n")) << i;
        EXPECT_TRUE(Has(pdf, std::to_string(4 * i + 3) + " 0 obj\r\n[\r\n/PDF\r\n]\r\nendobj\r\n")) << i;
    }
    EXPECT_TRUE(Has(pdf, "\r\n16 0 obj\r\n<<\r\n/Creator (Vantoric V3.20)\r\n>>\r\nendobj\r\n\r\nxref\r\n0 17\r\n"));
    EXPECT_TRUE(Has(pdf, "trailer\r\n<<\r\n/Size 17\r\n/Root 1 0 R\r\n/Info 16 0 R\r\n>>\r\nstartxref\r\n"));
    // The file ends right after the marker, with no line end behind it.
    EXPECT_EQ(pdf.substr(pdf.size() - 7), "\r\n%%EOF");
    EXPECT_EQ(pdftest::StructureProblems(pdf), std::vector<std::string>{});
    EXPECT_EQ(ContentStreams(pdf).size(), 3u);
}

TEST_F(PdfPlotWriterTest, PageFrameOfTheOutputBox)
{
    struct Case {
        Box2i output;
        int64_t width;
        int64_t height;
        double scale;
    };
    // The box is inclusive and gets a margin of 40 on each side, so a side measures max - min + 1
    // + 80: 0 to 3919 gives 4000. Above 32767 the scale is 32767 divided by the larger side, so
    // 65534 gives 0.5.
    const std::vector<Case> cases = {
        {{0, 3919, 0, 19}, 4000, 100, 1.0},
        {{-40, 32646, 0, 0}, 32767, 81, 1.0},  // at the limit: no scaling yet
        {{0, 32687, 0, 0}, 32768, 81, 32767.0 / 32768},
        {{0, 65453, 0, 10}, 65534, 91, 0.5},
        {{0, 0, 0, 65453}, 81, 65534, 0.5},  // the larger side decides
        // Boxes of +-2^30 are measured in 64 bits.
        {{INT_MIN, INT_MAX, INT_MIN, INT_MAX}, 4294967376, 4294967376, 32767.0 / 4294967376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.output.xmax));
        const PdfPageFrame frame = PdfPageFrame::Of(c.output);
        // Widened before the subtraction, since INT_MIN - 40 does not fit in an int.
        EXPECT_EQ(frame.xmin, int64_t{c.output.xmin} - 40);
        EXPECT_EQ(frame.ymin, int64_t{c.output.ymin} - 40);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_DOUBLE_EQ(frame.scale, c.scale);
    }
}

TEST_F(PdfPlotWriterTest, MediaBoxMatrixAndCoordinates)
{
    struct Case {
        std::string name;
        std::string hpgl;
        Arrange arrange;
        std::vector<std::string> has;
        double plotScale = 1.0;
        double pdfScale = 1.0;
    };
    // A unit is 72/1016 = 0.0708661 points, and the expected sizes drop the fraction. The page box
    // of ONE2 is 4015 by 15 units, with margins 4095 by 95, which gives 290.2 by 6.7 points and so
    // 290 by 6. The offset is the distance from the frame's corner to the origin: 47 units make
    // 3.3 points, written as 3, and 40 units make 2.8, written as 2.
    const std::vector<Case> cases = {
        {"no window: the page box", ONE2, {},
         {"/MediaBox [0 0 290 6]", "0.0708661 0 0 0.0708661 3 3 cm\r\n", "14 w\r\n0 0 m 4000 0 l \r\nS\r\n"}},
        {"a window 4000 x 100 with its margins", ONE2, Window({0, 3919, 0, 19}),
         {"/MediaBox [0 0 283 7]", "0.0708661 0 0 0.0708661 2 2 cm\r\n"}},
        {"65534 wide: coordinates and widths halved, the factor doubled", "BP;SP1;PA0,0;PD65000,0;PU;",
         Window({0, 65453, 0, 10}),
         {"/MediaBox [0 0 4644 6]", "0.141732 0 0 0.141732 2 2 cm\r\n", "\r\n7 w\r\n0 0 m 32500 0 l "}, 1.0, 0.5},
        {"plot scale 2", ONE2, {}, {"/MediaBox [0 0 580 13]", "0.141732 0 0 0.141732 6 6 cm\r\n", "\r\n14 w\r\n"},
         2.0},
        {"rotation 90 turns the page and the line", ONE2, Window({-7, 4007, -7, 7}, 90),
         {"/MediaBox [0 0 6 290]", "0.0708661 0 0 0.0708661 3 3 cm\r\n", "0 0 m 0 4000 l "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SettingScope<double> scale(&GlobalSettings::plotScale, c.plotScale);
        // Does by hand what Written does, because pdfScale is read from the view after the file is
        // written.
        plotviewtest::LoadedView loaded = plotviewtest::ViewOf(c.hpgl);
        if (c.arrange)
            c.arrange(loaded);
        harness::Sandbox box;
        loaded.view->WritePdf(box.Path("o.pdf").string());
        const std::string pdf = box.Read("o.pdf");
        for (const std::string& part : c.has)
            EXPECT_TRUE(Has(pdf, part)) << part << "\n" << pdf;
        // Halved coordinates and a doubled matrix factor cancel out, so the drawing keeps its size
        // on paper.
        EXPECT_DOUBLE_EQ(loaded.view->pdfScale, c.pdfScale);
        EXPECT_EQ(pdftest::StructureProblems(pdf), std::vector<std::string>{});
    }
}

TEST_F(PdfPlotWriterTest, EachPageFramedByItsOwnBoxUnlessAWindowWasGiven)
{
    // A short first page, a larger second one.
    const std::string grow = "BP;SP1;PA0,0;PD1000,0;PU;PG;SP1;PA0,0;PD4000,2000;PU;";
    // With margins the first page measures 1095 by 95 units, or 77 by 6 points, and the second
    // 4095 by 2095, or 290 by 148.
    const std::string own = Written(grow);
    const std::vector<std::string> ownStreams = ContentStreams(own);
    // Stops the test here if a page is missing, since the second stream is indexed below.
    ASSERT_EQ(ownStreams.size(), 2u) << own;
    EXPECT_TRUE(Has(own, "/MediaBox [0 0 77 6]"));
    EXPECT_TRUE(Has(own, "/MediaBox [0 0 290 148]"));
    EXPECT_TRUE(Has(ownStreams[1], "\r\n0 0 m 4000 2000 l \r\n"));  // whole

    // One window, the first page's box, for both.
    const std::string windowed = Written(grow, Window({-7, 1007, -7, 7}));
    const std::vector<std::string> windowedStreams = ContentStreams(windowed);
    ASSERT_EQ(windowedStreams.size(), 2u) << windowed;
    // The window has the size of the first page's own box, so the same MediaBox must appear once
    // for each page.
    EXPECT_EQ(Occurrences(windowed, "/MediaBox [0 0 77 6]"), 2);
    // Clipped where the line leaves the window, at y = 7.
    EXPECT_TRUE(Has(windowedStreams[1], "\r\n0 0 m 13 7 l \r\n")) << windowedStreams[1];
}

TEST_F(PdfPlotWriterTest, PenSetUpsColoursAndTables)
{
    const int grey = Luminance(255, 0, 0);
    char greyText[16];
    // Writes the grey as a fraction of 255 with three digits, cut off and not rounded: 76 would
    // give 0.298 and 255 gives 1.000. The integer arithmetic keeps the text free of floating-point
    // rounding.
    std::snprintf(greyText, sizeof greyText, "%d.%03d", grey / 255, grey * 1000 / 255 % 1000);
    const std::string greyPen = std::string(greyText) + " " + greyText + " " + greyText + " RG";
    struct Case {
        std::string name;
        std::string hpgl;
        std::vector<std::vector<std::string>> pages;  // each page's lines after its matrix
        ColorMode mode = COLOR_MODE_COLOR;
        uint8_t thin = 0;
    };
    // Every pen set-up first strokes the path before it, so that path keeps its own colour and
    // width, and one more S closes the page. The first set-up therefore strokes an empty path, and
    // a page without an enabled pen holds the closing S alone. Widths are in units of 0.025 mm, so
    // 0.5 mm is written as 20.
    const std::vector<Case> cases = {
        {"HP-GL/2 pen 2", "BP;SP2;PA0,0;PD10,0;PU;", {{"", "S", "1.000 0.000 0.000 RG", "14 w", "0 0 m 10 0 l ", "S", ""}}},
        {"grey", "BP;SP2;PA0,0;PD10,0;PU;", {{"", "S", greyPen, "14 w", "0 0 m 10 0 l ", "S", ""}}, COLOR_MODE_GREY},
        {"monochrome", "BP;SP2;PA0,0;PD10,0;PU;", {{"", "S", "0.000 0.000 0.000 RG", "14 w", "0 0 m 10 0 l ", "S", ""}},
         COLOR_MODE_MONOCHROME},
        {"thin lines", "BP;SP2;PA0,0;PD10,0;PU;", {{"", "S", "1.000 0.000 0.000 RG", "1 w", "0 0 m 10 0 l ", "S", ""}},
         COLOR_MODE_COLOR, 1},
        {"HP-GL/1 pen 1: its key's colour and 0.5 mm", "IN;SP1;PA0,0;PD10,0;PU;",
         {{"", "S", "0.000 1.000 1.000 RG", "20 w", "0 0 m 10 0 l ", "S", ""}}},
        {"the same pen again is set up again", "BP;SP1;PA0,0;PD10,0;SP1;PD20,0;PU;",
         {{"", "S", "0.000 0.000 0.000 RG", "14 w", "0 0 m 10 0 l ", "S", "0.000 0.000 0.000 RG", "14 w",
           "10 0 m 20 0 l ", "S", ""}}},
        {"no enabled pen: only the frame", "BP;SP0;PA0,0;PD10,0;PU;", {{"", "S", ""}}},
        {"colours carry over to the next page", "BP;PC1,255,0,0;SP1;PA0,0;PD10,0;PU;PG;SP1;PA0,0;PD10,0;PU;",
         {{"", "S", "1.000 0.000 0.000 RG", "14 w", "0 0 m 10 0 l ", "S", ""},
          {"", "S", "1.000 0.000 0.000 RG", "14 w", "0 0 m 10 0 l ", "S", ""}}},
        // The markup's HP-GL/2 tables do not stay for the next page.
        {"HP-GL/1 tables again after the markup",
         "IN;SP1;PA0,0;PD400,0;PU;WD Vantoric markup BP;IN;SP1;PA100,0;PD300,0;\x03PG;SP1;PA0,0;PD100,0;PU;",
         {{"", "S", "0.000 1.000 1.000 RG", "20 w", "0 0 m 400 0 l ", "S", "0.000 0.000 0.000 RG", "14 w",
           "100 0 m 300 0 l ", "S", ""},
          {"", "S", "0.000 1.000 1.000 RG", "20 w", "0 0 m 100 0 l ", "S", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::SettingScope<ColorMode> mode(&GlobalSettings::colorMode, c.mode);
        harness::SettingScope<uint8_t> thin(&GlobalSettings::thinLines, c.thin);
        const std::vector<std::string> streams = ContentStreams(Written(c.hpgl));
        // The loop below indexes the expected pages by stream, so the counts must agree first.
        ASSERT_EQ(streams.size(), c.pages.size());
        for (size_t i = 0; i < streams.size(); ++i)
            EXPECT_EQ(Drawing(streams[i]), c.pages[i]) << "page " << i + 1;
    }
}

TEST_F(PdfPlotWriterTest, MarkupIsDrawnUnlessHidden)
{
    const std::string marked = "BP;SP1;PA0,0;PD400,0,400,400;PU;MG\" Vantoric markup SP1;PA100,10;PD300,10;PU;\";";
    // The markup comes after the page's own paths and brings its own pen set-up, although the
    // colour and width are the same.
    EXPECT_EQ(Drawing(ContentStreams(Written(marked))[0]),
              (std::vector<std::string>{"", "S", "0.000 0.000 0.000 RG", "14 w", "0 0 m 400 0 l 400 400 l ", "S",
                                        "0.000 0.000 0.000 RG", "14 w", "100 10 m 300 10 l ", "S", ""}));
    // Hiding the markup takes away its pen set-up as well as its path.
    const std::string hidden = Written(marked, [](plotviewtest::LoadedView& loaded) { loaded.view->hideMarkup = 1; });
    EXPECT_EQ(Drawing(ContentStreams(hidden)[0]),
              (std::vector<std::string>{"", "S", "0.000 0.000 0.000 RG", "14 w", "0 0 m 400 0 l 400 400 l ", "S", ""}));
}

std::string Dots(int n)
{
    // Puts 100 dots in a row and then moves up by one, so no two dots share a point: 2000 of them
    // fill 20 rows.
    std::string hpgl = "BP;SP1;";
    for (int i = 0; i < n; ++i)
        hpgl += "PA" + std::to_string(i % 100) + "," + std::to_string(i / 100) + ";PD;PU;";
    return hpgl;
}

std::string Polyline(int points, int y)
{
    // The start counts as one of the points, so the loop adds points - 1 more. y alternates by
    // one, so no three points in a row lie on one line.
    std::string hpgl = "PA0," + std::to_string(y) + ";PD";
    for (int i = 1; i < points; ++i)
        hpgl += (i > 1 ? "," : "") + std::to_string(i) + "," + std::to_string(y + i % 2);
    return hpgl + ";PU;";
}

// Records of one segment each: a moveto and a lineto.
std::string Strokes(int n)
{
    // Each segment is 5 units long and starts one unit to the right of the one before, or at the
    // left of the next row, so none begins where the last one ended and each needs its own moveto.
    std::string hpgl;
    for (int i = 0; i < n; ++i)
        hpgl += "PA" + std::to_string(i % 100) + "," + std::to_string(i / 100) + ";PD" + std::to_string(i % 100 + 5) +
                "," + std::to_string(i / 100) + ";PU;";
    return hpgl;
}

// A moveto counts as an item like a lineto. The six points below fill one line with five items,
// which ends without a space, and leave the sixth on a line of its own, where the trailing space
// stays.
TEST_F(PdfPlotWriterTest, LinesOfFiveItemsAndPathsOfAtMost1002)
{
    // Five items to a line.
    EXPECT_EQ(Drawing(ContentStreams(Written("BP;SP1;PA0,0;PD1,0,2,0,3,0,4,0,5,0;PU;"))[0]),
              (std::vector<std::string>{"", "S", "0.000 0.000 0.000 RG", "14 w", "0 0 m 1 0 l 2 0 l 3 0 l 4 0 l",
                                        "5 0 l ", "S", ""}));
    struct Case {
        std::string name;
        std::string hpgl;
        int strokes;  // the pen set-up's, the restarts and the last
    };
    // For 2000 dots the five strokes are the pen set-up's, three restarts and the last. For 1002
    // segments the restarts come after 501 and after 1001 records, so the last record has a path
    // to itself: one set-up, two restarts and the final stroke make 4.
    const std::vector<Case> cases = {
        // Two items a dot: the path is cut after the 501st, 1002nd and 1503rd.
        {"2000 dots", Dots(2000), 5},
        {"a polyline of 3000 points", "BP;SP1;" + Polyline(3000, 0), -1},
        // The first restart comes after 501 records; its moveto and 500
        // records more leave 1001 items, so the next record starts a new path.
        {"a record after a restarted path", "BP;SP1;" + Strokes(1002), 4},
        {"a dot after a restarted path", "BP;SP1;" + Strokes(1001) + "PA50,50;PD;PU;", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> streams = ContentStreams(Written(c.hpgl));
        ASSERT_EQ(streams.size(), 1u);
        const size_t longest = pdftest::LongestPath(streams[0]);
        EXPECT_LE(longest, 1002u);
        EXPECT_GE(longest, 1000u);  // restarted no sooner than needed
        // A negative count means that only the path length is checked.
        if (c.strokes >= 0) {
            EXPECT_EQ(pdftest::Strokes(streams[0]), c.strokes);
        }
    }
}

// Covers two ways to have no drawing: input that draws nothing, and a window from 9000 to 9100
// that the line, ending at 4000, does not reach. Both must give the message and leave no file.
TEST_F(PdfPlotWriterTest, NothingToWrite)
{
    EXPECT_EQ(Written("IN;"), NO_FILE);
    EXPECT_EQ(Shown(), "No drawing to export.\n");
    // Clears the first message, so that the second comparison sees only what the second write
    // shows.
    ResetErrorShown();
    EXPECT_EQ(Written(ONE2, Window({9000, 9100, 9000, 9100})), NO_FILE);
    EXPECT_EQ(Shown(), "No drawing to export.\n");
}

TEST_F(PdfPlotWriterTest, PageRangeOfThePrintOptions)
{
    const std::string three = "BP;SP1;PA0,0;PD100,0;PU;PG;SP1;PA0,0;PD200,0;PU;PG;SP1;PA0,0;PD300,0;PU;";
    // Declared before the document that is given its address, so it is destroyed after it.
    ZafWindow host{0, 0, 640, 480};
    PlotDocument document(&host);
    // The returned function sets the range anew on the shared document each time, because a write
    // may change it, and it ties the freshly loaded view to that document.
    const auto inRange = [&](int first, int last) {
        return [&document, first, last](plotviewtest::LoadedView& loaded) {
            document.printOptions.firstPage = first;
            document.printOptions.lastPage = last;
            loaded.view->document = &document;
        };
    };
    // A conversion writes every page and leaves the range at all of them.
    EXPECT_EQ(ContentStreams(Written(three, inRange(2, 2))).size(), 3u);
    EXPECT_EQ(document.printOptions.firstPage, 1);
    EXPECT_EQ(document.printOptions.lastPage, 3);

    // From here on the command line mode is off, and the range in the print options decides which
    // pages are written.
    harness::SettingScope<uint8_t> shown(&GlobalSettings::commandLineMode, 0);
    const std::string second = Written(three, inRange(2, 2));
    const std::vector<std::string> streams = ContentStreams(second);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(Has(streams[0], "0 0 m 200 0 l ")) << streams[0];
    // Objects are numbered by place in the file and not by page number, so page 2 written alone is
    // object 4.
    EXPECT_TRUE(Has(second, "/Count 1\r\n/Kids [4 0 R]"));
    // A range wider than the drawing is cut to the pages there are, while one whose first page
    // lies after its last selects nothing and no file is made.
    EXPECT_EQ(ContentStreams(Written(three, inRange(0, INT_MAX))).size(), 3u);
    EXPECT_EQ(Written(three, inRange(3, 2)), NO_FILE);
}

}  // namespace
