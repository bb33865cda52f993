#pragma once

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Writes the image as an uncompressed 24-bit Windows bitmap (40-byte header,
// rows bottom to top), each pixel converted by the colour mode and carrying
// the markup. Failures have been shown when it returns.
void WriteBmp(const RasterImage& image, const std::string& path, ColorMode mode);
