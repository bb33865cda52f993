#pragma once

#include "raster/RasterReader.h"

// ZSoft PCX: 1-bit, 4-bit packed or in four planes, 8-bit with the palette
// at the end of the file, and 24-bit in three planes. The markup comes back.
class PcxReader : public RasterReader {
public:
    PcxReader();

protected:
    // The 128-byte header.
    RasterFailure Detect() override;
    RasterFailure Decode(const std::string& path) override;
};
