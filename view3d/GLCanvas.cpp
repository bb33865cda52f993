/*
 * Paints a 3D view through OpenGL and keeps the finished frame in a bitmap, so that uncovering
 * part of the window costs only a copy. On a new native window Event drops the old DC, context and
 * palette and calls SetUp, which makes them anew for Draw. A null context is the shared sign that
 * OpenGL is not available and sends Draw the buffered canvas's way. fullRedraw asks for a new
 * rendering and is cleared at the end of Draw, which makes the context current just for the
 * rendering.
 */
#include "view3d/GLCanvas.h"

#include "platform/ZafColors.h"
#include "platform/ZafDialogWindow.h"
#include "shell/ScrolledView.h"

#include <GL/gl.h>

#include <climits>

namespace {

PIXELFORMATDESCRIPTOR CanvasDescriptor()
{
    PIXELFORMATDESCRIPTOR format;
    format.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cDepthBits = 32;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// Spreads a channel's values evenly over 0 to 255, rounded: 3 of 7 gives 255 * 3 / 7 = 109. Widths
// other than 1 to 3 bits give 0.
uint8_t Ramp(int bits, unsigned value)
{
    static constexpr uint8_t ONE[] = {0, 255};
    static constexpr uint8_t TWO[] = {0, 85, 170, 255};
    static constexpr uint8_t THREE[] = {0, 36, 73, 109, 146, 182, 219, 255};
    switch (bits) {
    case 1:
        return ONE[value & 1];
    case 2:
        return TWO[value & 3];
    case 3:
        return THREE[value & 7];
    default:
        return 0;
    }
}

struct SystemColour {
    int index;
    uint8_t red, green, blue;
};

constexpr SystemColour SYSTEM_COLOURS[] = {
    {3, 128, 0, 0},      {24, 0, 128, 0},      {27, 128, 128, 0},    {64, 0, 0, 128},
    {67, 128, 0, 128},   {88, 0, 128, 128},    {173, 192, 192, 192}, {181, 192, 220, 192},
    {236, 166, 202, 240}, {247, 255, 251, 240}, {164, 160, 160, 164}, {91, 128, 128, 128},
};

}  // namespace

LogPalette OpenGlPalette(const PIXELFORMATDESCRIPTOR& format)
{
    LogPalette palette;
    palette.palVersion = 0x300;
    // Palettes exist for the small indexed formats only; a true-colour
    // format never asks for one.
    if (!(format.dwFlags & PFD_NEED_PALETTE) || format.cColorBits == 0 || format.cColorBits > 16)
        return palette;
    const unsigned count = 1u << format.cColorBits;
    palette.entries.resize(count);
    // Cuts one channel out of the index. In the 3-3-2 layout index 157 holds red 5, green 3 and
    // blue 2, which become 182, 109 and 170. The limits on bits and shift keep both shifts within
    // 32 bits.
    auto channel = [](unsigned i, int bits, int shift) {
        const unsigned mask = bits > 0 && bits < 32 ? (1u << bits) - 1 : 0;
        return Ramp(bits, (i >> (shift & 31)) & mask);
    };
    for (unsigned i = 0; i < count; ++i) {
        PALETTEENTRY& entry = palette.entries[i];
        entry.peRed = channel(i, format.cRedBits, format.cRedShift);
        entry.peGreen = channel(i, format.cGreenBits, format.cGreenShift);
        entry.peBlue = channel(i, format.cBlueBits, format.cBlueShift);
        entry.peFlags = 0;
    }
    // Runs after the ramps, since it overwrites their entries: entry 3 goes from red 109 to red
    // 128. Eight colour bits mean 256 entries, so the indices up to 247 fit.
    if (format.cColorBits == 8 && format.cRedBits == 3 && format.cRedShift == 0 && format.cGreenBits == 3 &&
        format.cGreenShift == 3 && format.cBlueBits == 2 && format.cBlueShift == 6)
        for (const SystemColour& colour : SYSTEM_COLOURS)
            palette.entries[static_cast<std::size_t>(colour.index)] = {colour.red, colour.green, colour.blue, 0};
    return palette;
}

GLCanvas::GLCanvas() : descriptor(CanvasDescriptor()) {}

GLCanvas::~GLCanvas()
{
    if (windowDC)
        ReleaseDC(this, windowDC);
    if (context)
        wglDeleteContext(context);
    if (palette)
        DeleteObject(palette);
}

bool GLCanvas::SetUp(PIXELFORMATDESCRIPTOR& format)
{
    format.cColorBits = static_cast<uint8_t>(GetDeviceCaps(windowDC, BITSPIXEL));
    int chosen = ChoosePixelFormat(windowDC, &format);
    if (chosen == 0) {
        chosen = 1;
        DescribePixelFormat(windowDC, 1, sizeof(format), &format);
    }
    if (SetPixelFormat(windowDC, chosen, &format))
        context = wglCreateContext(windowDC);
    // A refused pixel format and a failed context both end here, which relies on context being
    // null on entry. windowDC is nulled so that the destructor and the next native window do not
    // release it again.
    if (!context) {
        ZafMessageWindow message("Error", "Can't use OpenGL!", ZAF_MESSAGE_OK, ZAF_DIALOG_OK);
        message.RunModal();
        ReleaseDC(this, windowDC);
        windowDC = nullptr;
        return false;
    }
    PIXELFORMATDESCRIPTOR described;
    DescribePixelFormat(windowDC, chosen, sizeof(described), &described);
    const LogPalette entries = OpenGlPalette(described);
    if (!entries.entries.empty()) {
        palette = CreatePalette(entries);
        if (palette) {
            SelectPalette(windowDC, palette, false);
            RealizePalette(windowDC);
        }
    }
    return true;
}

int GLCanvas::Event(const ZafEventStruct& event)
{
    const int ccode = ZafLogicalCode(event);
    int result = ccode;
    if (ccode == ZAF_S_CREATE) {
        result = ZafWindowObject::Event(event);
        if (owner)
            owner->UpdateScrollBars();
        fullRedraw = true;
        if (context)
            Redisplay();
        else {
            ZafEventStruct redraw;
            redraw.type = ZAF_S_REDISPLAY;
            Draw(redraw);
        }
    } else if (ccode == ZAF_S_NATIVE_WINDOW) {
        result = ZafWindowObject::Event(event);
        if (windowDC)
            ReleaseDC(this, windowDC);
        windowDC = nullptr;
        if (context)
            wglDeleteContext(context);
        // Cleared at once because SetUp may fail, and a stale context would pass its test and
        // Draw's.
        context = nullptr;
        if (palette)
            DeleteObject(palette);
        palette = nullptr;
        windowDC = GetDC(this);
        SetUp(descriptor);
    } else if (event.type == ZAF_E_NATIVE && event.native.message == WM_QUERYNEWPALETTE) {
        result = ZafWindowObject::Event(event);
        // The system palette may have changed while another window was active, so the colours are
        // realized again and the whole picture rendered anew.
        if (context && palette) {
            SelectPalette(windowDC, palette, false);
            RealizePalette(windowDC);
            fullRedraw = true;
            Redisplay();
        } else if (!context && memoryDC) {
            SelectPalette(memoryDC, GetDisplayPalette(), false);
            RealizePalette(memoryDC);
            fullRedraw = true;
            ZafEventStruct redraw;
            redraw.type = ZAF_S_REDISPLAY;
            Draw(redraw);
        }
    } else {
        result = BufferedCanvas::Event(event);
    }
    return result;
}

void GLCanvas::DrawBackground(const ZafRegion& area, const ZafRegion& clip)
{
    if (!context)
        return;
    const ZafRgb colour = ZafColor(colorIndex);
    // OpenGL counts rows from the bottom: with area.bottom 99 and clip.bottom 29 the viewport
    // starts at row 70.
    glViewport(clip.left, area.bottom - clip.bottom, SideOf(clip.Width()), SideOf(clip.Height()));
    // With both matrices at identity the corners at -1 and 1 fill the viewport exactly. They are
    // not restored, so what is drawn next must load its own.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Left on by an earlier drawing, these could hide the rectangle or change its colour.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor3d(colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
    glBegin(GL_POLYGON);
    glVertex2d(-1.0, -1.0);
    glVertex2d(1.0, -1.0);
    glVertex2d(1.0, 1.0);
    glVertex2d(-1.0, 1.0);
    glEnd();
}

void GLCanvas::Draw(const ZafEventStruct&)
{
    HDC display = BeginDraw();
    const ZafRegion area = CanvasArea();
    const int width = area.right + 1;
    const int height = area.bottom + 1;

    // Without a context the canvas paints as the buffered canvas does, on
    // the screen, with a background that does nothing.
    bool opengl = context != nullptr;
    if (opengl)
        PrepareFrame(display, width, height);
    const ZafRegion clip = fullRedraw ? area : UpdateRegion();
    lastPaint = clip;

    // A partial paint with a kept frame skips rendering; drawn then holds the last paint's answer.
    if (opengl && (fullRedraw || !bitmap)) {
        if (palette) {
            SelectPalette(windowDC, palette, false);
            RealizePalette(windowDC);
        }
        if (!wglMakeCurrent(windowDC, context)) {
            // A context that cannot be made current is given up until the next native window, and
            // this paint goes on without OpenGL.
            wglDeleteContext(context);
            context = nullptr;
            opengl = false;
        }
    }
    deviceContext = display;
    if (opengl && (fullRedraw || !bitmap)) {
        const ZafRgb colour = ZafColor(colorIndex);
        if (fullRedraw) {
            ZafWindowObject* focus = ZafWindowManager::Focus();
            ZafWindowManager::SetFocus(this);
            glDrawBuffer(GL_BACK);
            // Colours exactly as given: no dithering.
            glDisable(GL_DITHER);
            glClearColor(colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            drawn = owner && owner->Draw(area, clip);
            glFlush();
            SwapBuffers(windowDC);
            // Taken after the swap, when the window shows the new frame; the back buffer's content
            // is then undefined.
            if (bitmap)
                BitBlt(memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
            ZafWindowManager::SetFocus(focus);
            wglMakeCurrent(nullptr, nullptr);
        } else {
            // With no kept frame, a partial paint goes straight to the visible buffer, as a swap
            // would replace the whole window with an undefined back buffer.
            glDrawBuffer(GL_FRONT);
            DrawBackground(area, clip);
            drawn = owner && owner->Draw(area, clip);
            glFlush();
            wglMakeCurrent(nullptr, nullptr);
        }
    } else if (!opengl) {
        // Without OpenGL the kit paints the background, so the canvas shows
        // its colour and the overlay rather than whatever was there.
        BufferedCanvas::DrawBackground(area, clip);
        drawn = owner && owner->Draw(area, clip);
    }
    if (bitmap && !fullRedraw)
        BitBlt(display, clip.left, clip.top, SideOf(clip.Width()), SideOf(clip.Height()), memoryDC, clip.left,
               clip.top, SRCCOPY);

    // GDI leaves out a region's right and bottom edges, hence the + 1. SelectClipRgn works on a
    // copy, so the region can be deleted at once.
    HRGN region = CreateRectRgn(clip.left, clip.top, clip.right + 1, clip.bottom + 1);
    SelectClipRgn(display, region);
    DeleteObject(region);
    if (!drawn) {
        // Text is recorded, not drawn, by the headless kit: no colour to set.
        GdiRect textRect{5, 5, width, height};
        DrawTextA(display, SharedViewText().c_str(), -1, &textRect, 0);
    }
    // The overlay is drawn after the frame was kept and so is not part of it; each paint adds it
    // again.
    if (owner)
        owner->DrawOverlay(area);
    // The display context goes away with the paint; renderings between
    // paints draw into the kept frame.
    deviceContext = memoryDC;
    EndDraw();
    fullRedraw = false;
}
