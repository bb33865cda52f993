/*
 * Tests how a markup layer is hidden in the low bits of a picture and found again. A marked pixel
 * has an even green and carries its key in the two low bits of red and blue, while an unmarked one
 * has an odd green. The greens of the last 16 pixels hold a signature instead, highest bit first,
 * and without it no layer is read. Most tests embed pixel by pixel into a second image and then
 * extract from it, so the source stays unchanged and the extraction sees the finished signature.
 */
#include "raster/MarkupLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/ColorTables.h"

namespace {

RasterImage MakeImage(int width, int height)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    // The pixels start out as zeros. The cast comes before the multiplication so that the product
    // is computed in size_t.
    image.pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(width) * height);
    return image;
}

void AddEmptyMarkup(RasterImage& image)
{
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    std::memset(image.markup.get(), NO_MARKUP, image.PixelCount());
}

// What a writer stores, in the given colour mode, read back as a picture.
RasterImage WriteAndRead(const RasterImage& image, int colorMode)
{
    RasterImage read = MakeImage(image.width, image.height);
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        RgbColor c = image.GetPixel(i);
        const int l = Luminance(c.red, c.green, c.blue);
        if (colorMode == 0)
            c = l >= 128 ? RgbColor::White : RgbColor::Black;
        else if (colorMode == 1)
            c = {static_cast<uint8_t>(l), static_cast<uint8_t>(l), static_cast<uint8_t>(l)};
        // The key goes in after the colour conversion, which would otherwise overwrite the low
        // bits that carry it.
        read.pixels[i] = EmbedMarkup(image, i, c);
    }
    // Extraction has to wait for the whole image, as the signature sits in its last 16 pixels.
    ExtractMarkup(read);
    return read;
}

TEST(MarkupLayerRoundTrip, KeyTwelveInColour)
{
    RasterImage image = MakeImage(640, 480);
    for (size_t i = 0; i < image.PixelCount(); ++i)
        image.pixels[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i >> 3)};
    // Each channel has low bits that the key must change: 201 becomes 203, 99 becomes 98 and 55
    // becomes 52. Key 12 is binary 1100, so red takes 3 and blue takes 0.
    image.pixels[0] = {201, 99, 55};
    AddEmptyMarkup(image);
    image.markup[0] = 12;

    const RasterImage read = WriteAndRead(image, 2);
    ASSERT_NE(read.markup, nullptr);
    EXPECT_EQ(read.markup[0], 12);
    size_t marked = 0;
    for (size_t i = 0; i < read.PixelCount(); ++i)
        marked += read.markup[i] != NO_MARKUP;
    // A count of one also shows that the signature pixels, some of which have an even green, are
    // not read as marks.
    EXPECT_EQ(marked, 1u);
    EXPECT_EQ(read.pixels[0], (RgbColor{(201 & 0xFC) | 3, 99 & 0xFE, 55 & 0xFC}));
    // Unmarked pixels keep red and blue and only gain the green flag bit.
    EXPECT_EQ(read.pixels[1000], (RgbColor{image.pixels[1000].red, static_cast<uint8_t>(image.pixels[1000].green | 1),
                                            image.pixels[1000].blue}));
    // Writing never changes the image in memory.
    EXPECT_EQ(image.pixels[0], (RgbColor{201, 99, 55}));
}

TEST(MarkupLayerRoundTrip, MonochromeKeys)
{
    RasterImage image = MakeImage(640, 480);
    for (size_t i = 0; i < image.PixelCount(); ++i)
        image.pixels[i] = RgbColor::White;
    image.pixels[2] = RgbColor::Black;
    image.pixels[3] = {128, 128, 128};  // luminance 128: white
    AddEmptyMarkup(image);
    // Key 0 is a real key and must stay distinct from NO_MARKUP. On white it clears the low bits,
    // which gives (252, 254, 252), while key 15 on black sets them to (3, 0, 3).
    image.markup[1] = 0;
    image.markup[2] = 15;

    const RasterImage read = WriteAndRead(image, 0);
    // Unmarked white keeps its exact value because its green is odd already.
    EXPECT_EQ(read.pixels[0], RgbColor::White);
    EXPECT_EQ(read.pixels[1], (RgbColor{252, 254, 252}));
    EXPECT_EQ(read.pixels[2], (RgbColor{3, 0, 3}));
    EXPECT_EQ(read.pixels[3], RgbColor::White);
    ASSERT_NE(read.markup, nullptr);
    EXPECT_EQ(read.markup[0], NO_MARKUP);
    EXPECT_EQ(read.markup[1], 0);
    EXPECT_EQ(read.markup[2], 15);
}

