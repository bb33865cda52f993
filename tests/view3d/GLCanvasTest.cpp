// The OpenGL canvas on a shown window: the context comes with the native
// window, full paints run the owner's drawing once and keep the frame,
// partial repaints copy it back, a larger canvas redraws in full, and
// without OpenGL the canvas still paints its background and overlay.
#include "platform/GlLibrary.h"
#include "platform/ZafColors.h"
#include "platform/ZafEvents.h"
#include "shell/ScrolledView.h"
#include "tools/ShownModel.h"
#include "view3d/GLCanvas.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int FRAME = 19;  // view border, scroll bar and the gap to it

// A view whose drawing fills the output rectangle with one colour through
// OpenGL and counts its paints and overlays.
class CountingView : public ScrolledView {
public:
    // The canvas attached here is a GLCanvas, which is what makes the unchecked cast in Gl()
    // valid.
    CountingView() : ScrolledView(false) { AttachCanvas(std::make_unique<GLCanvas>()); }

    bool Draw(const ZafRegion& area, const ZafRegion&) override
    {
        ++draws;
        // With both matrices at identity the square from -1 to 1 fills the viewport exactly, so a
        // canvas of 40 x 30 must show 1200 pixels of the one colour.
        glViewport(0, 0, static_cast<int>(area.Width()), static_cast<int>(area.Height()));
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3ub(200, 40, 10);
        glBegin(GL_QUADS);
        glVertex2d(-1, -1);
        glVertex2d(1, -1);
        glVertex2d(1, 1);
        glVertex2d(-1, 1);
        glEnd();
        // Read after glEnd, as glGetError may not be called between glBegin and glEnd. A paint
        // adds at most 1, however many errors it raised.
        glErrors += glGetError() != GL_NO_ERROR;
        return answer;
    }
    // Counted apart from draws, because a partial repaint runs the overlay again without the
    // drawing.
    void DrawOverlay(const ZafRegion&) override { ++overlays; }

    GLCanvas* Gl() const { return static_cast<GLCanvas*>(canvas); }

    int draws = 0;
    int overlays = 0;
    int glErrors = 0;
    bool answer = true;
};

// A top-level window holding the view with a canvas of width x height.
struct ShownView {
    // The window is larger than the canvas by FRAME each way: 59 x 49 for a canvas of 40 x 30.
    ShownView(int width, int height) : top(0, 0, width + FRAME, height + FRAME)
    {
        view = top.Add(std::make_unique<CountingView>());
        top.UpdateLayout();
    }
    // Takes the window out of the manager while top still exists; members are destroyed only after
    // this body.
    ~ShownView() { ZafWindowManager::Subtract(&top); }
    void Show() { ZafWindowManager::Add(&top); }
    void Resize(int width, int height) { top.SetRegion(ZafRegionOf(0, 0, width + FRAME, height + FRAME)); }
    const DrawingSurface& Screen() const { return *view->canvas->Screen(); }

    ZafWindow top;
    CountingView* view = nullptr;
};

// How many pixels of the screen have the colour 0xRRGGBB.
long Count(const DrawingSurface& screen, uint32_t colour)
{
    long n = 0;
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            n += screen.Get(x, y) == colour;
    return n;
}

// The colour of glColor3ub(200, 40, 10) as 0xRRGGBB: 200 is C8, 40 is 28, 10 is 0A.
constexpr uint32_t DRAWN = 0xC8280A;

}  // namespace

TEST(GLCanvas, OnlyAShownWindowGetsAContext)
{
    ShownView shown(40, 30);
    EXPECT_EQ(shown.view->Gl()->context, nullptr);
    shown.Show();
    EXPECT_NE(shown.view->Gl()->context, nullptr);
    EXPECT_EQ(shown.view->draws, 1) << "the create notification paints once";
    EXPECT_EQ(shown.view->overlays, 1);
    EXPECT_EQ(shown.view->glErrors, 0);
    ASSERT_EQ(shown.Screen().Width(), 40);
    ASSERT_EQ(shown.Screen().Height(), 30);
    EXPECT_EQ(Count(shown.Screen(), DRAWN), 40 * 30);
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "released after the paint";
}

