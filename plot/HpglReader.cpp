#include "plot/HpglReader.h"

#include "plot/HpglContext.h"
#include "plot/HpglDispatcher.h"
#include "shell/ErrorReport.h"
#include "shell/ValueRestorer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Bytes of input shown before and after the cursor in a warning.
constexpr int64_t EXCERPT_BEFORE = 20;
constexpr int64_t EXCERPT_AFTER = 10;

// Size of a page record, for the "Size in memory" line.
constexpr int64_t PAGE_RECORD_BYTES = 44;

// Bytes kept before the cursor on a refill, for the excerpt of a warning.
constexpr int64_t WINDOW_TAIL = 256;
// A scan that read the window's end byte stops within a step of it, and a
// literal or an excerpt compared past the cursor is short: a command ending
// this near the end, or a message shown there, may differ from the one the
// whole file gives.
constexpr int64_t WINDOW_GUARD = 256;
// The window is refilled before a command once less than a sixteenth of it
// lies ahead (commands are short, so one seldom runs to its end), and always
// before the guard's reach.
constexpr int64_t WINDOW_MARGIN_SHARE = 16;
constexpr int64_t WINDOW_MIN_MARGIN = 2 * WINDOW_GUARD;

// Unwinds a parse through its handlers to the load, past the fault handler.
struct LeaveParse {};
// The window cannot stand for the file here: the load starts again on all of it.
struct WholeFileNeeded : LeaveParse {};
// The file could not be read on after it was opened.
struct ReadFailed : LeaveParse {};

}  // namespace

HpglReader::HpglReader() : FileReader(FILE_TYPE_HPGL) {}

HpglReader::~HpglReader() = default;

void HpglReader::ClearPages()
{
    pages.DeleteAll();
    currentPage = nullptr;
    state = READER_OK;
}

bool HpglReader::Load(const std::string& path)
{
    ClearInfo();
    ClearPages();
    hpgl2 = 0;
    lastPercent = 0;
    errorsShown_ = 0;
    errorShowsToSkip_ = 0;
    ReportPercent(0, false);
    if (!(windowBytes > 0 ? OpenWindow(path, windowBytes) : OpenBuffer(path, 0)))
        return false;
    if (fileSize > FILE_READER_MAX_LOAD) {
        // Refused as a whole load refuses it, with no bytes to show.
        FreeBuffer();
        return CheckLoadCap();
    }
    SeekTextStart();
    const std::string infoOfOpen = InfoText();
    std::unique_ptr<HpglContext> context;
    try {
        try {
            ValueRestorer<bool> restore(restartAtWindowEnd_);
            restartAtWindowEnd_ = true;
            context = ParseLoaded();
        } catch (const WholeFileNeeded&) {
            // Again from the start on the whole file, with the pages and the
            // info text as the open left them. The errors the first pass
            // showed come again in order: they are logged, not shown twice.
            // lastPercent stays, so the percents go on from where they were.
            ResetToOpen(infoOfOpen);
            errorShowsToSkip_ = errorsShown_;
            errorsShown_ = 0;
            {
                ValueRestorer<bool> restore(reading_);
                reading_ = true;
                if (!LoadWholeFile())
                    throw ReadFailed{};
            }
            SeekTextStart();
            context = ParseLoaded();
        }
    } catch (const ReadFailed&) {
        return FailRead(infoOfOpen);
    }
    FreeBuffer();
    extents = context->builder.FinishPages();
    currentPage = context->builder.currentPage;
    hpgl2 = context->hpgl2;

    AppendInfo(context->hpgl2 ? "\r\nFormat: HP-GL/2" : "\r\nFormat: HP-GL");
    ReportProgress("Calculating extents...", true);
    if (!pages.IsEmpty()) {
        int64_t bytes = 0;
        // The size the records take unpacked, as the line has always given it.
        for (const PlotPage& page : pages)
            bytes += PAGE_RECORD_BYTES + 4 * (page.words.Count() + page.packedWordsSaved);
        const double width = (static_cast<double>(extents.xmax) - extents.xmin + 1) * 0.025;
        const double height = (static_cast<double>(extents.ymax) - extents.ymin + 1) * 0.025;
        char text[160];
        std::snprintf(text, sizeof text, "\r\nDrawing dimensions: %.1f x %.1f mm\r\nSize in memory: %lld bytes",
                      width, height, static_cast<long long>(bytes));
        AppendInfo(text);
    }
    ReportProgress("", false);
    return true;
}

