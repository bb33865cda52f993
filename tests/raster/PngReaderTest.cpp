// The PNG reader on files made by ImageMagick, netpbm and our fixture
// generator: alpha and tRNS composited over the background colour at 8 and
// 16 bits, grey, palettes, interlacing, a gamma that changes nothing, and
// broken files; pngcheck and ImageMagick judge the inputs.
#include "raster/PngReader.h"
#include "raster/RowReducer.h"
#include "platform/ZafEvents.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/Reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/RasterPixels.h"

namespace {

using namespace rastertest;

class PngReaderTest : public ReaderFixtureSuite<PngReaderTest, PngReader> {
protected:
    static void SetUpTestSuite()
    {
        const std::string fixture = harness::ToolPath("readerfixture");
        const std::string script =
            "set -e\n"
            "C=convert-im6.q16\n"
            "$C -size 97x61 gradient:navy-gold -swirl 90 -depth 8 base.png\n"
            "printf '\\377\\377\\377\\0\\377\\377\\377\\200\\12\\24\\36\\100\\0\\0\\0\\377' > a.rgba\n"
            "$C -size 4x1 -depth 8 rgba:a.rgba PNG32:a.png\n"
            "$C -size 4x1 -depth 8 rgba:a.rgba -depth 16 PNG64:a16.png\n"
            "printf '\\377\\377\\377\\0\\377\\377\\377\\200\\100\\100\\100\\100\\0\\0\\0\\377' > ga.rgba\n"
            "$C -size 4x1 -depth 8 rgba:ga.rgba -define png:color-type=4 ga.png\n"
            "$C -size 4x1 xc:yellow -fill red -draw 'point 1,0' -transparent yellow PNG8:t.png\n"
            "$C base.png -interlace PNG PNG24:i.png\n"
            "$C base.png PNG24:p.png\n"
            "$C base.png -depth 8 ppm:- | pnmtopng -gamma 0.45455 > gm.png\n"
            "$C base.png -colors 2 -depth 8 ppm:- | pnmtopng > c2.png\n"
            "$C base.png -colorspace gray -depth 16 g16.png\n"
            "head -c 7 p.png > seven.png\n"
            "head -c 200 i.png > cut.png\n" +
            fixture + " png-size 1000000 1000000 huge.png\n" + fixture + " png-depth 3 depth3.png\n" +
            fixture + " png-size 1 1 one.png\n"
            // The first IDAT data byte of p.png flipped; the gAMA value of gm.png changed.
            "cp p.png flip.png\n"
            "o=$(grep -abo IDAT p.png | head -1 | cut -d: -f1)\n"
            "printf '\\252' | dd of=flip.png bs=1 seek=$((o + 4)) conv=notrunc 2>/dev/null\n"
            "cp gm.png gcrc.png\n"
            "o=$(grep -abo gAMA gm.png | head -1 | cut -d: -f1)\n"
            "printf '\\1' | dd of=gcrc.png bs=1 seek=$((o + 4)) conv=notrunc 2>/dev/null\n"
            // Noise, so that the files span many windows of the 64 KiB the
            // reader holds; cut in the header, mid-data and before IEND.
            "$C -seed 7 -size 400x300 xc: +noise Random -depth 8 PNG24:big.png\n"
            "$C big.png -interlace PNG PNG24:bigi.png\n"
            "$C big.png -depth 16 PNG48:big16.png\n"
            "$C big.png -colors 200 PNG8:bigp.png\n"
            "s=$(stat -c %s big.png)\n"
            "head -c 30 big.png > cut-head.png\n"
            "head -c $((s / 2)) big.png > cut-mid.png\n"
            "head -c $((s - 12)) big.png > cut-end.png\n"
            // Text chunks longer than the window after the header: the first
            // starts in the first window and ends past it, the second starts
            // past it, so libpng asks for each whole in one read. Three more
            // put the window's edges between libpng's reads: a CRC ends on the
            // first and the second, the next chunk's header starts there; a
            // chunk's data ends on the third, its CRC starts there. And the
            // image data of big.png split anew: into many small IDAT chunks,
            // and into chunks shorter and longer than the window.
            "python3 - <<'PY'\n"
            "import random, struct, zlib\n"
            "png = open('p.png', 'rb').read()\n"
            "def chunk(kind, data):\n"
            "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
            "text = chunk(b'tEXt', b'Comment\\0' + b'x' * 70000) + chunk(b'tEXt', b'Comment\\0' + b'y' * 140000)\n"
            "open('text.png', 'wb').write(png[:33] + text + png[33:])\n"
            "def comment(n):\n"
            "    return chunk(b'tEXt', b'Comment\\0' + b'e' * (n - 8))\n"
            "edges = comment(65536 - 33 - 12) + comment(65536 - 12) + comment(65536 - 8)\n"
            "assert 33 + len(edges) == 3 * 65536 + 4\n"
            "open('text-edges.png', 'wb').write(png[:33] + edges + png[33:])\n"
            "big = open('big.png', 'rb').read()\n"
            "at, before, data = 8, b'', b''\n"
            "while at < len(big):\n"
            "    n = struct.unpack('>I', big[at:at + 4])[0]\n"
            "    kind = big[at + 4:at + 8]\n"
            "    if kind == b'IDAT':\n"
            "        data += big[at + 8:at + 8 + n]\n"
            "    elif kind != b'IEND':\n"
            "        before += big[at:at + 12 + n]\n"
            "    at += 12 + n\n"
            "def split(name, sizes):\n"
            "    out, i = big[:8] + before, 0\n"
            "    for n in sizes:\n"
            "        if i >= len(data):\n"
            "            break\n"
            "        out += chunk(b'IDAT', data[i:i + n])\n"
            "        i += n\n"
            "    open(name, 'wb').write(out + chunk(b'IEND', b''))\n"
            "pick = random.Random(1)\n"
            "split('big-small.png', [pick.randint(1, 300) for _ in range(len(data))])\n"
            "split('big-edges.png', [65535, 1, 65536, 65537, 7, 131072] * 8)\n"
            "PY\n"
            "pngcheck a.png a16.png ga.png t.png i.png gm.png c2.png g16.png huge.png one.png big.png bigi.png "
            "big16.png bigp.png text.png text-edges.png big-small.png big-edges.png > /dev/null\n";
        MakeFixtures(script);
    }

