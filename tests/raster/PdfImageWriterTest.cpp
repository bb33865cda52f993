// The PDF, PostScript and EPS image writers: the PDF objects and their
// cross-reference over CR LF line ends, the colour modes, the page texts, the
// ASCII85 groups, and the LZW codes judged by ghostscript's LZWDecode at
// every width boundary and table reset.
#include "raster/PdfImageWriter.h"
#include "raster/MarkupLayer.h"
#include "shell/Ascii85.h"
#include "shell/ErrorReport.h"
#include "shell/LzwEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

class PdfImageWriterTest : public harness::CommandLineModeTest {};

// The text a function writes through a TextOutputFile.
template <typename Body>
std::string TextOf(const std::string& name, Body&& body)
{
    const std::string path = TempPath(name);
    TextOutputFile file;
    file.Open(path);
    body(file);
    file.Close();
    return ReadFile(path);
}

TEST_F(PdfImageWriterTest, TwoByOnePdfAndItsCrossReference)
{
    const RasterImage image = MakeRgbImage(2, 1, [](int x, int) {
        return x == 0 ? RgbColor{200, 100, 50} : RgbColor{0, 255, 0};
    });
    struct Case {
        ColorMode mode;
        const char* stream;  // both pixels are among the last 16: green is even
    };
    const Case cases[] = {
        {COLOR_MODE_COLOR, "C8643200FE00"},
        {COLOR_MODE_GREY, "7C7C7C959495"},
        {COLOR_MODE_MONOCHROME, "000000FFFEFF"},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("two" + std::to_string(c.mode) + ".pdf");
        EXPECT_EQ(Write(WritePdf, image, path, c.mode), "");
        const std::string pdf = ReadFile(path);
        EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.0\r\n");
        EXPECT_NE(pdf.find("/MediaBox [0 0 2 1]\r\n"), std::string::npos);
        // One line of twelve hexadecimal digits, no end-of-data marker, and a length of 14.
        EXPECT_NE(pdf.find(">>\r\nstream\r\n" + std::string(c.stream) + "\r\nendstream\r\n"), std::string::npos)
            << c.mode;
        EXPECT_NE(pdf.find("\r\n6 0 obj\r\n14\r\nendobj\r\n"), std::string::npos);
        EXPECT_NE(pdf.find("stream\r\n2 0 0 1 0 0 cm\r\n/Bitmap Do\r\nendstream"), std::string::npos);
        EXPECT_NE(pdf.find("8 0 obj\r\n28\r\nendobj"), std::string::npos);
        EXPECT_NE(pdf.find("10 0 obj\r\n<<\r\n/Creator (Vantoric V3.20)\r\n>>\r\nendobj\r\n\r\nxref\r\n"),
                  std::string::npos);

        // Every entry of the cross-reference is 20 bytes and points at its object.
        const size_t xref = pdf.rfind("xref\r\n0 11\r\n");
        ASSERT_NE(xref, std::string::npos);
        EXPECT_EQ(pdf.substr(xref + 12, 20), "0000000000 65535 f\r\n");
        for (int object = 1; object <= 10; ++object) {
            const std::string entry = pdf.substr(xref + 12 + 20 * static_cast<size_t>(object), 20);
            ASSERT_EQ(entry.substr(10), " 00000 n\r\n") << object;
            const size_t offset = std::strtoul(entry.substr(0, 10).c_str(), nullptr, 10);
            const std::string head = std::to_string(object) + " 0 obj\r\n";
            EXPECT_EQ(pdf.substr(offset, head.size()), head) << object;
        }
        const std::string tail = "trailer\r\n<<\r\n/Size 11\r\n/Root 1 0 R\r\n/Info 10 0 R\r\n>>\r\nstartxref\r\n" +
                                 std::to_string(xref) + "\r\n%%EOF";
        EXPECT_EQ(pdf.substr(xref + 12 + 20 * 11), tail);
    }
}

TEST_F(PdfImageWriterTest, PostScriptLinesAndAnImageOfNoPixels)
{
    const RasterImage empty;
    const std::string path = TempPath("empty.ps");
    EXPECT_EQ(Write(WritePostScript, empty, path), "");
    const std::string text = ReadFile(path);
    const std::vector<std::string> lines = CrLfLines(text);
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 PSF-2.0");
    EXPECT_EQ(lines[1], "%%Creator:\t  Vantoric V3.20");
    EXPECT_EQ(lines[2], "%%EndComments");
    EXPECT_EQ(lines[5], "/DwgX 0 def");
    EXPECT_EQ(lines[6], "/DwgY 0 def");
    EXPECT_EQ(lines[26], "<<");
    EXPECT_EQ(lines[28], "    /Width 0");
    EXPECT_EQ(lines[29], "    /Height 0");
    EXPECT_EQ(lines[33], "    /DataSource currentfile /ASCII85Decode filter /LZWDecode filter");
    // No data at all: the end marker follows "image" at once.
    EXPECT_EQ(text.substr(text.size() - 21), "image\r\n~>\r\nshowpage\r\n");

    const RasterImage image = MakeRgbImage(100, 50, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 7}; });
    EXPECT_EQ(Write(WritePostScript, image, path), "");
    const std::vector<std::string> full = CrLfLines(ReadFile(path));
    ASSERT_EQ(full.size(), 38u);
    EXPECT_EQ(full[5], "/DwgX 100 def");
    EXPECT_EQ(full[6], "/DwgY 50 def");
    EXPECT_EQ(full[35], "image");
    EXPECT_EQ(full[36].substr(full[36].size() - 2), "~>");
    EXPECT_EQ(full[36].find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(full[37], "showpage");
}

