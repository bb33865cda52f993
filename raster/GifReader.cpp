#include "raster/GifReader.h"

#include "raster/RasterSize.h"
#include "shell/GlobalSettings.h"
#include "shell/ValueRestorer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImageDescriptor = 0x2C;
constexpr uint8_t kGraphicControl = 0xF9;
constexpr uint8_t kComment = 0xFE;

// 13-bit codes would be needed past 11: the table has 4096 entries.
constexpr int kLargestMinimumCodeSize = 11;
constexpr int kLargestCodeWidth = 12;

constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

// A colour table: count entries of red, green and blue bytes.
void ReadColors(FileReader& reader, RgbColor* colors, int count)
{
    for (int i = 0; i < count; ++i) {
        reader.ReadU8(colors[i].red);
        reader.ReadU8(colors[i].green);
        reader.ReadU8(colors[i].blue);
    }
}

constexpr RasterLoadSteps GIF_STEPS = {.percentFirst = true, .badDataKeepsFrames = true};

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
    if (std::memcmp(signature, "GIF", 3) != 0) {
        Error("File is not a valid GIF file!");
        return RasterFailure::Reported;
    }
    if (std::memcmp(signature + 3, "87a", 3) != 0 && std::memcmp(signature + 3, "89a", 3) != 0) {
        Error("Bad GIF version!");
        return RasterFailure::Reported;
    }
    AppendInfo("\r\nFormat: ");
    AppendInfo(signature);
    return RasterFailure::None;
}

RasterFailure GifReader::Decode(const std::string&)
{
    ValueRestorer restore(throwOnError);
    // Any error ends the load, "Unexpected end of file!" included.
    throwOnError = 1;
    // A reused reader starts without the last file's transparency.
    controlFlags_ = 0;
    delay_ = 0;
    transparentIndex_ = 0;
    framePixels_ = 0;
    try {
        return ReadFile() ? RasterFailure::None : RasterFailure::BadData;
    } catch (const ParserException&) {
        return RasterFailure::Reported;
    } catch (const std::bad_alloc&) {
        return RasterFailure::NoMemory;
    }
}

bool GifReader::ReadFile()
{
    ReadU16LE(screenWidth_);
    ReadU16LE(screenHeight_);
    ReadU8(screenFlags_);
    ReadU8(backgroundIndex_);
    ReadU8(aspect_);
    const int colorCount = 2 << (screenFlags_ & 7);
    char text[96];
    std::snprintf(text, sizeof text, "\r\nDimensions: %dx%d\r\nNumber of colors: %d", screenWidth_, screenHeight_,
                  colorCount);
    AppendInfo(text);

    globalColors_.fill(RgbColor::Black);
    if (screenFlags_ & 0x80) {
        ReadColors(*this, globalColors_.data(), colorCount);
    } else {
        globalColors_[1] = RgbColor::White;
    }

    while (Offset() < length) {
        const uint8_t block = *cursor++;
        if (block == kTrailer)
            break;
        if (block == kExtension)
            ReadExtension();
        else if (block == kImageDescriptor && !ReadFrame())
            return false;
        // Any other byte is passed over.
    }
    return true;
}

bool GifReader::ReadFrame()
{
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;
    ReadU16LE(left);
    ReadU16LE(top);
    ReadU16LE(width);
    ReadU16LE(height);
    ReadU8(flags);
    const bool hasLocalColors = (flags & 0x80) != 0;
    const int localCount = 2 << (flags & 7);

    // Frames outside the screen, and empty ones, are passed over whole.
    if (left + width > screenWidth_ || top + height > screenHeight_ || width == 0 || height == 0) {
        if (hasLocalColors)
            cursor += std::min<int64_t>(3 * localCount, Remaining());
        if (Remaining() > 0)
            ++cursor;  // the minimum code size
        SkipSubBlocks();
        return true;
    }

    const std::optional<size_t> count = RasterByteCount(width, height);
    if (!count)
        throw std::bad_alloc();
    // LZW codes stand for a few thousand pixels a byte at most: frames far
    // larger than the whole file could hold are refused before allocation.
    framePixels_ += *count;
    if (!RasterSizeFitsData(framePixels_, length))
        return Error(RASTER_END_OF_FILE);
    std::unique_ptr<RgbColor[]> pixels(new RgbColor[*count]());
    RasterImage* image = AppendImage();
    if (!image)
        throw std::bad_alloc();
    image->pixels = std::move(pixels);
    image->width = width;
    image->height = height;

    std::array<RgbColor, 256> localColors{};
    if (hasLocalColors)
        ReadColors(*this, localColors.data(), localCount);
    return DecodeFrame(width, height, hasLocalColors ? localColors.data() : globalColors_.data(),
                       (flags & 0x40) != 0, image->pixels.get());
}

void GifReader::ReadExtension()
{
    uint8_t label = 0;
    ReadU8(label);
    if (label == kGraphicControl) {
        uint8_t blockSize = 0;
        uint8_t terminator = 0;
        ReadU8(blockSize);
        ReadU8(controlFlags_);
        ReadU16LE(delay_);
        ReadU8(transparentIndex_);
        ReadU8(terminator);
        return;
    }
    if (label != kComment) {
        SkipSubBlocks();
        return;
    }
    AppendInfo("\r\nComments: ");
    // A comment cut short by the end of the data just ends.
    while (Remaining() > 0) {
        const int size = *cursor++;
        if (size == 0)
            break;
        const int64_t n = std::min<int64_t>(size, Remaining());
        AppendInfo(std::string(reinterpret_cast<const char*>(cursor), static_cast<size_t>(n)));
        cursor += n;
    }
}

