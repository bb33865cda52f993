// The raster reader base and the bitmap reader, on files built byte by byte:
// every depth, both row orders, the header variants, RLE8 and RLE4, and the
// refusals of broken or hostile headers before anything large is allocated.
#include "raster/MarkupLayer.h"
#include "raster/RasterReader.h"
#include "shell/ErrorReport.h"
#include "shell/FileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

const RgbColor WHITE = RgbColor::White;
const RgbColor BLACK = RgbColor::Black;

class BmpReaderTest : public harness::CommandLineModeTest {
protected:
    // Loads the bytes; the reader keeps the result.
    Shown Load(const Bytes& bytes, const std::string& name = "in.bmp")
    {
        return LoadBmp(reader, TempFile(name, bytes));
    }

    // A failed load: exactly this message, and no image or buffer left.
    void ExpectRefused(const Bytes& bytes, const std::string& message, const std::string& label)
    {
        const Shown shown = Load(bytes);
        EXPECT_FALSE(shown.ok) << label;
        EXPECT_EQ(shown.messages, message) << label;
        EXPECT_EQ(reader.imageCount, 0) << label;
        EXPECT_EQ(reader.images, nullptr) << label;
        EXPECT_EQ(reader.buffer, nullptr) << label;
    }

    std::vector<RgbColor> Pixels() const
    {
        return reader.imageCount > 0 ? PixelList(reader.images[0]) : std::vector<RgbColor>{};
    }

    RasterReader reader;
};

std::vector<RgbColor> SixteenColours()
{
    std::vector<RgbColor> palette;
    for (int i = 0; i < 16; ++i)
        palette.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
    return palette;
}

BmpLayout Rle8Layout(int width, int height, Bytes data)
{
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 8;
    layout.compression = 1;
    layout.palette = SixteenColours();
    layout.colorsUsed = 16;
    layout.data = std::move(data);
    return layout;
}

BmpLayout Rle4Layout(int width, int height, Bytes data)
{
    BmpLayout layout = Rle8Layout(width, height, std::move(data));
    layout.bitCount = 4;
    layout.compression = 2;
    return layout;
}

TEST_F(BmpReaderTest, OnePixelTrueColour)
{
    BmpLayout layout;
    layout.data = {0x30, 0x20, 0x10, 0x00};  // blue, green, red, padding
    const Bytes file = BuildBmp(layout);
    ASSERT_EQ(file.size(), 58u);
    const Shown shown = Load(file);
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
    ASSERT_EQ(reader.imageCount, 1);
    EXPECT_EQ(reader.images[0].width, 1);
    EXPECT_EQ(reader.images[0].height, 1);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{0x10, 0x20, 0x30}}));
    EXPECT_EQ(reader.images[0].markup, nullptr);
    EXPECT_EQ(reader.buffer, nullptr);
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: Bitmap (BMP)\r\nDimensions: 1x1\r\nColor depth: 24 bits"), std::string::npos)
        << info;
    EXPECT_EQ(info.find("Compression"), std::string::npos);
}

TEST_F(BmpReaderTest, RowOrderFollowsTheHeightSign)
{
    // Two rows of two pixels; stored rows: A (first), B (second).
    BmpLayout layout;
    layout.width = 2;
    layout.data = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
    const std::vector<RgbColor> a = {{1, 1, 1}, {2, 2, 2}};
    const std::vector<RgbColor> b = {{3, 3, 3}, {4, 4, 4}};

    layout.height = -2;  // top to bottom: stored order is image order
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{a[0], a[1], b[0], b[1]}));
    EXPECT_NE(std::string(reader.InfoText()).find("Dimensions: 2x2"), std::string::npos);

    layout.height = 2;  // bottom to top: flipped
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{b[0], b[1], a[0], a[1]}));
}

