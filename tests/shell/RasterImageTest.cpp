/*
 * Draws lines, rectangles and single pixels into small images held in memory, and checks which
 * pixels changed. A typical test builds a black image, draws in white, collects the white pixels
 * as a set of coordinates and compares that set with a hand-written one, a text picture or a slow
 * reference. The reference walks each step and sample of the drawing rules, so it serves only
 * lines of limited length. Lines across the whole int range are checked against sets written by
 * hand, and their returned step counts are held under fixed limits. Other tests cover ownership,
 * copying, row flipping and the pen's colour key.
 */
#include "shell/RasterImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shell/Numeric.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y) in image rows

// The result has a colour block but no markup and no bits, and its pen fields keep their defaults,
// so a test sets the pen before it draws.
RasterImage MakeRgb(int width, int height, RgbColor fill = RgbColor::Black)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(width) * height);
    // The product here is an int, so the helper suits only small test images.
    for (int i = 0; i < width * height; ++i)
        image.pixels[i] = fill;
    return image;
}

// Rows are padded to whole bytes: 9 pixels take (9 + 7) / 8 = 2 bytes and 21 take 3. make_unique
// zeroes the array, so each pixel starts black.
RasterImage MakeOneBit(int width, int height)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    image.bitStride = (width + 7) / 8;
    image.bits = std::make_unique<uint8_t[]>(static_cast<size_t>(image.bitStride) * height);
    return image;
}

// Reads the colour block directly, so the image must be an RGB one; a 1-bit image has no such
// block. Row 0 of the result is the first row in memory, whichever way the line was drawn.
PixelSet PixelsOf(const RasterImage& image, RgbColor colour)
{
    PixelSet set;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixels[static_cast<size_t>(y) * image.width + x] == colour)
                set.insert({x, y});
    return set;
}

// Gives one text line per image row, so a failed comparison shows both shapes in the test output
// instead of two long lists of coordinates.
std::string Picture(const PixelSet& set, int width, int height)
{
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += set.count({x, y}) ? '#' : '.';
        text += '\n';
    }
    return text;
}

// A white line on a black image of the size; the steps it took, its work.
uint64_t DrawWhiteLine(RasterImage& image, int width, int height, int penWidth, int x0, int y0, int x1, int y1,
                       bool bottomUp = false)
{
    // The image passed in is replaced, so nothing from an earlier drawing can be mistaken for part
    // of this line.
    image = MakeRgb(width, height);
    image.SetPenColor(RgbColor::White);
    image.penWidth = penWidth;
    return image.DrawLine(x0, y0, x1, y1, bottomUp);
}

// Drops the step count and keeps the pixels; StepsOf does the opposite for the same drawing, which
// lets a test check shape and cost separately.
PixelSet Drawn(int width, int height, int penWidth, int x0, int y0, int x1, int y1, bool bottomUp = false)
{
    RasterImage image;
    DrawWhiteLine(image, width, height, penWidth, x0, y0, x1, y1, bottomUp);
    return PixelsOf(image, RgbColor::White);
}

uint64_t StepsOf(int width, int height, int penWidth, int x0, int y0, int x1, int y1)
{
    RasterImage image;
    return DrawWhiteLine(image, width, height, penWidth, x0, y0, x1, y1);
}

// A thin line walks its pixels in the image plus two searches of at most 64
// probes; walking the int range would take billions of steps.
constexpr uint64_t THIN_LINE_STEPS = 200;
// A thick line or cap on a 40 x 20 image: a few thousand samples at most.
constexpr uint64_t THICK_LINE_STEPS = 10000;

// The drawing rules taken literally: every step walked, every sample taken.
void ReferencePlot(PixelSet& set, int width, int height, int64_t x, int64_t y, bool bottomUp)
{
    // Clipping happens on the 64-bit values, before the casts below, so a coordinate far outside
    // cannot wrap round into the image.
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    // Only the row is mirrored for bottom-up images: with height 8, y = 0 lands in row 7. A sample
    // that hits a pixel again changes nothing, as the set keeps it once.
    set.insert({static_cast<int>(x), static_cast<int>(bottomUp ? height - 1 - y : y)});
}

