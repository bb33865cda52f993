// The TIFF writer: the big-endian directory and its tags, one PackBits strip
// a row, the colour modes and the markup read back through our reader, and
// libtiff's texts for the failures.
#include "raster/TiffWriter.h"
#include "raster/MarkupLayer.h"
#include "raster/RasterWriter.h"
#include "raster/TiffReader.h"
#include "shell/ErrorReport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RasterFileTestSupport.h"
#include "harness/Harness.h"
#include "harness/TestSupport.h"

namespace {

using namespace rastertest;

// Writes small images with WriteTiff and checks the result from three sides. The first test parses
// the big-endian directory byte by byte and has tiffinfo read the same file. The second loads each
// colour mode back through TiffReader and compares pixels and markup with the source image. The
// last gives the writer paths it cannot write to and checks the text shown.
class TiffWriterTest : public harness::CommandLineModeTest {};

// Returns the messages shown while writing, so an empty string means success. The call must be
// qualified, because this function hides the one of the same name in rastertest.
std::string Write(const RasterImage& image, const std::string& path, ColorMode mode = COLOR_MODE_COLOR)
{
    return rastertest::Write(WriteTiff, image, path, mode);
}

// Reads a big-endian number, most significant byte first: 01 00 gives 256. The caller keeps offset
// + size within the string.
uint32_t Be(const std::string& bytes, size_t offset, int size)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return v;
}

// count is the number the file declares; values holds at most the first 64 of them.
struct TiffEntry {
    unsigned type = 0;
    uint32_t count = 0;
    std::vector<uint32_t> values;
};

// The first directory of a big-endian file, tag by tag in file order.
std::vector<std::pair<unsigned, TiffEntry>> ReadDirectory(const std::string& bytes)
{
    std::vector<std::pair<unsigned, TiffEntry>> entries;
    const uint32_t ifd = Be(bytes, 4, 4);
    const unsigned n = Be(bytes, ifd, 2);
    for (unsigned k = 0; k < n; ++k) {
        const size_t at = ifd + 2 + 12 * k;
        TiffEntry e;
        e.type = Be(bytes, at + 2, 2);
        e.count = Be(bytes, at + 4, 4);
        // Type 3 is the 2-byte SHORT; other types are read as 4-byte numbers, which suits the tags
        // checked here.
        const int size = e.type == 3 ? 2 : 4;
        // Values of up to 4 bytes in all are stored in the entry itself, longer ones elsewhere:
        // one SHORT fits, while the three of tag 258 need 6 bytes. The product is taken in 64 bits
        // so that a large count cannot wrap round to a small one.
        const bool inside = static_cast<uint64_t>(e.count) * static_cast<uint64_t>(size) <= 4;
        // A short value sits at the start of the 4-byte field, so it is read with its own size;
        // reading all 4 bytes would turn 3 into 3 * 65536.
        const size_t first = inside ? at + 8 : Be(bytes, at + 8, 4);
        for (uint32_t i = 0; i < e.count && i < 64; ++i)
            e.values.push_back(Be(bytes, first + i * static_cast<size_t>(size), size));
        entries.push_back({Be(bytes, at, 2), e});
    }
    return entries;
}