    // ImageMagick's pixels of a file as raw 8-bit RGB.
    static std::string Decode(const std::string& name) { return harness::DecodeRgb(*box_, name); }

    // The high bytes of ImageMagick's 16-bit samples (stored low byte first).
    static std::string HighBytes(const std::string& name)
    {
        return harness::HighBytes(box_->ShellOutput("convert-im6.q16 " + name + " -depth 16 rgb:-"));
    }

    std::vector<RgbColor> Pixels() const { return PixelList(reader.images[0]); }
};

// The percentages a load shows, every one of them: the clock lets each through.
class PercentRecorder : public ZafStatusWindow {
public:
    explicit PercentRecorder(Reader& reader) : reader_(reader)
    {
        reader_.statusWindow = this;
        // Later than any tick a reader has seen, so that every recorder's first text shows.
        SetProgressClock([] {
            static int64_t tick = 0;
            return tick += 1000;
        });
    }
    ~PercentRecorder() override
    {
        SetProgressClock({});
        reader_.statusWindow = nullptr;
    }
    void SetText(const std::string& text) override
    {
        const std::string prefix = "Reading file... ";
        if (text.rfind(prefix, 0) != 0)
            return;
        percents.push_back(std::stoi(text.substr(prefix.size())));
        if (onPercent)
            onPercent(percents.back());
    }
    void Redraw() override {}

