// Writes reader test fixtures that need checksums or code streams no
// packaged tool writes:
//   readerfixture png-size W H FILE    an 8-bit RGB PNG whose IHDR says W x H,
//                                      with one tiny IDAT (valid CRCs)
//   readerfixture png-depth D FILE     a 1x1 greyscale PNG of bit depth D
//   readerfixture gif-selflink FILE    a 4x4 GIF whose codes build a table
//                                      entry that links to itself, then use it
//   readerfixture gif-above FILE       a 4x4 GIF whose codes lie far above the
//                                      next free code
//   readerfixture gif-codesize N FILE  a 4x4 GIF with minimum code size N

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32BE(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void PngChunk(Bytes& out, const char* type, const Bytes& data)
{
    Put32BE(out, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32BE(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes Png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32BE(ihdr, width);
    Put32BE(ihdr, height);
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
    PngChunk(out, "IHDR", ihdr);
    // One filter byte and a black pixel, deflated.
    const Bytes raw = {0, 0, 0, 0};
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes idat(size);
    compress(idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    idat.resize(size);
    PngChunk(out, "IDAT", idat);
    PngChunk(out, "IEND", {});
    return out;
}

// Codes of the given widths, least significant bit first, in data sub-blocks.
Bytes PackCodes(const std::vector<std::pair<int, int>>& codes)
{
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    for (auto [code, width] : codes) {
        bits |= static_cast<uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            packed.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        packed.push_back(static_cast<uint8_t>(bits));
    Bytes blocks;
    for (size_t i = 0; i < packed.size(); i += 255) {
        const size_t n = packed.size() - i < 255 ? packed.size() - i : 255;
        blocks.push_back(static_cast<uint8_t>(n));
        blocks.insert(blocks.end(), packed.begin() + static_cast<long>(i), packed.begin() + static_cast<long>(i + n));
    }
    blocks.push_back(0);
    return blocks;
}

// A 4x4 GIF89a with a four-colour global table and one frame.
Bytes Gif(int minimumCodeSize, const std::vector<std::pair<int, int>>& codes)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x81, 0, 0};
    const uint8_t colors[12] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    out.insert(out.end(), colors, colors + 12);
    // The table holds 4 colours, the flags say 2 << 1.
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, static_cast<uint8_t>(minimumCodeSize)});
    const Bytes data = PackCodes(codes);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0x3B);
    return out;
}

bool Write(const char* path, const Bytes& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

int Usage()
{
    std::fprintf(stderr, "usage: readerfixture png-size W H FILE | png-depth D FILE | gif-selflink FILE | "
                         "gif-above FILE | gif-codesize N FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string kind = argv[1];
    Bytes bytes;
    const char* path = nullptr;
    if (kind == "png-size" && argc == 5) {
        bytes = Png(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)),
                    static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)), 8, 2);
        path = argv[4];
    } else if (kind == "png-depth" && argc == 4) {
        bytes = Png(1, 1, static_cast<uint8_t>(std::atoi(argv[2])), 0);
        path = argv[3];
    } else if (kind == "gif-selflink" && argc == 3) {
        // Clear, 0, then 7 above the next free code 6: entry 6 is made and 7
        // becomes the previous code, so the next entry, 7, links to itself.
        bytes = Gif(2, {{4, 3}, {0, 3}, {7, 3}, {0, 3}, {7, 4}, {5, 4}});
        path = argv[2];
    } else if (kind == "gif-above" && argc == 3) {
        std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}};
        for (int i = 0; i < 40; ++i)
            codes.push_back({i % 2 ? 7 : 6, 3});
        bytes = Gif(2, codes);
        path = argv[2];
    } else if (kind == "gif-codesize" && argc == 4) {
        const int size = std::atoi(argv[2]);
        const int width = size + 1 > 12 ? 12 : size + 1;
        bytes = Gif(size, {{1 << (size > 11 ? 11 : size), width}, {1, width}, {1, width}});
        path = argv[3];
    } else {
        return Usage();
    }
    if (!Write(path, bytes)) {
        std::perror(path);
        return 1;
    }
    return 0;
}
