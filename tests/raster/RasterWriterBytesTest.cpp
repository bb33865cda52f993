// The row-at-a-time writers against the pixel-at-a-time code they replaced,
// kept here as the reference: PCX, TIFF, the PostScript and EPS image data
// and the PDF hex stream stay byte for byte the same on photo-like and
// few-colour images, odd widths, one row, 1-bit images and markup, in every
// colour mode.
#include "platform/ReplacingFile.h"
#include "raster/MarkupLayer.h"
#include "raster/PcxWriter.h"
#include "raster/PdfImageWriter.h"
#include "raster/RasterWriter.h"
#include "raster/TiffBridge.h"
#include "raster/TiffWriter.h"
#include "shell/LzwEncoder.h"
#include "shell/OutputFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"

namespace {

using namespace rastertest;

class RasterWriterBytesTest : public harness::CommandLineModeTest {};

// ---- The reference: the writers as they converted pixel by pixel. ----

void ReferenceEncodePcxLine(const uint8_t* line, size_t n, std::vector<uint8_t>& out)
{
    // Each pass takes the longest run starting at i, up to 63, because the count shares its byte
    // with the two top marker bits. A hundred equal bytes v become FF v E5 v, that is runs of 63
    // and 37.
    size_t i = 0;
    while (i < n) {
        const uint8_t value = line[i];
        size_t run = 1;
        while (run < 63 && i + run < n && line[i + run] == value)
            ++run;
        // Even a single byte gets a count (C1 v), so a value of C0 or more cannot be mistaken for
        // one. A line without repeats therefore doubles in length.
        out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(value);
        i += run;
    }
}

void ReferenceWritePcx(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int w = image.width;
    const int h = image.height;
    // Rounds the line up to an even number of bytes: width 13 gives 14, and width 64 stays 64.
    const int bytesPerLine = (w + 1) & ~1;
    const size_t lineBytes = static_cast<size_t>(bytesPerLine);
    // Holds one row as three planes end to end, red, green and blue, and is reused for the next
    // row.
    std::vector<uint8_t> planes(3 * lineBytes);
    std::vector<uint8_t> coded;
    BinaryOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        uint8_t header[128] = {};
        header[0] = 10;
        header[1] = 5;
        header[2] = 1;
        header[3] = 8;
        auto put16 = [&](int offset, unsigned value) {
            header[offset] = static_cast<uint8_t>(value);
            header[offset + 1] = static_cast<uint8_t>(value >> 8);
        };
        // The header stores the last column and row, not the size: a 4001 x 3 image writes 4000
        // and 2.
        put16(8, static_cast<unsigned>(w - 1));
        put16(10, static_cast<unsigned>(h - 1));
        put16(12, 72);
        put16(14, 72);
        header[65] = 3;
        put16(66, static_cast<unsigned>(bytesPerLine));
        put16(68, 1);
        file.PutBytes(header, sizeof header);
        uint8_t* red = planes.data();
        uint8_t* green = red + lineBytes;
        uint8_t* blue = green + lineBytes;
        for (int y = 0; y < h; ++y) {
            const size_t first = static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) {
                const RgbColor c = WriterPixel(image, first + static_cast<size_t>(x), mode);
                red[x] = c.red;
                green[x] = c.green;
                blue[x] = c.blue;
            }
            // An odd width leaves one pad byte per plane. Repeating the last pixel lets the pad
            // join that pixel's run unless the run is already at 63; a zero there could start
            // another run and change the file. The width must be at least 1.
            if (bytesPerLine > w) {
                red[w] = red[w - 1];
                green[w] = green[w - 1];
                blue[w] = blue[w - 1];
            }
            // The planes are coded one by one, so a run cannot cross from red into green even
            // where the bytes match.
            coded.clear();
            ReferenceEncodePcxLine(red, lineBytes, coded);
            ReferenceEncodePcxLine(green, lineBytes, coded);
            ReferenceEncodePcxLine(blue, lineBytes, coded);
            file.PutBytes(coded.data(), coded.size());
        }
    });
}

// Closes the handle on each way out of the block, including a failed ASSERT, which returns from
// the function.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// One scanline at a time through libtiff, as the strips used to be filled.
// The test binary links libtiff itself, so these calls reach the copy the
// bridge loads.
void ReferenceWriteTiff(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int w = image.width;
    const int h = image.height;
    ReplacingFile file;
    ASSERT_EQ(file.Open(path, WriteOrder::Patched), ReplacingOpen::Opened);
    // Declared outside the block so that it outlives the TIFF handle and its failed flag can still
    // be read after the close.
    TiffBridge bridge;
    {
        std::unique_ptr<TIFF, TiffCloser> tif(TiffBridgeOpenFile(file.Get(), path, "wb", bridge));
        ASSERT_TRUE(tif);
        TIFF* t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        std::vector<uint8_t> row(3 * static_cast<size_t>(w) + 8, 0);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 1));
        for (int y = 0; y < h; ++y) {
            const size_t first = static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) {
                const RgbColor c = WriterPixel(image, first + static_cast<size_t>(x), mode);
                row[3 * static_cast<size_t>(x)] = c.red;
                row[3 * static_cast<size_t>(x) + 1] = c.green;
                row[3 * static_cast<size_t>(x) + 2] = c.blue;
            }
            ASSERT_GE(TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0), 0);
        }
    }
    // Checked only after the handle is closed, since TIFFClose still writes buffered data and the
    // directory. Committing earlier would put an incomplete file in place.
    ASSERT_FALSE(bridge.failed);
    ASSERT_TRUE(file.Commit());
}

