#include "raster/PdfImageWriter.h"

#include "raster/RasterSize.h"
#include "raster/RasterWriter.h"
#include "shell/ErrorReport.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr const char* kCreator = "Vantoric V3.20";

// LZW as PostScript's LZWDecode reads it.
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kMinWidth = 9;
constexpr int kMaxWidth = 12;
constexpr int kFirstLimit = 511;
// A fixed open-addressed table: at most 4096 codes live in it, so it never fills.
constexpr int kHashSlots = 9001;
// Clearing after this many input bytes keeps the table fresh on large images.
constexpr uint64_t kBytesBetweenClears = 256000;

int Extent(int n)
{
    return n > 0 ? n : 0;
}

std::string Decimal(int64_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, n);
    return text;
}

// The bytes of the image as written: converted, carrying the markup, red,
// green, blue, rows from the last one up (the identity image matrix puts the
// first row of data at the bottom). Null when memory runs out.
std::unique_ptr<uint8_t[]> BottomUpRgb(const RasterImage& image, ColorMode mode, size_t& n)
{
    const int w = Extent(image.width);
    const int h = Extent(image.height);
    n = 0;
    std::unique_ptr<uint8_t[]> data = AllocatePixels<uint8_t>(w, h, 3);
    if (!data)
        return nullptr;
    uint8_t* out = data.get();
    for (int y = h - 1; y >= 0; --y) {
        const size_t first = static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const RgbColor c = WriterPixel(image, first + static_cast<size_t>(x), mode);
            *out++ = c.red;
            *out++ = c.green;
            *out++ = c.blue;
        }
    }
    n = 3 * static_cast<size_t>(w) * static_cast<size_t>(h);
    return data;
}

// The image dictionary, the image and its data, then "showpage": the end
// that PostScript and EPS share. The partial file stays when memory runs out.
void WriteImagePart(TextOutputFile& file, const RasterImage& image, ColorMode mode)
{
    const int w = Extent(image.width);
    const int h = Extent(image.height);
    file.PutString("<<\n"
                   "    /ImageType 1\n"
                   "    /Width " + Decimal(w) + "\n"
                   "    /Height " + Decimal(h) + "\n"
                   "    /BitsPerComponent 8\n"
                   "    /Decode [0 1 0 1 0 1]\n"
                   "    /ImageMatrix [1 0 0 1 0 0]\n"
                   "    /DataSource currentfile /ASCII85Decode filter /LZWDecode filter\n"
                   ">>\n"
                   "image\n");
    size_t n = 0;
    const std::unique_ptr<uint8_t[]> data = BottomUpRgb(image, mode, n);
    if (!data) {
        ShowError("Not enough memory!");
        return;
    }
    EncodeLzw(file, n, data.get());
    file.PutString("~>\nshowpage\n");
}

void PutHeadLines(TextOutputFile& file, const char* firstLine, const RasterImage& image, bool boundingBox)
{
    file.PutString(firstLine);
    file.PutString("\n%%Creator:\t  ");
    file.PutString(kCreator);
    file.PutString("\n");
    if (boundingBox)
        file.PutString("%%BoundingBox:  0 0 " + Decimal(Extent(image.width)) + " " + Decimal(Extent(image.height)) +
                       "\n");
    file.PutString("%%EndComments\n"
                   "gsave\n"
                   "/DeviceRGB setcolorspace\n");
}

void PutOffset(TextOutputFile& file, int64_t offset)
{
    char text[32];
    std::snprintf(text, sizeof text, "%010" PRId64 " 00000 n\n", offset);
    file.PutString(text);
}

}  // namespace

void WriteAscii85(TextOutputFile& file, size_t n, const uint8_t* bytes)
{
    std::string text;
    text.reserve(n / 4 * 5 + 5);
    auto encode = [&](uint32_t v, size_t chars) {
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        text.append(digits, chars);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint32_t v = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                           (uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
        if (v == 0)
            text += 'z';
        else
            encode(v, 5);
    }
    if (i < n) {
        // A last group of 1 to 3 bytes: padded with zeros, never "z".
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < n ? bytes[i + k] : 0u);
        encode(v, n - i + 1);
    }
    file.PutString(text);
}

