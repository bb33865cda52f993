#include "raster/PcxReader.h"

#include "raster/RasterSize.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

constexpr int64_t kHeaderSize = 128;
// The 8-bit palette: a marker byte and 256 colours at the end of the file.
constexpr int64_t kPaletteBytes = 769;
constexpr uint8_t kPaletteMarker = 12;

enum class PcxKind { OneBit, Planar4, Packed4, EightBit, TrueColor };

unsigned Get16(const uint8_t* p)
{
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}

constexpr RasterLoadSteps PCX_STEPS = {.markup = true, .progressAfterFailedDecode = true};

}  // namespace

PcxReader::PcxReader() : RasterReader(FILE_TYPE_PCX, PCX_STEPS) {}

RasterFailure PcxReader::Detect()
{
    return ReadHeader() ? RasterFailure::None : RasterFailure::Illegal;
}

RasterFailure PcxReader::Decode(const std::string&)
{
    return DecodeImage() ? RasterFailure::None : RasterFailure::Reported;
}

bool PcxReader::ReadHeader()
{
    if (length < kHeaderSize)
        return false;
    const uint8_t* h = buffer.get();
    manufacturer_ = h[0];
    version_ = h[1];
    encoding_ = h[2];
    bitsPerPixel_ = h[3];
    xMin_ = static_cast<uint16_t>(Get16(h + 4));
    yMin_ = static_cast<uint16_t>(Get16(h + 6));
    xMax_ = static_cast<uint16_t>(Get16(h + 8));
    yMax_ = static_cast<uint16_t>(Get16(h + 10));
    horizontalResolution_ = static_cast<uint16_t>(Get16(h + 12));
    verticalResolution_ = static_cast<uint16_t>(Get16(h + 14));
    colors_.fill(RgbColor::Black);
    for (int i = 0; i < 16; ++i)
        colors_[i] = {h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]};
    planes_ = h[65];
    bytesPerLine_ = static_cast<uint16_t>(Get16(h + 66));
    paletteInfo_ = static_cast<uint16_t>(Get16(h + 68));
    screenWidth_ = static_cast<uint16_t>(Get16(h + 70));
    screenHeight_ = static_cast<uint16_t>(Get16(h + 72));

    const bool version = version_ == 0 || version_ == 2 || version_ == 3 || version_ == 4 || version_ == 5;
    const bool bits = bitsPerPixel_ == 1 || bitsPerPixel_ == 2 || bitsPerPixel_ == 4 || bitsPerPixel_ == 8;
    if (manufacturer_ != 10 || !version || encoding_ != 1 || !bits)
        return false;

    cursor = buffer.get() + kHeaderSize;
    char text[128];
    std::snprintf(text, sizeof text, "\r\nDimensions: %dx%d\r\nColor depth: %d bits", xMax_ - xMin_ + 1,
                  yMax_ - yMin_ + 1, bitsPerPixel_ * planes_);
    AppendInfo("\r\nFormat: PCX (ZSoft PC Paintbrush)");
    AppendInfo(text);
    return true;
}

