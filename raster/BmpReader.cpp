#include "raster/BmpReader.h"

#include "raster/RasterReader.h"
#include "shell/RasterSize.h"
#include "shell/FileReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr uint32_t CORE_HEADER_SIZE = 12;   // OS/2 1.x
constexpr uint32_t V4_HEADER_SIZE = 108;    // from here on 40..55 hold colour masks
constexpr uint32_t COLOR_SPACE_SRGB = 0x73524742;     // 'sRGB'
constexpr uint32_t COLOR_SPACE_WINDOWS = 0x57696E20;  // 'Win '

constexpr uint32_t NO_COMPRESSION = 0;
constexpr uint32_t RLE8 = 1;
constexpr uint32_t RLE4 = 2;

struct BmpInfoHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint16_t recording = 0;
    uint32_t colorEncoding = 0;
};

// One bitmap being decoded: the file's cursor, the header, the palette and
// the image the pixels go to.
class BmpDecoder {
public:
    BmpDecoder(FileReader& file, RasterImage& image) : r_(file), image_(&image) {}

    RasterFailure Read(int maxSide);

private:
    bool ReadInfoHeader();
    bool ReadPalette();
    RasterFailure DecodePixels();
    RasterFailure DecodeRle(bool fourBit);
    // The parse buffer may hold only the start of the file: this loads the
    // rest behind it, the cursor kept at its offset.
    RasterFailure LoadRest() { return r_.LoadRest() ? RasterFailure::None : RasterFailure::Reported; }

    // Moves the cursor to a file offset; past the data it rests at the end,
    // so that the next read reports the end of the file.
    void MoveTo(uint64_t offset)
    {
        const uint64_t end = static_cast<uint64_t>(r_.length);
        r_.cursor = r_.buffer.get() + static_cast<int64_t>(std::min(offset, end));
    }

    void StartDecoder()
    {
        r_.lastPercent = 0;
        r_.ReportPercent(0, false);
    }

    FileReader& r_;
    BmpInfoHeader info_;
    RasterImage* image_;
    uint32_t pixelOffset_ = 0;
    uint32_t depth_ = 0;
    int64_t width_ = 0;
    int64_t height_ = 0;
    // Unused entries stay black: an index beyond the file's palette shows black.
    std::array<RgbColor, 256> palette_{};
};

bool BmpDecoder::ReadInfoHeader()
{
    const uint64_t start = static_cast<uint64_t>(r_.Offset());
    if (!Take32LE(r_, info_.size))
        return false;
    const uint32_t size = info_.size;
    // A field is read only when it lies whole inside the header; the fields
    // come in offset order, so the first one that does not ends the header.
    bool inside = true;
    uint32_t offset = 4;
    auto field16 = [&](uint16_t& out) {
        inside = inside && offset + 2 <= size;
        offset += 2;
        return !inside || TakeU16LE(r_, out);
    };
    auto field32 = [&](uint32_t& out) {
        inside = inside && offset + 4 <= size;
        offset += 4;
        return !inside || Take32LE(r_, out);
    };

    if (size == CORE_HEADER_SIZE) {
        uint16_t width = 0;
        uint16_t height = 0;
        if (!field16(width) || !field16(height) || !field16(info_.planes) || !field16(info_.bitCount))
            return false;
        info_.width = static_cast<int16_t>(width);
        info_.height = static_cast<int16_t>(height);
    } else {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t unused32 = 0;
        uint16_t unused16 = 0;
        if (!field32(width) || !field32(height) || !field16(info_.planes) || !field16(info_.bitCount) ||
            !field32(info_.compression) || !field32(unused32) || !field32(unused32) || !field32(unused32) ||
            !field32(info_.colorsUsed) || !field32(unused32))
            return false;
        info_.width = static_cast<int32_t>(width);
        info_.height = static_cast<int32_t>(height);
        if (size >= V4_HEADER_SIZE) {
            // Windows V4 and V5: four colour masks, then the colour-space type.
            // The calibrated spaces read as none; a linked or embedded
            // profile is refused.
            uint32_t colorSpace = 0;
            for (int i = 0; i < 4; ++i)
                if (!field32(unused32))
                    return false;
            if (!field32(colorSpace))
                return false;
            if (colorSpace != COLOR_SPACE_SRGB && colorSpace != COLOR_SPACE_WINDOWS)
                info_.colorEncoding = colorSpace;
        } else {
            // OS/2 2.x: units, reserved, recording, rendering, two sizes,
            // colour encoding, identifier.
            if (!field16(unused16) || !field16(unused16) || !field16(info_.recording) || !field16(unused16) ||
                !field32(unused32) || !field32(unused32) || !field32(info_.colorEncoding) || !field32(unused32))
                return false;
        }
    }
    // The palette follows the header, however long it says it is.
    MoveTo(start + std::max<uint64_t>(size, 4));
    return true;
}

