// The LZW encoder of PostScript and PDF streams: its text against the
// straightforward encoder it replaced, whole streams decoded by Ghostscript
// and by a strict reading at every code-width boundary.

#include "shell/LzwEncoder.h"

#include "shell/ErrorReport.h"

#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

class LzwEncoderTest : public harness::CommandLineModeTest {};

TEST_F(LzwEncoderTest, LzwOfOneByte)
{
    // Codes 256, 65, 257 with 9 bits each: 80 10 60 20 once packed.
    const uint8_t a = 65;
    EXPECT_EQ(harness::WrittenText([&](TextOutputFile& f) { EncodeLzw(f, 1, &a); }), "J.Q*2");
    EXPECT_EQ(harness::WrittenText([&](TextOutputFile& f) { EncodeLzw(f, 0, &a); }), "");
    EXPECT_EQ(harness::WrittenText([&](TextOutputFile& f) {
                  LzwEncoder encoder(f);
                  encoder.Put(&a, 0);
                  encoder.Finish();
              }),
              "");
}

// The encoder as it was before the hashed table and the word-wide packer:
// one byte at a time into 56-byte blocks, each ASCII85-encoded on its own.
// Its text is what the encoder must still write. It notes where it sent a
// clear code (the index of the byte that started the new table).
namespace former {

void WriteAscii85(std::string& text, size_t n, const uint8_t* bytes)
{
    auto encode = [&](uint32_t v, size_t chars) {
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        text.append(digits, chars);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t v = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                           (uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
        if (v == 0)
            text += 'z';
        else
            encode(v, 5);
    }
    if (i < n) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < n ? bytes[i + k] : 0u);
        encode(v, n - i + 1);
    }
}

class LzwBitPacker {
public:
    explicit LzwBitPacker(std::string& text) : text_(text) {}
    void Pack(int code, int width)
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
        if (code == 257) {
            if (bitCount_ > 0)
                PutByte(static_cast<uint8_t>(bits_ << (8 - bitCount_)));
            if (used_ > 0)
                WriteAscii85(text_, used_, block_);
            used_ = 0;
            bits_ = 0;
            bitCount_ = 0;
        }
    }

private:
    static constexpr size_t BLOCK_SIZE = 56;

    void PutByte(uint8_t byte)
    {
        block_[used_++] = byte;
        if (used_ == BLOCK_SIZE) {
            WriteAscii85(text_, BLOCK_SIZE, block_);
            used_ = 0;
        }
    }

    std::string& text_;
    uint8_t block_[BLOCK_SIZE] = {};
    size_t used_ = 0;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

std::string EncodeLzw(size_t n, const uint8_t* bytes, std::vector<size_t>* clears = nullptr)
{
    constexpr int CLEAR_CODE = 256;
    constexpr int END_CODE = 257;
    constexpr int FIRST_FREE_CODE = 258;
    constexpr int MIN_WIDTH = 9;
    constexpr int MAX_WIDTH = 12;
    constexpr int FIRST_LIMIT = 511;
    constexpr int HASH_SLOTS = 9001;
    constexpr uint64_t BYTES_BETWEEN_CLEARS = 256000;

    std::string text;
    if (n == 0)
        return text;
    LzwBitPacker packer(text);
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
            if (clears)
                clears->push_back(i);
        } else if (sinceClear <= BYTES_BETWEEN_CLEARS) {
            keys[h] = key;
            codes[h] = static_cast<int16_t>(next++);
        } else {
            packer.Pack(CLEAR_CODE, width);
            reset();
            if (clears)
                clears->push_back(i);
        }
    }
    packer.Pack(w, width);
    packer.Pack(END_CODE, next == limit && width < MAX_WIDTH ? width + 1 : width);
    return text;
}

}  // namespace former

// Bytes in which no two neighbours repeat a pair, so that every byte after
// the first adds one code: the encoding of n bytes ends with next code 257 + n.
std::vector<uint8_t> DistinctPairs(size_t n)
{
    std::set<std::pair<int, int>> used;
    std::vector<uint8_t> out;
    int current = 0;
    out.push_back(0);
    while (out.size() < n) {
        int next = 0;
        while (used.count({current, next}))
            ++next;
        used.insert({current, next});
        out.push_back(static_cast<uint8_t>(next));
        current = next;
    }
    return out;
}