// Pens below width 2 follow an integer error walk that plots one pixel per step. Wider pens sample
// a band along the line and then a round cap at both ends, with all samples gathered in one set.
// The work grows with the length of the line, even where it lies outside the image.
PixelSet ReferenceLine(int width, int height, int penWidth, int x0, int y0, int x1, int y1, bool bottomUp = false)
{
    PixelSet set;
    if (penWidth < 2) {
        // The difference of two ints can need 33 bits, so it is taken in 64 bits, which also
        // leaves room for the doubling below.
        const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
        const int64_t ax = 2 * std::llabs(dx), ay = 2 * std::llabs(dy);
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        int64_t x = x0, y = y0;
        if (ax > ay) {
            // The error starts half a step back, so y changes near the middle of each run. For
            // (0,0) to (4,1), ax = 8 and ay = 2, so d starts at -2; it reaches 0 at x = 1, and y
            // becomes 1 from x = 2 on.
            int64_t d = ay - ax / 2;
            for (;;) {
                ReferencePlot(set, width, height, x, y, bottomUp);
                // Testing for the end after plotting includes the end pixel. The walk stops on x
                // alone, since x moves on every step here.
                if (x == x1)
                    break;
                if (d >= 0) {
                    y += sy;
                    d -= ax;
                }
                x += sx;
                d += ay;
            }
        } else {
            // Lines of equal extent come here as well as steep ones. At 45 degrees d is never
            // negative at the test, so x moves with every y; a dot has all terms zero and stops
            // after its single plot.
            int64_t d = ax - ay / 2;
            for (;;) {
                ReferencePlot(set, width, height, x, y, bottomUp);
                if (y == y1)
                    break;
                if (d >= 0) {
                    x += sx;
                    d -= ay;
                }
                y += sy;
                d += ax;
            }
        }
        return set;
    }
    // The sample spacing is 1/sqrt(2), so the diagonal of one sampling cell is one pixel long.
    const double q = 0.7071067811865476;
    const int w = penWidth;
    double fx0 = x0, fy0 = y0, fx1 = x1, fy1 = y1;
    // Odd pens are centred on the middle of a pixel and even ones on a pixel corner. At 10, width
    // 3 is centred on 10.5 and reaches pixels 9 to 11, while width 2 is centred on 10 and covers 9
    // and 10.
    if (w % 2) {
        fx0 += 0.5;
        fy0 += 0.5;
        fx1 += 0.5;
        fy1 += 0.5;
    }
    auto sample = [&](double px, double py) {
        ReferencePlot(set, width, height, SaturateToInt(px), SaturateToInt(py), bottomUp);
    };
    // A dot has no direction, and dividing by its zero length would give NaN, so it is made of the
    // caps alone.
    if (fx0 != fx1 || fy0 != fy1) {
        const double ex = fx1 - fx0, ey = fy1 - fy0;
        const double length = std::sqrt(ex * ex + ey * ey);
        const double dx = ex / length, dy = ey / length;
        // The direction turned by a quarter: s moves across the band along this vector while t
        // moves along the line.
        const double nx = -dy, ny = dx;
        // Sampling starts half a pixel inside the band's edge. For width 3 on a horizontal line at
        // y = 10.5, s takes 0, 0.71, 1.41 and 2.12, so the samples lie at 9.5, 10.2, 10.9 and 11.6
        // and fill rows 9, 10 and 11.
        const double sx = fx0 - (w / 2.0 - 0.5) * nx, sy = fy0 - (w / 2.0 - 0.5) * ny;
        for (double s = 0; s < w - q; s += q)
            for (double t = 0; t < length - q; t += q)
                sample(sx + s * nx + t * dx, sy + s * ny + t * dy);
    }
    // A quarter turn is divided into k angle steps, so wider pens get finer ones: width 3 turns by
    // 45 degrees and width 5 by 22.5. The lower bound of 2 keeps the diagonals for width 2.
    const int k = std::max(w - 1, 2);
    const double a = (3.14159265358979323846 / 2) / k;
    double vx = 0, vy = 1, remaining = 2 * 3.14159265358979323846;
    do {
        // The small subtraction keeps diagonal samples short of the next pixel. For width 3, r is
        // just under 0.7071, so at 45 degrees a centre of 10.5 moves to just under 11 and stays in
        // pixel 10, while straight down it reaches 11.2. That makes the dot a plus sign, not a
        // full square.
        for (double r = w / 2.0 - 1.5 + q - 0.000001; r >= 0; r -= q) {
            sample(fx0 + r * vx, fy0 + r * vy);
            sample(fx1 + r * vx, fy1 + r * vy);
        }
        // Both turned components are worked out from the old pair before either is stored; storing
        // vx first would spoil the second one.
        const double nvx = vx * std::cos(a) - vy * std::sin(a);
        const double nvy = vy * std::cos(a) + vx * std::sin(a);
        vx = nvx;
        vy = nvy;
        // The test follows the subtraction, so rounding may add one more ray after the full turn.
        // It repeats the first direction and does no harm in a set.
        remaining -= a;
    } while (remaining >= 0);
    return set;
}

// ---- Record ----

