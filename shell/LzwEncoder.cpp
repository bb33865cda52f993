#include "shell/LzwEncoder.h"

#include "shell/Ascii85.h"

#include <array>

namespace {

// LZW as PostScript's LZWDecode reads it.
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;
constexpr int kFirstLimit = 511;
// A fixed open-addressed table: at most 4096 codes live in it, so it never fills.
constexpr int kHashSlots = 9001;
// Clearing after this many input bytes keeps the table fresh on large images.
constexpr uint64_t kBytesBetweenClears = 256000;

}  // namespace

void LzwBitPacker::PutByte(uint8_t byte)
{
    block_[used_++] = byte;
    if (used_ == kBlockSize) {
        WriteAscii85(file_, kBlockSize, block_);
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
    if (code == kEndCode) {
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

    std::array<int32_t, kHashSlots> keys;
    std::array<int16_t, kHashSlots> codes;
    int next = 0;
    int width = 0;
    int limit = 0;
    uint64_t sinceClear = 0;
    auto reset = [&] {
        keys.fill(-1);
        next = kFirstFreeCode;
        width = kMinWidth;
        limit = kFirstLimit;
        sinceClear = 0;
    };
    reset();

    packer.Pack(kClearCode, width);
    int w = bytes[0];
    for (size_t i = 1; i < n; ++i) {
        const int c = bytes[i];
        ++sinceClear;
        const int32_t key = (c << 12) + w;
        int h = w ^ (c << 5);
        if (keys[h] != key && keys[h] != -1) {
            const int step = h == 0 ? 1 : kHashSlots - h;
            do {
                h -= step;
                if (h < 0)
                    h += kHashSlots;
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
        if (width > kMaxWidth) {
            width = kMaxWidth;
            packer.Pack(kClearCode, width);
            reset();
        } else if (sinceClear <= kBytesBetweenClears) {
            keys[h] = key;
            codes[h] = static_cast<int16_t>(next++);
        } else {
            packer.Pack(kClearCode, width);
            reset();
        }
    }
    packer.Pack(w, width);
    // The decoder widens as it adds the entry for the last code.
    packer.Pack(kEndCode, next == limit && width < kMaxWidth ? width + 1 : width);
}
