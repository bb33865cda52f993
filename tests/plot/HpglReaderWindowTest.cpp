// Loading through a window: every result as a whole load gives it, for
// inputs whose long commands, payloads, texts and warnings lie across the
// window's end, and a file cut or replaced after it was opened.

#include "harness/TestSupport.h"
#include "platform/ZafEvents.h"
#include "plot/HpglTestSupport.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using hpgltest::Records;

// Small, so that the fixtures stay small: the refill margin is 1 KB.
constexpr int64_t WINDOW = 16384;

class RecordingStatus : public ZafStatusWindow {
public:
    void SetText(const std::string& text) override
    {
        texts.push_back(text);
        if (change_ && !changed && text != "Reading file... 0%") {
            change_();
            changed = true;
        }
    }
    void Redraw() override {}
    // Runs change once, at the first progress past the open's 0%.
    void OnceReadingHasBegun(std::function<void()> change) { change_ = std::move(change); }

    std::vector<std::string> texts;
    bool changed = false;

private:
    std::function<void()> change_;
};

// What a load leaves and shows.
struct Outcome {
    bool loaded = false;
    int state = 0;
    int hpgl2 = 0;
    Box2i extents;
    std::string info;
    std::vector<std::vector<std::string>> pages;  // words, then markup words
    std::string shown;
    std::vector<std::string> progress;

    bool operator==(const Outcome&) const = default;
};

class HpglReaderWindow : public harness::SandboxFilesTest {
protected:
    void SetUp() override
    {
        SandboxFilesTest::SetUp();
        // Each report a tenth of a second after the last: none is throttled.
        SetProgressClock([this] { return now += 100; });
    }
    void TearDown() override
    {
        SetProgressClock({});
        SandboxFilesTest::TearDown();
    }

    Outcome LoadPath(const std::string& path, int64_t windowBytes, RecordingStatus& status)
    {
        HpglReader reader;
        reader.windowBytes = windowBytes;
        reader.statusWindow = &status;
        Outcome out;
        out.loaded = reader.Load(path);
        out.state = reader.state;
        out.hpgl2 = reader.hpgl2;
        out.extents = reader.extents;
        if (const char* info = reader.InfoText())
            out.info = info;
        for (const PlotPage& page : reader.pages) {
            out.pages.push_back(Records(page.words));
            out.pages.push_back(Records(page.markup));
        }
        out.shown = Shown();
        out.progress = status.texts;
        return out;
    }

    Outcome Load(const std::string& bytes, int64_t windowBytes)
    {
        RecordingStatus status;
        return LoadPath(WriteFile("plot.plt", bytes), windowBytes, status);
    }

    // The windowed load against the whole one.
    void ExpectAsWhole(const std::string& bytes, const std::string& label)
    {
        const Outcome whole = Load(bytes, 0);
        const Outcome windowed = Load(bytes, WINDOW);
        EXPECT_TRUE(windowed == whole) << label << " at size " << bytes.size() << "\nwhole:\n"
                                       << whole.info << "\nwindowed:\n"
                                       << windowed.info << "\nshown: " << whole.shown << " / "
                                       << windowed.shown;
    }

    int64_t now = 0;
};

// n bytes of short commands and blanks.
std::string Filler(size_t n)
{
    std::string s = "IN;";
    while (s.size() + 4 <= n)
        s += "PU;\n";
    s.resize(n, ' ');
    return s;
}

