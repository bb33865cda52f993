#pragma once

#include "shell/FileTypes.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class ZafStatusWindow;

constexpr int READER_OK = 0;
constexpr int READER_WARNING = 1;  // a warning was logged
constexpr int READER_ERROR = 2;    // an error was reported

// The information log holds at most this many bytes, its terminating NUL included.
constexpr std::size_t READER_INFO_LIMIT = 102400;

// Thrown by Reader::Error while the reader is set to throw; the load
// operation that started the read catches it and fails.
class ParserException : public std::runtime_error {
public:
    explicit ParserException(const std::string& text) : std::runtime_error(text) {}
};

// Milliseconds of a steady clock: progress throttles on wall time, never on
// CPU time. Tests replace it; an empty function puts the real clock back.
void SetProgressClock(std::function<int64_t()> clock);
int64_t ProgressClockNow();

// The base of every file reader: its information log, warnings and errors,
// and the progress report that also pumps the GUI kit's pending events.
class Reader {
public:
    Reader() = default;
    explicit Reader(FileType type) : fileType(type) {}
    virtual ~Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the file into the reader's model.
    virtual bool Load(const std::string& path) = 0;
    // Logs the text on a line of its own; an error state stays.
    virtual void Warning(const std::string& text);
    // Logs the text as Warning does and, unless quiet, shows it too.
    void ShownWarning(const std::string& text);
    // Unless quiet, logs and shows the text; sets READER_ERROR; throws
    // ParserException when throwOnError is set, else returns false.
    virtual bool Error(const std::string& text);

    // Appends to the log; a text that would make it longer than the limit is dropped whole.
    void AppendInfo(const std::string& text);
    void ClearInfo();
    // The log, or null while there is none.
    const char* InfoText() const { return hasInfo_ ? infoText_.c_str() : nullptr; }

    // Shows the text in the status window and pumps pending events, each at
    // most every 0.1 s unless forced (a null text shows nothing). False when a
    // stop request was honoured: it has been reported through Error.
    bool ReportProgress(const char* text, bool force);
    // "Reading file... N%".
    bool ReportPercent(int percent, bool force);

    FileType fileType = FILE_TYPE_NONE;
    ZafStatusWindow* statusWindow = nullptr;  // none on the command line
    int state = READER_OK;
    int64_t statusTicks = 0;  // progress clock at the last status text
    int64_t eventTicks = 0;   // progress clock at the last event pump
    uint8_t throwOnError = 0;
    uint8_t quiet = 0;
    uint8_t stopRequested = 0;

private:
    std::string infoText_;
    bool hasInfo_ = false;  // null and empty logs differ: the first text is kept whatever its length
};

// Turns a reader's error reporting off for a scope (quiet, no throw) and
// puts it back however the scope ends, with the state it had: for scanners
// whose failures are expected and silent.
class ErrorReportingOff {
public:
    explicit ErrorReportingOff(Reader& reader)
        : reader_(reader), quiet_(reader.quiet), throwOnError_(reader.throwOnError), state_(reader.state)
    {
        reader.quiet = 1;
        reader.throwOnError = 0;
    }
    ~ErrorReportingOff()
    {
        reader_.quiet = quiet_;
        reader_.throwOnError = throwOnError_;
        reader_.state = state_;
    }
    ErrorReportingOff(const ErrorReportingOff&) = delete;
    ErrorReportingOff& operator=(const ErrorReportingOff&) = delete;

private:
    Reader& reader_;
    uint8_t quiet_;
    uint8_t throwOnError_;
    int state_;
};

// The writers' and renderers' status hook, with a text and 1 or a percentage and 0. It has no effect.
void ShowWriteStatus(const char* text, int kind);
void ShowWriteStatus(int percent, int kind);
