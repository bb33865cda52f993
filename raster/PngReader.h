#pragma once

#include "raster/RasterReader.h"

// PNG of every colour type and depth, interlaced or not, decoded by libpng;
// transparency is composited over the background colour and the file's
// gamma changes nothing. The markup comes back. A bounded load reduces a
// larger image row by row: block averages, or for an interlaced file the
// first pixel of each block.
class PngReader : public RasterReader {
public:
    PngReader();

protected:
    RasterFailure Detect() override;
    RasterFailure Decode(const std::string& path) override;
};
