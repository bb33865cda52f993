// The software renderer's dispatcher and the drawing steps its procedures share.
#include "model/ModelReader.h"
#include "model/EdgeRecord.h"
#include "platform/ZafEvents.h"
#include "shell/BufferedCanvas.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "view3d/ModelView.h"
#include "view3d/RenderTarget.h"

// Picks a drawing procedure by globalSettings.drawMode, and turns model points into clipped,
// coloured lines on a RenderTarget for the line-based procedures. Model vertices go through the
// object's transform and then the view's, are clipped against visibleBox in view coordinates, and
// only then become integer pixels. Visible box, scales and renderOrigin are shared state, so they
// must be set before a segment is drawn. A forced call skips both the Ready() check and the mouse
// pointer changes.
bool ModelView::RenderSoftware(const Box2i& rect, RasterImage* image, bool forced)
{
    if (!forced && !Ready())
        return false;
    if (!forced)
        ZafEventManager::SendDeviceEvent(EVENT_CLASS_MOUSE, MOUSE_IMAGE_WAIT);
    bool result = true;
    const int mode = globalSettings.drawMode;
    {
        // The inner block destroys the target before the projection caches are dropped and the
        // pointer is restored.
        RenderTarget target(*this, image);
        switch (mode) {
        case 0:
            result = RenderPoints(rect, target);
            break;
        case 1:
            result = RenderWireframe(rect, target);
            break;
        case 2:
            result = RenderEdges(rect, target);
            break;
        case 3:
            result = RenderHiddenLine(rect, target);
            break;
        case 4:
            result = RenderShaded(rect, target);
            break;
        case 5:
            // Lines go over the finished shading; if the shading fails, they are not attempted.
            result = RenderShaded(rect, target) && RenderHiddenLine(rect, target);
            break;
        default:
            break;
        }
    }
    if (mode >= 3 && mode <= 5)
        DropProjectionCaches();
    rebuildCaches = false;
    if (!forced)
        ZafEventManager::SendDeviceEvent(EVENT_CLASS_MOUSE, MOUSE_IMAGE_ARROW);
    return result;
}

void ModelView::FitToOutput(const Box2i& rect)
{
    FitViewBox(visibleBox, Box2d{viewBox.xmin, viewBox.xmax, viewBox.ymin, viewBox.ymax}, rect);
    // ScreenPoint adds this corner to each point, which puts the picture at the output rectangle's
    // place.
    renderOrigin = IntPoint{rect.xmin, rect.ymin};
}

// The box's xmin and ymax land exactly on renderOrigin. With xmin 2, scaleX 10 and an origin x of
// 4, x = 5 gives 30 + 4 = 34.
IntPoint ModelView::ScreenPoint(double x, double y) const
{
    return IntPoint{SaturateToInt((x - visibleBox.xmin) * scaleX) + renderOrigin.x,
                    SaturateToInt((y - visibleBox.ymax) * scaleY) + renderOrigin.y};
}

Vec3d ModelView::MaterialLineColor(int index) const
{
    // White stays when there is no model, the index is out of range or the mode is monochrome; it
    // still passes the contrast step below.
    int red = 255, green = 255, blue = 255;
    if (modelReader && index >= 0 && index < Model().materialCount) {
        const Vec3d& c = Model().materials.Get(index).display;
        if (globalSettings.colorMode == COLOR_MODE_COLOR) {
            red = SaturateToInt(255.0 * c.x);
            green = SaturateToInt(255.0 * c.y);
            blue = SaturateToInt(255.0 * c.z);
        } else if (globalSettings.colorMode != COLOR_MODE_MONOCHROME) {
            red = green = blue = SaturateToInt(255.0 * UnitLuminance(c.x, c.y, c.z));
        }
    }
    const int background = BackgroundColorIndex();
    const RgbColor kept = ContrastingPenColor(background, red, green, blue);
    return Vec3d{kept.red / 255.0, kept.green / 255.0, kept.blue / 255.0};
}

void ModelView::SetMaterialPen(int material, RenderTarget& target)
{
    target.SetPen(MaterialLineColor(material));
}

void ModelView::DrawSegment(const Vec2d& a, const Vec2d& b, RenderTarget& target)
{
    // Clipping moves the end points, so it works on copies and leaves the caller's points alone.
    Vec2d first = a;
    Vec2d second = b;
    if (visibleBox.ClipSegment(first, second) == CLIP_INVISIBLE)
        return;
    target.Line(ScreenPoint(first.x, first.y), ScreenPoint(second.x, second.y));
}

void ModelView::DrawModelEdge(const ModelObject& object, int a, int b, RenderTarget& target)
{
    Vec3d p, q;
    object.transform.Apply(p, object.vertices.Get(a));
    // The object's transform must come first, because the view transform expects its result; z is
    // dropped afterwards.
    viewTransform.Apply(p, p);
    object.transform.Apply(q, object.vertices.Get(b));
    viewTransform.Apply(q, q);
    DrawSegment(Vec2d{p.x, p.y}, Vec2d{q.x, q.y}, target);
}

void ModelView::DrawPolyLines(const PolygonData& model, const ModelObject& object, MaterialPen& pen)
{
    RenderTarget& target = pen.Target();
    for (int i = 0; i < object.lineCount; ++i) {
        const PolyLine& line = object.lines.Get(i);
        pen.Use(model.lineStyles.Get(line.lineStyle).material);
        const int n = line.pointCount;
        for (int k = 0; k + 1 < n; ++k)
            DrawModelEdge(object, line.points.Get(k), line.points.Get(k + 1), target);
        // Four points give three segments, and a closed line adds the one from point 3 to point 0.
        if ((line.flags & POLYLINE_CLOSED) && n > 0)
            DrawModelEdge(object, line.points.Get(n - 1), line.points.Get(0), target);
    }
}

void ModelView::DrawVisiblePieces(const EdgeRecord& edge, RenderTarget& target)
{
    const Vec3d& a = edge.Vertex(edge.a);
    const Vec3d& b = edge.Vertex(edge.b);
    ParameterRange piece;
    while (edge.hidden.NextVisible(piece)) {
        DrawSegment(Vec2d{a.x + piece.lo * (b.x - a.x), a.y + piece.lo * (b.y - a.y)},
                    Vec2d{a.x + piece.hi * (b.x - a.x), a.y + piece.hi * (b.y - a.y)}, target);
    }
}
