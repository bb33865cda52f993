#include "raster/PngReader.h"

#include "raster/PngBridge.h"
#include "shell/RasterSize.h"
#include "shell/GlobalSettings.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr int64_t SIGNATURE_BYTES = 8;

// Everything one load holds; the libpng steps reach it through their data
// pointer, and it outlives any error jump.
struct PngLoad {
    explicit PngLoad(PngReader& r) : reader(r) {}
    ~PngLoad()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    PngLoad(const PngLoad&) = delete;
    PngLoad& operator=(const PngLoad&) = delete;

    PngReader& reader;
    PngBridge bridge;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int fileBitDepth = 0;
    int fileColorType = 0;
    int bitDepth = 0;   // of the rows libpng delivers
    int colorType = 0;  // likewise
    size_t rowBytes = 0;
    std::unique_ptr<uint8_t[]> rows;
    std::unique_ptr<png_bytep[]> rowPointers;
    bool stopped = false;  // a stop request was honoured and reported
};

// Deflate inflates a byte to 1032 at most: the densest the pixels of a file
// can come, doubled for the row filters and to spare.
uint64_t PixelsPerDataByte(int bitDepth, int colorType)
{
    int channels = 1;
    if (colorType == PNG_COLOR_TYPE_RGB)
        channels = 3;
    else if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        channels = 2;
    else if (colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        channels = 4;
    const int bits = bitDepth * channels > 0 ? bitDepth * channels : 1;
    return uint64_t{2 * 1032 * 8} / static_cast<uint64_t>(bits);
}

// The progress report and the stop request; false when the load must end.
bool ReportLoadProgress(PngLoad& load)
{
    try {
        if (load.reader.ReadProgressStopped())
            load.stopped = true;
    } catch (...) {
        load.stopped = true;
    }
    return !load.stopped;
}

void PngReadData(png_structp png, png_bytep data, size_t length)
{
    auto* load = static_cast<PngLoad*>(png_get_io_ptr(png));
    if (length == 0)
        return;
    if (load->reader.ReadBytes(data, static_cast<int64_t>(length)) != static_cast<int64_t>(length))
        png_error(png, RASTER_END_OF_FILE);
    if (!ReportLoadProgress(*load))
        png_error(png, "File parsing was stopped!");
}

void ReadHeaderStep(png_structp png, void* data)
{
    auto* load = static_cast<PngLoad*>(data);
    png_set_read_fn(png, load, PngReadData);
    png_set_sig_bytes(png, SIGNATURE_BYTES);
    png_read_info(png, load->info);
    png_get_IHDR(png, load->info, &load->width, &load->height, &load->fileBitDepth, &load->fileColorType, nullptr,
                 nullptr, nullptr);
}

// Only expansion and interlacing: the colours, grey and transparency are
// converted by us, so that the file's gamma changes nothing.
void PrepareStep(png_structp png, void* data)
{
    auto* load = static_cast<PngLoad*>(data);
    if (load->fileColorType == PNG_COLOR_TYPE_PALETTE || load->fileBitDepth < 8 ||
        png_get_valid(png, load->info, PNG_INFO_tRNS))
        png_set_expand(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, load->info);
    load->rowBytes = png_get_rowbytes(png, load->info);
    load->bitDepth = png_get_bit_depth(png, load->info);
    load->colorType = png_get_color_type(png, load->info);
}

void ReadImageStep(png_structp png, void* data)
{
    auto* load = static_cast<PngLoad*>(data);
    png_read_image(png, load->rowPointers.get());
}

// f over b with alpha a, as libpng's background compositing rounds.
unsigned Composite8(unsigned f, unsigned b, unsigned a)
{
    const unsigned t = f * a + b * (255 - a) + 128;
    return (t + (t >> 8)) >> 8;
}

unsigned Composite16(uint64_t f, uint64_t b, uint64_t a)
{
    const uint64_t t = f * a + b * (65535 - a) + 32768;
    return static_cast<unsigned>((t + (t >> 16)) >> 16);
}

// The delivered rows into 8-bit RGB over the background colour.
void ConvertRows(const PngLoad& load, RgbColor background, RgbColor* out)
{
    const bool wide = load.bitDepth == 16;
    const bool alpha = (load.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    const bool color = (load.colorType & PNG_COLOR_MASK_COLOR) != 0;
    const int channels = (color ? 3 : 1) + (alpha ? 1 : 0);
    const unsigned grey = static_cast<unsigned>(Luminance(background.red, background.green, background.blue));
    const unsigned under[3] = {color ? background.red : grey, color ? background.green : grey,
                               color ? background.blue : grey};
    for (png_uint_32 y = 0; y < load.height; ++y) {
        const uint8_t* p = load.rowPointers[y];
        for (png_uint_32 x = 0; x < load.width; ++x, ++out) {
            unsigned value[4] = {};
            for (int c = 0; c < channels; ++c)
                value[c] = wide ? (p[2 * c] << 8) | p[2 * c + 1] : p[c];
            p += wide ? 2 * channels : channels;
            const int colors = color ? 3 : 1;
            unsigned result[3] = {};
            for (int c = 0; c < colors; ++c) {
                if (!alpha)
                    result[c] = wide ? value[c] >> 8 : value[c];
                else if (wide)
                    result[c] = Composite16(value[c], under[c] | (under[c] << 8), value[colors]) >> 8;
                else
                    result[c] = Composite8(value[c], under[c], value[colors]);
            }
            if (!color)
                result[1] = result[2] = result[0];
            *out = {static_cast<uint8_t>(result[0]), static_cast<uint8_t>(result[1]),
                    static_cast<uint8_t>(result[2])};
        }
    }
}

constexpr RasterLoadSteps PNG_STEPS = {.percentFirst = true, .markup = true};

}  // namespace

PngReader::PngReader() : RasterReader(FILE_TYPE_PNG, PNG_STEPS) {}

RasterFailure PngReader::Detect()
{
    // Without the signature the file is refused without a message.
    if (length < SIGNATURE_BYTES || png_sig_cmp(buffer.get(), 0, SIGNATURE_BYTES) != 0)
        return RasterFailure::Unrecognised;
    cursor += SIGNATURE_BYTES;
    return RasterFailure::None;
}

RasterFailure PngReader::Decode(const std::string&)
{
    PngLoad load(*this);
    load.bridge.warnings = this;
    // A stop request reported in PngReadData ends the read through png_error.
    auto libraryFailure = [&] { return load.stopped ? RasterFailure::Stopped : LibraryFailure(load.bridge.message); };
    load.png = PngBridgeCreateRead(load.bridge);
    if (load.png)
        load.info = png_create_info_struct(load.png);
    if (!load.png || !load.info)
        return RasterFailure::NoMemory;
    if (!PngBridgeRun(load.png, ReadHeaderStep, &load))
        return libraryFailure();
    AppendInfo("\r\nFormat: PNG");
    char text[96];
    std::snprintf(text, sizeof text, "\r\nDimensions: %ux%u\r\nBit depth:  %d", load.width, load.height,
                  load.fileBitDepth);
    AppendInfo(text);
    if (!PngBridgeRun(load.png, PrepareStep, &load))
        return libraryFailure();

    const std::optional<size_t> pixelCount = RasterByteCount(load.width, load.height);
    // A vast image from a few bytes is refused before it is allocated.
    if (pixelCount &&
        !RasterSizeFitsData(*pixelCount, Remaining(), PixelsPerDataByte(load.fileBitDepth, load.fileColorType)))
        return RasterFailure::EndOfFile;
    // libpng writes every row or fails: nothing is zero-filled first. Rows of
    // 8-bit RGB are our pixels already and go straight into the image.
    const bool plainRgb = load.bitDepth == 8 && load.colorType == PNG_COLOR_TYPE_RGB &&
                          load.rowBytes == size_t{load.width} * sizeof(RgbColor);
    RasterImage* image = nullptr;
    if (pixelCount) {
        if (!plainRgb)
            load.rows = AllocatePixelRowsForOverwrite(load.height, static_cast<int64_t>(load.rowBytes));
        if (plainRgb || load.rows)
            load.rowPointers.reset(new (std::nothrow) png_bytep[load.height ? load.height : 1]);
    }
    if (load.rowPointers)
        image = AppendImage();
    if (image)
        image->pixels = AllocatePixelsForOverwrite<RgbColor>(load.width, load.height);
    if (!image || !image->pixels)
        return RasterFailure::NoMemory;
    image->width = static_cast<int>(load.width);
    image->height = static_cast<int>(load.height);
    uint8_t* rows = plainRgb ? reinterpret_cast<uint8_t*>(image->pixels.get()) : load.rows.get();
    for (png_uint_32 y = 0; y < load.height; ++y)
        load.rowPointers[y] = rows + static_cast<size_t>(y) * load.rowBytes;
    if (!PngBridgeRun(load.png, ReadImageStep, &load))
        return libraryFailure();
    if (!plainRgb) {
        RgbColor background{};
        background.SetFromPalette(globalSettings.backgroundKey);
        ConvertRows(load, background, image->pixels.get());
    }
    return RasterFailure::None;
}