void LzwBitPacker::PutByte(uint8_t byte)
{
    block_[used_++] = byte;
    if (used_ == kBlockSize) {
        WriteAscii85(file_, kBlockSize, block_);
        used_ = 0;
    }
}

void LzwBitPacker::Pack(int code, int width)
{
    if (code < 0) {
        used_ = 0;
        bits_ = 0;
        bitCount_ = 0;
        return;
    }
    bits_ = (bits_ << width) | (static_cast<uint32_t>(code) & ((1u << width) - 1));
    bitCount_ += width;
    while (bitCount_ >= 8) {
        bitCount_ -= 8;
        PutByte(static_cast<uint8_t>(bits_ >> bitCount_));
    }
    bits_ &= (1u << bitCount_) - 1;
    if (code == kEndCode) {
        if (bitCount_ > 0)
            PutByte(static_cast<uint8_t>(bits_ << (8 - bitCount_)));
        if (used_ > 0)
            WriteAscii85(file_, used_, block_);
        used_ = 0;
        bits_ = 0;
        bitCount_ = 0;
    }
}

void EncodeLzw(TextOutputFile& file, size_t n, const uint8_t* bytes)
{
    if (n == 0)
        return;
    LzwBitPacker packer(file);
    packer.Pack(-1, 0);

    std::array<int32_t, kHashSlots> keys;
    std::array<int16_t, kHashSlots> codes;
    int next = 0;
    int width = 0;
    int limit = 0;
    uint64_t sinceClear = 0;
    auto reset = [&] {
        keys.fill(-1);
        next = kFirstFreeCode;
        width = kMinWidth;
        limit = kFirstLimit;
        sinceClear = 0;
    };
    reset();

    packer.Pack(kClearCode, width);
    int w = bytes[0];
    for (size_t i = 1; i < n; ++i) {
        const int c = bytes[i];
        ++sinceClear;
        const int32_t key = (c << 12) + w;
        int h = w ^ (c << 5);
        if (keys[h] != key && keys[h] != -1) {
            const int step = h == 0 ? 1 : kHashSlots - h;
            do {
                h -= step;
                if (h < 0)
                    h += kHashSlots;
            } while (keys[h] != key && keys[h] != -1);
        }
        if (keys[h] == key) {
            w = codes[h];
            continue;
        }

        // A new string: emit the known prefix and start again from c.
        packer.Pack(w, width);
        w = c;
        if (next == limit) {
            limit = 2 * limit + 1;
            ++width;
        }
        if (width > kMaxWidth) {
            width = kMaxWidth;
            packer.Pack(kClearCode, width);
            reset();
        } else if (sinceClear <= kBytesBetweenClears) {
            keys[h] = key;
            codes[h] = static_cast<int16_t>(next++);
        } else {
            packer.Pack(kClearCode, width);
            reset();
        }
    }
    packer.Pack(w, width);
    // The decoder widens as it adds the entry for the last code.
    packer.Pack(kEndCode, next == limit && width < kMaxWidth ? width + 1 : width);
}

