#include "view3d/ModelView.h"

// Placeholder bodies until the OpenGL passes land.

bool ModelView::Draw(const ZafRegion& canvasArea, const ZafRegion& paintRect)
{
    const Box2i window{canvasArea.left, canvasArea.right, canvasArea.top, canvasArea.bottom};
    const Box2i output{paintRect.left, paintRect.right, paintRect.top, paintRect.bottom};
    return Draw(window, output);
}

bool ModelView::Draw(const Box2i&, const Box2i&)
{
    return Ready();
}

void ModelView::ReleaseGlObjects() {}

void ModelView::SetProjection(const Box2i&, const Box2i&) {}

void ModelView::PushObjectMatrix(const ModelObject&) {}

bool ModelView::SetMaterialGl(int)
{
    return false;
}

void ModelView::DrawPolyLinesGl(const PolygonData&, const ModelObject&, int) {}

bool ModelView::DrawPointsGl(const Box2i&, const Box2i&)
{
    return true;
}

bool ModelView::DrawWireframeGl(const Box2i&, const Box2i&)
{
    return true;
}

bool ModelView::DrawSelectionGl(const Box2i&, const Box2i&)
{
    return true;
}

bool ModelView::DrawShadedGl(const Box2i&, const Box2i&, bool)
{
    return true;
}
