#include "raster/PngReader.h"

#include "raster/PngBridge.h"
#include "raster/RowReducer.h"
#include "shell/RasterSize.h"
#include "shell/GlobalSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr int64_t SIGNATURE_BYTES = 8;
// The parse buffer is a window of this size on the file that was opened,
// moved on as libpng reads, so a load holds the image and not the file as well.
constexpr int64_t WINDOW_BYTES = int64_t{1} << 16;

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
    std::unique_ptr<uint8_t[]> rows;  // every row, or the one row a reduction reads into
    std::unique_ptr<png_bytep[]> rowPointers;
    bool stopped = false;  // a stop request was honoured and reported
    bool readFailed = false;  // the file could not be read, and that was shown
    bool threw = false;       // the read threw, which libpng's frames must not see
    // A bounded load's reduction: rows read one at a time, an interlaced
    // file's pass by pass (without libpng's interlace handling, which needs
    // every row at once).
    bool reduce = false;
    RgbColor background{};
    std::unique_ptr<RgbColor[]> converted;  // one row
    RowReducer reducer;
    RasterImage* image = nullptr;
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

// The bytes of the file that the load has not read yet.
int64_t FileRemaining(const PngReader& reader)
{
    return reader.fileSize - reader.Offset();
}

// n bytes at the cursor, the window moved on as it runs out; false when the
// file ends first or a read fails (readFailed, its message shown).
bool TakeFileBytes(PngLoad& load, uint8_t* out, int64_t n)
{
    PngReader& reader = load.reader;
    if (n > FileRemaining(reader))
        return false;
    for (;;) {
        const int64_t count = std::min(n, reader.Remaining());
        std::memcpy(out, reader.cursor, static_cast<size_t>(count));
        reader.cursor += count;
        out += count;
        n -= count;
        if (n == 0)
            return true;
        if (!reader.RefillWindow()) {
            load.readFailed = true;
            return false;
        }
        // Cannot happen: the size check leaves bytes past the window, and a
        // short read fails the refill. Kept so that a refill that moved
        // nothing cannot spin.
        if (reader.Remaining() == 0)
            return false;
    }
}

