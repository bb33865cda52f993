// The texture loader on every raster kind it takes (BMP, JPEG, PCX, PNG,
// TIFF): the input as a texture under the real bound and under a small one
// that reduces the seeds, each result within its bound, whole and without
// markup, and the input read whole as a document reads it to hold the
// textures to: the same image within the bound, and above it the rows
// reduced as the reducer reduces the whole image (JPEG scaled by libjpeg
// first), or refused as too large where the format is not reduced.
#include "FuzzSupport.h"

#include "raster/JpegBridge.h"
#include "raster/JpegReader.h"
#include "raster/RasterReaderTable.h"
#include "raster/RowReducer.h"
#include "raster/TextureLoader.h"
#include "shell/FileTypeDetector.h"
#include "tests/raster/TextureReference.h"

#include <memory>
#include <string>

namespace {

constexpr int SMALL_BOUND = 8;

struct Texture {
    std::unique_ptr<RasterImage> image;
    bool tooLarge = false;
};

// One load through the loader, with the invariants of every texture and of
// the caller's log.
Texture LoadChecked(const std::string& path, int maxSide)
{
    FileReader caller;
    Texture texture;
    texture.image = LoadTexture(caller, "model.obj", path, maxSide);
    const std::string head = "Texture: " + path;
    const std::string log = caller.InfoText() ? caller.InfoText() : "";
    FUZZ_CHECK(log.compare(0, head.size(), head) == 0);
    const std::string outcome = log.substr(head.size());
    texture.tooLarge = outcome == " (too large)\r\n";
    if (!texture.image) {
        FUZZ_CHECK(texture.tooLarge || outcome == " (can not load)\r\n" || outcome == " (unsupported format)\r\n");
        return texture;
    }
    FUZZ_CHECK(outcome == "\r\n");
    const RasterImage& image = *texture.image;
    fuzz::CheckImage(image);
    FUZZ_CHECK(image.width <= maxSide && image.height <= maxSide);
    FUZZ_CHECK((image.pixels != nullptr) != (image.bits != nullptr));
    if (image.bits)
        FUZZ_CHECK(image.bitStride == (image.width + 7) / 8);
    FUZZ_CHECK(image.markup == nullptr);
    return texture;
}

// The texture is what a bounded decode makes of the whole image.
void CheckSame(const RasterImage& texture, const RasterImage& whole, int64_t factor, bool sampled)
{
    const RasterImage expected = texturetest::ExpectedTexture(whole, factor, sampled);
    FUZZ_CHECK(texture.width == expected.width && texture.height == expected.height);
    FUZZ_CHECK((texture.bits != nullptr) == (expected.bits != nullptr));
    const size_t count = texture.PixelCount();
    for (size_t i = 0; i < count; ++i)
        FUZZ_CHECK(texture.GetPixel(i) == expected.GetPixel(i));
}

// The header read again, in a libjpeg step: nothing here has a destructor.
struct JpegHeader {
    const uint8_t* data;
    size_t size;
    JpegBridge bridge;
    jpeg_decompress_struct cinfo;
    bool multipleScans;
};

void ReadJpegHeaderStep(void* data)
{
    auto* header = static_cast<JpegHeader*>(data);
    jpeg_create_decompress(&header->cinfo);
    jpeg_mem_src(&header->cinfo, header->data, static_cast<unsigned long>(header->size));
    jpeg_read_header(&header->cinfo, TRUE);
    header->multipleScans = jpeg_has_multiple_scans(&header->cinfo);
}

// Whether libjpeg holds the file's scans whole, which a bounded load refuses.
// The whole load has read the same header.
bool JpegHasMultipleScans(const uint8_t* data, size_t size)
{
    JpegHeader header{data, size, {}, {}, false};
    header.cinfo.err = JpegBridgeInit(header.bridge, nullptr);
    const bool read = JpegBridgeRun(header.bridge, ReadJpegHeaderStep, &header);
    FUZZ_CHECK(read);
    jpeg_destroy_decompress(&header.cinfo);
    return header.multipleScans;
}

// libjpeg's side at M/8, rounded up.
int64_t JpegScaledSide(int64_t side, unsigned eighths)
{
    return (side * eighths + 7) / 8;
}

// A texture of the input under the bound, against its whole first image.
// The whole image is small enough to read, so only a format that cannot be
// reduced refuses it.
void CheckAgainstWhole(const Texture& texture, const RasterImage& whole, FileType type, bool interlaced,
                       bool multipleScans, int maxSide)
{
    const int64_t factor = RowReducer::FactorFor(whole.width, whole.height, maxSide);
    if (factor == 1) {
        FUZZ_CHECK(texture.image != nullptr);
        CheckSame(*texture.image, whole, 1, false);
        return;
    }
    if (type == FILE_TYPE_BMP || type == FILE_TYPE_PCX || multipleScans) {
        FUZZ_CHECK(!texture.image && texture.tooLarge);
        return;
    }
    FUZZ_CHECK(texture.image != nullptr);
    if (type != FILE_TYPE_JPEG) {
        CheckSame(*texture.image, whole, factor, interlaced);
        return;
    }
    // libjpeg's scaled decode rounds as it does: only the size is known.
    const unsigned eighths = JpegReader::ScaleEighthsFor(whole.width, whole.height, maxSide);
    const int64_t scaledWidth = JpegScaledSide(whole.width, eighths);
    const int64_t scaledHeight = JpegScaledSide(whole.height, eighths);
    const int64_t further = RowReducer::FactorFor(scaledWidth, scaledHeight, maxSide);
    FUZZ_CHECK(texture.image->width == RowReducer::ReducedSide(scaledWidth, further));
    FUZZ_CHECK(texture.image->height == RowReducer::ReducedSide(scaledHeight, further));
    FUZZ_CHECK(texture.image->pixels != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = fuzz::InputPath(data, size);
    const Texture bounded = LoadChecked(path, TEXTURE_MAX_SIDE);
    const Texture small = LoadChecked(path, SMALL_BOUND);

    const FileType type = DetectFileType(path, true);
    std::unique_ptr<RasterReader> reader = CreateRasterReader(type);
    if (!reader || type == FILE_TYPE_GIF || type == FILE_TYPE_XPM) {
        FUZZ_CHECK(!bounded.image && !small.image);
        return 0;
    }
    reader->quiet = 1;
    if (!reader->Load(path) || reader->imageCount == 0 || reader->images[0].PixelCount() == 0 ||
        reader->images[0].PixelCount() > fuzz::EXPORT_PIXEL_BUDGET)
        return 0;
    // The IHDR's interlace method.
    const bool interlaced = type == FILE_TYPE_PNG && size > 28 && data[28] != 0;
    const bool multipleScans = type == FILE_TYPE_JPEG && JpegHasMultipleScans(data, size);
    CheckAgainstWhole(bounded, reader->images[0], type, interlaced, multipleScans, TEXTURE_MAX_SIDE);
    CheckAgainstWhole(small, reader->images[0], type, interlaced, multipleScans, SMALL_BOUND);
    return 0;
}
