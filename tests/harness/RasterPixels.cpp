/*
 * Runs outside decoders inside a sandbox and returns what they decode as bare RGB bytes, ready for
 * comparison. Both shell helpers record a test failure on a nonzero exit status, yet still return
 * what they got.
 */
#include "harness/RasterPixels.h"

#include <gtest/gtest.h>

#include <sstream>

namespace harness {

std::string PpmPixels(const std::string& ppm)
{
    std::istringstream in(ppm);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    if (magic != "P6" || maxval != 255)
        return "not a P6 file";
    // Exactly one whitespace byte ends the header; skipping more would eat first pixels whose
    // bytes look like blanks.
    in.get();
    return ppm.substr(static_cast<size_t>(in.tellg()));
}

std::string DecodeRgb(const Sandbox& box, const std::string& path)
{
    int status = -1;
    const std::string rgb = box.ShellOutput("convert-im6.q16 " + path + " -depth 8 rgb:-", &status);
    EXPECT_EQ(status, 0) << path;
    return rgb;
}

std::string JudgeWithNetpbm(const Sandbox& box, const std::string& tool, const std::string& path)
{
    int status = -1;
    box.ShellOutput(tool + " " + path + " > judged.ppm 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << tool << " refused " << path;
    return PpmPixels(box.Read("judged.ppm"));
}

}  // namespace harness
