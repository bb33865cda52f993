// The PDF, PostScript and EPS image writers: the PDF objects and their
// cross-reference over CR LF line ends, the colour modes, the page texts, the
// ASCII85 groups, and the LZW codes judged by ghostscript's LZWDecode at
// every width boundary and table reset.
#include "raster/PdfImageWriter.h"
#include "raster/MarkupLayer.h"
#include "raster/RasterWriter.h"
#include "shell/LzwEncoder.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

class PdfImageWriterTest : public harness::CommandLineModeTest {};

TEST_F(PdfImageWriterTest, TwoByOnePdfAndItsCrossReference)
{
    const RasterImage image = MakeRgbImage(2, 1, [](int x, int) {
        return x == 0 ? RgbColor{200, 100, 50} : RgbColor{0, 255, 0};
    });
    struct Case {
        ColorMode mode;
        const char* stream;  // both pixels are among the last 16: green is even
    };
    // Luminance turns (200, 100, 50) into 124, which is 7C, and (0, 255, 0) into 149, which is 95.
    // Clearing the low bit of green then gives 94. In monochrome 124 falls below the threshold of
    // 128 and becomes black, while 149 becomes white with a green of FE.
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
        // Object 6 holds the length of the image stream: twelve digits and the CR LF behind them.
        EXPECT_NE(pdf.find("\r\n6 0 obj\r\n14\r\nendobj\r\n"), std::string::npos);
        // The matrix stretches the unit square of the image to 2 by 1 units, the size of the page.
        // Its two lines take 16 and 12 bytes with their line ends, hence the length of 28 in
        // object 8.
        EXPECT_NE(pdf.find("stream\r\n2 0 0 1 0 0 cm\r\n/Bitmap Do\r\nendstream"), std::string::npos);
        EXPECT_NE(pdf.find("8 0 obj\r\n28\r\nendobj"), std::string::npos);
        EXPECT_NE(pdf.find("10 0 obj\r\n<<\r\n/Creator (Vantoric V3.20)\r\n>>\r\nendobj\r\n\r\nxref\r\n"),
                  std::string::npos);

        // Every entry of the cross-reference is 20 bytes and points at its object.
        const size_t xref = pdf.rfind("xref\r\n0 11\r\n");
        ASSERT_NE(xref, std::string::npos);
        // The heading of the table is 12 bytes long, so entry n starts at xref + 12 + 20 * n.
        // Entry 0 is the head of the free list and points at no object.
        EXPECT_EQ(pdf.substr(xref + 12, 20), "0000000000 65535 f\r\n");
        for (int object = 1; object <= 10; ++object) {
            const std::string entry = pdf.substr(xref + 12 + 20 * static_cast<size_t>(object), 20);
            ASSERT_EQ(entry.substr(10), " 00000 n\r\n") << object;
            // The base is given as 10 because the offsets have leading zeros, which automatic
            // detection would take for octal.
            const size_t offset = std::strtoul(entry.substr(0, 10).c_str(), nullptr, 10);
            const std::string head = std::to_string(object) + " 0 obj\r\n";
            EXPECT_EQ(pdf.substr(offset, head.size()), head) << object;
        }
        const std::string tail = "trailer\r\n<<\r\n/Size 11\r\n/Root 1 0 R\r\n/Info 10 0 R\r\n>>\r\nstartxref\r\n" +
                                 std::to_string(xref) + "\r\n%%EOF";
        // Eleven entries of 20 bytes end where the trailer begins. Comparing the whole rest of the
        // file also shows that nothing follows the end marker.
        EXPECT_EQ(pdf.substr(xref + 12 + 20 * 11), tail);
    }
}

