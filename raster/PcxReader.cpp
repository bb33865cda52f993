#include "raster/PcxReader.h"

#include "shell/RasterSize.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int64_t HEADER_SIZE = 128;
// The 8-bit palette: a marker byte and 256 colours at the end of the file.
constexpr int64_t PALETTE_BYTES = 769;
constexpr uint8_t PALETTE_MARKER = 12;

constexpr RasterLoadSteps PCX_STEPS = {.markup = true, .progressAfterFailedDecode = true};

enum class PcxKind { OneBit, Planar4, Packed4, EightBit, TrueColor };

unsigned Get16(const uint8_t* p)
{
    return static_cast<unsigned>(p[0] | (p[1] << 8));
}

// The header fields, as read from the first 128 bytes.
struct PcxHeader {
    uint8_t manufacturer = 0;
    uint8_t version = 0;
    uint8_t encoding = 0;
    uint8_t bitsPerPixel = 0;
    uint16_t xMin = 0;
    uint16_t yMin = 0;
    uint16_t xMax = 0;
    uint16_t yMax = 0;
    uint16_t horizontalResolution = 0;
    uint16_t verticalResolution = 0;
    // The header's 16 colours first; an 8-bit file's palette replaces them.
    std::array<RgbColor, 256> colors{};
    uint8_t planes = 0;
    uint16_t bytesPerLine = 0;
    uint16_t paletteInfo = 0;
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;

    // The header of a file of at least HEADER_SIZE bytes.
    explicit PcxHeader(const uint8_t* h)
    {
        manufacturer = h[0];
        version = h[1];
        encoding = h[2];
        bitsPerPixel = h[3];
        xMin = static_cast<uint16_t>(Get16(h + 4));
        yMin = static_cast<uint16_t>(Get16(h + 6));
        xMax = static_cast<uint16_t>(Get16(h + 8));
        yMax = static_cast<uint16_t>(Get16(h + 10));
        horizontalResolution = static_cast<uint16_t>(Get16(h + 12));
        verticalResolution = static_cast<uint16_t>(Get16(h + 14));
        colors.fill(RgbColor::Black);
        for (int i = 0; i < 16; ++i)
            colors[i] = {h[16 + 3 * i], h[17 + 3 * i], h[18 + 3 * i]};
        planes = h[65];
        bytesPerLine = static_cast<uint16_t>(Get16(h + 66));
        paletteInfo = static_cast<uint16_t>(Get16(h + 68));
        screenWidth = static_cast<uint16_t>(Get16(h + 70));
        screenHeight = static_cast<uint16_t>(Get16(h + 72));
    }

    bool Valid() const
    {
        const bool knownVersion = version == 0 || version == 2 || version == 3 || version == 4 || version == 5;
        const bool bits = bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
        return manufacturer == 10 && knownVersion && encoding == 1 && bits;
    }
};

// A run that did not fit into its line goes on in the next one.
struct RunState {
    int count = 0;
    uint8_t value = 0;
};

// Fills exactly bytes per line bytes from the reader's cursor; false when
// the data end first.
bool DecodeLine(PcxReader& r, const PcxHeader& header, uint8_t* line, RunState& run)
{
    r.ReportReadProgress();
    int filled = 0;
    const int bytes = header.bytesPerLine;
    for (; run.count > 0 && filled < bytes; --run.count)
        line[filled++] = run.value;
    while (filled < bytes) {
        uint8_t byte = 0;
        if (!TakeU8(r, byte))
            return false;
        if (byte < 0xC0) {
            line[filled++] = byte;
            continue;
        }
        uint8_t value = 0;
        if (!TakeU8(r, value))
            return false;
        const int count = byte & 0x3F;
        const int taken = std::min(count, bytes - filled);
        std::memset(line + filled, value, static_cast<size_t>(taken));
        filled += taken;
        run = {count - taken, value};
    }
    return true;
}

}  // namespace

PcxReader::PcxReader() : RasterReader(FILE_TYPE_PCX, PCX_STEPS) {}

RasterFailure PcxReader::Detect()
{
    if (length < HEADER_SIZE)
        return RasterFailure::Illegal;
    const PcxHeader header(buffer.get());
    if (!header.Valid())
        return RasterFailure::Illegal;

    cursor = buffer.get() + HEADER_SIZE;
    char text[128];
    std::snprintf(text, sizeof text, "\r\nDimensions: %dx%d\r\nColor depth: %d bits", header.xMax - header.xMin + 1,
                  header.yMax - header.yMin + 1, header.bitsPerPixel * header.planes);
    AppendInfo("\r\nFormat: PCX (ZSoft PC Paintbrush)");
    AppendInfo(text);
    return RasterFailure::None;
}