TEST_F(PdfImageWriterTest, EpsHeadAndBoundingBox)
{
    const RasterImage image = MakeRgbImage(100, 50, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 7}; });
    const std::string path = TempPath("box.eps");
    EXPECT_EQ(Write(WriteEps, image, path), "");
    const std::vector<std::string> lines = CrLfLines(ReadFile(path));
    ASSERT_EQ(lines.size(), 18u);
    const std::vector<std::string> head = {
        "%!PS-Adobe-2.0 EPSF-2.0", "%%Creator:\t  Vantoric V3.20", "%%BoundingBox:  0 0 100 50",
        "%%EndComments",           "gsave",                        "/DeviceRGB setcolorspace",
        "<<",                      "    /ImageType 1",             "    /Width 100",
        "    /Height 50",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), head);
    EXPECT_EQ(lines[15], "image");
    EXPECT_EQ(lines[17], "showpage");
}

TEST_F(PdfImageWriterTest, Ascii85Groups)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0x80, 0x10, 0x60, 0x20}, "J.Q*2"},
        // Zero groups become "z"; a last partial group of zeros never does.
        {{0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0}, "z!<N?+z!!!"},
        {{1, 2, 3, 4, 5}, "!<N?+\"T"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf("a85", [&](TextOutputFile& f) { WriteAscii85(f, c.bytes.size(), c.bytes.data()); }),
                  c.text);
}

TEST_F(PdfImageWriterTest, LzwOfOneByte)
{
    // Codes 256, 65, 257 with 9 bits each: 80 10 60 20 once packed.
    const uint8_t a = 65;
    EXPECT_EQ(TextOf("one", [&](TextOutputFile& f) { EncodeLzw(f, 1, &a); }), "J.Q*2");
    EXPECT_EQ(TextOf("none", [&](TextOutputFile& f) { EncodeLzw(f, 0, &a); }), "");

    // The packer: blocks of 56 bytes, the end code pads the last byte.
    const std::string packed = TextOf("packer", [](TextOutputFile& f) {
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
        out.push_back(Byte(next));
        current = next;
    }
    return out;
}

std::vector<uint8_t> Noise(size_t n, unsigned alphabet, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = Byte(static_cast<int>((seed >> 16) % alphabet));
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
            out.push_back(Byte(static_cast<int>(value >> (24 - 8 * k))));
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

TEST_F(PdfImageWriterTest, LzwDecodesThroughGhostscriptAtEveryBoundary)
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
        const std::string text = ReadFile(path);
        const size_t start = text.find("loop\r\n") + 6;
        const size_t end = text.find("~>");
        std::string strict;
        std::string why;
        EXPECT_TRUE(StrictLzwDecode(Ascii85Decode(text.substr(start, end - start)), strict, why))
            << c.label << ": " << why;
        EXPECT_TRUE(strict == original) << c.label;
    }
}

TEST_F(PdfImageWriterTest, ColourModesOnThePage)
{
    // 20 pixels: the first four before the signature pixels.
    RasterImage image = MakeRgbImage(5, 4, [](int x, int y) {
        return x + y == 0 ? RgbColor{200, 100, 50} : RgbColor{127, 127, 127};
    });
    harness::Sandbox box;
    struct Case {
        ColorMode mode;
        RgbColor first;
        RgbColor other;
    };
    const Case cases[] = {
        {COLOR_MODE_COLOR, {200, 100, 50}, {127, 127, 127}},
        {COLOR_MODE_GREY, {124, 124, 124}, {126, 126, 126}},
        {COLOR_MODE_MONOCHROME, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(WriteEps, image, box.Path("m.eps").string(), c.mode), "");
        int status = -1;
        const std::string ppm = box.ShellOutput(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=- m.eps", &status);
        ASSERT_EQ(status, 0);
        ASSERT_GT(ppm.size(), 60u);
        const std::string pixels = ppm.substr(ppm.size() - 60);
        EXPECT_EQ(static_cast<uint8_t>(pixels[0]), c.first.red) << c.mode;
        EXPECT_EQ(static_cast<uint8_t>(pixels[1]), c.first.green) << c.mode;
        EXPECT_EQ(static_cast<uint8_t>(pixels[2]), c.first.blue) << c.mode;
        EXPECT_EQ(static_cast<uint8_t>(pixels[3]), c.other.red) << c.mode;
        EXPECT_EQ(static_cast<uint8_t>(pixels[4]), c.other.green) << c.mode;
        EXPECT_EQ(static_cast<uint8_t>(pixels[5]), c.other.blue) << c.mode;
        // The last pixel carries a cleared signature bit.
        EXPECT_EQ(static_cast<uint8_t>(pixels[58]), c.other.green & 0xFE) << c.mode;
    }
}

TEST_F(PdfImageWriterTest, OutputFailuresAreShown)
{
    const RasterImage image = MakeRgbImage(97, 61, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 9}; });
    const RasterWriterFunction writers[] = {WritePdf, WritePostScript, WriteEps};
    harness::Sandbox box;
    for (RasterWriterFunction writer : writers) {
        const std::string missing = TempPath("no/such/o.out");
        EXPECT_EQ(Write(writer, image, missing), "Can't open " + missing + "!\n");
        EXPECT_FALSE(std::filesystem::exists(missing));
        const std::string folder = box.Dir().string();
        EXPECT_EQ(Write(writer, image, folder), "Can't open " + folder + "!\n");
        EXPECT_EQ(Write(writer, image, "/dev/full"), "Can't write to /dev/full!\n");
        EXPECT_TRUE(ErrorWasShown());
        ResetErrorShown();
    }
}

}  // namespace
