#pragma once

#include "shell/DocumentWindow.h"

// Raster images (BMP, GIF, JPEG, PCX, PNG, TIFF, XPM). Reading comes later.
class RasterDocument : public DocumentWindow {
public:
    explicit RasterDocument(HostWindow* owner) : DocumentWindow(owner, 0) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
    void Export(ExportCommand command, const std::string& path) override;
    bool PrintSetup() override;
};
