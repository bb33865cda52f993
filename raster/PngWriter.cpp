#include "raster/PngWriter.h"

#include "platform/CheckedFile.h"
#include "platform/ZafFile.h"
#include "raster/ColorTables.h"
#include "raster/MarkupLayer.h"
#include "raster/PngBridge.h"
#include "raster/RasterSize.h"
#include "shell/ErrorReport.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr const char* CANNOT_SAVE = "Can't save file!";

// What one write holds; the libpng step reaches it through its data pointer,
// and it outlives any error jump.
struct PngSave {
    ~PngSave() { DestroyStructs(); }

    void DestroyStructs()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        png = nullptr;
        info = nullptr;
    }

    PngBridge bridge;
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::unique_ptr<RgbColor[]> pixels;
    std::unique_ptr<png_bytep[]> rows;
};

void WriteStep(png_structp png, void* data)
{
    auto* save = static_cast<PngSave*>(data);
    png_init_io(png, save->file);
    png_set_IHDR(png, save->info, save->width, save->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, save->info);
    png_write_image(png, save->rows.get());
    png_write_end(png, save->info);
}

// The pixels as stored: grey or colour, then the markup embedding.
bool FillPixels(PngSave& save, const RasterImage& image, ColorMode mode)
{
    const std::optional<size_t> count = RasterByteCount(save.width, save.height);
    if (!count)
        return false;
    save.pixels = AllocatePixels<RgbColor>(save.width, save.height);
    save.rows.reset(new (std::nothrow) png_bytep[save.height + 1]);
    if (!save.pixels || !save.rows)
        return false;
    const bool grey = mode == COLOR_MODE_MONOCHROME || mode == COLOR_MODE_GREY;
    for (size_t i = 0; i < *count; ++i) {
        RgbColor c = image.GetPixel(i);
        if (grey) {
            // Monochrome is grey too in PNG.
            const uint8_t level = static_cast<uint8_t>(Luminance(c.red, c.green, c.blue));
            c = {level, level, level};
        }
        save.pixels[i] = EmbedMarkup(image, i, c);
    }
    auto* bytes = reinterpret_cast<png_bytep>(save.pixels.get());
    for (png_uint_32 y = 0; y < save.height; ++y)
        save.rows[y] = bytes + static_cast<size_t>(y) * save.width * 3;
    return true;
}

}  // namespace

void WritePng(const RasterImage& image, const std::string& path, ColorMode mode)
{
    CheckedFile file(ZafOpenFile(path.c_str(), "wb"));
    if (!file) {
        ShowError("Can't open file!");
        return;
    }
    PngSave save;
    save.width = static_cast<png_uint_32>(image.width > 0 ? image.width : 0);
    save.height = static_cast<png_uint_32>(image.height > 0 ? image.height : 0);
    save.file = file.Get();
    save.png = PngBridgeCreateWrite(save.bridge);
    if (save.png)
        save.info = png_create_info_struct(save.png);
    if (!save.png || !save.info || !FillPixels(save, image, mode)) {
        save.DestroyStructs();
        file.Reset();
        ShowError(CANNOT_SAVE);
        return;
    }
    const bool written = PngBridgeRun(save.png, WriteStep, &save);
    save.DestroyStructs();
    save.pixels.reset();
    save.rows.reset();
    const bool closed = file.Close();
    if (!written)
        ShowError(save.bridge.message);
    else if (!closed)
        ShowError(CANNOT_SAVE);
}
