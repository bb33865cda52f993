#include "raster/TiffReader.h"

#include "raster/RowReducer.h"
#include "raster/TiffBridge.h"
#include "shell/GlobalSettings.h"
#include "shell/RasterSize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// libtiff hands its put routine the address of the image state; the 1-bit
// target follows it.
struct BilevelTarget {
    TIFFRGBAImage image;  // first
    uint8_t* bits;
    size_t stride;
    uint32_t width;
    uint32_t height;
    bool inverted;  // min-is-white: a set bit must still mean white
};

// Places a block of 1-bit rows: row r at (x, y + r) of the target. libtiff
// asks for whole rows of a strip, or one tile; each source row holds
// (w + 7) / 8 bytes, then fromskew / 8 bytes to skip.
void PutBilevel(TIFFRGBAImage* image, uint32_t*, uint32_t x, uint32_t y, uint32_t w, uint32_t h, int32_t fromskew,
                int32_t, unsigned char* source)
{
    auto* target = reinterpret_cast<BilevelTarget*>(image);
    const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
    const size_t skip = fromskew > 0 ? static_cast<size_t>(fromskew) / 8 : 0;
    const uint8_t flip = target->inverted ? 0xFF : 0x00;
    if (x >= target->width)
        return;
    for (uint32_t r = 0; r < h && static_cast<uint64_t>(y) + r < target->height; ++r, source += rowBytes + skip) {
        uint8_t* out = target->bits + (static_cast<size_t>(y) + r) * target->stride;
        if (x % 8 == 0) {
            const size_t room = target->stride - x / 8;
            const size_t n = rowBytes < room ? rowBytes : room;
            for (size_t i = 0; i < n; ++i)
                out[x / 8 + i] = static_cast<uint8_t>(source[i] ^ flip);
            continue;
        }
        // Tiles are 16 pixels wide or more; an odd width from a broken file goes bit by bit.
        for (uint32_t i = 0; i < w && x + i < target->width; ++i) {
            const bool white = (((source[i / 8] ^ flip) >> (7 - i % 8)) & 1) != 0;
            const uint32_t column = x + i;
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (column % 8));
            if (white)
                out[column / 8] |= mask;
            else
                out[column / 8] &= static_cast<uint8_t>(~mask);
        }
    }
}

