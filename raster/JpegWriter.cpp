#include "raster/JpegWriter.h"

#include "raster/RasterWriter.h"

void WriteJpeg(const RasterImage&, const std::string& path, ColorMode)
{
    ShowWriteNotSupported(path);
}
