#pragma once

#include "shell/GraphicDocument.h"

// HP-GL and HP-GL/2 plots. Interpreting comes later; until then there is
// never a current page, no view, and printing finds nothing to print.
class PlotDocument : public GraphicDocument {
public:
    explicit PlotDocument(ZafWindow* owner) : GraphicDocument(owner) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
};