TEST(MarkupLayerRoundTrip, NarrowImageAndSmallImages)
{
    // Ten wide: the signature reaches back into the row before the last.
    RasterImage narrow = MakeImage(10, 5);
    AddEmptyMarkup(narrow);
    narrow.markup[0] = 3;
    narrow.markup[33] = 9;  // the last pixel before the signature
    const RasterImage read = WriteAndRead(narrow, 2);
    ASSERT_NE(read.markup, nullptr);
    for (size_t i = 0; i < 50; ++i)
        EXPECT_EQ(read.markup[i], i == 0 ? 3 : i == 33 ? 9 : NO_MARKUP) << i;

    // 17 pixels is the smallest image that carries markup; 16 never does,
    // whatever its pixels hold.
    RasterImage seventeen = MakeImage(17, 1);
    AddEmptyMarkup(seventeen);
    // With 17 pixels, index 0 is the only one outside the signature.
    seventeen.markup[0] = 6;
    const RasterImage readSeventeen = WriteAndRead(seventeen, 2);
    ASSERT_NE(readSeventeen.markup, nullptr);
    EXPECT_EQ(readSeventeen.markup[0], 6);

    RasterImage four = MakeImage(4, 4);
    AddEmptyMarkup(four);
    RasterImage written = MakeImage(4, 4);
    for (size_t i = 0; i < 16; ++i)
        written.pixels[i] = EmbedMarkup(four, i, RgbColor::White);
    unsigned signature = 0;
    // The first pixel ends up in the highest of the 16 bits, the order in which the signature is
    // stored.
    for (size_t i = 0; i < 16; ++i)
        signature = (signature << 1) | (written.pixels[i].green & 1u);
    EXPECT_EQ(signature, MarkupSignature);  // the writer marks it all the same
    ExtractMarkup(written);
    EXPECT_EQ(written.markup, nullptr);
}

TEST(MarkupLayerRoundTrip, NoLayerClearsTheSignature)
{
    RasterImage image = MakeImage(8, 8);
    for (size_t i = 0; i < 64; ++i)
        image.pixels[i] = {10, 200, 30};
    // The last 16 pixels happen to hold the signature pattern.
    for (int k = 0; k < 16; ++k)
        image.pixels[48 + k].green = static_cast<uint8_t>(200 | ((MarkupSignature >> (15 - k)) & 1));
    // The extraction gives its argument a layer, so it runs on a copy. The image itself must stay
    // without one for the write below.
    RasterImage copy = MakeImage(8, 8);
    for (size_t i = 0; i < 64; ++i)
        copy.pixels[i] = image.pixels[i];
    ExtractMarkup(copy);
    ASSERT_NE(copy.markup, nullptr) << "the pattern alone is a signature";

    const RasterImage read = WriteAndRead(image, 2);
    EXPECT_EQ(read.markup, nullptr);
    // Without a layer the colours before the last 16 pixels pass unchanged, and the last 16 lose
    // only their low green bit, which breaks the accidental signature.
    for (size_t i = 0; i < 48; ++i)
        EXPECT_EQ(read.pixels[i], image.pixels[i]);
    for (size_t i = 48; i < 64; ++i)
        EXPECT_EQ(read.pixels[i].green, 200);
}

TEST(MarkupLayerExtract, FixtureBytesRoundTrip)
{
    // 32 x 24: a 16 x 16 block of key 12 at the top left, the signature in the
    // last 16 pixels and every other pixel flagged unmarked.
    RasterImage image = MakeImage(32, 24);
    const size_t n = image.PixelCount();
    for (size_t i = 0; i < n; ++i) {
        const int x = static_cast<int>(i % 32), y = static_cast<int>(i / 32);
        if (x < 16 && y < 16)
            image.pixels[i] = {203, 200, 200};
        else if (i >= n - 16)
            image.pixels[i] = {200, static_cast<uint8_t>(200 + ((0x544E >> (15 - (i - (n - 16)))) & 1)), 200};
        else
            image.pixels[i] = {200, 201, 200};
    }
    std::vector<RgbColor> original(image.pixels.get(), image.pixels.get() + n);
    ExtractMarkup(image);
    ASSERT_NE(image.markup, nullptr);
    for (size_t i = 0; i < n; ++i) {
        const bool block = i % 32 < 16 && i / 32 < 16;
        ASSERT_EQ(image.markup[i], block ? 12 : NO_MARKUP) << i;
        ASSERT_EQ(image.pixels[i], original[i]) << "reading keeps the colours";
    }
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(EmbedMarkup(image, i, image.pixels[i]), original[i]) << i;

    // A layer that exists already is kept.
    image.markup[0] = 4;
    ExtractMarkup(image);
    EXPECT_EQ(image.markup[0], 4);

    // One signature bit off: no markup.
    RasterImage wrong = MakeImage(32, 24);
    for (size_t i = 0; i < n; ++i)
        wrong.pixels[i] = original[i];
    // The last pixel holds the lowest signature bit. Flipping it leaves the other 15 correct,
    // which must not be enough.
    wrong.pixels[n - 1].green ^= 1;
    ExtractMarkup(wrong);
    EXPECT_EQ(wrong.markup, nullptr);
}

}  // namespace