// The PostScript image data: rows from the last one up, then LZW and ASCII85.
std::string ReferencePostScriptData(const RasterImage& image, ColorMode mode)
{
    // Three bytes a pixel for the whole image, gathered before encoding because EncodeLzw takes
    // the data as one block.
    std::vector<uint8_t> data;
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const RgbColor c = WriterPixel(image, static_cast<size_t>(y) * image.width + x, mode);
            data.insert(data.end(), {c.red, c.green, c.blue});
        }
    const std::string path = TempPath("reference.lzw");
    TextOutputFile file;
    // EXPECT rather than ASSERT, as ASSERT can only be used in a function returning void. The
    // encoder writes to a file, so the text is read back from there.
    EXPECT_TRUE(WriteOutputFile(file, [&] {
        file.Open(path);
        EncodeLzw(file, data.size(), data.data());
    }));
    return ReadFile(path);
}

// The PDF image stream: each row in hex, CR LF after it.
std::string ReferencePdfStream(const RasterImage& image, ColorMode mode)
{
    std::string out;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const RgbColor c = WriterPixel(image, static_cast<size_t>(y) * image.width + x, mode);
            // Six digits and the terminating null take 7 of the 8 bytes. The colour 200, 30, 30
            // becomes C81E1E, and a row of w pixels takes 6w + 2 bytes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.red, c.green, c.blue);
            out += hex;
        }
        out += "\r\n";
    }
    return out;
}

// ---- The images. ----

struct Sample {
    const char* name;
    RasterImage image;
};

// A smooth field with noise in its low bits: few runs, most of them one byte.
RasterImage Photo(int width, int height)
{
    // A fixed seed makes the noise the same in each run, so a failure can be repeated.
    uint32_t state = 12345;
    return MakeRgbImage(width, height, [&](int x, int y) {
        state = state * 1664525 + 1013904223;
        // The top three bits give noise from 0 to 7.
        const int noise = static_cast<int>(state >> 29);
        // The casts wrap modulo 256 on purpose of the arithmetic's range: row 40 with no noise
        // gives green 280 - 256 = 24, and a blue of -3 becomes 253.
        return RgbColor{static_cast<uint8_t>(x * 255 / std::max(width, 1) + noise),
                        static_cast<uint8_t>(y * 7 + noise), static_cast<uint8_t>((x + y) / 3 - noise)};
    });
}

// Three colours in stripes of 1 to 300 pixels: runs past 63 and 128 bytes.
RasterImage FewColours(int width, int height)
{
    // The index grows with the square of x, so columns 0 to 17 of row 0 are black and 18 to 24
    // white. Around x = 450 it steps by about three a column, which leaves columns 433 to 467 in
    // one colour. Each further row moves on by one colour.
    static const RgbColor colours[] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 30}};
    return MakeRgbImage(width, height, [](int x, int y) { return colours[((x * x) / 300 + y) % 3]; });
}

// Two colours in runs of 1 to 4 pixels, with runs of up to 300 and stretches
// of noise between: short runs inside literals, literals filling up to their
// longest, runs past 128 bytes.
RasterImage MixedRuns(int width, int height, uint32_t seed)
{
    uint32_t state = seed;
    // Advances the state and returns its upper 16 bits, as the low bits of such a generator repeat
    // after short periods.
    auto next = [&] { return state = state * 1103515245 + 12345, state >> 16; };
    int left = 0;
    int kind = 0;
    RgbColor colour{};
    return MakeRgbImage(width, height, [&](int, int) {
        if (left == 0) {
            // Of the eight kinds, 0 is a run of 1 to 300 pixels, 1 to 5 are runs of 1 to 4, and 6
            // and 7 are noise for 1 to 90. The count carries over row ends, so a stretch may
            // continue on the next row.
            kind = static_cast<int>(next() % 8);
            left = kind == 0 ? 1 + static_cast<int>(next() % 300) : kind < 6 ? 1 + static_cast<int>(next() % 4)
                                                                              : 1 + static_cast<int>(next() % 90);
            // Both colours have red and green 9, so those PCX planes run on across a colour change
            // while blue breaks.
            colour = next() % 2 ? RgbColor{9, 9, 9} : RgbColor{9, 9, 200};
        }
        --left;
        // A braced list is evaluated left to right, which fixes the order of the three draws.
        if (kind >= 6)
            return RgbColor{static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next())};
        return colour;
    });
}

