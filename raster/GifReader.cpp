#include "raster/GifReader.h"

#include "shell/RasterSize.h"
#include "shell/GlobalSettings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

constexpr uint8_t TRAILER = 0x3B;
constexpr uint8_t EXTENSION = 0x21;
constexpr uint8_t IMAGE_DESCRIPTOR = 0x2C;
constexpr uint8_t GRAPHIC_CONTROL = 0xF9;
constexpr uint8_t COMMENT = 0xFE;

// 13-bit codes would be needed past 11: the table has 4096 entries.
constexpr int LARGEST_MINIMUM_CODE_SIZE = 11;
constexpr int LARGEST_CODE_WIDTH = 12;

constexpr int PASS_START[4] = {0, 4, 2, 1};
constexpr int PASS_STEP[4] = {8, 8, 4, 2};

constexpr int TABLE_SIZE = 4096;
constexpr int STACK_SIZE = 8192;
constexpr int CODE_BUFFER_SIZE = 280;

// NextPixel and ReadCode results besides a value.
constexpr int END_OF_DATA = -1;
constexpr int BAD_DATA = -2;

constexpr RasterLoadSteps GIF_STEPS = {.percentFirst = true};

// The colour behind transparent pixels, and in what a frame cut short never reached.
RgbColor Background()
{
    RgbColor color{};
    color.SetFromPalette(globalSettings.backgroundKey);
    return color;
}

// Suffixes reach 4095 in bad data; palette indices of 256 or more show black.
struct TableEntry {
    uint16_t prefix;
    uint16_t suffix;
};

// One load: the logical screen, the graphic control that holds for the
// frames after it, and the LZW and code-reader state of the frame being
// decoded. The reader's parse buffer holds the data.
class GifDecoder {
public:
    explicit GifDecoder(GifReader& reader) : r_(reader) {}

    RasterFailure Read();

private:
    // False when the data end first.
    bool ReadColors(RgbColor* colors, int count);
    RasterFailure ReadFrame();
    RasterFailure ReadExtension();
    RasterFailure DecodeFrame(int width, int height, const RgbColor* palette, bool interlaced, RgbColor* pixels);
    bool StartLzw();
    void EndOfCodes();
    int NextPixel();
    int ReadCode(int width);
    void ResetTable();
    // Passes over data sub-blocks up to the empty one or the end of the data.
    void SkipSubBlocks();

    GifReader& r_;

    // Logical screen.
    uint16_t screenWidth_ = 0;
    uint16_t screenHeight_ = 0;
    uint8_t screenFlags_ = 0;
    uint8_t backgroundIndex_ = 0;
    uint8_t aspect_ = 0;
    std::array<RgbColor, 256> globalColors_{};

    // Graphic control: valid for every later frame until the next extension.
    uint8_t controlFlags_ = 0;
    uint16_t delay_ = 0;
    uint8_t transparentIndex_ = 0;

    // LZW.
    int minimumCodeSize_ = 0;
    int codeWidth_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int nextFreeCode_ = 0;
    int codeLimit_ = 0;
    int firstCode_ = 0;
    int previousCode_ = 0;
    bool freshStart_ = false;
    std::array<TableEntry, TABLE_SIZE> table_{};
    std::array<uint16_t, STACK_SIZE> stack_{};
    int stackTop_ = 0;

    // Code reader.
    std::array<uint8_t, CODE_BUFFER_SIZE> codeBuffer_{};
    int bitPosition_ = 0;
    int validBits_ = 0;
    bool dataEnded_ = false;

    // Pixels of the frames of this load, held against the file's size.
    uint64_t framePixels_ = 0;
};

bool GifDecoder::ReadColors(RgbColor* colors, int count)
{
    for (int i = 0; i < count; ++i)
        if (!TakeU8(r_, colors[i].red) || !TakeU8(r_, colors[i].green) || !TakeU8(r_, colors[i].blue))
            return false;
    return true;
}

