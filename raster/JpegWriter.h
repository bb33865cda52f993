#pragma once

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"

#include <string>

// Writes the image as JPEG (libjpeg, GlobalSettings::jpegQuality, baseline);
// monochrome and grey give a one-component grey file. JPEG cannot carry the
// markup: an image with markup first asks "Mark up warning", and yes burns
// the marked pixels in their pen colours, no writes the picture without
// them, cancel writes nothing. Messages: "Can't open file!", "Can't save
// file!" or libjpeg's text; a failed write leaves its partial file.
// Failures have been shown when it returns.
void WriteJpeg(const RasterImage& image, const std::string& path, ColorMode mode);
