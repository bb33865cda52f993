#include "raster/PdfImageWriter.h"

#include "raster/RasterWriter.h"

void WritePdf(const RasterImage&, const std::string& path, ColorMode)
{
    ShowWriteNotSupported(path);
}

void WritePostScript(const RasterImage&, const std::string& path, ColorMode)
{
    ShowWriteNotSupported(path);
}

void WriteEps(const RasterImage&, const std::string& path, ColorMode)
{
    ShowWriteNotSupported(path);
}
