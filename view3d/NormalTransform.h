#pragma once

#include "model/Matrix.h"

// How an object's normals reach view coordinates. Through the linear part L
// of the object and view transforms, a normal keeps its length |L n| but
// points along L^-T n, so a stretch does not tilt it off its face. Where L
// only turns, mirrors and scales evenly (or cannot be inverted) that is L n
// itself, computed as two plain steps.
class NormalTransform {
public:
    NormalTransform(const Matrix3x4& objectTransform, const Matrix3x4& viewTransform);

    Vec3d Apply(const Vec3d& normal) const;

private:
    const Matrix3x4& object_;
    const Matrix3x4& view_;
    bool plain_ = true;
    Matrix3x4 inverseTranspose_;  // linear part only, used unless plain_
};
