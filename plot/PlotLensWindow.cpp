#include "plot/PlotLensWindow.h"

#include "plot/PlotDocument.h"
#include "plot/PlotView.h"
#include "shell/BufferedCanvas.h"

PlotLensWindow::PlotLensWindow(PlotDocument& owner) : DocumentLensWindow(owner)
{
    // No document: the lens's drawing reports no progress. The page is
    // always the reader's current one, so a reload leaves nothing stale here.
    PlotView* inner = AdoptInnerView(std::make_unique<PlotView>());
    inner->reader = &owner.Hpgl();
    UpdateFromMainView();
    FinishInnerView();
}

void PlotLensWindow::UpdateFromMainView()
{
    PlotView* inner = Inner();
    const PlotView* main = MainView();
    if (!inner || !main)
        return;
    main->ScreenToPlotRect(inner->extents, main->band);
    inner->rotation = main->rotation;
    if (inner->canvas && main->canvas)
        inner->canvas->colorIndex = main->canvas->colorIndex;
    inner->Redraw();
}

void PlotLensWindow::ShowOnMainView()
{
    const PlotView* inner = Inner();
    PlotView* main = MainView();
    if (!inner || !main)
        return;
    Box2i band;
    main->PlotToScreenRect(band, inner->extents);
    MarkBandOnMainView(*main, band);
}
