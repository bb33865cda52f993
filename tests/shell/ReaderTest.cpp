// The reader base: its bounded log, the warning and error states, and the
// progress report's throttle, event pump and stop request on an injected clock.
#include "harness/TestSupport.h"
#include "platform/ZafEvents.h"
#include "shell/ErrorReport.h"
#include "shell/FileReader.h"
#include "shell/GlobalSettings.h"
#include "shell/HostWindow.h"
#include "shell/Reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Stands in for the reader's status display. Texts are kept in the order they were shown, so a
// throttled report is seen as a list that did not grow, and the redraw count shows whether a new
// text also reached the window.
class RecordingStatusWindow : public ZafStatusWindow {
public:
    void SetText(const std::string& text) override { texts.push_back(text); }
    void Redraw() override { ++redraws; }

    std::vector<std::string> texts;
    int redraws = 0;
};

// Time stands still here unless a test changes now, so the throttle can be checked at exact
// milliseconds. The event queue, the mouse image and the progress clock live outside the fixture,
// which is why they are put into a known state around each test.
class ReaderTest : public harness::CommandLineModeTest {
protected:
    void SetUp() override
    {
        CommandLineModeTest::SetUp();
        ZafEventManager::Clear();
        ZafMouse::SetImage(ZAF_MOUSE_POINTER);
        // The clock reads now through the captured this on each call, so assigning now moves time
        // at once.
        SetProgressClock([this] { return now; });
    }
    void TearDown() override
    {
        // The installed clock points into this fixture, so it has to go before the fixture is
        // destroyed, or a later report would read a dead object.
        SetProgressClock({});
        ZafEventManager::Clear();
        CommandLineModeTest::TearDown();
    }

    // Posts an event that counts its dispatches.
    void PostCountingEvent()
    {
        ZafEventStruct event;
        // The handler runs when the queue is pumped, not when the event is posted, so dispatched
        // tells whether a report pumped.
        event.handler = [this] { ++dispatched; };
        ASSERT_TRUE(ZafEventManager::Put(event));
    }

    int64_t now = 0;
    int dispatched = 0;
};

// The longest log is 102399 characters. A warning adds its line break and its text as two pieces,
// each tested for room by itself: 102397 + 2 fits and one more does not, while 102398 + 2 is too
// long but 102398 + 1 fits.
TEST_F(ReaderTest, LogLimit)
{
    // Two short of the longest log: the line break fills it, the letter is dropped.
    FileReader reader;
    reader.AppendInfo(std::string(102397, 'a'));
    reader.Warning("x");
    EXPECT_EQ(std::string(reader.InfoText()), std::string(102397, 'a') + "\r\n");
    EXPECT_EQ(reader.state, READER_WARNING);

    // One short: the line break is dropped and the letter fills the log.
    FileReader other;
    other.AppendInfo(std::string(102398, 'a'));
    other.Warning("x");
    EXPECT_EQ(std::string(other.InfoText()), std::string(102398, 'a') + "x");

    // A text that does not fit is dropped whole; the first one is kept whatever its length.
    FileReader first;
    EXPECT_EQ(first.InfoText(), nullptr);
    first.AppendInfo(std::string(200000, 'b'));
    first.AppendInfo("c");
    EXPECT_EQ(std::string(first.InfoText()), std::string(200000, 'b'));
    first.ClearInfo();
    EXPECT_EQ(first.InfoText(), nullptr);
    // Clearing brings back the null text, not an empty one, and a warning puts its line break in
    // front even when the log is empty.
    first.Warning("w");
    EXPECT_STREQ(first.InfoText(), "\r\nw");
}