TEST_F(BmpReaderTest, PalettedDepthsAndRowPadding)
{
    const std::vector<RgbColor> palette = SixteenColours();
    struct Case {
        uint16_t bitCount;
        int width;
        Bytes data;  // one row, padded to 4 bytes
        std::vector<int> indices;
    };
    const Case cases[] = {
        // Nine 1-bit pixels: bit 7 first, the ninth in the second byte.
        {1, 9, {0xA5, 0x80, 0, 0}, {1, 0, 1, 0, 0, 1, 0, 1, 1}},
        // Three 4-bit pixels: high nibble first.
        {4, 3, {0x3C, 0x70, 0, 0}, {3, 12, 7}},
        {8, 5, {15, 0, 9, 2, 4, 0, 0, 0}, {15, 0, 9, 2, 4}},
    };
    for (const Case& c : cases) {
        BmpLayout layout;
        layout.width = c.width;
        layout.bitCount = c.bitCount;
        layout.palette.assign(palette.begin(), palette.begin() + (c.bitCount == 1 ? 2 : 16));
        layout.colorsUsed = static_cast<uint32_t>(layout.palette.size());
        layout.data = c.data;
        const Shown shown = Load(BuildBmp(layout));
        ASSERT_TRUE(shown.ok) << c.bitCount << shown.messages;
        std::vector<RgbColor> expected;
        for (int index : c.indices)
            expected.push_back(palette[static_cast<size_t>(index)]);
        EXPECT_EQ(Pixels(), expected) << c.bitCount;
    }
}

TEST_F(BmpReaderTest, SixteenBitsFiveFiveFive)
{
    BmpLayout layout;
    layout.width = 3;
    layout.bitCount = 16;
    layout.data = {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0x00, 0x00};  // 0x7FFF, 0x7C00, 0x03E0, padding
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{248, 248, 248}, {248, 0, 0}, {0, 248, 0}}));
}

TEST_F(BmpReaderTest, Os2CoreHeaderHasThreeBytePaletteEntries)
{
    BmpLayout layout;
    layout.headerSize = 12;
    layout.width = 2;
    layout.height = 1;
    layout.bitCount = 1;
    layout.palette = {{10, 20, 30}, {40, 50, 60}};
    layout.data = {0x40, 0, 0, 0};
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{10, 20, 30}, {40, 50, 60}}));
}

TEST_F(BmpReaderTest, HeaderRefusals)
{
    struct Case {
        const char* label;
        std::function<void(BmpLayout&)> change;
        std::function<void(Bytes&)> patch;
        const char* message;
    };
    auto none = [](Bytes&) {};
    auto keep = [](BmpLayout&) {};
    const Case cases[] = {
        {"32 bits", [](BmpLayout& s) { s.bitCount = 32; }, none, UNSUPPORTED},
        {"planes 2, 24 bits: depth 48", [](BmpLayout& s) { s.planes = 2; }, none, ILLEGAL},
        {"planes 2, 8 bits", [](BmpLayout& s) { s.planes = 2, s.bitCount = 8; }, none, UNSUPPORTED},
        {"planes 0", [](BmpLayout& s) { s.planes = 0; }, none, UNSUPPORTED},
        {"bit count 0", [](BmpLayout& s) { s.bitCount = 0; }, none, UNSUPPORTED},
        {"bit count 7", [](BmpLayout& s) { s.bitCount = 7; }, none, UNSUPPORTED},
        {"bit fields", [](BmpLayout& s) { s.compression = 3; }, none, UNSUPPORTED},
        {"compression 5", [](BmpLayout& s) { s.compression = 5; }, none, ILLEGAL},
        {"width 0", [](BmpLayout& s) { s.width = 0; }, none, ILLEGAL},
        {"width -1", [](BmpLayout& s) { s.width = -1; }, none, ILLEGAL},
        {"height 0", [](BmpLayout& s) { s.height = 0; }, none, ILLEGAL},
        {"height -2^31", [](BmpLayout& s) { s.height = INT32_MIN; }, none, ILLEGAL},
        {"header size 0", keep, [](Bytes& b) { Patch32(b, 14, 0); }, ILLEGAL},
        // The planes field would straddle the header's end: not read, so 0.
        {"header size 13", keep, [](Bytes& b) { Patch32(b, 14, 13); }, UNSUPPORTED},
        {"OS/2 2.x recording", [](BmpLayout& s) { s.headerSize = 64; }, [](Bytes& b) { Patch16(b, 14 + 44, 1); },
         ILLEGAL},
        {"OS/2 2.x colour encoding", [](BmpLayout& s) { s.headerSize = 64; },
         [](Bytes& b) { Patch32(b, 14 + 56, 1); }, ILLEGAL},
        {"linked profile", [](BmpLayout& s) { s.headerSize = 124; },
         [](Bytes& b) { Patch32(b, 14 + 56, 0x4C494E4B); }, ILLEGAL},
        {"embedded profile", [](BmpLayout& s) { s.headerSize = 108; },
         [](Bytes& b) { Patch32(b, 14 + 56, 0x4D424544); }, ILLEGAL},
    };
    for (const Case& c : cases) {
        BmpLayout layout;
        layout.data = {1, 2, 3, 0};
        c.change(layout);
        Bytes file = BuildBmp(layout);
        c.patch(file);
        ExpectRefused(file, c.message, c.label);
    }
}

