#include "view3d/ModelView.h"

// Placeholder bodies until the mouse modes land.

void ModelViewBase::MouseDown(const ZafEventStruct&) {}
void ModelViewBase::MouseMove(const ZafEventStruct&) {}
void ModelViewBase::MouseUp(const ZafEventStruct&) {}
void ModelViewBase::UpdateDrag(int, int, const Box2i&) {}
void ModelViewBase::DrawOverlay(const ZafRegion&) {}
void ModelViewBase::DrawDragMarker(const Box2i&, bool) {}
void ModelViewBase::DrawAxisIndicator(const Box2i&) {}

void ModelView::MouseDown(const ZafEventStruct&) {}
void ModelView::MouseMove(const ZafEventStruct&) {}
void ModelView::MouseUp(const ZafEventStruct&) {}
void ModelView::SetCursor(const ZafEventStruct&) {}
void ModelView::DrawOverlay(const ZafRegion&) {}
