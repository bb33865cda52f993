#include "view3d/ModelView.h"

// Placeholder bodies until the OpenGL edge passes land.

bool ModelView::DrawEdgesGl(const Box2i&, const Box2i&, bool)
{
    return true;
}

bool ModelView::DrawHiddenLineGl(const Box2i&, const Box2i&)
{
    return true;
}

void ModelView::DrawVisiblePiecesGl(const EdgeRecord&) {}
