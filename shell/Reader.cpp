/*
 * Keeps a reader's message log and state, and paces its progress reports. Warnings and errors
 * append to one size-limited log and move the state: a warning only from READER_OK, an error from
 * whatever it was. ReportPercent formats its text and goes through ReportProgress, which throttles
 * the status text and the event pump separately on one replaceable clock. A stop request is
 * honoured there, after the pump, so a read that does not call it regularly cannot be stopped.
 */
#include "shell/Reader.h"

#include "platform/ZafEvents.h"
#include "shell/ErrorReport.h"
#include "shell/HostWindow.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::function<int64_t()>& ClockOverride()
{
    static std::function<int64_t()> clock;
    return clock;
}

// At least 0.1 s since then, on the progress clock's milliseconds.
bool TenthOfASecondSince(int64_t now, int64_t then)
{
    return static_cast<double>(now - then) * 0.001 >= 0.1;
}

}  // namespace

void SetProgressClock(std::function<int64_t()> clock)
{
    ClockOverride() = std::move(clock);
}

int64_t ProgressClockNow()
{
    if (ClockOverride())
        return ClockOverride()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Reader::AppendInfo(const std::string& text)
{
    if (!hasInfo_) {
        infoText_ = text;
        hasInfo_ = true;
        return;
    }
    // The 1 is the terminating NUL: with 102000 bytes held, a text of 399 still fits and one of
    // 400 is dropped.
    if (infoText_.size() + text.size() + 1 > READER_INFO_LIMIT)
        return;
    infoText_.append(text);
}

void Reader::ClearInfo()
{
    infoText_.clear();
    infoText_.shrink_to_fit();
    hasInfo_ = false;
}

void Reader::Warning(const std::string& text)
{
    AppendInfo("\r\n");
    AppendInfo(text);
    if (state == READER_OK)
        state = READER_WARNING;
}

void Reader::ShownWarning(const std::string& text)
{
    Warning(text);
    if (!quiet)
        ShowWarning(text);
}

bool Reader::Error(const std::string& text)
{
    if (!quiet) {
        AppendInfo("\r\n");
        AppendInfo(text);
        ShowError(text);
    }
    // Set before the throw, and even when quiet, so whoever catches the exception finds the state
    // already at READER_ERROR.
    state = READER_ERROR;
    if (throwOnError)
        throw ParserException(text);
    return false;
}

bool Reader::ReportProgress(const char* text, bool force)
{
    int64_t now = ProgressClockNow();
    if (statusWindow && text && (text[0] == '\0' || force || TenthOfASecondSince(now, statusTicks))) {
        statusTicks = now;
        statusWindow->SetText(text);
        statusWindow->Redraw();
    }
    if (force || TenthOfASecondSince(now, eventTicks)) {
        eventTicks = now;
        // Readers made outside Main (tests, tools) have no host to lose.
        bool hadHost = HostWindow::instance != nullptr;
        // Handlers run inside this call and may set stopRequested or destroy the host window, so
        // both are checked after it.
        ZafDispatchPendingEvents();
        if (hadHost && !HostWindow::instance) {
            // An event closed the program's window: end at once.
            std::fflush(stdout);
            std::exit(ErrorWasShown() ? 1 : 0);
        }
        if (statusWindow)
            ZafMouse::SetImage(ZAF_MOUSE_WAIT);
    }
    if (stopRequested) {
        // Cleared before Error, which may throw; a request left set would stop the next read at
        // its first report.
        stopRequested = 0;
        Error("File parsing was stopped!");
        return false;
    }
    return true;
}

bool Reader::ReportPercent(int percent, bool force)
{
    std::string text = "Reading file... " + std::to_string(percent) + "%";
    return ReportProgress(text.c_str(), force);
}

void ShowWriteStatus(const char*, int) {}

void ShowWriteStatus(int, int) {}
