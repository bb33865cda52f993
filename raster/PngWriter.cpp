#include "raster/PngWriter.h"

#include "raster/RasterWriter.h"

void WritePng(const RasterImage&, const std::string& path, ColorMode)
{
    ShowWriteNotSupported(path);
}