std::vector<uint8_t> Noise(size_t n, unsigned alphabet, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(static_cast<int>((seed >> 16) % alphabet));
    }
    return out;
}

// ASCII85 text back into bytes ("z" groups and a short last group included).
std::vector<uint8_t> Ascii85Decode(const std::string& text)
{
    std::vector<uint8_t> out;
    uint32_t value = 0;
    int digits = 0;
    auto flush = [&](int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.push_back(static_cast<uint8_t>(static_cast<int>(value >> (24 - 8 * k))));
    };
    for (char c : text) {
        if (c == 'z' && digits == 0) {
            out.insert(out.end(), 4, 0);
            continue;
        }
        value = value * 85 + static_cast<uint32_t>(c - '!');
        if (++digits == 5) {
            flush(4);
            value = 0;
            digits = 0;
        }
    }
    if (digits > 0) {
        const int got = digits;
        while (digits++ < 5)
            value = value * 85 + 84;
        flush(got - 1);
    }
    return out;
}

// PostScript's LZWDecode (codes widen one code early), read strictly: every
// code known, the stream ended by the end code with at most zero padding
// after it. Readers forgive a wrong end; this one does not.
bool StrictLzwDecode(const std::vector<uint8_t>& packed, std::string& out, std::string& why)
{
    size_t bit = 0;
    const size_t totalBits = packed.size() * 8;
    auto read = [&](int width) {
        uint32_t code = 0;
        for (int k = 0; k < width; ++k, ++bit)
            code = (code << 1) | ((packed[bit / 8] >> (7 - bit % 8)) & 1u);
        return code;
    };
    std::vector<std::string> table;
    auto reset = [&] {
        table.assign(258, std::string());
        for (int k = 0; k < 256; ++k)
            table[static_cast<size_t>(k)] = std::string(1, static_cast<char>(k));
    };
    reset();
    int width = 9;
    std::string previous;
    bool havePrevious = false;
    for (;;) {
        if (bit + static_cast<size_t>(width) > totalBits) {
            why = "no end code";
            return false;
        }
        const uint32_t code = read(width);
        if (code == 256) {
            reset();
            width = 9;
            havePrevious = false;
            continue;
        }
        if (code == 257) {
            if (totalBits - bit >= 8 || (bit % 8 != 0 && (packed[bit / 8] & (0xFFu >> (bit % 8))) != 0)) {
                why = "data after the end code";
                return false;
            }
            return true;
        }
        std::string entry;
        if (code < table.size())
            entry = table[code];
        else if (code == table.size() && havePrevious)
            entry = previous + previous[0];
        else {
            why = "unknown code " + std::to_string(code) + " at bit " + std::to_string(bit);
            return false;
        }
        out += entry;
        if (havePrevious) {
            if (table.size() >= 4096) {
                why = "table overflow";
                return false;
            }
            table.push_back(previous + entry[0]);
        }
        previous = entry;
        havePrevious = true;
        if (table.size() + 1 >= (size_t{1} << width) && width < 12)
            ++width;
    }
}

