// Loading: the info text, the pages after loading, warnings with their
// excerpt, errors, throwing readers and reloading.

#include "harness/TestSupport.h"
#include "plot/HpglTestSupport.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using hpgltest::LoadBytes;
using hpgltest::Records;

class HpglReaderLoad : public harness::ShownMessagesTest {};

// The info text after the File line, which names a temporary path.
std::string AfterFileLine(const std::string& info)
{
    const std::size_t at = info.find("\nDisplay messages:");
    return at == std::string::npos ? info : info.substr(at);
}

TEST_F(HpglReaderLoad, EmptyFileHasNoPages)
{
    auto r = LoadBytes("");
    ASSERT_TRUE(r.loaded);
    EXPECT_TRUE(r.reader->pages.IsEmpty());
    EXPECT_EQ(r.reader->currentPage, nullptr);
    EXPECT_EQ(AfterFileLine(r.info), "\nDisplay messages:\n\nFormat: HP-GL");
}

TEST_F(HpglReaderLoad, InfoTextOfASimpleDrawing)
{
    auto r = LoadBytes("IN;SP1;PA0,0;PD400,0;");
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(AfterFileLine(r.info),
              "\nDisplay messages:\n\nFormat: HP-GL\nDrawing dimensions: 10.3 x 0.3 mm\nSize in memory: 92 bytes");
    const PlotPage* page = r.reader->currentPage;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->box.xmin, -6);
    EXPECT_EQ(page->box.xmax, 406);
    EXPECT_EQ(page->words.Count(), 12);
    EXPECT_EQ(page->words[11], PLOT_END);
    EXPECT_EQ(r.reader->extents.xmax, 406);
    EXPECT_EQ(Shown(), "");
}

// A page large enough to be packed while it is built: its records and its
// size in memory are those of its records unpacked, pages apart.
TEST_F(HpglReaderLoad, PackedPagesKeepTheirRecordsAndSize)
{
    std::string bytes = "IN;SP1;";
    for (int i = 0; i < 30000; ++i)
        bytes += "PA" + std::to_string(i % 300 * 10) + "," + std::to_string(i / 300 * 10) + ";PD" +
                 std::to_string(i % 300 * 10 + 7) + "," + std::to_string(i / 300 * 10 + 3) + ";PU;" +
                 (i == 20000 ? "PG;" : "");
    auto r = LoadBytes(bytes);
    ASSERT_TRUE(r.loaded);
    ASSERT_EQ(r.reader->pages.Count(), 2);
    int64_t expanded = 0;
    int64_t stored = 0;
    int strokes = 0;
    for (const PlotPage& page : r.reader->pages) {
        const std::vector<std::string> records = Records(page.words);
        ASSERT_FALSE(records.empty());
        EXPECT_NE(records.back(), "cut short");
        for (const std::string& record : records)
            strokes += record.rfind("polyline", 0) == 0;
        expanded += 44 + 4 * (static_cast<int64_t>(hpgltest::WalkedWords(page.words).size()) + 1);
        stored += page.words.Count();
    }
    EXPECT_EQ(strokes, 30000);
    EXPECT_LT(stored * 3, (expanded - 88) / 4);
    EXPECT_NE(r.info.find("Size in memory: " + std::to_string(expanded) + " bytes"), std::string::npos) << r.info;
}

TEST_F(HpglReaderLoad, FileInfoAndRawInfoUseCarriageReturns)
{
    auto r = LoadBytes("BP;");
    const std::string raw = r.reader->InfoText();
    EXPECT_NE(raw.find("\r\nDisplay messages:\r\n\r\nFormat: HP-GL/2"), std::string::npos);
    EXPECT_EQ(raw.find("Drawing dimensions"), std::string::npos);
}

