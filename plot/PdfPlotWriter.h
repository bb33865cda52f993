#pragma once

// The PDF plot writer (`PlotView::WritePdf`): a PDF 1.0 document of one page
// per plot page, each a content stream of line operators at the drawing's
// real size, with the markup drawn like the drawing. The cross-reference
// table comes from the byte positions of the writer's own output.

#include "model/Geometry.h"

#include <cstdint>

// The page of a PDF plot: the output box widened by a millimetre on each
// side, its size in 64 bits (boxes reach +-2^30 plus margins), and the
// factor that brings the written numbers within 32767.
struct PdfPageFrame {
    int64_t xmin = 0;
    int64_t ymin = 0;
    int64_t width = 0;   // xmax - xmin + 1 of the widened box
    int64_t height = 0;
    double scale = 1.0;  // `PlotView::pdfScale`

    static PdfPageFrame Of(const Box2i& outputBox);
};