TEST(RasterImageRecord, ConstructionAndOwnership)
{
    RasterImage image;
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.bits, nullptr);
    EXPECT_EQ(image.markup, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.penKey, 0xFF);
    EXPECT_EQ(image.penWidth, 0);
    EXPECT_FALSE(image.drawIntoMarkup);
    EXPECT_EQ(image.PixelCount(), 0u);

    RasterImage filled = MakeRgb(3, 2, {1, 2, 3});
    filled.markup = std::make_unique<uint8_t[]>(6);
    // The block's address is noted before the move, to show that the array itself changes hands
    // and is not copied.
    RgbColor* block = filled.pixels.get();
    RasterImage moved(std::move(filled));
    EXPECT_EQ(moved.pixels.get(), block);
    EXPECT_NE(moved.markup, nullptr);
    EXPECT_EQ(moved.PixelCount(), 6u);
    EXPECT_EQ(moved.GetPixel(5), (RgbColor{1, 2, 3}));
    // Checked at compile time, so a copy constructor added later stops the build.
    static_assert(!std::is_copy_constructible_v<RasterImage>, "the record owns its arrays");
}

TEST(RasterImageRecord, OneBitPixels)
{
    // The top bit of a byte is its leftmost pixel, and a set bit is white. Each row starts on a
    // new byte, so pixel 17 = 1 * 9 + 8 is found in byte 1 * 2 + 1 = 3, not at bit 17 of the
    // array.
    RasterImage image = MakeOneBit(9, 2);
    image.bits[0] = 0x80;
    image.bits[3] = 0x80;  // row 1, column 8
    EXPECT_EQ(image.GetPixel(0), RgbColor::White);
    EXPECT_EQ(image.GetPixel(1), RgbColor::Black);
    EXPECT_EQ(image.GetPixel(8), RgbColor::Black);
    EXPECT_EQ(image.GetPixel(9), RgbColor::Black);
    EXPECT_EQ(image.GetPixel(17), RgbColor::White);
}

TEST(RasterImageCopyRect, OneBitNineWide)
{
    // Column 5 lies inside a byte, so the copy has to shift bits, and nine columns spill into a
    // second byte on each row. Those are the two cases a byte-wise copy would get wrong.
    RasterImage source = MakeOneBit(21, 5);
    // The fixed seed repeats the same pattern on every run. Random neighbours around the rectangle
    // make stray bits likely to show up in the copy.
    std::mt19937 random(7);
    for (int i = 0; i < source.bitStride * 5; ++i)
        source.bits[i] = static_cast<uint8_t>(random());

    // The target starts as an RGB image with markup, so the checks below also prove that the copy
    // takes the source's kind and releases what was there.
    RasterImage copy = MakeRgb(2, 2);
    copy.markup = std::make_unique<uint8_t[]>(4);
    copy.CopyRect(source, 5, 1, 9, 3);
    ASSERT_EQ(copy.pixels, nullptr);
    ASSERT_NE(copy.bits, nullptr);
    EXPECT_EQ(copy.markup, nullptr);
    EXPECT_EQ(copy.width, 9);
    EXPECT_EQ(copy.height, 3);
    EXPECT_EQ(copy.bitStride, 2);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 9; ++c)
            EXPECT_EQ(copy.GetPixel(r * 9 + c), source.GetPixel((r + 1) * 21 + c + 5)) << r << "," << c;
        // Byte 1 of each row holds only column 8, in its top bit; the mask picks out the seven
        // bits after it.
        EXPECT_EQ(copy.bits[r * 2 + 1] & 0x7F, 0) << "padding bits stay clear";
    }
}

TEST(RasterImageCopyRect, RgbCopyDropsMarkup)
{
    RasterImage source = MakeRgb(6, 4);
    // Each pixel gets its own colour, so one taken from the wrong place cannot match by chance.
    // The first pixel copied is number 1 * 6 + 2 = 8.
    for (int i = 0; i < 24; ++i)
        source.pixels[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), 7};
    source.markup = std::make_unique<uint8_t[]>(24);
    RasterImage copy;
    copy.CopyRect(source, 2, 1, 3, 2);
    ASSERT_NE(copy.pixels, nullptr);
    EXPECT_EQ(copy.bits, nullptr);
    EXPECT_EQ(copy.markup, nullptr);
    EXPECT_EQ(copy.width, 3);
    EXPECT_EQ(copy.height, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(copy.GetPixel(r * 3 + c), source.GetPixel((r + 1) * 6 + c + 2));

    // An empty rectangle leaves an empty image of the source's kind.
    copy.CopyRect(source, 0, 0, 0, 0);
    // The target still held a 3 x 2 image before this copy, so zero here means that the old size
    // was cleared.
    EXPECT_EQ(copy.width, 0);
    EXPECT_EQ(copy.PixelCount(), 0u);
}

