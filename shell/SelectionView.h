#pragma once

#include "model/Geometry.h"
#include "platform/ZafEvents.h"
#include "shell/ScrolledView.h"

// A scrolled view with a selection band over its canvas and eight resize
// handles, all drawn in XOR on the screen, so that drawing them twice erases
// them. The mouse draws a new band, moves it or resizes it by a handle; the
// cursor follows the handle under the mouse.
class SelectionView : public ScrolledView {
public:
    explicit SelectionView(bool withCanvas);

    void MouseDown(const ZafEventStruct& event) override;
    void MouseMove(const ZafEventStruct& event) override;
    void MouseUp(const ZafEventStruct& event) override;
    void SetCursor(const ZafEventStruct& event) override;
    // The band and its handles, within the canvas's current paint rectangle.
    void DrawOverlay(const ZafRegion& canvasArea) override;
    // Adjusts a mouse position before the band uses it; nothing here.
    virtual void SnapPoint(IntPoint& point);

    // The eight handle squares from the band.
    void ComputeHandles();
    // XOR edges in runs of 10 pixels, alternating between kit colour indices
    // a and b from each edge's start (the first run is 11 pixels long),
    // clipped to the canvas's current paint rectangle.
    void DrawRectangle(const Box2i& rectangle, int lineWidth, int colorA, int colorB);
    // XOR fill of every handle square that meets the paint rectangle.
    void DrawHandles(const Box2i (&squares)[8], int color);
    // Draws (or erases) the band and its handles on the whole canvas.
    void RedrawRectangle();
    // An XOR line of length / 10 + 1 equal dashes of alternating colours,
    // from `to` back to `from`.
    void DrawDashedLine(const IntPoint& from, const IntPoint& to, int lineWidth, int colorA, int colorB);

    // The handle whose square holds the point, testing 7 down to 0; -1 for none.
    int HandleAt(const IntPoint& point) const;
    bool InsideBand(const IntPoint& point) const;

    Box2i handles[8];
    bool dragging = false;
    int grabbedHandle = -1;
    IntPoint lastPoint;
    IntPoint currentPoint;
    bool bandPresent = false;
    // x0, x1, y0, y1 in canvas pixels; ordered after a completed drag.
    Box2i band;
};

// The display colour of a kit colour index.
ColorRef KitColor(int index);
// The mouse position an event carries, in the receiving object's pixels.
IntPoint EventPosition(const ZafEventStruct& event);

// The kit's mouse image of each handle, 0 to 7.
extern const ZafMouseImage selectionHandleImages[8];
