/*
 * Saves an image as JPEG in two halves: WriteJpeg does everything that can ask, allocate or show a
 * message, and CompressStep makes the libjpeg calls under JpegBridgeRun. The JpegSave they share
 * carries the inputs in, and its bridge carries the error text back. The markup question comes
 * before the file is opened, so a cancel touches nothing on disk. Only a run without an error
 * reaches the commit.
 */
#include "raster/JpegWriter.h"

#include "platform/MessageQuestion.h"
#include "platform/ReplacingFile.h"
#include "platform/ZafDialogWindow.h"
#include "raster/JpegBridge.h"
#include "raster/MarkupLayer.h"
#include "shell/ErrorReport.h"

#include <memory>
#include <new>

namespace {

constexpr const char* CANNOT_SAVE = "Can't save file!";

constexpr const char* MARKUP_CAPTION = "Mark up warning";
constexpr const char* MARKUP_QUESTION =
    "You have made some mark up on the drawing.\n\n"
    "Due to information lossy nature of JPEG format\n"
    "it is only possible to save mark up as a part of a drawing.\n"
    "It means that all drawing information under mark up will be lost\n"
    "and you will not be able to remove mark up after JPEG file reopening.\n\n"
    "Do you want to save mark up as a part of a drawing?";

// What one write holds; the libjpeg step reaches it through its data
// pointer. It holds nothing the error jump could skip.
struct JpegSave {
    JpegBridge bridge;
    jpeg_compress_struct cinfo;
    FILE* file = nullptr;
    const RasterImage* image = nullptr;
    ColorMode mode = COLOR_MODE_COLOR;
    bool burnMarkup = false;
    JSAMPLE* row = nullptr;
};

// A libjpeg error leaves this function by a jump, so no local here may need a destructor;
// WriteJpeg owns the row buffer and frees it.
void CompressStep(void* data)
{
    auto* save = static_cast<JpegSave*>(data);
    jpeg_compress_struct& cinfo = save->cinfo;
    const RasterImage& image = *save->image;
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, save->file);
    // A negative extent becomes 0, which libjpeg refuses as an empty image when compression
    // starts.
    cinfo.image_width = static_cast<JDIMENSION>(image.width > 0 ? image.width : 0);
    cinfo.image_height = static_cast<JDIMENSION>(image.height > 0 ? image.height : 0);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above and overwrite the quality and the
    // output colours, so those two calls must follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, globalSettings.jpegQuality, TRUE);
    // libjpeg makes the grey itself: the colours reach it unconverted.
    const bool grey = save->mode == COLOR_MODE_MONOCHROME || save->mode == COLOR_MODE_GREY;
    jpeg_set_colorspace(&cinfo, grey ? JCS_GRAYSCALE : JCS_YCbCr);
    jpeg_start_compress(&cinfo, TRUE);

    const size_t width = cinfo.image_width;
    // Red, green, blue: the colours' own byte order.
    auto* colors = reinterpret_cast<RgbColor*>(save->row);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Index of the row's first pixel in the markup layer: row 3 of an image 100 wide starts at
        // 300.
        const size_t first = static_cast<size_t>(cinfo.next_scanline) * width;
        image.GetRow(static_cast<int>(cinfo.next_scanline), colors);
        if (save->burnMarkup)
            for (size_t x = 0; x < width; ++x)
                if (image.markup[first + x] != NO_MARKUP)
                    colors[x].SetFromPalette(image.markup[first + x]);
        JSAMPROW rows[1] = {save->row};
        // Each written row advances next_scanline, which ends the loop. Stopping short makes
        // jpeg_finish_compress raise an error, so a truncated picture is not committed.
        if (jpeg_write_scanlines(&cinfo, rows, 1) != 1)
            break;
    }
    jpeg_finish_compress(&cinfo);
}

}  // namespace

void WriteJpeg(const RasterImage& image, const std::string& path, ColorMode mode)
{
    bool burnMarkup = false;
    if (image.markup) {
        const int answer = AskYesNoCancel(MARKUP_CAPTION, MARKUP_QUESTION);
        if (answer != ZAF_DIALOG_YES && answer != ZAF_DIALOG_NO)
            return;  // cancelled: the user's choice, nothing to report
        burnMarkup = answer == ZAF_DIALOG_YES;
    }

    // Abandoned on every way out before the commit: a file that was there stays.
    ReplacingFile file;
    if (file.Open(path, WriteOrder::Sequential) != ReplacingOpen::Opened) {
        ShowError("Can't open file!");
        return;
    }
    const size_t width = static_cast<size_t>(image.width > 0 ? image.width : 0);
    // The three spare bytes keep the buffer non-empty at width 0.
    std::unique_ptr<JSAMPLE[]> row(new (std::nothrow) JSAMPLE[3 * width + 3]);
    auto save = std::unique_ptr<JpegSave>(new (std::nothrow) JpegSave{});
    if (!row || !save) {
        ShowError(CANNOT_SAVE);
        return;
    }
    // The error handler must be in place before jpeg_create_compress, which can already fail.
    save->cinfo.err = JpegBridgeInit(save->bridge, nullptr);
    save->file = file.Get();
    save->image = &image;
    save->mode = mode;
    save->burnMarkup = burnMarkup;
    save->row = row.get();

    const bool written = JpegBridgeRun(save->bridge, CompressStep, save.get());
    // After an error the bridge has destroyed the compressor; again is harmless.
    jpeg_destroy_compress(&save->cinfo);
    if (!written) {
        file.Abandon();
        ShowError(save->bridge.message);
    } else if (!file.Commit()) {
        ShowError(CANNOT_SAVE);
    }
}
