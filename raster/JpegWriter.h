#pragma once

#include "raster/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Writes the image as JPEG (libjpeg); markup is burnt in or dropped after asking.
// Failures have been shown when it returns.
void WriteJpeg(const RasterImage& image, const std::string& path, ColorMode mode);
