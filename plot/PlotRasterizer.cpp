// The plot rasteriser (`PlotView::Rasterize`) and the raster outputs of a
// plot: the current page drawn into a RasterImage by the same player that
// draws it on screen, its markup into the image's markup layer, and the image
// handed to the raster layer's writer of the format.

#include "plot/PlotView.h"

#include "plot/HpglReader.h"
#include "plot/PlotDocument.h"
#include "plot/PlotPage.h"
#include "plot/PlotWriterFrame.h"
#include "platform/ZafDialogWindow.h"
#include "platform/ZafEvents.h"
#include "shell/BufferedCanvas.h"
#include "shell/DocumentFactory.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/HostWindow.h"
#include "shell/ModalDialog.h"
#include "shell/Numeric.h"
#include "shell/RasterImage.h"
#include "shell/RasterSize.h"
#include "shell/ValueRestorer.h"

#include <cmath>

namespace {

// Progress of the drawing walk: to the document's status hook, or, for a
// view without a document, to the reader's progress report (whose answers,
// a stop request among them, do not stop the drawing).
class RasterProgress {
public:
    explicit RasterProgress(PlotView& view) : view_(view) {}

    void Start()
    {
        if (view_.document)
            view_.document->ShowWriteStatus(static_cast<const char*>(nullptr), 1);
        else if (view_.reader)
            view_.reader->ReportPercent(0, true);
    }
    // k words of count read, the one just read included.
    void Words(int64_t k, int64_t count)
    {
        const int percent = count > 0 ? static_cast<int>(std::trunc(k * 100.0 / count)) : 100;
        if (view_.document)
            view_.document->ShowWriteStatus(percent, 0);
        else if (view_.reader)
            view_.reader->ReportPercent(percent, false);
    }
    void Text(const char* text)
    {
        if (view_.document)
            view_.document->ShowWriteStatus(text, 1);
        else if (view_.reader)
            view_.reader->ReportProgress(text, true);
    }

private:
    PlotView& view_;
};

// The size of the image, the extents kept on the command line; the wait
// pointer once a dialog has settled it.
bool ChooseSize(const PlotView& view, ExportSize& size)
{
    if (!ChooseExportSize(view.canvas, true, size))
        return false;
    if (!globalSettings.commandLineMode)
        ZafMouse::SetImage(ZAF_MOUSE_WAIT);
    return true;
}

// The pixels, and the markup layer when wanted (every byte "no markup"),
// each through the checked size; false when either is refused. A size below
// one pixel is refused like one too big to allocate.
bool AllocateArrays(RasterImage& image, bool withMarkup)
{
    if (image.width < 1 || image.height < 1)
        return false;
    // The background fill writes every pixel: no need to clear them first.
    image.pixels = AllocatePixelsForOverwrite<RgbColor>(image.width, image.height);
    if (!image.pixels)
        return false;
    if (!withMarkup)
        return true;
    image.markup = AllocatePixelsForOverwrite<uint8_t>(image.width, image.height);
    if (!image.markup)
        return false;
    // No pen has been set yet: the fill writes the empty image's key, "none".
    image.drawIntoMarkup = true;
    image.FillRect(0, 0, image.width - 1, image.height - 1);
    image.drawIntoMarkup = false;
    return true;
}

DisplayListRecord AllPensDefault()
{
    DisplayListRecord record;
    record.header = PLOT_PEN_COLOR;
    record.opcode = PLOT_OPCODE_PEN_COLOR;
    return record;
}

// The writers' walk of one list into the image: records are drawn while an
// enabled pen is selected (drawing mode) and passed over before the first
// one (search mode) and after a disabled one (skipping mode); a disabled
// selection while no pen is active changes nothing. With progress, each
// record read in drawing mode, the final end included, is reported first, by
// its words as the list would be unpacked (walkedCount of them).
void DrawList(PlotView& view, const DynArray<int>& list, int64_t walkedCount, RasterImage& image,
              RasterProgress* progress)
{
    view.penActive = 0;
    DisplayListWalker walker(list);
    DisplayListRecord record;
    for (;;) {
        const int64_t first = walker.WalkedPosition();
        const bool more = walker.Next(record);
        // Search and skipping mode leave the end to drawing mode, which reads it.
        if (progress && (view.penActive || (!more && walker.AtEnd() && !walker.CutShort())))
            progress->Words(first + 1, walkedCount);
        if (!more)
            return;
        if (record.IsPenColor()) {
            view.DefinePenColor(record);
        } else if (record.IsSelectPen()) {
            view.penWidthWord = record.PenWidth();
            if (view.IsPenEnabled(record.Pen())) {
                view.penActive = 1;
                view.currentPen = record.Pen();
                view.emittedPen = -1;
            } else {
                view.penActive = 0;
            }
        } else if (view.penActive) {
            if (record.IsPoints())
                view.DrawPoints(record, &image);
            else if (record.IsPolyline())
                view.DrawPolyline(record, &image);
        }
    }
}

// The markup list into the markup layer, with every pen's default colour and
// pen 1 enabled whatever the user set; the pixels stay as the drawing left
// them. A failure ends it silently.
void DrawMarkupLayer(PlotView& view, const PlotPage& page, RasterImage& image)
{
    struct IntoMarkup {
        RasterImage& image;
        explicit IntoMarkup(RasterImage& image) : image(image) { image.drawIntoMarkup = true; }
        ~IntoMarkup() { image.drawIntoMarkup = false; }
    } intoMarkup(image);
    view.clipRecords = 1;
    view.hpgl2Pens = 1;
    ValueRestorer<uint8_t> penOne(globalSettings.hpgl2PenEnabled[0]);
    view.DefinePenColor(AllPensDefault());
    globalSettings.hpgl2PenEnabled[0] = 1;
    try {
        DrawList(view, page.markup, page.markup.Count(), image, nullptr);
    } catch (...) {
    }
}

void ShowOutOfMemory()
{
    ZafMouse::SetImage(ZAF_MOUSE_POINTER);
    ShowError("Not enough memory!");
}

}  // namespace

