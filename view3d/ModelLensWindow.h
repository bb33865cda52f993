#pragma once

#include "shell/LensWindow.h"

class ModelDocument;
class ModelView;

// The lens of a model document: a second model view, with an OpenGL canvas
// of its own, on the document's reader. It looks the way the main view
// looks, at the part of the view under the main view's band.
class ModelLensWindow : public DocumentLensWindow<ModelView, ModelDocument> {
public:
    explicit ModelLensWindow(ModelDocument& document);

    // The main view's transform and box, then the band as the view box's x
    // and y ranges.
    void UpdateFromMainView() override;
    // The inner view box becomes the band.
    void ShowOnMainView() override;
};
