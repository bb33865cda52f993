#pragma once

// Page formats holding the image: PDF, PostScript fitted to the page, and EPS
// at one point per pixel. Each carries the markup.

#include "raster/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Failures have been shown when they return.
void WritePdf(const RasterImage& image, const std::string& path, ColorMode mode);
void WritePostScript(const RasterImage& image, const std::string& path, ColorMode mode);
void WriteEps(const RasterImage& image, const std::string& path, ColorMode mode);
