// The LZW encoder of PostScript and PDF streams: its bit packer, and whole
// streams decoded by Ghostscript and by a strict reading at every code-width
// boundary.

#include "shell/LzwEncoder.h"

#include "harness/Harness.h"
#include "harness/TestSupport.h"

#include <gtest/gtest.h>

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

    // The packer: blocks of 56 bytes, the end code pads the last byte.
    const std::string packed = harness::WrittenText([](TextOutputFile& f) {
        LzwBitPacker packer(f);
        packer.Pack(-1, 0);
        packer.Pack(256, 9);
        packer.Pack(65, 9);
        packer.Pack(257, 9);
    });
    EXPECT_EQ(packed, "J.Q*2");
}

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

}  // namespace