    std::vector<int> percents;
    std::function<void(int)> onPercent;

private:
    Reader& reader_;
};

// The file's bytes with one chunk's CRC changed: the first chunk of the type
// that starts at or past offset.
std::string WithBadCrc(const std::string& file, const char* type, size_t offset)
{
    std::string bytes = file;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const size_t length = (static_cast<size_t>(static_cast<uint8_t>(bytes[at])) << 24) |
                              (static_cast<size_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
                              (static_cast<size_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) |
                              static_cast<uint8_t>(bytes[at + 3]);
        if (at >= offset && bytes.compare(at + 4, 4, type) == 0) {
            bytes[at + 8 + length] = static_cast<char>(bytes[at + 8 + length] ^ 0x5A);
            return bytes;
        }
        at += 12 + length;
    }
    return {};
}

TEST_F(PngReaderTest, AlphaIsCompositedOverTheBackground)
{
    struct Case {
        const char* name;
        std::vector<RgbColor> expected;
    };
    const Case cases[] = {
        {"a.png", {{127, 127, 127}, {191, 191, 191}, {98, 100, 103}, {0, 0, 0}}},
        {"a16.png", {{127, 127, 127}, {192, 192, 192}, {98, 100, 103}, {0, 0, 0}}},
        // Grey with alpha lies over the background's luminance, 126.
        {"ga.png", {{126, 126, 126}, {191, 191, 191}, {110, 110, 110}, {0, 0, 0}}},
        // A palette with tRNS.
        {"t.png", {{127, 127, 127}, {255, 0, 0}, {127, 127, 127}, {127, 127, 127}}},
    };
    for (const Case& c : cases) {
        const Shown shown = Load(c.name);
        ASSERT_TRUE(shown.ok) << c.name << shown.messages;
        EXPECT_EQ(shown.messages, "");
        EXPECT_EQ(Pixels(), c.expected) << c.name;
    }

    // Over white, a transparent pixel is white.
    globalSettings.backgroundKey = 15;
    ASSERT_TRUE(Load("a.png").ok);
    EXPECT_EQ(Pixels()[0], RgbColor::White);
    EXPECT_EQ(Pixels()[1], RgbColor::White);
}

TEST_F(PngReaderTest, OpaqueFilesGiveTheirColours)
{
    // Interlaced, a gAMA chunk that changes nothing, a 1-bit palette and
    // 16-bit grey (its high bytes).
    const std::string base = Decode("base.png");
    for (const char* name : {"p.png", "i.png", "gm.png"}) {
        ASSERT_TRUE(Load(name).ok) << name;
        EXPECT_TRUE(RawRgb(reader.images[0]) == base) << name;
    }
    ASSERT_TRUE(Load("c2.png").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("c2.png"));
    ASSERT_TRUE(Load("g16.png").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == HighBytes("g16.png"));
    const std::string info = reader.InfoText();
    EXPECT_NE(info.find("\r\nFormat: PNG\r\nDimensions: 97x61\r\nBit depth:  16"), std::string::npos) << info;
    EXPECT_EQ(reader.buffer, nullptr);
}

TEST_F(PngReaderTest, WarningsGoToTheLogOnly)
{
    // A gAMA chunk whose CRC no longer fits: libpng warns and goes on.
    const Shown shown = Load("gcrc.png");
    ASSERT_TRUE(shown.ok);
    EXPECT_EQ(shown.messages, "");
    EXPECT_EQ(reader.state, READER_WARNING);
    EXPECT_FALSE(ErrorWasShown());
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("base.png"));
}

