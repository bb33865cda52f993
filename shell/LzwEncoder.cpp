#include "shell/LzwEncoder.h"

#include "shell/Ascii85.h"

#include <array>

namespace {

// LZW as PostScript's LZWDecode reads it.
constexpr int CLEAR_CODE = 256;
constexpr int END_CODE = 257;
constexpr int FIRST_FREE_CODE = 258;
constexpr int MIN_WIDTH = 9;
constexpr int MAX_WIDTH = 12;
constexpr int FIRST_LIMIT = 511;
// A fixed open-addressed table: at most 4096 codes live in it, so it never fills.
constexpr int HASH_SLOTS = 9001;
// Clearing after this many input bytes keeps the table fresh on large images.
constexpr uint64_t BYTES_BETWEEN_CLEARS = 256000;

}  // namespace

void LzwBitPacker::PutByte(uint8_t byte)
{
    block_[used_++] = byte;
    if (used_ == BLOCK_SIZE) {
        WriteAscii85(file_, BLOCK_SIZE, block_);
        used_ = 0;
    }
}

void LzwBitPacker::Pack(int code, int width)
{
    if (code < 0) {
        used_ = 0;
        bits_ = 0;
        bitCount_ = 0;
        return;
    }
    bits_ = (bits_ << width) | (static_cast<uint32_t>(code) & ((1u << width) - 1));
    bitCount_ += width;
    while (bitCount_ >= 8) {
        bitCount_ -= 8;
        PutByte(static_cast<uint8_t>(bits_ >> bitCount_));
    }
    bits_ &= (1u << bitCount_) - 1;
    if (code == END_CODE) {
        if (bitCount_ > 0)
            PutByte(static_cast<uint8_t>(bits_ << (8 - bitCount_)));
        if (used_ > 0)
            WriteAscii85(file_, used_, block_);
        used_ = 0;
        bits_ = 0;
        bitCount_ = 0;
    }
}

void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes)
{
    if (n == 0)
        return;
    LzwBitPacker packer(file);
    packer.Pack(-1, 0);

    std::array<int32_t, HASH_SLOTS> keys;
    std::array<int16_t, HASH_SLOTS> codes;
    int next = 0;
    int width = 0;
    int limit = 0;
    uint64_t sinceClear = 0;
    auto reset = [&] {
        keys.fill(-1);
        next = FIRST_FREE_CODE;
        width = MIN_WIDTH;
        limit = FIRST_LIMIT;
        sinceClear = 0;
    };
    reset();

    packer.Pack(CLEAR_CODE, width);
    int w = bytes[0];
    for (size_t i = 1; i < n; ++i) {
        const int c = bytes[i];
        ++sinceClear;
        const int32_t key = (c << 12) + w;
        int h = w ^ (c << 5);
        if (keys[h] != key && keys[h] != -1) {
            const int step = h == 0 ? 1 : HASH_SLOTS - h;
            do {
                h -= step;
                if (h < 0)
                    h += HASH_SLOTS;
            } while (keys[h] != key && keys[h] != -1);
        }
        if (keys[h] == key) {
            w = codes[h];
            continue;
        }

        // A new string: emit the known prefix and start again from c.
        packer.Pack(w, width);
        w = c;
        if (next == limit) {
            limit = 2 * limit + 1;
            ++width;
        }
        if (width > MAX_WIDTH) {
            width = MAX_WIDTH;
            packer.Pack(CLEAR_CODE, width);
            reset();
        } else if (sinceClear <= BYTES_BETWEEN_CLEARS) {
            keys[h] = key;
            codes[h] = static_cast<int16_t>(next++);
        } else {
            packer.Pack(CLEAR_CODE, width);
            reset();
        }
    }
    packer.Pack(w, width);
    // The decoder widens as it adds the entry for the last code.
    packer.Pack(END_CODE, next == limit && width < MAX_WIDTH ? width + 1 : width);
}
