#pragma once

#include "shell/DocumentWindow.h"

// 3D models. Reading and the view come later.
class ModelDocument : public DocumentWindow {
public:
    explicit ModelDocument(HostWindow* owner) : DocumentWindow(owner, 0) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
    void Export(ExportCommand command, const std::string& path) override;
    bool PrintSetup() override;
    // No view yet to turn.
    void SetViewOrientation(const Matrix3x4& orientation) override;
};