void PngReadData(png_structp png, png_bytep data, size_t length)
{
    auto* load = static_cast<PngLoad*>(png_get_io_ptr(png));
    if (length == 0)
        return;
    // Nothing may unwind through libpng's frames: a failure while a failed
    // read is being shown ends the load as a want of memory.
    bool taken = false;
    try {
        taken = TakeFileBytes(*load, data, static_cast<int64_t>(length));
    } catch (...) {
        load->threw = true;
    }
    if (load->threw)
        png_error(png, "");
    if (!taken)
        png_error(png, load->readFailed ? "" : RASTER_END_OF_FILE);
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
    if (!load->reduce)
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

// Rows of 8-bit RGB as libpng delivers them are our pixels already.
bool PlainRgb(const PngLoad& load)
{
    return load.bitDepth == 8 && load.colorType == PNG_COLOR_TYPE_RGB &&
           load.rowBytes == size_t{load.width} * sizeof(RgbColor);
}

// count delivered pixels from p into 8-bit RGB over the background colour.
void ConvertRow(const PngLoad& load, const uint8_t* p, size_t count, RgbColor* out)
{
    const bool wide = load.bitDepth == 16;
    const bool alpha = (load.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    const bool color = (load.colorType & PNG_COLOR_MASK_COLOR) != 0;
    const int channels = (color ? 3 : 1) + (alpha ? 1 : 0);
    const RgbColor background = load.background;
    const unsigned grey = static_cast<unsigned>(Luminance(background.red, background.green, background.blue));
    const unsigned under[3] = {color ? background.red : grey, color ? background.green : grey,
                               color ? background.blue : grey};
    for (size_t x = 0; x < count; ++x, ++out) {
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

// The rows one at a time into the reducer.
void ReduceRowsStep(png_structp png, void* data)
{
    auto* load = static_cast<PngLoad*>(data);
    const bool plainRgb = PlainRgb(*load);
    for (png_uint_32 y = 0; y < load->height; ++y) {
        png_read_row(png, load->rows.get(), nullptr);
        if (plainRgb) {
            load->reducer.AddRow(reinterpret_cast<const RgbColor*>(load->rows.get()));
            continue;
        }
        ConvertRow(*load, load->rows.get(), load->width, load->converted.get());
        load->reducer.AddRow(load->converted.get());
    }
}

// An interlaced file's pass rows, each pixel at its place in the image: the
// reduced image, which the reducer has allocated, takes the first pixel of
// each block (averages would need sums for the whole image, as the passes
// revisit every block).
void SampleInterlacedStep(png_structp png, void* data)
{
    auto* load = static_cast<PngLoad*>(data);
    const uint64_t f = static_cast<uint64_t>(load->reducer.Factor());
    const size_t outWidth = static_cast<size_t>(load->image->width);
    for (int pass = 0; pass < 7; ++pass) {
        const png_uint_32 columns = PNG_PASS_COLS(load->width, pass);
        const png_uint_32 rows = PNG_PASS_ROWS(load->height, pass);
        // libpng skips the empty passes too.
        if (columns == 0 || rows == 0)
            continue;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, load->rows.get(), nullptr);
            const uint64_t y = PNG_ROW_FROM_PASS_ROW(uint64_t{r}, pass);
            if (y % f != 0)
                continue;
            ConvertRow(*load, load->rows.get(), columns, load->converted.get());
            RgbColor* out = load->image->pixels.get() + static_cast<size_t>(y / f) * outWidth;
            for (png_uint_32 c = 0; c < columns; ++c) {
                const uint64_t x = PNG_COL_FROM_PASS_COL(uint64_t{c}, pass);
                if (x % f == 0)
                    out[x / f] = load->converted[c];
            }
        }
    }
}

// A bounded load's larger image; RasterFailure::Library when libpng failed.
RasterFailure DecodeReduced(PngLoad& load)
{
    PngReader& reader = load.reader;
    // No image of the file's size is made: only the data bound its pixels.
    if (!RasterSizeFitsData(uint64_t{load.width} * load.height, FileRemaining(reader),
                            PixelsPerDataByte(load.fileBitDepth, load.fileColorType)))
        return RasterFailure::EndOfFile;
    load.rows = AllocatePixelRowsForOverwrite(1, static_cast<int64_t>(load.rowBytes));
    load.converted = AllocatePixelsForOverwrite<RgbColor>(load.width, 1);
    load.image = load.rows && load.converted ? reader.AppendImage() : nullptr;
    if (!load.image || !load.reducer.Start(*load.image, load.width, load.height,
                                           RowReducer::FactorFor(load.width, load.height, reader.maxSide), false))
        return RasterFailure::NoMemory;
    const bool interlaced = png_get_interlace_type(load.png, load.info) != PNG_INTERLACE_NONE;
    return PngBridgeRun(load.png, interlaced ? SampleInterlacedStep : ReduceRowsStep, &load) ? RasterFailure::None
                                                                                            : RasterFailure::Library;
}

constexpr RasterLoadSteps PNG_STEPS = {.percentFirst = true, .markup = true, .bufferLimit = WINDOW_BYTES};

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
    // A stop request or a failed read, reported in PngReadData, ends the
    // read through png_error.
    auto libraryFailure = [&] {
        if (load.stopped)
            return RasterFailure::Stopped;
        if (load.threw)
            return RasterFailure::NoMemory;
        return load.readFailed ? RasterFailure::Reported : LibraryFailure(load.bridge.message);
    };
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
    load.reduce = ExceedsBound(load.width, load.height);
    if (!PngBridgeRun(load.png, PrepareStep, &load))
        return libraryFailure();
    load.background.SetFromPalette(globalSettings.backgroundKey);
    if (load.reduce) {
        const RasterFailure failure = DecodeReduced(load);
        return failure == RasterFailure::Library ? libraryFailure() : failure;
    }

    const std::optional<size_t> pixelCount = RasterByteCount(load.width, load.height);
    // A vast image from a few bytes is refused before it is allocated.
    if (pixelCount &&
        !RasterSizeFitsData(*pixelCount, FileRemaining(*this),
                            PixelsPerDataByte(load.fileBitDepth, load.fileColorType)))
        return RasterFailure::EndOfFile;
    // libpng writes every row or fails: nothing is zero-filled first. Rows of
    // 8-bit RGB go straight into the image.
    const bool plainRgb = PlainRgb(load);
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
    if (!plainRgb)
        for (png_uint_32 y = 0; y < load.height; ++y)
            ConvertRow(load, load.rowPointers[y], load.width,
                       image->pixels.get() + static_cast<size_t>(y) * load.width);
    return RasterFailure::None;
}
