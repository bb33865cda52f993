#include "raster/TiffWriter.h"

#include "platform/ReplacingFile.h"
#include "raster/RasterWriter.h"
#include "raster/TiffBridge.h"
#include "shell/ErrorReport.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Closes the handle on every way out.
struct TiffCloser {
    void operator()(TIFF* tif) const { Tiff().TIFFClose(tif); }
};

// The worst a row can code to: two bytes out for each byte in, and a spare header.
size_t PackBitsBound(size_t n)
{
    return 2 * n + 2;
}

// How many bytes from p on differ from the byte after them (the last byte of
// the row from nothing): the bytes before the next run, when p starts no run.
size_t SinglesAhead(const uint8_t* p, size_t n)
{
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Fu;
    size_t m = 0;
    for (; m + 9 <= n; m += 8) {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, p + m, 8);
        std::memcpy(&b, p + m + 1, 8);
        const uint64_t x = a ^ b;
        // The high bit of each byte of x that is zero, exactly.
        const uint64_t equal = ~(((x & LOW7) + LOW7) | x | LOW7);
        if (equal) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(equal)
                                                                       : std::countl_zero(equal);
            return m + static_cast<size_t>(bit) / 8;
        }
    }
    while (m + 1 < n && p[m] != p[m + 1])
        ++m;
    return m + 1 == n ? n : m;
}

}  // namespace

size_t EncodePackBitsRow(const uint8_t* row, size_t n, uint8_t* out)
{
    // libtiff's coder, step for step: a literal, a run of two and one more
    // byte join into a single literal while the literal has room.
    enum { BASE, LITERAL, RUN, LITERAL_RUN } state = BASE;
    uint8_t* op = out;
    uint8_t* lastLiteral = nullptr;
    const uint8_t* const end = row + n;
    const uint8_t* bp = row;
    while (bp < end) {
        if (state == BASE || state == LITERAL) {
            // Bytes unlike both neighbours go into literals in bulk, as the
            // steps below would add them one by one.
            size_t m = SinglesAhead(bp, static_cast<size_t>(end - bp));
            while (m > 0) {
                if (state == BASE) {
                    lastLiteral = op;
                    *op++ = 0;
                    *op++ = *bp++;
                    --m;
                    state = LITERAL;
                    continue;
                }
                const size_t k = std::min<size_t>(m, 127 - *lastLiteral);
                std::memcpy(op, bp, k);
                op += k;
                bp += k;
                m -= k;
                *lastLiteral = static_cast<uint8_t>(*lastLiteral + k);
                if (*lastLiteral == 127)
                    state = BASE;
            }
            if (bp == end)
                break;
        }
        const uint8_t b = *bp++;
        size_t run = 1;
        while (bp < end && *bp == b) {
            ++bp;
            ++run;
        }
        for (;;) {
            if (state == LITERAL_RUN) {
                if (run == 1 && op[-2] == 0xFF && *lastLiteral < 126) {
                    *lastLiteral = static_cast<uint8_t>(*lastLiteral + 2);
                    state = *lastLiteral == 127 ? BASE : LITERAL;
                    op[-2] = op[-1];
                } else {
                    state = RUN;
                }
                continue;
            }
            if (run > 1) {
                state = state == LITERAL ? LITERAL_RUN : RUN;
                const size_t part = std::min<size_t>(run, 128);
                *op++ = static_cast<uint8_t>(1 - static_cast<int>(part));
                *op++ = b;
                run -= part;
                if (run > 0)
                    continue;
            } else if (state == LITERAL) {
                if (++*lastLiteral == 127)
                    state = BASE;
                *op++ = b;
            } else {
                lastLiteral = op;
                *op++ = 0;
                *op++ = b;
                state = LITERAL;
            }
            break;
        }
    }
    return static_cast<size_t>(op - out);
}

void WriteTiff(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int w = image.width > 0 ? image.width : 0;
    const int h = image.height > 0 ? image.height : 0;

    // libtiff seeks back to write the directory: a pipe cannot take it.
    ReplacingFile file;
    switch (file.Open(path, WriteOrder::Patched)) {
    case ReplacingOpen::Opened:
        break;
    case ReplacingOpen::CannotSeek:
        ShowCannotWrite(path);
        return;
    case ReplacingOpen::Failed:
        // As libtiff's own open says it.
        ShowError(path + ": " + std::strerror(errno));
        return;
    }
    TiffBridge bridge;  // no reader: warnings are dropped
    {
        // "b" is libtiff's big-endian byte order: the file starts "MM".
        std::unique_ptr<TIFF, TiffCloser> tif(TiffBridgeOpenFile(file.Get(), path, "wb", bridge));
        if (!tif) {
            ShowError(bridge.message);
            return;
        }
        TIFF* t = tif.get();
        const TiffLibrary& tiff = Tiff();
        tiff.TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
        tiff.TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
        tiff.TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        tiff.TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        tiff.TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        tiff.TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        tiff.TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        tiff.TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);

        // One row a strip, coded here as libtiff codes it and handed over raw.
        tiff.TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
        const size_t rowBytes = 3 * static_cast<size_t>(w);
        std::unique_ptr<RgbColor[]> row(new (std::nothrow) RgbColor[static_cast<size_t>(w)]);
        std::unique_ptr<uint8_t[]> coded(new (std::nothrow) uint8_t[PackBitsBound(rowBytes)]);
        if (!row || !coded) {
            TiffBridgeFail(bridge, "Can't save file!");
        } else {
            for (int y = 0; y < h && !bridge.failed; ++y) {
                // Red, green, blue: the colours' own byte order.
                WriterRow(image, y, mode, row.get());
                const size_t size = EncodePackBitsRow(reinterpret_cast<const uint8_t*>(row.get()), rowBytes,
                                                      coded.get());
                if (tiff.TIFFWriteRawStrip(t, static_cast<uint32_t>(y), coded.get(), static_cast<tmsize_t>(size)) < 0)
                    break;
            }
        }
    }
    // The last strips and the directory are written as the handle closes.
    if (bridge.failed)
        ShowError(bridge.message);
    else if (!file.Commit())
        ShowCannotWrite(path);
}