TEST_F(PngReaderTest, BrokenFilesFail)
{
    // Seven bytes: no signature, no message.
    Shown shown = Load("seven.png");
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "");

    shown = Load("cut.png");
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Unexpected end of file!\n");

    shown = Load("huge.png");
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Not enough memory for parsing!\n");

    // libpng's own texts: one line each.
    for (const char* name : {"flip.png", "depth3.png"}) {
        shown = Load(name);
        EXPECT_FALSE(shown.ok) << name;
        ASSERT_FALSE(shown.messages.empty()) << name;
        EXPECT_EQ(shown.messages.find('\n'), shown.messages.size() - 1) << name << shown.messages;
        EXPECT_EQ(reader.imageCount, 0);
        EXPECT_EQ(reader.buffer, nullptr);
    }

    // The reader is whole after a failure.
    shown = Load("one.png");
    EXPECT_TRUE(shown.ok);
    EXPECT_EQ(Pixels(), std::vector<RgbColor>{RgbColor::Black});
}

TEST_F(PngReaderTest, FilesLargerThanTheWindowAreReadWhole)
{
    // Rows of 8-bit RGB straight into the image, interlaced, 16-bit, the
    // image data in many small chunks and in chunks about the window's size,
    // palette.
    const std::string noise = Decode("big.png");
    for (const char* name : {"big.png", "bigi.png", "big16.png", "big-small.png", "big-edges.png"}) {
        const Shown shown = Load(name);
        ASSERT_TRUE(shown.ok) << name << shown.messages;
        EXPECT_EQ(shown.messages, "") << name;
        EXPECT_TRUE(RawRgb(reader.images[0]) == noise) << name;
        EXPECT_EQ(reader.buffer, nullptr) << name;
    }
    ASSERT_TRUE(Load("bigp.png").ok);
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("bigp.png"));
}

TEST_F(PngReaderTest, ChunksLongerThanTheWindowAreReadWhole)
{
    for (const char* name : {"text.png", "text-edges.png"}) {
        const Shown shown = Load(name);
        ASSERT_TRUE(shown.ok) << name << shown.messages;
        EXPECT_EQ(shown.messages, "") << name;
        EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("p.png")) << name;
    }
    // The second text chunk, wholly past the first window, with its CRC spoiled: an
    // ancillary chunk is dropped with a warning, the pixels stay.
    const std::string bytes = box_->Read("text.png");
    box_->Write("text-crc.png", WithBadCrc(bytes, "tEXt", 70000));
    const Shown spoiled = Load("text-crc.png");
    ASSERT_TRUE(spoiled.ok) << spoiled.messages;
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("p.png"));
    ASSERT_NE(reader.InfoText(), nullptr);
    EXPECT_NE(std::string(reader.InfoText()).find("CRC"), std::string::npos) << reader.InfoText();
}

TEST_F(PngReaderTest, BoundedLoadsOfLargeFilesReduce)
{
    // The block averages of the whole image, and for an interlaced file the
    // first pixel of each block.
    ASSERT_TRUE(Load("big.png").ok);
    const RasterImage whole = std::move(reader.images[0]);
    RasterImage expected;
    RowReducer reducer;
    ASSERT_TRUE(reducer.Start(expected, whole.width, whole.height, 3, false));
    for (int y = 0; y < whole.height; ++y)
        reducer.AddRow(whole.pixels.get() + static_cast<size_t>(y) * whole.width);

    reader.maxSide = 150;
    ASSERT_TRUE(Load("big.png").ok);
    ASSERT_EQ(reader.imageCount, 1);
    EXPECT_EQ(reader.images[0].width, expected.width);
    EXPECT_TRUE(RawRgb(reader.images[0]) == RawRgb(expected));

    ASSERT_TRUE(Load("bigi.png").ok);
    const RasterImage& sampled = reader.images[0];
    ASSERT_EQ(sampled.width, expected.width);
    ASSERT_EQ(sampled.height, expected.height);
    size_t wrong = 0;
    for (int y = 0; y < sampled.height; ++y)
        for (int x = 0; x < sampled.width; ++x)
            wrong += !(sampled.pixels[static_cast<size_t>(y) * sampled.width + x] ==
                       whole.pixels[static_cast<size_t>(3 * y) * whole.width + 3 * x]);
    EXPECT_EQ(wrong, 0u);
}

