#pragma once

#include "platform/ZafScrollBar.h"
#include "platform/ZafWindow.h"

#include <memory>

class BufferedCanvas;

// The base of the graphic views: a kit window with a drawing canvas, a
// horizontal and a vertical scroll bar and a corner box, laid out so that the
// canvas fills the rest of the view (621 x 461 in a 640 x 480 document), and
// the operations through which a view draws and follows the mouse.
class ScrolledView : public ZafWindow {
public:
    // The canvas is made only when asked; views with a canvas of their own
    // pass false and attach theirs with AttachCanvas.
    explicit ScrolledView(bool withCanvas);
    ~ScrolledView() override;

    // Sets the dirty flag and the canvas's full-redraw flag.
    virtual bool MarkDirty();
    virtual void ClearDirty();
    // Mouse operations, with the event's position in canvas pixels.
    virtual void MouseDown(const ZafEventStruct& event);
    virtual void MouseMove(const ZafEventStruct& event);
    virtual void MouseUp(const ZafEventStruct& event);
    virtual void SetCursor(const ZafEventStruct& event);
    virtual void UpdateScrollBars();
    // The kit's own Draw (an event) stays reachable beside the view's.
    using ZafWindow::Draw;
    // Draws into the canvas's current device context; the base draws nothing.
    virtual bool Draw(const ZafRegion& canvasArea, const ZafRegion& paintRect);
    // Draws on the screen over the copied picture.
    virtual void DrawOverlay(const ZafRegion& canvasArea);

    // Repaints the whole canvas, then updates the scroll bars.
    void Redraw();
    // A wheel turn, while the vertical bar is enabled, becomes a one-line
    // scroll sent through that bar's user callback; everything else takes the
    // kit's window handling.
    int Event(const ZafEventStruct& event) override;

    // Adds the canvas, 1 pixel from both scroll bars, stretching with the view.
    BufferedCanvas* AttachCanvas(std::unique_ptr<BufferedCanvas> canvas);

    bool Dirty() const { return dirty; }

    ZafScrollBar* cornerBox = nullptr;
    ZafScrollBar* horizontalBar = nullptr;
    ZafScrollBar* verticalBar = nullptr;
    BufferedCanvas* canvas = nullptr;

protected:
    bool dirty = false;
};
