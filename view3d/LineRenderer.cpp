// The software renderer's line procedures: points, wireframe, edges and hidden line.
#include "view3d/ModelView.h"
#include "view3d/RenderTarget.h"

bool ModelView::RenderPoints(const Box2i&, RenderTarget&) { return true; }
bool ModelView::RenderWireframe(const Box2i&, RenderTarget&) { return true; }
bool ModelView::RenderEdges(const Box2i&, RenderTarget&) { return true; }
bool ModelView::RenderHiddenLine(const Box2i&, RenderTarget&) { return true; }
