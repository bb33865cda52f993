/*
 * Draws OpenGL into off-screen EGL buffers and copies their pixels into a window's screen image.
 * The first context asked for opens the display. wglMakeCurrent then binds a context to a buffer
 * of the window's size, and SwapBuffers, or a release after drawing in front, reads that buffer
 * back. The EGL state and the current context are process-wide, and the release, delete and swap
 * calls check against the latter. A DC needs a window and a pixel format before a context can be
 * made from it.
 */
#include "platform/Wgl.h"

#include "platform/GlLibrary.h"
#include "platform/ZafWindow.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

// An EGL context with the buffer it draws into. The buffer is made by the first wglMakeCurrent,
// not at creation; width and height are the buffer's, and 0 while there is none.
struct GlRenderingContext {
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface buffer = EGL_NO_SURFACE;
    int width = 0;
    int height = 0;
    HDC dc = nullptr;  // the DC it was last made current on
};

namespace {

bool failCreation = false;

// The display, its one configuration and a context that is never current,
// which every context shares its lists and textures with.
struct EglState {
    // Set by the first attempt, so a failed opening is not tried again.
    bool tried = false;
    bool ready = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext shareRoot = EGL_NO_CONTEXT;
};

EglState& Egl()
{
    static EglState state;
    return state;
}

HGLRC& Current()
{
    static HGLRC current = nullptr;
    return current;
}

// Goes through the EGL steps once and answers later calls from ready. That is set only at the very
// end, so a return at any step before it is remembered as a failure. A failed library load comes
// before tried is set and is not remembered here.
bool OpenDisplay()
{
    // Without the libraries the run goes on as on a machine without a display.
    if (!GlLibraryLoad())
        return false;
    EglState& egl = Egl();
    if (egl.tried)
        return egl.ready;
    egl.tried = true;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return false;
    egl.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl.display == EGL_NO_DISPLAY)
        return false;
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(egl.display, &major, &minor))
        return false;
    if (!eglBindAPI(EGL_OPENGL_API))
        return false;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                 EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 32, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_NONE};
    // The sizes are minimums, and deeper formats sort first: take one of
    // exactly 8 bits a channel, so colours read back as they were given.
    EGLint count = 0;
    // With no array, this call only counts the matches; the next one fills the array and sets
    // count to the number written.
    if (!eglChooseConfig(egl.display, attributes, nullptr, 0, &count) || count < 1)
        return false;
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    if (!eglChooseConfig(egl.display, attributes, configs.data(), count, &count))
        return false;
    // Stops at the first match: a format with 10 bits a channel is passed over even when it sorts
    // first.
    for (EGLint i = 0; i < count && !egl.config; ++i) {
        EGLint red = 0, green = 0, blue = 0;
        eglGetConfigAttrib(egl.display, configs[static_cast<std::size_t>(i)], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(egl.display, configs[static_cast<std::size_t>(i)], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(egl.display, configs[static_cast<std::size_t>(i)], EGL_BLUE_SIZE, &blue);
        if (red == 8 && green == 8 && blue == 8)
            egl.config = configs[static_cast<std::size_t>(i)];
    }
    if (!egl.config)
        return false;
    // Never destroyed, so shared lists and textures outlive the deletion of any context made by
    // wglCreateContext.
    egl.shareRoot = eglCreateContext(egl.display, egl.config, EGL_NO_CONTEXT, nullptr);
    if (egl.shareRoot == EGL_NO_CONTEXT)
        return false;
    egl.ready = true;
    return true;
}

bool WindowSize(HDC dc, int& width, int& height)
{
    if (!dc || !dc->window)
        return false;
    const long long w = dc->window->Region().Width();
    const long long h = dc->window->Region().Height();
    // An extent above INT_MAX is checked as 0, since narrowing it could yield a different,
    // plausible size.
    if (!DrawingSurface::SizeAllowed(w > INT_MAX ? 0 : static_cast<int>(w), h > INT_MAX ? 0 : static_cast<int>(h)))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The bound buffer's pixels, read from the buffer OpenGL draws into, into
// the window's screen image with the rows turned top down.
void ReadBack(HGLRC context)
{
    if (!context || !context->dc || !context->dc->window)
        return;
    DrawingSurface* screen = context->dc->window->ScreenImage();
    // The loops below index both images by the buffer's size, so the two must agree. After a
    // resize nothing is copied until they match again.
    if (!screen || screen->Width() != context->width || screen->Height() != context->height)
        return;
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glReadBuffer(static_cast<GLenum>(drawBuffer));
    // RGBA reads straight from the buffer's own layout; the alpha is dropped.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Four bytes a pixel keep each row a multiple of the pack alignment, so no padding comes
    // between rows: 101 pixels take 404 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(context->width) * 4;
    std::vector<uint8_t> pixels(rowBytes * static_cast<std::size_t>(context->height));
    glReadPixels(0, 0, context->width, context->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < context->height; ++y) {
        // OpenGL's first row is the bottom one: with a height of 3, screen row 0 takes buffer row
        // 2.
        const uint8_t* from = pixels.data() + rowBytes * static_cast<std::size_t>(context->height - 1 - y);
        uint8_t* to = screen->Row(y);
        for (int x = 0; x < context->width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

// Queries and reads the buffer before unbinding, because the gl calls need the context still
// current. Only drawing in front is copied; a picture in the back buffer that was not swapped does
// not reach the screen image.
void Release()
{
    HGLRC current = Current();
    if (!current)
        return;
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    if (drawBuffer == GL_FRONT) {
        glFinish();
        ReadBack(current);
    }
    eglMakeCurrent(Egl().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    Current() = nullptr;
}

}  // namespace

HDC GetDC(ZafWindowObject* window)
{
    if (!window)
        return nullptr;
    HDC dc = CreateDisplayDC(window->ScreenImage());
    // The window marks a DC as one from GetDC; ReleaseDC refuses a DC without it.
    if (dc)
        dc->window = window;
    return dc;
}

int ReleaseDC(ZafWindowObject*, HDC dc)
{
    if (!dc || !dc->window)
        return 0;
    HGLRC current = Current();
    // Must come before the DC is given back, as the release may read back through the DC to its
    // window.
    if (current && current->dc == dc)
        Release();
    ReleaseDisplayDC(dc);
    return 1;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    if (!dc || !descriptor || descriptor->iPixelType != PFD_TYPE_RGBA)
        return 0;
    return 1;
}

int DescribePixelFormat(HDC dc, int format, unsigned bytes, PIXELFORMATDESCRIPTOR* descriptor)
{
    if (!dc || format != 1 || !descriptor || bytes < sizeof(PIXELFORMATDESCRIPTOR))
        return 0;
    *descriptor = PIXELFORMATDESCRIPTOR{};
    descriptor->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor->nVersion = 1;
    descriptor->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    descriptor->iPixelType = PFD_TYPE_RGBA;
    descriptor->cColorBits = 24;
    descriptor->cRedBits = 8;
    // The shifts put red in the lowest byte: 0x010203 is blue 1, green 2, red 3.
    descriptor->cRedShift = 0;
    descriptor->cGreenBits = 8;
    descriptor->cGreenShift = 8;
    descriptor->cBlueBits = 8;
    descriptor->cBlueShift = 16;
    descriptor->cDepthBits = 32;
    descriptor->iLayerType = PFD_MAIN_PLANE;
    return 1;
}

bool SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    if (!dc || format != 1)
        return false;
    dc->pixelFormat = format;
    return true;
}

HGLRC wglCreateContext(HDC dc)
{
    // OpenDisplay stands last, so a DC that is refused, or a failure set by a test, loads no
    // library and opens no display.
    if (failCreation || !dc || !dc->window || dc->pixelFormat != 1 || !OpenDisplay())
        return nullptr;
    const EglState& egl = Egl();
    EGLContext context = eglCreateContext(egl.display, egl.config, egl.shareRoot, nullptr);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    // Does not throw, so the EGL context just made can be destroyed when memory runs out.
    HGLRC made = new (std::nothrow) GlRenderingContext;
    if (!made) {
        eglDestroyContext(egl.display, context);
        return nullptr;
    }
    made->context = context;
    return made;
}

bool wglMakeCurrent(HDC dc, HGLRC context)
{
    if (!dc && !context) {
        Release();
        return true;
    }
    int width = 0;
    int height = 0;
    // One null without the other fails here and leaves the current context as it was.
    if (!dc || !context || !WindowSize(dc, width, height))
        return false;
    // The outgoing context is released while still bound, so what it drew in front reaches its own
    // window.
    if (Current() && Current() != context)
        Release();
    const EglState& egl = Egl();
    if (context->buffer == EGL_NO_SURFACE || context->width != width || context->height != height) {
        // A buffer about to be replaced is unbound first. If the new one cannot be made, the
        // context is left without a buffer and the next call tries again.
        if (Current() == context)
            Release();
        if (context->buffer != EGL_NO_SURFACE)
            eglDestroySurface(egl.display, context->buffer);
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        context->buffer = eglCreatePbufferSurface(egl.display, egl.config, attributes);
        context->width = context->buffer == EGL_NO_SURFACE ? 0 : width;
        context->height = context->buffer == EGL_NO_SURFACE ? 0 : height;
        if (context->buffer == EGL_NO_SURFACE)
            return false;
    }
    if (!eglMakeCurrent(egl.display, context->buffer, context->buffer, context->context))
        return false;
    context->dc = dc;
    Current() = context;
    return true;
}

bool wglDeleteContext(HGLRC context)
{
    if (!context)
        return false;
    // Releasing first copies any front drawing and clears Current(), which would otherwise point
    // to a deleted context.
    if (Current() == context)
        Release();
    const EglState& egl = Egl();
    if (context->buffer != EGL_NO_SURFACE)
        eglDestroySurface(egl.display, context->buffer);
    eglDestroyContext(egl.display, context->context);
    delete context;
    return true;
}

HGLRC wglGetCurrentContext()
{
    return Current();
}

bool SwapBuffers(HDC dc)
{
    HGLRC current = Current();
    if (!dc || !current || current->dc != dc)
        return false;
    // Waits for the drawing to finish before it is read. No buffers are exchanged: the copy leaves
    // the drawn picture where it is.
    glFinish();
    ReadBack(current);
    return true;
}

// Affects later creations only; contexts already made go on working.
void WglFailContextCreation(bool fail)
{
    failCreation = fail;
}

bool WglDisplayOpened()
{
    return Egl().display != EGL_NO_DISPLAY;
}
