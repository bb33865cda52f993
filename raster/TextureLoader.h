#pragma once

#include "shell/RasterImage.h"

#include <memory>
#include <string>

class Reader;

// The texture a 3D model names, for the model's reader: found next to the
// model or where the name points, read quietly by the BMP, JPEG, PCX, PNG or
// TIFF reader, and returned as a copy of the file's first image (1-bit when
// it is) with its rows reversed, bottom row first, as the renderers expect.
// Null when it cannot be found or read; the search and its outcome go to the
// caller's information log, and nothing is shown. Only running out of memory
// while copying shows "Not enough memory!" and throws OutputFailure.
std::unique_ptr<RasterImage> LoadTexture(Reader& caller, const std::string& modelPath,
                                         const std::string& textureName);
