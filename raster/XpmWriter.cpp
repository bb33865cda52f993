#include "raster/XpmWriter.h"

#include "raster/RasterWriter.h"

void WriteXpm(const RasterImage&, const std::string& path, ColorMode, int)
{
    ShowWriteNotSupported(path);
}
