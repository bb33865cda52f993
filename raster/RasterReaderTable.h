#pragma once

#include "raster/RasterReader.h"

#include <memory>

// A new reader for a raster file type: 17 bitmaps, 19 GIF, 20 JPEG, 21 PCX,
// 22 PNG, 24 TIFF, 25 XPM; null for any other type.
std::unique_ptr<RasterReader> CreateRasterReader(FileType type);