std::unique_ptr<HpglContext> HpglReader::ParseLoaded()
{
    // A fresh interpreter for each parse: outside PCL, as a new reader is.
    auto context = std::make_unique<HpglContext>(*this, pages);
    Parse(*context);
    return context;
}

void HpglReader::ResetToOpen(const std::string& infoOfOpen)
{
    ClearPages();
    ClearInfo();
    AppendInfo(infoOfOpen);
}

bool HpglReader::FailRead(const std::string& infoOfOpen)
{
    // What a failed open leaves: no pages, the open's info and the message.
    ResetToOpen(infoOfOpen);
    FreeBuffer();
    return Error(readFailure_);
}

void HpglReader::CheckWindowEnd() const
{
    if (restartAtWindowEnd_ && MoreInFile() && Remaining() < WINDOW_GUARD)
        throw WholeFileNeeded{};
}

int64_t HpglReader::RefillMargin() const
{
    return std::max(windowBytes / WINDOW_MARGIN_SHARE, WINDOW_MIN_MARGIN);
}

void HpglReader::MarkWindowChecks()
{
    // The guard lies inside the margin, so one compare stands for both.
    checksFrom_ = MoreInFile() ? cursor + std::max<int64_t>(Remaining() - RefillMargin(), 0) : cursor + Remaining() + 1;
}

void HpglReader::RefillBeforeCommand()
{
    if (!MoreInFile() || Remaining() >= RefillMargin())
        return;
    {
        ValueRestorer<bool> restore(reading_);
        reading_ = true;
        if (!RefillWindow(WINDOW_TAIL))
            throw ReadFailed{};
    }
    MarkWindowChecks();
}

void HpglReader::Parse(HpglContext& context)
{
    PlotPageBuilder& builder = context.builder;
    try {
        builder.StartPage();
        AppendInfo("\r\nDisplay messages:\r\n");
        SkipEntrustHeader();
        SkipBlanks();
        CheckWindowEnd();
        context.SetDefaults();
        context.commandCount = 0;
        MarkWindowChecks();
        for (;;) {
            if (cursor >= checksFrom_)
                RefillBeforeCommand();
            ++context.commandCount;
            if (context.commandCount % 1024 == 0)
                ReportReadProgress();
            const bool more = ParseCommand(context);
            if (cursor >= checksFrom_)
                CheckWindowEnd();
            if (!more)
                break;
        }
        builder.ClosePage();
    } catch (const LeaveParse&) {
        throw;
    } catch (...) {
        // Whatever ended the parse, the pages so far stay and the last is closed.
        try {
            builder.ClosePage();
        } catch (...) {
        }
        // When the error throws out of the load, the page built last is current.
        currentPage = builder.currentPage;
        Error("Unknown parsing error!");
    }
}

void HpglReader::Warning(const std::string& text)
{
    // The excerpt must show the file's bytes, not the window's end.
    CheckWindowEnd();
    // Without a buffer the excerpt is "<Error>" alone.
    std::string entry = "\r\n" + CursorExcerpt(EXCERPT_BEFORE, EXCERPT_AFTER) + "\r\n";
    entry += text;
    entry += "\r\n\r\n";
    AppendInfo(entry);
    state = READER_WARNING;
}

bool HpglReader::Error(const std::string& text)
{
    if (reading_) {
        // Shown once the load has given up.
        readFailure_ = text;
        return false;
    }
    // Near the window's end the fault may be the window's, not the file's.
    CheckWindowEnd();
    if (!quiet) {
        Warning(text);
        if (errorCounter_->errorShowsToSkip_ > 0) {
            --errorCounter_->errorShowsToSkip_;
        } else {
            ShowError(text);
            ++errorCounter_->errorsShown_;
        }
    }
    state = READER_ERROR;
    if (throwOnError)
        throw ParserException(text);
    return false;
}