TEST(GLCanvas, PartialRepaintCopiesTheKeptFrame)
{
    ShownView shown(50, 40);
    shown.Show();
    ASSERT_EQ(shown.view->draws, 1);
    // Something scribbles on the screen; a repaint of that part puts the frame back.
    HDC dc = shown.view->canvas->BeginDraw();
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // Right and bottom are exclusive, so 10 to 20 both ways is 100 pixels, the number taken off
    // below.
    GdiRect rect{10, 10, 20, 20};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    shown.view->canvas->EndDraw();
    ASSERT_EQ(Count(shown.Screen(), DRAWN), 50 * 40 - 100);
    // The region covers the scribble. The kept frame is still good, so the overlay count goes to 2
    // while draws stays at 1.
    shown.view->canvas->Event(ZafRedisplayEvent(ZafRegionOf(5, 5, 20, 20)));
    EXPECT_EQ(shown.view->draws, 1) << "a partial repaint does not draw";
    EXPECT_EQ(shown.view->overlays, 2);
    EXPECT_EQ(Count(shown.Screen(), DRAWN), 50 * 40);

    // Marking the view dirty gives up the kept frame, so the next repaint draws again.
    shown.view->MarkDirty();
    shown.view->canvas->Redisplay();
    EXPECT_EQ(shown.view->draws, 2);
}

TEST(GLCanvas, LargerCanvasGetsANewBufferAndAFullRedraw)
{
    ShownView shown(30, 20);
    shown.Show();
    shown.Resize(70, 45);
    // Asks for a corner only, but the kept frame is 30 x 20 and the canvas now 70 x 45, so it
    // cannot serve the new size. The count of 2 covers resize and repaint together: one full draw
    // between them.
    shown.view->canvas->Event(ZafRedisplayEvent(ZafRegionOf(0, 0, 5, 5)));
    EXPECT_EQ(shown.view->draws, 2) << "the frame bitmap was too small";
    EXPECT_EQ(shown.view->Gl()->bitmapWidth, 70);
    ASSERT_EQ(shown.Screen().Width(), 70);
    EXPECT_EQ(Count(shown.Screen(), DRAWN), 70 * 45);
    EXPECT_EQ(shown.view->glErrors, 0);
}

TEST(GLCanvas, SecondNativeWindowRebuildsTheContext)
{
    ShownView shown(20, 20);
    shown.Show();
    ASSERT_NE(shown.view->Gl()->context, nullptr);
    // The notification is sent by hand a second time. It must leave the canvas with a context, and
    // the count of 2 below allows one draw for it and the repaint together.
    ZafEventStruct native;
    native.type = ZAF_S_NATIVE_WINDOW;
    shown.view->canvas->Event(native);
    EXPECT_NE(shown.view->Gl()->context, nullptr);
    EXPECT_NE(shown.view->Gl()->windowDC, nullptr);
    shown.view->MarkDirty();
    shown.view->canvas->Redisplay();
    EXPECT_EQ(shown.view->draws, 2);
    EXPECT_EQ(Count(shown.Screen(), DRAWN), 20 * 20);
}

TEST(GLCanvas, WithoutOpenGLItSaysSoOnceAndPaintsBackgroundAndOverlay)
{
    ShownView shown(30, 20);
    shown.view->canvas->colorIndex = ZAF_CLR_LIGHTGRAY;
    // Stays on until it is switched off again, so it is reset before the checks, or later tests
    // would get no context either.
    WglFailContextCreation(true);
    // Capture starts before Show, because the message comes with the first attempt; the second
    // paint must add nothing to it.
    testing::internal::CaptureStdout();
    shown.Show();
    shown.view->MarkDirty();
    shown.view->canvas->Redisplay();
    const std::string printed = testing::internal::GetCapturedStdout();
    WglFailContextCreation(false);
    EXPECT_EQ(printed, "Error\nCan't use OpenGL!\n");
    EXPECT_EQ(shown.view->Gl()->context, nullptr);
    EXPECT_EQ(shown.view->Gl()->windowDC, nullptr);
    EXPECT_EQ(shown.view->overlays, 2);
    const ZafRgb grey = ZafColor(ZAF_CLR_LIGHTGRAY);
    EXPECT_EQ(Count(shown.Screen(), (uint32_t{grey.red} << 16) | (uint32_t{grey.green} << 8) | grey.blue), 30 * 20);
}

