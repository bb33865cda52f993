// The GIF reader on files built byte by byte (the LZW stream as explicit
// codes) and on animations made by ImageMagick: frames, interlacing,
// transparency, the colour tables, and broken or hostile code streams.
#include "raster/GifReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

const RgbColor RED{255, 0, 0};
const RgbColor GREEN{0, 255, 0};
const RgbColor BLUE{0, 0, 255};
const RgbColor BLACK = RgbColor::Black;
const RgbColor WHITE = RgbColor::White;
const RgbColor GREY{127, 127, 127};

using Codes = std::vector<std::pair<int, int>>;  // code, width in bits

// Codes packed least significant bit first into data sub-blocks of at most
// blockSize bytes, with the empty block after them.
Bytes SubBlocks(const Codes& codes, size_t blockSize = 255)
{
    Bytes packed;
    uint32_t bits = 0;
    int count = 0;
    for (auto [code, width] : codes) {
        bits |= static_cast<uint32_t>(code) << count;
        for (count += width; count >= 8; count -= 8) {
            packed.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
        }
    }
    if (count > 0)
        packed.push_back(static_cast<uint8_t>(bits));
    Bytes out;
    for (size_t i = 0; i < packed.size(); i += blockSize) {
        const size_t n = std::min(blockSize, packed.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<long>(i), packed.begin() + static_cast<long>(i + n));
    }
    out.push_back(0);
    return out;
}

// The pixels as raw codes, each after a clear code, so that no table entry
// is ever made and the code width stays at minimum + 1.
Codes Uncompressed(const std::vector<int>& indices, int minimumCodeSize)
{
    const int clear = 1 << minimumCodeSize;
    const int width = minimumCodeSize + 1;
    Codes codes;
    for (int index : indices) {
        codes.push_back({clear, width});
        codes.push_back({index, width});
    }
    codes.push_back({clear + 1, width});
    return codes;
}

struct GifBuilder {
    Bytes bytes;

    // Header and logical screen; a global table of the given colours
    // (padded to a power of two) when there are any.
    GifBuilder(int width, int height, const std::vector<RgbColor>& colors, const char* version = "89a")
    {
        bytes = {'G', 'I', 'F', static_cast<uint8_t>(version[0]), static_cast<uint8_t>(version[1]),
                 static_cast<uint8_t>(version[2])};
        Put16(bytes, static_cast<unsigned>(width));
        Put16(bytes, static_cast<unsigned>(height));
        bytes.push_back(colors.empty() ? 0 : static_cast<uint8_t>(0x80 | TableBits(colors.size())));
        bytes.push_back(0);
        bytes.push_back(0);
        AddTable(colors);
    }

    static int TableBits(size_t n)
    {
        int bits = 0;
        while ((size_t{2} << bits) < n)
            ++bits;
        return bits;
    }

    void AddTable(const std::vector<RgbColor>& colors)
    {
        if (colors.empty())
            return;
        const size_t n = size_t{2} << TableBits(colors.size());
        for (size_t i = 0; i < n; ++i) {
            const RgbColor c = i < colors.size() ? colors[i] : BLACK;
            bytes.insert(bytes.end(), {c.red, c.green, c.blue});
        }
    }

    GifBuilder& Control(bool transparent, int index)
    {
        bytes.insert(bytes.end(), {0x21, 0xF9, 4, static_cast<uint8_t>(transparent ? 1 : 0), 0, 0,
                                   static_cast<uint8_t>(index), 0});
        return *this;
    }

    GifBuilder& Comment(const std::string& text)
    {
        bytes.insert(bytes.end(), {0x21, 0xFE, static_cast<uint8_t>(text.size())});
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }

    GifBuilder& Frame(int left, int top, int width, int height, int minimumCodeSize, const Codes& codes,
                      bool interlaced = false, const std::vector<RgbColor>& local = {})
    {
        bytes.push_back(0x2C);
        Put16(bytes, static_cast<unsigned>(left));
        Put16(bytes, static_cast<unsigned>(top));
        Put16(bytes, static_cast<unsigned>(width));
        Put16(bytes, static_cast<unsigned>(height));
        uint8_t flags = interlaced ? 0x40 : 0;
        if (!local.empty())
            flags |= static_cast<uint8_t>(0x80 | TableBits(local.size()));
        bytes.push_back(flags);
        AddTable(local);
        bytes.push_back(static_cast<uint8_t>(minimumCodeSize));
        const Bytes data = SubBlocks(codes);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }

    Bytes End()
    {
        Bytes out = bytes;
        out.push_back(0x3B);
        return out;
    }
};

class GifReaderTest : public harness::CommandLineModeTest {
protected:
    Shown Load(const Bytes& bytes, const std::string& name = "in.gif")
    {
        const std::string path = TempFile(name, bytes);
        return Capture([&] { return reader.Load(path); });
    }