// The size of the open file, 0 when it cannot be told.
int64_t FileSizeOf(TIFF* tif)
{
    struct stat info;
    return fstat(Tiff().TIFFFileno(tif), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

bool IsFaxCoded(TIFF* tif)
{
    uint16_t compression = COMPRESSION_NONE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
           compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { Tiff().TIFFClose(tif); }
};

// Ends libtiff's image state however the page ends.
class RgbaImageEnd {
public:
    explicit RgbaImageEnd(TIFFRGBAImage& image) : image_(image) {}
    ~RgbaImageEnd() { Tiff().TIFFRGBAImageEnd(&image_); }
    RgbaImageEnd(const RgbaImageEnd&) = delete;
    RgbaImageEnd& operator=(const RgbaImageEnd&) = delete;

private:
    TIFFRGBAImage& image_;
};

constexpr RasterLoadSteps TIFF_STEPS = {.parseBuffer = false, .markup = true};

// Each fax row takes one bit at the least (a blank row in two-dimensional coding).
constexpr uint64_t FAX_ROWS_PER_DATA_BYTE = 8;

// What the pages of one file that go through the RGBA raster (or are
// reduced) have claimed so far, against what the file's data can stand for.
struct DataClaims {
    uint64_t rgbaPixels = 0;
    uint64_t faxRows = 0;
};

// Coded strips hold a few thousand samples a byte at most: pages far larger
// than the whole file could hold are refused before anything is allocated
// for them. Fax coding packs a blank row into one bit at any width, beyond
// any bound on pixels a byte: fax pages (rotated ones come here) are bounded
// by their rows instead. False when the page is refused.
bool DataCanHold(TIFF* tif, const TIFFRGBAImage& image, uint32_t width, uint32_t height, DataClaims& claims)
{
    const uint64_t bitsPerPixel = std::max(1, static_cast<int>(image.bitspersample) * image.samplesperpixel);
    const uint64_t pixelsPerByte = std::max<uint64_t>(1, RASTER_PIXELS_PER_DATA_BYTE * 8 / bitsPerPixel);
    const uint64_t pagePixels = uint64_t{width} * height;
    const int64_t fileBytes = FileSizeOf(tif);
    if (IsFaxCoded(tif)) {
        claims.faxRows += height;
        return pagePixels <= RASTER_PIXELS_WITHOUT_DATA ||
               (fileBytes > 0 && claims.faxRows / FAX_ROWS_PER_DATA_BYTE <= static_cast<uint64_t>(fileBytes));
    }
    claims.rgbaPixels += pagePixels;
    return RasterSizeFitsData(claims.rgbaPixels, fileBytes, pixelsPerByte);
}

// The background colour's channels, which alpha lets through.
using BackgroundUnder = std::array<unsigned, 3>;

BackgroundUnder BackgroundColour()
{
    RgbColor background{};
    background.SetFromPalette(globalSettings.backgroundKey);
    return {background.red, background.green, background.blue};
}

// The rows of a strip, or of a row of tiles; 0 when the file gives none.
uint32_t StripRows(TIFF* tif)
{
    const TiffLibrary& tiff = Tiff();
    uint32_t rows = 0;
    if (tiff.TIFFIsTiled(tif))
        tiff.TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
    else
        tiff.TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    return rows;
}

// Pixel word v of libtiff's RGBA raster over the background colour.
RgbColor CompositeWord(uint32_t v, const BackgroundUnder& under)
{
    const unsigned a = TIFFGetA(v);
    unsigned c[3] = {TIFFGetR(v), TIFFGetG(v), TIFFGetB(v)};
    if (a != 255) {
        // Divided by 256, as the format's first reader did.
        for (int k = 0; k < 3; ++k)
            c[k] = (c[k] * a + under[k] * (255 - a)) >> 8;
    }
    return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
}

// A reduced page is decoded a strip (or a row of tiles) at a time; a larger
// one would hold much of the page at once and is refused: 64 MB, the RGBA
// raster of a 4096-pixel square.
constexpr uint64_t REDUCED_BAND_BYTES = uint64_t{64} << 20;

// A bounded load's larger page: band after band of whole strips or tiles
// through libtiff's image state into a reducer, then the result as a new
// image of the reader (none for a page that is skipped).
RasterFailure ReadReducedPage(TiffReader& reader, TIFF* tif, TiffBridge& bridge, BilevelTarget& target,
                              bool bilevel, DataClaims& claims)
{
    const uint32_t width = target.image.width;
    const uint32_t height = target.image.height;
    // libtiff's image state takes the first row of a band as an int.
    if (height > static_cast<uint32_t>(INT32_MAX))
        return RasterFailure::TooLarge;
    // Fax data bound the rows but not their width: such a page keeps the
    // pixel limit of a page read whole.
    if (IsFaxCoded(tif) && !RasterByteCount(width, height))
        return RasterFailure::NoMemory;
    if (!DataCanHold(tif, target.image, width, height, claims))
        return RasterFailure::EndOfFile;
    const uint32_t bandRows = std::clamp<uint32_t>(StripRows(tif), 1, height);
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    const uint64_t bandBytes = (bilevel ? stride : uint64_t{4} * width) * bandRows;
    if (bandBytes > REDUCED_BAND_BYTES)
        return RasterFailure::TooLarge;

    // A band of 1-bit rows, or of RGBA words and the one row they become.
    std::unique_ptr<uint8_t[]> bits;
    std::unique_ptr<uint32_t[]> words;
    std::unique_ptr<RgbColor[]> row;
    if (bilevel) {
        bits = AllocatePixelRows(bandRows, static_cast<int64_t>(stride));
    } else {
        words = AllocatePixelsForOverwrite<uint32_t>(width, bandRows);
        row = AllocatePixelsForOverwrite<RgbColor>(width, 1);
    }
    const bool bandReady = bilevel ? bits != nullptr : words && row;
    RasterImage reduced;
    RowReducer reducer;
    if (!bandReady ||
        !reducer.Start(reduced, width, height, RowReducer::FactorFor(width, height, reader.maxSide), bilevel))
        return RasterFailure::NoMemory;

    const BackgroundUnder under = BackgroundColour();
    // Rows top down within each band; a file stored bottom up gives its
    // bands from the last.
    target.image.req_orientation = ORIENTATION_TOPLEFT;
    const uint16_t orientation = target.image.orientation;
    const bool bottomUp = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
                          orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
    const uint32_t bands = (height - 1) / bandRows + 1;
    char text[64];
    for (uint32_t n = 0; n < bands; ++n) {
        const uint32_t first = (bottomUp ? bands - 1 - n : n) * bandRows;
        const uint32_t rows = std::min(bandRows, height - first);
        std::snprintf(text, sizeof text, "Processing %u line", height - n * bandRows);
        if (!reader.ReportProgress(text, false))
            return RasterFailure::Stopped;
        target.image.row_offset = static_cast<int>(first);
        target.image.col_offset = 0;
        uint32_t unusedWord = 0;
        if (bilevel) {
            std::fill(bits.get(), bits.get() + stride * rows, uint8_t{0});
            target.bits = bits.get();
            target.stride = stride;
            target.width = width;
            target.height = rows;
        }
        const int got = Tiff().TIFFRGBAImageGet(&target.image, bilevel ? &unusedWord : words.get(), width, rows);
        if (bridge.failed)
            return RasterFailure::Library;
        if (!got)
            return RasterFailure::None;  // the page is skipped
        for (uint32_t r = 0; r < rows; ++r) {
            if (bilevel) {
                reducer.AddBitRow(bits.get() + r * stride);
                continue;
            }
            const uint32_t* source = words.get() + static_cast<size_t>(r) * width;
            for (uint32_t x = 0; x < width; ++x)
                row[x] = CompositeWord(source[x], under);
            reducer.AddRow(row.get());
        }
    }
    reducer.Finish();

    RasterImage* image = reader.AppendImage();
    if (!image)
        return RasterFailure::NoMemory;
    *image = std::move(reduced);
    return RasterFailure::None;
}

// A new image of the reader's holding the page's colours or its 1-bit rows
// (the other null); null when there is no memory for it.
RasterImage* AppendPage(TiffReader& reader, uint32_t width, uint32_t height, std::unique_ptr<RgbColor[]> pixels,
                        std::unique_ptr<uint8_t[]> bits)
{
    RasterImage* image = reader.AppendImage();
    if (!image)
        return nullptr;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pixels = std::move(pixels);
    image->bits = std::move(bits);
    image->bitStride = static_cast<int>((static_cast<size_t>(width) + 7) / 8);
    return image;
}

// A page read whole takes libtiff's RGBA raster a band of whole strips (or
// a row of tiles) at a time, each band's words turned into its rows of the
// image, when a band is at most this large and a small part of the page.
constexpr uint64_t PAGE_BAND_BYTES = uint64_t{16} << 20;

// The rows of a band, or 0 when the page is better read as one raster.
uint32_t BandRowsFor(TIFF* tif, uint32_t width, uint32_t height, bool hasOrientation, uint16_t orientation)
{
    if (hasOrientation && orientation != ORIENTATION_TOPLEFT)
        return 0;
    const uint32_t bandRows = StripRows(tif);
    // The words of a band within a quarter of the page's colours.
    if (bandRows == 0 || uint64_t{bandRows} * 16 > uint64_t{height} * 3 ||
        uint64_t{4} * width * bandRows > PAGE_BAND_BYTES)
        return 0;
    return bandRows;
}

// One directory of the file into a new image of the reader (or none, for a
// page that is skipped). RasterFailure::Library stands for libtiff's error,
// whose text is in the bridge.
RasterFailure ReadPage(TiffReader& reader, TIFF* tif, TiffBridge& bridge, DataClaims& claims)
{
    const TiffLibrary& tiff = Tiff();
    uint32_t width = 0;
    uint32_t height = 0;
    tiff.TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    tiff.TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (bridge.failed)
        return RasterFailure::Library;
    char text[64];
    std::snprintf(text, sizeof text, "\r\nDimensions: %ux%u", width, height);
    reader.AppendInfo(text);
    if (!reader.ReportProgress("Reading file...", true))
        return RasterFailure::Stopped;
    // Empty pages are passed over like pages that cannot be read.
    if (width == 0 || height == 0)
        return RasterFailure::None;

    BilevelTarget target;
    std::memset(&target, 0, sizeof target);
    char reason[1024] = {};
    if (!tiff.TIFFRGBAImageBegin(&target.image, tif, 0, reason)) {
        tiff.TIFFErrorExtR(tif, tiff.TIFFFileName(tif), "%s", reason);
        TiffBridgeFail(bridge, reason);
        return RasterFailure::Library;
    }
    RgbaImageEnd end(target.image);
    if (bridge.failed)
        return RasterFailure::Library;
    if (!reader.ReportProgress("Processing image...", true))
        return RasterFailure::Stopped;

    // The 1-bit path needs rows delivered top down, one sample a pixel;
    // anything else goes through libtiff's RGBA raster.
    uint16_t orientation = ORIENTATION_TOPLEFT;
    const bool hasOrientation = tiff.TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation) != 0;
    const uint16_t photometric = target.image.photometric;
    const bool bilevel = target.image.bitspersample == 1 && target.image.samplesperpixel == 1 &&
                         (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                         (!hasOrientation || orientation == ORIENTATION_TOPLEFT);
    if (bilevel) {
        target.inverted = photometric == PHOTOMETRIC_MINISWHITE;
        target.image.req_orientation = ORIENTATION_TOPLEFT;
        target.image.put.contig = PutBilevel;
    }
    if (reader.ExceedsBound(width, height))
        return ReadReducedPage(reader, tif, bridge, target, bilevel, claims);

    std::unique_ptr<uint8_t[]> bits;
    // The RGBA raster lies in the pixel array, which is made large enough for
    // it, and is converted in place: a page needs no second array. A page of
    // small strips goes band by band instead, into pixels of its own size.
    std::unique_ptr<RgbColor[]> pixels;
    std::unique_ptr<uint32_t[]> band;
    const uint32_t bandRows = bilevel ? 0 : BandRowsFor(tif, width, height, hasOrientation, orientation);
    uint32_t* raster = nullptr;
    if (bilevel) {
        const size_t stride = (static_cast<size_t>(width) + 7) / 8;
        // Within the pixel limit too, as every image of ours.
        if (RasterByteCount(width, height))
            bits = AllocatePixelRows(height, static_cast<int64_t>(stride));
        if (!bits)
            return RasterFailure::NoMemory;
        target.bits = bits.get();
        target.stride = stride;
        target.width = width;
        target.height = height;
    } else {
        const std::optional<size_t> bytes = RasterByteCount(width, height, 4);
        const bool dataCanHold = DataCanHold(tif, target.image, width, height, claims);
        if (bytes && !dataCanHold)
            return RasterFailure::EndOfFile;
        if (bytes && bandRows > 0) {
            pixels = AllocatePixelsForOverwrite<RgbColor>(width, height);
            band = AllocatePixelsForOverwrite<uint32_t>(width, bandRows);
            if (!band)
                pixels.reset();
        } else if (bytes) {
            pixels = AllocatePixels<RgbColor>(width, height, 4);
        }
        if (!pixels)
            return RasterFailure::NoMemory;
        // new[] gives memory aligned for any type; libtiff writes words into it.
        raster = reinterpret_cast<uint32_t*>(pixels.get());
    }

    if (band) {
        const BackgroundUnder under = BackgroundColour();
        target.image.req_orientation = ORIENTATION_TOPLEFT;
        // One raster reads every strip past one libtiff reports bad, and
        // only then fails or shows its lines: so every band is read, the
        // lines shown after the last, and a raster that gives up stops there.
        RgbColor* out = pixels.get();
        for (uint32_t first = 0; first < height; first += bandRows) {
            const uint32_t rows = std::min(bandRows, height - first);
            // Words libtiff leaves unwritten read as black, as in a raster of zeros.
            std::fill(band.get(), band.get() + static_cast<size_t>(width) * rows, uint32_t{0});
            target.image.row_offset = static_cast<int>(first);
            target.image.col_offset = 0;
            if (!tiff.TIFFRGBAImageGet(&target.image, band.get(), width, rows))
                return bridge.failed ? RasterFailure::Library : RasterFailure::None;  // else the page is skipped
            if (bridge.failed)
                continue;
            const uint32_t* words = band.get();
            for (size_t n = static_cast<size_t>(width) * rows; n > 0; --n)
                *out++ = CompositeWord(*words++, under);
        }
        if (bridge.failed)
            return RasterFailure::Library;
        for (uint32_t row = 0; row < height; ++row) {
            std::snprintf(text, sizeof text, "Processing %u line", height - row);
            if (!reader.ReportProgress(text, false))
                return RasterFailure::Stopped;
        }
        return AppendPage(reader, width, height, std::move(pixels), nullptr) ? RasterFailure::None
                                                                            : RasterFailure::NoMemory;
    }

    uint32_t unusedWord = 0;
    const int got = tiff.TIFFRGBAImageGet(&target.image, bilevel ? &unusedWord : raster, width, height);
    if (bridge.failed)
        return RasterFailure::Library;
    if (!got)
        return RasterFailure::None;  // the page is skipped

    if (!bilevel) {
        const BackgroundUnder under = BackgroundColour();
        // Pixel i's word lies at byte 4i and its colour goes to byte 3i, so
        // front to back each word is read before anything is written over it.
        const uint8_t* words = reinterpret_cast<const uint8_t*>(pixels.get());
        RgbColor* out = pixels.get();
        const size_t w = width;
        for (uint32_t row = 0; row < height; ++row) {
            std::snprintf(text, sizeof text, "Processing %u line", height - row);
            if (!reader.ReportProgress(text, false))
                return RasterFailure::Stopped;
            for (size_t x = 0; x < w; ++x, words += 4) {
                uint32_t v = 0;
                std::memcpy(&v, words, sizeof v);
                *out++ = CompositeWord(v, under);
            }
        }
    }

    RasterImage* image = AppendPage(reader, width, height, std::move(pixels), std::move(bits));
    if (!image)
        return RasterFailure::NoMemory;
    // libtiff's raster starts at the bottom row.
    if (!bilevel)
        image->FlipRows();
    return RasterFailure::None;
}

}  // namespace

TiffReader::TiffReader() : RasterReader(FILE_TYPE_TIFF, TIFF_STEPS) {}

RasterFailure TiffReader::Decode(const std::string& path)
{
    TiffBridge bridge;
    bridge.warnings = this;
    RasterFailure failure = RasterFailure::None;
    {
        std::unique_ptr<TIFF, TiffCloser> tif(TiffBridgeOpen(path, "rm", bridge));
        if (tif) {
            AppendInfo("\r\nFormat: TIFF");
            DataClaims claims;
            // A bounded load ends with its first image.
            do {
                failure = ReadPage(*this, tif.get(), bridge, claims);
            } while (failure == RasterFailure::None && !(maxSide > 0 && imageCount > 0) &&
                     Tiff().TIFFReadDirectory(tif.get()));
        }
        // The open, or the last directory read, may have failed too.
        if (failure == RasterFailure::None && bridge.failed)
            failure = RasterFailure::Library;
    }
    return failure == RasterFailure::Library ? LibraryFailure(bridge.message) : failure;
}
