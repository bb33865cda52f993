#include "view3d/ModelView.h"

#include "model/ModelReader.h"
#include "platform/ZafColors.h"
#include "shell/BufferedCanvas.h"
#include "shell/GlobalSettings.h"
#include "shell/LensWindow.h"
#include "shell/Numeric.h"
#include "view3d/ModelDocument.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Half the side of the pick box about the pointer, in pixels.
constexpr int PICK_BOX_HALF = 3;

// Transform vectors closer than this count as unmoved for the notifications.
constexpr double MOVE_TOLERANCE = 1e-6;

Box2i BoxOf(const ZafRegion& region)
{
    return Box2i{region.left, region.right, region.top, region.bottom};
}

Box2i AreaOf(const BufferedCanvas* canvas)
{
    return canvas ? BoxOf(canvas->CanvasArea()) : Box2i{};
}

// The angle of a pointer coordinate over an extent of the area; a start and
// a move at the same point give the same value, so their difference is 0.
double DragAngle(int position, int64_t extent)
{
    const double span = static_cast<double>(std::max<int64_t>(extent, 1));
    return position / span * 2.0 * std::numbers::pi + std::numbers::pi;
}

bool NearlyEqual(const Vec3d& a, const Vec3d& b)
{
    return std::fabs(a.x - b.x) <= MOVE_TOLERANCE && std::fabs(a.y - b.y) <= MOVE_TOLERANCE &&
           std::fabs(a.z - b.z) <= MOVE_TOLERANCE;
}

bool NearlyEqual(const Matrix3x4& a, const Matrix3x4& b)
{
    return NearlyEqual(a.t, b.t) && NearlyEqual(a.X, b.X) && NearlyEqual(a.Y, b.Y) && NearlyEqual(a.Z, b.Z);
}

Box2i PickBoxAt(const IntPoint& p)
{
    return Box2i{ClampToInt(int64_t{p.x} - PICK_BOX_HALF), ClampToInt(int64_t{p.x} + PICK_BOX_HALF),
                 ClampToInt(int64_t{p.y} - PICK_BOX_HALF), ClampToInt(int64_t{p.y} + PICK_BOX_HALF)};
}

// The overlay's figures drawn between paints: the canvas's display context
// on its screen image, clipped to the canvas, as its current context.
class ScreenDrawing {
public:
    explicit ScreenDrawing(BufferedCanvas* canvas) : canvas_(canvas && canvas->Created() ? canvas : nullptr)
    {
        if (!canvas_)
            return;
        savedContext_ = canvas_->deviceContext;
        savedPaint_ = canvas_->lastPaint;
        HDC dc = canvas_->BeginDraw();
        const ZafRegion area = canvas_->CanvasArea();
        HRGN region = CreateRectRgn(area.left, area.top, area.right + 1, area.bottom + 1);
        SelectClipRgn(dc, region);
        DeleteObject(region);
        canvas_->deviceContext = dc;
        canvas_->lastPaint = area;
    }
    ~ScreenDrawing()
    {
        if (!canvas_)
            return;
        canvas_->deviceContext = savedContext_;
        canvas_->lastPaint = savedPaint_;
        canvas_->EndDraw();
    }
    ScreenDrawing(const ScreenDrawing&) = delete;
    ScreenDrawing& operator=(const ScreenDrawing&) = delete;

private:
    BufferedCanvas* canvas_;
    HDC savedContext_ = nullptr;
    ZafRegion savedPaint_;
};

