#pragma once

#include "shell/DocumentWindow.h"

// Any file no other document takes, shown as a hex dump. Loading comes later;
// the host starts with an empty one.
class HexDocument : public DocumentWindow {
public:
    explicit HexDocument(HostWindow* owner) : DocumentWindow(owner, 0) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
    void Export(ExportCommand command, const std::string& path) override;
    bool PrintSetup() override;
};
