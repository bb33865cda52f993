#pragma once

#include "raster/RasterReader.h"

// JPEG: colour, grey and progressive files decoded by libjpeg into RGB. JPEG
// carries no markup. A bounded load has libjpeg scale a larger single-scan
// file by eighths while decoding it, and reduces the rows further when an
// eighth is not small enough.
class JpegReader : public RasterReader {
public:
    JpegReader();

    // libjpeg scales the output by M/8 while decoding, each side rounded up:
    // the largest M below 8 that brings both sides within maxSide, or 1 when
    // none does.
    static unsigned ScaleEighthsFor(uint64_t width, uint64_t height, uint64_t maxSide);

protected:
    RasterFailure Decode(const std::string& path) override;
};
