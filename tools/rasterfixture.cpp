// Writes raster test fixtures whose byte layouts no packaged tool produces:
//   rasterfixture rle4 FILE    an 8x2 RLE4 bitmap: runs, an absolute run, end of line
//   rasterfixture rgb16 FILE   a 3x2 16-bit BI_RGB bitmap (5-5-5, odd width: padded rows)
//   rasterfixture markup FILE  32x24 raw RGB whose low bits carry markup key 12
//                              in the top left 16x16 block and the "TN" signature

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// File header and 40-byte info header; the file size and offset are patched later.
Bytes BitmapHeaders(int width, int height, int bitCount, uint32_t compression, uint32_t colors)
{
    Bytes out;
    Put16(out, 0x4D42);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 54 + 4 * colors);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bitCount));
    Put32(out, compression);
    Put32(out, 0);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, colors);
    Put32(out, 0);
    return out;
}

void PatchSizes(Bytes& file)
{
    const uint32_t size = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; ++i)
        file[2 + i] = static_cast<uint8_t>(size >> (8 * i));
    const uint32_t data = size - (file[10] | (file[11] << 8) | (file[12] << 16) | (uint32_t{file[13]} << 24));
    for (int i = 0; i < 4; ++i)
        file[34 + i] = static_cast<uint8_t>(data >> (8 * i));
}

Bytes Rle4()
{
    Bytes file = BitmapHeaders(8, 2, 4, 2, 16);
    for (int i = 0; i < 16; ++i) {
        file.push_back(static_cast<uint8_t>((i * 37) & 0xFF));   // blue
        file.push_back(static_cast<uint8_t>(255 - i * 16));      // green
        file.push_back(static_cast<uint8_t>(i * 16));            // red
        file.push_back(0);
    }
    // Bottom row first: a run of alternating 1 and 2.
    const uint8_t data[] = {
        0x08, 0x12, 0x00, 0x00,
        // Top row: an absolute run of five (three bytes and a pad byte), then a run of three.
        0x00, 0x05, 0x34, 0x56, 0x70, 0x00, 0x03, 0xAB,
        0x00, 0x01,
    };
    file.insert(file.end(), data, data + sizeof data);
    PatchSizes(file);
    return file;
}

Bytes Rgb16()
{
    Bytes file = BitmapHeaders(3, 2, 16, 0, 0);
    // Bottom row, then top row; each of 6 bytes and 2 of padding.
    const unsigned rows[2][3] = {{0x7FFF, 0x7C00, 0x03E0}, {0x001F, 0x0000, 0x7FFF}};
    for (const auto& row : rows) {
        for (unsigned v : row)
            Put16(file, v);
        Put16(file, 0);
    }
    PatchSizes(file);
    return file;
}

Bytes Markup()
{
    constexpr int width = 32;
    constexpr int height = 24;
    constexpr int count = width * height;
    constexpr unsigned signature = 0x544E;
    Bytes rgb;
    for (int i = 0; i < count; ++i) {
        const int x = i % width;
        const int y = i / width;
        uint8_t r = 200;
        uint8_t g = 201;
        uint8_t b = 200;
        if (i >= count - 16) {
            const int k = i - (count - 16);
            g = static_cast<uint8_t>(200 + ((signature >> (15 - k)) & 1));
        } else if (x < 16 && y < 16) {
            // Key 12: red low bits 3, blue low bits 0, green low bit clear.
            r = 203;
            g = 200;
        }
        rgb.push_back(r);
        rgb.push_back(g);
        rgb.push_back(b);
    }
    return rgb;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: rasterfixture rle4|rgb16|markup FILE\n");
        return 2;
    }
    const std::string kind = argv[1];
    Bytes bytes;
    if (kind == "rle4")
        bytes = Rle4();
    else if (kind == "rgb16")
        bytes = Rgb16();
    else if (kind == "markup")
        bytes = Markup();
    else {
        std::fprintf(stderr, "rasterfixture: unknown fixture %s\n", argv[1]);
        return 2;
    }
    FILE* file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