    std::vector<RgbColor> Pixels(int image = 0) const { return PixelList(reader.images[image]); }

    GifReader reader;
};

TEST_F(GifReaderTest, UncompressedFrameWithGlobalAndLocalTables)
{
    GifBuilder gif(3, 2, {RED, GREEN, BLUE, WHITE});
    gif.Frame(0, 0, 3, 2, 2, Uncompressed({0, 1, 2, 3, 2, 1}, 2));
    gif.Frame(1, 1, 2, 1, 2, Uncompressed({1, 0}, 2), false, {WHITE, BLACK});
    const Shown shown = Load(gif.End());
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(shown.messages, "");
    ASSERT_EQ(reader.imageCount, 2);
    EXPECT_EQ(Pixels(0), (std::vector<RgbColor>{RED, GREEN, BLUE, WHITE, BLUE, GREEN}));
    // Each frame keeps its own size and takes its local table.
    EXPECT_EQ(reader.images[1].width, 2);
    EXPECT_EQ(reader.images[1].height, 1);
    EXPECT_EQ(Pixels(1), (std::vector<RgbColor>{BLACK, WHITE}));
    EXPECT_EQ(reader.images[0].markup, nullptr);
    EXPECT_EQ(reader.buffer, nullptr);
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: GIF89a\r\nDimensions: 3x2\r\nNumber of colors: 4"), std::string::npos) << info;
}

TEST_F(GifReaderTest, RealLzwStreamWithGrowingCodes)
{
    // 0 1 2 0 1 2 ...: the table grows and the width steps from 3 to 4 bits.
    // Codes as an encoder makes them, worked out by hand.
    const Codes codes = {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {6, 4}, {8, 4}, {7, 4}, {5, 4}};
    GifBuilder gif(9, 1, {RED, GREEN, BLUE, WHITE});
    gif.Frame(0, 0, 9, 1, 2, codes);
    const Shown shown = Load(gif.End());
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{RED, GREEN, BLUE, RED, GREEN, BLUE, RED, GREEN, BLUE}));
}

TEST_F(GifReaderTest, InterlacedHeightThreeFillsRowsZeroTwoOne)
{
    GifBuilder gif(1, 3, {RED, GREEN, BLUE, WHITE});
    gif.Frame(0, 0, 1, 3, 2, Uncompressed({0, 1, 2}, 2), true);
    ASSERT_TRUE(Load(gif.End()).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{RED, BLUE, GREEN}));

    // Height 10: passes of rows 0 8, 4, 2 6, 1 3 5 7 9.
    std::vector<int> fileOrder = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<RgbColor> colors;
    for (int i = 0; i < 16; ++i)
        colors.push_back({static_cast<uint8_t>(i), 0, 0});
    GifBuilder tallColors(1, 10, colors);
    tallColors.Frame(0, 0, 1, 10, 4, Uncompressed(fileOrder, 4), true);
    ASSERT_TRUE(Load(tallColors.End()).ok);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(Pixels()[static_cast<size_t>(row)].red, row);
}

TEST_F(GifReaderTest, TransparencyShowsTheBackgroundAndEndsWithTheFile)
{
    GifBuilder gif(2, 1, {RED, GREEN});
    gif.Control(true, 1).Frame(0, 0, 2, 1, 2, Uncompressed({0, 1}, 2));
    ASSERT_TRUE(Load(gif.End()).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{RED, GREY}));

    globalSettings.backgroundKey = 15;
    ASSERT_TRUE(Load(gif.End()).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{RED, WHITE}));
    globalSettings.backgroundKey = 8;

    // The same reader on a file without a graphic control: nothing is transparent.
    GifBuilder plain(2, 1, {RED, GREEN});
    plain.Frame(0, 0, 2, 1, 2, Uncompressed({0, 1}, 2));
    ASSERT_TRUE(Load(plain.End()).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{RED, GREEN}));

    // A control without the flag ends the transparency for later frames.
    GifBuilder two(2, 1, {RED, GREEN});
    two.Control(true, 0).Frame(0, 0, 2, 1, 2, Uncompressed({0, 1}, 2));
    two.Control(false, 0).Frame(0, 0, 2, 1, 2, Uncompressed({0, 1}, 2));
    ASSERT_TRUE(Load(two.End()).ok);
    EXPECT_EQ(Pixels(0), (std::vector<RgbColor>{GREY, GREEN}));
    EXPECT_EQ(Pixels(1), (std::vector<RgbColor>{RED, GREEN}));
}

TEST_F(GifReaderTest, WithoutTablesIndexZeroIsBlackAndOneWhite)
{
    GifBuilder gif(2, 1, {});
    gif.Frame(0, 0, 2, 1, 2, Uncompressed({1, 0}, 2));
    ASSERT_TRUE(Load(gif.End()).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{WHITE, BLACK}));
}