RasterFailure GifDecoder::Read()
{
    if (!TakeU16LE(r_, screenWidth_) || !TakeU16LE(r_, screenHeight_) || !TakeU8(r_, screenFlags_) ||
        !TakeU8(r_, backgroundIndex_) || !TakeU8(r_, aspect_))
        return RasterFailure::EndOfFile;
    const int colorCount = 2 << (screenFlags_ & 7);
    char text[96];
    std::snprintf(text, sizeof text, "\r\nDimensions: %dx%d\r\nNumber of colors: %d", screenWidth_, screenHeight_,
                  colorCount);
    r_.AppendInfo(text);

    globalColors_.fill(RgbColor::Black);
    if (screenFlags_ & 0x80) {
        if (!ReadColors(globalColors_.data(), colorCount))
            return RasterFailure::EndOfFile;
    } else {
        globalColors_[1] = RgbColor::White;
    }

    while (r_.Offset() < r_.length) {
        const uint8_t block = *r_.cursor++;
        if (block == TRAILER)
            break;
        RasterFailure failure = RasterFailure::None;
        if (block == EXTENSION)
            failure = ReadExtension();
        else if (block == IMAGE_DESCRIPTOR)
            failure = ReadFrame();
        // Any other byte is passed over.
        if (failure != RasterFailure::None)
            return failure;
    }
    return RasterFailure::None;
}

RasterFailure GifDecoder::ReadFrame()
{
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;
    if (!TakeU16LE(r_, left) || !TakeU16LE(r_, top) || !TakeU16LE(r_, width) || !TakeU16LE(r_, height) ||
        !TakeU8(r_, flags))
        return RasterFailure::EndOfFile;
    const bool hasLocalColors = (flags & 0x80) != 0;
    const int localCount = 2 << (flags & 7);

    // Frames outside the screen, and empty ones, are passed over whole.
    if (left + width > screenWidth_ || top + height > screenHeight_ || width == 0 || height == 0) {
        if (hasLocalColors)
            r_.cursor += std::min<int64_t>(3 * localCount, r_.Remaining());
        if (r_.Remaining() > 0)
            ++r_.cursor;  // the minimum code size
        SkipSubBlocks();
        return RasterFailure::None;
    }

    const std::optional<size_t> count = RasterByteCount(width, height);
    if (!count)
        return RasterFailure::NoMemory;
    // LZW codes stand for a few thousand pixels a byte at most: frames far
    // larger than the whole file could hold are refused before allocation.
    framePixels_ += *count;
    if (!RasterSizeFitsData(framePixels_, r_.length))
        return RasterFailure::EndOfFile;
    // Filled first: what a frame cut short never reaches shows the background.
    std::unique_ptr<RgbColor[]> pixels = AllocatePixelsForOverwrite<RgbColor>(width, height);
    RasterImage* image = pixels ? r_.AppendImage() : nullptr;
    if (!image)
        return RasterFailure::NoMemory;
    std::fill_n(pixels.get(), *count, Background());
    image->pixels = std::move(pixels);
    image->width = width;
    image->height = height;

    std::array<RgbColor, 256> localColors{};
    if (hasLocalColors)
        if (!ReadColors(localColors.data(), localCount))
            return RasterFailure::EndOfFile;
    return DecodeFrame(width, height, hasLocalColors ? localColors.data() : globalColors_.data(),
                       (flags & 0x40) != 0, image->pixels.get());
}

