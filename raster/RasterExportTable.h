#pragma once

#include "shell/RasterImage.h"
#include "shell/FileTypes.h"
#include "shell/GlobalSettings.h"

#include <string>

// A raster writer: the image to the path in the colour mode. Failures have
// been shown when it returns.
using RasterWriter = void (*)(const RasterImage& image, const std::string& path, ColorMode mode);

// The writer of an export command (PostScript, EPS, BMP, PCX, JPEG, TIFF,
// PNG, C array, PDF, XPM and its list form); null for any other command.
RasterWriter FindRasterWriter(ExportCommand command);
