// HP-GL to PDF through the built program, judged by outside readers (qpdf,
// pdfinfo, pdftoppm with ImageMagick): the bytes of a one-line file, page
// sizes and scale, later pages framed by their own box, the markup, the files
// of outside producers, a large drawing, and the failures a user can meet.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"
#include "plot/PdfFileChecks.h"
#include "plot/PlotOutputFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests share one box, so files stay between them; a test relies only on the fixtures and on what
// it converted itself.
class PlotPdfOutput : public harness::SharedFixtureSuite<PlotPdfOutput> {
protected:
    static void SetUpTestSuite() { MakeFixtures(plotoutputtest::PLOT_OUTPUT_FIXTURES); }

    // A conversion to out/o.pdf that must end cleanly (sanitizers included).
    static harness::RunResult Convert(const std::string& input, const std::string& output = "out/o.pdf,pdf")
    {
        // Emptying out first means a conversion that writes nothing can't pass on an earlier
        // test's o.pdf. It also destroys that file, so a test needing two results must copy the
        // first elsewhere.
        box_->Shell("rm -rf out && mkdir out");
        const std::vector<std::string> args = {input, output};
        // The exit status is left to the caller, which compares it with 0.
        const harness::RunResult r = box_->Run(args, harness::GuardedRunOptions());
        harness::ExpectCleanEnd(r, harness::DescribeArgs(args));
        return r;
    }

    // qpdf --check's status on the file.
    static int QpdfStatus(const std::string& path)
    {
        // Stays -1 unless the shell call sets it. qpdf exits with 3 for mere warnings, so
        // expecting 0 rejects those too.
        int status = -1;
        box_->ShellOutput("qpdf --check '" + path + "' >/dev/null 2>&1", &status);
        return status;
    }

    // pdfinfo's lines for the pages from..to.
    static std::string Info(const std::string& path, int from = 1, int to = 1)
    {
        // Given a page range, pdfinfo writes "Page    1 size:" with the page number, the form the
        // size checks look for.
        return box_->ShellOutput("pdfinfo -f " + std::to_string(from) + " -l " + std::to_string(to) + " '" + path +
                                 "' 2>&1");
    }

