// Polygon mode and fills.

#include "plot/HpglPolygons.h"

#include "plot/HpglContext.h"

bool PolygonCheck(HpglContext& ctx)
{
    if (!ctx.motion.polygonMode)
        return false;
    ctx.Warning("Illegal instruction for polygon mode.");
    return true;
}
