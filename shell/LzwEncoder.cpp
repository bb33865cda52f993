#include "shell/LzwEncoder.h"

#include "shell/Ascii85.h"

#include <array>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// LZW as PostScript's LZWDecode reads it.
constexpr uint32_t CLEAR_CODE = 256;
constexpr uint32_t END_CODE = 257;
constexpr uint32_t FIRST_FREE_CODE = 258;
constexpr uint32_t MIN_WIDTH = 9;
constexpr uint32_t MAX_WIDTH = 12;
constexpr uint32_t FIRST_LIMIT = 511;
// Clearing after this many input bytes keeps the table fresh on large images.
constexpr uint64_t BYTES_BETWEEN_CLEARS = 256000;

// At most 4096 - 258 codes live in the table, so it stays under an eighth
// full: a lookup rarely goes past its first slot, whose branch would
// otherwise be mispredicted. 128 KB, cleared with each clear code.
constexpr uint32_t TABLE_BITS = 15;
constexpr uint32_t TABLE_SIZE = 1u << TABLE_BITS;
constexpr uint32_t TABLE_MASK = TABLE_SIZE - 1;
// An entry is its key above the 12-bit code. The key is (prefix << 8 | byte)
// + 1, never zero, and fits 20 bits because a prefix is never 4095: the
// table is cleared before that code would be made.
constexpr uint32_t CODE_BITS = 12;
constexpr uint32_t CODE_MASK = (1u << CODE_BITS) - 1;

// Packed bytes handed to ASCII85 at a time: a multiple of four, so that the
// pieces' text is that of the whole.
constexpr size_t PACKED_SIZE = 32768;
// Room past a full piece: a new string stores up to two words before the
// flush, and the end codes and the padding add at most twelve bytes.
constexpr size_t PACKED_SLACK = 16;

// Random slot offsets by byte (xorshift), made at compile time.
constexpr std::array<uint32_t, 256> MakeByteMix()
{
    std::array<uint32_t, 256> mix = {};
    uint64_t x = 0x9E3779B97F4A7C15u;
    for (uint32_t& m : mix) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        m = static_cast<uint32_t>(x >> 20) & TABLE_MASK;
    }
    return mix;
}
constexpr std::array<uint32_t, 256> BYTE_MIX = MakeByteMix();

// The first slot for a string: its prefix spread over the table and the
// byte's random offset. On a run of matches the prefix comes from the last
// lookup, so its share is one cheap step rather than a multiply. A prefix
// is below 4095, so the slot is below the table size without a mask.
uint32_t Slot(uint32_t prefix, uint32_t byte)
{
    static_assert(4095 * 5 < TABLE_SIZE);
    return (prefix * 5) ^ BYTE_MIX[byte];
}

// Codes packed most significant bit first, stored four bytes at a time.
struct CodePacker {
    uint64_t bits;
    uint32_t count;
    uint8_t* out;

    void Pack(uint32_t code, uint32_t width)
    {
        bits = (bits << width) | code;
        count += width;
        if (count >= 32) {
            count -= 32;
            const uint32_t word = static_cast<uint32_t>(bits >> count);
            out[0] = static_cast<uint8_t>(word >> 24);
            out[1] = static_cast<uint8_t>(word >> 16);
            out[2] = static_cast<uint8_t>(word >> 8);
            out[3] = static_cast<uint8_t>(word);
            out += 4;
        }
    }

    // Stores the bits left, the last byte padded with zeros.
    void PadToByte()
    {
        while (count > 0) {
            const uint32_t take = count < 8 ? count : 8;
            count -= take;
            *out++ = static_cast<uint8_t>(((bits >> count) << (8 - take)) & 0xFF);
        }
    }
};

}  // namespace

LzwEncoder::LzwEncoder(TextOutputFile& file)
    : file_(file),
      table_(new (std::nothrow) uint32_t[TABLE_SIZE]),
      packed_(new (std::nothrow) uint8_t[PACKED_SIZE + PACKED_SLACK]),
      text_(new (std::nothrow) char[Ascii85Capacity(PACKED_SIZE + PACKED_SLACK)])
{
    out_ = packed_.get();
}

LzwEncoder::~LzwEncoder() = default;

void LzwEncoder::FlushPacked(uint8_t* end)
{
    const size_t n = static_cast<size_t>(end - packed_.get());
    file_.PutString(std::string_view(text_.get(), EncodeAscii85(n, packed_.get(), text_.get())));
}

void LzwEncoder::Put(const uint8_t* bytes, size_t n)
{
    if (n == 0 || !Ok())
        return;

    // The loop works on copies: stores through the byte pointer could reach
    // the members, and the compiler would reload them on every byte.
    uint32_t* const table = table_.get();
    uint8_t* const outEnd = packed_.get() + PACKED_SIZE;
    CodePacker packer{bits_, bitCount_, out_};
    Dictionary d = dictionary_;
    auto clear = [&](uint32_t width) {
        packer.Pack(CLEAR_CODE, width);
        std::memset(table, 0, TABLE_SIZE * sizeof(uint32_t));
        d = {FIRST_FREE_CODE, MIN_WIDTH, FIRST_LIMIT, 0};
    };

    size_t i = 0;
    if (!started_) {
        started_ = true;
        clear(MIN_WIDTH);
        prefix_ = bytes[0];
        i = 1;
    }
    uint32_t w = prefix_;
    for (; i < n; ++i) {
        const uint32_t c = bytes[i];
        ++d.sinceClear;
        const uint32_t key = ((w << 8) | c) + 1;
        uint32_t slot = Slot(w, c);
        uint32_t entry;
        while ((entry = table[slot]) != 0 && (entry >> CODE_BITS) != key)
            slot = (slot + 1) & TABLE_MASK;
        if (entry != 0) {
            w = entry & CODE_MASK;
            continue;
        }

        // A new string: emit the known prefix and start again from c.
        packer.Pack(w, d.width);
        w = c;
        if (d.next == d.limit) {
            d.limit = 2 * d.limit + 1;
            ++d.width;
        }
        if (d.width > MAX_WIDTH)
            clear(MAX_WIDTH);
        else if (d.sinceClear <= BYTES_BETWEEN_CLEARS)
            table[slot] = (key << CODE_BITS) | d.next++;
        else
            clear(d.width);
        if (packer.out >= outEnd) {
            // Whole words only: the flush is a multiple of four bytes.
            FlushPacked(packer.out);
            packer.out = packed_.get();
        }
    }

    prefix_ = w;
    dictionary_ = d;
    bits_ = packer.bits;
    bitCount_ = packer.count;
    out_ = packer.out;
}

void LzwEncoder::Finish()
{
    if (!started_)
        return;
    started_ = false;
    CodePacker packer{bits_, bitCount_, out_};
    const Dictionary& d = dictionary_;
    packer.Pack(prefix_, d.width);
    // The decoder widens as it adds the entry for the last code.
    packer.Pack(END_CODE, d.next == d.limit && d.width < MAX_WIDTH ? d.width + 1 : d.width);
    packer.PadToByte();
    FlushPacked(packer.out);
    out_ = packed_.get();
    bits_ = 0;
    bitCount_ = 0;
}

void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes)
{
    LzwEncoder encoder(file);
    encoder.Put(bytes, n);
    encoder.Finish();
}
