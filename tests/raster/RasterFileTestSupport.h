#pragma once

// Shared by the raster reader and writer tests: bitmaps built byte by byte,
// loads and writes with the shown messages captured, and pixels as raw RGB.

#include "harness/TestSupport.h"
#include "raster/RasterExportTable.h"
#include "shell/RasterImage.h"
#include "raster/RasterReader.h"
#include "shell/RasterSize.h"
#include "shell/GlobalSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rastertest {

using Bytes = std::vector<uint8_t>;

// The memory limit under which a vast size claim must be refused
// (PixelAllocationCap): no array the tests' real files need comes near it,
// and one that a claim asks for is refused, as if memory had run out, and
// counted.
inline constexpr uint64_t TEST_PIXEL_CAP = uint64_t{64} << 20;

// The JPEG writer's question before it flattens the markup into the pixels.
constexpr const char* JPEG_MARKUP_QUESTION =
    "Mark up warning\n"
    "You have made some mark up on the drawing.\n\n"
    "Due to information lossy nature of JPEG format\n"
    "it is only possible to save mark up as a part of a drawing.\n"
    "It means that all drawing information under mark up will be lost\n"
    "and you will not be able to remove mark up after JPEG file reopening.\n\n"
    "Do you want to save mark up as a part of a drawing?\n";

inline uint8_t Byte(int v)
{
    return static_cast<uint8_t>(v);
}

// Little-endian appends and patches.
void Put16(Bytes& out, unsigned v);
void Put32(Bytes& out, uint32_t v);
void Patch16(Bytes& out, size_t offset, unsigned v);
void Patch32(Bytes& out, size_t offset, uint32_t v);

// A bitmap file: file header, an info header of headerSize bytes (12 for
// OS/2 1.x, else the Windows layout, zero beyond 40), the palette (B, G, R
// and, past a 12-byte header, a zero byte) and the pixel data.
struct BmpLayout {
    uint32_t headerSize = 40;
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    std::vector<RgbColor> palette;
    Bytes data;
};
Bytes BuildBmp(const BmpLayout& layout);

// The messages ShowError printed (command-line mode), each ending in LF.
struct Shown {
    bool ok = false;
    std::string messages;
};
// Runs the action with the messages captured, in command-line mode.
Shown Capture(const std::function<bool()>& action);

// The messages a raster writer shows writing the image to the path.
std::string Write(RasterWriter writer, const RasterImage& image, const std::string& path,
                  ColorMode mode = COLOR_MODE_COLOR);

// The lines of a text with CR LF line ends, without them; a last line without one too.
std::vector<std::string> CrLfLines(const std::string& text);

// Writes the bytes to a fresh file under the test's temporary folder and returns its path.
std::string TempFile(const std::string& name, const Bytes& bytes);
std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);

// Loads the file into the reader, capturing what it shows.
Shown LoadBmp(RasterReader& reader, const std::string& path);

// The pixels as R, G, B bytes, row 0 first.
std::string RawRgb(const RasterImage& image);
// The pixels as colours, row 0 first.
std::vector<RgbColor> PixelList(const RasterImage& image);

// An RGB image filled by a function of (x, y).
RasterImage MakeRgbImage(int width, int height, const std::function<RgbColor(int, int)>& color);

// A suite of reader tests on files that one shell script makes for the whole
// suite: each test starts in command-line mode from the default settings,
// with a fresh reader, and Load reads a fixture with what it shows captured.
template <class Suite, class ReaderType>
class ReaderFixtureSuite : public harness::SharedFixtureSuite<Suite, harness::CommandLineModeTest> {
protected:
    Shown Load(const std::string& name)
    {
        const std::string path = this->box_->Path(name).string();
        return Capture([&] { return reader.Load(path); });
    }

    ReaderType reader;
};

}  // namespace rastertest
