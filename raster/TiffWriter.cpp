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

        // The row buffer: at least the packed row, cleared beyond it.
        const size_t packed = static_cast<size_t>(((static_cast<int64_t>(w) * 24 + 15) / 8) & ~int64_t{1});
        const tmsize_t scanline = TIFFScanlineSize(t);
        const size_t rowBytes = std::max(packed, scanline > 0 ? static_cast<size_t>(scanline) : size_t{0});
        std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes + 1]);
        if (!row) {
            TiffBridgeFail(bridge, "Can't save file!");
        } else {
            std::memset(row.get(), 0, rowBytes + 1);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 1));
            for (int y = 0; y < h && !bridge.failed; ++y) {
                // Red, green, blue: the colours' own byte order.
                WriterRow(image, y, mode, reinterpret_cast<RgbColor*>(row.get()));
                if (TIFFWriteScanline(t, row.get(), static_cast<uint32_t>(y), 0) < 0)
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