// A pen and brush of one colour in XOR on a context, put back afterwards.
class XorPen {
public:
    XorPen(HDC dc, ColorRef colour)
        : dc_(dc), pen_(CreatePen(PS_SOLID, 1, colour)), brush_(CreateSolidBrush(colour))
    {
        oldMode_ = SetROP2(dc_, R2_XORPEN);
        oldPen_ = SelectObject(dc_, pen_);
        oldBrush_ = SelectObject(dc_, brush_);
    }
    ~XorPen()
    {
        if (oldBrush_)
            SelectObject(dc_, oldBrush_);
        if (oldPen_)
            SelectObject(dc_, oldPen_);
        SetROP2(dc_, oldMode_ ? oldMode_ : R2_COPYPEN);
        DeleteObject(brush_);
        DeleteObject(pen_);
    }
    XorPen(const XorPen&) = delete;
    XorPen& operator=(const XorPen&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HBRUSH brush_;
    int oldMode_ = R2_COPYPEN;
    HGDIOBJ oldPen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
};

GdiPoint Offset(const IntPoint& p, int dx, int dy)
{
    return GdiPoint{ClampToInt(int64_t{p.x} + dx), ClampToInt(int64_t{p.y} + dy)};
}

void Arrowhead(HDC dc, const IntPoint& p, const int (&offsets)[6])
{
    const GdiPoint corners[3] = {Offset(p, offsets[0], offsets[1]), Offset(p, offsets[2], offsets[3]),
                                 Offset(p, offsets[4], offsets[5])};
    Polygon(dc, corners, 3);
}

// The pick box is a rectangle in XOR, as the band is.
void DrawPickBox(ModelView& view)
{
    view.DrawRectangle(view.pickBox, 1, ZAF_CLR_LIGHTGRAY, ZAF_CLR_LIGHTGRAY);
}

}  // namespace

// ---- Rotate and zoom drags ----

void ModelViewBase::MouseDown(const ZafEventStruct& event)
{
    const Box2i area = AreaOf(canvas);
    zoomDrag = ZafModifierHeld(event);
    dragStart = EventPosition(event);
    dragging = true;
    {
        ScreenDrawing screen(canvas);
        DrawDragMarker(area, zoomDrag);
    }
    startAngleX = DragAngle(dragStart.y, int64_t{area.ymax} - area.ymin);
    startAngleY = DragAngle(dragStart.x, int64_t{area.xmax} - area.xmin);
    dragStartTransform = viewTransform;
    dragStartBox = viewBox;
}

void ModelViewBase::MouseMove(const ZafEventStruct& event)
{
    if (!dragging)
        return;
    const Box2i area = AreaOf(canvas);
    const IntPoint p = EventPosition(event);
    ScreenDrawing screen(canvas);
    DrawAxisIndicator(area);
    UpdateDrag(p.x, p.y, area);
    DrawAxisIndicator(area);
}

void ModelViewBase::MouseUp(const ZafEventStruct& event)
{
    if (!dragging)
        return;
    const Box2i area = AreaOf(canvas);
    const IntPoint p = EventPosition(event);
    ScreenDrawing screen(canvas);
    DrawAxisIndicator(area);
    UpdateDrag(p.x, p.y, area);
    DrawAxisIndicator(area);
    DrawDragMarker(area, zoomDrag);
    dragging = false;
    zoomDrag = false;
}

void ModelViewBase::UpdateDrag(int x, int y, const Box2i& area)
{
    viewTransform = dragStartTransform;
    viewBox = dragStartBox;
    if (zoomDrag) {
        const double height = static_cast<double>(std::max<int64_t>(int64_t{area.ymax} - area.ymin, 1));
        double f = (static_cast<double>(y) - dragStart.y) / height;
        if (y >= dragStart.y)
            f *= 20.0;
        f = std::max(f + 1.0, 0.05);
        // An unmoved pointer leaves the box as it was, bit for bit.
        if (f == 1.0)
            return;
        const double cx = (viewBox.xmin + viewBox.xmax) / 2.0;
        const double cy = (viewBox.ymin + viewBox.ymax) / 2.0;
        const double halfWidth = (viewBox.xmax - viewBox.xmin) / (2.0 * f);
        const double halfHeight = (viewBox.ymax - viewBox.ymin) / (2.0 * f);
        viewBox.xmin = cx - halfWidth;
        viewBox.xmax = cx + halfWidth;
        viewBox.ymin = cy - halfHeight;
        viewBox.ymax = cy + halfHeight;
        return;
    }
    const double a = DragAngle(y, int64_t{area.ymax} - area.ymin) - startAngleX;
    const double b = DragAngle(x, int64_t{area.xmax} - area.xmin) - startAngleY;
    const Vec3d pivot{(viewBox.xmin + viewBox.xmax) / 2.0, (viewBox.ymin + viewBox.ymax) / 2.0,
                      (viewBox.zmin + viewBox.zmax) / 2.0};
    // A turn by 0 about a pivot still rounds, so back at the start point the
    // transform is the start's exactly.
    if (a != 0.0)
        viewTransform.RotateX(pivot, a);
    if (b != 0.0)
        viewTransform.RotateY(pivot, b);
}