TEST(RasterImageFlipRows, RgbOneBitAndMarkup)
{
    // With a single row there is nothing to swap, and the pixels must keep their order within the
    // row.
    RasterImage single = MakeRgb(4, 1, {9, 8, 7});
    single.pixels[1] = {1, 1, 1};
    single.FlipRows();
    EXPECT_EQ(single.GetPixel(1), (RgbColor{1, 1, 1}));
    EXPECT_EQ(single.GetPixel(0), (RgbColor{9, 8, 7}));

    RasterImage rgb = MakeRgb(2, 3);
    for (int i = 0; i < 6; ++i)
        rgb.pixels[i] = {static_cast<uint8_t>(i), 0, 0};
    rgb.markup = std::make_unique<uint8_t[]>(6);
    for (int i = 0; i < 6; ++i)
        rgb.markup[i] = static_cast<uint8_t>(10 + i);
    rgb.FlipRows();
    // Entry i is the former index of the pixel now at i: row 2 with pixels 4 and 5 comes first.
    // Markup has to move with the colours, or its keys would belong to other pixels.
    const int order[6] = {4, 5, 2, 3, 0, 1};  // the middle row stays
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rgb.pixels[i].red, order[i]);
        EXPECT_EQ(rgb.markup[i], 10 + order[i]);
    }

    // Both bytes of a row must move together, otherwise column 8 would stay behind in the other
    // row.
    RasterImage bits = MakeOneBit(9, 2);
    bits.bits[0] = 0x12;
    bits.bits[1] = 0x80;
    bits.bits[2] = 0x34;
    bits.bits[3] = 0x00;
    bits.FlipRows();
    EXPECT_EQ(bits.bits[0], 0x34);
    EXPECT_EQ(bits.bits[1], 0x00);
    EXPECT_EQ(bits.bits[2], 0x12);
    EXPECT_EQ(bits.bits[3], 0x80);
}

// ---- Pen ----

TEST(RasterImagePen, ColourAndKey)
{
    RasterImage image;
    image.SetPenColor({127, 0, 0});
    EXPECT_EQ(image.penKey, 4);
    EXPECT_EQ(image.penColor, (RgbColor{127, 0, 0}));
    image.SetPenColor({192, 192, 192});
    EXPECT_EQ(image.penKey, 7);
    image.SetPenColor({127, 127, 127});
    EXPECT_EQ(image.penKey, 8);

    // Holds colour parts in the range 0 to 1 with the stored colour and key expected from them.
    struct Case {
        double r, g, b;
        RgbColor colour;
        uint8_t key;
    };
    // Parts are scaled by 255 and cut, not rounded: 0.6 gives 153, 0.5 gives 127 from 127.5, and
    // 0.999 gives 254 from 254.7. The second and third cases differ in red alone, and so does the
    // step from key 13 to 5.
    const Case cases[] = {
        {1, 1, 1, {255, 255, 255}, 15},
        {0.6, 0, 0.999, {153, 0, 254}, 13},
        {0.5, 0, 0.999, {127, 0, 254}, 5},
        // Out of range and NaN go through the saturating conversion and clamp.
        {1.5, -0.2, 0.0, {255, 0, 0}, 12},
        {1e300, -1e300, std::nan(""), {255, 0, 0}, 12},
    };
    for (const Case& c : cases) {
        image.SetPenColorUnit(c.r, c.g, c.b);
        EXPECT_EQ(image.penColor, c.colour) << c.r << " " << c.g << " " << c.b;
        // The NaN case checks the stored colour only; its key is not compared.
        if (!std::isnan(c.b)) {
            EXPECT_EQ(image.penKey, c.key) << c.r << " " << c.g << " " << c.b;
        }
    }
}

// ---- Rectangles and pixels ----

TEST(RasterImageFill, CornersOrderedAndClipped)
{
    EXPECT_EQ(Drawn(8, 8, 0, 0, 0, 0, 0).size(), 1u);  // sanity of the helper
    // Each call draws on a fresh image, so the sets below do not add up.
    auto filled = [](int x0, int y0, int x1, int y1) {
        RasterImage image = MakeRgb(8, 8);
        image.SetPenColor(RgbColor::White);
        image.FillRect(x0, y0, x1, y1);
        return PixelsOf(image, RgbColor::White);
    };
    const PixelSet square = filled(2, 2, 5, 5);
    // Both corners belong to the rectangle: 2 to 5 is four columns by four rows. Swapped corners
    // must give the same set.
    EXPECT_EQ(square.size(), 16u);
    EXPECT_EQ(filled(5, 5, 2, 2), square);
    EXPECT_EQ(filled(-10, -10, 0, 0), (PixelSet{{0, 0}}));
    // Columns 6 to 20 are cut to 6 and 7, and rows -3 to 0 to row 0. The next two rectangles stop
    // one pixel short of the image, on the right and on the left.
    EXPECT_EQ(filled(6, -3, 20, 0), (PixelSet{{6, 0}, {7, 0}}));
    EXPECT_TRUE(filled(8, 0, 9, 3).empty());
    EXPECT_TRUE(filled(-5, -5, -1, 7).empty());
    // The extent of this rectangle does not fit in an int, so clipping has to come before any
    // width is computed in that type.
    EXPECT_EQ(filled(INT_MIN, INT_MIN, INT_MAX, INT_MAX).size(), 64u);

    // Into the markup layer instead of the colours; a 1-bit image stays as it is.
    RasterImage marked = MakeRgb(4, 4);
    marked.markup = std::make_unique<uint8_t[]>(16);
    std::memset(marked.markup.get(), 0xFF, 16);
    marked.SetPenColor({255, 0, 0});
    marked.drawIntoMarkup = true;
    marked.FillRect(1, 1, 2, 1);
    marked.PlotPixel(3, 3, false);
    // Row 1, columns 1 and 2 are entries 5 and 6, and (3, 3) is entry 15. Those take the pen's key
    // 12, the others keep the filler 0xFF, and the colours are not touched at all.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(marked.pixels[i], RgbColor::Black);
        EXPECT_EQ(marked.markup[i], (i == 5 || i == 6 || i == 15) ? 12 : 0xFF) << i;
    }
    RasterImage bits = MakeOneBit(9, 2);
    bits.SetPenColor(RgbColor::White);
    bits.FillRect(0, 0, 8, 1);
    // The thick pen takes the line through a different path from the fill above, and it too must
    // leave the bits alone.
    bits.penWidth = 3;
    bits.DrawLine(0, 0, 8, 1, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bits.bits[i], 0);
}