// A library that is missing, or lacks a call, fails as a machine without
// OpenGL does, and leaves every call harmless; the installed ones then load.
TEST(GLCanvas, WithoutTheLibrariesItSaysSoAsWithoutOpenGL)
{
    // The first two rows name a file that is not there. The third gives a library that loads but
    // lacks gluBuild2DMipmaps, so the reason names the call and not only the file.
    const struct {
        const char* gl;
        const char* egl;
        const char* glu;
        const char* reason;
    } broken[] = {
        {"libOpenGL-missing.so.0", "libEGL.so.1", "libGLU.so.1", "libOpenGL-missing.so.0"},
        {"libOpenGL.so.0", "libEGL-missing.so.1", "libGLU.so.1", "libEGL-missing.so.1"},
        {"libOpenGL.so.0", "libEGL.so.1", "libEGL.so.1", "libEGL.so.1 has no gluBuild2DMipmaps"},
    };
    for (const auto& files : broken) {
        // The files can be chosen only until a load succeeds, so the rows need a process in which
        // no test has loaded OpenGL yet. A failed load leaves the choice open, which the next row
        // relies on.
        if (!GlLibraryUseFiles(files.gl, files.egl, files.glu))
            GTEST_SKIP() << "an earlier test of this process loaded OpenGL";
        ShownView shown(30, 20);
        testing::internal::CaptureStdout();
        shown.Show();
        shown.view->MarkDirty();
        shown.view->canvas->Redisplay();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "Error\nCan't use OpenGL!\n") << files.reason;
        EXPECT_EQ(shown.view->Gl()->context, nullptr) << files.reason;
        EXPECT_EQ(shown.view->overlays, 2) << files.reason;
        EXPECT_FALSE(WglDisplayOpened()) << files.reason;
        EXPECT_NE(GlLibraryError().find(files.reason), std::string::npos) << GlLibraryError();
        // With no library behind them the calls still return: no error, and no such list.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(glIsList(1), GL_FALSE);
    }
    ASSERT_TRUE(GlLibraryUseFiles("libOpenGL.so.0", "libEGL.so.1", "libGLU.so.1"));
    ShownView shown(20, 10);
    shown.Show();
    EXPECT_NE(shown.view->Gl()->context, nullptr) << GlLibraryError();
    EXPECT_EQ(Count(shown.Screen(), DRAWN), 20 * 10);
    EXPECT_FALSE(GlLibraryUseFiles("libOpenGL-missing.so.0", "libEGL.so.1", "libGLU.so.1")) << "loaded once for good";
}

TEST(GLCanvas, TinyAndLargeCanvases)
{
    // At 1 x 1 one pixel is both corners; at 4000 x 3000 the far corner shows that the frame
    // reaches the whole canvas.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{4000, 3000}}) {
        ShownView shown(width, height);
        shown.Show();
        ASSERT_NE(shown.view->Gl()->context, nullptr) << width;
        EXPECT_EQ(shown.view->glErrors, 0);
        EXPECT_EQ(shown.Screen().Width(), width);
        EXPECT_EQ(shown.Screen().Get(width - 1, height - 1), DRAWN);
        EXPECT_EQ(shown.Screen().Get(0, 0), DRAWN);
    }
}

