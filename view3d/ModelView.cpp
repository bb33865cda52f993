/*
 * Maps the view box onto screen pixels and back, scrolls it over the model's homeBox and keeps the
 * view's readiness. FitViewBox sets pixelSize, scaleX and scaleY, which together with visibleBox
 * serve the conversions in both directions. SetBar turns the box's place into a bar position, and
 * the scroll callbacks turn a bar position back into a new box. ResetCaches makes the view unready
 * and has to run while modelReader still points to the model whose caches it drops.
 */
#include "view3d/ModelView.h"

#include "model/ModelReader.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "view3d/GLCanvas.h"
#include "view3d/ModelDocument.h"

#include <algorithm>
#include <cmath>

namespace {

// The bars count in fixed units, not model units. SetBar divides SCROLL_RANGE between the thumb
// and its travel, and ScrolledTo moves by SCROLL_PAGE for a line step.
constexpr int SCROLL_RANGE = 32000;
constexpr int SCROLL_PAGE = 640;

// A box FitViewBox can divide by. A box flat in one direction still fits by
// the other; one without any extent, turned inside out or not finite becomes
// 1 x 1 about its centre (the origin when the centre is not finite either).
Box2d Dividable(const Box2d& in)
{
    const double w = in.xmax - in.xmin;
    const double h = in.ymax - in.ymin;
    if (std::isfinite(w) && std::isfinite(h) && w >= 0.0 && h >= 0.0 && (w > 0.0 || h > 0.0))
        return in;
    double cx = (in.xmin + in.xmax) / 2.0;
    double cy = (in.ymin + in.ymax) / 2.0;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        cx = cy = 0.0;
    // A box that is just the point (3, 5) becomes 2.5 to 3.5 by 4.5 to 5.5.
    return Box2d{cx - 0.5, cx + 0.5, cy - 0.5, cy + 0.5};
}

// The shift that keeps [lo, hi] inside [amin, amax] where it fits on one side.
double InsideShift(double lo, double hi, double amin, double amax)
{
    // [8, 12] within [0, 10] shifts by -2 to [6, 10]. A range that sticks out on both sides stays
    // where it is.
    double shift = 0.0;
    if (hi > amax && lo >= amin)
        shift = amax - hi;
    if (lo < amin && hi <= amax)
        shift = amin - lo;
    return shift;
}

void SetBar(ZafScrollBar* bar, double modelExtent, double viewExtent, double offset, int& last)
{
    if (!bar)
        return;
    // When the view shows the whole extent there is nothing to scroll. The negated test also
    // catches a NaN, and it keeps both divisions below away from zero.
    if (!(modelExtent - viewExtent > 0.0)) {
        bar->SetEnabled(false);
        return;
    }
    bar->SetEnabled(true);
    ZafScrollData data = bar->ScrollData();
    // With a model extent of 100, a view extent of 25 and an offset of 30, showing is 8000,
    // maximum 24000 and current 30/75 * 24000 = 9600. The minimum of 2 keeps half a thumb, the
    // vertical page step, at one unit or more.
    data.showing = std::max(2, SaturateToInt(viewExtent / modelExtent * SCROLL_RANGE));
    data.maximum = SCROLL_RANGE - data.showing;
    data.current = SaturateToInt(offset / (modelExtent - viewExtent) * data.maximum);
    // Remembered so that ScrolledTo can tell an event that reports the position already shown.
    last = data.current;
    bar->SetScrollData(data);
    bar->Redisplay();
}

}  // namespace

IntPoint ModelViewBase::AxisIndicatorPosition(const Box2i& area) const
{
    return IntPoint{(area.xmin + area.xmax) / 2, (area.ymin + area.ymax) / 2};
}

ModelView::ModelView(bool withCanvas) : ModelViewBase(false)
{
    if (withCanvas)
        AttachCanvas(std::make_unique<GLCanvas>());
    if (verticalBar)
        verticalBar->SetUserCallback(
            [this](ZafWindowObject&, const ZafEventStruct& event, int) { return VerticalScrolled(event); });
    if (horizontalBar)
        horizontalBar->SetUserCallback(
            [this](ZafWindowObject&, const ZafEventStruct& event, int) { return HorizontalScrolled(event); });
}

ModelView::~ModelView()
{
    outputFile.CloseQuietly();
    dirty = false;
}

Matrix3x4 ModelView::ObjectToView(const ModelObject& object) const
{
    Matrix3x4 m = object.transform;
    // Compose adds the view's step after the object's own, so vertices go from object to model to
    // view coordinates.
    m.Compose(viewTransform);
    return m;
}

