#pragma once

#include "raster/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Writes the image as TIFF (libtiff, PackBits, one row a strip), carrying the markup.
// Failures have been shown when it returns.
void WriteTiff(const RasterImage& image, const std::string& path, ColorMode mode);
