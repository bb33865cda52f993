/*
 * Paints a view through an off-screen bitmap and hands mouse events to the owning view. Events set
 * fullRedraw and ask for a repaint; Draw then has PrepareFrame make or enlarge the bitmap, lets
 * the owner fill it if its content is out of date, copies the painted rectangle to the screen and
 * has the overlay drawn on top. deviceContext ties these steps together: Draw points it first at
 * the bitmap's context and then at the screen, so the owner's drawing lands where the current step
 * needs it.
 */
#include "shell/BufferedCanvas.h"

#include "platform/ZafColors.h"
#include "shell/ScrolledView.h"

#include <climits>

int SideOf(long long extent)
{
    return extent > 0 && extent <= INT_MAX ? static_cast<int>(extent) : 0;
}

std::string& SharedViewText()
{
    static std::string text;
    return text;
}

BufferedCanvas::BufferedCanvas() : ZafWindowObject(0, 0, 0, 0)
{
    SetDrawnByKit(true);
}

BufferedCanvas::~BufferedCanvas()
{
    ReleaseBuffer();
}

// GDI does not delete a bitmap that a device context still holds, so the context goes first.
// deviceContext may be the same handle and is cleared before that handle dies. A second call finds
// null handles and deletes nothing.
void BufferedCanvas::ReleaseBuffer()
{
    if (memoryDC && deviceContext == memoryDC)
        deviceContext = nullptr;
    if (memoryDC)
        DeleteDC(memoryDC);
    memoryDC = nullptr;
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = nullptr;
    bitmapWidth = 0;
    bitmapHeight = 0;
}

ZafRegion BufferedCanvas::CanvasArea() const
{
    ZafRegion area;
    area.left = 0;
    area.top = 0;
    // An empty region gives right and bottom of -1; Draw adds the one back and gets a size of 0.
    area.right = SideOf(Region().Width()) - 1;
    area.bottom = SideOf(Region().Height()) - 1;
    return area;
}

int BufferedCanvas::Event(const ZafEventStruct& event)
{
    const int ccode = ZafLogicalCode(event);
    switch (ccode) {
    case ZAF_L_BEGIN_SELECT:
        // Further presses before the release are dropped, which keeps Capture and Release paired.
        // The owner sees captured still false in MouseDown and still true in MouseUp.
        if (!captured) {
            ZafMouse::Capture(this);
            if (owner)
                owner->MouseDown(event);
            captured = true;
        }
        break;
    case ZAF_L_CONTINUE_SELECT:
        if (captured && owner)
            owner->MouseMove(event);
        break;
    case ZAF_L_END_SELECT:
        if (captured) {
            if (owner)
                owner->MouseUp(event);
            captured = false;
            ZafMouse::Release();
        }
        break;
    case ZAF_L_VIEW:
        if (owner)
            owner->SetCursor(event);
        break;
    case ZAF_S_CREATE:
        ZafWindowObject::Event(event);
        fullRedraw = true;
        Redisplay();
        if (owner)
            owner->UpdateScrollBars();
        break;
    default:
        ZafWindowObject::Event(event);
        break;
    }
    if (event.type == ZAF_E_NATIVE && event.native.message == WM_QUERYNEWPALETTE && memoryDC) {
        SelectPalette(memoryDC, GetDisplayPalette(), false);
        RealizePalette(memoryDC);
        // The bitmap was drawn under the former palette, so copying it again would not do: the
        // owner has to redraw it.
        fullRedraw = true;
        Redisplay();
    }
    return ccode;
}

void BufferedCanvas::DrawBackground(const ZafRegion&, const ZafRegion& paintRect)
{
    const ZafRgb color = ZafColor(colorIndex);
    HBRUSH brush = CreateSolidBrush(RGB(color.red, color.green, color.blue));
    // FillRect leaves out the right and bottom edges, while a ZafRegion includes them: right 99
    // becomes 100.
    const GdiRect rect{paintRect.left, paintRect.top, paintRect.right + 1, paintRect.bottom + 1};
    FillRect(deviceContext, &rect, brush);
    DeleteObject(brush);
}

void BufferedCanvas::PrepareFrame(HDC display, int width, int height)
{
    if (!memoryDC) {
        memoryDC = CreateCompatibleDC(display);
        if (memoryDC) {
            SelectPalette(memoryDC, GetDisplayPalette(), false);
            RealizePalette(memoryDC);
            bitmap = CreateCompatibleBitmap(display, width, height);
            if (bitmap) {
                bitmapWidth = width;
                bitmapHeight = height;
                SelectObject(memoryDC, bitmap);
                fullRedraw = true;
            } else {
                ReleaseBuffer();  // this paint goes directly to the screen; the next one tries again
            }
        }
    } else if (bitmap && (bitmapWidth < width || bitmapHeight < height)) {
        // The new bitmap takes the present size in both directions: 800 by 600 on a canvas now 700
        // by 650 becomes 700 by 650. A canvas that only shrinks keeps its bitmap.
        HBITMAP larger = CreateCompatibleBitmap(display, width, height);
        if (larger) {
            // Selecting the larger bitmap releases the old one from the context, so that it can be
            // deleted.
            SelectObject(memoryDC, larger);
            DeleteObject(bitmap);
            bitmap = larger;
            bitmapWidth = width;
            bitmapHeight = height;
            fullRedraw = true;
        } else {
            ReleaseBuffer();
        }
    }
}

void BufferedCanvas::Draw(const ZafEventStruct&)
{
    HDC display = BeginDraw();
    const ZafRegion area = CanvasArea();
    const ZafRegion paint = fullRedraw ? area : UpdateRegion();
    const int width = area.right + 1;
    const int height = area.bottom + 1;

    PrepareFrame(display, width, height);
    // A new bitmap holds nothing yet: the whole canvas is painted, whatever the event asked.
    const ZafRegion painted = fullRedraw ? area : paint;
    lastPaint = painted;

    deviceContext = memoryDC ? memoryDC : display;
    if (fullRedraw || !bitmap) {
        DrawBackground(area, painted);
        if (owner)
            owner->Draw(area, painted);
    }
    if (bitmap)
        BitBlt(display, painted.left, painted.top, SideOf(painted.Width()), SideOf(painted.Height()), memoryDC,
               painted.left, painted.top, SRCCOPY);

    // Keeps the overlay inside the rectangle just painted. SelectClipRgn works on a copy, so the
    // region can be deleted at once.
    HRGN clip = CreateRectRgn(painted.left, painted.top, painted.right + 1, painted.bottom + 1);
    SelectClipRgn(display, clip);
    DeleteObject(clip);
    deviceContext = display;
    if (owner)
        owner->DrawOverlay(area);

    deviceContext = memoryDC;
    EndDraw();
    // Cleared last, because PrepareFrame may have set it during this very paint.
    fullRedraw = false;
}
