// The software renderer's shaded procedure.
#include "view3d/ModelView.h"
#include "view3d/RenderTarget.h"

bool ModelView::RenderShaded(const Box2i&, RenderTarget&) { return true; }
