/*
 * Keeps one raster reader and the view that shows its images in step through loading, exporting
 * and printing. The document owns the reader, while the main view and an open lens window hold
 * bare pointers to it, so these are cleared before the reader is deleted or loads again. Opening
 * sets the pointers again only after a successful load, then resets rotation, image index and
 * visible rectangle. Printing borrows the same view and canvas, points them at the print target
 * for one page and puts the screen state back. CreateView must have run for anything to be shown,
 * exported through the view or printed.
 */
#include "raster/RasterDocument.h"

#include "platform/ZafColors.h"
#include "raster/ImageView.h"
#include "raster/RasterLensWindow.h"
#include "raster/RasterReaderTable.h"
#include "shell/BufferedCanvas.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/ModalDialog.h"
#include "shell/Numeric.h"

#include <utility>

namespace {

bool IsRasterType(FileType fileType)
{
    switch (fileType) {
    case FILE_TYPE_BMP:
    case FILE_TYPE_GIF:
    case FILE_TYPE_JPEG:
    case FILE_TYPE_PCX:
    case FILE_TYPE_PNG:
    case FILE_TYPE_TIFF:
    case FILE_TYPE_XPM:
        return true;
    default:
        return false;
    }
}

}  // namespace

RasterDocument::RasterDocument(ZafWindow* owner) : GraphicDocument(owner) {}

RasterDocument::~RasterDocument()
{
    // The view can outlive this document, so it lets go of the reader before the images are
    // deleted.
    if (ImageView* imageView = View())
        imageView->reader = nullptr;
    reader.reset();
}

ImageView* RasterDocument::View() const
{
    return static_cast<ImageView*>(view);
}

// Null both without a reader and with one that is not a RasterReader, so callers test the result.
RasterReader* RasterDocument::Raster() const
{
    return dynamic_cast<RasterReader*>(reader.get());
}

void RasterDocument::CreateView()
{
    if (view)
        return;
    auto imageView = std::make_unique<ImageView>(true);
    imageView->reader = Raster();
    imageView->document = this;
    view = Add(std::move(imageView));
}

bool RasterDocument::AcceptsType(FileType fileType) const
{
    return IsRasterType(fileType);
}

void RasterDocument::Open(const std::string& path, FileType fileType)
{
    ImageView* imageView = View();
    ImageView* lensView = nullptr;
    if (auto* lens = dynamic_cast<RasterLensWindow*>(lensWindow))
        lensView = lens->Inner();
    // Both views are detached before the load, which may replace the images they point to. After a
    // failed load they stay detached.
    for (ImageView* shown : {imageView, lensView}) {
        if (shown) {
            shown->ClearDirty();
            shown->reader = nullptr;
        }
    }
    // A reader of the requested kind loads the new file itself.
    if (reader && reader->fileType != fileType)
        reader.reset();
    if (!reader) {
        reader = CreateRasterReader(fileType);
        if (!reader) {
            // A raster kind whose reader is still to come says so.
            if (IsRasterType(fileType))
                ShowOpenNotSupported(fileType, path);
            // Leaves without NotifyFileOpened, whereas a failed Load still reaches it.
            return;
        }
    }
    RasterReader* raster = Raster();
    if (raster && raster->Load(path)) {
        if (owner)
            owner->SetTitle(path);
        if (imageView)
            imageView->reader = raster;
        if (lensView) {
            lensView->reader = raster;
            lensView->MarkDirty();
        }
    }
    if (imageView) {
        imageView->rotation = 0;
        imageView->currentImage = 0;
        if (raster && raster->imageCount > 0) {
            // Image 0 at one image pixel per device pixel, centred in the canvas.
            const ZafRegion area = imageView->canvas ? imageView->canvas->CanvasArea() : ZafRegion();
            const double cw = static_cast<double>(area.Width());
            const double ch = static_cast<double>(area.Height());
            const RasterImage& first = raster->images[0];
            // The rectangle is as wide as the canvas, which gives the 1:1 scale; a smaller image
            // gets a negative origin. An image 400 wide in a canvas of 1000 gives ix0 = -300 and
            // ix1 = 700.
            imageView->ix0 = (first.width - cw) / 2;
            imageView->ix1 = imageView->ix0 + cw;
            imageView->iy0 = (first.height - ch) / 2;
            imageView->iy1 = imageView->iy0 + ch;
        }
        imageView->MarkDirty();
    }
    NotifyFileOpened();
}

void RasterDocument::Export(ExportCommand command, const std::string& path)
{
    // Without a view, only image export commands get a message; others do nothing.
    if (ImageView* imageView = View())
        imageView->Export(command, path);
    else if (IsImageExportCommand(command))
        ShowNoImageToExport();
}

