// The raster writer conventions and the BMP, PCX and C-array writers: the
// colour modes, exact file bytes, run-length coding, markup through a write
// and a read, output-file failures, and the C array built by the system
// compiler against a 32-bit bottom-up bitmap.
#include "raster/BmpWriter.h"
#include "raster/CArrayWriter.h"
#include "raster/JpegWriter.h"
#include "raster/MarkupLayer.h"
#include "raster/PcxWriter.h"
#include "raster/PdfImageWriter.h"
#include "raster/PngWriter.h"
#include "raster/RasterReader.h"
#include "raster/RasterWriter.h"
#include "raster/TiffWriter.h"
#include "raster/XpmWriter.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

// Runs image writers on small images built in memory and checks what lands on disk, either against
// literal bytes or by decoding the file again. Most tests take the same path: build a RasterImage,
// pass it with a writer and a path to Write, which gives back the error text shown (empty on
// success), then read the file. The writers alter what they are given: the low green bit of the
// last 16 pixels carries a signature, so expected values are either masked with 0xFE or taken from
// WriterPixel. WriterPixel is itself tied to the row conversion by one of the tests here.
class RasterWriterTest : public harness::CommandLineModeTest {};

// Goes from the highest byte down, so each shift makes room for the next lower one: the bytes 58,
// 0, 0, 0 give 58. The cast to uint8_t keeps bytes from 0x80 up from being sign-extended where
// char is signed. The caller must make sure that offset + 3 lies inside the string, since nothing
// is checked here.
uint32_t Le32(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return v;
}

