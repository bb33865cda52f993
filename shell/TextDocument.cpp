/*
 * Loads a text file whole, measures it line by line and prints it page by page from the same
 * buffer. Open sets lineCount and lineBufferSize; PageCount turns the first into pages and stores
 * linesPerPage, which PrintPage uses to find and fill a page, so a full print needs PageCount
 * first, for the same target and area. Measuring and printing both move the reader's cursor and
 * put it back afterwards.
 */
#include "shell/TextDocument.h"

#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/TextView.h"
#include "shell/ValueRestorer.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

bool IsBreak(uint8_t c)
{
    return c == 0 || c == '\n' || c == '\r' || c == 0xFF;
}

}  // namespace

std::string ExpandTabs(const char* line, int tabWidth, int limit)
{
    const int width = tabWidth < 1 ? 1 : tabWidth;
    std::string out;
    for (const char* p = line; *p && static_cast<int64_t>(out.size()) < limit; ++p) {
        if (*p != '\t') {
            out += *p;
            continue;
        }
        // Runs at least once, so a tab that falls on a tab stop still advances: with width 4,
        // length 2 grows to 4 and length 4 to 8.
        do
            out += ' ';
        while (out.size() % static_cast<std::size_t>(width) != 0 && static_cast<int64_t>(out.size()) < limit);
    }
    return out;
}

TextDocument::TextDocument(ZafWindow* owner, int replaceFlag) : DocumentWindow(owner, replaceFlag) {}

void TextDocument::CreateView()
{
    if (!view)
        view = Add(std::make_unique<TextView>());
}

bool TextDocument::AcceptsType(FileType fileType) const
{
    return fileType == FILE_TYPE_TEXT;
}

void TextDocument::Open(const std::string& path, FileType)
{
    // Reset first, so that a failed open leaves the measures of an empty text.
    infoText.clear();
    topLineOffset = 0;
    lineCount = 1;
    lineBufferSize = 1;
    if (!reader.OpenBuffer(path, 0)) {
        reader.FreeBuffer();  // nothing of an earlier file stays shown
        return;
    }
    if (owner)
        owner->SetTitle(path);
    // The first line starts after a byte-order mark.
    reader.SeekTextStart();
    topLineOffset = ClampToInt(reader.Offset());

    // Lines as ReadLine breaks them; the walk stops where ReadLine would (the
    // end, or a 0xFF byte). A line's length counts its tabs expanded, so that
    // printing does not cut what the expansion adds.
    ValueRestorer restore(reader.cursor);
    // The same floor as in ExpandTabs, so measured and printed widths agree and the division below
    // never meets zero.
    const int64_t tab = globalSettings.tabWidth < 1 ? 1 : globalSettings.tabWidth;
    int64_t lines = 0;
    int64_t longest = 0;
    while (reader.Offset() < reader.length && *reader.cursor != 0xFF) {
        int64_t columns = 0;
        // With tab 8, a tab at column 3 moves to 8, and one at column 8 moves to 16.
        for (const uint8_t* p = reader.cursor; !IsBreak(*p); ++p)
            columns = *p == '\t' ? (columns / tab + 1) * tab : columns + 1;
        longest = std::max(longest, columns);
        // The scan moved only p; this takes the cursor to the next line.
        reader.ReadLine(nullptr, 0);
        ++lines;
    }
    lineCount = ClampToInt(std::max<int64_t>(lines, 1));
    // One more for the terminating zero in the buffer PrintPage allocates.
    lineBufferSize = ClampToInt(longest + 1);
}

std::string TextDocument::InfoText() const
{
    return infoText;
}

bool TextDocument::PrintSetup()
{
    return printOptions.ok != 0;
}

int TextDocument::PageCount(DeviceContext* target, const PrintArea& area, double)
{
    if (printOptions.visibleOnly)
        return 1;
    // Both edges count: top 0 and bottom 99 give 100.
    const int64_t height = int64_t{area.bottom} - area.top + 1;
    linesPerPage = ClampToInt(std::max<int64_t>(height / LineHeightOf(target), 1));
    // Rounds up: 101 lines at 50 a page make 3 pages.
    return ClampToInt((int64_t{lineCount} + linesPerPage - 1) / linesPerPage);
}

void TextDocument::PrintPage(int page, DeviceContext* target, const PrintArea& area, double)
{
    const int h = LineHeightOf(target);
    GdiRect rect{area.left, area.top, area.right, ClampToInt(int64_t{area.top} + h)};
    const int size = lineBufferSize < 1 ? 1 : lineBufferSize;
    std::unique_ptr<char[]> line(new (std::nothrow) char[static_cast<std::size_t>(size)]);
    if (!line) {
        ShowError("Not enough memory!");
        return;
    }

    ValueRestorer restore(reader.cursor);
    int64_t count = 0;
    if (printOptions.visibleOnly) {
        if (topLineOffset >= 0 && topLineOffset <= reader.length && reader.buffer)
            reader.cursor = reader.buffer.get() + topLineOffset;
        count = visibleLines;
    } else {
        if (reader.buffer)
            reader.SeekTextStart();
        // Pages count from 0, and each is found again from the top of the text: page 2 at 50 lines
        // a page skips 100.
        const int64_t skip = int64_t{page < 0 ? 0 : page} * linesPerPage;
        // Text that ends before the page begins prints nothing.
        for (int64_t i = 0; i < skip; ++i)
            if (!reader.ReadLine(line.get(), size))
                return;
        count = linesPerPage;
    }
    try {
        std::string shown;
        shown.reserve(static_cast<std::size_t>(size));
        for (int64_t i = 0; i < count; ++i) {
            if (!reader.ReadLine(line.get(), size))
                break;
            shown = ExpandTabs(line.get(), globalSettings.tabWidth, size - 1);
            DrawTextA(target, shown.c_str(), static_cast<int>(shown.size()), &rect, DT_SINGLELINE | DT_VCENTER);
            rect.top = ClampToInt(int64_t{rect.top} + h);
            rect.bottom = ClampToInt(int64_t{rect.bottom} + h);
        }
    } catch (const std::bad_alloc&) {
        ShowError("Not enough memory!");
    }
}

bool TextDocument::SetFocus()
{
    return view ? view->SetFocus() : false;
}
