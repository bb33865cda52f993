// The OpenGL window layer on EGL: the one pixel format, contexts that share
// their objects, buffers the size of the window, and the read-back into the
// window's screen image.
#include "platform/Wgl.h"
#include "platform/ZafWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

// A window object with a DC that has the one pixel format.
struct GlWindow {
    // Reading window in the initialiser of dc works because members are built in declaration
    // order, window first. The context tests rely on this DC already having its format.
    explicit GlWindow(int width, int height) : window(0, 0, width, height), dc(GetDC(&window))
    {
        PIXELFORMATDESCRIPTOR format;
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cDepthBits = 32;
        // The index that ChoosePixelFormat returns goes straight to SetPixelFormat.
        // wglCreateContext gives null on a DC that never had this step, as the last test shows.
        SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format);
    }
    ~GlWindow() { ReleaseDC(&window, dc); }

    ZafWindowObject window;
    HDC dc;
};

// Clears the lower half of the bound buffer to the colour, the rest black.
void PaintLowerHalf(int width, int height, float red, float green, float blue)
{
    // glClear obeys the scissor box, so the test is off for the black clear of the whole buffer
    // and on for the coloured one. The box starts at GL's bottom left corner, and height / 2
    // rounds down: a height of 7 colours three rows, which are screen rows 4 to 6.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height / 2);
    glClearColor(red, green, blue, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

TEST(Wgl, OneTrueColourFormatWithoutPalette)
{
    GlWindow shown(4, 4);
    PIXELFORMATDESCRIPTOR format;
    format.iPixelType = PFD_TYPE_RGBA;
    EXPECT_EQ(ChoosePixelFormat(shown.dc, &format), 1);
    format.iPixelType = 1;  // colour index
    EXPECT_EQ(ChoosePixelFormat(shown.dc, &format), 0);
    EXPECT_EQ(DescribePixelFormat(shown.dc, 1, sizeof format, &format), 1);
    EXPECT_EQ(format.nSize, 40);
    // 0x25 is PFD_SUPPORT_OPENGL 0x20, PFD_DRAW_TO_WINDOW 4 and PFD_DOUBLEBUFFER 1, the same three
    // flags that GlWindow asks for.
    EXPECT_EQ(format.dwFlags, 0x25u);
    EXPECT_EQ(format.cColorBits, 24);
    EXPECT_EQ(format.cDepthBits, 32);
    EXPECT_EQ(format.dwFlags & PFD_NEED_PALETTE, 0u);
    // Formats count from 1, so index 2 is already past the last one and both calls refuse it.
    EXPECT_EQ(DescribePixelFormat(shown.dc, 2, sizeof format, &format), 0);
    EXPECT_FALSE(SetPixelFormat(shown.dc, 2, &format));
    EXPECT_EQ(GetDeviceCaps(shown.dc, BITSPIXEL), 24);
}

TEST(Wgl, SwapReadsThePictureIntoTheScreenTopDown)
{
    GlWindow shown(8, 6);
    HGLRC context = wglCreateContext(shown.dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(shown.dc, context));
    EXPECT_EQ(wglGetCurrentContext(), context);
    PaintLowerHalf(8, 6, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(SwapBuffers(shown.dc));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const DrawingSurface* screen = shown.window.Screen();
    ASSERT_NE(screen, nullptr);
    // Of six rows the scissor colours GL rows 0 to 2, which are screen rows 3 to 5. The checks
    // take the last black row and the first red one, so a flipped or shifted read-back shows up.
    EXPECT_EQ(screen->Get(0, 0), 0u);
    EXPECT_EQ(screen->Get(7, 2), 0u);
    EXPECT_EQ(screen->Get(0, 3), 0xFF0000u) << "GL's bottom rows are the screen's last";
    EXPECT_EQ(screen->Get(7, 5), 0xFF0000u);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(SwapBuffers(shown.dc)) << "nothing current";
    EXPECT_TRUE(wglDeleteContext(context));
}

TEST(Wgl, FrontBufferDrawingIsReadBackOnRelease)
{
    GlWindow shown(5, 4);
    HGLRC context = wglCreateContext(shown.dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(shown.dc, context));
    // Nothing swaps buffers in this test. The picture goes to the front buffer, and releasing the
    // context has to bring it to the window's screen image.
    glDrawBuffer(GL_FRONT);
    PaintLowerHalf(5, 4, 0.0f, 0.0f, 1.0f);
    glFlush();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_EQ(shown.window.Screen()->Get(2, 3), 0x0000FFu);
    EXPECT_EQ(shown.window.Screen()->Get(2, 0), 0u);
    wglDeleteContext(context);
}

TEST(Wgl, BufferFollowsTheWindowSizeAndObjectsAreShared)
{
    GlWindow first(6, 6);
    GlWindow second(3, 3);
    HGLRC a = wglCreateContext(first.dc);
    HGLRC b = wglCreateContext(second.dc);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(wglMakeCurrent(first.dc, a));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; glIsTexture is true for it only after a first bind.
    // Without this line the check in the second context would fail even with shared objects.
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    ASSERT_TRUE(wglMakeCurrent(second.dc, b));
    EXPECT_TRUE(glIsTexture(texture)) << "textures are shared";
    EXPECT_TRUE(glIsList(list)) << "lists are shared";
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Entry 2 of the viewport is its width. It has to be the 3 of the second window, not the 6 of
    // the first.
    EXPECT_EQ(viewport[2], 3);

    // A window grown since: a new buffer of the new size.
    first.window.SetRegion(ZafRegionOf(0, 0, 10, 7));
    ASSERT_TRUE(wglMakeCurrent(first.dc, a));
    PaintLowerHalf(10, 7, 0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(SwapBuffers(first.dc));
    ASSERT_EQ(first.window.Screen()->Width(), 10);
    // Column 9 of row 6 lies outside the old 6 by 6 buffer, so its colour can only come from one
    // of the new size.
    EXPECT_EQ(first.window.Screen()->Get(9, 6), 0x00FF00u);
    // The shared objects are deleted while a context is still current, since GL calls need one.
    glDeleteTextures(1, &texture);
    glDeleteLists(list, 1);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(a);
    wglDeleteContext(b);
}

TEST(Wgl, ContextsNeedAFormatAndTheHookRefusesThem)
{
    ZafWindowObject window(0, 0, 4, 4);
    HDC dc = GetDC(&window);
    EXPECT_EQ(wglCreateContext(dc), nullptr) << "no pixel format set";
    EXPECT_EQ(wglCreateContext(nullptr), nullptr);
    EXPECT_EQ(GetDC(nullptr), nullptr);
    ReleaseDC(&window, dc);

    GlWindow shown(4, 4);
    // The switch outlasts this one call, so it has to be turned off again or later context
    // creations would be refused too.
    WglFailContextCreation(true);
    EXPECT_EQ(wglCreateContext(shown.dc), nullptr);
    WglFailContextCreation(false);
    HGLRC context = wglCreateContext(shown.dc);
    EXPECT_NE(context, nullptr);
    EXPECT_FALSE(wglMakeCurrent(nullptr, context));
    wglDeleteContext(context);
}
