#pragma once

#include "platform/DeviceContext.h"
#include "platform/Wgl.h"
#include "shell/BufferedCanvas.h"

// The 3D views' canvas: an OpenGL context on its window, made when the
// window's native window comes into being (so only a shown window has one).
// A full paint clears the buffer, lets the owner draw, swaps and keeps the
// frame in the memory bitmap; a partial repaint copies the kept frame. When
// OpenGL cannot be had it says so once and paints background and overlay.
class GLCanvas : public BufferedCanvas {
public:
    GLCanvas();
    // Releases the window's DC, deletes the context and the palette.
    ~GLCanvas() override;

    int Event(const ZafEventStruct& event) override;
    void Draw(const ZafEventStruct& event) override;
    // With a context: fills the clip rectangle with the background colour
    // through OpenGL; without one nothing.
    void DrawBackground(const ZafRegion& area, const ZafRegion& clip);
    // Pixel format, context and palette for windowDC; false (after the
    // message) when OpenGL cannot be set up.
    bool SetUp(PIXELFORMATDESCRIPTOR& format);

    bool drawn = false;  // what the owner's Draw answered at the last paint
    HDC windowDC = nullptr;
    HGLRC context = nullptr;
    HPALETTE palette = nullptr;
    PIXELFORMATDESCRIPTOR descriptor;
};

// The logical palette a pixel format asks for: 2^colour bits entries from
// the channel ramps, with the system colours in the 8-bit 3-3-2 format;
// empty when the format needs no palette (PFD_NEED_PALETTE clear).
LogPalette OpenGlPalette(const PIXELFORMATDESCRIPTOR& format);
