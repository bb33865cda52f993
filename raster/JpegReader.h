#pragma once

#include "raster/RasterReader.h"

// JPEG: colour, grey and progressive files decoded by libjpeg into RGB. JPEG carries no markup.
class JpegReader : public RasterReader {
public:
    JpegReader();

protected:
    RasterFailure Decode(const std::string& path) override;
};
