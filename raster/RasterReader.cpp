#include "raster/RasterReader.h"

#include "raster/BmpReader.h"
#include "raster/MarkupLayer.h"
#include "shell/ValueRestorer.h"

#include <new>
#include <utility>

namespace {

// The first 16-bit value of the OS/2 bitmap array, colour icon, colour
// pointer, icon and pointer files: accepted, but they hold no image we read.
constexpr uint16_t OS2_KINDS[] = {0x4142, 0x4943, 0x4349, 0x5043, 0x5450};
constexpr uint16_t BITMAP_KIND = 0x4D42;  // "BM"

// The headers and palette come from the parse buffer; the pixels of an
// uncompressed bitmap are read from the file into their rows.
constexpr RasterLoadSteps BITMAP_STEPS = {.markup = true, .bufferLimit = int64_t{1} << 16};

// The text shown for a failure kind; null for the silent kinds.
const char* FailureText(RasterFailure failure)
{
    switch (failure) {
    case RasterFailure::NotBitmap:
        return "File is not a valid bitmap file!";
    case RasterFailure::NotGif:
        return "File is not a valid GIF file!";
    case RasterFailure::BadGifVersion:
        return "Bad GIF version!";
    case RasterFailure::Illegal:
        return RASTER_ILLEGAL;
    case RasterFailure::Unsupported:
        return RASTER_UNSUPPORTED;
    case RasterFailure::NoMemory:
        return RASTER_NO_MEMORY;
    case RasterFailure::EndOfFile:
    case RasterFailure::CutShort:
        return RASTER_END_OF_FILE;
    default:
        return nullptr;
    }
}

}  // namespace

RasterReader::RasterReader() : RasterReader(FILE_TYPE_BMP, BITMAP_STEPS) {}

RasterReader::RasterReader(FileType type, const RasterLoadSteps& steps) : FileReader(type), steps_(steps) {}

RasterReader::~RasterReader()
{
    FreeImages();
    FreeBuffer();
}

void RasterReader::FreeImages()
{
    images.reset();
    imageCount = 0;
    capacity_ = 0;
}

RasterImage* RasterReader::AppendImage()
{
    if (imageCount == capacity_) {
        // Doubling keeps many frames or pages linear.
        const int grown = capacity_ < 4 ? 4 : (capacity_ > (1 << 29) ? -1 : capacity_ * 2);
        if (grown < 0)
            return nullptr;
        std::unique_ptr<RasterImage[]> larger(new (std::nothrow) RasterImage[static_cast<size_t>(grown)]);
        if (!larger)
            return nullptr;
        for (int i = 0; i < imageCount; ++i)
            larger[i] = std::move(images[i]);
        images = std::move(larger);
        capacity_ = grown;
    }
    return &images[imageCount++];
}

bool RasterReader::ReadProgressStopped()
{
    const bool stopPending = stopRequested != 0;
    ReportReadProgress();
    return stopPending && !stopRequested;
}

RasterFailure RasterReader::LibraryFailure(const std::string& text)
{
    libraryText_ = text;
    return RasterFailure::Library;
}

void RasterReader::ReportFailure(RasterFailure failure)
{
    const char* text = failure == RasterFailure::Library ? libraryText_.c_str() : FailureText(failure);
    if (text)
        Error(text);
}

bool RasterReader::Load(const std::string& path)
{
    // Failures come back as kinds: nothing is thrown through a decoder (nor
    // through the library frames under it).
    ValueRestorer restore(throwOnError);
    throwOnError = 0;

    ClearInfo();
    FreeImages();
    state = READER_OK;
    tooLarge_ = false;
    if (steps_.percentFirst) {
        lastPercent = 0;
        ReportPercent(0, false);
    }
    // An open failure has been reported.
    if (steps_.parseBuffer && !OpenWindowOrWhole(path, steps_.bufferLimit)) {
        FreeBuffer();
        return false;
    }

    bool decoding = false;
    RasterFailure failure = Detect();
    if (failure == RasterFailure::None) {
        decoding = true;
        failure = Decode(path);
    }
    if (failure == RasterFailure::CutShort) {
        // The image read so far stands: the message is shown, but the load
        // and the run succeed.
        ShownWarning(FailureText(failure));
        failure = RasterFailure::None;
    }
    if (failure == RasterFailure::None) {
        FreeBuffer();
        if (steps_.markup)
            for (int i = imageCount - 1; i >= 0; --i)
                if (images[i].pixels)
                    ExtractMarkup(images[i]);
        ReportProgress("", true);
        if (!steps_.imageRequired || imageCount > 0)
            return true;
        failure = RasterFailure::Illegal;
    }

    tooLarge_ = failure == RasterFailure::TooLarge;
    if (failure != RasterFailure::BadData)
        FreeImages();
    FreeBuffer();
    ReportFailure(failure);
    if (decoding && steps_.progressAfterFailedDecode)
        ReportProgress("", true);
    return false;
}

RasterFailure RasterReader::Detect()
{
    return RasterFailure::None;
}

RasterFailure RasterReader::Decode(const std::string&)
{
    uint16_t kind = 0;
    const uint8_t* start = cursor;
    if (!TakeU16LE(*this, kind))
        return RasterFailure::EndOfFile;
    cursor = start;
    AppendInfo("\r\nFormat: ");
    bool os2 = false;
    for (uint16_t other : OS2_KINDS)
        os2 = os2 || kind == other;
    if (os2)
        return RasterFailure::None;
    if (kind != BITMAP_KIND)
        return RasterFailure::NotBitmap;
    AppendInfo("Bitmap (BMP)");
    RasterImage* image = AppendImage();
    if (!image)
        return RasterFailure::NoMemory;
    return ReadBmpImage(*this, *image, maxSide);
}

bool TakeU8(FileReader& file, uint8_t& out)
{
    return file.Remaining() >= 1 && file.ReadU8(out);
}

bool TakeU16LE(FileReader& file, uint16_t& out)
{
    return file.Remaining() >= 2 && file.ReadU16LE(out);
}

bool Take32LE(FileReader& file, uint32_t& out)
{
    return file.Remaining() >= 4 && file.Read32LE(out);
}