TEST_F(LzwEncoderTest, LzwDecodesThroughGhostscriptAtEveryBoundary)
{
    struct Case {
        std::string label;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"two bytes", {1, 2}},
        {"a run", std::vector<uint8_t>(1000, 0x41)},
    };
    // Ending where the next code is 511, 1023, 2047 or 4095, and around there:
    // the end code then takes one bit more, or the table has just been reset.
    for (size_t next : {511u, 1023u, 2047u, 4095u})
        for (int delta : {-1, 0, 1, 2})
            cases.push_back({"next " + std::to_string(next) + " " + std::to_string(delta),
                             DistinctPairs(static_cast<size_t>(static_cast<int>(next) + delta - 257))});
    cases.push_back({"noise resets the table", Noise(600000, 256, 7)});
    cases.push_back({"few symbols", Noise(300000, 3, 11)});
    cases.push_back({"flat, cleared after 256000 bytes", std::vector<uint8_t>(3000000, 0x66)});

    harness::Sandbox box;
    const std::string program =
        "/in currentfile /ASCII85Decode filter /LZWDecode filter def\n"
        "/out (%stdout) (w) file def\n"
        "/buf 4096 string def\n"
        "{ in buf readstring exch out exch writestring not { exit } if } loop\n";
    for (const Case& c : cases) {
        const std::string path = box.Path("lzw.ps").string();
        {
            TextOutputFile file;
            file.Open(path);
            file.PutString(program);
            EncodeLzw(file, c.bytes.size(), c.bytes.data());
            file.PutString("~>\nout flushfile\n");
            file.Close();
        }
        int status = -1;
        const std::string decoded =
            box.ShellOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage lzw.ps 2>&1", &status);
        EXPECT_EQ(status, 0) << c.label;
        const std::string original(c.bytes.begin(), c.bytes.end());
        EXPECT_TRUE(decoded == original) << c.label << ": " << decoded.size() << " bytes decoded of "
                                         << c.bytes.size();

        // Ghostscript forgives a mistaken end code; the strict reading does not.
        const std::string text = box.Read("lzw.ps");
        const size_t start = text.find("loop\r\n") + 6;
        const size_t end = text.find("~>");
        std::string strict;
        std::string why;
        EXPECT_TRUE(StrictLzwDecode(Ascii85Decode(text.substr(start, end - start)), strict, why))
            << c.label << ": " << why;
        EXPECT_TRUE(strict == original) << c.label;
    }
}

// Image-like data, each a prefix of a longer run of the same kind, so that
// a stream can be cut anywhere in it.
std::vector<uint8_t> TwoColours(size_t n, uint32_t seed)
{
    // Runs of 1 to 64 pixels of one of two RGB colours, as in a drawing.
    const uint8_t colours[2][3] = {{0xFF, 0xFF, 0xFF}, {0x20, 0x40, 0xA0}};
    std::vector<uint8_t> out;
    out.reserve(n + 3 * 64);
    int colour = 0;
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        for (uint32_t k = 1 + (seed >> 16) % 64; k > 0; --k)
            out.insert(out.end(), colours[colour], colours[colour] + 3);
        colour ^= 1;
    }
    out.resize(n);
    return out;
}

std::vector<uint8_t> Photo(size_t n, uint32_t seed)
{
    // RGB rows of 1000 pixels: smooth gradients with a little noise.
    constexpr size_t ROW = 1000;
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t pixel = i / 3;
        const size_t x = pixel % ROW;
        const size_t y = pixel / ROW;
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) % 9) - 4;
        const size_t base = i % 3 == 0 ? x / 4 : i % 3 == 1 ? y / 3 : (x + y) / 8;
        out[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(base % 256) + noise, 0, 255));
    }
    return out;
}

std::vector<uint8_t> RunThenOther()
{
    std::vector<uint8_t> bytes(256000, 0x66);
    bytes.push_back(0x67);
    bytes.insert(bytes.end(), 5000, 0x66);
    return bytes;
}

std::string NewText(const std::vector<uint8_t>& bytes, size_t n)
{
    return harness::WrittenText([&](TextOutputFile& f) { EncodeLzw(f, n, bytes.data()); });
}

void ExpectSameText(const std::string& got, const std::string& want, const std::string& label)
{
    if (got == want)
        return;
    const size_t at = static_cast<size_t>(std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first -
                                          got.begin());
    ADD_FAILURE() << label << ": " << got.size() << " characters where " << want.size()
                  << " were written before; the first difference at " << at;
}

