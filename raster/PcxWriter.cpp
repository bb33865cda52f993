#include "raster/PcxWriter.h"

#include "raster/RasterWriter.h"
#include "shell/ErrorReport.h"

#include <memory>
#include <new>

namespace {

// x max, y max and the even bytes per line are 16-bit fields: the width's
// bytes per line round up, so 65535 pixels do not fit in a line.
constexpr int MAX_PCX_EXTENT = 65535;
constexpr size_t MAX_RUN = 63;

}  // namespace

void EncodePcxLine(const uint8_t* line, size_t n, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < n) {
        const uint8_t value = line[i];
        size_t run = 1;
        while (run < MAX_RUN && i + run < n && line[i + run] == value)
            ++run;
        out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(value);
        i += run;
    }
}

void WritePcx(const RasterImage& image, const std::string& path, ColorMode mode)
{
    const int w = image.width;
    const int h = image.height;
    if (w < 1 || h < 1 || w >= MAX_PCX_EXTENT || h > MAX_PCX_EXTENT) {
        ShowCannotWrite(path);
        return;
    }
    // Bytes per line are even: odd widths repeat their last pixel once.
    const int bytesPerLine = (w + 1) & ~1;

    // The line buffers: three plane lines of one row and their coding.
    const size_t lineBytes = static_cast<size_t>(bytesPerLine);
    std::unique_ptr<uint8_t[]> planes(new (std::nothrow) uint8_t[3 * lineBytes]);
    std::vector<uint8_t> coded;
    if (!planes) {
        ShowError("Not enough memory!");
        return;
    }
    coded.reserve(6 * lineBytes);

    BinaryOutputFile file;
    WriteOutputFile(file, [&] {
        file.Open(path);
        uint8_t header[128] = {};
        header[0] = 10;  // manufacturer
        header[1] = 5;   // version
        header[2] = 1;   // run-length coded
        header[3] = 8;   // bits per pixel and plane
        auto put16 = [&](int offset, unsigned value) {
            header[offset] = static_cast<uint8_t>(value);
            header[offset + 1] = static_cast<uint8_t>(value >> 8);
        };
        put16(8, static_cast<unsigned>(w - 1));
        put16(10, static_cast<unsigned>(h - 1));
        put16(12, 72);
        put16(14, 72);
        header[65] = 3;  // planes
        put16(66, static_cast<unsigned>(bytesPerLine));
        put16(68, 1);  // palette information
        file.PutBytes(header, sizeof header);

        uint8_t* red = planes.get();
        uint8_t* green = red + lineBytes;
        uint8_t* blue = green + lineBytes;
        for (int y = 0; y < h; ++y) {
            const size_t first = static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) {
                const RgbColor c = WriterPixel(image, first + static_cast<size_t>(x), mode);
                red[x] = c.red;
                green[x] = c.green;
                blue[x] = c.blue;
            }
            if (bytesPerLine > w) {
                red[w] = red[w - 1];
                green[w] = green[w - 1];
                blue[w] = blue[w - 1];
            }
            coded.clear();
            EncodePcxLine(red, lineBytes, coded);
            EncodePcxLine(green, lineBytes, coded);
            EncodePcxLine(blue, lineBytes, coded);
            file.PutBytes(coded.data(), coded.size());
        }
    });
}
