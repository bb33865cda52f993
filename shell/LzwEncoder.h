#pragma once

// LZW for PostScript level 2, which reads it with "/LZWDecode filter" after
// "/ASCII85Decode filter": the codes are packed and ASCII85-encoded into a
// text file.

#include "shell/OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// LZW with 9- to 12-bit codes in the variant PostScript's LZWDecode reads
// (codes widen one code early), packed most significant bit first and
// ASCII85-encoded into the file as the bytes arrive, so that a writer can
// hand them over a row at a time. The text is the same however the bytes
// are split between calls to Put.
class LzwEncoder {
public:
    explicit LzwEncoder(TextOutputFile& file);
    LzwEncoder(const LzwEncoder&) = delete;
    LzwEncoder& operator=(const LzwEncoder&) = delete;
    ~LzwEncoder();

    // False when its buffers could not be had; Put and Finish then write nothing.
    bool Ok() const { return table_ && packed_ && text_; }
    void Put(const uint8_t* bytes, size_t n);
    // Sends the last string and the end code, pads the last byte with zero
    // bits and writes the rest. Nothing at all is written when no byte was
    // put. Call it once.
    void Finish();

private:
    // The codes made since the last clear code.
    struct Dictionary {
        uint32_t next;
        uint32_t width;
        uint32_t limit;
        uint64_t sinceClear;  // bytes read
    };

    // Writes the packed bytes up to end; the caller starts again at the front.
    void FlushPacked(uint8_t* end);

    TextOutputFile& file_;
    // Open-addressed (prefix code, byte) -> code entries; zero is empty.
    std::unique_ptr<uint32_t[]> table_;
    // Packed bytes waiting for ASCII85, and the text they become.
    std::unique_ptr<uint8_t[]> packed_;
    std::unique_ptr<char[]> text_;
    uint8_t* out_ = nullptr;

    bool started_ = false;
    uint32_t prefix_ = 0;  // the code of the string matched so far
    Dictionary dictionary_ = {};
    uint64_t bits_ = 0;  // codes not yet stored, in the low bitCount_ bits
    uint32_t bitCount_ = 0;
};

// The n bytes as one LzwEncoder stream. Nothing at all is written for n = 0.
void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes);