bool PlotView::Rasterize(RasterImage& image)
{
    PlotPage* page = PlotWriterFrame(*this).PageToWrite();
    if (!page)
        return false;
    ExportSize size;
    if (!ChooseSize(*this, size))
        return false;
    image.width = size.width;
    image.height = size.height;

    const bool withMarkup = !hideMarkup && HasRecords(page->markup);
    if (!AllocateArrays(image, withMarkup)) {
        ShowOutOfMemory();
        return false;
    }
    // The screen clip is left as the rasteriser sets it.
    PlotFittingKeeper fitting(*this);

    RgbColor background;
    background.SetFromPalette(canvas ? static_cast<uint8_t>(canvas->colorIndex) : ZAF_CLR_DARKGRAY);
    image.SetPenColor(background);
    image.FillRect(0, 0, image.width - 1, image.height - 1);

    if (!size.keepArea)
        extents = page->box;
    screenRect = PlotScreenRect{0, image.width - 1, 0, image.height - 1};
    screenClip = Box2i{0, image.width - 1, 0, image.height - 1};
    // An image larger than a screen keeps the screen's margin around itself.
    screenLimit = std::max(image.width, image.height) + PLOT_SCREEN_LIMIT;
    FitToScreen();

    clipRecords = page->box.Inside(windowBox) ? 0 : 1;
    hpgl2Pens = reader->hpgl2 ? 1 : 0;
    DefinePenColor(AllPensDefault());

    RasterProgress progress(*this);
    progress.Start();
    try {
        DrawList(*this, page->words, page->words.Count() + page->packedWordsSaved, image, &progress);
    } catch (...) {
        // What was drawn so far is written.
    }
    progress.Text("Markup processing...");
    if (withMarkup)
        DrawMarkupLayer(*this, *page, image);
    progress.Text("");

    ZafMouse::SetImage(ZAF_MOUSE_POINTER);
    return true;
}

namespace {

// Rasterises the view and hands the image to the command's raster writer;
// the image goes in every case, also when the writer throws.
void WriteRaster(PlotView& view, ExportCommand command, const std::string& path)
{
    RasterImage image;
    if (!view.Rasterize(image))
        return;
    const RasterWriterLookup lookup = HostWindow::documentMakers.rasterWriter;
    const RasterImageWriter write = lookup ? lookup(command) : nullptr;
    if (!write) {
        ShowWriteNotSupported(path);
        return;
    }
    write(image, path, globalSettings.colorMode);
}

}  // namespace

void PlotView::WriteBmp(const std::string& path) { WriteRaster(*this, EXPORT_BMP, path); }
void PlotView::WritePcx(const std::string& path) { WriteRaster(*this, EXPORT_PCX, path); }
void PlotView::WriteJpeg(const std::string& path) { WriteRaster(*this, EXPORT_JPEG, path); }
void PlotView::WriteTiff(const std::string& path) { WriteRaster(*this, EXPORT_TIFF, path); }
void PlotView::WritePng(const std::string& path) { WriteRaster(*this, EXPORT_PNG, path); }
void PlotView::WriteXpm(const std::string& path) { WriteRaster(*this, EXPORT_XPM, path); }
void PlotView::WriteXpmList(const std::string& path) { WriteRaster(*this, EXPORT_XPM_LIST, path); }