TEST_F(BmpReaderTest, LongHeadersColourSpaceAndMasks)
{
    // 40..55 hold colour masks in V4 and V5 headers: never checked. The
    // calibrated colour spaces read as none.
    for (uint32_t size : {108u, 124u})
        for (uint32_t space : {0u, 0x73524742u, 0x57696E20u}) {
            BmpLayout layout;
            layout.headerSize = size;
            layout.data = {1, 2, 3, 0};
            Bytes file = BuildBmp(layout);
            for (int i = 0; i < 4; ++i)
                Patch32(file, 14 + 40 + 4 * static_cast<size_t>(i), 0x00FF0000u >> (8 * i));
            Patch32(file, 14 + 56, space);
            const Shown shown = Load(file);
            EXPECT_TRUE(shown.ok) << size << " " << space << shown.messages;
            EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{3, 2, 1}})) << size;
        }
}

TEST_F(BmpReaderTest, FileKinds)
{
    // The OS/2 array, icon and pointer kinds load with no image.
    for (const char* kind : {"BA", "CI", "CP", "IC", "PT"}) {
        const Shown shown = Load({static_cast<uint8_t>(kind[0]), static_cast<uint8_t>(kind[1]), 0, 0, 0, 0});
        EXPECT_TRUE(shown.ok) << kind;
        EXPECT_EQ(shown.messages, "") << kind;
        EXPECT_EQ(reader.imageCount, 0) << kind;
        EXPECT_NE(std::string(reader.InfoText()).find("\r\nFormat: "), std::string::npos);
    }
    ExpectRefused({'G', 'I', 'F', '8'}, "File is not a valid bitmap file!\n", "GIF");
    ExpectRefused({'B'}, END_OF_FILE, "one byte");
    ExpectRefused({}, END_OF_FILE, "empty");

    const std::string missing = TempPath("missing.bmp");
    const Shown shown = LoadBmp(reader, missing);
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Error opening file " + missing + "\n");
}

TEST_F(BmpReaderTest, PaletteCountIsBoundedByTheDepth)
{
    // Colours used far beyond 2^8: 256 entries are read, the pixels follow.
    BmpLayout layout;
    layout.width = 2;
    layout.bitCount = 8;
    layout.palette.assign(256, RgbColor{0, 0, 0});
    layout.palette[255] = {9, 8, 7};
    layout.colorsUsed = 0xFFFFFFFF;
    layout.data = {255, 0, 0, 0};
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{9, 8, 7}, {0, 0, 0}}));

    // Two colours in an 8-bit file: indices from 2 up show black.
    layout.palette = {{10, 10, 10}, {20, 20, 20}};
    layout.colorsUsed = 2;
    layout.width = 4;
    layout.data = {1, 0, 2, 200};
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{20, 20, 20}, {10, 10, 10}, BLACK, BLACK}));
}