TEST_F(GifReaderTest, FramesOutsideTheScreenOrEmptyAreSkipped)
{
    GifBuilder gif(4, 4, {RED, GREEN, BLUE, WHITE});
    gif.Frame(3, 0, 2, 1, 2, Uncompressed({0, 0}, 2));                       // one column too far right
    gif.Frame(0, 0, 0, 0, 2, Uncompressed({}, 2), false, {BLACK, BLACK});  // empty, with a local table
    gif.Frame(0, 2, 1, 2, 2, Uncompressed({2, 3}, 2));
    ASSERT_TRUE(Load(gif.End()).ok);
    ASSERT_EQ(reader.imageCount, 1);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{BLUE, WHITE}));

    // Only an empty frame: the load succeeds with no image.
    GifBuilder empty(4, 4, {RED, GREEN});
    empty.Frame(0, 0, 0, 3, 2, Uncompressed({}, 2));
    const Shown shown = Load(empty.End());
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
    EXPECT_EQ(reader.imageCount, 0);
}

TEST_F(GifReaderTest, CommentsGoToTheLog)
{
    GifBuilder gif(1, 1, {RED, GREEN});
    gif.Comment("made by hand").Frame(0, 0, 1, 1, 2, Uncompressed({1}, 2));
    ASSERT_TRUE(Load(gif.End()).ok);
    EXPECT_NE(std::string(reader.InfoText()).find("\r\nComments: made by hand"), std::string::npos);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{GREEN}));
}

TEST_F(GifReaderTest, EarlyEndsLoadWithTheRestInTheBackground)
{
    GifBuilder gif(4, 1, {RED, GREEN, BLUE, WHITE});
    gif.Frame(0, 0, 4, 1, 2, Uncompressed({1, 2, 3, 3}, 2));
    Bytes full = gif.bytes;  // no trailer: loads all the same
    ASSERT_TRUE(Load(full).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{GREEN, BLUE, WHITE, WHITE}));

    // Cut in the code stream: the pixels decoded so far stand, the rest
    // takes the colour behind transparent pixels.
    Bytes cut(full.begin(), full.begin() + static_cast<long>(full.size() - 3));
    const Shown shown = Load(cut);
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{GREEN, BLUE, GREY, GREY}));
    {
        harness::SettingScope<uint8_t> white(&GlobalSettings::backgroundKey, 15);
        ASSERT_TRUE(Load(cut).ok);
        EXPECT_EQ(Pixels(), (std::vector<RgbColor>{GREEN, BLUE, WHITE, WHITE}));
    }

    // An end code before the last pixel, then a second frame that still reads.
    GifBuilder early(2, 1, {RED, GREEN, BLUE, WHITE});
    early.Frame(0, 0, 2, 1, 2, {{4, 3}, {2, 3}, {5, 3}});
    early.Frame(0, 0, 2, 1, 2, Uncompressed({3, 3}, 2));
    ASSERT_TRUE(Load(early.End()).ok);
    ASSERT_EQ(reader.imageCount, 2);
    EXPECT_EQ(Pixels(0), (std::vector<RgbColor>{BLUE, GREY}));
    EXPECT_EQ(Pixels(1), (std::vector<RgbColor>{WHITE, WHITE}));
}

TEST_F(GifReaderTest, MinimumCodeSizes)
{
    // 11 is the largest: indices of 256 or more show black.
    GifBuilder wide(3, 1, {RED, GREEN});
    wide.Frame(0, 0, 3, 1, 11, Uncompressed({1, 300, 0}, 11));
    ASSERT_TRUE(Load(wide.End()).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{GREEN, BLACK, RED}));

    // Size 0: one-bit codes at first; loads without harm.
    GifBuilder tiny(2, 1, {RED, GREEN});
    tiny.Frame(0, 0, 2, 1, 0, {{1, 1}, {0, 1}, {0, 2}, {2, 2}});
    EXPECT_TRUE(Load(tiny.End()).ok);

    // 12 and above are bad data: the load fails without a message and the
    // frame stays.
    for (int size : {12, 255}) {
        GifBuilder bad(2, 1, {RED, GREEN});
        bad.Frame(0, 0, 2, 1, size, {{0, 12}, {0, 12}});
        const Shown shown = Load(bad.End());
        EXPECT_FALSE(shown.ok) << size;
        EXPECT_EQ(shown.messages, "") << size;
        EXPECT_EQ(reader.imageCount, 1) << size;
        EXPECT_EQ(reader.buffer, nullptr);
    }
}

