#pragma once

#include "raster/RasterReader.h"

// X PixMap in C or list form; a file may hold several pixmaps, each an
// image. The scan is tolerant: what it does not understand it passes over.
// The markup comes back.
class XpmReader : public RasterReader {
public:
    XpmReader();

protected:
    RasterFailure Decode(const std::string& path) override;
};
