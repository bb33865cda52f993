#pragma once

#include "shell/GraphicDocument.h"

#include <memory>
#include <string>

class ImageView;
class RasterReader;

// The document of a raster file (BMP, GIF, JPEG, PCX, PNG, TIFF, XPM): one
// raster reader, whose images are its content, shown by one ImageView. It
// hands exports to the view and prints one page per image, fitted to the
// page or at one image pixel per device pixel.
class RasterDocument : public GraphicDocument {
public:
    explicit RasterDocument(ZafWindow* owner);
    // Deletes the reader and its images; the view goes with the window.
    ~RasterDocument() override;

    // Makes the ImageView with its canvas, once.
    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    // Loads the file with a reader for the type, keeping a reader of the same
    // type, and shows image 0 at one image pixel per device pixel, centred.
    void Open(const std::string& path, FileType fileType) override;
    void Export(ExportCommand command, const std::string& path) override;
    std::string InfoText() const override;
    // On the command line: print, fitted as the command line says, no dialog.
    bool PrintSetup() override;
    // One page per image. Printing 1=1 on a printer without a resolution says
    // so, and prints anyway.
    int PageCount(DeviceContext* target, const PrintArea& area, double scale) override;
    // Prints image `page` into the area, fitted with its aspect ratio, or 1=1
    // from its first pixel and cut at the page edge.
    void PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale) override;
    // A RasterLensWindow, handed to the host; none without a host (the
    // command-line program never asks for one).
    ZafWindow* CreateLensWindow() override;

    ImageView* View() const;
    RasterReader* Raster() const;
};
