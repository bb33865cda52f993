#pragma once

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Writes the image as C source: "COLORREF bitmap[H][W]", rows from the last
// image row up, each pixel as RGB(blue, green, red). With the usual COLORREF
// and RGB macro the array's memory is the pixel data of a 32-bit bottom-up
// device-independent bitmap. Pixels are converted by the colour mode and
// carry the markup. Failures have been shown when it returns.
void WriteCArray(const RasterImage& image, const std::string& path, ColorMode mode);