// The state only rises here: warning to error, and a later warning is still logged but does not
// lower it. The percent sign in the message checks that the text is printed as it is and not used
// as a format.
TEST_F(ReaderTest, ErrorStateSurvivesWarnings)
{
    FileReader reader;
    reader.Warning("first");
    EXPECT_EQ(reader.state, READER_WARNING);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(reader.Error("broken 100%"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "broken 100%\n");
    EXPECT_TRUE(ErrorWasShown());
    EXPECT_EQ(reader.state, READER_ERROR);
    reader.Warning("later");
    EXPECT_EQ(reader.state, READER_ERROR);
    EXPECT_STREQ(reader.InfoText(), "\r\nfirst\r\nbroken 100%\r\nlater");
}

// The exception comes last: by the time it is caught, the message has already been printed and
// logged. A caller that catches it need not report it again.
TEST_F(ReaderTest, ErrorThrowsWhenAsked)
{
    FileReader reader;
    reader.throwOnError = 1;
    testing::internal::CaptureStdout();
    try {
        reader.Error("Bad thing!");
        ADD_FAILURE() << "no exception";
    } catch (const ParserException& e) {
        EXPECT_STREQ(e.what(), "Bad thing!");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bad thing!\n");
    EXPECT_STREQ(reader.InfoText(), "\r\nBad thing!");
}

// Quiet suppresses the log entry, the output and the shown mark, but neither the error state nor
// the exception, so a caller can still detect the failure.
TEST_F(ReaderTest, QuietErrorLogsAndShowsNothingButThrows)
{
    FileReader reader;
    reader.quiet = 1;
    reader.throwOnError = 1;
    testing::internal::CaptureStdout();
    EXPECT_THROW(reader.Error("Hidden!"), ParserException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ErrorWasShown());
    EXPECT_EQ(reader.InfoText(), nullptr);
    EXPECT_EQ(reader.state, READER_ERROR);
}

// The times are 1000 (shown), 1050 (throttled, then forced), 1060 (empty text), 1200 (null text)
// and 1300 (percentage). Showing a text and pumping events are checked apart, because a report can
// do one without the other.
TEST_F(ReaderTest, ProgressIsThrottledUnlessForced)
{
    RecordingStatusWindow status;
    FileReader reader;
    reader.statusWindow = &status;

    now = 1000;
    PostCountingEvent();
    EXPECT_TRUE(reader.ReportProgress("one", false));
    EXPECT_EQ(status.texts, std::vector<std::string>{"one"});
    EXPECT_EQ(status.redraws, 1);
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_WAIT);

    // 50 ms later: neither redrawn nor pumped.
    now = 1050;
    PostCountingEvent();
    EXPECT_TRUE(reader.ReportProgress("two", false));
    EXPECT_EQ(status.texts.size(), 1u);
    EXPECT_EQ(dispatched, 1);
    // A throttled report leaves the event in the queue, so it is delayed and not lost; the forced
    // report below dispatches it.
    EXPECT_EQ(ZafEventManager::Pending(), 1u);

    // Forced: both.
    EXPECT_TRUE(reader.ReportProgress("three", true));
    EXPECT_EQ(status.texts.back(), "three");
    EXPECT_EQ(status.redraws, 2);
    EXPECT_EQ(dispatched, 2);

    // The empty text always shows; a null text never does.
    now = 1060;
    reader.ReportProgress("", false);
    EXPECT_EQ(status.texts.back(), "");
    now = 1200;
    PostCountingEvent();
    reader.ReportProgress(nullptr, false);
    // The three texts are "one", "three" and the empty one. The null report adds none but still
    // pumps, 150 ms after the forced pump at 1050.
    EXPECT_EQ(status.texts.size(), 3u);
    EXPECT_EQ(dispatched, 3);  // a tenth of a second since the forced pump

    now = 1300;
    reader.ReportPercent(42, false);
    EXPECT_EQ(status.texts.back(), "Reading file... 42%");
}

// Pumping does not depend on a status window, so stop requests can arrive without one. The wait
// cursor does: the pointer image stays.
TEST_F(ReaderTest, NoStatusWindowStillPumps)
{
    FileReader reader;
    now = 5000;
    PostCountingEvent();
    EXPECT_TRUE(reader.ReportProgress("text", false));
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(ZafMouse::Image(), ZAF_MOUSE_POINTER);
}

TEST_F(ReaderTest, StopRequestFromAnEvent)
{
    FileReader reader;
    ZafEventStruct stop;
    stop.handler = [&reader] { reader.stopRequested = 1; };
    ZafEventManager::Put(stop);
    testing::internal::CaptureStdout();
    // Forcing the report makes it pump, the handler sets the flag during that pump, and the same
    // call then sees it, reports the error and returns false.
    EXPECT_FALSE(reader.ReportProgress("loading", true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File parsing was stopped!\n");
    EXPECT_EQ(reader.stopRequested, 0);
    EXPECT_EQ(reader.state, READER_ERROR);
    EXPECT_TRUE(reader.ReportProgress("loading", true));  // honoured once

    reader.throwOnError = 1;
    reader.stopRequested = 1;
    testing::internal::CaptureStdout();
    // The clock has not moved since the forced report and there is no text to show, yet the stop
    // is honoured. The check of the flag therefore must not sit behind the throttle.
    EXPECT_THROW(reader.ReportProgress(nullptr, false), ParserException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File parsing was stopped!\n");
}

TEST_F(ReaderTest, ReadProgressReportsGrowingPercentages)
{
    RecordingStatusWindow status;
    FileReader reader;
    reader.statusWindow = &status;
    // Each reading of the clock moves it on by a second, so the throttle never holds a report back
    // and the percentage alone decides what is shown.
    SetProgressClock([this] { return now += 1000; });
    reader.buffer.reset(new uint8_t[201]());
    reader.buffer[200] = 0xFF;
    reader.length = 200;
    reader.fileSize = 400;  // more than was loaded
    // The percentage is taken of fileSize, not of the loaded length, and rounded down: 99 of 400
    // is 24.75, shown as 24. Going back to 98 gives 24 again, so nothing new is shown; 200 of 400
    // gives 50.
    reader.cursor = reader.buffer.get() + 99;
    reader.ReportReadProgress();
    EXPECT_EQ(status.texts, std::vector<std::string>{"Reading file... 24%"});
    reader.ReportReadProgress();
    reader.cursor = reader.buffer.get() + 98;
    reader.ReportReadProgress();
    EXPECT_EQ(status.texts.size(), 1u);
    reader.cursor = reader.buffer.get() + 200;
    reader.ReportReadProgress();
    EXPECT_EQ(status.texts.back(), "Reading file... 50%");
    EXPECT_EQ(reader.lastPercent, 50);

    reader.fileSize = -1;
    // With the last percentage below zero even 0% would count as growth, so the unchanged count
    // shows that a negative size reports nothing at all.
    reader.lastPercent = -5;
    reader.ReportReadProgress();
    EXPECT_EQ(status.texts.size(), 2u);
}

// The text and the number forms are both called, and a null text is accepted; none of them prints.
TEST_F(ReaderTest, WriteStatusHasNoEffect)
{
    testing::internal::CaptureStdout();
    ShowWriteStatus("Writing...", 1);
    ShowWriteStatus(50, 0);
    ShowWriteStatus(nullptr, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

using ReaderDeathTest = ReaderTest;

TEST_F(ReaderDeathTest, AnEventThatClosesTheHostEndsTheProcess)
{
    // The threadsafe style starts the test binary anew for the child instead of only forking, so
    // the fixture's SetUp runs there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The report pumps the queue, the handler deletes the host, and that must end the process with
    // code 0. Code 7 would mean that ReportProgress had returned.
    EXPECT_EXIT(
        {
            auto* host = new HostWindow;
            HostWindow::instance = host;
            ZafEventStruct close;
            close.handler = [host] { delete host; };
            ZafEventManager::Put(close);
            FileReader reader;
            reader.ReportProgress("loading", true);
            std::exit(7);  // not reached
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