void GifReader::SkipSubBlocks()
{
    while (Remaining() > 0) {
        const int size = *cursor++;
        if (size == 0)
            break;
        cursor += std::min<int64_t>(size, Remaining());
    }
}

bool GifReader::DecodeFrame(int width, int height, const RgbColor* palette, bool interlaced, RgbColor* pixels)
{
    if (!StartLzw())
        return false;
    const bool transparent = (controlFlags_ & 1) != 0;
    RgbColor background{};
    background.SetFromPalette(globalSettings.backgroundKey);

    int pass = 0;
    int row = 0;
    int step = interlaced ? kPassStep[0] : 1;
    for (int done = 0; done < height; ++done) {
        ReportReadProgress();
        RgbColor* out = pixels + static_cast<size_t>(row) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const int value = NextPixel();
            if (value == kBadData)
                return false;
            // Data ending early leave the rest of the frame black.
            if (value == kEndOfData)
                return true;
            if (transparent && value == transparentIndex_)
                out[x] = background;
            else
                out[x] = value < 256 ? palette[value] : RgbColor::Black;
        }
        row += step;
        while (interlaced && row >= height && pass < 3) {
            ++pass;
            row = kPassStart[pass];
            step = kPassStep[pass];
        }
    }
    // The codes after the last pixel, up to the end code.
    int value = 0;
    do
        value = NextPixel();
    while (value >= 0);
    if (value == kBadData)
        EndOfCodes();
    return true;
}

bool GifReader::StartLzw()
{
    if (Remaining() < 1)
        return false;
    minimumCodeSize_ = *cursor++;
    if (minimumCodeSize_ > kLargestMinimumCodeSize)
        return false;
    clearCode_ = 1 << minimumCodeSize_;
    endCode_ = clearCode_ + 1;
    for (int i = 0; i < kTableSize; ++i)
        table_[i] = {0, static_cast<uint16_t>(i < clearCode_ ? i : 0)};
    ResetTable();
    freshStart_ = true;
    stackTop_ = 0;
    bitPosition_ = 0;
    validBits_ = 0;
    dataEnded_ = false;
    return true;
}

void GifReader::ResetTable()
{
    codeWidth_ = minimumCodeSize_ + 1;
    nextFreeCode_ = clearCode_ + 2;
    codeLimit_ = 2 * clearCode_;
    for (int i = clearCode_; i < kTableSize; ++i)
        table_[i] = {0, 0};
}

void GifReader::EndOfCodes()
{
    // The sub-blocks after the end code, unless the empty block has been read.
    if (!dataEnded_)
        SkipSubBlocks();
    dataEnded_ = true;
}

int GifReader::NextPixel()
{
    if (stackTop_ > 0)
        return stack_[--stackTop_];

    int code = ReadCode(codeWidth_);
    if (code < 0)
        return kEndOfData;
    if (freshStart_ || code == clearCode_) {
        if (!freshStart_)
            ResetTable();
        freshStart_ = false;
        while (code == clearCode_)
            code = ReadCode(codeWidth_);
        if (code < 0)
            return kEndOfData;
        if (code == endCode_) {
            EndOfCodes();
            return kEndOfData;
        }
        firstCode_ = code;
        previousCode_ = code;
        return code;
    }
    if (code == endCode_) {
        EndOfCodes();
        return kEndOfData;
    }

    const int incoming = code;
    if (code >= nextFreeCode_) {
        // KwKwK: the string of the previous code and its own first value.
        stack_[stackTop_++] = static_cast<uint16_t>(firstCode_);
        code = previousCode_;
    }
    while (code >= clearCode_) {
        const TableEntry entry = table_[code];
        if (entry.prefix == code || stackTop_ >= kStackSize - 1)
            return kBadData;
        stack_[stackTop_++] = entry.suffix;
        code = entry.prefix;
    }
    firstCode_ = table_[code].suffix;
    stack_[stackTop_++] = static_cast<uint16_t>(firstCode_);

    if (nextFreeCode_ < kTableSize) {
        table_[nextFreeCode_] = {static_cast<uint16_t>(previousCode_), static_cast<uint16_t>(firstCode_)};
        ++nextFreeCode_;
        if (nextFreeCode_ >= codeLimit_ && codeLimit_ < kTableSize && codeWidth_ < kLargestCodeWidth) {
            codeLimit_ *= 2;
            ++codeWidth_;
        }
    }
    previousCode_ = incoming;
    return stack_[--stackTop_];
}

int GifReader::ReadCode(int width)
{
    while (bitPosition_ + width > validBits_) {
        if (dataEnded_)
            return kEndOfData;
        // Keep the bytes that hold unread bits, then append the next sub-block.
        const int firstByte = bitPosition_ / 8;
        const int keptBytes = validBits_ / 8 - firstByte;
        std::memmove(codeBuffer_.data(), codeBuffer_.data() + firstByte, static_cast<size_t>(keptBytes));
        bitPosition_ -= 8 * firstByte;
        validBits_ = 8 * keptBytes;
        if (Remaining() < 1) {
            dataEnded_ = true;
            continue;
        }
        const int size = *cursor++;
        if (size == 0) {
            dataEnded_ = true;
            continue;
        }
        const int n = static_cast<int>(std::min<int64_t>(size, Remaining()));
        std::memcpy(codeBuffer_.data() + keptBytes, cursor, static_cast<size_t>(n));
        cursor += n;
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
