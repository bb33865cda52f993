/*
 * Builds bitmap files byte by byte, runs readers and writers with their printed messages captured,
 * and turns images into plain bytes or lists that tests can compare. BuildBmp appends through the
 * Put functions, then goes back with Patch32 for two header values known only later. TempFile and
 * TempPath share one folder per process, removed by a static object at exit. LoadBmp and Write
 * both run through Capture, which changes the shared globalSettings and redirects stdout for the
 * length of the call, so captures must not be nested.
 */
#include "RasterFileTestSupport.h"

#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace rastertest {

void Put16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Both bytes must already be in the vector: indexing overwrites in place and does not grow it.
void Patch16(Bytes& out, size_t offset, unsigned v)
{
    out[offset] = static_cast<uint8_t>(v);
    out[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void Patch32(Bytes& out, size_t offset, uint32_t v)
{
    Patch16(out, offset, v & 0xFFFF);
    Patch16(out, offset + 2, v >> 16);
}

Bytes BuildBmp(const BmpLayout& layout)
{
    Bytes out;
    Put16(out, 0x4D42);
    Put32(out, 0);  // file size, patched below
    Put32(out, 0);
    Put32(out, 0);  // pixel offset, patched below
    Put32(out, layout.headerSize);
    if (layout.headerSize == 12) {
        Put16(out, static_cast<uint16_t>(layout.width));
        Put16(out, static_cast<uint16_t>(layout.height));
        Put16(out, layout.planes);
        Put16(out, layout.bitCount);
    } else {
        Put32(out, static_cast<uint32_t>(layout.width));
        Put32(out, static_cast<uint32_t>(layout.height));
        Put16(out, layout.planes);
        Put16(out, layout.bitCount);
        Put32(out, layout.compression);
        Put32(out, 0);
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, layout.colorsUsed);
        Put32(out, 0);
        // The fields above end at byte 54, so a 40-byte header gets no padding and a 108-byte one
        // gets 68 zero bytes.
        while (out.size() < 14 + layout.headerSize)
            out.push_back(0);
    }
    for (const RgbColor& c : layout.palette) {
        out.push_back(c.blue);
        out.push_back(c.green);
        out.push_back(c.red);
        if (layout.headerSize != 12)
            out.push_back(0);
    }
    // Taken after the palette and before the pixel data: a 40-byte header with two colours gives
    // 14 + 40 + 8 = 62.
    Patch32(out, 10, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    Patch32(out, 2, static_cast<uint32_t>(out.size()));
    return out;
}

// The action has to return normally, because plain statements after it end the capture and put the
// old mode back.
Shown Capture(const std::function<bool()>& action)
{
    const uint8_t savedMode = globalSettings.commandLineMode;
    globalSettings.commandLineMode = 1;
    testing::internal::CaptureStdout();
    Shown shown;
    shown.ok = action();
    shown.messages = testing::internal::GetCapturedStdout();
    globalSettings.commandLineMode = savedMode;
    return shown;
}

std::string Write(RasterWriter writer, const RasterImage& image, const std::string& path, ColorMode mode)
{
    return Capture([&] {
               writer(image, path, mode);
               return true;
           })
        .messages;
}

// "a\r\nb" and "a\r\nb\r\n" both give "a" and "b", and an empty text gives no lines. A lone LF
// stays inside its line.
std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

namespace {

std::filesystem::path TestFolder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("vantoric-raster-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// Removes the folder when the test program ends.
struct FolderCleanup {
    // Works the path out again instead of calling TestFolder, whose static path is destroyed
    // before this object. The error code keeps a failed removal from throwing out of a destructor.
    ~FolderCleanup()
    {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("vantoric-raster-" + std::to_string(getpid())),
                                    ec);
    }
} folderCleanup;

}  // namespace

// The test's name keeps equal file names in different tests apart; within one test the same name
// gives the same path. Parameterised tests have slashes in their names, which would otherwise be
// read as folders.
std::string TempPath(const std::string& name)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = info ? std::string(info->test_suite_name()) + "." + info->name() + "." : "";
    for (char& c : prefix)
        if (c == '/')
            c = '_';
    return (TestFolder() / (prefix + name)).string();
}

std::string TempFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = TempPath(name);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

Shown LoadBmp(RasterReader& reader, const std::string& path)
{
    return Capture([&] { return reader.Load(path); });
}

std::string RawRgb(const RasterImage& image)
{
    std::string out;
    out.reserve(image.PixelCount() * 3);
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        const RgbColor c = image.GetPixel(i);
        out.push_back(static_cast<char>(c.red));
        out.push_back(static_cast<char>(c.green));
        out.push_back(static_cast<char>(c.blue));
    }
    return out;
}

std::vector<RgbColor> PixelList(const RasterImage& image)
{
    std::vector<RgbColor> out;
    for (size_t i = 0; i < image.PixelCount(); ++i)
        out.push_back(image.GetPixel(i));
    return out;
}

// Calls color row by row, left to right. Generators that carry state from pixel to pixel depend on
// this order for repeatable images.
RasterImage MakeRgbImage(int width, int height, const std::function<RgbColor(int, int)>& color)
{
    RasterImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = color(x, y);
    return image;
}

}  // namespace rastertest
