/*
 * Carries out pen, line, point and run requests on either an image or a GDI device context, chosen
 * once at construction. On the device, SetPen and FillRun select a new object before deleting the
 * one it replaces, and the first pen and brush displaced are kept for the destructor to select
 * back. A colour must be set before Line or Point, while FillRun brings its own.
 */
#include "view3d/RenderTarget.h"

#include "shell/BufferedCanvas.h"
#include "shell/Numeric.h"
#include "shell/RasterImage.h"
#include "view3d/ModelView.h"

#include <algorithm>
#include <limits>

RenderTarget::RenderTarget(ModelView& view, RasterImage* image) : view_(view), image_(image)
{
    if (!image_ && view_.canvas)
        device_ = view_.canvas->deviceContext;
}

RenderTarget::~RenderTarget()
{
    if (!device_)
        return;
    // GDI does not delete a pen that is still selected, so the old one goes back first.
    if (oldPen_)
        SelectObject(device_, oldPen_);
    if (view_.pen) {
        DeleteObject(view_.pen);
        view_.pen = nullptr;
    }
    if (oldBrush_)
        SelectObject(device_, oldBrush_);
    if (brush_)
        DeleteObject(brush_);
}

void RenderTarget::SetPen(const Vec3d& colour)
{
    if (image_) {
        image_->SetPenColorUnit(colour.x, colour.y, colour.z);
        return;
    }
    view_.penColour = RGB(UnitToByte(colour.x), UnitToByte(colour.y), UnitToByte(colour.z));
    if (!device_)
        return;
    HPEN pen = CreatePen(PS_SOLID, 0, view_.penColour);
    view_.previousPen = view_.pen;
    view_.pen = pen;
    HGDIOBJ replaced = SelectObject(device_, pen);
    // Only the first SelectObject returns the pen the context came with; later calls return pens
    // made here.
    if (!oldPen_)
        oldPen_ = replaced;
    if (view_.previousPen)
        DeleteObject(view_.previousPen);
}

void RenderTarget::SetPointColour(const Vec3d& colour)
{
    if (image_)
        image_->SetPenColorUnit(colour.x, colour.y, colour.z);
    else
        view_.penColour = RGB(UnitToByte(colour.x), UnitToByte(colour.y), UnitToByte(colour.z));
}

void RenderTarget::Line(const IntPoint& a, const IntPoint& b)
{
    if (image_) {
        image_->DrawLine(a.x, a.y, b.x, b.y, false);
        return;
    }
    // Polyline leaves the end pixel out.
    const GdiPoint points[2] = {{a.x, a.y}, {b.x, b.y}};
    Polyline(device_, points, 2);
    SetPixelV(device_, b.x, b.y, view_.penColour);
}

void RenderTarget::Point(const IntPoint& p)
{
    if (image_)
        image_->PlotPixel(p.x, p.y, false);
    else
        SetPixelV(device_, p.x, p.y, view_.penColour);
}

void RenderTarget::FillRun(int x0, int x1, int y, ColorRef colour)
{
    if (image_) {
        image_->SetPenColor(RgbColor{GetRValue(colour), GetGValue(colour), GetBValue(colour)});
        image_->FillRect(x0, y, x1, y);
        return;
    }
    if (!device_)
        return;
    // Successive runs of one colour share a brush. The null test is needed because brushColour_
    // starts at 0, which is also black.
    if (!brush_ || brushColour_ != colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ replaced = SelectObject(device_, brush);
        if (!oldBrush_)
            oldBrush_ = replaced;
        if (brush_)
            DeleteObject(brush_);
        brush_ = brush;
        brushColour_ = colour;
    }
    // FillRect leaves out the right and bottom edges: x0 = 3 and x1 = 5 give a rectangle from 3 to
    // 6, which fills three columns.
    const GdiRect rect{x0, y, x1 + 1, y + 1};
    FillRect(device_, &rect, brush_);
}

MaterialPen::MaterialPen(ModelView& view, RenderTarget& target, int material)
    : view_(view), target_(target), current_(material)
{
    view_.SetMaterialPen(material, target_);
}

// The smallest int stands for no material yet, so a first Use(0) differs from it and sets the pen.
MaterialPen::MaterialPen(ModelView& view, RenderTarget& target)
    : view_(view), target_(target), current_(std::numeric_limits<int>::min())
{
}

void MaterialPen::Use(int material)
{
    if (material == current_)
        return;
    view_.SetMaterialPen(material, target_);
    current_ = material;
}
