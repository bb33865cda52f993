#pragma once

#include "shell/RasterImage.h"

#include <cstdint>
#include <vector>

// Reduces an image that a decoder delivers one row at a time, top to
// bottom, by a whole factor while it is decoded: each pixel of the result is
// the average of a factor x factor block of the source (partial at the right
// and bottom edges), so a large image never needs more memory than the
// result and a row. 1-bit rows give a 1-bit result, a pixel white when at
// least half of its block is.
class RowReducer {
public:
    // The smallest factor that brings both sides within maxSide (at least 1).
    static int64_t FactorFor(int64_t width, int64_t height, int64_t maxSide);
    // A side of the result: side / factor, rounded up.
    static int64_t ReducedSide(int64_t side, int64_t factor) { return (side - 1) / factor + 1; }

    // Allocates the result into image, which must be empty, for a source of
    // width x height reduced by factor; false when it cannot be allocated.
    bool Start(RasterImage& image, int64_t width, int64_t height, int64_t factor, bool oneBit);
    // The factor of the last Start.
    int64_t Factor() const { return factor_; }

    // The next source row: width colours, or for a 1-bit source (width + 7)
    // / 8 bytes, bit 7 leftmost, set = white. Rows past the height are ignored.
    void AddRow(const RgbColor* row);
    void AddBitRow(const uint8_t* row);

    // Writes the block row that the delivered rows leave unfinished, as for
    // a source that ends early; rows never delivered leave their blocks black.
    void Finish();

private:
    void Flush();

    RasterImage* image_ = nullptr;
    int64_t width_ = 0;
    int64_t height_ = 0;
    int64_t factor_ = 1;
    int64_t outWidth_ = 0;
    bool oneBit_ = false;
    int64_t row_ = 0;          // source rows taken
    int64_t blockRows_ = 0;    // of them in the unfinished block row
    // Per result column: the sums of red, green and blue, or the white count.
    std::vector<uint64_t> sums_;
};