TEST_F(LzwEncoderTest, LzwTextIsThatOfTheFormerEncoder)
{
    struct Kind {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const size_t LONG = 1000000;
    const Kind kinds[] = {
        {"random", Noise(LONG, 256, 5)},
        {"constant", std::vector<uint8_t>(LONG, 0x66)},
        {"two colours", TwoColours(LONG, 3)},
        {"photo", Photo(LONG, 9)},
        // Every byte adds a code, so the lengths below end these streams at
        // each widening of the codes and where the table is full.
        {"distinct pairs", DistinctPairs(5000)},
        // A new string just as the byte count runs out: it still gets a code.
        {"new string at the byte count", RunThenOther()},
    };
    for (const Kind& kind : kinds) {
        std::vector<size_t> clears;
        const std::string whole = former::EncodeLzw(kind.bytes.size(), kind.bytes.data(), &clears);
        ExpectSameText(NewText(kind.bytes, kind.bytes.size()), whole, std::string(kind.name) + " whole");
        if (kind.bytes.size() == LONG) {
            EXPECT_GE(clears.size(), 2u) << kind.name;
        }

        // Whole input blocks and a byte either side: coded on the calling
        // thread below one block, by the worker from one on.
        constexpr size_t BLOCK = LzwEncoder::INPUT_SIZE;
        std::set<size_t> lengths = {0,         1,         2,         3,         5,        7,
                                    11,        13,        97,        4099,      BLOCK - 1, BLOCK,
                                    BLOCK + 1, 4 * BLOCK, 5 * BLOCK + 1, 9 * BLOCK - 1};
        // Around the first two clear codes, whether the table filled or the
        // byte count ran out: before the clear, with it, and just after.
        for (size_t k = 0; k < clears.size() && k < 2; ++k)
            for (size_t delta : {0, 1, 2, 3})
                lengths.insert(clears[k] + delta);
        for (size_t next : {511u, 1023u, 2047u, 4095u})
            for (size_t delta : {0, 1, 2, 3})
                lengths.insert(next + delta - 258);
        for (size_t n : lengths)
            if (n <= kind.bytes.size())
                ExpectSameText(NewText(kind.bytes, n), former::EncodeLzw(n, kind.bytes.data()),
                               std::string(kind.name) + " of " + std::to_string(n) + " bytes");
    }
}

TEST_F(LzwEncoderTest, LzwTextOfTenMillionBytes)
{
    for (const auto& [name, bytes] : {std::pair{"random", Noise(10000000, 256, 21)},
                                      std::pair{"photo", Photo(10000000, 23)}})
        ExpectSameText(NewText(bytes, bytes.size()), former::EncodeLzw(bytes.size(), bytes.data()), name);
}

TEST_F(LzwEncoderTest, LzwTextDoesNotDependOnHowTheBytesArrive)
{
    // Pieces of one byte, of a few, of a row and of odd sizes, across the
    // table's clears and the packer's flushes; pieces of a whole input
    // block, a byte either side of one, and one longer than the ring.
    const std::vector<uint8_t> bytes = Photo(700000, 31);
    const std::string want = former::EncodeLzw(bytes.size(), bytes.data());
    constexpr size_t BLOCK = LzwEncoder::INPUT_SIZE;
    for (const std::vector<size_t>& pieces :
         {std::vector<size_t>{1}, std::vector<size_t>{3000}, std::vector<size_t>{1, 0, 2, 4095, 7, 12001},
          std::vector<size_t>{BLOCK}, std::vector<size_t>{BLOCK - 1}, std::vector<size_t>{BLOCK + 1},
          std::vector<size_t>{3, LzwEncoder::INPUT_BLOCKS * BLOCK + 5}}) {
        const std::string got = harness::WrittenText([&](TextOutputFile& f) {
            LzwEncoder encoder(f);
            size_t at = 0;
            for (size_t k = 0; at < bytes.size(); ++k) {
                const size_t n = std::min(pieces[k % pieces.size()], bytes.size() - at);
                encoder.Put(bytes.data() + at, n);
                at += n;
            }
            encoder.Finish();
        });
        ExpectSameText(got, want, "pieces of " + std::to_string(pieces.back()));
    }
}

TEST_F(LzwEncoderTest, FailedWriteStopsTheWorker)
{
    // The file fails at its first 64 KB of text, while the worker still has
    // blocks to code and waits for the caller: the failure is thrown where
    // the caller writes, shown once, and the encoder ends without a hang.
    const std::vector<uint8_t> bytes = Noise(3000000, 256, 41);
    for (const size_t piece : {bytes.size(), size_t{6000}}) {
        ResetErrorShown();
        TextOutputFile file;
        file.Open("/dev/full");
        bool thrown = false;
        try {
            LzwEncoder encoder(file);
            for (size_t at = 0; at < bytes.size(); at += piece)
                encoder.Put(bytes.data() + at, std::min(piece, bytes.size() - at));
            encoder.Finish();
        } catch (const OutputFailure&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << piece;
        EXPECT_TRUE(ErrorWasShown()) << piece;
        file.CloseQuietly();
    }
}

}  // namespace