TEST(RasterImagePlot, BottomUpAndClipping)
{
    RasterImage image = MakeRgb(3, 4);
    image.SetPenColor(RgbColor::White);
    // Two of these six land in the image: bottom-up y = 0 becomes row 3 of 4, and (2, 0) stays in
    // row 0. The others lie one past an edge, where a flipped y must not come back in: 4 turns
    // into -1 and -1 into 4.
    image.PlotPixel(0, 0, true);
    image.PlotPixel(2, 0, false);
    image.PlotPixel(3, 0, false);
    image.PlotPixel(-1, 0, true);
    image.PlotPixel(0, 4, true);
    image.PlotPixel(0, -1, true);
    EXPECT_EQ(PixelsOf(image, RgbColor::White), (PixelSet{{0, 3}, {2, 0}}));
}

// ---- One-pixel lines ----

TEST(RasterImageThinLine, Examples)
{
    EXPECT_EQ(Drawn(8, 8, 1, 0, 0, 3, 3), (PixelSet{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(Drawn(8, 8, 0, 0, 0, 4, 1), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}));
    // Stepping from the other end rounds the middle pixel the other way.
    EXPECT_EQ(Drawn(8, 8, 0, 4, 1, 0, 0), (PixelSet{{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(Drawn(8, 8, 0, 5, 5, 5, 5), (PixelSet{{5, 5}}));
    // Bottom-up in a height of 8 puts y = 0 to 3 in rows 7 to 4.
    EXPECT_EQ(Drawn(8, 8, 0, 1, 0, 1, 3, true), (PixelSet{{1, 7}, {1, 6}, {1, 5}, {1, 4}}));
}

TEST(RasterImageThinLine, SameAsEveryStepWalked)
{
    std::mt19937 random(1234);
    for (int trial = 0; trial < 3000; ++trial) {
        // The first 2000 lines start and end near the image, and the last 1000 reach far out, so
        // that a long part of the walk is skipped.
        const int range = trial < 2000 ? 40 : 3000;
        std::uniform_int_distribution<int> coordinate(-range, 37 + range);
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        const bool bottomUp = trial % 3 == 0;
        // The pen alternates between 0 and 1 while the reference is always given 0, so this also
        // shows that both widths draw the same line.
        ASSERT_EQ(Drawn(37, 23, trial % 2, x0, y0, x1, y1, bottomUp),
                  ReferenceLine(37, 23, 0, x0, y0, x1, y1, bottomUp))
            << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
    // Long shallow and steep lines through the image: the skipped stretch is
    // millions of steps.
    const int cases[][4] = {
        {-3000000, -2, 3000000, 30},    {2999999, 25, -3000001, -7},  {-1000003, -999990, 1000000, 1000020},
        {5, -4000000, 31, 4000000},     {-2000000, 11, 2000000, 12},  {-7, -5000000, 40, 5000000},
        {-4194304, 4194304, 4194304, -4194303},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Drawn(37, 23, 0, c[0], c[1], c[2], c[3]), ReferenceLine(37, 23, 0, c[0], c[1], c[2], c[3]))
            << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
}

TEST(RasterImageThinLine, FullIntRangeAtOnce)
{
    // These expected sets are written out by hand, since the reference would need about four
    // billion steps for one such line.
    PixelSet row;
    for (int x = 0; x < 50; ++x)
        row.insert({x, 5});
    EXPECT_EQ(Drawn(50, 20, 0, INT_MIN, 5, INT_MAX, 5), row);
    EXPECT_EQ(Drawn(50, 20, 1, INT_MAX, 5, INT_MIN, 5), row);

    PixelSet diagonal;
    for (int i = 0; i < 20; ++i)
        diagonal.insert({i, i});
    EXPECT_EQ(Drawn(50, 20, 0, INT_MIN, INT_MIN, INT_MAX, INT_MAX), diagonal);

    // Exactly halfway between the two rows: the step falls at the middle of
    // the full range, which lies just left of x = 0.
    const PixelSet halves = Drawn(50, 20, 0, INT_MIN, 3, INT_MAX, 4);
    // In numbers: the error term starts at 2 - (2^32 - 1) and grows by 2 per step, so it first
    // reaches zero after 2^31 - 1 steps, at x = -1. From x = 0 on, the line is in row 4.
    PixelSet expected;
    for (int x = 0; x < 50; ++x)
        expected.insert({x, 4});
    EXPECT_EQ(halves, expected);

    // Row 25 is below the image, and the second line runs down a column far to its left.
    EXPECT_TRUE(Drawn(50, 20, 0, INT_MIN, 25, INT_MAX, 25).empty());
    EXPECT_TRUE(Drawn(50, 20, 0, INT_MIN, INT_MIN, INT_MIN, INT_MAX).empty());

    // Without walking the whole range.
    const int lines[][5] = {
        {0, INT_MIN, 5, INT_MAX, 5}, {1, INT_MAX, 5, INT_MIN, 5},   {0, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {0, INT_MIN, 3, INT_MAX, 4}, {0, INT_MIN, 25, INT_MAX, 25}, {0, INT_MIN, INT_MIN, INT_MIN, INT_MAX},
    };
    for (const auto& l : lines)
        EXPECT_LE(StepsOf(50, 20, l[0], l[1], l[2], l[3], l[4]), THIN_LINE_STEPS)
            << l[1] << " " << l[2] << " " << l[3] << " " << l[4];
}

// ---- Thick lines ----

TEST(RasterImageThickLine, RecordedCases)
{
    EXPECT_EQ(Drawn(30, 30, 3, 10, 10, 10, 10), (PixelSet{{10, 10}, {9, 10}, {11, 10}, {10, 9}, {10, 11}}));
    EXPECT_EQ(Drawn(30, 30, 2, 10, 10, 10, 10), (PixelSet{{9, 9}, {9, 10}, {10, 9}, {10, 10}}));
    PixelSet band;
    for (int x = 9; x <= 21; ++x)
        for (int y = 9; y <= 11; ++y)
            band.insert({x, y});
    const PixelSet drawn = Drawn(30, 30, 3, 10, 10, 20, 10);
    // Both starting values lie outside the 30 rows, so an empty drawing fails the two checks after
    // the loop.
    int lowest = 99, highest = -1;
    for (const auto& p : drawn) {
        lowest = std::min(lowest, p.second);
        highest = std::max(highest, p.second);
        EXPECT_TRUE(band.count(p)) << p.first << "," << p.second;
    }
    EXPECT_EQ(lowest, 9);
    EXPECT_EQ(highest, 11);
    // Between the end points all three rows must be filled. Columns 9 and 21 need only stay inside
    // the band, because the round caps leave their corners empty.
    for (int x = 10; x <= 20; ++x)
        for (int y = 9; y <= 11; ++y)
            EXPECT_TRUE(drawn.count({x, y})) << x << "," << y;
}

TEST(RasterImageThickLine, DotsOfWidthsTwoToFive)
{
    // The point is (4, 4) in all four pictures. Widths 2 and 4 are centred on the corner between
    // pixels 3 and 4, so they reach one pixel further up and left; widths 3 and 5 are symmetric
    // about pixel 4.
    EXPECT_EQ(Picture(Drawn(9, 9, 2, 4, 4, 4, 4), 9, 9),
              ".........\n"
              ".........\n"
              ".........\n"
              "...##....\n"
              "...##....\n"
              ".........\n"
              ".........\n"
              ".........\n"
              ".........\n");
    EXPECT_EQ(Picture(Drawn(9, 9, 3, 4, 4, 4, 4), 9, 9),
              ".........\n"
              ".........\n"
              ".........\n"
              "....#....\n"
              "...###...\n"
              "....#....\n"
              ".........\n"
              ".........\n"
              ".........\n");
    EXPECT_EQ(Picture(Drawn(9, 9, 4, 4, 4, 4, 4), 9, 9),
              ".........\n"
              ".........\n"
              "...##....\n"
              "..####...\n"
              "..####...\n"
              "...##....\n"
              ".........\n"
              ".........\n"
              ".........\n");
    EXPECT_EQ(Picture(Drawn(9, 9, 5, 4, 4, 4, 4), 9, 9),
              ".........\n"
              ".........\n"
              "...###...\n"
              "..#####..\n"
              "..#####..\n"
              "..#####..\n"
              "...###...\n"
              ".........\n"
              ".........\n");
}

TEST(RasterImageThickLine, LinesOfWidthsTwoToFive)
{
    // Horizontal, vertical and diagonal pieces; the band of an even width
    // lies on one side of the pixel grid line, an odd one is centred.
    EXPECT_EQ(Picture(Drawn(12, 7, 2, 2, 3, 8, 3), 12, 7),
              "............\n"
              "............\n"
              ".########...\n"
              ".########...\n"
              "............\n"
              "............\n"
              "............\n");
    // The caps add one pixel at each end, in the middle row only: the cap's diagonal samples stay
    // in the end pixel itself.
    EXPECT_EQ(Picture(Drawn(12, 7, 3, 2, 3, 8, 3), 12, 7),
              "............\n"
              "............\n"
              "..#######...\n"
              ".#########..\n"
              "..#######...\n"
              "............\n"
              "............\n");
    // The cap reaches 1.2 beyond the end points, so the ends at y = 2 and 8 give rows 0 to 9.
    EXPECT_EQ(Picture(Drawn(7, 12, 4, 3, 2, 3, 8), 7, 12),
              "..##...\n"
              ".####..\n"
              ".####..\n"
              ".####..\n"
              ".####..\n"
              ".####..\n"
              ".####..\n"
              ".####..\n"
              ".####..\n"
              "..##...\n"
              ".......\n"
              ".......\n");
    // The caps around 2.5 and 8.5 reach pixels 0 and 10, so this image is just large enough to
    // show the shape uncut.
    EXPECT_EQ(Picture(Drawn(11, 11, 5, 2, 2, 8, 8), 11, 11),
              ".###.......\n"
              "#####......\n"
              "######.....\n"
              "#######....\n"
              "########...\n"
              ".########..\n"
              "..########.\n"
              "...########\n"
              "....#######\n"
              ".....######\n"
              ".......###.\n");
}

TEST(RasterImageThickLine, SameAsEverySampleTaken)
{
    std::mt19937 random(99);
    for (int trial = 0; trial < 600; ++trial) {
        // Widths run from 2 to 10; anything lower would take the thin-line rules. The coordinates
        // go beyond the 31 x 19 image on all sides, so many of these lines are clipped.
        const int width = 2 + trial % 9;
        std::uniform_int_distribution<int> coordinate(-15, 45);
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        const bool bottomUp = trial % 4 == 1;
        ASSERT_EQ(Drawn(31, 19, width, x0, y0, x1, y1, bottomUp),
                  ReferenceLine(31, 19, width, x0, y0, x1, y1, bottomUp))
            << "width " << width << " (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
    // Wide pens, and lines starting a little way outside.
    const int cases[][5] = {
        {40, 10, 10, 20, 15},   {61, -30, 5, 50, 20},    {25, -1500, -800, 20, 10},
        {7, 2500, 9, -30, 12},  {120, 15, 9, 15, 9},     {17, -900, 1700, 40, -40},
        // Starting thousands of steps away, where the sequences jump ahead.
        {7, -6000, 9, 20, 10},  {4, 30, 12, -9000, -3000}, {9, 10, -7000, 12, 8000},
        {6, -8000, -8000, 8000, 8007},
    };
    // The reference adds its spacing again and again and so gathers rounding error. Where the
    // drawing jumps ahead, its samples must still fall in the same pixels as those sums.
    for (const auto& c : cases)
        EXPECT_EQ(Drawn(31, 19, c[0], c[1], c[2], c[3], c[4]), ReferenceLine(31, 19, c[0], c[1], c[2], c[3], c[4]))
            << "width " << c[0] << " (" << c[1] << ", " << c[2] << ") to (" << c[3] << ", " << c[4] << ")";
}

// Lines well inside a larger image, where drawing takes its unclipped path,
// and lines crossing its edges, where it does not: the same pixels as every
// sample taken, in the colours and in the markup layer.
TEST(RasterImageThickLine, InnerAndEdgeLinesSameAsEverySampleTaken)
{
    constexpr int W = 200, H = 200;
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> inner(20, 180);
    // Wide pens keep clear of the edges only near the middle.
    std::uniform_int_distribution<int> middle(80, 120);
    std::uniform_int_distribution<int> anywhere(-30, 230);
    const int widths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 23, 31, 40, 63, 64, 65, 80};
    for (int trial = 0; trial < 1000; ++trial) {
        const int penWidth = widths[trial % std::size(widths)];
        const bool edge = trial % 5 == 4;
        // Every fifth line may cross the edges. The others keep their distance from them, with a
        // tighter range for pens wider than 16.
        auto coordinate = [&] { return edge ? anywhere(random) : penWidth > 16 ? middle(random) : inner(random); };
        const int x0 = coordinate(), y0 = coordinate();
        // Short strokes as well as long ones, and dots; wide pens draw short
        // ones only, which keeps the reference's sample sets small.
        const bool shortStroke = trial % 3 == 0 || penWidth > 16;
        // The remainder keeps the sign of the dividend, so a short stroke moves by -5 to 5 in each
        // direction.
        const int x1 = trial % 7 == 0 ? x0 : shortStroke ? x0 + anywhere(random) % 6 : coordinate();
        const int y1 = trial % 7 == 0 ? y0 : shortStroke ? y0 + anywhere(random) % 6 : coordinate();
        const bool bottomUp = trial % 2 == 1;
        const PixelSet expected = ReferenceLine(W, H, penWidth, x0, y0, x1, y1, bottomUp);
        ASSERT_EQ(Drawn(W, H, penWidth, x0, y0, x1, y1, bottomUp), expected)
            << "width " << penWidth << " (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";

        if (trial % 4 != 0)
            continue;
        RasterImage image = MakeRgb(W, H);
        image.markup = std::make_unique<uint8_t[]>(static_cast<size_t>(W) * H);
        // The filler must differ from the pen's key, or untouched entries would count as drawn.
        std::memset(image.markup.get(), 0xFF, static_cast<size_t>(W) * H);
        image.SetPenColor(RgbColor::White);
        image.penWidth = penWidth;
        image.drawIntoMarkup = true;
        image.DrawLine(x0, y0, x1, y1, bottomUp);
        PixelSet keyed;
        for (int i = 0; i < W * H; ++i)
            if (image.markup[i] == image.penKey)
                keyed.insert({i % W, i / W});
        ASSERT_EQ(keyed, expected) << "markup, width " << penWidth;
        // Drawing into the markup layer must leave the colours black.
        ASSERT_TRUE(PixelsOf(image, RgbColor::White).empty());
    }
}

TEST(RasterImageThickLine, FarAndWideStayQuick)
{
    // A band across the full int range: rows 5 to 9 of width 5 through y = 7.5.
    PixelSet rows;
    for (int x = 0; x < 40; ++x)
        for (int y = 5; y <= 9; ++y)
            rows.insert({x, y});
    EXPECT_EQ(Drawn(40, 20, 5, INT_MIN, 7, INT_MAX, 7), rows);
    EXPECT_EQ(Drawn(40, 20, 5, INT_MAX, 7, INT_MIN, 7), rows);
    // Only a lower bound is checked for the diagonal, as its exact outline is not written out
    // here.
    EXPECT_EQ(Drawn(40, 20, 6, INT_MIN, INT_MIN, INT_MAX, INT_MAX).size() > 40, true);

    // Lines whose box, grown by the pen, misses the image draw nothing.
    EXPECT_TRUE(Drawn(40, 20, 5, -100, -100, -8, 50).empty());
    // At x = -3 the band's centre is -2.5 and its outermost samples lie at -0.5. Converting that
    // to an int cuts it to 0, so column 0 is drawn although the sample lies left of the image.
    EXPECT_FALSE(Drawn(40, 20, 5, -3, -100, -3, 50).empty());
    EXPECT_TRUE(Drawn(40, 20, INT_MAX, INT_MIN, INT_MIN, INT_MIN, INT_MIN).empty());

    // Pens far wider than the image cover it whole.
    EXPECT_EQ(Drawn(40, 20, INT_MAX, 10, 10, 10, 10).size(), 800u);
    EXPECT_EQ(Drawn(40, 20, 1000000, 10, 10, 30000, 10).size(), 800u);
    EXPECT_EQ(Drawn(40, 20, 70000, -30000, 10, -30000, 10).size(), 800u);
    // The radius is 35000, so from -34990 the disc ends near x = 9 and covers just part of the 40
    // columns.
    const PixelSet rim = Drawn(40, 20, 70000, -34990, 10, -34990, 10);
    EXPECT_FALSE(rim.empty());
    EXPECT_LT(rim.size(), 800u);

    // Quick: the work of each of these stays near the image's pixels.
    const int lines[][5] = {
        {5, INT_MIN, 7, INT_MAX, 7},     {5, INT_MAX, 7, INT_MIN, 7},     {6, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {5, -100, -100, -8, 50},         {5, -3, -100, -3, 50},           {INT_MAX, INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, 10, 10, 10, 10},       {1000000, 10, 10, 30000, 10},    {70000, -30000, 10, -30000, 10},
        {70000, -34990, 10, -34990, 10},
    };
    // These are the lines drawn above, now measured by the steps returned. The limit does not
    // depend on length or pen width, so walking all of such a line would exceed it.
    for (const auto& l : lines)
        EXPECT_LE(StepsOf(40, 20, l[0], l[1], l[2], l[3], l[4]), THICK_LINE_STEPS)
            << "width " << l[0] << " (" << l[1] << ", " << l[2] << ") to (" << l[3] << ", " << l[4] << ")";
}

}  // namespace
