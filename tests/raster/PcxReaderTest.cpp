// The PCX reader on files built byte by byte: every supported kind of
// pixels, the run that carries over into the next line, the palettes, and
// refused, cut and hostile headers. Where netpbm reads the same file,
// pcxtoppm judges the pixels.
#include "raster/PcxReader.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

// The defaults describe an image of one pixel with 8 bits in one plane. The maxima are inclusive,
// so a width is xMax - xMin + 1 and an xMax of 2 means three pixels.
struct PcxHeader {
    uint8_t manufacturer = 10;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bitsPerPixel = 8;
    int xMin = 0;
    int yMin = 0;
    int xMax = 0;
    int yMax = 0;
    std::vector<RgbColor> colors;  // the header's 16
    uint8_t planes = 1;
    int bytesPerLine = 1;
};

// Lays out a file as header, pixel data and optional palette. The data is copied as given, so a
// test must supply it already run-length encoded. Nothing is validated, which is what lets tests
// build broken files.
Bytes BuildPcx(const PcxHeader& h, const Bytes& data, const std::vector<RgbColor>& palette256 = {},
               uint8_t marker = 12)
{
    Bytes out = {h.manufacturer, h.version, h.encoding, h.bitsPerPixel};
    Put16(out, static_cast<unsigned>(h.xMin));
    Put16(out, static_cast<unsigned>(h.yMin));
    Put16(out, static_cast<unsigned>(h.xMax));
    Put16(out, static_cast<unsigned>(h.yMax));
    Put16(out, 72);
    Put16(out, 72);
    // All 16 entries are written, 48 bytes from offset 16, so that the fields behind them stay in
    // place. Colours the test did not give are zero.
    for (int i = 0; i < 16; ++i) {
        const RgbColor c = i < static_cast<int>(h.colors.size()) ? h.colors[static_cast<size_t>(i)] : RgbColor{};
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    out.push_back(0);
    out.push_back(h.planes);
    Put16(out, static_cast<unsigned>(h.bytesPerLine));
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, 0);
    // The fields end at byte 74, and the rest of the 128-byte header is zero.
    out.resize(128, 0);
    out.insert(out.end(), data.begin(), data.end());
    // The palette is a marker byte and 768 colour bytes at the very end of the file. An empty list
    // leaves out both.
    if (!palette256.empty()) {
        out.push_back(marker);
        for (int i = 0; i < 256; ++i) {
            const RgbColor c = i < static_cast<int>(palette256.size()) ? palette256[static_cast<size_t>(i)] : RgbColor{};
            out.insert(out.end(), {c.red, c.green, c.blue});
        }
    }
    return out;
}

// Gives every index a colour of its own, so a wrong index shows up in the comparison. Entry 200,
// for example, is (200, 55, 100).
std::vector<RgbColor> Ramp()
{
    std::vector<RgbColor> colors;
    for (int i = 0; i < 256; ++i)
        colors.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
    return colors;
}

// Sixteen distinct header colours: entry 5 is (80, 5, 175) and entry 15 is (240, 15, 15).
std::vector<RgbColor> Sixteen()
{
    std::vector<RgbColor> colors;
    for (int i = 0; i < 16; ++i)
        colors.push_back({static_cast<uint8_t>(16 * i), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - 16 * i)});
    return colors;
}

class PcxReaderTest : public harness::CommandLineModeTest {
protected:
    // Writes the bytes to a file and loads it. The path is kept so that Netpbm() can decode the
    // same file. The reader is a member, so repeated loads within a test also check that a new
    // load replaces the results of the one before.
    Shown Load(const Bytes& bytes)
    {
        path_ = TempFile("in.pcx", bytes);
        return Capture([&] { return reader.Load(path_); });
    }

    // Needs a load that produced an image, as it reads the first one without a check.
    std::vector<RgbColor> Pixels() const { return PixelList(reader.images[0]); }

    // pcxtoppm's pixels of the last file loaded.
    std::string Netpbm() const
    {
        harness::Sandbox box;
        int status = -1;
        // The second program drops the PPM header and forces 8 bits a channel, which gives plain
        // RGB bytes to compare with RawRgb.
        const std::string ppm = box.ShellOutput("pcxtoppm '" + path_ + "' 2>/dev/null | convert-im6.q16 ppm:- "
                                                "-depth 8 rgb:-",
                                                &status);
        EXPECT_EQ(status, 0);
        return ppm;
    }

    PcxReader reader;
    std::string path_;
};

