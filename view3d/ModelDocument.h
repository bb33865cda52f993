#pragma once

#include "shell/GraphicDocument.h"

class ModelReader;
class ModelView;

// The document of a 3D model file: the reader of the file's type, which
// holds the model, and one ModelView through which the model is written.
class ModelDocument : public GraphicDocument {
public:
    // Makes the status line that shows the view's measurements.
    explicit ModelDocument(ZafWindow* owner);
    // Gives back the OpenGL lists and textures of the model (shared by every
    // view of it) while the reader still holds the model.
    ~ModelDocument() override;

    // Makes the view, once.
    void CreateView() override;
    bool AcceptsType(FileType fileType) const override;
    // Keeps the reader of the same type, else makes the type's reader; a
    // successful load hands the model and its default view to the view.
    void Open(const std::string& path, FileType fileType) override;
    // Hands the path to the view's writer of the command; commands without
    // one write nothing.
    void Export(ExportCommand command, const std::string& path) override;
    std::string InfoText() const override;
    // One page when the view is ready, else none.
    int PageCount(DeviceContext* target, const PrintArea& area, double scale) override;
    // The renderer draws the model (the whole of it unless only the visible
    // part is asked for) into the printable area, on the page's white.
    void PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale) override;
    // A model that did not load has said why it prints nothing.
    bool NothingToPrintAfterError() const override { return false; }
    // Turns the view to the rotation alone, about the model point at the
    // view box's centre.
    void SetViewOrientation(const Matrix3x4& rotation) override;
    // A ModelLensWindow, handed to the host; none without a host (the
    // command-line program never asks for one).
    ZafWindow* CreateLensWindow() override;

    // The view calls it after a rotate drag.
    bool ViewChanged() { return true; }

    ModelView* View() const;
    // The reader of the last Open, or null.
    ModelReader* Model() const;
};