TEST_F(GifReaderTest, HostileCodeStreams)
{
    // Clear, 0, then 7 above the next free code 6: entry 7 is made linking
    // to itself, and using it is bad data.
    GifBuilder self(4, 4, {RED, GREEN, BLUE, WHITE});
    self.Frame(0, 0, 4, 4, 2, {{4, 3}, {0, 3}, {7, 3}, {0, 3}, {7, 4}, {5, 4}});
    Shown shown = Load(self.End());
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "");

    // Codes far above the next free code, over and over: it decodes something
    // and ends (a hang is the test runner's timeout).
    Codes above = {{4, 3}, {1, 3}};
    for (int i = 0; i < 200; ++i)
        above.push_back({7, 3});
    GifBuilder high(16, 16, {RED, GREEN, BLUE, WHITE});
    high.Frame(0, 0, 16, 16, 2, above);
    shown = Load(high.End());
    EXPECT_EQ(shown.messages, "");

    // Long chains through 12-bit codes never overflow the output stack.
    Codes chain = {{256, 9}, {0, 9}};
    int width = 9;
    for (int next = 258; next < 4096 + 50; ++next) {
        chain.push_back({next < 4096 ? next : 4095, width});
        if (next + 1 >= (1 << width) && width < 12)
            ++width;
    }
    GifBuilder deep(200, 200, {RED, GREEN});
    deep.Frame(0, 0, 200, 200, 8, chain);
    shown = Load(deep.End());
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
}

TEST_F(GifReaderTest, BrokenFilesAreRefused)
{
    struct Case {
        const char* label;
        Bytes bytes;
        const char* message;
    };
    GifBuilder good(2, 1, {RED, GREEN, BLUE, WHITE});
    good.Frame(0, 0, 2, 1, 2, Uncompressed({0, 1}, 2));
    const Bytes full = good.End();
    Bytes notGif = full;
    notGif[0] = 'X';
    Bytes huge = GifBuilder(65535, 65535, {RED, GREEN}).Frame(0, 0, 65535, 65535, 2, Uncompressed({0}, 2)).End();
    const Case cases[] = {
        {"five bytes", Bytes(full.begin(), full.begin() + 5), ""},
        {"not GIF", notGif, "File is not a valid GIF file!\n"},
        {"GIF90a", GifBuilder(2, 1, {RED}, "90a").End(), "Bad GIF version!\n"},
        {"cut in the screen", Bytes(full.begin(), full.begin() + 9), "Unexpected end of file!\n"},
        {"cut in the colour table", Bytes(full.begin(), full.begin() + 18), "Unexpected end of file!\n"},
        {"cut in a frame header", Bytes(full.begin(), full.begin() + 30), "Unexpected end of file!\n"},
        {"65535x65535 frame", huge, "Not enough memory for parsing!\n"},
    };
    for (const Case& c : cases) {
        const Shown shown = Load(c.bytes);
        EXPECT_FALSE(shown.ok) << c.label;
        EXPECT_EQ(shown.messages, c.message) << c.label;
        EXPECT_EQ(reader.imageCount, 0) << c.label;
        EXPECT_EQ(reader.buffer, nullptr) << c.label;
    }
    EXPECT_EQ(reader.throwOnError, 0);

    // A comment whose terminator is missing runs into the frame and the end.
    Bytes unterminated = GifBuilder(2, 1, {RED, GREEN}).bytes;
    unterminated.insert(unterminated.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 30});
    const Shown shown = Load(unterminated);
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(reader.imageCount, 0);
}

TEST(GifReaderAnimation, FramesOfImageMagickAnimation)
{
    harness::Sandbox box;
    ASSERT_EQ(box.Shell("convert-im6.q16 -size 10x8 xc:red \\( -size 6x4 xc:blue \\) \\( -size 3x3 xc:lime \\) "
                        "-loop 0 an.gif && cp an.gif skip.gif && printf '\\5' | dd of=skip.gif bs=1 seek=76 "
                        "conv=notrunc 2>/dev/null"),
              0);
    GifReader reader;
    ASSERT_TRUE(Capture([&] { return reader.Load(box.Path("an.gif").string()); }).ok);
    ASSERT_EQ(reader.imageCount, 3);
    const int sizes[3][2] = {{10, 8}, {6, 4}, {3, 3}};
    const RgbColor colors[3] = {RED, BLUE, GREEN};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.images[i].width, sizes[i][0]);
        EXPECT_EQ(reader.images[i].height, sizes[i][1]);
        for (size_t p = 0; p < reader.images[i].PixelCount(); ++p)
            ASSERT_EQ(reader.images[i].GetPixel(p), colors[i]) << i;
    }

    // Frame 1 moved to left 5 no longer fits the 10-pixel screen.
    ASSERT_TRUE(Capture([&] { return reader.Load(box.Path("skip.gif").string()); }).ok);
    ASSERT_EQ(reader.imageCount, 2);
    EXPECT_EQ(reader.images[0].width, 10);
    EXPECT_EQ(reader.images[1].width, 3);
    EXPECT_EQ(reader.images[1].GetPixel(0), GREEN);
}

}  // namespace