RasterFailure GifDecoder::ReadExtension()
{
    uint8_t label = 0;
    if (!TakeU8(r_, label))
        return RasterFailure::EndOfFile;
    if (label == GRAPHIC_CONTROL) {
        uint8_t blockSize = 0;
        uint8_t terminator = 0;
        if (!TakeU8(r_, blockSize) || !TakeU8(r_, controlFlags_) || !TakeU16LE(r_, delay_) ||
            !TakeU8(r_, transparentIndex_) || !TakeU8(r_, terminator))
            return RasterFailure::EndOfFile;
        return RasterFailure::None;
    }
    if (label != COMMENT) {
        SkipSubBlocks();
        return RasterFailure::None;
    }
    r_.AppendInfo("\r\nComments: ");
    // A comment cut short by the end of the data just ends.
    while (r_.Remaining() > 0) {
        const int size = *r_.cursor++;
        if (size == 0)
            break;
        const int64_t n = std::min<int64_t>(size, r_.Remaining());
        r_.AppendInfo(std::string(reinterpret_cast<const char*>(r_.cursor), static_cast<size_t>(n)));
        r_.cursor += n;
    }
    return RasterFailure::None;
}

void GifDecoder::SkipSubBlocks()
{
    while (r_.Remaining() > 0) {
        const int size = *r_.cursor++;
        if (size == 0)
            break;
        r_.cursor += std::min<int64_t>(size, r_.Remaining());
    }
}

RasterFailure GifDecoder::DecodeFrame(int width, int height, const RgbColor* palette, bool interlaced,
                                      RgbColor* pixels)
{
    if (!StartLzw())
        return RasterFailure::BadData;
    const bool transparent = (controlFlags_ & 1) != 0;
    const RgbColor background = Background();

    int pass = 0;
    int row = 0;
    int step = interlaced ? PASS_STEP[0] : 1;
    for (int done = 0; done < height; ++done) {
        if (r_.ReadProgressStopped())
            return RasterFailure::Stopped;
        RgbColor* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const int value = NextPixel();
            if (value == BAD_DATA)
                return RasterFailure::BadData;
            // Data ending early leave the rest of the frame as filled.
            if (value == END_OF_DATA)
                return RasterFailure::None;
            if (transparent && value == transparentIndex_)
                out[x] = background;
            else
                out[x] = value < 256 ? palette[value] : RgbColor::Black;
        }
        row += step;
        while (interlaced && row >= height && pass < 3) {
            ++pass;
            row = PASS_START[pass];
            step = PASS_STEP[pass];
        }
    }
    // The codes after the last pixel, up to the end code.
    int value = 0;
    do
        value = NextPixel();
    while (value >= 0);
    if (value == BAD_DATA)
        EndOfCodes();
    return RasterFailure::None;
}

bool GifDecoder::StartLzw()
{
    if (r_.Remaining() < 1)
        return false;
    minimumCodeSize_ = *r_.cursor++;
    if (minimumCodeSize_ > LARGEST_MINIMUM_CODE_SIZE)
        return false;
    clearCode_ = 1 << minimumCodeSize_;
    endCode_ = clearCode_ + 1;
    for (int i = 0; i < TABLE_SIZE; ++i)
        table_[i] = {0, static_cast<uint16_t>(i < clearCode_ ? i : 0)};
    ResetTable();
    freshStart_ = true;
    stackTop_ = 0;
    bitPosition_ = 0;
    validBits_ = 0;
    dataEnded_ = false;
    return true;
}

void GifDecoder::ResetTable()
{
    codeWidth_ = minimumCodeSize_ + 1;
    nextFreeCode_ = clearCode_ + 2;
    codeLimit_ = 2 * clearCode_;
    for (int i = clearCode_; i < TABLE_SIZE; ++i)
        table_[i] = {0, 0};
}

void GifDecoder::EndOfCodes()
{
    // The sub-blocks after the end code, unless the empty block has been read.
    if (!dataEnded_)
        SkipSubBlocks();
    dataEnded_ = true;
}

