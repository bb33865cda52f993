/*
 * Computes the colours a writer stores, for one pixel or a whole row. The colour mode is applied
 * first and the markup embedded last, since the markup lives in the low bits and a later
 * conversion would destroy it. The row form must give the same colours as the pixel form.
 */
#include "raster/RasterWriter.h"

#include "shell/ColorTables.h"
#include "raster/MarkupLayer.h"

#include <algorithm>

RgbColor ConvertToColorMode(RgbColor color, ColorMode mode)
{
    if (mode != COLOR_MODE_MONOCHROME && mode != COLOR_MODE_GREY)
        return color;
    const int level = Luminance(color.red, color.green, color.blue);
    if (mode == COLOR_MODE_MONOCHROME)
        return (level & 0x80) ? RgbColor::White : RgbColor::Black;
    const uint8_t grey = static_cast<uint8_t>(level);
    return {grey, grey, grey};
}

RgbColor WriterPixel(const RasterImage& image, size_t index, ColorMode mode)
{
    return EmbedMarkup(image, index, ConvertToColorMode(image.GetPixel(index), mode));
}

void WriterRow(const RasterImage& image, int y, ColorMode mode, RgbColor* out)
{
    image.GetRow(y, out);
    const size_t w = image.width > 0 ? static_cast<size_t>(image.width) : 0;
    if (mode == COLOR_MODE_MONOCHROME || mode == COLOR_MODE_GREY)
        for (size_t x = 0; x < w; ++x)
            out[x] = ConvertToColorMode(out[x], mode);
    // Only the markup and the last 16 pixels of the image change the colours.
    const size_t first = static_cast<size_t>(y) * w;
    const size_t count = image.PixelCount();
    const size_t tail = MARKUP_SIGNATURE_PIXELS;
    const size_t signature = count > tail ? count - tail : 0;
    // Pixels before this index need no embedding. With no markup, width 10 and height 3, the last
    // 16 of 30 pixels start at 14: row 0 is skipped and row 1 starts at x = 4.
    const size_t from = image.markup ? first : std::max(first, signature);
    for (size_t i = from; i < first + w; ++i)
        out[i - first] = EmbedMarkup(image, i, out[i - first]);
}

