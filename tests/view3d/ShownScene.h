#pragma once

// A model built through the builder, handed to the view of a shown model
// document the way Open hands a loaded model over, and the mouse on its
// canvas: presses, moves and releases as the kit delivers them.

#include "model/ModelStatistics.h"
#include "platform/ZafText.h"
#include "shell/Numeric.h"
#include "tools/ShownModel.h"
#include "view3d/RenderTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mousetest {

class ShownScene {
public:
    ShownScene(int width, int height) : shown(width, height) {}

    PolygonData& Model() { return reader.model; }
    ModelView& View() { return *shown.View(); }
    GLCanvas& Canvas() { return *shown.Canvas(); }
    ModelObject& Object(int n) { return static_cast<ModelObject&>(*Model().Objects().Nth(n)); }

    // Call before the objects.
    void Begin() { Model().BeginLoad(); }
    // Ends the load, gives the model to the view and, when asked, shows the
    // host (which paints once) and fits the view box to the canvas.
    void Hand(bool show = true)
    {
        Model().EndLoad();
        ComputeBoundingCube(Model(), Model().homeBox);
        ModelView& view = View();
        view.modelReader = &reader;
        view.viewTransform = Matrix3x4();
        view.viewBox = Model().homeBox;
        view.MarkDirty();
        if (show) {
            shown.Show();
            Fit();
        }
    }
    // The screen map a paint sets: the view box fitted to the canvas.
    void Fit()
    {
        ModelView& view = View();
        const Box2d box{view.viewBox.xmin, view.viewBox.xmax, view.viewBox.ymin, view.viewBox.ymax};
        view.FitViewBox(view.visibleBox, box, Area());
    }
    Box2i Area()
    {
        const ZafRegion r = Canvas().CanvasArea();
        return Box2i{r.left, r.right, r.top, r.bottom};
    }

    // Where a point of the object lands on the canvas.
    IntPoint Pixel(const Vec3d& p, int object = 0)
    {
        ModelView& view = View();
        Matrix3x4 m = Object(object).transform;
        m.Compose(view.viewTransform);
        Vec3d q;
        m.Apply(q, p);
        return IntPoint{SaturateToInt((q.x - view.visibleBox.xmin) * view.scaleX),
                        SaturateToInt((q.y - view.visibleBox.ymax) * view.scaleY)};
    }

    void Press(int x, int y, bool modifier = false)
    {
        Canvas().Event(ZafMouseEvent(ZAF_M_LEFT | ZAF_M_LEFT_CHANGE | (modifier ? ZAF_M_MODIFIER : 0), x, y));
    }
    void Move(int x, int y) { Canvas().Event(ZafMouseEvent(ZAF_M_LEFT, x, y)); }
    void Release(int x, int y) { Canvas().Event(ZafMouseEvent(ZAF_M_LEFT_CHANGE, x, y)); }
    void Click(const IntPoint& p)
    {
        Press(p.x, p.y);
        Release(p.x, p.y);
    }

    // What the canvas shows now.
    std::vector<uint8_t> ScreenBytes() const
    {
        const DrawingSurface* screen = shown.Screen();
        if (!screen || !screen->Bytes())
            return {};
        return std::vector<uint8_t>(screen->Bytes(), screen->Bytes() + screen->ByteCount());
    }
    uint32_t ScreenPixel(int x, int y) const { return shown.Screen() ? shown.Screen()->Get(x, y) : 0; }

    std::string Status() const
    {
        const ZafText* status = shown.document->statusLine;
        return status ? status->Text() : std::string("(no status line)");
    }

    rendertest::SettingsScope settings;
    ModelReader reader{FILE_TYPE_STL_TEXT};  // outlives the view that shows it
    ShownModel shown;
};

}  // namespace mousetest
