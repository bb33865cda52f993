#pragma once

#include "shell/GraphicDocument.h"

// Raster images (BMP, GIF, JPEG, PCX, PNG, TIFF, XPM). Reading comes later;
// until then there is no view and printing finds nothing to print.
class RasterDocument : public GraphicDocument {
public:
    explicit RasterDocument(ZafWindow* owner) : GraphicDocument(owner) {}

    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    void Open(const std::string& path, FileType fileType) override;
};
