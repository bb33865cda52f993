#include "view3d/ModelView.h"

// Placeholder bodies until picking lands.

void ModelView::PickVertex(const Box2d&) {}
void ModelView::DrawPickMarks(const Box2i&) {}
void ModelView::ShowMeasurement() {}

bool ModelView::PickObject(const Box2d&)
{
    return false;
}
