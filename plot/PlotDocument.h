#pragma once

#include "shell/GraphicDocument.h"

class HpglReader;
class PlotView;

// The document of an HP-GL or HP-GL/2 file: one HpglReader, whose pages are
// its content, shown, printed and written by one PlotView.
class PlotDocument : public GraphicDocument {
public:
    explicit PlotDocument(ZafWindow* owner);
    // Deletes the pages with the reader; the view goes with the window.
    ~PlotDocument() override;

    // Makes the view on the document's reader, once.
    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    // Loads the file; the view then shows its first page whole, unrotated.
    void Open(const std::string& path, FileType fileType) override;
    // Hands the command to the view's writer of that format.
    void Export(ExportCommand command, const std::string& path) override;
    std::string InfoText() const override;
    // One page per plot page. Printing 1=1 on a printer without a resolution
    // says so, and prints fitted.
    int PageCount(DeviceContext* target, const PrintArea& area, double scale) override;
    // Draws plot page `page` into the area: fitted, or at 1016 plotter units
    // per inch from the page box's lower left corner.
    void PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale) override;
    bool CurrentPageBox(Box2i& box) const override;
    void ApplyClipWindow(const Box2i& clipBox, bool windowGiven, int rotation) override;
    // A PlotLensWindow, handed to the host; none without a host (the
    // command-line program never asks for one).
    ZafWindow* CreateLensWindow() override;

    PlotView* View() const;
    HpglReader& Hpgl() const;
};
