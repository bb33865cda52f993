#include "raster/RasterWriter.h"

#include "raster/ColorTables.h"
#include "raster/MarkupLayer.h"
#include "shell/ErrorReport.h"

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

void ShowCannotWrite(const std::string& path)
{
    ShowError("Can't write to " + path + "!");
}
