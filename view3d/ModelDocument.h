#pragma once

#include "shell/GraphicDocument.h"

// 3D models. Reading and the view come later; until then printing finds
// nothing to print.
class ModelDocument : public GraphicDocument {
public:
    explicit ModelDocument(ZafWindow* owner) : GraphicDocument(owner) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
    // No view yet to turn.
    void SetViewOrientation(const Matrix3x4& orientation) override;
};
