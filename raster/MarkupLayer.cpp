/*
 * Hides the markup layer in the low bits of colours about to be stored and recovers it from loaded
 * pixels. Both functions must agree on the bit positions and on the last 16 pixels, which give up
 * their own markup for the signature.
 */
#include "raster/MarkupLayer.h"

#include "shell/RasterSize.h"

RgbColor EmbedMarkup(const RasterImage& image, size_t index, RgbColor converted)
{
    const size_t count = image.PixelCount();
    RgbColor c = converted;
    // The last 16 pixels are counted over the whole image: in an image
    // narrower than 16 they reach back into earlier rows.
    const bool signaturePixel = index + MARKUP_SIGNATURE_PIXELS >= count;
    if (signaturePixel) {
        // In an image of 100 pixels, index 84 gets bit 15 and index 99 gets bit 0.
        const size_t bit = count - 1 - index;
        const uint8_t signatureBit = image.markup ? static_cast<uint8_t>((MarkupSignature >> bit) & 1) : 0;
        c.green = static_cast<uint8_t>((c.green & 0xFE) | signatureBit);
        return c;
    }
    if (!image.markup)
        return c;
    const uint8_t key = image.markup[index];
    if (key == NO_MARKUP) {
        c.green |= 1;
    } else {
        // Key 13 (binary 1101) puts 3 in red and 1 in blue; ExtractMarkup joins them again as 3 *
        // 4 + 1.
        c.red = static_cast<uint8_t>((c.red & 0xFC) | ((key >> 2) & 3));
        c.blue = static_cast<uint8_t>((c.blue & 0xFC) | (key & 3));
        c.green &= 0xFE;
    }
    return c;
}

void ExtractMarkup(RasterImage& image)
{
    const size_t count = image.PixelCount();
    // An existing layer is kept, and 16 pixels or fewer leave none to carry a key.
    if (image.markup || !image.pixels || count <= MARKUP_SIGNATURE_PIXELS)
        return;
    unsigned signature = 0;
    for (size_t i = count - MARKUP_SIGNATURE_PIXELS; i < count; ++i)
        signature = (signature << 1) | (image.pixels[i].green & 1u);
    if (signature != MarkupSignature)
        return;
    // Without the memory the picture still stands; only its markup is lost.
    MarkupLayer layer = AllocatePixels<uint8_t>(image.width, image.height);
    if (!layer)
        return;
    for (size_t i = 0; i < count; ++i) {
        const RgbColor& p = image.pixels[i];
        if (i >= count - MARKUP_SIGNATURE_PIXELS || (p.green & 1))
            layer[i] = NO_MARKUP;
        else
            layer[i] = static_cast<uint8_t>(((p.red & 3) << 2) | (p.blue & 3));
    }
    image.markup = std::move(layer);
}