TEST_F(TiffWriterTest, BigEndianRowStripsOfPackBits)
{
    const RasterImage image = MakeRgbImage(7, 5, [](int x, int y) { return RgbColor{Byte(x * 30), Byte(y), 77}; });
    harness::Sandbox box;
    const std::string path = box.Path("o.tif").string();
    EXPECT_EQ(Write(image, path), "");
    const std::string bytes = box.Read("o.tif");
    ASSERT_GT(bytes.size(), 8u);
    // The length is given because the header contains a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.substr(0, 4), std::string("MM\0*", 4));

    const auto entries = ReadDirectory(bytes);
    std::vector<unsigned> tags;
    std::map<unsigned, TiffEntry> byTag;
    for (const auto& [tag, e] : entries) {
        // The list keeps the file's order for the check below, which the map would hide by
        // sorting.
        tags.push_back(tag);
        byTag[tag] = e;
    }
    // The directory holds its tags in ascending order, whatever the order they were set in.
    EXPECT_EQ(tags, (std::vector<unsigned>{256, 257, 258, 259, 262, 273, 274, 277, 278, 279, 284}));
    EXPECT_EQ(byTag[256].values, std::vector<uint32_t>{7});
    EXPECT_EQ(byTag[257].values, std::vector<uint32_t>{5});
    EXPECT_EQ(byTag[258].values, (std::vector<uint32_t>{8, 8, 8}));
    // 32773 is PackBits. Of the tags that follow, 262 with 2 means RGB, 274 with 1 means top row
    // first, and 284 with 1 means the samples of a pixel are stored together.
    EXPECT_EQ(byTag[259].values, std::vector<uint32_t>{32773});
    EXPECT_EQ(byTag[262].values, std::vector<uint32_t>{2});
    EXPECT_EQ(byTag[274].values, std::vector<uint32_t>{1});
    EXPECT_EQ(byTag[277].values, std::vector<uint32_t>{3});
    EXPECT_EQ(byTag[278].values, std::vector<uint32_t>{1});
    EXPECT_EQ(byTag[284].values, std::vector<uint32_t>{1});
    EXPECT_EQ(byTag[273].count, 5u);  // one strip a row
    EXPECT_EQ(byTag[279].count, 5u);

    int status = -1;
    // With -D tiffinfo also reads the image data, so libtiff has to decode the strips and not just
    // the directory.
    const std::string info = box.ShellOutput("tiffinfo -D o.tif 2>&1", &status);
    EXPECT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Compression Scheme: PackBits"), std::string::npos) << info;
    EXPECT_NE(info.find("Rows/Strip: 1"), std::string::npos) << info;
}

TEST_F(TiffWriterTest, ColourModesAndMarkupReadBack)
{
    // The formula alone would make the first pixel black, which looks the same in every mode, so
    // it gets a colour with a known grey.
    RasterImage image = MakeRgbImage(10, 7, [](int x, int y) {
        return x + y == 0 ? RgbColor{200, 100, 50} : RgbColor{Byte(x * 25), Byte(y * 30), Byte(x * y)};
    });
    image.markup = std::make_unique<uint8_t[]>(image.PixelCount());
    std::memset(image.markup.get(), NO_MARKUP, image.PixelCount());
    // The image is 10 wide: index 11 is column 1 of row 1, and index 53 is column 3 of row 5.
    image.markup[1] = 12;
    image.markup[11] = 0;
    image.markup[53] = 15;
    for (ColorMode mode : {COLOR_MODE_MONOCHROME, COLOR_MODE_GREY, COLOR_MODE_COLOR}) {
        const std::string path = TempPath("m" + std::to_string(mode) + ".tif");
        EXPECT_EQ(Write(image, path, mode), "");
        TiffReader reader;
        ASSERT_TRUE(Capture([&] { return reader.Load(path); }).ok);
        ASSERT_EQ(reader.imageCount, 1);
        const RasterImage& read = reader.images[0];
        ASSERT_NE(read.markup, nullptr) << mode;
        for (size_t i = 0; i < image.PixelCount(); ++i) {
            EXPECT_EQ(read.markup[i], image.markup[i]) << mode << " " << i;
            // The source is not changed by writing, so each mode's expected pixel is worked out
            // from the same image.
            EXPECT_EQ(read.pixels[i], WriterPixel(image, i, mode)) << mode << " " << i;
        }
    }
    // (200, 100, 50) unmarked: its grey is 124, its monochrome black.
    EXPECT_EQ(WriterPixel(image, 0, COLOR_MODE_GREY), (RgbColor{124, 125, 124}));
    // These fixed numbers check WriterPixel itself, so the loop above does not rest on the helper
    // alone. In both modes green is one higher than red and blue.
    EXPECT_EQ(WriterPixel(image, 0, COLOR_MODE_MONOCHROME), (RgbColor{0, 1, 0}));
}

TEST_F(TiffWriterTest, FailuresShowLibtiffsText)
{
    const RasterImage image = MakeRgbImage(97, 61, [](int x, int y) { return RgbColor{Byte(x), Byte(y), 9}; });
    harness::Sandbox box;
    const std::string missing = box.Path("no/such/o.tif").string();
    EXPECT_EQ(Write(image, missing), missing + ": No such file or directory\n");
    // A failed write does not create the missing parent folders either.
    EXPECT_FALSE(std::filesystem::exists(box.Path("no")));
    EXPECT_EQ(Write(image, box.Dir().string()), box.Dir().string() + ": Is a directory\n");
    // libtiff seeks back to the header: a device is refused before it is written.
    EXPECT_EQ(Write(image, "/dev/full"), "Can't write to /dev/full!\n");
    EXPECT_TRUE(ErrorWasShown());
}

}  // namespace
