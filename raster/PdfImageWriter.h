#pragma once

// Page formats holding the image: PDF, PostScript fitted to the page, and EPS
// at one point per pixel. Each carries the markup. The PostScript and EPS
// image data is LZW-compressed and ASCII85-encoded, as PostScript level 2
// reads it with "/ASCII85Decode filter /LZWDecode filter".

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Failures have been shown when they return.
void WritePdf(const RasterImage& image, const std::string& path, ColorMode mode);
void WritePostScript(const RasterImage& image, const std::string& path, ColorMode mode);
void WriteEps(const RasterImage& image, const std::string& path, ColorMode mode);
