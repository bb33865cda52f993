#pragma once

#include "raster/RasterReader.h"

#include <array>
#include <cstdint>

// ZSoft PCX: 1-bit, 4-bit packed or in four planes, 8-bit with the palette
// at the end of the file, and 24-bit in three planes. The markup comes back.
class PcxReader : public RasterReader {
public:
    PcxReader();

protected:
    RasterFailure Detect() override;
    RasterFailure Decode(const std::string& path) override;

private:
    // A run that did not fit into its line goes on in the next one.
    struct RunState {
        int count = 0;
        uint8_t value = 0;
    };

    bool ReadHeader();
    bool DecodeImage();
    bool DecodeLine(uint8_t* line, RunState& run);

    uint8_t manufacturer_ = 0;
    uint8_t version_ = 0;
    uint8_t encoding_ = 0;
    uint8_t bitsPerPixel_ = 0;
    uint16_t xMin_ = 0;
    uint16_t yMin_ = 0;
    uint16_t xMax_ = 0;
    uint16_t yMax_ = 0;
    uint16_t horizontalResolution_ = 0;
    uint16_t verticalResolution_ = 0;
    std::array<RgbColor, 256> colors_{};
    uint8_t planes_ = 0;
    uint16_t bytesPerLine_ = 0;
    uint16_t paletteInfo_ = 0;
    uint16_t screenWidth_ = 0;
    uint16_t screenHeight_ = 0;
};
