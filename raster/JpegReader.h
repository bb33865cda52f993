#pragma once

#include "raster/RasterReader.h"

// JPEG: colour, grey and progressive files decoded by libjpeg into RGB. JPEG
// carries no markup. A bounded load has libjpeg scale a larger single-scan
// file by eighths while decoding it, and reduces the rows further when an
// eighth is not small enough.
class JpegReader : public RasterReader {
public:
    JpegReader();

protected:
    RasterFailure Decode(const std::string& path) override;
};
