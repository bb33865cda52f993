#pragma once

#include "shell/RasterImage.h"

#include <memory>
#include <string>

class Reader;

// A texture is shown on a model, never larger than this on either side: a
// larger one is reduced while it is decoded.
inline constexpr int TEXTURE_MAX_SIDE = 4096;

// The texture a 3D model names, for the model's reader: found next to the
// model or where the name points, read quietly by the BMP, JPEG, PCX, PNG or
// TIFF reader as a bounded load (RasterReader::maxSide), and returned as the
// file's first image (1-bit when it is) without markup and with its rows
// reversed, bottom row first, as the renderers expect. An image within
// maxSide comes as the reader reads it; a larger one reduced to fit, or
// refused as too large when its format cannot be reduced while decoding.
// Null when it cannot be found or read; the search and its outcome go to the
// caller's information log, and nothing is shown. maxSide is smaller only in
// tests and fuzzing, so that small files are reduced too.
std::unique_ptr<RasterImage> LoadTexture(Reader& caller, const std::string& modelPath,
                                         const std::string& textureName, int maxSide = TEXTURE_MAX_SIDE);