int GifDecoder::NextPixel()
{
    if (stackTop_ > 0)
        return stack_[--stackTop_];

    int code = ReadCode(codeWidth_);
    if (code < 0)
        return END_OF_DATA;
    if (freshStart_ || code == clearCode_) {
        if (!freshStart_)
            ResetTable();
        freshStart_ = false;
        while (code == clearCode_)
            code = ReadCode(codeWidth_);
        if (code < 0)
            return END_OF_DATA;
        if (code == endCode_) {
            EndOfCodes();
            return END_OF_DATA;
        }
        firstCode_ = code;
        previousCode_ = code;
        return code;
    }
    if (code == endCode_) {
        EndOfCodes();
        return END_OF_DATA;
    }

    const int incoming = code;
    if (code >= nextFreeCode_) {
        // KwKwK: the string of the previous code and its own first value.
        stack_[stackTop_++] = static_cast<uint16_t>(firstCode_);
        code = previousCode_;
    }
    while (code >= clearCode_) {
        const TableEntry entry = table_[code];
        if (entry.prefix == code || stackTop_ >= STACK_SIZE - 1)
            return BAD_DATA;
        stack_[stackTop_++] = entry.suffix;
        code = entry.prefix;
    }
    firstCode_ = table_[code].suffix;
    stack_[stackTop_++] = static_cast<uint16_t>(firstCode_);

    if (nextFreeCode_ < TABLE_SIZE) {
        table_[nextFreeCode_] = {static_cast<uint16_t>(previousCode_), static_cast<uint16_t>(firstCode_)};
        ++nextFreeCode_;
        if (nextFreeCode_ >= codeLimit_ && codeLimit_ < TABLE_SIZE && codeWidth_ < LARGEST_CODE_WIDTH) {
            codeLimit_ *= 2;
            ++codeWidth_;
        }
    }
    previousCode_ = incoming;
    return stack_[--stackTop_];
}

int GifDecoder::ReadCode(int width)
{
    while (bitPosition_ + width > validBits_) {
        if (dataEnded_)
            return END_OF_DATA;
        // Keep the bytes that hold unread bits, then append the next sub-block.
        const int firstByte = bitPosition_ / 8;
        const int keptBytes = validBits_ / 8 - firstByte;
        std::memmove(codeBuffer_.data(), codeBuffer_.data() + firstByte, static_cast<size_t>(keptBytes));
        bitPosition_ -= 8 * firstByte;
        validBits_ = 8 * keptBytes;
        if (r_.Remaining() < 1) {
            dataEnded_ = true;
            continue;
        }
        const int size = *r_.cursor++;
        if (size == 0) {
            dataEnded_ = true;
            continue;
        }
        const int n = static_cast<int>(std::min<int64_t>(size, r_.Remaining()));
        std::memcpy(codeBuffer_.data() + keptBytes, r_.cursor, static_cast<size_t>(n));
        r_.cursor += n;
        validBits_ += 8 * n;
    }
    int code = 0;
    for (int i = 0; i < width; ++i) {
        const int bit = bitPosition_ + i;
        code |= ((codeBuffer_[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1) << i;
    }
    bitPosition_ += width;
    return code;
}

}  // namespace

GifReader::GifReader() : RasterReader(FILE_TYPE_GIF, GIF_STEPS) {}

RasterFailure GifReader::Detect()
{
    // Too short for a signature: refused without a message.
    if (length < 6)
        return RasterFailure::Unrecognised;
    char signature[7] = {};
    std::memcpy(signature, cursor, 6);
    cursor += 6;
    if (std::memcmp(signature, "GIF", 3) != 0)
        return RasterFailure::NotGif;
    if (std::memcmp(signature + 3, "87a", 3) != 0 && std::memcmp(signature + 3, "89a", 3) != 0)
        return RasterFailure::BadGifVersion;
    AppendInfo("\r\nFormat: ");
    AppendInfo(signature);
    return RasterFailure::None;
}

RasterFailure GifReader::Decode(const std::string&)
{
    try {
        // Fresh state for every load: no transparency from the last file.
        auto decoder = std::make_unique<GifDecoder>(*this);
        return decoder->Read();
    } catch (const std::bad_alloc&) {
        return RasterFailure::NoMemory;
    }
}
