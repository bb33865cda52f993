/*
 * Turns an image into a 24-bit bitmap file in one pass. The sizes are worked out and checked
 * before the file is opened, so a refused image leaves the path untouched. The headers then go out
 * with their final sizes, and the rows follow through two buffers used again for each row.
 */
#include "raster/BmpWriter.h"

#include "shell/RasterSize.h"
#include "raster/RasterWriter.h"
#include "shell/ErrorReport.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t HEADERS_SIZE = 54;  // file header 14, info header 40

}  // namespace

void WriteBmp(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int64_t w = image.width > 0 ? image.width : 0;
    const int64_t h = image.height > 0 ? image.height : 0;
    // Brings a row to a multiple of four bytes, since 3w + w % 4 leaves the same remainder as 4w:
    // a width of 5 gives 15 + 1 = 16.
    const int64_t padding = w % 4;
    const int64_t stride = 3 * w + padding;
    // The sizes are 32-bit fields: an image they cannot describe is not written.
    const std::optional<size_t> imageBytes = RasterRowBytes(h, stride);
    // The headers are subtracted from the limit because adding them to the size could wrap.
    if (!RasterByteCount(w, h) || !imageBytes || *imageBytes > UINT32_MAX - HEADERS_SIZE) {
        ShowCannotWrite(path);
        return;
    }

    BinaryOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        file.PutU16LE(0x4D42);  // "BM"
        file.PutU32LE(static_cast<uint32_t>(*imageBytes + HEADERS_SIZE));
        file.PutU16LE(0);
        file.PutU16LE(0);
        file.PutU32LE(HEADERS_SIZE);
        file.PutU32LE(40);
        file.PutU32LE(static_cast<uint32_t>(w));
        file.PutU32LE(static_cast<uint32_t>(h));  // positive: bottom to top
        file.PutU16LE(1);
        file.PutU16LE(24);
        file.PutU32LE(0);
        file.PutU32LE(static_cast<uint32_t>(*imageBytes));
        for (int i = 0; i < 4; ++i)
            file.PutU32LE(0);

        std::vector<RgbColor> colors(static_cast<size_t>(w));
        // The padding bytes at the end are zeroed here and never overwritten, so every row ends in
        // zeros.
        std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
        for (int64_t y = h - 1; y >= 0; --y) {
            WriterRow(image, static_cast<int>(y), mode, colors.data());
            uint8_t* out = row.data();
            for (const RgbColor& c : colors) {
                *out++ = c.blue;
                *out++ = c.green;
                *out++ = c.red;
            }
            file.PutBytes(row.data(), row.size());
        }
    });
}
