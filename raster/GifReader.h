#pragma once

#include "raster/RasterReader.h"

// GIF 87a and 89a: one image per frame, each at its own size (frames are
// not placed on the logical screen). GIF carries no markup.
class GifReader : public RasterReader {
public:
    GifReader();

protected:
    RasterFailure Detect() override;
    RasterFailure Decode(const std::string& path) override;
};