    // The ink of page n drawn by pdftoppm at 72 dpi: "WxH+X+Y" of the
    // trimmed picture, "0x0..." for a blank page.
    static std::string InkBox(const std::string& path, int page)
    {
        const std::string n = std::to_string(page);
        // pdftoppm pads the page number in its file names, hence the pattern, and hence the
        // removal of older pictures it would also match. At 72 dpi a pixel is a point, so ink
        // compares directly with page sizes. If drawing fails, convert doesn't run and the result
        // is empty.
        return box_->ShellOutput("rm -f pg-*.png; pdftoppm -r 72 -f " + n + " -l " + n + " -png '" + path +
                                 "' pg && convert-im6.q16 pg-*.png -format '%@' info: 2>/dev/null");
    }
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string CrLf(const std::vector<std::string>& lines)
{
    std::string text;
    // The last line gets its CR LF too, and an empty element gives a blank line.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

TEST_F(PlotPdfOutput, OneLineFileByteForByte)
{
    const harness::RunResult r = Convert("one2.plt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // 4000 units at 0.0708661 make 283.5 points; with the offset of 3 on both sides that is 289.5,
    // which the MediaBox holds as 290 by 6.
    const std::string stream = CrLf({"1 J", "1 j", "0.0708661 0 0 0.0708661 3 3 cm", "", "S",
                                     "0.000 0.000 0.000 RG", "14 w", "0 0 m 4000 0 l ", "S"});
    // The xref offsets are literal byte positions: object 1 starts at 10, after "%PDF-1.0" and its
    // CR LF. A change in the stream's length moves objects 6 to 8 and the startxref value, 594.
    // The file ends at %%EOF with no line end, so that is added outside CrLf.
    const std::string expected =
        CrLf({"%PDF-1.0", "1 0 obj", "<<", "/Type /Catalog", "/Pages 3 0 R", "/Outlines 2 0 R", ">>", "endobj", "",
              "2 0 obj", "<<", "/Type /Outlines", "/Count 0", ">>", "endobj", "", "3 0 obj", "<<", "/Type /Pages",
              "/Count 1", "/Kids [4 0 R]", ">>", "endobj", "", "4 0 obj", "<<", "/Type /Page", "/Parent 3 0 R",
              "/Resources << /ProcSet 7 0 R >>", "/MediaBox [0 0 290 6]", "/Contents 5 0 R", ">>", "endobj", "",
              "5 0 obj", "<< /Length 6 0 R >>", "stream"}) +
        stream +
        CrLf({"endstream", "endobj", "", "6 0 obj", std::to_string(stream.size()), "endobj", "", "7 0 obj", "[",
              "/PDF", "]", "endobj", "", "8 0 obj", "<<", "/Creator (Vantoric V3.20)", ">>", "endobj", "", "xref",
              "0 9", "0000000000 65535 f", "0000000010 00000 n", "0000000084 00000 n", "0000000138 00000 n",
              "0000000204 00000 n", "0000000332 00000 n", "0000000486 00000 n", "0000000509 00000 n",
              "0000000540 00000 n", "trailer", "<<", "/Size 9", "/Root 1 0 R", "/Info 8 0 R", ">>", "startxref",
              "594"}) +
        "%%EOF";
    // These two sizes check the expected text itself, so a slip in editing it shows apart from a
    // change in the program's output. The 95 bytes include the CR LF after the last S.
    EXPECT_EQ(stream.size(), 95u);
    EXPECT_EQ(expected.size(), 858u);
    EXPECT_EQ(box_->Read("out/o.pdf"), expected);
    EXPECT_EQ(QpdfStatus("out/o.pdf"), 0);
    const std::string info = Info("out/o.pdf");
    EXPECT_TRUE(Has(info, "Creator:         Vantoric V3.20\n")) << info;
    EXPECT_TRUE(Has(info, "Pages:           1\n")) << info;
}

TEST_F(PlotPdfOutput, PageSizesAndScale)
{
    ASSERT_EQ(Convert("frame.plt").status, 0);
    const std::string frame = box_->Read("out/o.pdf");
    EXPECT_TRUE(Has(frame, "/MediaBox [0 0 2840 1423]"));
    // 40081 units wide: scaled by 32767 / 40081, widths too.
    EXPECT_TRUE(Has(frame, "\r\n11 w\r\n"));
    // The scale, about 0.8175, keeps coordinates within 32767. A 14-unit pen becomes 11.4, written
    // as 11.
    EXPECT_TRUE(Has(frame, "\r\n6 6 m 32695 6 l 32695 16345 l 6 16345 l 6 6 l\r\n")) << frame;
    EXPECT_TRUE(Has(Info("out/o.pdf"), "Page    1 size:  2840 x 1423 pts"));

    struct Case {
        std::string input;
        std::string page1;
        std::string page2;
    };
    // By the one-line file's scale and margins, 1000 units take 76.9 points, hence 77, and 4000 by
    // 2000 take 289.5 by 147.7, hence 290 by 148.
    const std::vector<Case> cases = {
        {"grow.plt", "77 x 6 pts", "290 x 148 pts"},             // each page its own box
        {"grow.plt,hpgl,0,0,1,1", "77 x 6 pts", "77 x 6 pts"},  // one window for both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_EQ(Convert(c.input).status, 0);
        const std::string info = Info("out/o.pdf", 1, 2);
        EXPECT_TRUE(Has(info, "Pages:           2\n")) << info;
        EXPECT_TRUE(Has(info, "Page    1 size:  " + c.page1)) << info;
        EXPECT_TRUE(Has(info, "Page    2 size:  " + c.page2)) << info;
        EXPECT_EQ(QpdfStatus("out/o.pdf"), 0);
    }
}

TEST_F(PlotPdfOutput, TheLargerSecondPageIsDrawnWhole)
{
    ASSERT_EQ(Convert("grow.plt").status, 0);
    int w = 0, h = 0;
    const std::string ink = InkBox("out/o.pdf", 2);
    ASSERT_EQ(std::sscanf(ink.c_str(), "%dx%d", &w, &h), 2) << ink;
    // Page 2 measures 290 by 148 points, or 284 by 142 inside the margins; the limits allow a few
    // pixels less. Ink cut to the first page's 77 by 6 box would fail both.
    EXPECT_GE(w, 280) << ink;
    EXPECT_GE(h, 140) << ink;
}

TEST_F(PlotPdfOutput, MarkupFollowsASecondPenSetUp)
{
    ASSERT_EQ(Convert("framemk.plt").status, 0);
    const std::vector<std::string> streams = pdftest::ContentStreams(box_->Read("out/o.pdf"));
    ASSERT_EQ(streams.size(), 1u);
    // Markup is scaled like the drawing: 10000, 30000 and 10100 times 32767 / 40081 give 8175,
    // 24526 and 8257. The leading S strokes the frame's path before colour and width are set
    // again.
    const std::string markup = "S\r\n0.000 0.000 0.000 RG\r\n11 w\r\n8175 8257 m 24526 8257 l \r\nS\r\n";
    EXPECT_TRUE(Has(streams[0], "6 6 l\r\n\r\n" + markup)) << streams[0];
    // Drawn: the picture differs from that of the frame alone.
    box_->Shell("cp out/o.pdf mk.pdf");
    // This clears out, so the marked-up file had to be copied away first.
    ASSERT_EQ(Convert("frame.plt").status, 0);
    int status = -1;
    // cmp's result is inverted: status 0 means the two pictures differ.
    box_->ShellOutput("pdftoppm -r 36 -gray mk.pdf a && pdftoppm -r 36 -gray out/o.pdf b && ! cmp -s a-1.pgm b-1.pgm",
                      &status);
    EXPECT_EQ(status, 0);
}

TEST_F(PlotPdfOutput, FilesOfOutsideProducers)
{
    struct Case {
        std::string input;
        int pages;
    };
    for (const Case& c : std::vector<Case>{{"g1.plt", 1}, {"gp.plt", 1}, {"gp2.plt", 2}}) {
        SCOPED_TRACE(c.input);
        const harness::RunResult r = Convert(c.input);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(QpdfStatus("out/o.pdf"), 0);
        const std::string pdf = box_->Read("out/o.pdf");
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the problems found.
        EXPECT_EQ(pdftest::StructureProblems(pdf), std::vector<std::string>{});
        EXPECT_TRUE(Has(Info("out/o.pdf"), "Pages:           " + std::to_string(c.pages) + "\n"));
        for (int page = 1; page <= c.pages; ++page) {
            const std::string ink = InkBox("out/o.pdf", page);
            // An empty answer means the page could not be drawn, and a leading "0x0" that it is
            // blank.
            EXPECT_FALSE(ink.empty() || ink.rfind("0x0", 0) == 0) << "page " << page << ": " << ink;
        }
    }
}

TEST_F(PlotPdfOutput, LargeDrawingKeepsItsPathsShort)
{
    const harness::RunResult r = Convert("big.plt");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(QpdfStatus("out/o.pdf"), 0);
    const std::vector<std::string> streams = pdftest::ContentStreams(box_->Read("out/o.pdf"));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_LE(pdftest::LongestPath(streams[0]), 1002u);
    // The length limit alone would also pass for a drawing that lost most of its lines; the stroke
    // count shows it was split instead.
    EXPECT_GT(pdftest::Strokes(streams[0]), 50);
}

TEST_F(PlotPdfOutput, InputsAndOutputsThatFail)
{
    box_->Shell("rm -rf out && mkdir out && mkdir -p adir");
    // Opening /dev/full succeeds and writing to it fails, which reaches the write error; the
    // missing directory and adir already fail at opening.
    harness::ExpectRuns(*box_, {
        {{"frame.plt,hpgl,2,2,0.5,0.5", "o.pdf,pdf"}, "No drawing to export.\n", 1},
        {{"one2.plt", "no/such/o.pdf,pdf"}, "Can't open no/such/o.pdf!\n", 1},
        {{"one2.plt", "adir,pdf"}, "Can't open adir!\n", 1},
        {{"one2.plt", "/dev/full,pdf"}, "Can't write to /dev/full!\n", 1},
    }, harness::GuardedRunOptions());

    // Windows of no width or height, and coordinates far beyond the limit
    // of the written numbers, give files a reader accepts.
    box_->Shell("printf 'BP;SP1;PA-1e9,-1e9;PD1e9,1e9;PU;' > huge.plt");
    for (const char* input : {"frame.plt,hpgl,0.5,0,0,1", "frame.plt,hpgl,0,0.5,1,0", "huge.plt"}) {
        SCOPED_TRACE(input);
        const harness::RunResult r = Convert(input);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(QpdfStatus("out/o.pdf"), 0);
        EXPECT_EQ(pdftest::StructureProblems(box_->Read("out/o.pdf")), std::vector<std::string>{});
    }
}

}  // namespace
