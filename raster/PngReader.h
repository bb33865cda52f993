#pragma once

#include "raster/RasterReader.h"

// PNG of every colour type and depth, interlaced or not, decoded by libpng;
// transparency is composited over the background colour and the file's
// gamma changes nothing. The markup comes back.
class PngReader : public RasterReader {
public:
    PngReader();

protected:
    RasterFailure Detect() override;
    RasterFailure Decode(const std::string& path) override;
};