RasterFailure PcxReader::Decode(const std::string&)
{
    PcxHeader header(buffer.get());
    PcxKind kind;
    if (header.bitsPerPixel == 1 && header.planes == 1)
        kind = PcxKind::OneBit;
    else if (header.bitsPerPixel == 1 && header.planes == 4)
        kind = PcxKind::Planar4;
    else if (header.bitsPerPixel == 4 && header.planes == 1)
        kind = PcxKind::Packed4;
    else if (header.bitsPerPixel == 8 && header.planes == 1)
        kind = PcxKind::EightBit;
    else if (header.bitsPerPixel == 8 && header.planes == 3)
        kind = PcxKind::TrueColor;
    else
        return RasterFailure::Unsupported;
    if (header.xMax < header.xMin || header.yMax < header.yMin)
        return RasterFailure::Illegal;
    const int width = header.xMax - header.xMin + 1;
    const int height = header.yMax - header.yMin + 1;
    std::array<RgbColor, 256>& colors = header.colors;

    if (kind == PcxKind::OneBit) {
        // Black and white, unless the header gives the two colours (as
        // netpbm's writer does for a two-colour image); an all-black header
        // palette gives none.
        bool headerColors = false;
        for (int i = 0; i < 16; ++i)
            headerColors = headerColors || !(colors[i] == RgbColor::Black);
        if (!headerColors) {
            colors[0] = RgbColor::Black;
            colors[1] = RgbColor::White;
        }
    } else if (kind == PcxKind::EightBit) {
        if (length < HEADER_SIZE + PALETTE_BYTES || buffer[length - PALETTE_BYTES] != PALETTE_MARKER)
            return RasterFailure::Illegal;
        const uint8_t* palette = buffer.get() + length - PALETTE_BYTES;
        for (int i = 0; i < 256; ++i)
            colors[i] = {palette[1 + 3 * i], palette[2 + 3 * i], palette[3 + 3 * i]};
    }

    cursor = buffer.get() + HEADER_SIZE;
    lastPercent = 0;
    ReportPercent(0, false);

    // Each plane's line holds what the file stores and what the width needs,
    // whichever is more; bytes the file does not fill stay 0.
    int needed = width;
    if (kind == PcxKind::OneBit || kind == PcxKind::Planar4)
        needed = (width + 7) / 8;
    else if (kind == PcxKind::Packed4)
        needed = (width + 1) / 2;
    const size_t lineBytes = static_cast<size_t>(std::max<int>(header.bytesPerLine, needed));
    const int planes = header.planes;

    // PCX images are read whole: a bounded load refuses a larger one.
    if (ExceedsBound(width, height))
        return RasterFailure::TooLarge;
    const std::optional<size_t> count = RasterByteCount(width, height);
    // A run fills at most 63 bytes of a line: a vast image from a few bytes
    // is refused before it is allocated (a file cut short still reads).
    if (count && !RasterSizeFitsData(*count, Remaining()))
        return RasterFailure::EndOfFile;
    std::unique_ptr<uint8_t[]> lines = AllocatePixelRows(planes, static_cast<int64_t>(lineBytes));
    std::unique_ptr<RgbColor[]> pixels = AllocatePixels<RgbColor>(width, height);
    RasterImage* image = nullptr;
    if (lines && pixels)
        image = AppendImage();
    if (!image)
        return RasterFailure::NoMemory;
    image->pixels = std::move(pixels);
    image->width = width;
    image->height = height;

    RunState run;
    for (int y = 0; y < height; ++y) {
        bool decoded = true;
        for (int p = 0; p < planes && decoded; ++p)
            decoded = DecodeLine(*this, header, lines.get() + static_cast<size_t>(p) * lineBytes, run);
        if (!decoded) {
            // The rows read so far stand.
            ReportFailure(RasterFailure::EndOfFile);
            ReportFailure(RasterFailure::Illegal);
            break;
        }
        RgbColor* out = image->pixels.get() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint8_t* line = lines.get();
        for (int x = 0; x < width; ++x) {
            switch (kind) {
            case PcxKind::OneBit:
                out[x] = colors[(line[x / 8] >> (7 - x % 8)) & 1];
                break;
            case PcxKind::Planar4: {
                int index = 0;
                for (int k = 0; k < 4; ++k)
                    index |= ((line[static_cast<size_t>(k) * lineBytes + static_cast<size_t>(x / 8)] >>
                               (7 - x % 8)) & 1) << k;
                out[x] = colors[index];
                break;
            }
            case PcxKind::Packed4:
                out[x] = colors[(line[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                break;
            case PcxKind::EightBit:
                out[x] = colors[line[x]];
                break;
            case PcxKind::TrueColor:
                out[x] = {line[x], line[lineBytes + static_cast<size_t>(x)],
                          line[2 * lineBytes + static_cast<size_t>(x)]};
                break;
            }
        }
    }
    return RasterFailure::None;
}
