#include "raster/PngWriter.h"

#include "platform/ReplacingFile.h"
#include "raster/PngBridge.h"
#include "shell/RasterSize.h"
#include "raster/RasterWriter.h"
#include "shell/ErrorReport.h"

#include <cstdio>
#include <memory>
#include <new>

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
    const RasterImage* image = nullptr;
    // Monochrome is grey too in PNG.
    ColorMode mode = COLOR_MODE_COLOR;
    std::unique_ptr<RgbColor[]> row;
};

// The rows as stored, one at a time: grey or colour, then the markup embedding.
void WriteStep(png_structp png, void* data)
{
    auto* save = static_cast<PngSave*>(data);
    png_init_io(png, save->file);
    png_set_IHDR(png, save->info, save->width, save->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, save->info);
    for (png_uint_32 y = 0; y < save->height; ++y) {
        WriterRow(*save->image, static_cast<int>(y), save->mode, save->row.get());
        png_write_row(png, reinterpret_cast<png_const_bytep>(save->row.get()));
    }
    png_write_end(png, save->info);
}

}  // namespace

void WritePng(const RasterImage& image, const std::string& path, ColorMode mode)
{
    // Abandoned on every way out before the commit: a file that was there stays.
    ReplacingFile file;
    if (file.Open(path, WriteOrder::Sequential) != ReplacingOpen::Opened) {
        ShowError("Can't open file!");
        return;
    }
    PngSave save;
    save.width = static_cast<png_uint_32>(image.width > 0 ? image.width : 0);
    save.height = static_cast<png_uint_32>(image.height > 0 ? image.height : 0);
    save.file = file.Get();
    save.image = &image;
    save.mode = mode == COLOR_MODE_MONOCHROME || mode == COLOR_MODE_GREY ? COLOR_MODE_GREY : COLOR_MODE_COLOR;
    save.png = PngBridgeCreateWrite(save.bridge);
    if (save.png)
        save.info = png_create_info_struct(save.png);
    // An image past the pixel limit is not written, as any other.
    if (RasterByteCount(save.width, save.height))
        save.row.reset(new (std::nothrow) RgbColor[save.width + 1]);
    if (!save.png || !save.info || !save.row) {
        save.DestroyStructs();
        ShowError(CANNOT_SAVE);
        return;
    }
    const bool written = PngBridgeRun(save.png, WriteStep, &save);
    save.DestroyStructs();
    save.row.reset();
    if (!written) {
        file.Abandon();
        ShowError(save.bridge.message);
    } else if (!file.Commit()) {
        ShowError(CANNOT_SAVE);
    }
}
