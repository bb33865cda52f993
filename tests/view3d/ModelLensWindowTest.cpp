// The model document's lens: a second OpenGL view of the model that follows
// the band on the main view, marks its scrolling there, shares the main
// view's textures, and goes when mode 1 draws an empty band.
#include "model/PolygonData.h"
#include "platform/Wgl.h"
#include "shell/GlobalSettings.h"
#include "shell/ValueRestorer.h"
#include "tools/ShownModel.h"
#include "view3d/ModelConversionSuite.h"
#include "view3d/ModelLensWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint64_t KEY_PAGE_DOWN = 34;
constexpr uint64_t KEY_DOWN = 40;

// The projection the canvas's paint makes: the view box fitted into the canvas.
void FitToCanvas(ModelView& view)
{
    const ZafRegion area = view.canvas->CanvasArea();
    const Box2d box{view.viewBox.xmin, view.viewBox.xmax, view.viewBox.ymin, view.viewBox.ymax};
    view.FitViewBox(view.visibleBox, box, Box2i{area.left, area.right, area.top, area.bottom});
}

void SetBand(SelectionView& view, const Box2i& band)
{
    view.band = band;
    view.bandPresent = true;
    view.ComputeHandles();
}

void ExpectNear(const Box2i& band, const Box2i& expected, int slack)
{
    EXPECT_LE(std::abs(band.xmin - expected.xmin), slack) << band.xmin;
    EXPECT_LE(std::abs(band.xmax - expected.xmax), slack) << band.xmax;
    EXPECT_LE(std::abs(band.ymin - expected.ymin), slack) << band.ymin;
    EXPECT_LE(std::abs(band.ymax - expected.ymax), slack) << band.ymax;
}

// The OpenGL error of the canvas's context, read with it current.
GLenum CanvasGlError(GLCanvas& canvas)
{
    if (!canvas.context || !wglMakeCurrent(canvas.windowDC, canvas.context))
        return GL_INVALID_OPERATION;
    const GLenum error = glGetError();
    wglMakeCurrent(nullptr, nullptr);
    return error;
}

// Whether some pixel of the surface is mostly the one channel.
bool ShowsChannel(const DrawingSurface& screen, int channel)
{
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x) {
            const uint32_t c = screen.Get(x, y);
            const int rgb[3] = {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
                                static_cast<int>(c & 0xFF)};
            bool others = true;
            for (int k = 0; k < 3; ++k)
                if (k != channel && rgb[k] > 80)
                    others = false;
            if (rgb[channel] > 150 && others)
                return true;
        }
    return false;
}

