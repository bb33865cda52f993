#pragma once

// Page formats holding the image: PDF, PostScript fitted to the page, and EPS
// at one point per pixel. Each carries the markup. The PostScript and EPS
// image data is LZW-compressed and ASCII85-encoded, as PostScript level 2
// reads it with "/ASCII85Decode filter /LZWDecode filter".

#include "raster/RasterImage.h"
#include "shell/GlobalSettings.h"
#include "shell/OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Failures have been shown when they return.
void WritePdf(const RasterImage& image, const std::string& path, ColorMode mode);
void WritePostScript(const RasterImage& image, const std::string& path, ColorMode mode);
void WriteEps(const RasterImage& image, const std::string& path, ColorMode mode);

// Writes the bytes ASCII85-encoded, without line breaks: "z" for a group of
// four zero bytes, and a last partial group of k bytes as k + 1 characters.
void WriteAscii85(TextOutputFile& file, size_t n, const uint8_t* bytes);

// Packs LZW codes most significant bit first into 56-byte blocks, each handed
// to WriteAscii85 when full. The code -1 empties it; the end code 257 is
// packed, the last byte padded with zero bits, and the rest handed on.
class LzwBitPacker {
public:
    explicit LzwBitPacker(TextOutputFile& file) : file_(file) {}
    void Pack(int code, int width);

private:
    static constexpr size_t kBlockSize = 56;

    void PutByte(uint8_t byte);

    TextOutputFile& file_;
    uint8_t block_[kBlockSize] = {};
    size_t used_ = 0;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

// LZW with 9- to 12-bit codes in the variant PostScript's LZWDecode reads
// (codes widen one code early), ASCII85-encoded into the file. Nothing at all
// is written for n = 0.
void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes);
