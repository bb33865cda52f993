#include "harness/BitmapFixtures.h"

#include "harness/Harness.h"

namespace harness {

std::string BitmapFixtureScript()
{
    const std::string fixture = ToolPath("rasterfixture");
    return std::string("set -e\n") +
           "convert-im6.q16 -size 97x61 gradient:navy-gold -swirl 90 -depth 8 base.png\n"
           "convert-im6.q16 -size 96x61 gradient:navy-gold -swirl 90 -depth 8 base96.png\n"
           "convert-im6.q16 base.png -type truecolor BMP3:t24.bmp\n"
           "convert-im6.q16 base.png -colors 200 -type palette -compress None BMP3:p8.bmp\n"
           "convert-im6.q16 base.png -colors 16 -type palette -compress None BMP3:p4.bmp\n"
           "convert-im6.q16 base.png -type bilevel BMP3:b1.bmp\n"
           "convert-im6.q16 base.png v5.bmp\n"
           "convert-im6.q16 base96.png -colors 200 -type palette -compress RLE BMP3:r8.bmp\n"
           "convert-im6.q16 base.png -colors 16 -depth 8 ppm:- | ppmtobmp -bpp 4 > n4.bmp\n"
           "convert-im6.q16 base.png -depth 8 ppm:- | ppmtobmp -os2 > os2.bmp\n"
           "convert-im6.q16 base.png -colors 200 -depth 8 ppm:- | ppmtobmp -os2 -bpp 8 > os2p8.bmp\n"
           "convert-im6.q16 base.png -alpha set BMP:a.bmp\n"
           "convert-im6.q16 base.png -define bmp:subtype=RGB565 BMP3:b.bmp\n"
           "convert-im6.q16 base.png -colors 200 -type palette -compress RLE BMP3:r97.bmp\n"
           "printf 'IC\\0\\0\\0\\0' > ic.x\n" +
           fixture + " rle4 rle4.bmp\n" + fixture + " rgb16 rgb16.bmp\n" + fixture + " markup m.rgb\n" +
           "convert-im6.q16 -size 32x24 -depth 8 rgb:m.rgb -type truecolor BMP3:m.bmp\n";
}

}  // namespace harness
