#include "plot/HpglReader.h"

#include "shell/ErrorReport.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Bytes of input shown before and after the cursor in a warning.
constexpr int64_t EXCERPT_BEFORE = 20;
constexpr int64_t EXCERPT_AFTER = 10;

char Printable(uint8_t byte)
{
    return byte < 32 || byte >= 127 ? '.' : static_cast<char>(byte);
}

// Size of a page record, for the "Size in memory" line.
constexpr int64_t PAGE_RECORD_BYTES = 44;

}  // namespace

HpglReader::HpglReader() : FileReader(FILE_TYPE_HPGL) {}

HpglReader::~HpglReader() = default;

void HpglReader::ClearPages()
{
    pages.DeleteAll();
    currentPage = nullptr;
    pageOpen = false;
    builder = HpglBuilderState{};
    state = READER_OK;
}

bool HpglReader::Load(const std::string& path)
{
    ClearInfo();
    ClearPages();
    lastPercent = 0;
    // Each load starts outside PCL, as a new reader does.
    pclMode = 0;
    ReportPercent(0, false);
    if (!OpenBuffer(path, 0))
        return false;
    Parse();
    FreeBuffer();
    PostProcessPages();

    AppendInfo(hpgl2 ? "\r\nFormat: HP-GL/2" : "\r\nFormat: HP-GL");
    ReportProgress("Calculating extents...", true);
    if (!pages.IsEmpty()) {
        int64_t bytes = 0;
        for (const PlotPage& page : pages)
            bytes += PAGE_RECORD_BYTES + 4 * static_cast<int64_t>(page.words.Count());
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

void HpglReader::Parse()
{
    try {
        currentPage = pages.Append(std::make_unique<PlotPage>());
        pageOpen = true;
        builder = HpglBuilderState{};
        AppendInfo("\r\nDisplay messages:\r\n");
        SkipEntrustHeader();
        SkipBlanks();
        SetDefaults();
        commandCount = 0;
        for (;;) {
            ++commandCount;
            if (commandCount % 1024 == 0)
                ReportReadProgress();
            if (!ParseCommand())
                break;
        }
        ClosePage();
    } catch (...) {
        // Whatever ended the parse, the pages so far stay and the last is closed.
        try {
            ClosePage();
        } catch (...) {
        }
        Error("Unknown parsing error!");
    }
}

void HpglReader::ClosePage()
{
    if (!currentPage || !pageOpen)
        return;
    motion.penDown = 0;
    CommitMove();
    AppendWord(PLOT_END);
    pageOpen = false;
    currentPage->words.Resize(builder.wordIndex);
}

void HpglReader::PostProcessPages()
{
    PlotPage* last = pages.Last();
    if (last && last->words.Count() <= 1)
        delete last;

    bool anyPoints = false;
    extents = Box2i{0, 0, 0, 0};
    for (PlotPage& page : pages) {
        if (!page.hasPoints)
            continue;
        Box2i& box = page.box;
        if (box.xmax < box.xmin)
            std::swap(box.xmin, box.xmax);
        if (box.ymax < box.ymin)
            std::swap(box.ymin, box.ymax);
        if (!anyPoints) {
            extents = box;
            anyPoints = true;
            continue;
        }
        extents.xmin = std::min(extents.xmin, box.xmin);
        extents.xmax = std::max(extents.xmax, box.xmax);
        extents.ymin = std::min(extents.ymin, box.ymin);
        extents.ymax = std::max(extents.ymax, box.ymax);
    }
    for (PlotPage& page : pages) {
        // A page of only pen words takes the drawing's extents, so it neither
        // spans the empty box values nor stretches the dimensions.
        if (!page.hasPoints)
            page.box = extents;
        Box2i& box = page.box;
        if (box.xmin == box.xmax) {
            box.xmin = ClampPlotCoordinate(static_cast<int64_t>(box.xmin) - PLOT_DEGENERATE_MARGIN);
            box.xmax = ClampPlotCoordinate(static_cast<int64_t>(box.xmax) + PLOT_DEGENERATE_MARGIN);
        }
        if (box.ymin == box.ymax) {
            box.ymin = ClampPlotCoordinate(static_cast<int64_t>(box.ymin) - PLOT_DEGENERATE_MARGIN);
            box.ymax = ClampPlotCoordinate(static_cast<int64_t>(box.ymax) + PLOT_DEGENERATE_MARGIN);
        }
    }
    currentPage = pages.First();
}

void HpglReader::Warning(const std::string& text)
{
    std::string entry = "\r\n";
    if (buffer) {
        const int64_t offset = Offset();
        const int64_t before = std::min(EXCERPT_BEFORE, offset);
        const int64_t after = std::max<int64_t>(0, std::min(EXCERPT_AFTER, Remaining()));
        for (const uint8_t* p = cursor - before; p < cursor; ++p)
            entry += Printable(*p);
        entry += "<Error>";
        for (const uint8_t* p = cursor; p < cursor + after; ++p)
            entry += Printable(*p);
    } else {
        entry += "<Error>";
    }
    entry += "\r\n";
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