void ModelViewBase::DrawOverlay(const ZafRegion& canvasArea)
{
    const Box2i area = BoxOf(canvasArea);
    DrawAxisIndicator(area);
    DrawDragMarker(area, zoomDrag);
}

void ModelViewBase::DrawDragMarker(const Box2i&, bool zoom)
{
    if (!dragging || !canvas || !canvas->deviceContext)
        return;
    HDC dc = canvas->deviceContext;
    const bool whiteBackground = canvas->colorIndex == ZAF_CLR_WHITE;
    XorPen pen(dc, KitColor(whiteBackground ? ZAF_CLR_BLACK : ZAF_CLR_WHITE));
    const IntPoint& p = dragStart;
    if (!zoom) {
        Arrowhead(dc, p, {-15, 0, -8, -5, -8, 5});
        Arrowhead(dc, p, {15, 0, 8, -5, 8, 5});
    }
    Arrowhead(dc, p, {0, -15, -5, -8, 5, -8});
    Arrowhead(dc, p, {0, 15, -5, 8, 5, 8});
    // One-pixel lines leave out their end pixel: the point is a line of one,
    // and the frame's corners are each drawn once.
    const GdiPoint centre = Offset(p, 0, 0);
    MoveToEx(dc, centre.x, centre.y, nullptr);
    LineTo(dc, ClampToInt(int64_t{centre.x} + 1), centre.y);
    const GdiPoint frame[5] = {Offset(p, -16, -16), Offset(p, 16, -16), Offset(p, 16, 16), Offset(p, -16, 16),
                               Offset(p, -16, -16)};
    MoveToEx(dc, frame[0].x, frame[0].y, nullptr);
    for (int i = 1; i < 5; ++i)
        LineTo(dc, frame[i].x, frame[i].y);
}

void ModelViewBase::DrawAxisIndicator(const Box2i& area)
{
    if (!globalSettings.showAxes || !canvas || !canvas->deviceContext)
        return;
    HDC dc = canvas->deviceContext;
    // XORed with the background, the lines show colour 7 over it.
    XorPen pen(dc, KitColor(ZAF_CLR_LIGHTGRAY) ^ KitColor(canvas->colorIndex));
    const IntPoint p = AxisIndicatorPosition(area);
    const Vec3d* axes[3] = {&viewTransform.X, &viewTransform.Y, &viewTransform.Z};
    static const char* const LETTERS[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const int x = ClampToInt(int64_t{p.x} + SaturateToInt(50.0 * axes[i]->x));
        const int y = ClampToInt(int64_t{p.y} - SaturateToInt(50.0 * axes[i]->y));
        MoveToEx(dc, p.x, p.y, nullptr);
        LineTo(dc, x, y);
        GdiRect at{x, y, ClampToInt(int64_t{x} + 16), ClampToInt(int64_t{y} + 16)};
        DrawTextA(dc, LETTERS[i], -1, &at, 0);
    }
}

// ---- The view's mouse, by mouse mode ----

void ModelView::MouseDown(const ZafEventStruct& event)
{
    if (!document)
        return;
    switch (globalSettings.mouseMode) {
    case MOUSE_MODE_ROTATE:
        ModelViewBase::MouseDown(event);
        savedDrawMode = globalSettings.drawMode;
        if (!globalSettings.fullDrawWhileRotating)
            globalSettings.drawMode = DRAW_MODE_POINTS;  // without full drawing a turn shows points
        break;
    case MOUSE_MODE_LENS_RECT:
    case MOUSE_MODE_SELECT_RECT:
        SelectionView::MouseDown(event);
        break;
    case MOUSE_MODE_MEASURE:
    case MOUSE_MODE_PICK_OBJECT: {
        ScreenDrawing screen(canvas);
        pickBox = PickBoxAt(EventPosition(event));
        DrawPickBox(*this);
        break;
    }
    default:
        break;
    }
}

