#include "raster/RasterLensWindow.h"

#include "raster/ImageView.h"
#include "raster/RasterDocument.h"
#include "shell/Numeric.h"

#include <cstdio>

RasterLensWindow::RasterLensWindow(RasterDocument& owner) : DocumentLensWindow(owner)
{
    // No document: the lens's drawing reports no progress.
    ImageView* inner = AdoptInnerView(std::make_unique<ImageView>(true));
    // The reader once its file loaded: the main view holds it only then.
    const ImageView* main = MainView();
    inner->reader = main ? main->reader : nullptr;
    UpdateFromMainView();
    FinishInnerView();
}

void RasterLensWindow::UpdateFromMainView()
{
    ImageView* inner = Inner();
    const ImageView* main = MainView();
    if (!inner || !main)
        return;
    Box2i cells;
    main->ScreenToImageRect(cells, main->band);
    inner->ix0 = cells.xmin + 1.0;
    inner->ix1 = cells.xmax + 1.0;
    inner->iy0 = cells.ymin + 1.0;
    inner->iy1 = cells.ymax + 1.0;
    inner->rotation = main->rotation;
    if (inner->canvas && main->canvas) {
        inner->canvas->colorIndex = main->canvas->colorIndex;
        // The fit a paint would make: the image canvas paints only when asked,
        // and the title tells the zoom at once.
        const ZafRegion area = inner->canvas->CanvasArea();
        inner->screenRect = Box2i{area.left, area.right, area.top, area.bottom};
        inner->FitAspect();
    }
    inner->Redraw();
    char title[64];
    std::snprintf(title, sizeof title, "Lens window (Zoom %d%%)", SaturateToInt(inner->scaleX * 100.0 + 0.5));
    SetTitle(title);
}

void RasterLensWindow::ShowOnMainView()
{
    const ImageView* inner = Inner();
    ImageView* main = MainView();
    if (!inner || !main)
        return;
    const Box2i cells{SaturateToInt(inner->ix0 - 1.0), SaturateToInt(inner->ix1 - 1.0),
                      SaturateToInt(inner->iy0 - 1.0), SaturateToInt(inner->iy1 - 1.0)};
    Box2i band;
    main->ImageToScreenRect(band, cells);
    MarkBandOnMainView(*main, band);
}