TEST_F(HpglReaderLoad, PagesOfOnlyPenWordsTakeTheExtents)
{
    auto r = LoadBytes("IN;SP1;PA0,0;PD400,0;PG;SP2;PG;SP3;PA9,9;");
    ASSERT_EQ(r.reader->pages.Count(), 3);
    for (const PlotPage& page : r.reader->pages) {
        EXPECT_EQ(page.box.xmin, -6);
        EXPECT_EQ(page.box.xmax, 406);
        EXPECT_EQ(page.box.ymin, -6);
        EXPECT_EQ(page.box.ymax, 6);
    }
    EXPECT_NE(r.info.find("Drawing dimensions: 10.3 x 0.3 mm"), std::string::npos);

    auto alone = LoadBytes("IN;SP1;");
    ASSERT_EQ(alone.reader->pages.Count(), 1);
    const Box2i& box = alone.reader->currentPage->box;
    EXPECT_EQ(box.xmin, -40);
    EXPECT_EQ(box.xmax, 40);
    EXPECT_EQ(box.ymin, -40);
    EXPECT_EQ(box.ymax, 40);
    EXPECT_NE(alone.info.find("Drawing dimensions: 0.0 x 0.0 mm"), std::string::npos);
}

TEST_F(HpglReaderLoad, DegenerateAxesAreWidenedOutsideTheExtents)
{
    // SP0: boxes without a pen margin (the default pen 1 would add one).
    auto r = LoadBytes("IN;SP0;PA10,20;PD;PU;PG;PA0,0;PD0,100;PU;");
    ASSERT_EQ(r.reader->pages.Count(), 2);
    const PlotPage* first = r.reader->pages.First();
    EXPECT_EQ(first->box.xmin, -30);
    EXPECT_EQ(first->box.xmax, 50);
    EXPECT_EQ(first->box.ymin, -20);
    EXPECT_EQ(first->box.ymax, 60);
    // Extents 0..10 by 0..100: (10 + 1) x 0.025 and (100 + 1) x 0.025.
    EXPECT_NE(r.info.find("Drawing dimensions: 0.3 x 2.5 mm"), std::string::npos);
    EXPECT_EQ(r.reader->currentPage, first);
}

TEST_F(HpglReaderLoad, EntrustHeaderIsSkipped)
{
    // Also behind a byte-order mark, which the header must follow to be one.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        auto r = LoadBytes(mark + "[ENTRUST SIGNED FILE]\nPD9,9;\n[ENTRUST HEADER END]\nIN;PA0,0;PD10,10;PU;");
        ASSERT_EQ(r.reader->pages.Count(), 1) << mark.size();
        // Drawn with the default pen 1 (0.3 mm): its selection first, the box widened by 6.
        EXPECT_EQ(Records(r.reader->currentPage->words),
                  (std::vector<std::string>{"pen 1 0", "polyline 0,0 10,10 box -6 16 -6 16"}))
            << mark.size();
    }
}

TEST_F(HpglReaderLoad, WarningExcerpt)
{
    auto r = LoadBytes("IN;\x01\x80PA1;");
    EXPECT_EQ(AfterFileLine(r.info), "\nDisplay messages:\n\nIN;..PA1;<Error>\nX without Y!\n\n\nFormat: HP-GL");
    EXPECT_EQ(r.reader->state, READER_WARNING);

    // Twenty bytes before the cursor and ten after it, no more.
    auto far = LoadBytes("abcdefghijklmnopqrstuvwxyz;PA1,2,3PU;0123456789XYZ");
    EXPECT_NE(far.info.find("\nopqrstuvwxyz;PA1,2,3<Error>PU;0123456\nX without Y!\n"), std::string::npos)
        << far.info;
}

TEST_F(HpglReaderLoad, ErrorIsShownAndLogged)
{
    auto r = LoadBytes("IN;SP1;P");
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(Shown(), "Unexpected end of file!\n");
    EXPECT_EQ(r.reader->state, READER_ERROR);
    EXPECT_NE(r.info.find("\nIN;SP1;P<Error>\nUnexpected end of file!\n"), std::string::npos);
    EXPECT_EQ(Records(r.reader->currentPage->words), (std::vector<std::string>{"pen 1 0"}));
}