TEST_F(PcxReaderTest, EveryKindOfPixels)
{
    const std::vector<RgbColor> ramp = Ramp();
    const std::vector<RgbColor> sixteen = Sixteen();
    struct Case {
        const char* label;
        PcxHeader header;
        Bytes data;
        std::vector<RgbColor> expected;
    };
    PcxHeader eight;
    eight.xMax = 2;
    eight.yMax = 1;
    eight.bytesPerLine = 4;  // one padding byte a line
    // Each row holds all its red bytes, then the green, then the blue. The first row 10 20 30, 40
    // 50 60, 70 80 90 therefore starts with the pixel (10, 40, 70).
    PcxHeader rgb = eight;
    rgb.planes = 3;
    rgb.bytesPerLine = 3;
    // Three pixels of 4 bits fill one and a half bytes. The high half comes first, so 0x1F 0xA0
    // gives 1, 15 and 10, and the last half byte is padding.
    PcxHeader packed;
    packed.bitsPerPixel = 4;
    packed.xMax = 2;
    packed.bytesPerLine = 2;
    packed.colors = sixteen;
    PcxHeader planar = packed;
    planar.bitsPerPixel = 1;
    planar.planes = 4;
    planar.bytesPerLine = 1;
    // Ten pixels take two bytes and leave six bits unused. The header colours are all zero here,
    // and the pixels are then expected in black and white.
    PcxHeader mono;
    mono.bitsPerPixel = 1;
    mono.xMax = 9;
    mono.bytesPerLine = 2;
    // With colours in the header, a 0 bit takes the first and a 1 bit the second.
    PcxHeader twoColors = mono;
    twoColors.colors = {{185, 156, 34}, {64, 54, 94}};
    // A byte with both top bits set is a run count in its low six bits: 0xC2 200 means two bytes
    // of 200. Since 200 has those bits set itself, it could not stand in the data without a count
    // before it.
    const Case cases[] = {
        {"8 bits", eight, {1, 2, 3, 0, 0xC2, 200, 7, 0}, {ramp[1], ramp[2], ramp[3], ramp[200], ramp[200], ramp[7]}},
        {"24 bits", rgb, {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {{10, 40, 70}, {20, 50, 80}, {30, 60, 90}, {1, 4, 7}, {2, 5, 8}, {3, 6, 9}}},
        {"packed 4 bits", packed, {0x1F, 0xA0}, {sixteen[1], sixteen[15], sixteen[10]}},
        // Plane k gives bit k: pixel 0 = 1 + 4 = 5, pixel 1 = 2 + 8 = 10, pixel 2 = 15.
        {"planar 4 bits", planar, {0xA0, 0x60, 0xA0, 0x60}, {sixteen[5], sixteen[10], sixteen[15]}},
        {"1 bit", mono, {0xA5, 0x80}, {RgbColor::White, RgbColor::Black, RgbColor::White, RgbColor::Black,
                                       RgbColor::Black, RgbColor::White, RgbColor::Black, RgbColor::White,
                                       RgbColor::White, RgbColor::Black}},
        {"1 bit, header colours", twoColors, {0xA5, 0x80},
         {{64, 54, 94}, {185, 156, 34}, {64, 54, 94}, {185, 156, 34}, {185, 156, 34}, {64, 54, 94},
          {185, 156, 34}, {64, 54, 94}, {64, 54, 94}, {185, 156, 34}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only 8-bit data in a single plane takes its colours from the palette at the end of the
        // file, so only that case gets one.
        const Shown shown = Load(BuildPcx(c.header, c.data, c.header.bitsPerPixel == 8 && c.header.planes == 1
                                                                ? ramp
                                                                : std::vector<RgbColor>{}));
        ASSERT_TRUE(shown.ok) << shown.messages;
        EXPECT_EQ(shown.messages, "");
        ASSERT_EQ(reader.imageCount, 1);
        EXPECT_EQ(Pixels(), c.expected);
        EXPECT_TRUE(RawRgb(reader.images[0]) == Netpbm());
    }
    // This describes the last file loaded, so the 10x1 case of 1 bit has to stay at the end of the
    // table.
    EXPECT_NE(std::string(reader.InfoText())
                  .find("\r\nFormat: PCX (ZSoft PC Paintbrush)\r\nDimensions: 10x1\r\nColor depth: 1 bits"),
              std::string::npos);
}

TEST_F(PcxReaderTest, RunCarriesOverIntoTheNextLine)
{
    // Width 5: the first line ends with 0xC5 0x07 with 3 bytes to go; the
    // next line starts with the run's last two bytes.
    PcxHeader h;
    h.xMax = 4;
    h.yMax = 1;
    h.bytesPerLine = 5;
    const std::vector<RgbColor> ramp = Ramp();
    // 0xC5 7 is a run of five. The first line takes 1, 2 and three of the sevens. The second takes
    // the other two and then 3, 4 and 5.
    ASSERT_TRUE(Load(BuildPcx(h, {1, 2, 0xC5, 7, 3, 4, 5}, ramp)).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{ramp[1], ramp[2], ramp[7], ramp[7], ramp[7], ramp[7], ramp[7],
                                               ramp[3], ramp[4], ramp[5]}));
    // The carried run also crosses the planes of a 24-bit line.
    PcxHeader rgb = h;
    rgb.planes = 3;
    rgb.xMax = 1;
    rgb.yMax = 0;
    rgb.bytesPerLine = 2;
    // The line needs six bytes, two for each plane. The run fills red, green and the first blue,
    // and the single 4 is the second blue.
    ASSERT_TRUE(Load(BuildPcx(rgb, {0xC5, 9, 4})).ok);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{9, 9, 9}, {9, 9, 4}}));
}

