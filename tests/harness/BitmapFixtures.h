#pragma once

// The bitmaps that the raster conversion tests make with outside tools, in
// process and through the program alike.

#include <string>

namespace harness {

// A shell script (set -e) making, in its folder, from a swirled 97x61
// gradient (base.png; base96.png 96 wide): bitmaps of every depth and header
// (t24, p8, p4, b1, v5, r8, n4, os2, os2p8), kinds the reader refuses (a, b,
// r97: an odd-width RLE8), an OS/2 icon (ic.x), the generator's rle4 and
// rgb16, and a bitmap with markup (m.bmp) beside its pixels (m.rgb).
std::string BitmapFixtureScript();

}  // namespace harness