void WritePdf(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int w = Extent(image.width);
    const int h = Extent(image.height);
    const std::string W = Decimal(w);
    const std::string H = Decimal(h);

    TextOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        // Objects 1 to 4 start at 10, 84, 138 and 204 with CR LF line ends.
        file.PutString("%PDF-1.0\n"
                       "1 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n/Outlines 2 0 R\n>>\nendobj\n\n"
                       "2 0 obj\n<<\n/Type /Outlines\n/Count 0\n>>\nendobj\n\n"
                       "3 0 obj\n<<\n/Type /Pages\n/Count 1\n/Kids [4 0 R]\n>>\nendobj\n\n"
                       "4 0 obj\n<<\n/Type /Page\n/Parent 3 0 R\n"
                       "/Resources << /ProcSet 9 0 R /XObject << /Bitmap 5 0 R >> >>\n"
                       "/MediaBox [0 0 " + W + " " + H + "]\n/Contents 7 0 R\n>>\nendobj\n\n");

        int64_t offsets[6];
        offsets[0] = file.Tell();
        file.PutString("5 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width " + W + "\n/Height " + H +
                       "\n/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Filter /ASCIIHexDecode\n/Length 6 0 R\n"
                       ">>\nstream\n");
        const int64_t streamStart = file.Tell();
        std::string row;
        for (int y = 0; y < h; ++y) {
            row.clear();
            const size_t first = static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) {
                const RgbColor c = WriterPixel(image, first + static_cast<size_t>(x), mode);
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.red, c.green, c.blue);
                row.append(hex, 6);
            }
            row += '\n';
            file.PutString(row);
        }
        // No end-of-data marker: readers take the stream's end as the end.
        const int64_t streamLength = file.Tell() - streamStart;
        file.PutString("endstream\nendobj\n\n");

        offsets[1] = file.Tell();
        file.PutString("6 0 obj\n" + Decimal(streamLength) + "\nendobj\n\n");

        offsets[2] = file.Tell();
        file.PutString("7 0 obj\n<< /Length 8 0 R >>\nstream\n");
        const int64_t contentStart = file.Tell();
        file.PutString(W + " 0 0 " + H + " 0 0 cm\n/Bitmap Do\n");
        const int64_t contentLength = file.Tell() - contentStart;
        file.PutString("endstream\nendobj\n\n");

        offsets[3] = file.Tell();
        file.PutString("8 0 obj\n" + Decimal(contentLength) + "\nendobj\n\n");
        offsets[4] = file.Tell();
        file.PutString("9 0 obj\n[\n/PDF\n]\nendobj\n\n");
        offsets[5] = file.Tell();
        file.PutString(std::string("10 0 obj\n<<\n/Creator (") + kCreator + ")\n>>\nendobj\n\n");

        const int64_t xref = file.Tell();
        file.PutString("xref\n0 11\n0000000000 65535 f\n0000000010 00000 n\n0000000084 00000 n\n"
                       "0000000138 00000 n\n0000000204 00000 n\n");
        for (int64_t offset : offsets)
            PutOffset(file, offset);
        file.PutString("trailer\n<<\n/Size 11\n/Root 1 0 R\n/Info 10 0 R\n>>\nstartxref\n" + Decimal(xref) +
                       "\n%%EOF");
    });
}

void WritePostScript(const RasterImage& image, const std::string& path, ColorMode mode)
{
    TextOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        PutHeadLines(file, "%!PS-Adobe-2.0 PSF-2.0", image, false);
        // Measure the printable area, turn the image when that suits the page
        // better, scale it to the largest size that fits, and centre it.
        file.PutString("/DwgX " + Decimal(Extent(image.width)) + " def\n"
                       "/DwgY " + Decimal(Extent(image.height)) + " def\n"
                       "clippath\n"
                       "pathbbox\n"
                       "/Ymax exch def /Xmax exch def /Ymin exch def /Xmin exch def\n"
                       "/DeviceX Xmax Xmin sub def\n"
                       "/DeviceY Ymax Ymin sub def\n"
                       "/Rotate DwgX DwgY gt {DeviceX DeviceY gt {false} {true} ifelse}\n"
                       "{DeviceX DeviceY gt {true} {false} ifelse} ifelse def\n"
                       "/SizeX Rotate {DwgY} {DwgX} ifelse def\n"
                       "/SizeY Rotate {DwgX} {DwgY} ifelse def\n"
                       "/ScaleX DeviceX SizeX div def\n"
                       "/ScaleY DeviceY SizeY div def\n"
                       "/Scale ScaleX ScaleY le {ScaleX} {ScaleY} ifelse def\n"
                       "/OriginX DeviceX SizeX Scale mul sub 2 div\n"
                       "Rotate {-1} {1} ifelse mul\n"
                       "Rotate {DeviceX} {0} ifelse add Xmin add def\n"
                       "/OriginY DeviceY SizeY Scale mul sub 2 div Ymin add def\n"
                       "OriginX OriginY translate\n"
                       "Rotate {90} {0} ifelse rotate\n"
                       "Scale Scale scale\n");
        WriteImagePart(file, image, mode);
    });
}

void WriteEps(const RasterImage& image, const std::string& path, ColorMode mode)
{
    TextOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        // The EPSF marker makes placing programs honour the bounding box.
        PutHeadLines(file, "%!PS-Adobe-2.0 EPSF-2.0", image, true);
        WriteImagePart(file, image, mode);
    });
}
