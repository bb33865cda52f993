/*
 * Ties an HP-GL reader to the one view that shows, prints and exports its pages. Opening loads the
 * reader and hands the current page's box to the view as its extents; exporting looks up a
 * PlotView writer in a table. Printing borrows the same view: it points the view and its canvas at
 * the page and printer, draws, and lets PrintPageState put everything back. The view holds a plain
 * pointer to the reader, so CreateView sets it and the destructor clears it.
 */
#include "plot/PlotDocument.h"

#include "platform/ZafColors.h"
#include "plot/HpglReader.h"
#include "plot/PlotLensWindow.h"
#include "plot/PlotView.h"
#include "shell/BufferedCanvas.h"
#include "shell/ErrorReport.h"
#include "shell/Numeric.h"

#include <cmath>
#include <memory>
#include <utility>

namespace {

using PlotWriter = void (PlotView::*)(const std::string&);

struct PlotExportRow {
    ExportCommand command;
    PlotWriter writer;
};

// A new export format needs a row here; Export silently ignores a command that has none.
constexpr PlotExportRow PLOT_EXPORTS[] = {
    {EXPORT_HPGL, &PlotView::WriteHpgl},
    {EXPORT_HPGL2, &PlotView::WriteHpgl2},
    {EXPORT_DXF, &PlotView::WriteDxf},
    {EXPORT_PS, &PlotView::WritePostScript},
    {EXPORT_EPS, &PlotView::WriteEps},
    {EXPORT_CGM, &PlotView::WriteCgm},
    {EXPORT_BMP, &PlotView::WriteBmp},
    {EXPORT_PCX, &PlotView::WritePcx},
    {EXPORT_JPEG, &PlotView::WriteJpeg},
    {EXPORT_TIFF, &PlotView::WriteTiff},
    {EXPORT_PNG, &PlotView::WritePng},
    {EXPORT_IGES, &PlotView::WriteIges},
    {EXPORT_PDF, &PlotView::WritePdf},
    {EXPORT_XPM, &PlotView::WriteXpm},
    {EXPORT_XPM_LIST, &PlotView::WriteXpmList},
};

// What printing a page changes on the view and the reader, put back however
// the page ends.
class PrintPageState {
public:
    // Reads through view.canvas, so the caller must have checked it. It has to be made before the
    // first change, or it would save the changed values.
    PrintPageState(PlotView& view, HpglReader& reader)
        : fitting_(view), view_(view), reader_(reader), screenClip_(view.screenClip),
          deviceContext_(view.canvas->deviceContext), colorIndex_(view.canvas->colorIndex), page_(reader.currentPage)
    {
    }
    ~PrintPageState()
    {
        view_.screenClip = screenClip_;
        view_.canvas->deviceContext = deviceContext_;
        view_.canvas->colorIndex = colorIndex_;
        reader_.currentPage = page_;
    }
    PrintPageState(const PrintPageState&) = delete;
    PrintPageState& operator=(const PrintPageState&) = delete;

private:
    // Declared first, so it is destroyed last, after the destructor body has put the other values
    // back.
    PlotFittingKeeper fitting_;
    PlotView& view_;
    HpglReader& reader_;
    Box2i screenClip_;
    HDC deviceContext_;
    int colorIndex_;
    PlotPage* page_;
};

// Counts from 0; a negative index or one past the last page gives null, which PrintPage takes as
// nothing to print.
PlotPage* PageAt(HpglReader& reader, int index)
{
    int i = 0;
    for (PlotPage& page : reader.pages) {
        if (i == index)
            return &page;
        ++i;
    }
    return nullptr;
}

int ScaledSide(int side, double scale)
{
    return SaturateToInt(side * scale);
}

}  // namespace

PlotDocument::PlotDocument(ZafWindow* owner) : GraphicDocument(owner)
{
    reader = std::make_unique<HpglReader>();
}

PlotDocument::~PlotDocument()
{
    // The view may outlive the document, so its pointer is cleared before the reader goes.
    if (PlotView* plotView = View())
        plotView->reader = nullptr;
    Hpgl().ClearPages();
    reader.reset();
}

PlotView* PlotDocument::View() const
{
    // CreateView stores a PlotView here, which is what makes the unchecked cast valid. Without a
    // view the result is null, and callers test for it.
    return static_cast<PlotView*>(view);
}

HpglReader& PlotDocument::Hpgl() const
{
    // Dereferences the reader, so it must not be called after the destructor has reset it.
    return static_cast<HpglReader&>(*reader);
}

void PlotDocument::CreateView()
{
    if (view)
        return;
    auto plotView = std::make_unique<PlotView>();
    plotView->reader = &Hpgl();
    plotView->document = this;
    // Reader and document are set before the window takes ownership; view keeps a plain pointer to
    // the added object.
    view = Add(std::move(plotView));
}

bool PlotDocument::AcceptsType(FileType fileType) const
{
    return fileType == FILE_TYPE_HPGL;
}

