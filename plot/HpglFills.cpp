// Fills of the polygon buffer.

#include "plot/HpglFills.h"

#include "plot/HpglContext.h"

// Placeholder until the fills land.
void FillPolygon(HpglContext&, bool) {}