std::string Repeat(const std::string& unit, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

struct Straddler {
    const char* label;
    std::string body;
    // Where in the body the window's end falls first and last.
    size_t from;
    size_t to;
};

TEST_F(HpglReaderWindow, InputsAcrossTheWindowsEndLoadAsWhole)
{
    std::string binary;
    for (int i = 0; i < 1500; ++i)
        binary += static_cast<char>(i % 7 == 0 ? 0xFF : i % 11 == 0 ? 27 : i * 37);
    const std::string longLabel = "LB" + Repeat("The quick brown fox. ", 100) + "\x03";
    const std::string longPd = "PA0,0;PD" + Repeat("100,200,", 200);
    const std::string markupHead = "WD Vantoric markup IN;SP1;\x03;DT;WDMarkup start\x03PA0,0;PD5,5;\x1b.@";
    const std::vector<Straddler> cases = {
        // The label, its terminator and the commands after it.
        {"label longer than the margin", "SP1;PA0,0;" + longLabel + "PA5,5;PD9,9;", 2090, 2124},
        {"label the file ends in", "SP1;PA0,0;" + longLabel.substr(0, 1800), 1790, 1820},
        {"stored label the file ends in", "SP1;BL" + Repeat("abc", 600), 1790, 1810},
        // A payload with 0xFF and ESC bytes, the escape after it and HP-GL/2.
        {"PCL payload", "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x1b" "E\x1b*b1500W" + binary +
                            "\x1b*rC\x1b%0BIN;SP2;PA0,0;PD100,100;PU;\x1b%0A\x1b" "E",
         1530, 1600},
        {"PCL payload the file ends in", "\x1b" "E\x1b*b1500W" + binary.substr(0, 1300), 1290, 1320},
        {"PCL text up to the next escape", "\x1b%-12345X\x1b" "E" + Repeat("text\f", 300) + "\x1b%0BIN;PD1,1;",
         1490, 1530},
        {"PJL line in CR LF", "\x1b%-12345X@PJL COMMENT " + Repeat("x", 1500) + "\r\n@PJL\r\n\x1b%0BIN;PD1,1;",
         1520, 1535},
        // The exponent's blanks: a number the window cuts reads differently.
        {"blanks in an exponent", "PA1.5E" + std::string(1500, ' ') + "2,7;PD;PA0,0;", 1500, 1515},
        {"blanks between commands", "PA0,0;" + std::string(1500, ' ') + "PD5,5;", 1500, 1515},
        {"long coordinate list", longPd + "5;PU;", 1600, 1620},
        // A warning, and its excerpt, where the window ends.
        {"warning after a long command", longPd + "5;PA1;PD3,3;", 1600, 1640},
        {"markup text in CR LF", "WD Vantoric markup IN;SP1;PA0,0;PD" + Repeat("10,10,\r\n", 200) + "1,1;\x03PD;",
         1640, 1660},
        {"plain text in CR LF", "WD" + Repeat("line\r\n", 300) + "\x03PA0,0;PD4,4;", 1795, 1810},
        // A markup text the window cuts would end early in its nested parse,
        // which shows its errors: the whole file's are shown instead.
        {"markup text with an escape", markupHead + std::string(6000, 'x') + ":PD1,1;\x03IN;BP;PB;SP1;PD9,9;",
         markupHead.size() + 4500, markupHead.size() + 4510},
    };
    for (const Straddler& c : cases) {
        ASSERT_LT(c.from, c.body.size()) << c.label;
        for (size_t at = c.from; at <= c.to && at < c.body.size(); ++at) {
            ExpectAsWhole(Filler(WINDOW - at) + c.body, c.label);
        }
    }
}

TEST_F(HpglReaderWindow, SizesAroundTheWindowLoadAsWhole)
{
    // A stored label the file ends in: an error at the very end.
    for (const int64_t size : {WINDOW - 1, WINDOW, WINDOW + 1, 2 * WINDOW, 2 * WINDOW + 1}) {
        ExpectAsWhole(Filler(static_cast<size_t>(size) - 2000) + "BL" + Repeat("x", 1998), "stored label");
        ExpectAsWhole(Filler(static_cast<size_t>(size) - 7) + "PD1,2;", "short commands");
    }
    // An Entrust header longer than the window.
    const std::string header = "[ENTRUST SIGNED FILE]\n" + Repeat("PD9,9;\n", 3000) + "[ENTRUST HEADER END]\n";
    ExpectAsWhole(header + "IN;PA0,0;PD10,10;PU;", "Entrust header");
}

TEST_F(HpglReaderWindow, ErrorsAreShownOnceWhenTheLoadStartsAgain)
{
    // A PB in HP-GL/2 and a markup text cut short are shown before the long
    // label across the window's end makes the reader take the whole file.
    const std::string early = "IN;BP;PB;DT#;WD Vantoric markup SP1;PA0,0;PD5,5;BLabc#DT;";
    const std::string body = "SP1;PA0,0;LB" + Repeat("x", 3000) + "\x03PD5,5;";
    const std::string bytes = early + Filler(WINDOW - 1500 - early.size()) + body;
    const Outcome windowed = Load(bytes, WINDOW);
    EXPECT_EQ(windowed.shown, "Unexpected command!\nUnexpected end of file!\n");
    const Outcome whole = Load(bytes, 0);
    EXPECT_TRUE(windowed == whole);
}

TEST_F(HpglReaderWindow, FileCutAfterTheOpenFailsAsAnUnreadableOne)
{
    const std::string path = WriteFile("cut.plt", Filler(8 * WINDOW) + "PD1,1;");
    RecordingStatus status;
    status.OnceReadingHasBegun([&] { std::filesystem::resize_file(path, WINDOW); });
    const Outcome cut = LoadPath(path, WINDOW, status);
    ASSERT_TRUE(status.changed);
    EXPECT_FALSE(cut.loaded);
    EXPECT_TRUE(cut.pages.empty());
    EXPECT_EQ(cut.shown, "Error reading file " + path + "\n");
    EXPECT_EQ(cut.info, "\r\nFile: " + path + "\r\n\r\n<Error>\r\nError reading file " + path + "\r\n\r\n");
    EXPECT_EQ(cut.state, READER_ERROR);
}

TEST_F(HpglReaderWindow, FileReplacedAfterTheOpenIsReadAsOpened)
{
    const std::string bytes = Filler(8 * WINDOW) + "PA0,0;PD1,1;";
    RecordingStatus plain;
    const Outcome expected = LoadPath(WriteFile("kept.plt", bytes), WINDOW, plain);
    const std::string path = WriteFile("replaced.plt", bytes);
    const std::string other = WriteFile("other.plt", "IN;PA0,0;PD500,500;");
    RecordingStatus status;
    status.OnceReadingHasBegun([&] { std::filesystem::rename(other, path); });
    Outcome replaced = LoadPath(path, WINDOW, status);
    ASSERT_TRUE(status.changed);
    EXPECT_TRUE(replaced.loaded);
    EXPECT_EQ(replaced.pages, expected.pages);
    EXPECT_EQ(replaced.progress, expected.progress);
}

}  // namespace
