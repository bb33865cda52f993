#include "plot/HpglReader.h"

#include "plot/HpglContext.h"
#include "plot/HpglDispatcher.h"
#include "shell/ErrorReport.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Bytes of input shown before and after the cursor in a warning.
constexpr int64_t EXCERPT_BEFORE = 20;
constexpr int64_t EXCERPT_AFTER = 10;

// Size of a page record, for the "Size in memory" line.
constexpr int64_t PAGE_RECORD_BYTES = 44;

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
    ReportPercent(0, false);
    if (!OpenBuffer(path, 0))
        return false;
    SeekTextStart();
    // A fresh interpreter for each load: outside PCL, as a new reader is.
    auto context = std::make_unique<HpglContext>(*this, pages);
    Parse(*context);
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

void HpglReader::Parse(HpglContext& context)
{
    PlotPageBuilder& builder = context.builder;
    try {
        builder.StartPage();
        AppendInfo("\r\nDisplay messages:\r\n");
        SkipEntrustHeader();
        SkipBlanks();
        context.SetDefaults();
        context.commandCount = 0;
        for (;;) {
            ++context.commandCount;
            if (context.commandCount % 1024 == 0)
                ReportReadProgress();
            if (!ParseCommand(context))
                break;
        }
        builder.ClosePage();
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
    // Without a buffer the excerpt is "<Error>" alone.
    std::string entry = "\r\n" + CursorExcerpt(EXCERPT_BEFORE, EXCERPT_AFTER) + "\r\n";
    entry += text;
    entry += "\r\n\r\n";
    AppendInfo(entry);
    state = READER_WARNING;
}

bool HpglReader::Error(const std::string& text)
{
    if (!quiet) {
        Warning(text);
        ShowError(text);
    }
    state = READER_ERROR;
    if (throwOnError)
        throw ParserException(text);
    return false;
}
