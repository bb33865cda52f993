#pragma once

// Raw RGB pixels of raster files as the tests compare them: the program's
// outputs without their signature bits, and the pixels outside decoders
// (ImageMagick, netpbm's readers) take from a file in a sandbox.

#include "harness/Harness.h"

#include <cstddef>
#include <string>

namespace harness {

// What a writer stores for an image without markup: the lowest green bit of
// the last 16 pixels is cleared. Applied to both sides of a comparison, it
// also hides the signature bits of one that has markup.
inline std::string WithoutSignature(std::string rgb)
{
    const size_t n = rgb.size() / 3;
    for (size_t i = n >= 16 ? n - 16 : 0; i < n; ++i)
        rgb[3 * i + 1] = static_cast<char>(rgb[3 * i + 1] & 0xFE);
    return rgb;
}

// The high bytes of 16-bit raw samples stored low byte first (ImageMagick's
// rgb: output at -depth 16): what an 8-bit reader of the file must give.
inline std::string HighBytes(const std::string& wide)
{
    std::string out;
    for (size_t i = 1; i < wide.size(); i += 2)
        out.push_back(wide[i]);
    return out;
}

// The pixels of a binary PPM (P6, maxval 255); "not a P6 file" for anything else.
std::string PpmPixels(const std::string& ppm);

// The pixels of a file in the sandbox, decoded by ImageMagick, which must accept it.
std::string DecodeRgb(const Sandbox& box, const std::string& path);

// A file in the sandbox judged by a netpbm reader (bmptopnm, pcxtoppm): the
// tool must accept it; its pixels. The tool's output is left in judged.ppm.
std::string JudgeWithNetpbm(const Sandbox& box, const std::string& tool, const std::string& path);

}  // namespace harness