TEST_F(PngReaderTest, ProgressCountsFileOffsets)
{
    // Past the first window too: the percentages grow to the end of the image data.
    // The reader holds one window of the file however far it has read.
    PercentRecorder recorder(reader);
    int64_t held = 0;
    recorder.onPercent = [&](int) { held = std::max(held, reader.length); };
    ASSERT_TRUE(Load("big.png").ok);
    EXPECT_GT(held, 0);
    EXPECT_LE(held, 65536);
    ASSERT_GE(recorder.percents.size(), 3u);
    EXPECT_EQ(recorder.percents.front(), 0);
    for (size_t i = 1; i < recorder.percents.size(); ++i)
        EXPECT_GT(recorder.percents[i], recorder.percents[i - 1]);
    EXPECT_EQ(recorder.percents.back(), 99);
}

TEST_F(PngReaderTest, TheOpenedFileIsReadWhenItsPathIsReplaced)
{
    // Once the load has begun, another file takes the path: the rest comes
    // from the file that was opened.
    const std::string path = box_->Path("swap.png").string();
    std::filesystem::copy_file(box_->Path("big.png"), path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(box_->Path("bigi.png"), box_->Path("other.png"),
                               std::filesystem::copy_options::overwrite_existing);
    PercentRecorder recorder(reader);
    bool replaced = false;
    recorder.onPercent = [&](int percent) {
        if (percent > 0 && !replaced)
            replaced = std::rename(box_->Path("other.png").c_str(), path.c_str()) == 0;
    };
    const Shown shown = Capture([&] { return reader.Load(path); });
    EXPECT_TRUE(replaced);
    ASSERT_TRUE(shown.ok) << shown.messages;
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("big.png"));
}

TEST_F(PngReaderTest, AFileCutWhileItIsReadFails)
{
    // Past the first window the bytes come from the file: one cut in place during
    // the load fails it with the read error alone.
    const std::string path = box_->Path("shrink.png").string();
    std::filesystem::copy_file(box_->Path("big.png"), path, std::filesystem::copy_options::overwrite_existing);
    PercentRecorder recorder(reader);
    recorder.onPercent = [&](int percent) {
        if (percent > 0 && std::filesystem::file_size(path) > 1000)
            std::filesystem::resize_file(path, 1000);
    };
    const Shown shown = Capture([&] { return reader.Load(path); });
    EXPECT_FALSE(shown.ok);
    EXPECT_EQ(shown.messages, "Error reading file " + path + "\n");
    EXPECT_EQ(reader.imageCount, 0);
    EXPECT_EQ(reader.buffer, nullptr);
}

TEST_F(PngReaderTest, DamageBeyondTheFirstWindowFails)
{
    struct Case {
        const char* name;
        const char* messages;
    };
    const std::string big = ReadFile(box_->Path("big.png").string());
    box_->Write("crc-late.png", WithBadCrc(big, "IDAT", 100000));
    box_->Write("crc-ihdr.png", WithBadCrc(big, "IHDR", 0));
    const Case cases[] = {
        {"cut-head.png", "Unexpected end of file!\n"},
        {"cut-mid.png", "Unexpected end of file!\n"},
        {"crc-late.png", "IDAT: CRC error\n"},
        {"crc-ihdr.png", "IHDR: CRC error\n"},
    };
    for (const Case& c : cases) {
        const Shown shown = Load(c.name);
        EXPECT_FALSE(shown.ok) << c.name;
        EXPECT_EQ(shown.messages, c.messages) << c.name;
        EXPECT_EQ(reader.imageCount, 0) << c.name;
        EXPECT_EQ(reader.buffer, nullptr) << c.name;
    }
    // The image data end before IEND: the image stands, as libpng never reads it.
    const Shown shown = Load("cut-end.png");
    EXPECT_TRUE(shown.ok) << shown.messages;
    EXPECT_EQ(shown.messages, "");
    EXPECT_TRUE(RawRgb(reader.images[0]) == Decode("big.png"));
}

}  // namespace
