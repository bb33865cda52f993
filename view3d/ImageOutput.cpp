// Models as raster images: rendered into an image by the software renderer,
// then written by the raster layer's writer of the format.
#include "model/ModelReader.h"
#include "model/ModelStatistics.h"
#include "raster/RasterExportTable.h"
#include "shell/BufferedCanvas.h"
#include "shell/ColorTables.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/ModalDialog.h"
#include "shell/Numeric.h"
#include "shell/RasterImage.h"
#include "shell/RasterSize.h"
#include "view3d/ModelView.h"
#include "view3d/ModelViewState.h"
#include "view3d/ModelWriterWalk.h"

// The renderer's result is not needed: the picture stands.
void ModelView::RenderOnBackground(RasterImage& image, bool forced)
{
    // The last pixels are inclusive: a 640 x 480 image is filled and rendered from 0, 0 to 639,
    // 479. The fill comes first, since it would wipe out a model already drawn.
    RgbColor background;
    background.SetFromPalette(static_cast<uint8_t>(BackgroundColorIndex()));
    image.SetPenColor(background);
    image.FillRect(0, 0, image.width - 1, image.height - 1);
    RenderSoftware(Box2i{0, image.width - 1, 0, image.height - 1}, &image, forced);
}

namespace {

// Renders the view and hands the image to the command's raster writer; the
// image goes in every case.
void WriteRendered(ModelView& view, ExportCommand command, const std::string& path)
{
    if (!HasModelToWrite(view))
        return;
    RasterImage image;
    if (!view.RenderToImage(image))
        return;
    // The writer is looked up only after rendering; a command with none in the table ends in the
    // message, and no file is written here.
    if (const RasterWriter write = FindRasterWriter(command))
        write(image, path, globalSettings.colorMode);
    else
        ShowWriteNotSupported(path);
}

}  // namespace

// Works in two ways: an image that brings its pixels or bits is drawn at its own size in the
// model's stored view, while an empty one is sized by ChooseExportSize and drawn with the current
// transform. False means that nothing was drawn.
bool ModelView::RenderToImage(RasterImage& image)
{
    const bool given = image.pixels || image.bits;
    if (!modelReader)
        return false;
    if (!given) {
        if (!Ready())
            return false;
        ExportSize size;
        if (!ChooseExportSize(canvas, false, size))
            return false;
        image.width = size.width;
        // A width or height below 1 allocates nothing, so pixels stays null and the call ends
        // below without rendering.
        image.height = size.height;
        // The background fill writes every pixel: no need to clear them first.
        if (image.width >= 1 && image.height >= 1)
            image.pixels = AllocatePixelsForOverwrite<RgbColor>(image.width, image.height);
        if (!image.pixels) {
            ShowError("Not enough memory!");
            return false;
        }
        ModelViewState saved(*this);
        // Unless the chosen size keeps the area, the view box is replaced by the model's bounding
        // cube; the old state has been captured just before.
        if (!size.keepArea)
            ComputeBoundingCube(Model(), viewBox);
        RenderOnBackground(image, false);
        return true;
    }
    ModelViewState saved(*this);
    viewTransform = Model().viewTransform;
    viewBox = Model().viewBox;
    RenderOnBackground(image, true);
    return true;
}

// The command passed here picks the writer in WriteRendered, so it must match the format of the
// method.
void ModelView::WritePostScript(const std::string& path) { WriteRendered(*this, EXPORT_PS, path); }
void ModelView::WriteEps(const std::string& path) { WriteRendered(*this, EXPORT_EPS, path); }
void ModelView::WriteBmp(const std::string& path) { WriteRendered(*this, EXPORT_BMP, path); }
void ModelView::WritePcx(const std::string& path) { WriteRendered(*this, EXPORT_PCX, path); }
void ModelView::WriteJpeg(const std::string& path) { WriteRendered(*this, EXPORT_JPEG, path); }
void ModelView::WriteTiff(const std::string& path) { WriteRendered(*this, EXPORT_TIFF, path); }
void ModelView::WritePng(const std::string& path) { WriteRendered(*this, EXPORT_PNG, path); }
void ModelView::WritePdf(const std::string& path) { WriteRendered(*this, EXPORT_PDF, path); }
void ModelView::WriteXpm(const std::string& path) { WriteRendered(*this, EXPORT_XPM, path); }
void ModelView::WriteXpmList(const std::string& path) { WriteRendered(*this, EXPORT_XPM_LIST, path); }
