// Broken files through the command line: every fixture of tests/data
// truncated and corrupted, images whose size fields claim the largest values,
// and plots of a million repeated commands. Each run must end in time and
// within 1 GiB of address space with status 0 or 1, never a signal, and leave
// no output file, or a whole one, where it showed an error.
#include "harness/ExpectedRun.h"
#include "harness/Harness.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

const char* const OUTPUT = "out.bmp";

Bytes ReadFixture(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// FNV-1a: the same seed on every platform and library.
uint32_t NameSeed(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

// Converts the bytes to BMP (as the kind the keyword names, when one is
// given) and checks how the run ended.
void ExpectCleanRun(const Bytes& bytes, const std::string& what, const std::string& keyword = "")
{
    harness::Sandbox sandbox;
    sandbox.Write("input", bytes);
    const std::string output = std::string(OUTPUT) + ",bmp";
    const std::string input = keyword.empty() ? "input" : "input," + keyword;
    const harness::RunResult r = sandbox.Run({input, output}, harness::GuardedRunOptions());
    harness::ExpectCleanEnd(r, what);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << what << ": status " << r.status << "\n" << r.err;
    // Success always leaves the output; a shown error leaves none, unless the
    // reader kept what it could decode (a cut PCX keeps its rows, a cut RLE
    // bitmap its image), which is then written whole. Either way an outside
    // reader must take the file.
    const bool written = std::find(r.created.begin(), r.created.end(), OUTPUT) != r.created.end();
    if (r.status == 0) {
        EXPECT_TRUE(written) << what << ": success without " << OUTPUT;
    }
    for (const std::string& name : r.created)
        EXPECT_EQ(name, OUTPUT) << what << ": created " << name;
    if (written) {
        EXPECT_EQ(sandbox.Shell(std::string("bmptopnm ") + OUTPUT + " >/dev/null 2>&1"), 0)
            << what << ": " << OUTPUT << " is not a whole bitmap (" << r.out << ")";
    }
}

// ---- Fixtures truncated and corrupted ----

std::vector<std::string> FixtureNames()
{
    std::vector<std::string> names;
    const fs::path root = harness::SourcePath("tests/data");
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            names.push_back(fs::relative(it->path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

class BadInputFixture : public testing::TestWithParam<std::string> {};

TEST_P(BadInputFixture, TruncatedAndCorruptedCopiesEndCleanly)
{
    const std::string name = GetParam();
    const Bytes whole = ReadFixture(harness::SourcePath("tests/data/" + name));
    ASSERT_FALSE(whole.empty()) << name;
    ExpectCleanRun(whole, name + " whole");

    const size_t n = whole.size();
    for (int percent : {1, 2, 7, 50}) {
        const size_t cut = n * static_cast<size_t>(percent) / 100;
        ExpectCleanRun(whole.substr(0, cut), name + " cut at " + std::to_string(percent) + "%");
    }
    ExpectCleanRun(whole.substr(0, n - 1), name + " without its last byte");

    std::mt19937 random(NameSeed(name));
    Bytes corrupt = whole;
    std::uniform_int_distribution<size_t> position(0, n - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int i = 0; i < 64; ++i)
        corrupt[position(random)] = static_cast<char>(value(random));
    ExpectCleanRun(corrupt, name + " with 64 random bytes");
}

std::string TestName(const testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Data, BadInputFixture, testing::ValuesIn(FixtureNames()), TestName);

// ---- Size fields at their largest ----

void Put16LE(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}

void Put32LE(Bytes& b, size_t at, uint32_t v)
{
    Put16LE(b, at, v & 0xFFFF);
    Put16LE(b, at + 2, v >> 16);
}

void Put16BE(Bytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v);
}

void Put32BE(Bytes& b, size_t at, uint32_t v)
{
    Put16BE(b, at, v >> 16);
    Put16BE(b, at + 2, v & 0xFFFF);
}

uint32_t Get16LE(const Bytes& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}

// A size as a 32-bit field and as a 16-bit one holds it.
struct SizeValue {
    uint32_t wide;
    uint32_t narrow;
    const char* name;
};

// Each patcher sets the width and the height fields it is given (a missing
// one keeps the file's own value) and returns false when the file does not
// have the layout it expects.
using Patcher = bool (*)(Bytes&, const SizeValue* width, const SizeValue* height);

bool PatchBmp(Bytes& b, const SizeValue* w, const SizeValue* h)
{
    if (b.size() < 26 || b.compare(0, 2, "BM") != 0)
        return false;
    if (Get16LE(b, 14) == 12) {
        if (w)
            Put16LE(b, 18, w->narrow);
        if (h)
            Put16LE(b, 20, h->narrow);
        return true;
    }
    if (w)
        Put32LE(b, 18, w->wide);
    if (h)
        Put32LE(b, 22, h->wide);
    return true;
}

// The logical screen and the first image descriptor.
bool PatchGif(Bytes& b, const SizeValue* w, const SizeValue* h)
{
    if (b.size() < 13 || b.compare(0, 3, "GIF") != 0)
        return false;
    if (w)
        Put16LE(b, 6, w->narrow);
    if (h)
        Put16LE(b, 8, h->narrow);
    const uint8_t flags = static_cast<uint8_t>(b[10]);
    size_t at = 13 + ((flags & 0x80) ? 3u * (2u << (flags & 7)) : 0u);
    while (at < b.size()) {
        const uint8_t kind = static_cast<uint8_t>(b[at]);
        if (kind == 0x2C) {
            if (at + 9 > b.size())
                return false;
            if (w)
                Put16LE(b, at + 5, w->narrow);
            if (h)
                Put16LE(b, at + 7, h->narrow);
            return true;
        }
        if (kind != 0x21 || at + 2 >= b.size())
            return false;
        at += 2;  // introducer and label, then the sub-blocks
        while (at < b.size() && b[at] != 0)
            at += 1 + static_cast<uint8_t>(b[at]);
        ++at;
    }
    return false;
}

// xmin and ymin stay 0, xmax and ymax become the size less one.
bool PatchPcx(Bytes& b, const SizeValue* w, const SizeValue* h)
{
    if (b.size() < 128 || b[0] != 0x0A || Get16LE(b, 4) != 0 || Get16LE(b, 6) != 0)
        return false;
    if (w)
        Put16LE(b, 8, w->narrow - 1);
    if (h)
        Put16LE(b, 10, h->narrow - 1);
    return true;
}

// IHDR, with its CRC made good again so that the fields are read.
bool PatchPng(Bytes& b, const SizeValue* w, const SizeValue* h)
{
    if (b.size() < 33 || b.compare(12, 4, "IHDR") != 0)
        return false;
    if (w)
        Put32BE(b, 16, w->wide);
    if (h)
        Put32BE(b, 20, h->wide);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(b.data() + 12), 17);
    Put32BE(b, 29, static_cast<uint32_t>(crc));
    return true;
}

// ImageWidth and ImageLength of the first directory, made LONG fields.
bool PatchTiff(Bytes& b, const SizeValue* w, const SizeValue* h)
{
    if (b.size() < 8)
        return false;
    const bool little = b.compare(0, 2, "II") == 0;
    if (!little && b.compare(0, 2, "MM") != 0)
        return false;
    auto get16 = [&](size_t at) -> uint32_t {
        const uint32_t x = static_cast<uint8_t>(b[at]), y = static_cast<uint8_t>(b[at + 1]);
        return little ? x | (y << 8) : (x << 8) | y;
    };
    auto get32 = [&](size_t at) -> uint32_t {
        return little ? get16(at) | (get16(at + 2) << 16) : (get16(at) << 16) | get16(at + 2);
    };
    auto put16 = [&](size_t at, uint32_t v) { little ? Put16LE(b, at, v) : Put16BE(b, at, v); };
    auto put32 = [&](size_t at, uint32_t v) { little ? Put32LE(b, at, v) : Put32BE(b, at, v); };
    const size_t ifd = get32(4);
    if (ifd + 2 > b.size())
        return false;
    const uint32_t count = get16(ifd);
    bool found = false;
    for (uint32_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= b.size(); ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        const uint32_t tag = get16(entry);
        const SizeValue* value = tag == 256 ? w : tag == 257 ? h : nullptr;
        if (tag == 256 || tag == 257)
            found = true;
        if (!value)
            continue;
        put16(entry + 2, 4);  // LONG
        put32(entry + 4, 1);
        put32(entry + 8, value->wide);
    }
    return found;
}

// The first string of an XPM holds "width height colours chars".
bool PatchXpm(Bytes& b, const SizeValue* w, const SizeValue* h)
{
    const size_t open = b.find('"');
    const size_t close = open == Bytes::npos ? Bytes::npos : b.find('"', open + 1);
    if (close == Bytes::npos)
        return false;
    std::istringstream values(b.substr(open + 1, close - open - 1));
    std::string width, height, rest;
    if (!(values >> width >> height))
        return false;
    std::getline(values, rest);
    const std::string line = (w ? std::to_string(w->wide) : width) + " " + (h ? std::to_string(h->wide) : height) + rest;
    b.replace(open + 1, close - open - 1, line);
    return true;
}

// The frame header (SOF0 to SOF2): height, then width, big-endian.
bool PatchJpeg(Bytes& b, const SizeValue* w, const SizeValue* h)
{
    for (size_t at = 2; at + 9 <= b.size(); ++at) {
        const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
        if (static_cast<uint8_t>(b[at]) != 0xFF || marker < 0xC0 || marker > 0xC2)
            continue;
        if (h)
            Put16BE(b, at + 5, h->narrow);
        if (w)
            Put16BE(b, at + 7, w->narrow);
        return true;
    }
    return false;
}

struct SizeCase {
    const char* fixture;
    Patcher patch;
};

// The largest values the fields hold, and 16384 x 16384, the largest image
// the program allocates: the small files behind them must not make it do so.
TEST(BadInputSizes, LargestWidthAndHeightFieldsEndCleanly)
{
    const SizeCase cases[] = {
        {"raster/t24.bmp", PatchBmp},  {"raster/r8.bmp", PatchBmp},         {"raster/rle4.bmp", PatchBmp},
        {"raster/os2.bmp", PatchBmp},  {"raster/t.gif", PatchGif},          {"raster/anim.gif", PatchGif},
        {"raster/t24.pcx", PatchPcx},  {"raster/b1.pcx", PatchPcx},         {"raster/t.png", PatchPng},
        {"raster/p8.png", PatchPng},   {"raster/lzw.tif", PatchTiff},       {"raster/g4.tif", PatchTiff},
        {"raster/t.xpm", PatchXpm},    {"raster/checker.xpm", PatchXpm},    {"raster/t.jpg", PatchJpeg},
        {"raster/progressive.jpg", PatchJpeg},
    };
    const SizeValue values[] = {
        {0x7FFFFFFFu, 0x7FFFu, "0x7FFFFFFF"},
        {0xFFFFFFFFu, 0xFFFFu, "0xFFFFFFFF"},
        {16384u, 16384u, "16384"},
    };
    for (const SizeCase& c : cases) {
        const Bytes original = ReadFixture(harness::SourcePath(std::string("tests/data/") + c.fixture));
        for (const SizeValue& v : values) {
            const struct {
                const SizeValue* w;
                const SizeValue* h;
                const char* which;
            } fields[] = {{&v, &v, "width and height"}, {&v, nullptr, "width"}, {nullptr, &v, "height"}};
            for (const auto& f : fields) {
                Bytes patched = original;
                ASSERT_TRUE(c.patch(patched, f.w, f.h)) << c.fixture;
                ExpectCleanRun(patched, std::string(c.fixture) + " " + f.which + " " + v.name);
            }
        }
    }
}

// ---- A million repetitions of one command ----

// Circles are drawn now: one of 180-degree chords has three points, where a
// million of 0.5-degree chords (721 points each) would ask for gigabytes.
// A million circles and fills come after SP0, as they did when no SP meant
// pen 0; with the default pen 1 each is a page-sized drawing to paint (some
// 0.7 ms and, for a fill, 230 KB of words), so fewer of them are drawn.
TEST(BadInputRepetitions, MillionfoldCommandsEndCleanly)
{
    struct Case {
        const char* before;
        const char* command;
        int count;
    };
    for (const Case& c : std::vector<Case>{{"", "PD", 1000000},
                                           {"", "PE<", 1000000},
                                           {"", "LB", 1000000},
                                           {"", "WD Vantoric markup ", 1000000},
                                           {"", "\033*b-6W", 1000000},
                                           {"SP0;", "CI100,180;", 1000000},
                                           {"SP0;", "RA1e9,1e9;", 1000000},
                                           {"", "CI100,180;", 2000},
                                           {"", "RA1e9,1e9;", 200}}) {
        Bytes plot = c.before;
        const std::string unit = c.command;
        plot.reserve(plot.size() + unit.size() * static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i)
            plot += unit;
        ExpectCleanRun(plot, std::string(c.before) + std::to_string(c.count) + " x " + unit, "hpgl");
    }
}

}  // namespace