TEST_F(HpglReaderLoad, ThrowingReaderClosesItsPageFirst)
{
    HpglReader reader;
    reader.throwOnError = 1;
    char pattern[] = "/tmp/hpglthrowXXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    // A stored label (a drawn one cut by the end only warns).
    const std::string bytes = "IN;PA0,0;PD5,0;BLabc";
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    EXPECT_THROW(reader.Load(pattern), ParserException);
    unlink(pattern);
    EXPECT_EQ(Shown(), "Unexpected end of file!\nUnknown parsing error!\n");
    ASSERT_EQ(reader.pages.Count(), 1);
    const PlotPage* page = reader.pages.First();
    EXPECT_EQ(page->words[page->words.Count() - 1], PLOT_END);
    EXPECT_EQ(Records(page->words), (std::vector<std::string>{"pen 1 0", "polyline 0,0 5,0 box -6 11 -6 6"}));
}

TEST_F(HpglReaderLoad, MissingFileFails)
{
    HpglReader reader;
    EXPECT_FALSE(reader.Load("/nonexistent/plot.plt"));
    EXPECT_EQ(Shown(), "Error opening file /nonexistent/plot.plt\n");
    EXPECT_TRUE(reader.pages.IsEmpty());
}

TEST_F(HpglReaderLoad, ByteFFInsideTheDataEndsItSilently)
{
    auto r = LoadBytes("IN;PA0,0;PD5,0;\xFFPD9,9;");
    EXPECT_EQ(r.reader->state, READER_OK);
    // Drawn with the default pen 1 (0.3 mm): its selection first, the box widened by 6.
    EXPECT_EQ(Records(r.reader->currentPage->words),
              (std::vector<std::string>{"pen 1 0", "polyline 0,0 5,0 box -6 11 -6 6"}));
    EXPECT_EQ(Shown(), "");
}

TEST_F(HpglReaderLoad, SecondLoadStartsAfresh)
{
    HpglReader reader;
    char pattern[] = "/tmp/hpglagainXXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    // The first load ends in HP-GL/2 and in PCL mode, which skips the PA.
    const std::string first = "BP;PG;SP1;\x1b%1APA9,9;PD;PU;";
    ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    close(fd);
    ASSERT_TRUE(reader.Load(pattern));
    ASSERT_EQ(reader.pages.Count(), 1);
    EXPECT_EQ(Records(reader.currentPage->words), (std::vector<std::string>{"pen 1 3500"}));
    EXPECT_NE(std::string(reader.InfoText()).find("Format: HP-GL/2"), std::string::npos);
    // Still in PCL mode, the second load would skip all after its escape.
    FILE* f = std::fopen(pattern, "wb");
    std::fputs("\x1b.(IN;PA1,1;PD;PU;", f);
    std::fclose(f);
    ASSERT_TRUE(reader.Load(pattern));
    unlink(pattern);
    ASSERT_EQ(reader.pages.Count(), 1);
    // Drawn with the default pen 1.
    EXPECT_EQ(Records(reader.currentPage->words), (std::vector<std::string>{"pen 1 0", "points 1,1"}));
    // The log starts again too, and in HP-GL.
    const std::string info = reader.InfoText();
    EXPECT_EQ(info.find("Display messages"), info.rfind("Display messages"));
    EXPECT_EQ(info.find("Format: HP-GL/2"), std::string::npos);

    reader.ClearPages();
    EXPECT_TRUE(reader.pages.IsEmpty());
    EXPECT_EQ(reader.currentPage, nullptr);
}

TEST_F(HpglReaderLoad, ManyPagesAndCommandsStayFast)
{
    std::string pages;
    for (int i = 0; i < 100000; ++i)
        pages += "PD;PU;PG;";
    auto r = LoadBytes(pages);
    EXPECT_EQ(r.reader->pages.Count(), 100000);
    std::string empty;
    for (int i = 0; i < 1000000; ++i)
        empty += "PG;";
    auto e = LoadBytes(empty);
    EXPECT_TRUE(e.reader->pages.IsEmpty());
}

}  // namespace
