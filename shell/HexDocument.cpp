/*
 * Shows, exports and prints a file as a hex dump without loading it. Open keeps the file handle
 * and measures the size; FormatLine then turns the next 16 bytes into text for both Export and
 * PrintPage. The file position chooses the bytes while `offset` and the index only label them, so
 * a caller must seek first and keep the two in step.
 */
#include "shell/HexDocument.h"

#include "platform/ZafFile.h"
#include "shell/ErrorReport.h"
#include "shell/ModalDialog.h"
#include "shell/Numeric.h"
#include "shell/OutputFile.h"
#include "shell/TextView.h"
#include "shell/ValueRestorer.h"

#include <algorithm>
#include <cinttypes>
#include <sys/types.h>

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

}  // namespace

HexDocument::HexDocument(ZafWindow* owner, int replaceFlag) : DocumentWindow(owner, replaceFlag) {}

void HexDocument::CreateView()
{
    if (!view)
        view = Add(std::make_unique<TextView>());
}

bool HexDocument::AcceptsType(FileType fileType) const
{
    return fileType == FILE_TYPE_BINARY;
}

void HexDocument::Open(const std::string& path, FileType)
{
    // The old file is dropped first, so a failed open leaves an empty document with no lines.
    file.reset();
    fileSize = 0;
    offset = 0;
    FILE* opened = ZafOpenFile(path.c_str(), "rb");
    if (!opened) {
        ShowError("Error opening file " + path);
        return;
    }
    file.reset(opened);
    if (owner)
        owner->SetTitle(path);
    // A size that cannot be found counts as 0.
    off_t size = -1;
    if (fseeko(file.get(), 0, SEEK_END) == 0)
        size = ftello(file.get());
    fileSize = size < 0 ? 0 : size;
    fseeko(file.get(), 0, SEEK_SET);
    offset = 0;
}

char* HexDocument::FormatLine(HexLineBuffer& buffer, int64_t index)
{
    if (!file)
        return nullptr;
    uint8_t bytes[16];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file.get());
    if (got == 0)
        return nullptr;
    // With offset 32 and index 1 the label is 48, printed as 00000030.
    const uint64_t lineOffset = static_cast<uint64_t>(offset) + static_cast<uint64_t>(index) * 16;
    int n = std::snprintf(buffer.data(), buffer.size(), "%08" PRIX64 "  ", lineOffset);
    char* p = buffer.data() + n;
    // Missing bytes are padded so that the character column stays aligned on a short last line.
    for (std::size_t i = 0; i < 16; ++i) {
        if (i < got) {
            *p++ = HEX_DIGITS[bytes[i] >> 4];
            *p++ = HEX_DIGITS[bytes[i] & 0x0F];
        } else {
            *p++ = ' ';
            *p++ = ' ';
        }
        *p++ = ' ';
    }
    *p++ = ' ';
    for (std::size_t i = 0; i < got; ++i)
        *p++ = bytes[i] < 32 || bytes[i] >= 127 ? '.' : static_cast<char>(bytes[i]);
    *p = '\0';
    // This points at the NUL, so callers get the length by subtraction and Export can put its
    // newline there.
    return p;
}

void HexDocument::Export(ExportCommand, const std::string& path)
{
    if (!file)
        return;
    // The offset is 0 during the export so that labels count from the start; the restorer then
    // puts the shown position back.
    ValueRestorer restore(offset);
    offset = 0;
    TextOutputFile output;
    output.Open(path);
    fseeko(file.get(), 0, SEEK_SET);
    HexLineBuffer line;
    for (int64_t n = 0;; ++n) {
        char* end = FormatLine(line, n);
        if (!end)
            break;
        *end++ = '\n';
        // The newline has replaced the NUL, so the length must be passed.
        output.PutString(std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
    }
    output.Close();
}

bool HexDocument::PrintSetup()
{
    HexPrintDialog dialog(&printOptions);
    dialog.RunModal();
    return printOptions.ok != 0;
}

int HexDocument::PageCount(DeviceContext* target, const PrintArea& area, double)
{
    if (printOptions.visibleOnly)
        return 1;
    const int64_t height = int64_t{area.bottom} - area.top + 1;
    // PrintPage relies on this count, so PageCount must run before a full print.
    linesPerPage = ClampToInt(std::max<int64_t>(height / LineHeightOf(target), 1));
    const int64_t pages = (LineCount() + linesPerPage - 1) / linesPerPage;
    return ClampToInt(pages);
}

void HexDocument::PrintPage(int page, DeviceContext* target, const PrintArea& area, double)
{
    if (!file)
        return;
    ValueRestorer restore(offset);
    const int h = LineHeightOf(target);
    GdiRect rect{area.left, area.top, area.right, ClampToInt(int64_t{area.top} + h)};
    int64_t count = visibleLines;
    if (!printOptions.visibleOnly) {
        const int64_t firstLine = int64_t{page < 0 ? 0 : page} * std::max(linesPerPage, 1);
        if (firstLine >= LineCount())
            return;
        offset = firstLine * 16;
        count = linesPerPage;
    }
    // Moves the file to the offset that the labels will show, for a visible-only print too.
    if (fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return;
    HexLineBuffer line;
    for (int64_t i = 0; i < count; ++i) {
        char* end = FormatLine(line, i);
        if (!end)
            break;
        DrawTextA(target, line.data(), static_cast<int>(end - line.data()), &rect, DT_SINGLELINE | DT_VCENTER);
        rect.top = ClampToInt(int64_t{rect.top} + h);
        rect.bottom = ClampToInt(int64_t{rect.bottom} + h);
    }
}

bool HexDocument::SetFocus()
{
    return view ? view->SetFocus() : false;
}
