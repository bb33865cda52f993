#pragma once

#include "shell/DocumentWindow.h"
#include "shell/FileReader.h"

#include <string>

class TextView;

// Files the system knows as text-like but does not interpret (text, HTML,
// PostScript, RTF, ACIS SAT, IGES): loaded whole, shown in a text view, never
// converted, and printed only once something confirms the print options,
// which nothing does.
class TextDocument : public DocumentWindow {
public:
    explicit TextDocument(ZafWindow* owner, int replaceFlag = 0);

    void CreateView() override;
    void SpareHook() override {}
    bool AcceptsType(FileType fileType) const override;
    // Loads the whole file and counts its lines and the length of its longest.
    void Open(const std::string& path, FileType fileType) override;
    std::string InfoText() const override;
    bool PrintSetup() override;
    int PageCount(DeviceContext* target, const PrintArea& area, double scale) override;
    void PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale) override;
    bool SetFocus() override;

    int topLineOffset = 0;  // byte offset of the first line the view shows
    int lineCount = 1;
    FileReader reader;
    int visibleLines = 1;
    int lineBufferSize = 1;  // the longest line's length (tabs expanded) plus 1
    std::string infoText;
    int linesPerPage = 1;
    TextView* view = nullptr;
};

// The line with each tab replaced by blanks up to the next multiple of
// tabWidth columns (a width below 1 counts as 1), at most limit characters.
std::string ExpandTabs(const char* line, int tabWidth, int limit);
