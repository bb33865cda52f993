#pragma once

#include "shell/DocumentWindow.h"

// Files the system knows as text-like but does not interpret (text, HTML,
// PostScript, RTF, ACIS SAT, IGES). Loading them comes later.
class TextDocument : public DocumentWindow {
public:
    explicit TextDocument(HostWindow* owner) : DocumentWindow(owner, 0) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
    void Export(ExportCommand command, const std::string& path) override;
    bool PrintSetup() override;
};
