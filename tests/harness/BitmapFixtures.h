#pragma once

// The bitmaps that the raster conversion tests make with outside tools, and
// the cases that both the in-process tests (tests/raster/BmpConversionTest)
// and the runs of the program (RasterConversionHarnessTest) check on them.

#include <string>
#include <vector>

namespace harness {

// A shell script (set -e) making, in its folder, from a swirled 97x61
// gradient (base.png; base96.png 96 wide): bitmaps of every depth and header
// (t24, p8, p4, b1, v5, r8, r97: an odd-width RLE8, n4, os2, os2p8), kinds
// the reader refuses (a, b), an OS/2 icon (ic.x), the generator's rle4 and
// rgb16, and a bitmap with markup (m.bmp) beside its pixels (m.rgb).
std::string BitmapFixtureScript();

// t24.bmp written as BMP: its size, info header size and bits per pixel.
struct TrueColourBmp {
    size_t size;
    int headerSize;
    int bitsPerPixel;
};
inline constexpr TrueColourBmp TRUE_COLOUR_BMP = {17866, 40, 24};

// The fixtures of every depth and header, each read and written cleanly.
// ImageMagick's RLE8 rows of an odd width run on to a multiple of four
// pixels; the pixels beyond the width are dropped.
inline constexpr const char* EVERY_DEPTH_AND_HEADER[] = {"p8.bmp", "p4.bmp", "b1.bmp",  "v5.bmp",   "r8.bmp",
                                                       "r97.bmp", "n4.bmp", "os2.bmp", "os2p8.bmp"};

// The formats the bitmaps are written to, each with the netpbm reader that judges it.
struct BitmapOutput {
    const char* format;
    const char* judge;
};
inline constexpr BitmapOutput BITMAP_OUTPUTS[] = {{"bmp", "bmptopnm"}, {"pcx", "pcxtoppm"}};

// rgb16.bmp's 3x2 pixels as raw RGB, top row first: 5-5-5 channels widen by
// a shift, so 0x7FFF is (248, 248, 248).
std::string Rgb16Pixels();

// What the reader makes of a file: the messages it shows, whether its load
// succeeds, and whether an image came out. The program shows the same
// messages, or "No image to export." when there are none and no image; it
// writes the output only when there is an image, and ends with 0 when the
// load succeeded with an image (the messages then were warnings).
struct ReaderOutcome {
    std::string message;
    bool ok;
    bool image;

    std::string ProgramOutput() const { return message.empty() && !image ? "No image to export.\n" : message; }
    int ProgramStatus() const { return ok && image ? 0 : 1; }
};

// Fixtures the reader refuses or finds empty; typed ones need the keyword
// ",bmp" on the command line, since their content is not a bitmap's.
struct RefusedBitmap {
    const char* name;
    bool typed;
    ReaderOutcome outcome;
};
std::vector<RefusedBitmap> RefusedBitmaps();

// Outputs that cannot be written: the path, the format, and the message
// that goes before the path (and "!").
struct FailingOutput {
    const char* path;
    const char* format;
    const char* failure;
};
inline constexpr FailingOutput FAILING_OUTPUTS[] = {
    {"no/such/o.bmp", "bmp", "Can't open "},
    {"/dev/full", "pcx", "Can't write to "},
    {"/dev/full", "bmp", "Can't write to "},
};

// Broken and hostile bitmaps: shell commands making x.bmp from the fixtures
// in folder (empty or ending in '/'), and what the reader makes of it.
struct BrokenBitmap {
    std::string label;
    std::string make;
    ReaderOutcome outcome;
};
std::vector<BrokenBitmap> BrokenBitmaps(const std::string& folder);

}  // namespace harness