// The stride is one byte longer than the width needs: 13 pixels take 2 bytes but the stride is 3.
// Code that derived the stride from the width would read wrong rows. The pattern fills the spare
// bits and bytes too, so reading them as pixels would show.
RasterImage OneBit(int width, int height)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    image.bitStride = (width + 7) / 8 + 1;
    image.bits = std::make_unique<uint8_t[]>(static_cast<size_t>(image.bitStride) * height);
    for (int i = 0; i < image.bitStride * height; ++i)
        image.bits[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
    return image;
}

// Marks each fifth pixel with its index modulo 7: pixels 0, 5, 10 and 15 get 0, 5, 3 and 1. The
// rest hold NO_MARKUP, so marked and plain pixels mix within a row.
RasterImage WithMarkup(RasterImage image)
{
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    for (size_t i = 0; i < image.PixelCount(); ++i)
        image.markup[i] = i % 5 == 0 ? static_cast<uint8_t>(i % 7) : NO_MARKUP;
    return image;
}

// Fifteen images, built anew on each call. They include rows of a single pixel, an image of a
// single row, and odd widths that need the PCX pad byte.
std::vector<Sample> Samples()
{
    std::vector<Sample> samples;
    samples.push_back({"photo 4001x3", Photo(4001, 3)});
    samples.push_back({"photo 64x48", Photo(64, 48)});
    samples.push_back({"photo 1x7", Photo(1, 7)});
    samples.push_back({"photo 3x5", Photo(3, 5)});
    samples.push_back({"photo 4x4", Photo(4, 4)});
    samples.push_back({"photo one row", Photo(257, 1)});
    samples.push_back({"few colours 4001x2", FewColours(4001, 2)});
    samples.push_back({"few colours 300x9", FewColours(300, 9)});
    for (uint32_t seed = 1; seed <= 4; ++seed)
        samples.push_back({"mixed runs", MixedRuns(997, 40, seed)});
    samples.push_back({"1-bit 13x5", OneBit(13, 5)});
    samples.push_back({"markup 37x6", WithMarkup(Photo(37, 6))});
    samples.push_back({"markup few colours 5x4", WithMarkup(FewColours(5, 4))});
    return samples;
}

constexpr ColorMode MODES[] = {COLOR_MODE_COLOR, COLOR_MODE_GREY, COLOR_MODE_MONOCHROME};

// The two paths are the same on each turn, so each write replaces the file before it. Contents are
// compared inside EXPECT_TRUE so that a mismatch does not print whole binary files.
TEST_F(RasterWriterBytesTest, PcxAndTiffFilesAsBefore)
{
    for (const Sample& sample : Samples()) {
        for (const ColorMode mode : MODES) {
            SCOPED_TRACE(std::string(sample.name) + ", mode " + std::to_string(mode));
            const std::string reference = TempPath("reference");
            const std::string ours = TempPath("ours");

            ReferenceWritePcx(sample.image, reference, mode);
            EXPECT_EQ(Write(WritePcx, sample.image, ours, mode), "");
            EXPECT_TRUE(ReadFile(ours) == ReadFile(reference)) << "PCX";

            ReferenceWriteTiff(sample.image, reference, mode);
            EXPECT_EQ(Write(WriteTiff, sample.image, ours, mode), "");
            EXPECT_TRUE(ReadFile(ours) == ReadFile(reference)) << "TIFF";
        }
    }
}

TEST_F(RasterWriterBytesTest, PostScriptEpsAndPdfImageDataAsBefore)
{
    const std::string end = "~>\r\nshowpage\r\n";
    const std::string head = "/DataSource currentfile /ASCII85Decode filter /LZWDecode filter\r\n>>\r\nimage\r\n";
    for (const Sample& sample : Samples()) {
        for (const ColorMode mode : MODES) {
            SCOPED_TRACE(std::string(sample.name) + ", mode " + std::to_string(mode));
            // Worked out once per mode and used for both writers, which must embed the same image
            // data.
            const std::string data = ReferencePostScriptData(sample.image, mode);
            for (const RasterWriter writer : {WritePostScript, WriteEps}) {
                const std::string path = TempPath("ours.ps");
                EXPECT_EQ(Write(writer, sample.image, path, mode), "");
                const std::string text = ReadFile(path);
                const size_t at = text.find(head);
                ASSERT_NE(at, std::string::npos);
                // Compares everything from the header to the end of the file, so extra bytes after
                // showpage fail too.
                EXPECT_TRUE(text.substr(at + head.size()) == data + end);
            }

            const std::string path = TempPath("ours.pdf");
            EXPECT_EQ(Write(WritePdf, sample.image, path, mode), "");
            const std::string text = ReadFile(path);
            const std::string open = "/Length 6 0 R\r\n>>\r\nstream\r\n";
            const size_t from = text.find(open);
            // The hex rows hold only digits, A to F and line ends, so this word cannot turn up
            // inside them. If the opening text was not found, the search starts at npos and also
            // returns npos, which the checks below catch.
            const size_t to = text.find("endstream", from);
            ASSERT_NE(from, std::string::npos);
            ASSERT_NE(to, std::string::npos);
            // The span includes the last row's CR LF, so endstream has to follow it directly.
            EXPECT_TRUE(text.substr(from + open.size(), to - from - open.size()) ==
                        ReferencePdfStream(sample.image, mode));
        }
    }
}

}  // namespace