bool BmpDecoder::ReadPalette()
{
    const uint32_t entries = 1u << depth_;
    const uint32_t count = info_.colorsUsed != 0 && info_.colorsUsed < entries ? info_.colorsUsed : entries;
    const bool quads = info_.size > CORE_HEADER_SIZE;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t blue = 0;
        uint8_t green = 0;
        uint8_t red = 0;
        uint8_t reserved = 0;
        if (!TakeU8(r_, blue) || !TakeU8(r_, green) || !TakeU8(r_, red) || (quads && !TakeU8(r_, reserved)))
            return false;
        palette_[i] = {red, green, blue};
    }
    return true;
}

// Rows go straight to their place in the image, bottom-up files from the
// last row, in chunks from the parse buffer or, past its end, from the file.
RasterFailure BmpDecoder::DecodePixels()
{
    StartDecoder();
    const int64_t rowBytes = (width_ * info_.bitCount + 7) / 8;
    const int64_t stride = (rowBytes + 3) & ~int64_t{3};
    // The last row's padding may be missing.
    const int64_t dataBytes = (height_ - 1) * stride + rowBytes;
    const bool inBuffer = static_cast<int64_t>(pixelOffset_) + dataBytes <= r_.length;
    std::unique_ptr<uint8_t[]> chunk;
    int64_t chunkRows = height_;
    if (!inBuffer) {
        constexpr int64_t CHUNK_BYTES = int64_t{1} << 20;
        chunkRows = std::clamp<int64_t>(CHUNK_BYTES / stride, 1, height_);
        chunk = AllocatePixelRowsForOverwrite(chunkRows, stride);
        if (!chunk)
            return RasterFailure::NoMemory;
    }
    const bool topDown = info_.height < 0;
    for (int64_t first = 0; first < height_; first += chunkRows) {
        const int64_t rows = std::min(chunkRows, height_ - first);
        const int64_t bytes = first + rows == height_ ? (rows - 1) * stride + rowBytes : rows * stride;
        const int64_t at = static_cast<int64_t>(pixelOffset_) + first * stride;
        const uint8_t* data = chunk.get();
        if (inBuffer)
            data = r_.buffer.get() + at;
        else if (!r_.ReadAt(at, chunk.get(), bytes))
            return RasterFailure::Reported;
        for (int64_t n = 0; n < rows; ++n) {
            const int64_t row = first + n;
            r_.ReportReadProgress(static_cast<int64_t>(pixelOffset_) + row * stride);
            const uint8_t* in = data + n * stride;
            RgbColor* out = image_->pixels.get() + (topDown ? row : height_ - 1 - row) * width_;
            switch (info_.bitCount) {
            case 1:
                for (int64_t x = 0; x < width_; ++x)
                    *out++ = palette_[(in[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                for (int64_t x = 0; x < width_; ++x)
                    *out++ = palette_[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                break;
            case 8:
                for (int64_t x = 0; x < width_; ++x)
                    *out++ = palette_[in[x]];
                break;
            case 16:
                for (int64_t x = 0; x < width_; ++x) {
                    const unsigned v = in[2 * x] | (in[2 * x + 1] << 8);
                    *out++ = {static_cast<uint8_t>((v >> 7) & 0xF8), static_cast<uint8_t>((v >> 2) & 0xF8),
                              static_cast<uint8_t>((v << 3) & 0xF8)};
                }
                break;
            default:  // 24
                for (int64_t x = 0; x < width_; ++x)
                    *out++ = {in[3 * x + 2], in[3 * x + 1], in[3 * x]};
                break;
            }
        }
    }
    return RasterFailure::None;
}

RasterFailure BmpDecoder::DecodeRle(bool fourBit)
{
    StartDecoder();
    RgbColor* out = image_->pixels.get();
    std::fill(out, out + image_->PixelCount(), RgbColor::White);
    int64_t row = 0;
    int64_t column = 0;
    // Pixels beyond the width are dropped, never carried to the next row:
    // ImageMagick pads the runs of each row to a multiple of four pixels.
    auto place = [&](uint8_t index) {
        if (row >= height_)
            return false;
        if (column < width_)
            out[row * width_ + column] = palette_[index];
        column = std::min(column + 1, width_);
        return true;
    };

    for (;;) {
        r_.ReportReadProgress();
        uint8_t count = 0;
        // The data may end where a code pair begins: the image read so far stands.
        if (!TakeU8(r_, count))
            return RasterFailure::CutShort;
        uint8_t value = 0;
        if (!TakeU8(r_, value))
            return RasterFailure::EndOfFile;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const uint8_t index = fourBit ? static_cast<uint8_t>(i % 2 ? value & 0x0F : value >> 4) : value;
                if (!place(index))
                    return RasterFailure::Illegal;
            }
            continue;
        }
        switch (value) {
        case 0:  // end of line
            ++row;
            column = 0;
            if (row > height_)
                return RasterFailure::Illegal;
            break;
        case 1:  // end of bitmap
            return RasterFailure::None;
        case 2: {  // delta
            uint8_t dx = 0;
            uint8_t dy = 0;
            if (!TakeU8(r_, dx) || !TakeU8(r_, dy))
                return RasterFailure::EndOfFile;
            column += dx;
            row += dy;
            if (column >= width_ || row >= height_)
                return RasterFailure::Illegal;
            break;
        }
        default: {  // absolute run of `value` pixels
            const int bytes = fourBit ? (value + 1) / 2 : value;
            for (int i = 0; i < bytes; ++i) {
                uint8_t packed = 0;
                if (!TakeU8(r_, packed))
                    return RasterFailure::EndOfFile;
                if (!fourBit) {
                    if (!place(packed))
                        return RasterFailure::Illegal;
                    continue;
                }
                if (!place(packed >> 4))
                    return RasterFailure::Illegal;
                if (2 * i + 1 < value && !place(packed & 0x0F))
                    return RasterFailure::Illegal;
            }
            uint8_t pad = 0;
            if (bytes % 2 && !TakeU8(r_, pad))
                return RasterFailure::EndOfFile;
            break;
        }
        }
    }
}

RasterFailure BmpDecoder::Read(int maxSide)
{
    uint16_t type = 0;
    uint32_t unused32 = 0;
    uint16_t unused16 = 0;
    if (!TakeU16LE(r_, type) || !Take32LE(r_, unused32) || !TakeU16LE(r_, unused16) || !TakeU16LE(r_, unused16) ||
        !Take32LE(r_, pixelOffset_))
        return RasterFailure::EndOfFile;
    // The headers and the palette are read from the parse buffer: a buffer
    // that holds the file's start only must hold them whole.
    uint32_t headerSize = 0;
    const uint8_t* headerStart = r_.cursor;
    if (r_.MoreInFile() && Take32LE(r_, headerSize)) {
        r_.cursor = headerStart;
        constexpr uint64_t LARGEST_PALETTE = 256 * 4;
        if (static_cast<uint64_t>(r_.Offset()) + headerSize + LARGEST_PALETTE > static_cast<uint64_t>(r_.length)) {
            const RasterFailure failure = LoadRest();
            if (failure != RasterFailure::None)
                return failure;
        }
    }
    if (!ReadInfoHeader())
        return RasterFailure::EndOfFile;

    depth_ = uint32_t{info_.planes} * info_.bitCount;
    if (depth_ > 32 || info_.compression > 4 || info_.recording != 0 || info_.colorEncoding != 0 || info_.width < 1 ||
        info_.height == 0 || info_.height == INT32_MIN)
        return RasterFailure::Illegal;
    const bool topDown = info_.height < 0;
    width_ = info_.width;
    height_ = topDown ? -int64_t{info_.height} : info_.height;

    char text[96];
    std::snprintf(text, sizeof text, "\r\nDimensions: %dx%d\r\nColor depth: %d bits", static_cast<int>(width_),
                  static_cast<int>(height_), static_cast<int>(depth_));
    r_.AppendInfo(text);

    const uint16_t bits = info_.bitCount;
    if (info_.planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24) ||
        (info_.compression != NO_COMPRESSION && info_.compression != RLE8 && info_.compression != RLE4))
        return RasterFailure::Unsupported;

    if (depth_ < 16 && !ReadPalette())
        return RasterFailure::EndOfFile;

    // Bitmaps are read whole: a bounded load refuses a larger one.
    if (ExceedsSide(width_, height_, maxSide))
        return RasterFailure::TooLarge;
    const std::optional<size_t> count = RasterByteCount(width_, height_);
    if (!count)
        return RasterFailure::NoMemory;
    if (info_.compression == NO_COMPRESSION) {
        // Refused before the pixels are allocated: a short file cannot make us
        // allocate for rows it does not hold. The last row's padding may be missing.
        const int64_t rowBytes = (width_ * bits + 7) / 8;
        const int64_t stride = (rowBytes + 3) & ~int64_t{3};
        const std::optional<size_t> rows = RasterRowBytes(height_ - 1, stride);
        const uint64_t available =
            static_cast<uint64_t>(r_.fileSize) > pixelOffset_ ? static_cast<uint64_t>(r_.fileSize) - pixelOffset_ : 0;
        if (!rows || available < *rows + static_cast<uint64_t>(rowBytes))
            return RasterFailure::EndOfFile;
    } else {
        // Run-length data are decoded from the parse buffer, which must hold them.
        if (const RasterFailure failure = LoadRest(); failure != RasterFailure::None)
            return failure;
        MoveTo(pixelOffset_);
        // Run-length codes may leave much of an image to the white fill, but
        // a vast image from a few bytes is refused before it is allocated.
        if (!RasterSizeFitsData(*count, r_.Remaining()))
            return RasterFailure::EndOfFile;
    }
    // Every pixel is decoded, or filled white first, before the image stands.
    image_->pixels = AllocatePixelsForOverwrite<RgbColor>(width_, height_);
    if (!image_->pixels)
        return RasterFailure::NoMemory;
    image_->width = static_cast<int>(width_);
    image_->height = static_cast<int>(height_);

    RasterFailure failure = RasterFailure::None;
    if (info_.compression == RLE8) {
        r_.AppendInfo("\r\nCompression: RLE8");
        failure = DecodeRle(false);
    } else if (info_.compression == RLE4) {
        r_.AppendInfo("\r\nCompression: RLE4");
        failure = DecodeRle(true);
    } else {
        failure = DecodePixels();
    }
    if ((failure == RasterFailure::None || failure == RasterFailure::CutShort) && !topDown &&
        info_.compression != NO_COMPRESSION)
        image_->FlipRows();
    return failure;
}

}  // namespace

RasterFailure ReadBmpImage(FileReader& file, RasterImage& image, int maxSide)
{
    return BmpDecoder(file, image).Read(maxSide);
}