void PlotDocument::Open(const std::string& path, FileType fileType)
{
    PlotView* plotView = View();
    if (plotView)
        plotView->ClearDirty();
    HpglReader& hpgl = Hpgl();
    // Title and extents change only when the load succeeds. The rest runs after a failure too: the
    // view is marked dirty, its rotation goes back to 0 and the opening is announced.
    if (fileType == FILE_TYPE_HPGL && hpgl.Load(path)) {
        if (owner)
            owner->SetTitle(path);
        if (hpgl.currentPage && plotView)
            plotView->extents = hpgl.currentPage->box;
    }
    if (plotView) {
        plotView->MarkDirty();
        plotView->rotation = 0;
    }
    NotifyFileOpened();
}

void PlotDocument::Export(ExportCommand command, const std::string& path)
{
    for (const PlotExportRow& row : PLOT_EXPORTS) {
        if (row.command != command)
            continue;
        if (PlotView* plotView = View())
            (plotView->*row.writer)(path);
        else
            ShowNoDrawingToExport();
        return;
    }
}

std::string PlotDocument::InfoText() const
{
    const char* text = reader ? reader->InfoText() : nullptr;
    // A std::string can't be built from a null pointer, so missing text becomes an empty string.
    return text ? std::string(text) : std::string();
}

int PlotDocument::PageCount(DeviceContext*, const PrintArea&, double)
{
    // The same resolution test decides in PrintPage, where a missing resolution skips the 1=1
    // sizing. The pages are counted either way.
    if (!printOptions.fitToPage && (printOptions.dpiX <= 0 || printOptions.dpiY <= 0))
        ShowError("Can't print 1=1\nDevice driver doesn't provide resolution information.");
    return Hpgl().pages.Count();
}

void PlotDocument::PrintPage(int page, DeviceContext* target, const PrintArea& area, double scale)
{
    PlotView* plotView = View();
    HpglReader& hpgl = Hpgl();
    PlotPage* printed = PageAt(hpgl, page);
    if (!plotView || !plotView->canvas || !printed)
        return;
    PrintPageState saved(*plotView, hpgl);

    hpgl.currentPage = printed;
    // With visibleOnly the extents stay as they are on screen, and the 1=1 sizing below then
    // starts from their lower left corner.
    if (!printOptions.visibleOnly)
        plotView->extents = printed->box;
    if (!printOptions.fitToPage && printOptions.dpiX > 0 && printOptions.dpiY > 0) {
        // The printable area in plotter units at 1016 a inch, from dx alone.
        const double across = static_cast<double>(int64_t{area.right} - area.left);
        const double down = static_cast<double>(int64_t{area.bottom} - area.top);
        // 6000 dots at 600 dpi are 10 inches, or 10160 units. An area 3000 dots high then gets
        // 5080, by the same units per dot.
        const double units = across / printOptions.dpiX * 1016;
        double w = units;
        double h = down * w / across;
        // On a quarter turn the extents' width runs down the paper, so the two sides trade places:
        // 5080 wide and 10160 high in that example.
        if (plotView->rotation == 90 || plotView->rotation == 270) {
            w = down * units / across;
            h = units;
        }
        const double zoom = printOptions.zoom;
        Box2i& extents = plotView->extents;
        // Dividing by the zoom shows less of the drawing on the same paper: zoom 2 halves 10160 to
        // 5080 units, drawn twice as large. The sum is made in 64 bits and clamped, so it can't
        // wrap.
        extents.xmax = ClampToInt(int64_t{extents.xmin} + SaturateToInt(w / zoom));
        extents.ymax = ClampToInt(int64_t{extents.ymin} + SaturateToInt(h / zoom));
    }
    ZafRegion scaled;
    scaled.left = ScaledSide(area.left, scale);
    scaled.top = ScaledSide(area.top, scale);
    scaled.right = ScaledSide(area.right, scale);
    scaled.bottom = ScaledSide(area.bottom, scale);

    // From here the canvas draws on the printer; the saved state gives it back its own device
    // context and colour when the function returns.
    plotView->canvas->deviceContext = target;
    plotView->canvas->colorIndex = ZAF_CLR_WHITE;
    plotView->Draw(scaled, scaled);
}

bool PlotDocument::CurrentPageBox(Box2i& box) const
{
    const PlotPage* page = Hpgl().currentPage;
    // Without a current page the caller's box is left untouched.
    if (!page)
        return false;
    box = page->box;
    return true;
}

void PlotDocument::ApplyClipWindow(const Box2i& clipBox, bool windowGiven, int rotation)
{
    PlotView* plotView = View();
    if (!plotView)
        return;
    plotView->clipBox = clipBox;
    // WritePdf reads this flag: when set, every page keeps this one clip box, otherwise each is
    // clipped by its own.
    plotView->clipWindowGiven = windowGiven ? 1 : 0;
    // Without a window just the clip box and the flag change; what the view shows and its rotation
    // stay.
    if (windowGiven) {
        plotView->extents = clipBox;
        plotView->windowBox = clipBox;
        plotView->rotation = rotation;
    }
}

ZafWindow* PlotDocument::CreateLensWindow()
{
    return OpenLensWindow(*this, [this] { return std::make_unique<PlotLensWindow>(*this); });
}
