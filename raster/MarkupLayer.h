#pragma once

// The markup layer travels through lossless files in the pixel low bits: two
// bits of red and blue carry the key, the lowest green bit says "no markup",
// and the lowest green bits of the last 16 pixels hold the signature.

#include <cstddef>
#include <cstdint>

#include "shell/RasterImage.h"

// "TN", stored most significant bit first over the last 16 pixels.
inline constexpr uint16_t MarkupSignature = 0x544E;
inline constexpr int MARKUP_SIGNATURE_PIXELS = 16;

// Markup byte of an unmarked pixel.
inline constexpr uint8_t NO_MARKUP = 0xFF;

// The bytes a writer stores for pixel number index, given the pixel already
// converted by the colour mode. With a markup layer the pixel carries its key
// (or the unmarked flag) and the last 16 pixels the signature; without one the
// signature bits are cleared, so that no file shows it by accident. The image
// itself is not changed.
RgbColor EmbedMarkup(const RasterImage& image, size_t index, RgbColor converted);

// Rebuilds the image's markup layer from the pixel low bits when the last 16
// pixels carry the markup signature. RGB images only.
void ExtractMarkup(RasterImage& image);
