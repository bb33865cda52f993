#pragma once

#include "raster/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// The two forms of an X PixMap.
constexpr int XPM_FORM_C = 0;     // C source
constexpr int XPM_FORM_LIST = 1;  // list form with "#" comments

// Writes the image as an X PixMap in the given form, carrying the markup.
// Failures have been shown when it returns.
void WriteXpm(const RasterImage& image, const std::string& path, ColorMode mode, int form);
