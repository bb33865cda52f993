#pragma once

// LZW for PostScript level 2, which reads it with "/LZWDecode filter" after
// "/ASCII85Decode filter": the codes are packed and ASCII85-encoded into a
// text file.

#include "shell/OutputFile.h"

#include <cstddef>
#include <cstdint>

// Packs LZW codes most significant bit first into 56-byte blocks, each handed
// to WriteAscii85 when full. The code -1 empties it; the end code 257 is
// packed, the last byte padded with zero bits, and the rest handed on.
class LzwBitPacker {
public:
    explicit LzwBitPacker(TextOutputFile& file) : file_(file) {}
    void Pack(int code, int width);

private:
    static constexpr size_t BLOCK_SIZE = 56;

    void PutByte(uint8_t byte);

    TextOutputFile& file_;
    uint8_t block_[BLOCK_SIZE] = {};
    size_t used_ = 0;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

// LZW with 9- to 12-bit codes in the variant PostScript's LZWDecode reads
// (codes widen one code early), ASCII85-encoded into the file. Nothing at all
// is written for n = 0.
void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes);
