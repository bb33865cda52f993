#pragma once

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the image as a 24-bit PCX file (three 8-bit planes, run-length
// coded), each pixel converted by the colour mode and carrying the markup.
// Extents the 16-bit header cannot hold (0, a height above 65535, a width
// whose even bytes per line exceed 65535) show "Can't write to PATH!" and
// make no file. Failures have been shown when it returns.
void WritePcx(const RasterImage& image, const std::string& path, ColorMode mode);

// One plane line coded on its own: runs of at most 63 equal bytes, every run,
// even of one byte, as 0xC0 | count and the value. Appended to out.
void EncodePcxLine(const uint8_t* line, size_t n, std::vector<uint8_t>& out);
// The same coding into out, which has room for 2 n bytes; returns its length.
size_t EncodePcxLine(const uint8_t* line, size_t n, uint8_t* out);
