#pragma once

#include "raster/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Writes the image as PNG (libpng), carrying the markup.
// Failures have been shown when it returns.
void WritePng(const RasterImage& image, const std::string& path, ColorMode mode);
