#pragma once

// Where the software renderer draws: into an image through its pen, or into
// the canvas's device context through the view's GDI pen and a brush. Both
// put the same pixels: a line has both of its end pixels, a run both ends.

#include "model/Geometry.h"
#include "platform/DeviceContext.h"

class ModelView;
class RasterImage;

class RenderTarget {
public:
    // image null: the device context of the view's canvas.
    RenderTarget(ModelView& view, RasterImage* image);
    // On the device the old pen and brush are selected back and the
    // target's own deleted.
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // The pen of a colour, channels 0..1 (truncated to bytes).
    void SetPen(const Vec3d& colour);
    // The colour of single points only: on the device no pen is made.
    void SetPointColour(const Vec3d& colour);
    void Line(const IntPoint& a, const IntPoint& b);
    void Point(const IntPoint& p);
    // Columns x0..x1 of row y in the colour, both ends included.
    void FillRun(int x0, int x1, int y, ColorRef colour);

private:
    ModelView& view_;
    RasterImage* image_;
    HDC device_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
    HBRUSH brush_ = nullptr;
    ColorRef brushColour_ = 0;
};

// The target's pen by material, as the line procedures keep it: a new pen
// only when an element needs another material than the pen has.
class MaterialPen {
public:
    // Starting with the pen of the material.
    MaterialPen(ModelView& view, RenderTarget& target, int material);
    // Starting with no pen: the first material used makes one.
    MaterialPen(ModelView& view, RenderTarget& target);

    // The pen of the material, unless the pen has it already.
    void Use(int material);
    int Current() const { return current_; }
    RenderTarget& Target() const { return target_; }

private:
    ModelView& view_;
    RenderTarget& target_;
    int current_;
};