TEST_F(BmpReaderTest, ShortAndHugeFilesRefusedBeforeAllocation)
{
    // Under the memory limit: a claim allocated before it is refused fails
    // with the wrong message, and is counted.
    const PixelAllocationCap cap(TEST_PIXEL_CAP);
    BmpLayout layout;
    layout.width = 4;
    layout.height = 4;
    layout.data.assign(2 * 12, 0x55);  // two of four rows
    ExpectRefused(BuildBmp(layout), END_OF_FILE, "two rows of four");

    // Only the last row's padding missing: the pixels are all there.
    layout.width = 1;
    layout.height = 2;
    layout.data = {1, 2, 3, 0, 4, 5, 6};
    const Shown shown = Load(BuildBmp(layout));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{6, 5, 4}, {3, 2, 1}}));

    // 100000 x 100000 at 24 bits in a 60-byte file.
    layout.width = 100000;
    layout.height = 100000;
    layout.data = {0, 0, 0, 0, 0, 0};
    const Bytes huge = BuildBmp(layout);
    ASSERT_EQ(huge.size(), 60u);
    ExpectRefused(huge, NO_MEMORY, "huge");

    // The largest permitted image, but its data missing: refused at once.
    layout.width = 16384;
    layout.height = 16384;
    ExpectRefused(BuildBmp(layout), END_OF_FILE, "2^28 pixels, no data");

    // RLE8 30000 x 30000 holding only the end of the bitmap.
    ExpectRefused(BuildBmp(Rle8Layout(30000, 30000, {0, 1})), NO_MEMORY, "huge RLE8");
    EXPECT_EQ(cap.Refusals(), 0);
}

TEST_F(BmpReaderTest, CutFilesAndOffsetsPastTheData)
{
    BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitCount = 8;
    layout.palette = SixteenColours();
    layout.colorsUsed = 16;
    layout.data = {1, 2, 3, 0, 4, 5, 6, 0};
    const Bytes file = BuildBmp(layout);  // 14 + 40 + 64 + 8 bytes
    ASSERT_TRUE(Load(file).ok);
    for (size_t cut : {size_t{20}, size_t{60}, size_t{14 + 40 + 30}, file.size() - 5}) {
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        ExpectRefused(part, END_OF_FILE, "cut after " + std::to_string(cut));
    }

    Bytes far = file;
    Patch32(far, 10, 0xFFFFFFFF);
    ExpectRefused(far, END_OF_FILE, "pixel offset 0xFFFFFFFF");

    // A header that claims 4 GB: the palette would lie past the data.
    Bytes longHeader = file;
    Patch32(longHeader, 14, 0xFFFFFFFF);
    const Shown shown = Load(longHeader);
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(reader.imageCount, 0);
}

// Bitmaps larger than the head of the file the parse buffer takes: the
// pixels are read from the file into their rows, over several chunks for
// the larger ones. Pixel (x, y) of the image holds the colour of index
// (x + 3y) mod 2^depth, or (x, y, x + y) mod 256 at 16 and 24 bits.
TEST_F(BmpReaderTest, LargeBitmapsReadFromTheFile)
{
    std::vector<RgbColor> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    const int width = 1237;
    for (const uint16_t bitCount : {1, 4, 8, 16, 24}) {
        for (const bool topDown : {false, true}) {
            const int height = bitCount < 8 ? 900 : 700;
            BmpLayout layout;
            layout.width = width;
            layout.height = topDown ? -height : height;
            layout.bitCount = bitCount;
            if (bitCount <= 8)
                layout.palette.assign(palette.begin(), palette.begin() + (1 << bitCount));
            const size_t rowBytes = (static_cast<size_t>(width) * bitCount + 7) / 8;
            const size_t stride = (rowBytes + 3) & ~size_t{3};
            std::vector<RgbColor> expected(static_cast<size_t>(width) * height);
            for (int stored = 0; stored < height; ++stored) {
                const int y = topDown ? stored : height - 1 - stored;
                Bytes row(stride, 0);
                for (int x = 0; x < width; ++x) {
                    RgbColor& colour = expected[static_cast<size_t>(y) * width + x];
                    const unsigned index = static_cast<unsigned>(x + 3 * y) % (1u << std::min<int>(bitCount, 8));
                    const uint8_t r = static_cast<uint8_t>(x);
                    const uint8_t g = static_cast<uint8_t>(y);
                    const uint8_t b = static_cast<uint8_t>(x + y);
                    switch (bitCount) {
                    case 1:
                    case 4:
                        row[static_cast<size_t>(x) * bitCount / 8] |=
                            static_cast<uint8_t>(index << (8 - bitCount - x * bitCount % 8));
                        colour = palette[index];
                        break;
                    case 8:
                        row[x] = static_cast<uint8_t>(index);
                        colour = palette[index];
                        break;
                    case 16: {
                        const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                        row[2 * x] = static_cast<uint8_t>(v);
                        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                        colour = {static_cast<uint8_t>(r & 0xF8), static_cast<uint8_t>(g & 0xF8),
                                  static_cast<uint8_t>(b & 0xF8)};
                        break;
                    }
                    default:
                        row[3 * x] = b;
                        row[3 * x + 1] = g;
                        row[3 * x + 2] = r;
                        colour = {r, g, b};
                        break;
                    }
                }
                layout.data.insert(layout.data.end(), row.begin(), row.end());
            }
            const std::string label = std::to_string(bitCount) + (topDown ? " bits top down" : " bits bottom up");
            Bytes file = BuildBmp(layout);
            ASSERT_GT(file.size(), size_t{1} << 16) << label;
            Shown shown = Load(file);
            ASSERT_TRUE(shown.ok) << label << shown.messages;
            EXPECT_EQ(Pixels(), expected) << label;

            // The last row's padding may be missing; a row short is refused.
            const size_t padding = stride - rowBytes;
            file.resize(file.size() - padding);
            shown = Load(file);
            ASSERT_TRUE(shown.ok) << label << " without the last padding " << shown.messages;
            EXPECT_EQ(Pixels(), expected) << label << " without the last padding";
            file.resize(file.size() - 1);
            ExpectRefused(file, END_OF_FILE, label + " one byte short");
        }
    }
}

