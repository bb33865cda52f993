#pragma once

// The CGM plot writer (`PlotView::WriteCgm`): the current page as one
// binary CGM picture, built through the platform's CGM library. Points
// become markers and segments two-point polylines, shifted so that the
// output box's lower left corner is the picture's origin; the markup is
// drawn like the drawing.

#include "model/Geometry.h"

#include <cstdint>

class PlotView;

// The picture of a CGM plot: the output box at the plot scale, in picture
// units, its sizes worked in 64 bits (boxes span up to 2^31) and saturated.
struct CgmPictureFrame {
    int64_t xmin = 0;
    int64_t ymin = 0;
    double scale = 1.0;
    int width = 0;   // trunc((xmax - xmin + 1) * scale)
    int height = 0;
    int right = 0;   // trunc((xmax - xmin) * scale), the background's far corner
    int top = 0;

    static CgmPictureFrame Of(const Box2i& outputBox, double scale);
    // A rotated point in picture units: trunc((x - xmin) * scale), likewise y.
    IntPoint ToPicture(const IntPoint& p) const;
};

// Marker size and line width of the view's current pen in picture units:
// 4 per millimetre at the plot scale, 1 for thin lines, never 0.
int CgmPenWidth(const PlotView& view);
