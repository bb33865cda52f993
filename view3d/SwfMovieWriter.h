#pragma once

// The pieces of the SWF movie writer that tests reach: the bit fields of the
// frame rectangle and of the shape that shows each frame's bitmap, and the
// compressor of the bitmaps, which a test may replace to make it fail.

#include <cstdint>
#include <vector>

namespace swf {

// Bit fields packed from the most significant bit of each byte on; the last
// byte is padded with zero bits.
class BitWriter {
public:
    // The low `bits` bits of value, highest first (bits 0..32).
    void Put(uint32_t value, int bits);
    void PutSigned(int64_t value, int bits) { Put(static_cast<uint32_t>(value), bits); }
    // The bytes so far, the last one padded.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 8;  // bits filled in the last byte
};

// Bits of a signed field that holds value (at least 1).
int SignedBits(int64_t value);

// The RECT of a frame of width x height pixels in twips: 15 bits a field up
// to 819 pixels, as many as the values need above.
std::vector<uint8_t> FrameRect(int width, int height);

// The shape records of the frame's outline: move to the origin with fill
// style 1, then up, across, down and back, each side as straight edges of at
// least 16 bits (17 at most, a longer side in several edges), then the end.
std::vector<uint8_t> FrameOutline(int width, int height);

// zlib's compress; a test puts a failing one in its place.
using Compressor = int (*)(unsigned char* dest, unsigned long* destLength, const unsigned char* source,
                           unsigned long sourceLength);
// Makes compressor the one the writer uses (null: zlib's) and returns the one before.
Compressor SetCompressor(Compressor compressor);

}  // namespace swf