TEST(GLCanvasPalette, TrueColourNeedsNoneAndSmallFormatsGetRamps)
{
    PIXELFORMATDESCRIPTOR format;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.cColorBits = 24;
    EXPECT_TRUE(OpenGlPalette(format).entries.empty()) << "no palette asked for";
    format.cColorBits = 16;
    EXPECT_TRUE(OpenGlPalette(format).entries.empty());

    // The 8-bit 3-3-2 display: 256 ramp entries, twelve system colours.
    format.dwFlags |= PFD_NEED_PALETTE;
    // Index bits 0 to 2 are red, 3 to 5 green, and 6 and 7 blue.
    format.cColorBits = 8;
    format.cRedBits = 3;
    format.cRedShift = 0;
    format.cGreenBits = 3;
    format.cGreenShift = 3;
    format.cBlueBits = 2;
    format.cBlueShift = 6;
    const LogPalette palette = OpenGlPalette(format);
    EXPECT_EQ(palette.palVersion, 0x300);
    ASSERT_EQ(palette.entries.size(), 256u);
    auto rgb = [&](int i) {
        const PALETTEENTRY& e = palette.entries[static_cast<size_t>(i)];
        return std::tuple{int{e.peRed}, int{e.peGreen}, int{e.peBlue}, int{e.peFlags}};
    };
    EXPECT_EQ(rgb(0), std::tuple(0, 0, 0, 0));
    EXPECT_EQ(rgb(255), std::tuple(255, 255, 255, 0));
    // A ramp entry is level * 255 / maximum, rounded: red 1 of 7 gives 36, green 2 of 7 gives 73,
    // blue 2 of 3 gives 170. Blue 1 of 3 would be 85, but a system colour stands at that index.
    EXPECT_EQ(rgb(1), std::tuple(36, 0, 0, 0));
    EXPECT_EQ(rgb(2 << 3), std::tuple(0, 73, 0, 0));
    EXPECT_EQ(rgb(1 << 6), std::tuple(0, 0, 128, 0)) << "system colour 64";
    EXPECT_EQ(rgb(2 << 6), std::tuple(0, 0, 170, 0));
    // Index, then red, green, blue. These replace the ramp: index 3 would be red 109 (3 * 255 / 7)
    // and is 128.
    const std::tuple<int, int, int, int> system[] = {
        {3, 128, 0, 0},     {24, 0, 128, 0},     {27, 128, 128, 0},    {64, 0, 0, 128},
        {67, 128, 0, 128},  {88, 0, 128, 128},   {173, 192, 192, 192}, {181, 192, 220, 192},
        {236, 166, 202, 240}, {247, 255, 251, 240}, {164, 160, 160, 164}, {91, 128, 128, 128},
    };
    for (const auto& [index, red, green, blue] : system)
        EXPECT_EQ(rgb(index), std::tuple(red, green, blue, 0)) << index;

    // Another 8-bit layout keeps its ramps; a channel of 4 bits has no ramp.
    format.cRedShift = 5;
    // Blue now sits in the low bits, so index 3 is blue 3 of 3, or 255. Index 64 shows blue 0 and
    // not 128: system colour 64 is not laid over this layout.
    format.cBlueShift = 0;
    const LogPalette other = OpenGlPalette(format);
    EXPECT_EQ(other.entries[3].peBlue, 255);
    EXPECT_EQ(other.entries[64].peBlue, 0);
    format.cColorBits = 4;
    format.cRedBits = 4;
    format.cRedShift = 0;
    format.cGreenBits = 0;
    format.cBlueBits = 0;
    const LogPalette four = OpenGlPalette(format);
    ASSERT_EQ(four.entries.size(), 16u);
    for (const PALETTEENTRY& e : four.entries)
        EXPECT_EQ(e.peRed, 0);
}

TEST(GLCanvas, ViewWithoutAModelDrawsNothingAndTheCanvasSaysSo)
{
    ShownModel shown(60, 40);
    shown.Show();
    ASSERT_NE(shown.Canvas()->context, nullptr);
    // The context exists, so the background checked below comes from the view declining to draw
    // and not from missing OpenGL.
    EXPECT_FALSE(shown.Canvas()->drawn) << "the view fails the ready test";
    const ZafRgb ground = ZafColor(shown.Canvas()->colorIndex);
    EXPECT_EQ(Count(*shown.Screen(), (uint32_t{ground.red} << 16) | (uint32_t{ground.green} << 8) | ground.blue),
              60 * 40);
}
