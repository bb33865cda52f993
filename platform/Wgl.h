#pragma once

// The window-system side of OpenGL in the terms the 3D view was written
// against: a window's device context, its pixel format, rendering contexts
// and the buffer swap. Behind it stands Mesa's surfaceless EGL: a context
// draws into an off-screen buffer the size of its window, and a swap (or a
// release after drawing to the front buffer) copies that buffer into the
// window's screen image. Nothing here loads the libraries or opens a display
// until the first context is asked for.

#include "platform/DeviceContext.h"

#include <cstdint>

class ZafWindowObject;

struct PIXELFORMATDESCRIPTOR {
    uint16_t nSize = 0;
    uint16_t nVersion = 0;
    uint32_t dwFlags = 0;
    uint8_t iPixelType = 0;
    uint8_t cColorBits = 0;
    uint8_t cRedBits = 0;
    uint8_t cRedShift = 0;
    uint8_t cGreenBits = 0;
    uint8_t cGreenShift = 0;
    uint8_t cBlueBits = 0;
    uint8_t cBlueShift = 0;
    uint8_t cAlphaBits = 0;
    uint8_t cAlphaShift = 0;
    uint8_t cAccumBits = 0;
    uint8_t cAccumRedBits = 0;
    uint8_t cAccumGreenBits = 0;
    uint8_t cAccumBlueBits = 0;
    uint8_t cAccumAlphaBits = 0;
    uint8_t cDepthBits = 0;
    uint8_t cStencilBits = 0;
    uint8_t cAuxBuffers = 0;
    uint8_t iLayerType = 0;
    uint8_t bReserved = 0;
    uint32_t dwLayerMask = 0;
    uint32_t dwVisibleMask = 0;
    uint32_t dwDamageMask = 0;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

constexpr uint32_t PFD_DOUBLEBUFFER = 0x01;
constexpr uint32_t PFD_DRAW_TO_WINDOW = 0x04;
constexpr uint32_t PFD_SUPPORT_OPENGL = 0x20;
constexpr uint32_t PFD_NEED_PALETTE = 0x80;
constexpr uint8_t PFD_TYPE_RGBA = 0;
constexpr uint8_t PFD_MAIN_PLANE = 0;

struct GlRenderingContext;
using HGLRC = GlRenderingContext*;

// A device context on the window's screen image that knows its window; null
// for no window.
HDC GetDC(ZafWindowObject* window);
// Gives back a context from GetDC; 1 when it was one.
int ReleaseDC(ZafWindowObject* window, HDC dc);

// There is one format: RGBA, 24 colour bits, 32 depth bits, double
// buffered, for a window, without a palette. ChoosePixelFormat gives 1 for a
// descriptor of RGBA type and 0 otherwise.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Fills the descriptor of format 1 and returns the number of formats (1);
// 0 for another format or no descriptor.
int DescribePixelFormat(HDC dc, int format, unsigned bytes, PIXELFORMATDESCRIPTOR* descriptor);
// A window's format is set once; false for an unknown format or a second
// different one.
bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);

// A context for the window of a DC with a pixel format, sharing display
// lists and textures with every other; null when OpenGL cannot be had.
HGLRC wglCreateContext(HDC dc);
// Makes the context current on the DC's window, with a drawing buffer of
// the window's size (made anew when that changed); (null, null) releases the
// current context, copying a buffer drawn in front into the screen image.
bool wglMakeCurrent(HDC dc, HGLRC context);
bool wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
// Copies the drawn picture into the DC's window screen image, rows turned
// top down; false when the DC's window has no current context.
bool SwapBuffers(HDC dc);

// Tests: while set, wglCreateContext fails as on a machine without OpenGL.
void WglFailContextCreation(bool fail);
// Whether the EGL display was ever opened in this process.
bool WglDisplayOpened();