int ModelView::BackgroundColorIndex() const
{
    return canvas ? canvas->colorIndex : ZAF_CLR_DARKGRAY;
}

bool ModelView::Ready() const
{
    // A set dirty flag belongs to a view that may draw: ResetCaches clears it, and
    // ModelDocument::Open calls MarkDirty after a successful load.
    return dirty && modelReader && !modelReader->model.Objects().IsEmpty();
}

PolygonData& ModelView::Model() const
{
    // Callers must know that modelReader is set, by Ready or by a test of their own.
    return modelReader->model;
}

void ModelView::ClearDirty()
{
    ResetCaches();
}

void ModelView::ResetCaches()
{
    dirty = false;
    keptLinks.clear();
    keptFlags.clear();
    // The kept links and flags go in any case, but the rest needs the reader. That is why
    // ModelDocument::Open calls this before it nulls modelReader.
    if (!modelReader)
        return;
    ReleaseGlObjects();
    DropProjectionCaches();
    rebuildCaches = true;
}

void ModelView::UpdateScrollBars()
{
    if (!modelReader) {
        if (verticalBar)
            verticalBar->SetEnabled(false);
        if (horizontalBar)
            horizontalBar->SetEnabled(false);
        return;
    }
    const Box3d& a = Model().homeBox;
    // The vertical offset is measured from the top, as the bar counts downward while y grows
    // upward; the horizontal one is measured from the left.
    SetBar(verticalBar, a.ymax - a.ymin, viewBox.ymax - viewBox.ymin, a.ymax - viewBox.ymax, lastVerticalScroll);
    SetBar(horizontalBar, a.xmax - a.xmin, viewBox.xmax - viewBox.xmin, viewBox.xmin - a.xmin,
           lastHorizontalScroll);
}

IntPoint ModelView::AxisIndicatorPosition(const Box2i& area) const
{
    if (globalSettings.axisIndicatorCentred || !Ready())
        return ModelViewBase::AxisIndicatorPosition(area);
    // The translation of the view transform is where the model's origin lands in the view.
    const Vec3d& origin = viewTransform.t;
    return IntPoint{SaturateToInt((origin.x - visibleBox.xmin) * scaleX),
                    SaturateToInt((origin.y - visibleBox.ymax) * scaleY)};
}

void ModelView::FitViewBox(Box2d& out, const Box2d& given, const Box2i& rect)
{
    const Box2d in = Dividable(given);
    const double w = in.xmax - in.xmin;
    const double h = in.ymax - in.ymin;
    // A rectangle of no pixels counts as one pixel.
    const double rw = std::max(1.0, static_cast<double>(int64_t{rect.xmax} - rect.xmin));
    const double rh = std::max(1.0, static_cast<double>(int64_t{rect.ymax} - rect.ymin));
    out = in;
    // Widens the box in one direction until its shape matches the rectangle, so that pixels are
    // square. A 10 x 10 box in 200 x 100 pixels has 2 > 1, so d = 5, the width becomes 20,
    // pixelSize 0.1, scaleX 10 and scaleY -10. A box without height makes w / h infinite and takes
    // the other branch, which does not divide by h.
    if (rw / rh > w / h) {
        const double d = (rw / rh * h - w) / 2.0;
        out.xmin -= d;
        out.xmax += d;
        pixelSize = h / rh;
    } else {
        const double d = (w / (rw / rh) - h) / 2.0;
        out.ymin -= d;
        out.ymax += d;
        pixelSize = w / rw;
    }
    scaleX = rw / (out.xmax - out.xmin);
    scaleY = rh / (out.ymin - out.ymax);

    if (!modelReader)
        return;
    const Box3d& a = Model().homeBox;
    // The shift moves both ends alike, so the scales computed above stay valid.
    const double dx = InsideShift(out.xmin, out.xmax, a.xmin, a.xmax);
    out.xmin += dx;
    out.xmax += dx;
    const double dy = InsideShift(out.ymin, out.ymax, a.ymin, a.ymax);
    out.ymin += dy;
    out.ymax += dy;
}

void ModelView::ViewBoxToScreenRect(Box2i& out, const Box2d& in) const
{
    const IntPoint a{SaturateToInt((in.xmin - visibleBox.xmin) * scaleX),
                     SaturateToInt((in.ymin - visibleBox.ymax) * scaleY)};
    const IntPoint b{SaturateToInt((in.xmax - visibleBox.xmin) * scaleX),
                     SaturateToInt((in.ymax - visibleBox.ymax) * scaleY)};
    // The box's ymin gives the larger row because scaleY is negative, so the corners are passed as
    // points and not as ready limits.
    out.SetFromPoints(a, b);
}