TEST_F(ModelConversion, ModelLensFollowsTheBandAndMarksItsScrolling)
{
    ShownModel shown(200, 150);
    ASSERT_TRUE(shown.Open(box_->Path("box.stl").string(), FILE_TYPE_STL_TEXT));
    shown.Show();
    ModelView* main = shown.View();
    FitToCanvas(*main);
    const Box2i band{80, 120, 50, 90};
    SetBand(*main, band);

    auto* lens = dynamic_cast<ModelLensWindow*>(shown.document->CreateLensWindow());
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(shown.host.lensWindow.get(), lens);
    EXPECT_EQ(shown.document->lensWindow, lens);
    ModelView* inner = lens->Inner();
    EXPECT_EQ(inner->document, nullptr);
    EXPECT_EQ(inner->modelReader, main->modelReader);
    ASSERT_NE(inner->canvas, nullptr);
    EXPECT_NE(inner->canvas, main->canvas);
    // The transform as the main view has it, the depth range too; the screen
    // ranges are the band's.
    EXPECT_EQ(inner->viewTransform.t.x, main->viewTransform.t.x);
    EXPECT_EQ(inner->viewTransform.X.y, main->viewTransform.X.y);
    EXPECT_EQ(inner->viewBox.zmin, main->viewBox.zmin);
    EXPECT_EQ(inner->viewBox.zmax, main->viewBox.zmax);
    EXPECT_LT(inner->viewBox.xmax - inner->viewBox.xmin, (main->viewBox.xmax - main->viewBox.xmin) / 2);

    // Mark after update: back on the band, within the half pixel the box adds.
    lens->ShowOnMainView();
    ExpectNear(main->band, band, 1);
    const Box2i marked = main->band;

    // A key scrolls the inner view down through its bar's callback; the mark
    // follows on the main view.
    FitToCanvas(*inner);
    inner->UpdateScrollBars();
    ASSERT_TRUE(inner->verticalBar->Enabled());
    lens->Event(ZafNativeEvent(WM_KEYDOWN, KEY_DOWN));
    EXPECT_GT(main->band.ymin, marked.ymin);
    EXPECT_EQ(main->band.ymax - main->band.ymin, marked.ymax - marked.ymin);
    EXPECT_LE(std::abs(main->band.xmin - marked.xmin), 1);

    // Page Down with the bar at its maximum does nothing; the band stays.
    const Box2i before = main->band;
    const Box3d boxBefore = inner->viewBox;
    ZafScrollData data = inner->verticalBar->ScrollData();
    data.current = data.maximum;
    inner->verticalBar->SetScrollData(data);
    lens->Event(ZafNativeEvent(WM_KEYDOWN, KEY_PAGE_DOWN));
    EXPECT_EQ(main->band.ymin, before.ymin);
    EXPECT_EQ(main->band.ymax, before.ymax);
    EXPECT_EQ(inner->viewBox.ymin, boxBefore.ymin);

    EXPECT_EQ(CanvasGlError(*static_cast<GLCanvas*>(inner->canvas)), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelConversion, ModelLensOnAReloadTakesTheNewModel)
{
    ShownModel shown(200, 150);
    ASSERT_TRUE(shown.Open(box_->Path("box.stl").string(), FILE_TYPE_STL_TEXT));
    shown.Show();
    FitToCanvas(*shown.View());
    SetBand(*shown.View(), Box2i{60, 140, 40, 110});
    auto* lens = dynamic_cast<ModelLensWindow*>(shown.document->CreateLensWindow());
    ASSERT_NE(lens, nullptr);
    lens->Inner()->Redraw();

    ASSERT_TRUE(shown.Open(box_->Path("ball.stl").string(), FILE_TYPE_STL_TEXT));
    EXPECT_EQ(lens->Inner()->modelReader, shown.View()->modelReader);
    EXPECT_TRUE(lens->Inner()->Ready());
    lens->Inner()->Redraw();

    // A type without a model leaves the lens without one as well.
    shown.document->Open(box_->Path("box.stl").string(), FILE_TYPE_NONE);
    EXPECT_EQ(lens->Inner()->modelReader, nullptr);
    lens->Inner()->Redraw();
}

TEST_F(ModelConversion, ModelLensShowsTheTextureOfTheMainView)
{
    ValueRestorer<DrawMode> mode(globalSettings.drawMode);
    globalSettings.drawMode = DRAW_MODE_SHADED;
    ShownModel shown(200, 150);
    ASSERT_TRUE(shown.Open(box_->Path("tex.obj").string(), FILE_TYPE_OBJ));
    shown.Show();
    shown.Paint();  // the main view uploads the texture
    ModelView* main = shown.View();
    FitToCanvas(*main);
    // Nearly the whole canvas: the lens shows the model as the main view does.
    SetBand(*main, Box2i{20, 180, 10, 140});
    auto textureNames = [&] {
        std::vector<int> names;
        const PolygonData& model = main->Model();
        for (int i = 0; i < model.materialCount; ++i)
            names.push_back(model.materials.Get(i).glTexture);
        return names;
    };
    const std::vector<int> uploaded = textureNames();
    ASSERT_TRUE(std::any_of(uploaded.begin(), uploaded.end(), [](int name) { return name != 0; }));
    auto* lens = dynamic_cast<ModelLensWindow*>(shown.document->CreateLensWindow());
    ASSERT_NE(lens, nullptr);
    GLCanvas* lensCanvas = static_cast<GLCanvas*>(lens->Inner()->canvas);
    ASSERT_NE(lensCanvas->context, nullptr);
    lens->Inner()->Redraw();
    EXPECT_EQ(textureNames(), uploaded) << "the lens uses the main view's texture names";
    const DrawingSurface* screen = lensCanvas->Screen();
    ASSERT_NE(screen, nullptr);
    // The faces' texture coordinates reach only the red texels; red comes
    // from nothing but the texture (the plain face is green).
    EXPECT_TRUE(ShowsChannel(*screen, 0)) << "no red texel";
    EXPECT_TRUE(ShowsChannel(*screen, 1)) << "no plain face";
    EXPECT_EQ(CanvasGlError(*lensCanvas), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(CanvasGlError(*shown.Canvas()), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelConversion, EmptyBandDeletesLens)
{
    ValueRestorer<MouseMode> mode(globalSettings.mouseMode);
    globalSettings.mouseMode = 1;
    ShownModel shown(200, 150);
    ASSERT_TRUE(shown.Open(box_->Path("box.stl").string(), FILE_TYPE_STL_TEXT));
    shown.Show();
    ASSERT_NE(shown.document->CreateLensWindow(), nullptr);
    // A click without movement on the main canvas draws an empty band.
    GLCanvas* canvas = shown.Canvas();
    canvas->Event(ZafMouseEvent(ZAF_M_LEFT | ZAF_M_LEFT_CHANGE, 70, 60));
    canvas->Event(ZafMouseEvent(ZAF_M_LEFT, 70, 60));
    canvas->Event(ZafMouseEvent(ZAF_M_LEFT_CHANGE, 70, 60));
    EXPECT_EQ(shown.host.lensWindow, nullptr);
    EXPECT_EQ(shown.document->lensWindow, nullptr);
}

}  // namespace