bool PcxReader::DecodeImage()
{
    PcxKind kind;
    if (bitsPerPixel_ == 1 && planes_ == 1)
        kind = PcxKind::OneBit;
    else if (bitsPerPixel_ == 1 && planes_ == 4)
        kind = PcxKind::Planar4;
    else if (bitsPerPixel_ == 4 && planes_ == 1)
        kind = PcxKind::Packed4;
    else if (bitsPerPixel_ == 8 && planes_ == 1)
        kind = PcxKind::EightBit;
    else if (bitsPerPixel_ == 8 && planes_ == 3)
        kind = PcxKind::TrueColor;
    else
        return Error(RASTER_UNSUPPORTED);
    if (xMax_ < xMin_ || yMax_ < yMin_)
        return Error(RASTER_ILLEGAL);
    const int width = xMax_ - xMin_ + 1;
    const int height = yMax_ - yMin_ + 1;

    if (kind == PcxKind::OneBit) {
        // Black and white, unless the header gives the two colours (as
        // netpbm's writer does for a two-colour image); an all-black header
        // palette gives none.
        bool headerColors = false;
        for (int i = 0; i < 16; ++i)
            headerColors = headerColors || !(colors_[i] == RgbColor::Black);
        if (!headerColors) {
            colors_[0] = RgbColor::Black;
            colors_[1] = RgbColor::White;
        }
    } else if (kind == PcxKind::EightBit) {
        if (length < kHeaderSize + kPaletteBytes || buffer[length - kPaletteBytes] != kPaletteMarker)
            return Error(RASTER_ILLEGAL);
        const uint8_t* palette = buffer.get() + length - kPaletteBytes;
        for (int i = 0; i < 256; ++i)
            colors_[i] = {palette[1 + 3 * i], palette[2 + 3 * i], palette[3 + 3 * i]};
    }

    cursor = buffer.get() + kHeaderSize;
    lastPercent = 0;
    ReportPercent(0, false);

    // Each plane's line holds what the file stores and what the width needs,
    // whichever is more; bytes the file does not fill stay 0.
    int needed = width;
    if (kind == PcxKind::OneBit || kind == PcxKind::Planar4)
        needed = (width + 7) / 8;
    else if (kind == PcxKind::Packed4)
        needed = (width + 1) / 2;
    const size_t lineBytes = static_cast<size_t>(std::max<int>(bytesPerLine_, needed));

    const std::optional<size_t> count = RasterByteCount(width, height);
    // A run fills at most 63 bytes of a line: a vast image from a few bytes
    // is refused before it is allocated (a file cut short still reads).
    if (count && !RasterSizeFitsData(*count, Remaining()))
        return Error(RASTER_END_OF_FILE);
    std::unique_ptr<uint8_t[]> lines;
    std::unique_ptr<RgbColor[]> pixels;
    RasterImage* image = nullptr;
    if (count) {
        lines.reset(new (std::nothrow) uint8_t[lineBytes * planes_]());
        pixels.reset(new (std::nothrow) RgbColor[*count]());
    }
    if (lines && pixels)
        image = AppendImage();
    if (!image) {
        FreeImages();
        return Error(RASTER_NO_MEMORY);
    }
    image->pixels = std::move(pixels);
    image->width = width;
    image->height = height;

    RunState run;
    for (int y = 0; y < height; ++y) {
        bool decoded = true;
        for (int p = 0; p < planes_ && decoded; ++p)
            decoded = DecodeLine(lines.get() + static_cast<size_t>(p) * lineBytes, run);
        if (!decoded) {
            // The rows read so far stand.
            Error(RASTER_ILLEGAL);
            break;
        }
        RgbColor* out = image->pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint8_t* line = lines.get();
        for (int x = 0; x < width; ++x) {
            switch (kind) {
            case PcxKind::OneBit:
                out[x] = colors_[(line[x / 8] >> (7 - x % 8)) & 1];
                break;
            case PcxKind::Planar4: {
                int index = 0;
                for (int k = 0; k < 4; ++k)
                    index |= ((line[static_cast<size_t>(k) * lineBytes + static_cast<size_t>(x / 8)] >>
                               (7 - x % 8)) & 1) << k;
                out[x] = colors_[index];
                break;
            }
            case PcxKind::Packed4:
                out[x] = colors_[(line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                break;
            case PcxKind::EightBit:
                out[x] = colors_[line[x]];
                break;
            case PcxKind::TrueColor:
                out[x] = {line[x], line[lineBytes + static_cast<size_t>(x)],
                          line[2 * lineBytes + static_cast<size_t>(x)]};
                break;
            }
        }
    }
    return true;
}

bool PcxReader::DecodeLine(uint8_t* line, RunState& run)
{
    ReportReadProgress();
    int filled = 0;
    const int bytes = bytesPerLine_;
    for (; run.count > 0 && filled < bytes; --run.count)
        line[filled++] = run.value;
    while (filled < bytes) {
        uint8_t byte = 0;
        if (!ReadU8(byte))
            return false;
        if (byte < 0xC0) {
            line[filled++] = byte;
            continue;
        }
        uint8_t value = 0;
        if (!ReadU8(value))
            return false;
        const int count = byte & 0x3F;
        const int taken = std::min(count, bytes - filled);
        std::memset(line + filled, value, static_cast<size_t>(taken));
        filled += taken;
        run = {count - taken, value};
    }
    return true;
}
