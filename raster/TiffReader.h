#pragma once

#include "raster/RasterReader.h"

// TIFF, every page an image, decoded by libtiff: bilevel pages become 1-bit
// images, the others RGB with alpha composited over the background colour.
// The markup comes back from RGB pages. A bounded load reduces a larger
// first page a strip or a row of tiles at a time.
class TiffReader : public RasterReader {
public:
    TiffReader();

protected:
    RasterFailure Decode(const std::string& path) override;
};
