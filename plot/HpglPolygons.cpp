// Polygon mode and the polygon buffer.

#include "plot/HpglPolygons.h"

#include "plot/HpglContext.h"
#include "plot/PlotPage.h"
#include "shell/Numeric.h"

namespace {

constexpr int POLYGON_LAST_ENTRY = HPGL_POLYGON_ENTRIES - 1;

int Truncated(double value)
{
    return ClampPlotCoordinate(SaturateToInt(value));
}

}  // namespace

bool PolygonCheck(HpglContext& ctx)
{
    if (!ctx.motion.polygonMode)
        return false;
    ctx.Warning("Illegal instruction for polygon mode.");
    return true;
}

void AddPolygonPoint(HpglContext& ctx)
{
    HpglPolygonState& p = ctx.polygon;
    if (p.polygonLast >= POLYGON_LAST_POINT || p.polygonPartStart < 0 || p.polygonPartStart > p.polygonLast)
        return;
    PolygonEntry& header = p.polygon[p.polygonPartStart];
    const bool first = header.x == 0;
    PolygonEntry& entry = p.polygon[++p.polygonLast];
    entry.x = Truncated(ctx.motion.current.x);
    entry.y = Truncated(ctx.motion.current.y);
    entry.flag = ctx.motion.penDown && !first ? POLYGON_DRAW : POLYGON_MOVE;
    ++header.x;
}

void ClosePolygonPart(HpglContext& ctx, bool penDown)
{
    HpglPolygonState& p = ctx.polygon;
    if (p.polygonPartStart < 0 || p.polygonPartStart > p.polygonLast)
        return;
    PolygonEntry& header = p.polygon[p.polygonPartStart];
    const int n = header.x;
    if (n <= 0)
        return;
    if (n == 1) {
        header.x = 0;
        --p.polygonLast;
        return;
    }
    const PolygonEntry firstPoint = p.polygon[p.polygonPartStart + 1];
    const PolygonEntry& lastPoint = p.polygon[p.polygonLast];
    if ((firstPoint.x != lastPoint.x || firstPoint.y != lastPoint.y) && p.polygonLast < POLYGON_LAST_ENTRY) {
        PolygonEntry& closing = p.polygon[++p.polygonLast];
        closing = firstPoint;
        closing.flag = penDown ? POLYGON_CLOSING : POLYGON_MOVE;
        ++header.x;
        ctx.motion.current = HpglPoint{static_cast<double>(firstPoint.x), static_cast<double>(firstPoint.y)};
    }
    if (p.polygonLast < POLYGON_LAST_ENTRY) {
        PolygonEntry& next = p.polygon[++p.polygonLast];
        next.x = 0;
        next.flag = 0;
        p.polygonPartStart = p.polygonLast;
    }
}
