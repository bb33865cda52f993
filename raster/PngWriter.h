#pragma once

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Writes the image as 8-bit RGB PNG (libpng), carrying the markup. Monochrome
// and grey both store the Luminance in all three channels. Messages: "Can't
// open file!", "Can't save file!" or libpng's text; a failed write leaves its
// partial file. Failures have been shown when it returns.
void WritePng(const RasterImage& image, const std::string& path, ColorMode mode);