void ModelView::MouseMove(const ZafEventStruct& event)
{
    if (!document)
        return;
    switch (globalSettings.mouseMode) {
    case MOUSE_MODE_ROTATE: {
        const Matrix3x4 transform = viewTransform;
        const Box3d box = viewBox;
        ModelViewBase::MouseMove(event);
        // The edge and selection lists belong to the view they were made for.
        if (transform != viewTransform)
            rebuildCaches = true;
        if (NearlyEqual(transform, viewTransform) && box == viewBox)
            break;
        if (box != viewBox)
            document->NotifyFirst();
        else
            document->NotifySecond();
        break;
    }
    case MOUSE_MODE_LENS_RECT:
    case MOUSE_MODE_SELECT_RECT: {
        const Box2i before = band;
        SelectionView::MouseMove(event);
        auto* lens = dynamic_cast<LensWindow*>(document->lensWindow);
        if (SelectionView::dragging && before != band && lens && globalSettings.fullDrawWhileRotating &&
            band.xmin != band.xmax && band.ymin != band.ymax)
            lens->UpdateFromMainView();
        break;
    }
    case MOUSE_MODE_MEASURE:
    case MOUSE_MODE_PICK_OBJECT: {
        ScreenDrawing screen(canvas);
        DrawPickBox(*this);
        pickBox = PickBoxAt(EventPosition(event));
        DrawPickBox(*this);
        break;
    }
    default:
        break;
    }
}

void ModelView::MouseUp(const ZafEventStruct& event)
{
    if (!document)
        return;
    switch (globalSettings.mouseMode) {
    case MOUSE_MODE_ROTATE: {
        const bool wasDragging = dragging;
        const Matrix3x4 transform = viewTransform;
        ModelViewBase::MouseUp(event);
        if (!wasDragging)
            break;
        if (transform != viewTransform)
            rebuildCaches = true;
        if (globalSettings.drawMode != savedDrawMode)
            globalSettings.drawMode = savedDrawMode;
        document->NotifyFirst();
        document->ViewChanged();
        break;
    }
    case MOUSE_MODE_LENS_RECT: {
        SelectionView::MouseUp(event);
        if (auto* lens = dynamic_cast<LensWindow*>(document->lensWindow)) {
            if (bandPresent)
                lens->UpdateFromMainView();
            else
                DeleteLensWindow(*document);
        }
        break;
    }
    case MOUSE_MODE_SELECT_RECT:
        SelectionView::MouseUp(event);
        if (Ready())
            document->NotifyFirst();
        break;
    case MOUSE_MODE_MEASURE:
    case MOUSE_MODE_PICK_OBJECT: {
        ScreenDrawing screen(canvas);
        DrawPickBox(*this);
        pickBox = PickBoxAt(EventPosition(event));
        if (!Ready())
            break;
        Box2d b;
        ScreenRectToViewBox(b, pickBox);
        if (globalSettings.mouseMode == MOUSE_MODE_MEASURE) {
            const Box2i area = AreaOf(canvas);
            DrawPickMarks(area);
            PickVertex(b);
            DrawPickMarks(area);
            ShowMeasurement();
        } else if (PickObject(b)) {
            // The selection outline is compiled for the selection it shows.
            rebuildCaches = true;
            document->NotifyFirst();
        }
        break;
    }
    default:
        break;
    }
}

void ModelView::SetCursor(const ZafEventStruct& event)
{
    if (!document)
        return;
    if (globalSettings.mouseMode == MOUSE_MODE_LENS_RECT || globalSettings.mouseMode == MOUSE_MODE_SELECT_RECT)
        SelectionView::SetCursor(event);
}

void ModelView::DrawOverlay(const ZafRegion& canvasArea)
{
    if (!document)
        return;
    RedrawRectangle();
    ModelViewBase::DrawOverlay(canvasArea);
    DrawPickMarks(BoxOf(canvasArea));
}
