#pragma once

#include "raster/RasterReader.h"

#include <array>
#include <cstdint>

// GIF 87a and 89a: one image per frame, each at its own size (frames are
// not placed on the logical screen). GIF carries no markup.
class GifReader : public RasterReader {
public:
    GifReader();

protected:
    RasterFailure Detect() override;
    RasterFailure Decode(const std::string& path) override;

private:
    // Suffixes reach 4095 in bad data; palette indices of 256 or more show black.
    struct TableEntry {
        uint16_t prefix;
        uint16_t suffix;
    };

    static constexpr int kTableSize = 4096;
    static constexpr int kStackSize = 8192;
    static constexpr int kCodeBufferSize = 280;

    // NextPixel and ReadCode results besides a value.
    static constexpr int kEndOfData = -1;
    static constexpr int kBadData = -2;

    bool ReadFile();
    bool ReadFrame();
    void ReadExtension();
    bool DecodeFrame(int width, int height, const RgbColor* palette, bool interlaced, RgbColor* pixels);
    bool StartLzw();
    void EndOfCodes();
    int NextPixel();
    int ReadCode(int width);
    void ResetTable();
    // Passes over data sub-blocks up to the empty one or the end of the data.
    void SkipSubBlocks();

    // Logical screen.
    uint16_t screenWidth_ = 0;
    uint16_t screenHeight_ = 0;
    uint8_t screenFlags_ = 0;
    uint8_t backgroundIndex_ = 0;
    uint8_t aspect_ = 0;
    std::array<RgbColor, 256> globalColors_{};

    // Graphic control: valid for every later frame until the next extension.
    uint8_t controlFlags_ = 0;
    uint16_t delay_ = 0;
    uint8_t transparentIndex_ = 0;

    // LZW.
    int minimumCodeSize_ = 0;
    int codeWidth_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int nextFreeCode_ = 0;
    int codeLimit_ = 0;
    int firstCode_ = 0;
    int previousCode_ = 0;
    bool freshStart_ = false;
    std::array<TableEntry, kTableSize> table_{};
    std::array<uint16_t, kStackSize> stack_{};
    int stackTop_ = 0;

    // Code reader.
    std::array<uint8_t, kCodeBufferSize> codeBuffer_{};
    int bitPosition_ = 0;
    int validBits_ = 0;
    bool dataEnded_ = false;

    // Pixels of the frames of this load, held against the file's size.
    uint64_t framePixels_ = 0;
};
