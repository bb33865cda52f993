#include "view3d/ModelLensWindow.h"

#include "view3d/GLCanvas.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"

ModelLensWindow::ModelLensWindow(ModelDocument& owner) : DocumentLensWindow(owner)
{
    // No document: the lens's drawing reports no progress and ignores the
    // mouse. The canvas's context shares lists and textures with the main
    // view's, so the texture names in the materials hold in both.
    ModelView* inner = AdoptInnerView(std::make_unique<ModelView>(true));
    // The reader once its model loaded: the main view holds it only then.
    const ModelView* main = MainView();
    inner->modelReader = main ? main->modelReader : nullptr;
    UpdateFromMainView();
    FinishInnerView();
}

void ModelLensWindow::UpdateFromMainView()
{
    ModelView* inner = Inner();
    const ModelView* main = MainView();
    if (!inner || !main)
        return;
    inner->viewTransform = main->viewTransform;
    inner->viewBox = main->viewBox;
    Box2d shown;
    main->ScreenRectToViewBox(shown, main->band);
    inner->viewBox.xmin = shown.xmin;
    inner->viewBox.xmax = shown.xmax;
    inner->viewBox.ymin = shown.ymin;
    inner->viewBox.ymax = shown.ymax;
    if (inner->canvas && main->canvas)
        inner->canvas->colorIndex = main->canvas->colorIndex;
    inner->Redraw();
}

void ModelLensWindow::ShowOnMainView()
{
    const ModelView* inner = Inner();
    ModelView* main = MainView();
    if (!inner || !main)
        return;
    const Box2d shown{inner->viewBox.xmin, inner->viewBox.xmax, inner->viewBox.ymin, inner->viewBox.ymax};
    Box2i band;
    main->ViewBoxToScreenRect(band, shown);
    MarkBandOnMainView(*main, band);
}