// Far from the head of the file: pixels past a gap, a header longer than the
// head, and run-length data, which are decoded from the whole file.
TEST_F(BmpReaderTest, PartsOfLargeFilesBeyondTheHead)
{
    BmpLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.data = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
    const std::vector<RgbColor> pixels = {{3, 3, 3}, {4, 4, 4}, {1, 1, 1}, {2, 2, 2}};

    Bytes gap = BuildBmp(layout);
    const size_t offset = 14 + 40;
    gap.insert(gap.begin() + static_cast<std::ptrdiff_t>(offset), 200000, 0xEE);
    Patch32(gap, 10, static_cast<uint32_t>(offset + 200000));
    Shown shown = Load(gap);
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), pixels);

    layout.headerSize = 70000;
    shown = Load(BuildBmp(layout));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), pixels);

    // 300 rows of one run of 250 pixels of entry (row mod 16), 150 KB in all.
    const std::vector<RgbColor> palette = SixteenColours();
    Bytes stream;
    for (int row = 0; row < 300; ++row) {
        for (int run = 0; run < 250; ++run)
            stream.insert(stream.end(), {0x01, static_cast<uint8_t>(row % 16)});
        stream.insert(stream.end(), {0x00, 0x00});
    }
    stream.insert(stream.end(), {0x00, 0x01});
    shown = Load(BuildBmp(Rle8Layout(250, 300, stream)));
    ASSERT_TRUE(shown.ok) << shown.messages;
    ASSERT_EQ(reader.imageCount, 1);
    for (int y : {0, 1, 150, 299})
        EXPECT_EQ(reader.images[0].GetPixel(static_cast<size_t>(y) * 250 + 249), palette[(299 - y) % 16]) << y;
}

TEST_F(BmpReaderTest, Rle8RunsAndCodes)
{
    const std::vector<RgbColor> palette = SixteenColours();
    // A run of three of entry 5 on a 4x1 image; the fourth stays white.
    Shown shown = Load(BuildBmp(Rle8Layout(4, 1, {0x03, 0x05, 0x00, 0x01})));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{palette[5], palette[5], palette[5], WHITE}));
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nCompression: RLE8"), std::string::npos);

    // 3x3, stored bottom row first: a run of four that drops its last pixel
    // as RLE4 does, an end of line, a delta, and an odd absolute run (with
    // its pad byte) whose third pixel lies beyond the width and is dropped.
    const RgbColor w = WHITE;
    const RgbColor* p = palette.data();
    const Bytes stream = {0x04, 0x01,                          // row 0: 1 1 1
                          0x00, 0x00,                          // row 1
                          0x00, 0x02, 0x01, 0x00,              // column 1
                          0x00, 0x03, 0x07, 0x08, 0x09, 0x00,  // 7 8, and 9 dropped
                          0x00, 0x01};
    shown = Load(BuildBmp(Rle8Layout(3, 3, stream)));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(shown.messages, "");
    // Image rows top first: stored rows 2, 1, 0.
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{w, w, w, w, p[7], p[8], p[1], p[1], p[1]}));
}