TEST_F(PcxReaderTest, RefusedHeaders)
{
    PcxHeader good;
    good.xMax = 1;
    const Bytes data = {1, 2};
    struct Case {
        const char* label;
        PcxHeader header;
        const char* message;
    };
    // Returns a changed copy of the header and leaves the shared one as it was, so no case
    // inherits the change of another.
    auto with = [&](auto change) {
        PcxHeader h = good;
        change(h);
        return h;
    };
    // The table separates two refusals: a depth of 3 bits is illegal, whereas 2 bits in one plane
    // or 8 bits in two planes are reported as unsupported. The last case asks for more than four
    // billion pixels and has to end in a message about memory.
    const Case cases[] = {
        {"manufacturer 11", with([](PcxHeader& h) { h.manufacturer = 11; }), ILLEGAL},
        {"version 1", with([](PcxHeader& h) { h.version = 1; }), ILLEGAL},
        {"encoding 0", with([](PcxHeader& h) { h.encoding = 0; }), ILLEGAL},
        {"3 bits", with([](PcxHeader& h) { h.bitsPerPixel = 3; }), ILLEGAL},
        {"2 bits, 1 plane", with([](PcxHeader& h) { h.bitsPerPixel = 2; }), UNSUPPORTED},
        {"8 bits, 2 planes", with([](PcxHeader& h) { h.planes = 2; }), UNSUPPORTED},
        {"x max below x min", with([](PcxHeader& h) { h.xMin = 5; h.xMax = 4; }), ILLEGAL},
        {"y max below y min", with([](PcxHeader& h) { h.yMin = 1; }), ILLEGAL},
        {"65535x65535", with([](PcxHeader& h) { h.xMax = 65534; h.yMax = 65534; }), NO_MEMORY},
    };
    for (const Case& c : cases) {
        const Shown shown = Load(BuildPcx(c.header, data, Ramp()));
        EXPECT_FALSE(shown.ok) << c.label;
        EXPECT_EQ(shown.messages, c.message) << c.label;
        // A refused file must leave neither an image nor a buffer in the reader, which has served
        // the earlier cases too.
        EXPECT_EQ(reader.imageCount, 0) << c.label;
        EXPECT_EQ(reader.buffer, nullptr) << c.label;
    }

    // 127 bytes, and an 8-bit palette marker other than 12.
    Bytes shortFile = BuildPcx(good, {});
    // BuildPcx never returns fewer than 128 bytes, so the file is cut one byte short of a full
    // header.
    shortFile.resize(127);
    Shown shown = Load(shortFile);
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, ILLEGAL);
    // The file is long enough for a palette here, so the marker alone causes the refusal.
    shown = Load(BuildPcx(good, data, Ramp(), 11));
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, ILLEGAL);
    // Without a palette the file is too short for one.
    shown = Load(BuildPcx(good, data));
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, ILLEGAL);
}

TEST_F(PcxReaderTest, CutAndOddLineLengths)
{
    // Cut in the pixel data: both messages, and the rows read so far stand.
    PcxHeader h;
    h.planes = 3;
    h.xMax = 1;
    h.yMax = 2;
    h.bytesPerLine = 2;
    // A row needs six bytes. Eight bytes fill the first row as (1, 3, 5) and (2, 4, 6) but only a
    // third of the second, which is not stored, so that row and the last one stay zero.
    const Shown cut = Load(BuildPcx(h, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.messages, std::string(END_OF_FILE) + ILLEGAL);
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{{1, 3, 5}, {2, 4, 6}, {}, {}, {}, {}}));

    // No bytes per line: nothing is read, the image is black.
    PcxHeader none = h;
    // A row of zero bytes needs no input, so the empty data does not count as a cut file and no
    // message appears.
    none.bytesPerLine = 0;
    Shown shown = Load(BuildPcx(none, {}));
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
    EXPECT_EQ(Pixels(), std::vector<RgbColor>(6, RgbColor{}));

    // Fewer bytes per line than the width needs: the missing pixels are black.
    PcxHeader narrow = h;
    // With a single plane of 8 bits the pixels are palette indices. The two the line does not
    // supply count as index 0, which this palette shows as (0, 255, 0).
    narrow.planes = 1;
    narrow.yMax = 0;
    narrow.xMax = 3;
    narrow.bytesPerLine = 2;
    shown = Load(BuildPcx(narrow, {9, 10}, Ramp()));
    EXPECT_TRUE(shown.ok);
    const std::vector<RgbColor> ramp = Ramp();
    EXPECT_EQ(Pixels(), (std::vector<RgbColor>{ramp[9], ramp[10], ramp[0], ramp[0]}));

    // 65535 bytes per line in a small file: cut in the first line, which
    // leaves the image black.
    PcxHeader wide = h;
    // Three planes of 65535 bytes make a row of 196605 bytes, far more than the 100 in the file.
    wide.bytesPerLine = 65535;
    shown = Load(BuildPcx(wide, Bytes(100, 0x11)));
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, std::string(END_OF_FILE) + ILLEGAL);
    EXPECT_EQ(Pixels(), std::vector<RgbColor>(6, RgbColor{}));
}

}  // namespace
