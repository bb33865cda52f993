#pragma once

#include "shell/LensWindow.h"

class PlotDocument;
class PlotView;

// The lens of a plot document: a second plot view on the document's reader,
// showing the part of the current page under the main view's band.
class PlotLensWindow : public DocumentLensWindow<PlotView, PlotDocument> {
public:
    explicit PlotLensWindow(PlotDocument& document);

    // The band in plotter units becomes the inner view's extents.
    void UpdateFromMainView() override;
    // The inner view's extents become the band.
    void ShowOnMainView() override;
};