std::string RasterDocument::InfoText() const
{
    const char* text = reader ? reader->InfoText() : nullptr;
    return text ? std::string(text) : std::string();
}

bool RasterDocument::PrintSetup()
{
    if (globalSettings.commandLineMode)
        return GraphicDocument::PrintSetup();
    const ImageView* imageView = View();
    const RasterReader* raster = Raster();
    // The options count pages from 1, the view counts images from 0: with image 2 of 5 showing,
    // the range starts as 3 to 5.
    printOptions.firstPage = (imageView ? imageView->currentImage : 0) + 1;
    printOptions.lastPage = raster ? raster->imageCount : 0;
    RasterPrintDialog dialog(&printOptions);
    dialog.RunModal();
    return printOptions.ok != 0;
}

int RasterDocument::PageCount(DeviceContext*, const PrintArea&, double)
{
    if (!printOptions.fitToPage && (printOptions.dpiX <= 0 || printOptions.dpiY <= 0))
        ShowError("Can't print 1=1\nDevice driver doesn't provide resolution information.");
    const RasterReader* raster = Raster();
    return raster ? raster->imageCount : 0;
}

// Here page counts from 0. A page out of range, or a view without canvas or reader, returns before
// anything is changed and without NotifyPagePrinted.
void RasterDocument::PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale)
{
    ImageView* imageView = View();
    if (!imageView || !imageView->canvas || !imageView->reader || page < 0 || page >= imageView->reader->imageCount)
        return;
    BufferedCanvas& canvas = *imageView->canvas;
    const RasterImage& image = imageView->reader->images[page];

    // Everything that printing may alter in the shared view is saved here and restored after Draw;
    // otherwise the window would go on with the page's geometry and device context.
    HDC savedContext = canvas.deviceContext;
    const int savedColorIndex = canvas.colorIndex;
    const double saved[4] = {imageView->ix0, imageView->ix1, imageView->iy0, imageView->iy1};
    const Box2i savedScreen = imageView->screenRect;
    const double savedScaleX = imageView->scaleX;
    const double savedScaleY = imageView->scaleY;
    const int savedImage = imageView->currentImage;

    if (!printOptions.visibleOnly) {
        // The whole image: ix1 - ix0 counts its cells.
        imageView->ix0 = 0;
        imageView->ix1 = image.width;
        imageView->iy0 = 0;
        imageView->iy1 = image.height;
    }
    // This replaces the far edges even when only the visible part is printed, so of that rectangle
    // just the origin counts.
    if (!printOptions.fitToPage) {
        // As many cells as the page has pixels, from the image rectangle's origin.
        const double across = static_cast<double>(int64_t{area.right} - area.left + 1);
        // The area's edges are inclusive: 0 to 2399 is 2400 pixels. The 64-bit subtraction keeps
        // extreme edges from overflowing int.
        const double down = static_cast<double>(int64_t{area.bottom} - area.top + 1);
        const bool upright = imageView->rotation != 90 && imageView->rotation != 270;
        // Turned by 90 or 270 degrees, the image's x axis runs down the page, so the two extents
        // change places.
        imageView->ix1 = imageView->ix0 + (upright ? across : down);
        imageView->iy1 = imageView->iy0 + (upright ? down : across);
    }
    // Only the drawing rectangle is scaled. The cells were counted from the unscaled area, so
    // scale alters the drawn size and not how much of the image is shown.
    ZafRegion scaled;
    scaled.left = SaturateToInt(area.left * scale);
    scaled.top = SaturateToInt(area.top * scale);
    scaled.right = SaturateToInt(area.right * scale);
    scaled.bottom = SaturateToInt(area.bottom * scale);

    canvas.deviceContext = target;
    canvas.colorIndex = ZAF_CLR_WHITE;
    imageView->currentImage = page;
    // Set only around Draw, so that later screen drawing does not take itself for printing.
    imageView->printing = true;
    imageView->Draw(scaled, scaled);
    imageView->printing = false;

    canvas.deviceContext = savedContext;
    canvas.colorIndex = savedColorIndex;
    imageView->ix0 = saved[0];
    imageView->ix1 = saved[1];
    imageView->iy0 = saved[2];
    imageView->iy1 = saved[3];
    imageView->screenRect = savedScreen;
    imageView->scaleX = savedScaleX;
    imageView->scaleY = savedScaleY;
    imageView->currentImage = savedImage;
    NotifyPagePrinted();
}

ZafWindow* RasterDocument::CreateLensWindow()
{
    return OpenLensWindow(*this, [this] { return std::make_unique<RasterLensWindow>(*this); });
}