TEST_F(BmpReaderTest, Rle4RunsAndCodes)
{
    const std::vector<RgbColor> palette = SixteenColours();
    const RgbColor* p = palette.data();
    Shown shown = Load(BuildBmp(Rle4Layout(6, 1, {0x05, 0x12, 0x00, 0x01})));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{p[1], p[2], p[1], p[2], p[1], WHITE}));
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nCompression: RLE4"), std::string::npos);

    // 4x2: a run of six drops the two beyond the width instead of wrapping;
    // an absolute run of three takes two bytes (even: no pad byte).
    shown = Load(BuildBmp(Rle4Layout(4, 2, {0x06, 0x34, 0x00, 0x00, 0x00, 0x03, 0x9A, 0xB0, 0x00, 0x01})));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{p[9], p[10], p[11], WHITE, p[3], p[4], p[3], p[4]}));

    // An absolute run of five: three bytes and a pad byte.
    shown = Load(BuildBmp(Rle4Layout(5, 1, {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x00, 0x01})));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{p[1], p[2], p[3], p[4], p[5]}));
}

TEST_F(BmpReaderTest, RleIndexBeyondThePaletteIsBlack)
{
    BmpLayout layout = Rle8Layout(3, 1, {0x01, 0x02, 0x02, 0xF0, 0x00, 0x01});
    layout.bitCount = 4;  // an RLE8 stream in a 4-bit file: 16 entries
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{SixteenColours()[2], BLACK, BLACK}));
}

TEST_F(BmpReaderTest, RleTruncatedAfterEndOfLineLoads)
{
    const Shown shown = Load(BuildBmp(Rle8Layout(2, 2, {0x02, 0x01, 0x00, 0x00, 0x02, 0x03, 0x00, 0x00})));
    EXPECT_TRUE(shown.ok);
    // Shown as a warning: the image stands and the run has not failed.
    EXPECT_EQ(shown.messages, END_OF_FILE);
    EXPECT_FALSE(ErrorWasShown());
    EXPECT_EQ(reader.state, READER_WARNING);
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nUnexpected end of file!"), std::string::npos);
    ASSERT_EQ(reader.imageCount, 1);
    EXPECT_EQ(Pixels()[0], SixteenColours()[3]);
}

TEST_F(BmpReaderTest, BadRleStreamsNameTheirFault)
{
    struct Case {
        const char* label;
        bool fourBit;
        Bytes data;
        const char* message;
    };
    const Case cases[] = {
        {"delta beyond the width", false, {0x00, 0x02, 0x04, 0x00, 0x00, 0x01}, ILLEGAL},
        {"delta beyond the height", false, {0x00, 0x02, 0x00, 0x02, 0x00, 0x01}, ILLEGAL},
        {"delta to the row end", true, {0x00, 0x02, 0x02, 0x00, 0x00, 0x01}, ILLEGAL},
        {"end of line above the height", false, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, ILLEGAL},
        {"run after the last row", false, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01}, ILLEGAL},
        {"absolute run after the last row",
         false,
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x01, 0x01, 0x00, 0x00, 0x01},
         ILLEGAL},
        {"RLE4 run after the last row", true, {0x00, 0x00, 0x00, 0x00, 0x01, 0x11, 0x00, 0x01}, ILLEGAL},
        {"cut inside a pair", false, {0x02, 0x01, 0x00}, END_OF_FILE},
        {"cut inside a delta", false, {0x00, 0x02, 0x01}, END_OF_FILE},
        {"cut inside an absolute run", true, {0x00, 0x04, 0x12}, END_OF_FILE},
    };
    for (const Case& c : cases) {
        const BmpLayout layout = c.fourBit ? Rle4Layout(2, 2, c.data) : Rle8Layout(2, 2, c.data);
        ExpectRefused(BuildBmp(layout), c.message, c.label);
    }

    // Runs as long as a row allows on a 2x2 image: the pixels beyond the
    // width are dropped and both rows read.
    const std::vector<RgbColor> p = SixteenColours();
    const Shown shown = Load(BuildBmp(Rle8Layout(2, 2, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x05, 1, 2, 3, 4, 5, 0, 0x00, 0x01})));
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{p[1], p[2], p[1], p[1]}));
}