unsigned Le16(const std::string& bytes, size_t offset)
{
    return static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// A PCX file of ours decoded: header fields and the rows of the three planes.
struct PcxFile {
    int width = 0;
    int height = 0;
    // Length of one plane line once decoded. It can exceed the width, because lines are padded to
    // an even length: 5 pixels take 6 bytes.
    int bytesPerLine = 0;
    std::vector<std::vector<uint8_t>> lines;  // plane lines in file order
    bool onlyRuns = true;                     // every code a run byte then a value
};

// Expects at least the 128 header bytes, since the fields are read without a length check. The
// header holds the first and last coordinates, both inclusive, hence the + 1: 0 and 4 mean a width
// of 5. A file that ends early still yields 3 * height lines, but the later ones are short or
// empty, so callers should check the line sizes as well as their number.
PcxFile DecodePcx(const std::string& bytes)
{
    PcxFile pcx;
    pcx.width = static_cast<int>(Le16(bytes, 8)) - static_cast<int>(Le16(bytes, 4)) + 1;
    pcx.height = static_cast<int>(Le16(bytes, 10)) - static_cast<int>(Le16(bytes, 6)) + 1;
    pcx.bytesPerLine = static_cast<int>(Le16(bytes, 66));
    size_t at = 128;
    // Each image row is stored as three lines, red, green, then blue, so plane p of row y is
    // lines[3 * y + p].
    for (int line = 0; line < 3 * pcx.height; ++line) {
        std::vector<uint8_t> out;
        while (static_cast<int>(out.size()) < pcx.bytesPerLine && at < bytes.size()) {
            const uint8_t code = static_cast<uint8_t>(bytes[at++]);
            // A code with both top bits set is a run whose low six bits are the count; anything
            // else stands for itself. The writer is expected never to emit such bare bytes, so one
            // clears onlyRuns. A run code that is the very last byte has no value to repeat and is
            // counted the same way, which also keeps the read below inside the string.
            if ((code & 0xC0) != 0xC0 || at >= bytes.size()) {
                pcx.onlyRuns = false;
                out.push_back(code);
                continue;
            }
            // The run is not cut at bytesPerLine. A run that crossed into the next line would make
            // this line too long, and a check on its size would then fail.
            out.insert(out.end(), code & 0x3F, static_cast<uint8_t>(bytes[at++]));
        }
        pcx.lines.push_back(out);
    }
    return pcx;
}

TEST_F(RasterWriterTest, ColourModes)
{
    struct Case {
        RgbColor in;
        ColorMode mode;
        RgbColor out;
    };
    // The values sit at the edges. Grey rounds down: 200, 100, 50 weighs about 124.2 and gives
    // 124, while three channels of 127 give 126, not 127. Monochrome turns white at 128, so 127 is
    // still black and 128 is white. Pure red is dark enough to become black and pure green bright
    // enough to become white.
    const Case cases[] = {
        {{200, 100, 50}, COLOR_MODE_GREY, {124, 124, 124}},
        {{127, 127, 127}, COLOR_MODE_GREY, {126, 126, 126}},
        {{128, 128, 128}, COLOR_MODE_GREY, {128, 128, 128}},
        {{128, 128, 128}, COLOR_MODE_MONOCHROME, {255, 255, 255}},
        {{127, 127, 127}, COLOR_MODE_MONOCHROME, {0, 0, 0}},
        {{255, 0, 0}, COLOR_MODE_MONOCHROME, {0, 0, 0}},     // L 76
        {{0, 255, 0}, COLOR_MODE_MONOCHROME, {255, 255, 255}},  // L 149
        {{200, 100, 50}, COLOR_MODE_COLOR, {200, 100, 50}},
    };
    for (const Case& c : cases) {
        const RgbColor got = ConvertToColorMode(c.in, c.mode);
        EXPECT_EQ(got, c.out) << int(c.in.red) << "," << int(c.in.green) << "," << int(c.in.blue) << " mode "
                              << c.mode;
    }
}

// The writers convert a row at a time; each row must be the pixels one by
// one, in every mode, with and without markup, and where the signature's 16
// pixels span rows or the whole image.
TEST_F(RasterWriterTest, RowsAreThePixelsOneByOne)
{
    // The fixed seed gives the same images on every run, so a failure can be repeated.
    std::mt19937 random(3);
    auto byte = [&] { return Byte(static_cast<int>(random() % 256)); };
    std::vector<RasterImage> images;
    // The sizes place the 16 signature pixels differently: inside the last row of 37x5, over all
    // of 5x2, which has only 10 pixels, one per row in 1x16, and exactly one row in 16x1.
    for (auto [w, h] : {std::pair{37, 5}, std::pair{5, 2}, std::pair{1, 16}, std::pair{16, 1}})
        images.push_back(MakeRgbImage(w, h, [&](int, int) { return RgbColor{byte(), byte(), byte()}; }));
    RasterImage bilevel;
    bilevel.width = 19;
    bilevel.height = 4;
    // 19 pixels need 3 bytes per row, and 4 rows make the 12 bytes allocated. The last 5 bits of
    // each row belong to no pixel and hold random noise, which must not affect the result.
    bilevel.bitStride = 3;
    bilevel.bits = std::make_unique<uint8_t[]>(12);
    for (int i = 0; i < 12; ++i)
        bilevel.bits[i] = byte();
    images.push_back(std::move(bilevel));
    // With 3x7 = 21 pixels the signature starts at index 5, which is the last pixel of row 1, so
    // it begins in the middle of a row.
    RasterImage empty;  // neither pixels nor bits: black
    empty.width = 3;
    empty.height = 7;
    images.push_back(std::move(empty));
    // The count is taken before the loop because the body appends to the same vector; testing
    // against size() would never end. The source is reached through images[k] each time, as a
    // reference kept across push_back could dangle once the vector grows.
    for (size_t k = 0, n = images.size(); k < n; ++k) {
        RasterImage marked;
        marked.width = images[k].width;
        marked.height = images[k].height;
        marked.bitStride = images[k].bitStride;
        const size_t count = images[k].PixelCount();
        if (images[k].pixels) {
            marked.pixels = std::make_unique<RgbColor[]>(count);
            std::memcpy(marked.pixels.get(), images[k].pixels.get(), 3 * count);
        }
        if (images[k].bits) {
            const size_t bytes = static_cast<size_t>(marked.bitStride * marked.height);
            marked.bits = std::make_unique<uint8_t[]>(bytes);
            std::memcpy(marked.bits.get(), images[k].bits.get(), bytes);
        }
        marked.markup = std::make_unique<uint8_t[]>(count);
        // About a third of the pixels get a key from 0 to 15, and the rest stay unmarked, so
        // marked and unmarked pixels mix within rows and within the signature.
        for (size_t i = 0; i < count; ++i)
            marked.markup[i] = random() % 3 == 0 ? Byte(static_cast<int>(random() % 16)) : NO_MARKUP;
        images.push_back(std::move(marked));
    }

    for (size_t k = 0; k < images.size(); ++k) {
        const RasterImage& image = images[k];
        const size_t w = static_cast<size_t>(image.width);
        std::vector<RgbColor> row(w);
        for (int y = 0; y < image.height; ++y) {
            const size_t first = static_cast<size_t>(y) * w;
            // GetRow is checked first, against the stored pixels, so a failure in the writer loop
            // below points to the conversion and not to the fetching of the row. The same buffer
            // then serves each mode.
            image.GetRow(y, row.data());
            for (size_t x = 0; x < w; ++x)
                ASSERT_EQ(row[x], image.GetPixel(first + x)) << "image " << k << " at " << x << "," << y;
            for (ColorMode mode : {COLOR_MODE_MONOCHROME, COLOR_MODE_GREY, COLOR_MODE_COLOR}) {
                WriterRow(image, y, mode, row.data());
                for (size_t x = 0; x < w; ++x)
                    ASSERT_EQ(row[x], WriterPixel(image, first + x, mode))
                        << "image " << k << " mode " << mode << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(RasterWriterTest, BmpOfOneWhitePixel)
{
    const RasterImage image = MakeRgbImage(1, 1, [](int, int) { return RgbColor::White; });
    const std::string path = TempPath("white.bmp");
    EXPECT_EQ(Write(WriteBmp, image, path), "");
    const std::string bytes = ReadFile(path);
    // The size field is 58: 14 bytes of file header, 40 of info header, and one 3-byte pixel
    // padded to a row of 4. An image with fewer than 16 pixels is signed throughout, so even this
    // single pixel loses its low green bit.
    const uint8_t expected[58] = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,        // file header
        40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,     // size, width, height, planes, bits
        0, 0, 0, 0, 4, 0, 0, 0,                               // no compression, image size
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // resolutions, colours
        0xFF, 0xFE, 0xFF, 0x00,                               // blue, green (signature bit cleared), red, padding
    };
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST_F(RasterWriterTest, BmpRowsAndReadBack)
{
    // 3 wide: rows of 9 + 3 bytes, last image row first.
    const RasterImage image = MakeRgbImage(3, 20, [](int x, int y) {
        return RgbColor{Byte(x * 80 + 1), Byte(y * 12 + 1), Byte(x + y)};
    });
    const std::string path = TempPath("rows.bmp");
    EXPECT_EQ(Write(WriteBmp, image, path), "");
    const std::string bytes = ReadFile(path);
    // A row of 9 colour bytes is padded to 12, the next multiple of 4, giving 240 bytes of pixels
    // after the 54 of headers. The size fields below must agree with this.
    ASSERT_EQ(bytes.size(), 54u + 12u * 20u);
    EXPECT_EQ(Le32(bytes, 2), 54u + 12u * 20u);
    EXPECT_EQ(Le32(bytes, 34), 12u * 20u);
    // The height is stored as a positive number, which in a BMP means that the bottom row comes
    // first.
    EXPECT_EQ(Le32(bytes, 22), 20u);
    // The first stored row is image row 19: pixel (0, 19) blue, green, red, then padding.
    EXPECT_EQ(static_cast<uint8_t>(bytes[54]), 19);
    EXPECT_EQ(static_cast<uint8_t>(bytes[55]), (19 * 12 + 1) & 0xFE);  // among the last 16
    EXPECT_EQ(static_cast<uint8_t>(bytes[56]), 1);
    EXPECT_EQ(bytes.substr(54 + 9, 3), std::string(3, '\0'));

    RasterReader reader;
    ASSERT_TRUE(LoadBmp(reader, path).ok);
    ASSERT_EQ(reader.imageCount, 1);
    const RasterImage& read = reader.images[0];
    ASSERT_EQ(read.width, 3);
    ASSERT_EQ(read.height, 20);
    // The signature of an image without a markup layer must not be read back as markup.
    EXPECT_EQ(read.markup, nullptr);
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        RgbColor want = image.pixels[i];
        // Written as a sum because PixelCount() - 16 would wrap round for an image of fewer than
        // 16 pixels. Here the count is 60, so pixels 44 to 59 are the ones expected with an even
        // green.
        if (i + 16 >= image.PixelCount())
            want.green &= 0xFE;
        EXPECT_EQ(read.pixels[i], want) << i;
    }
}

TEST_F(RasterWriterTest, OneBitImagesWriteBlackAndWhite)
{
    RasterImage image;
    image.width = 9;
    image.height = 1;
    image.bitStride = 2;
    image.bits = std::make_unique<uint8_t[]>(2);
    // The highest bit is the leftmost pixel and a set bit is white: 0xA0 is 10100000, which lights
    // x = 0 and x = 2, and the top bit of the second byte lights x = 8.
    image.bits[0] = 0xA0;
    image.bits[1] = 0x80;
    const std::string path = TempPath("bits.bmp");
    EXPECT_EQ(Write(WriteBmp, image, path), "");
    RasterReader reader;
    ASSERT_TRUE(LoadBmp(reader, path).ok);
    const RgbColor w = {255, 254, 255};  // all nine among the last 16
    const RgbColor b = RgbColor::Black;
    EXPECT_EQ(RawRgb(reader.images[0]), RawRgb(MakeRgbImage(9, 1, [&](int x, int) {
                  return (x == 0 || x == 2 || x == 8) ? w : b;
              })));
}

// A key is split over the low two bits of red and of blue, upper half in red, and a cleared low
// green bit tells that the pixel is marked. Key 12 is binary 1100, so red ends in 3 and blue in 0.
// Colours therefore come back slightly changed at marked pixels, and the expected values below
// spell out that change.
TEST_F(RasterWriterTest, MarkupSurvivesBmp)
{
    // 640x480, key 12 at (0, 0), in colour and in monochrome.
    RasterImage image = MakeRgbImage(640, 480, [](int x, int y) {
        return (x + y) % 2 ? RgbColor::White : RgbColor{201, 99, 55};
    });
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    std::memset(image.markup.get(), NO_MARKUP, image.PixelCount());
    image.markup[0] = 12;
    // Key 0 is a real mark and must stay distinct from NO_MARKUP, though it leaves all the key
    // bits at zero.
    image.markup[1] = 0;  // white, key 0
    image.markup[640] = 15;  // white at (0, 1)
    // Gives the monochrome pass a key on a black pixel, next to the one on white at index 1. Key
    // 15 sets both low bits of red and blue, so black turns into 3, 0, 3.
    image.pixels[640] = RgbColor::Black;

    // Monochrome is the harder case: the key bits must be put in after the reduction to black and
    // white, or they would be lost.
    for (ColorMode mode : {COLOR_MODE_COLOR, COLOR_MODE_MONOCHROME}) {
        const std::string path = TempPath("markup" + std::to_string(mode) + ".bmp");
        EXPECT_EQ(Write(WriteBmp, image, path, mode), "");
        RasterReader reader;
        ASSERT_TRUE(LoadBmp(reader, path).ok);
        const RasterImage& read = reader.images[0];
        ASSERT_NE(read.markup, nullptr) << mode;
        size_t marked = 0;
        for (size_t i = 0; i < read.PixelCount(); ++i)
            marked += read.markup[i] != NO_MARKUP;
        // An exact count, so that a reader which takes unmarked pixels, or the signature itself,
        // for marks also fails.
        EXPECT_EQ(marked, 3u);
        EXPECT_EQ(read.markup[0], 12);
        EXPECT_EQ(read.markup[1], 0);
        EXPECT_EQ(read.markup[640], 15);
        if (mode == COLOR_MODE_COLOR) {
            EXPECT_EQ(read.pixels[0], (RgbColor{(201 & 0xFC) | 3, 99 & 0xFE, 55 & 0xFC}));
        } else {
            EXPECT_EQ(read.pixels[1], (RgbColor{252, 254, 252}));
            EXPECT_EQ(read.pixels[640], (RgbColor{3, 0, 3}));
            // An unmarked white pixel keeps all its bits, unlike its marked neighbour at index 1,
            // which came back as 252, 254, 252.
            EXPECT_EQ(read.pixels[3], (RgbColor{255, 255, 255}));
        }
    }

    // 10 wide: the signature spans the last two rows.
    RasterImage narrow = MakeRgbImage(10, 3, [](int x, int) { return RgbColor{static_cast<uint8_t>(x * 20), 60, 70}; });
    narrow.markup = std::make_unique<uint8_t[]>(30);
    std::memset(narrow.markup.get(), NO_MARKUP, 30);
    // The last 16 of the 30 pixels start at index 14, in the middle of row 1. The mark at index 5
    // lies in row 0, outside the signature.
    narrow.markup[5] = 9;
    const std::string path = TempPath("narrow.bmp");
    EXPECT_EQ(Write(WriteBmp, narrow, path), "");
    RasterReader reader;
    ASSERT_TRUE(LoadBmp(reader, path).ok);
    ASSERT_NE(reader.images[0].markup, nullptr);
    EXPECT_EQ(reader.images[0].markup[5], 9);
}

TEST_F(RasterWriterTest, PcxRunLengthCoding)
{
    struct Case {
        const char* label;
        std::vector<uint8_t> line;
        std::vector<uint8_t> coded;
    };
    // A run code has six bits for its count, so 63 is the longest run: 100 bytes become 63 + 37,
    // coded 0xFF and 0xC0 + 37 = 0xE5. Single bytes are coded as runs of one whatever their value.
    // For those from 0xC0 up this is essential, as a bare one would read as a run code.
    const Case cases[] = {
        {"100 equal bytes", std::vector<uint8_t>(100, 0x42), {0xFF, 0x42, 0xE5, 0x42}},
        {"0xC5 alone", {0xC5}, {0xC1, 0xC5}},
        {"mixed", {1, 1, 2, 0xC0, 0xC0, 0xC0}, {0xC2, 1, 0xC1, 2, 0xC3, 0xC0}},
        {"63 then one", std::vector<uint8_t>(64, 7), {0xFF, 7, 0xC1, 7}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        // EncodePcxLine adds to the end of its output, so each case needs a fresh vector.
        std::vector<uint8_t> out;
        EncodePcxLine(c.line.data(), c.line.size(), out);
        EXPECT_EQ(out, c.coded) << c.label;
    }
}

TEST_F(RasterWriterTest, PcxHeaderAndOddWidth)
{
    const RasterImage image = MakeRgbImage(5, 4, [](int x, int y) {
        // Blue is 0xC7, a value that looks like a run code, so the decoder would lose its place if
        // it were ever written bare.
        return RgbColor{static_cast<uint8_t>(10 * x + y), static_cast<uint8_t>(100 + x), 0xC7};
    });
    const std::string path = TempPath("five.pcx");
    EXPECT_EQ(Write(WritePcx, image, path), "");
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 128u);
    const uint8_t head[4] = {10, 5, 1, 8};
    EXPECT_EQ(bytes.substr(0, 4), std::string(reinterpret_cast<const char*>(head), 4));
    EXPECT_EQ(Le16(bytes, 4), 0u);
    EXPECT_EQ(Le16(bytes, 6), 0u);
    // The last column and row, not the size: 4 and 3 for an image of 5x4.
    EXPECT_EQ(Le16(bytes, 8), 4u);
    EXPECT_EQ(Le16(bytes, 10), 3u);
    EXPECT_EQ(Le16(bytes, 12), 72u);
    EXPECT_EQ(Le16(bytes, 14), 72u);
    EXPECT_EQ(bytes.substr(16, 49), std::string(49, '\0'));  // palette and reserved
    EXPECT_EQ(static_cast<uint8_t>(bytes[65]), 3);
    // Five pixels are padded to an even 6 bytes per plane line.
    EXPECT_EQ(Le16(bytes, 66), 6u);
    EXPECT_EQ(Le16(bytes, 68), 1u);
    EXPECT_EQ(bytes.substr(70, 58), std::string(58, '\0'));

    const PcxFile pcx = DecodePcx(bytes);
    EXPECT_TRUE(pcx.onlyRuns);
    ASSERT_EQ(pcx.lines.size(), 12u);
    for (int y = 0; y < 4; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            const std::vector<uint8_t>& line = pcx.lines[static_cast<size_t>(3 * y + plane)];
            ASSERT_EQ(line.size(), 6u);
            for (int x = 0; x < 6; ++x) {
                // The sixth byte of a line is padding and must repeat the last pixel, hence index
                // 4 for x = 5. WriterPixel supplies the expected colour because the last 16 of the
                // 20 pixels, from index 4 on, have their low green bit cleared.
                const size_t index = static_cast<size_t>(y * 5 + (x < 5 ? x : 4));
                const RgbColor c = WriterPixel(image, index, COLOR_MODE_COLOR);
                const uint8_t want = plane == 0 ? c.red : plane == 1 ? c.green : c.blue;
                EXPECT_EQ(line[static_cast<size_t>(x)], want) << y << " " << plane << " " << x;
            }
        }
    // Nothing follows the last row: no 256-colour palette.
    std::vector<uint8_t> all;
    for (int y = 0; y < 4; ++y)
        for (int plane = 0; plane < 3; ++plane) {
            const auto& line = pcx.lines[static_cast<size_t>(3 * y + plane)];
            EncodePcxLine(line.data(), line.size(), all);
        }
    // Coding the decoded lines again gives the exact length the file must have. As each line is
    // coded by itself, this also shows that runs are broken at line ends.
    EXPECT_EQ(bytes.size(), 128 + all.size());
}

TEST_F(RasterWriterTest, PcxExtentsItsHeaderCannotHold)
{
    struct Case {
        int width;
        int height;
        bool written;
    };
    // Each limit is tried from both sides. A width of 65535 is odd and would need 65536 bytes per
    // line, one more than the 16-bit field can hold, so 65534 is the widest accepted. Height has
    // no such padding, and 65535 rows still pass.
    const Case cases[] = {{65535, 1, false}, {65534, 1, true}, {1, 65535, true}, {1, 65536, false}};
    for (const Case& c : cases) {
        const RasterImage image = MakeRgbImage(c.width, c.height, [](int, int) { return RgbColor{1, 2, 3}; });
        const std::string path = TempPath("wide.pcx");
        // All the cases share one path. Without this, the file from the 1x65535 case would still
        // be there when the 1x65536 case checks that none was made.
        std::filesystem::remove(path);
        const std::string shown = Write(WritePcx, image, path);
        EXPECT_EQ(std::filesystem::exists(path), c.written) << c.width << "x" << c.height;
        EXPECT_EQ(shown, c.written ? "" : "Can't write to " + path + "!\n") << c.width << "x" << c.height;
        if (c.written) {
            const PcxFile pcx = DecodePcx(ReadFile(path));
            EXPECT_EQ(pcx.width, c.width);
            EXPECT_EQ(pcx.height, c.height);
        }
    }
}

TEST_F(RasterWriterTest, CArrayText)
{
    // Red, green and blue lie in separate ranges so that the text shows their order. RGB is given
    // blue first: pixel (0, 1) has red 7, green 31 and blue 100, and is written as 100, 30, 7.
    const RasterImage image = MakeRgbImage(2, 2, [](int x, int y) {
        return RgbColor{Byte(x ? 255 : 7), Byte(10 * y + 21), Byte(x + 100)};
    });
    const std::string path = TempPath("two.c");
    EXPECT_EQ(Write(WriteCArray, image, path), "");
    // Row 1 first; all four pixels are among the last 16, so green is even.
    EXPECT_EQ(ReadFile(path),
              "COLORREF bitmap[2][2] =\r\n{\r\n"
              "\t{\r\n\t\tRGB(100,  30,   7), RGB(101,  30, 255)\r\n\t},\r\n"
              "\t{\r\n\t\tRGB(100,  20,   7), RGB(101,  20, 255)\r\n\t}\r\n"
              "};\r\n");

    // Five wide: a line break before pixels 1 and 5.
    const RasterImage wide = MakeRgbImage(5, 1, [](int, int) { return RgbColor{1, 2, 3}; });
    // Grey takes 1, 2, 3 to 1 in each channel, since about 1.8 is rounded down, and the signature
    // then clears the low bit of green, leaving 1, 0, 1.
    EXPECT_EQ(Write(WriteCArray, wide, path, COLOR_MODE_GREY), "");
    EXPECT_EQ(ReadFile(path),
              "COLORREF bitmap[1][5] =\r\n{\r\n"
              "\t{\r\n\t\tRGB(  1,   0,   1), RGB(  1,   0,   1), RGB(  1,   0,   1), RGB(  1,   0,   1), "
              "\r\n\t\tRGB(  1,   0,   1)\r\n\t}\r\n"
              "};\r\n");
}

TEST_F(RasterWriterTest, CArrayCompilesToA32BitBottomUpBitmap)
{
    harness::Sandbox box;
    const RasterImage image = MakeRgbImage(2, 2, [](int x, int y) {
        // The steps give each pixel its own colour, so swapped rows, columns or channels cannot go
        // unnoticed.
        const int step = 0x30 * x + 0x60 * y;
        return RgbColor{Byte(0x10 + step), Byte(0x21 + step), Byte(0x30 + step)};
    });
    EXPECT_EQ(Write(WriteCArray, image, box.Path("bitmap.inc").string()), "");
    // The small program supplies the COLORREF type and RGB macro that the array text relies on,
    // and writes the array's memory out unchanged. With RGB putting its first argument in the
    // lowest byte, a little-endian machine stores blue, green, red, 0. The warnings made errors in
    // the build below also require the generated text to compile without any.
    box.Write("dump.c",
              "#include <stdio.h>\n"
              "typedef unsigned COLORREF;\n"
              "#define RGB(r,g,b) ((r)|((g)<<8)|((b)<<16))\n"
              "#include \"bitmap.inc\"\n"
              "int main(void) { return fwrite(bitmap, 1, sizeof bitmap, stdout) != sizeof bitmap; }\n");
    ASSERT_EQ(box.Shell("cc -std=c99 -Wall -Werror -o dump dump.c"), 0);
    int status = -1;
    const std::string memory = box.ShellOutput("./dump", &status);
    ASSERT_EQ(status, 0);

    // The same pixels, as written (green made even by the signature rule),
    // as a 32-bit bottom-up bitmap made by an outside tool.
    std::string ppm = "P6\n2 2\n255\n";
    // PPM runs from the top row down with red first, the reverse of the array on both counts; the
    // conversion to BMP has to turn both round.
    for (size_t i = 0; i < 4; ++i) {
        const RgbColor c = WriterPixel(image, i, COLOR_MODE_COLOR);
        ppm += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
    }
    box.Write("q.ppm", ppm);
    // Alpha is forced to 0 because the fourth byte of each array element is 0; an opaque alpha of
    // 255 would make the comparison fail.
    ASSERT_EQ(box.Shell("convert-im6.q16 q.ppm -alpha set -channel A -evaluate set 0 +channel "
                        "-define bmp3:alpha=true BMP3:q32.bmp"),
              0);
    const std::string dib = box.Read("q32.bmp");
    ASSERT_EQ(Le16(dib, 28), 32u);
    ASSERT_GT(static_cast<int32_t>(Le32(dib, 22)), 0);  // bottom-up
    // The header gives the offset of the pixel data at byte 10, so the comparison does not depend
    // on the header length. Four pixels of 4 bytes make 16, with no padding between rows.
    EXPECT_EQ(memory, dib.substr(Le32(dib, 10), 16));
}

TEST_F(RasterWriterTest, OutputFailuresAreShownAndEndTheWrite)
{
    const RasterImage image = MakeRgbImage(97, 61, [](int x, int y) {
        return RgbColor{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 9};
    });
    const RasterWriter writers[] = {WriteBmp, WritePcx, WriteCArray};
    for (RasterWriter writer : writers) {
        // The directory does not exist, so the open itself fails. The Linux device /dev/full used
        // further down can be opened but refuses every write as if the disk were full, which
        // reaches the other message.
        const std::string missing = TempPath("no/such/o.out");
        EXPECT_EQ(Write(writer, image, missing), "Can't open " + missing + "!\n");
        EXPECT_FALSE(std::filesystem::exists(missing));
        EXPECT_EQ(Write(writer, image, "/dev/full"), "Can't write to /dev/full!\n");
        EXPECT_TRUE(ErrorWasShown());
        // Takes the flag down again so that the next writer starts its round without this one's
        // failure.
        ResetErrorShown();
    }

    // Beyond the checked size a bitmap's 32-bit fields could not describe it:
    // refused before any file is made (the pixels are never touched).
    RasterImage huge;
    // 100000 x 100000 pixels at 3 bytes each are 30,000,000,000 bytes, well past the 4,294,967,295
    // that a 32-bit field can hold. No pixels are allocated, so the writer has to decide from the
    // width and height alone.
    huge.width = 100000;
    huge.height = 100000;
    const std::string path = TempPath("huge.bmp");
    EXPECT_EQ(Write(WriteBmp, huge, path), "Can't write to " + path + "!\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
