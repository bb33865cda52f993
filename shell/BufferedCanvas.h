#pragma once

#include "platform/DeviceContext.h"
#include "platform/ZafColors.h"
#include "platform/ZafWindow.h"

#include <string>

class ScrolledView;

// A view's drawing canvas. It paints through an off-screen bitmap kept
// between paints: the owner view draws into it only on a full redraw (after
// MarkDirty, Redraw, a growth of the canvas or a palette change); every
// paint copies the bitmap to the screen and lets the owner draw its overlay
// on the screen only. When no memory context or bitmap can be made, the
// canvas paints directly on the screen, through the owner's Draw each time.
// Mouse events go to the owner between a press and its release.
class BufferedCanvas : public ZafWindowObject {
public:
    BufferedCanvas();
    // Deletes the memory context and the bitmap.
    ~BufferedCanvas() override;

    int Event(const ZafEventStruct& event) override;
    void Draw(const ZafEventStruct& event) override;

    // Fills the rectangle, right and bottom edges included, with the display
    // colour of the canvas's colour index.
    void DrawBackground(const ZafRegion& canvasArea, const ZafRegion& paintRect);
    // The canvas's own area, (0, 0) to its width and height less one.
    ZafRegion CanvasArea() const;

    ScrolledView* owner = nullptr;  // the parent view
    bool captured = false;          // a press on the canvas captured the mouse
    bool fullRedraw = true;
    int colorIndex = ZAF_CLR_DARKGRAY;  // kit colour index of the background
    HDC memoryDC = nullptr;
    HBITMAP bitmap = nullptr;
    int bitmapWidth = 0;   // the size the bitmap was made with
    int bitmapHeight = 0;
    ZafRegion lastPaint;   // the rectangle of the last (or current) paint
    // Where the owner draws: the memory context during a paint when there is
    // one, the screen during the overlay, a printer's context while printing.
    HDC deviceContext = nullptr;

protected:
    // Makes the memory context and a bitmap of the size, or a larger bitmap
    // for a canvas that grew; a new bitmap sets fullRedraw. Without memory
    // both stay null and the paint goes to the screen.
    void PrepareFrame(HDC display, int width, int height);
    // Drops the memory context and the bitmap (after a failure to make them).
    void ReleaseBuffer();
};

// A width or height as an int: 0 when it is not above 0 or passes INT_MAX.
int SideOf(long long extent);

// The text the text views start from (room for 532 bytes, empty at first),
// which a canvas shows when its owner drew nothing.
std::string& SharedViewText();
