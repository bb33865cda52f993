#pragma once

// The VRML transformation nodes, Viewpoint, and the information nodes.

#include "import3d/VrmlNode.h"

class VrmlTransform : public VrmlNode {
public:
    explicit VrmlTransform(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Transform) {}

    void ReadFields() override;
    // VRML 1.0: composes into the current transform; VRML 2.0: places the
    // objects its children add.
    void Apply() override;
    // translation + center + R SR S SR^-1 (p - center).
    Matrix3x4 LocalMatrix() const;

    VrmlNodeList children;
    Vec3d bboxCenter{0.0, 0.0, 0.0};
    Vec3d bboxSize{-1.0, -1.0, -1.0};
    Vec3d center{0.0, 0.0, 0.0};
    VrmlAxisAngle rotation;
    Vec3d scale{1.0, 1.0, 1.0};
    VrmlAxisAngle scaleOrientation;
    Vec3d translation{0.0, 0.0, 0.0};
};

class VrmlMatrixTransform : public VrmlNode {
public:
    explicit VrmlMatrixTransform(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::MatrixTransform) {}

    void ReadFields() override;
    // Composes into the current transform.
    void Apply() override;

    Matrix3x4 matrix;
};

class VrmlRotation : public VrmlNode {
public:
    explicit VrmlRotation(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Rotation) {}

    void ReadFields() override;
    // Composes into the current transform.
    void Apply() override;

    VrmlAxisAngle rotation;
};

class VrmlScale : public VrmlNode {
public:
    explicit VrmlScale(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Scale) {}

    void ReadFields() override;
    // Composes into the current transform.
    void Apply() override;

    Vec3d scaleFactor{1.0, 1.0, 1.0};
};

class VrmlTranslation : public VrmlNode {
public:
    explicit VrmlTranslation(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Translation) {}

    void ReadFields() override;
    // Composes into the current transform.
    void Apply() override;

    Vec3d translation{0.0, 0.0, 0.0};
};

class VrmlViewpoint : public VrmlNode {
public:
    explicit VrmlViewpoint(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Viewpoint) {}

    void ReadFields() override;
    // Sets the default view; the enclosing transforms do not move it.
    void Apply() override;

    double fieldOfView = 0.785398;
    uint8_t jump = 1;
    VrmlAxisAngle orientation;
    Vec3d position{0.0, 0.0, 10.0};
    VrmlString description;
};

class VrmlInfo : public VrmlNode {
public:
    explicit VrmlInfo(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Info) {}

    void ReadFields() override;
    // Appends to the info text.
    void Apply() override;

    VrmlString string;
};

class VrmlWorldInfo : public VrmlNode {
public:
    explicit VrmlWorldInfo(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::WorldInfo) {}

    void ReadFields() override;
    // Appends to the info text.
    void Apply() override;

    VrmlStringList info;
    VrmlString title;
};