TEST_F(BmpReaderTest, MarkupComesBackFromTheLowBits)
{
    // 5x4 pixels carrying key 6 at pixel 0 and the signature in the last 16.
    BmpLayout layout;
    layout.width = 5;
    layout.height = -4;
    const uint16_t signature = MarkupSignature;
    for (int i = 0; i < 20; ++i) {
        uint8_t g = 101;  // unmarked
        uint8_t r = 100;
        uint8_t b = 100;
        if (i == 0)
            r = 101, b = 102, g = 100;  // key (1 << 2) | 2
        if (i >= 4)
            g = static_cast<uint8_t>(100 | ((signature >> (19 - i)) & 1));
        layout.data.insert(layout.data.end(), {b, g, r});
        if (i % 5 == 4)
            layout.data.push_back(0);
    }
    ASSERT_TRUE(Load(BuildBmp(layout)).ok);
    const RasterImage& image = reader.images[0];
    ASSERT_NE(image.markup, nullptr);
    EXPECT_EQ(image.markup[0], 6);
    for (size_t i = 1; i < 20; ++i)
        EXPECT_EQ(image.markup[i], NO_MARKUP) << i;
    EXPECT_EQ(image.pixels[0], (RgbColor{101, 100, 102}));  // the colours stay as read
}

TEST_F(BmpReaderTest, ReloadReplacesAndFailureClears)
{
    BmpLayout layout;
    layout.data = {1, 2, 3, 0};
    ASSERT_TRUE(Load(BuildBmp(layout), "a.bmp").ok);
    layout.width = 2;
    layout.data = {1, 2, 3, 4, 5, 6, 0, 0};
    ASSERT_TRUE(Load(BuildBmp(layout), "b.bmp").ok);
    ASSERT_EQ(reader.imageCount, 1);
    EXPECT_EQ(reader.images[0].width, 2);
    EXPECT_EQ(std::string(reader.InfoText()).find("Dimensions: 1x1"), std::string::npos);

    ExpectRefused({'B', 'M', 0}, END_OF_FILE, "cut header");
    EXPECT_EQ(reader.state, READER_ERROR);

    // A reader set to throw still fails cleanly.
    reader.throwOnError = 1;
    ExpectRefused({'X', 'X', 0}, "File is not a valid bitmap file!\n", "throwing");
}

TEST(RasterReaderImages, AppendKeepsEarlierImagesInOrder)
{
    RasterReader reader;
    for (int i = 0; i < 11; ++i) {
        RasterImage* image = reader.AppendImage();
        ASSERT_NE(image, nullptr);
        image->width = i + 1;
        image->height = 1;
        image->pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(i) + 1);
        image->pixels[0] = {static_cast<uint8_t>(i), 0, 0};
    }
    ASSERT_EQ(reader.imageCount, 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(reader.images[i].width, i + 1);
        EXPECT_EQ(reader.images[i].pixels[0].red, i);
    }
    reader.FreeImages();
    EXPECT_EQ(reader.imageCount, 0);
    EXPECT_EQ(reader.images, nullptr);
    EXPECT_NE(reader.AppendImage(), nullptr);
    EXPECT_EQ(reader.imageCount, 1);
}

}  // namespace

// A file over the load cap is refused before any of it is decoded, as a
// whole load refuses it, though only its head is loaded (a sparse file).
TEST(BmpProgramTest, FileOverTheLoadCapIsRefused)
{
    harness::Sandbox box;
    BmpLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.data = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3, 3, 4, 4, 4, 0, 0};
    const Bytes file = BuildBmp(layout);
    box.Write("big.bmp", std::string(file.begin(), file.end()));
    std::filesystem::resize_file(box.Path("big.bmp"), FILE_READER_MAX_LOAD + 1);
    const harness::RunResult result = box.Run({"big.bmp", "out.png,png"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Not enough memory for buffer!\n");
    EXPECT_FALSE(box.Exists("out.png"));
}
