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

size_t EncodePcxLine(const uint8_t* line, size_t n, uint8_t* out)
{
    if (n == 0)
        return 0;
    // Without branches on the data: the pair of the current run is stored at
    // every byte and kept only where the run ends, which photo-like lines,
    // ending runs at random, would otherwise pay for in mispredictions.
    uint8_t* at = out;
    uint8_t value = line[0];
    size_t run = 1;
    for (size_t i = 1; i < n; ++i) {
        const uint8_t next = line[i];
        const bool ends = next != value || run == MAX_RUN;
        at[0] = static_cast<uint8_t>(0xC0 | run);
        at[1] = value;
        at += ends ? 2 : 0;
        run = ends ? 1 : run + 1;
        value = next;
    }
    at[0] = static_cast<uint8_t>(0xC0 | run);
    at[1] = value;
    return static_cast<size_t>(at + 2 - out);
}

void EncodePcxLine(const uint8_t* line, size_t n, std::vector<uint8_t>& out)
{
    const size_t at = out.size();
    out.resize(at + 2 * n);
    out.resize(at + EncodePcxLine(line, n, out.data() + at));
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

    // The line buffers: one row as stored, its three plane lines and their
    // coding, at most two bytes for each byte of a line.
    const size_t lineBytes = static_cast<size_t>(bytesPerLine);
    std::unique_ptr<RgbColor[]> row(new (std::nothrow) RgbColor[static_cast<size_t>(w)]);
    std::unique_ptr<uint8_t[]> planes(new (std::nothrow) uint8_t[3 * lineBytes]);
    std::unique_ptr<uint8_t[]> coded(new (std::nothrow) uint8_t[6 * lineBytes]);
    if (!row || !planes || !coded) {
        ShowError("Not enough memory!");
        return;
    }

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
            WriterRow(image, y, mode, row.get());
            for (int x = 0; x < w; ++x) {
                red[x] = row[x].red;
                green[x] = row[x].green;
                blue[x] = row[x].blue;
            }
            if (bytesPerLine > w) {
                red[w] = red[w - 1];
                green[w] = green[w - 1];
                blue[w] = blue[w - 1];
            }
            size_t n = EncodePcxLine(red, lineBytes, coded.get());
            n += EncodePcxLine(green, lineBytes, coded.get() + n);
            n += EncodePcxLine(blue, lineBytes, coded.get() + n);
            file.PutBytes(coded.get(), n);
        }
    });
}
