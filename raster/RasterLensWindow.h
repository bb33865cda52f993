#pragma once

#include "shell/LensWindow.h"

class ImageView;
class RasterDocument;

// The lens of a raster document: a second image view on the document's
// reader, showing the image cells under the main view's band, with its zoom
// in the title.
class RasterLensWindow : public DocumentLensWindow<ImageView, RasterDocument> {
public:
    explicit RasterLensWindow(RasterDocument& document);

    // The band in image cells, each bound plus 1, becomes the inner image
    // rectangle; "Lens window (Zoom %d%%)" tells the inner view's scale.
    void UpdateFromMainView() override;
    // The inner image rectangle, less the 1 the update added, becomes the
    // band, so that an update followed by a mark leaves the band where it was.
    void ShowOnMainView() override;
};
