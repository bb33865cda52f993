/*
 * Builds the frame of a scrolling view, two bars, a corner box and an optional canvas, and gives
 * derived views empty hooks to override. The constructor adds the corner box first, then the bars
 * that attach to it, then the canvas that attaches to the bars; each attachment needs its target
 * to exist already. Redraw and MarkDirty both flag the canvas for a full redraw, but only Redraw
 * repaints at once. Wheel turns reach the same user callback as the vertical bar's own scrolling,
 * so a view handles both in one place.
 */
#include "shell/ScrolledView.h"

#include "shell/BufferedCanvas.h"

namespace {

// Both bars: 0 to 32000, at 0, a step of 640, nothing showing.
ZafScrollData ViewScrollData()
{
    ZafScrollData data;
    data.current = 0;
    data.minimum = 0;
    data.maximum = 32000;
    data.showing = 0;
    data.delta = 640;
    return data;
}

}  // namespace

ScrolledView::ScrolledView(bool withCanvas) : ZafWindow(0, 0, 0, 0)
{
    SetFillParent(true);
    SetDrawnByKit(true);
    SetBorder(true);
    ZafGeometryManager& geometry = GeometryManager();

    cornerBox = Add(std::make_unique<ZafScrollBar>(0, 0, 16, 16, ZAF_SCROLL_CORNER));
    geometry.Add({cornerBox, ZAF_ATTACH_RIGHT, nullptr, 0, false});
    geometry.Add({cornerBox, ZAF_ATTACH_BOTTOM, nullptr, 0, false});

    horizontalBar = Add(std::make_unique<ZafScrollBar>(0, 0, 100, 16, ZAF_SCROLL_HORIZONTAL, ViewScrollData()));
    geometry.Add({horizontalBar, ZAF_ATTACH_BOTTOM, nullptr, 0, false});
    geometry.Add({horizontalBar, ZAF_ATTACH_RIGHT, cornerBox, 0, true});

    verticalBar = Add(std::make_unique<ZafScrollBar>(0, 0, 16, 100, ZAF_SCROLL_VERTICAL, ViewScrollData()));
    geometry.Add({verticalBar, ZAF_ATTACH_RIGHT, nullptr, 0, false});
    geometry.Add({verticalBar, ZAF_ATTACH_BOTTOM, cornerBox, 0, true});

    for (ZafScrollBar* bar : {horizontalBar, verticalBar}) {
        bar->SetSupportObject(false);
        // Until something enables the vertical bar, Event leaves wheel turns to the kit's window
        // handling.
        bar->SetEnabled(false);
    }
    if (withCanvas)
        AttachCanvas(std::make_unique<BufferedCanvas>());
    UpdateLayout();
}

ScrolledView::~ScrolledView()
{
    ScrolledView::ClearDirty();
}

BufferedCanvas* ScrolledView::AttachCanvas(std::unique_ptr<BufferedCanvas> newCanvas)
{
    // Add takes over the object and hands back a plain pointer, so the view refers to its canvas
    // without owning it through this field.
    canvas = Add(std::move(newCanvas));
    canvas->owner = this;
    ZafGeometryManager& geometry = GeometryManager();
    geometry.Add({canvas, ZAF_ATTACH_BOTTOM, horizontalBar, 1, true});
    geometry.Add({canvas, ZAF_ATTACH_RIGHT, verticalBar, 1, true});
    UpdateLayout();
    return canvas;
}

bool ScrolledView::MarkDirty()
{
    dirty = true;
    if (canvas)
        canvas->fullRedraw = true;
    return true;
}

void ScrolledView::ClearDirty()
{
    dirty = false;
}

void ScrolledView::MouseDown(const ZafEventStruct&) {}

void ScrolledView::MouseMove(const ZafEventStruct&) {}

void ScrolledView::MouseUp(const ZafEventStruct&) {}

void ScrolledView::SetCursor(const ZafEventStruct&) {}

void ScrolledView::UpdateScrollBars() {}

bool ScrolledView::Draw(const ZafRegion&, const ZafRegion&)
{
    return false;
}

void ScrolledView::DrawOverlay(const ZafRegion&) {}

void ScrolledView::Redraw()
{
    if (canvas) {
        canvas->fullRedraw = true;
        canvas->Redisplay();
    }
    UpdateScrollBars();
}

int ScrolledView::Event(const ZafEventStruct& event)
{
    if (event.type == ZAF_E_NATIVE && event.native.message == WM_MOUSEWHEEL && verticalBar->Enabled()) {
        const int delta = ZafWheelDelta(event.native);
        const ZafScrollData& data = verticalBar->ScrollData();
        int code = 0;
        // At the end of the range the code stays 0 and no callback runs, yet the turn still counts
        // as handled. With current and minimum both 0, a turn away from the user (delta above 0)
        // does nothing.
        if (delta < 0 && data.current < data.maximum)
            code = ZAF_SCROLL_LINE_FORWARD;  // towards the user: down
        else if (delta > 0 && data.current > data.minimum)
            code = ZAF_SCROLL_LINE_BACK;
        // A copy: the callback may install another one while it runs.
        const ZafUserCallback callback = verticalBar->UserCallback();
        if (code != 0 && callback) {
            // Built before the callback runs, because data refers to the bar's own scroll data,
            // which the callback may change.
            const ZafEventStruct scroll = ZafScrollEvent(code, data);
            callback(*verticalBar, scroll, scroll.type);
        }
        return event.type;
    }
    return ZafWindow::Event(event);
}
