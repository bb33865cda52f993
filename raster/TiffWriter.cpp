#include "raster/TiffWriter.h"

#include "platform/ReplacingFile.h"
#include "raster/RasterWriter.h"
#include "raster/TiffBridge.h"
#include "shell/ErrorReport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Closes the handle on every way out.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

}  // namespace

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
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);

        // Whole strips, each coded at once (one row a strip today). The strip
        // buffer holds the packed rows with room past the last one, cleared.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 1));
        uint32_t rowsPerStrip = 1;
        TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, static_cast<uint32_t>(std::max(h, 1)));
        const tmsize_t scanline = TIFFScanlineSize(t);
        const size_t rowBytes = scanline > 0 ? static_cast<size_t>(scanline) : size_t{0};
        const size_t packed = static_cast<size_t>(((static_cast<int64_t>(w) * 24 + 15) / 8) & ~int64_t{1});
        const size_t stripBytes = rowsPerStrip * rowBytes;
        std::unique_ptr<uint8_t[]> strip(new (std::nothrow) uint8_t[stripBytes + packed + 1]());
        if (!strip) {
            TiffBridgeFail(bridge, "Can't save file!");
        } else {
            for (uint32_t first = 0; first < static_cast<uint32_t>(h) && !bridge.failed; first += rowsPerStrip) {
                const uint32_t rows = std::min(rowsPerStrip, static_cast<uint32_t>(h) - first);
                // Red, green, blue: the colours' own byte order.
                for (uint32_t r = 0; r < rows; ++r)
                    WriterRow(image, static_cast<int>(first + r), mode,
                              reinterpret_cast<RgbColor*>(strip.get() + r * rowBytes));
                if (TIFFWriteEncodedStrip(t, first / rowsPerStrip, strip.get(),
                                          static_cast<tmsize_t>(rows * rowBytes)) < 0)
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
