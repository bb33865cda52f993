#pragma once

// What every raster writer shares: the colour-mode conversion of each pixel,
// the markup embedding after it, and the handling of output-file failures.

#include "shell/RasterImage.h"
#include "shell/GlobalSettings.h"
#include "shell/OutputFile.h"

#include <cstddef>
#include <string>

// A pixel as the colour mode stores it: monochrome gives white when its
// Luminance is 128 or more and black otherwise, grey gives the Luminance in
// all three channels, colour leaves it unchanged.
RgbColor ConvertToColorMode(RgbColor color, ColorMode mode);

// The bytes a writer stores for pixel number index: the pixel as GetPixel
// gives it, converted by the colour mode, then carrying the markup (or the
// cleared signature) by its position in the image.
RgbColor WriterPixel(const RasterImage& image, size_t index, ColorMode mode);

// WriterPixel of every pixel of row y, 0 <= y < height, into out (width
// colours): the writers convert a row at a time.
void WriterRow(const RasterImage& image, int y, ColorMode mode, RgbColor* out);

// Runs body, which writes through file, and closes the file. A failure of the
// output file has shown its message ("Can't open PATH!", "Can't write to
// PATH!"): the writing stops, the file is closed, and false is returned, so
// the writer frees what it holds and returns normally.
template <typename File, typename Body>
bool WriteOutputFile(File& file, Body&& body)
{
    try {
        body();
        file.Close();
        return true;
    } catch (const OutputFailure&) {
        // The message has been shown.
        try {
            file.Close();
        } catch (const OutputFailure&) {
        }
        return false;
    }
}

