#include "raster/RasterReader.h"

#include "raster/BmpReader.h"
#include "raster/GifReader.h"
#include "raster/JpegReader.h"
#include "raster/PcxReader.h"
#include "raster/PngReader.h"
#include "raster/TiffReader.h"
#include "raster/XpmReader.h"
#include "shell/ValueRestorer.h"

#include <new>
#include <utility>

namespace {

// The first 16-bit value of the OS/2 bitmap array, colour icon, colour
// pointer, icon and pointer files: accepted, but they hold no image we read.
constexpr uint16_t kOs2Kinds[] = {0x4142, 0x4943, 0x4349, 0x5043, 0x5450};
constexpr uint16_t kBitmapKind = 0x4D42;  // "BM"

}  // namespace

RasterReader::RasterReader() : FileReader(FILE_TYPE_BMP) {}

RasterReader::RasterReader(FileType type) : FileReader(type) {}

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

void RasterReader::BeginLoad()
{
    ClearInfo();
    FreeImages();
    state = READER_OK;
}

bool RasterReader::ReadProgressStopped()
{
    const bool stopPending = stopRequested != 0;
    ReportReadProgress();
    return stopPending && !stopRequested;
}

bool RasterReader::BeginBufferedLoad(const std::string& path)
{
    BeginLoad();
    lastPercent = 0;
    ReportPercent(0, false);
    return OpenBuffer(path, 0);
}

bool RasterReader::AbandonLoad(const std::string& failure, bool reported)
{
    FreeImages();
    FreeBuffer();
    if (!reported) {
        ValueRestorer restore(throwOnError);
        throwOnError = 0;
        Error(failure);
    }
    return false;
}

void RasterReader::FinishLoad(bool extractMarkup)
{
    FreeBuffer();
    if (extractMarkup)
        for (int i = imageCount - 1; i >= 0; --i)
            if (images[i].pixels)
                images[i].ExtractMarkup();
    ReportProgress("", true);
}

bool RasterReader::Load(const std::string& path)
{
    BeginLoad();
    if (!OpenBuffer(path, 0))
        return false;

    bool ok = false;
    try {
        uint16_t kind = 0;
        const uint8_t* start = cursor;
        if (ReadU16LE(kind)) {
            cursor = start;
            AppendInfo("\r\nFormat: ");
            bool known = false;
            for (uint16_t os2 : kOs2Kinds)
                known = known || kind == os2;
            if (kind == kBitmapKind) {
                AppendInfo("Bitmap (BMP)");
                ok = ReadBmpImage(*this);
            } else if (known) {
                ok = true;
            } else {
                Error("File is not a valid bitmap file!");
            }
        }
    } catch (const ParserException&) {
        // Reported by Error while the reader was set to throw.
        ok = false;
    }
    if (!ok) {
        FreeImages();
        FreeBuffer();
        return false;
    }
    FinishLoad(true);
    return true;
}

std::unique_ptr<RasterReader> CreateRasterReader(FileType type)
{
    switch (type) {
    case FILE_TYPE_BMP:
        return std::make_unique<RasterReader>();
    case FILE_TYPE_GIF:
        return std::make_unique<GifReader>();
    case FILE_TYPE_JPEG:
        return std::make_unique<JpegReader>();
    case FILE_TYPE_PCX:
        return std::make_unique<PcxReader>();
    case FILE_TYPE_PNG:
        return std::make_unique<PngReader>();
    case FILE_TYPE_TIFF:
        return std::make_unique<TiffReader>();
    case FILE_TYPE_XPM:
        return std::make_unique<XpmReader>();
    default:
        return nullptr;
    }
}
