#pragma once

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the image as big-endian 8-bit RGB TIFF (libtiff, PackBits, one row a
// strip), carrying the markup. Errors show libtiff's text; warnings are
// dropped; a failed write leaves its partial file. Failures have been shown
// when it returns.
void WriteTiff(const RasterImage& image, const std::string& path, ColorMode mode);

// One row in PackBits as libtiff codes it, into out, which has room for
// 2 n + 2 bytes; returns the length.
size_t EncodePackBitsRow(const uint8_t* row, size_t n, uint8_t* out);
