#include "raster/TiffWriter.h"

#include "raster/RasterWriter.h"

void WriteTiff(const RasterImage&, const std::string& path, ColorMode)
{
    ShowWriteNotSupported(path);
}
