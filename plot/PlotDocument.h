#pragma once

#include "shell/DocumentWindow.h"

// HP-GL and HP-GL/2 plots. Interpreting comes later; until then there is
// never a current page.
class PlotDocument : public DocumentWindow {
public:
    explicit PlotDocument(HostWindow* owner) : DocumentWindow(owner, 0) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
    void Export(ExportCommand command, const std::string& path) override;
    bool PrintSetup() override;
};
