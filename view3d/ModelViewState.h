#pragma once

#include "view3d/ModelView.h"

// What a rendering for an export or a printed page changes on the view: the
// transform and box that say what is shown, and the map to pixels. Put back
// however the rendering ends.
class ModelViewState {
public:
    explicit ModelViewState(ModelView& view)
        : view_(view), viewTransform_(view.viewTransform), viewBox_(view.viewBox), visibleBox_(view.visibleBox),
          pixelSize_(view.pixelSize), scaleX_(view.scaleX), scaleY_(view.scaleY), renderOrigin_(view.renderOrigin)
    {
    }
    ~ModelViewState()
    {
        view_.viewTransform = viewTransform_;
        view_.viewBox = viewBox_;
        view_.visibleBox = visibleBox_;
        view_.pixelSize = pixelSize_;
        view_.scaleX = scaleX_;
        view_.scaleY = scaleY_;
        view_.renderOrigin = renderOrigin_;
    }
    ModelViewState(const ModelViewState&) = delete;
    ModelViewState& operator=(const ModelViewState&) = delete;

private:
    ModelView& view_;
    Matrix3x4 viewTransform_;
    Box3d viewBox_;
    Box2d visibleBox_;
    double pixelSize_;
    double scaleX_;
    double scaleY_;
    IntPoint renderOrigin_;
};