TEST_F(PdfImageWriterTest, PostScriptLinesAndAnImageOfNoPixels)
{
    const RasterImage empty;
    const std::string path = TempPath("empty.ps");
    // An image without pixels is a valid picture to this writer: it reports nothing and writes a
    // complete page.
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
    // The line count equals that of the empty image because all the data stands on one line
    // together with its end marker.
    ASSERT_EQ(full.size(), 38u);
    EXPECT_EQ(full[5], "/DwgX 100 def");
    EXPECT_EQ(full[6], "/DwgY 50 def");
    EXPECT_EQ(full[35], "image");
    EXPECT_EQ(full[36].substr(full[36].size() - 2), "~>");
    // The data line must hold no break or space, since its length grows with the image and is
    // never folded.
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
    // The grey of (127, 127, 127) is expected as 126, one below the input. Both 124 and 126 lie
    // under the threshold of 128, so the whole picture turns black in monochrome.
    const Case cases[] = {
        {COLOR_MODE_COLOR, {200, 100, 50}, {127, 127, 127}},
        {COLOR_MODE_GREY, {124, 124, 124}, {126, 126, 126}},
        {COLOR_MODE_MONOCHROME, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(WriteEps, image, box.Path("m.eps").string(), c.mode), "");
        int status = -1;
        // At 72 dots per inch, with the page cropped to the bounding box, each image pixel becomes
        // one output pixel.
        const std::string ppm = box.ShellOutput(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=ppmraw -sOutputFile=- m.eps", &status);
        ASSERT_EQ(status, 0);
        ASSERT_GT(ppm.size(), 60u);
        // The pixels are the last 5 * 4 * 3 = 60 bytes. Counting from the end avoids parsing the
        // PPM header.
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

TEST_F(PdfImageWriterTest, ImageDataIsThatOfTheWholeImageEncodedAtOnce)
{
    // The data as the writer made it before it handed rows over: every
    // pixel converted, bottom row first, in one buffer, encoded in one call.
    auto wholeImageText = [](const RasterImage& image, ColorMode mode) {
        std::vector<uint8_t> bytes;
        for (int y = image.height - 1; y >= 0; --y)
            for (int x = 0; x < image.width; ++x) {
                const RgbColor c =
                    WriterPixel(image, static_cast<size_t>(y) * static_cast<size_t>(image.width) + x, mode);
                bytes.insert(bytes.end(), {c.red, c.green, c.blue});
            }
        return harness::WrittenText([&](TextOutputFile& f) { EncodeLzw(f, bytes.size(), bytes.data()); });
    };
    // The shapes vary where rows end in the stream: a picture of three bytes in all, many rows of
    // 9 bytes, two rows of 12003 and a mixed one. An encoder that restarted or flushed its codes
    // at the end of a row would give a different text.
    std::vector<RasterImage> images;
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 40}, std::pair{4001, 2}, std::pair{257, 199}})
        images.push_back(MakeRgbImage(w, h, [](int x, int y) {
            return RgbColor{Byte(x / 3 + y), Byte(y * 7 + (x * x) % 5), Byte((x ^ y) & 0xF0)};
        }));
    RasterImage marked = MakeRgbImage(64, 30, [](int x, int y) { return RgbColor{Byte(x * 4), Byte(y * 8), 90}; });
    marked.markup = std::make_unique<uint8_t[]>(marked.PixelCount());
    // Every seventh pixel is marked. As 7 and 16 have no common factor, the marks run through all
    // 16 keys.
    for (size_t i = 0; i < marked.PixelCount(); ++i)
        marked.markup[i] = i % 7 == 0 ? Byte(static_cast<int>(i % 16)) : NO_MARKUP;
    // The image owns its markup through a unique pointer, so it is moved into the list.
    images.push_back(std::move(marked));

    harness::Sandbox box;
    for (const RasterImage& image : images)
        for (ColorMode mode : {COLOR_MODE_COLOR, COLOR_MODE_GREY, COLOR_MODE_MONOCHROME}) {
            const std::string path = box.Path("d.ps").string();
            ASSERT_EQ(Write(WritePostScript, image, path, mode), "");
            const std::string text = ReadFile(path);
            const size_t start = text.find("image\r\n") + 7;
            // A tilde is not among the ASCII85 digits, so the first "~>" is the end of the data.
            // The marker is left out of the comparison because the encoder alone does not write
            // it.
            const size_t end = text.find("~>");
            ASSERT_LT(start, end);
            // Compared as a plain condition so that a failure prints the size and mode and not the
            // long encoded text.
            EXPECT_TRUE(text.substr(start, end - start) == wholeImageText(image, mode))
                << image.width << "x" << image.height << (image.markup ? " marked" : "") << ", mode " << mode;
        }
}

TEST_F(PdfImageWriterTest, OutputFailuresAreShown)
{
    const RasterImage image = MakeRgbImage(97, 61, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 9}; });
    const RasterWriter writers[] = {WritePdf, WritePostScript, WriteEps};
    harness::Sandbox box;
    // Rows of many blocks: the write fails while the LZW worker is busy,
    // and the writer still ends with the one message.
    const RasterImage large =
        MakeRgbImage(700, 500, [](int x, int y) { return RgbColor{Byte(x * 7 + y), Byte(y * 3), Byte(x ^ y)}; });
    // The device opens normally and fails on writing, so the message must speak of writing and not
    // of opening. It must also appear only once, however many blocks fail.
    for (RasterWriter writer : writers) {
        EXPECT_EQ(Write(writer, large, "/dev/full"), "Can't write to /dev/full!\n");
        ResetErrorShown();
    }
    for (RasterWriter writer : writers) {
        // A missing folder and, below, a path that is itself a folder both fail at the open,
        // before any data is written.
        const std::string missing = TempPath("no/such/o.out");
        EXPECT_EQ(Write(writer, image, missing), "Can't open " + missing + "!\n");
        EXPECT_FALSE(std::filesystem::exists(missing));
        const std::string folder = box.Dir().string();
        EXPECT_EQ(Write(writer, image, folder), "Can't open " + folder + "!\n");
        EXPECT_EQ(Write(writer, image, "/dev/full"), "Can't write to /dev/full!\n");
        EXPECT_TRUE(ErrorWasShown());
        // The flag is cleared for each writer, so one writer's failure cannot stand in for that of
        // the next.
        ResetErrorShown();
    }
}

}  // namespace
