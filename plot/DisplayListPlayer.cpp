#include "plot/PlotView.h"

// Placeholder until the player lands.
bool PlotView::Draw(const ZafRegion&, const ZafRegion&)
{
    return true;
}