void ModelView::ScreenRectToViewBox(Box2d& out, const Box2i& in) const
{
    // Before the first fit there is no map: an inverted box holds no point.
    if (scaleX == 0.0 || scaleY == 0.0 || !std::isfinite(scaleX) || !std::isfinite(scaleY)) {
        out = Box2d{1.0, -1.0, 1.0, -1.0};
        return;
    }
    const double a = in.xmin / scaleX + visibleBox.xmin;
    const double b = in.ymin / scaleY + visibleBox.ymax;
    const double c = in.xmax / scaleX + visibleBox.xmin;
    const double d = in.ymax / scaleY + visibleBox.ymax;
    const double half = pixelSize / 2.0;
    // Half a pixel is added on each side so that a single clicked pixel becomes a box one
    // pixelSize wide instead of an empty one; min and max undo the flip in y.
    out = Box2d{std::min(a, c) - half, std::max(a, c) + half, std::min(b, d) - half, std::max(b, d) + half};
}

bool ModelView::ScrolledTo(const ZafEventStruct& event, bool vertical, double& t)
{
    if (event.type != ZAF_S_SCROLL || !modelReader)
        return false;
    const ZafScrollData& data = event.scroll;
    int position = data.current;
    switch (event.scrollCode) {
    case ZAF_SCROLL_LINE_BACK:
        position -= SCROLL_PAGE;
        break;
    case ZAF_SCROLL_LINE_FORWARD:
        position += SCROLL_PAGE;
        break;
    case ZAF_SCROLL_PAGE_BACK:
    case ZAF_SCROLL_PAGE_FORWARD:
        if (vertical) {
            position += (event.scrollCode == ZAF_SCROLL_PAGE_BACK ? -1 : 1) * (data.showing / 2);
            break;
        }
        [[fallthrough]];
    default:
        // An unchanged position means no scroll. Horizontal page steps arrive here too and use the
        // event's position as it stands.
        if (position == (vertical ? lastVerticalScroll : lastHorizontalScroll))
            return false;
    }
    const double range = static_cast<double>(data.maximum) - data.minimum;
    // Turns the position into a fraction of the travel: 9600 plus a line step of 640 in 0 to 24000
    // gives t of about 0.427. Steps past either end are clamped, and a bar without travel gives 0.
    t = range > 0.0 ? (position - data.minimum) / range : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return true;
}

void ModelView::ScrollFinished(const ZafEventStruct&)
{
    // The kit sends one event a scroll, so each ends its scrolling.
    if (document) {
        // The document's hook, which does nothing for a model.
        return;
    }
    Redraw();
}

int ModelView::VerticalScrolled(const ZafEventStruct& event)
{
    double t = 0.0;
    if (!ScrolledTo(event, true, t))
        return 0;
    const Box3d& a = Model().homeBox;
    const double ah = a.ymax - a.ymin;
    const double sh = visibleBox.ymax - visibleBox.ymin;
    const double h = viewBox.ymax - viewBox.ymin;
    // t places the visible box and the view box is centred in it. With homeBox from 0 to 100, sh =
    // 40, h = 30 and t = 0.5, ymax is 100 - (30 + 5) = 65 and ymin 35, the middle of a visible 30
    // to 70.
    viewBox.ymax = a.ymax - (t * (ah - sh) + (sh - h) / 2.0);
    viewBox.ymin = viewBox.ymax - h;
    ScrollFinished(event);
    return 0;
}

int ModelView::HorizontalScrolled(const ZafEventStruct& event)
{
    double t = 0.0;
    if (!ScrolledTo(event, false, t))
        return 0;
    const Box3d& a = Model().homeBox;
    const double aw = a.xmax - a.xmin;
    const double sw = visibleBox.xmax - visibleBox.xmin;
    const double w = viewBox.xmax - viewBox.xmin;
    // The same placing as in VerticalScrolled, but from the left edge, because x and the bar grow
    // the same way.
    viewBox.xmin = a.xmin + t * (aw - sw) + (sw - w) / 2.0;
    viewBox.xmax = viewBox.xmin + w;
    ScrollFinished(event);
    return 0;
}

void ModelView::ReportWriteProgress(int percent, bool start)
{
    if (!showProgress)
        return;
    // Without a document the progress goes through the reader, so modelReader must be set whenever
    // showProgress is on.
    if (document)
        document->ShowWriteStatus(percent, start ? 1 : 0);
    else
        modelReader->ReportPercent(percent, start);
}

void ModelView::EndWriteProgress()
{
    if (!showProgress)
        return;
    if (document)
        document->ShowWriteStatus("", 1);
    else
        modelReader->ReportProgress("", true);
}
