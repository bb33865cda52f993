#pragma once

#include "shell/ValueRestorer.h"
#include "view3d/ModelView.h"

// What a rendering for an export or a printed page changes on the view: the
// transform and box that say what is shown, and the map to pixels. Put back
// however the rendering ends.
class ModelViewState {
public:
    explicit ModelViewState(ModelView& view)
        : viewTransform_(view.viewTransform), viewBox_(view.viewBox), visibleBox_(view.visibleBox),
          pixelSize_(view.pixelSize), scaleX_(view.scaleX), scaleY_(view.scaleY), renderOrigin_(view.renderOrigin)
    {
    }

private:
    ValueRestorer<Matrix3x4> viewTransform_;
    ValueRestorer<Box3d> viewBox_;
    ValueRestorer<Box2d> visibleBox_;
    ValueRestorer<double> pixelSize_;
    ValueRestorer<double> scaleX_;
    ValueRestorer<double> scaleY_;
    ValueRestorer<IntPoint> renderOrigin_;
};
