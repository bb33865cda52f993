#pragma once

// The VRML nodes that group others: Group and its kin, the VRML 1.0
// Separators, Switch, the anchors, and Shape.

#include "import3d/VrmlNode.h"

class VrmlGroup : public VrmlNode {
public:
    explicit VrmlGroup(VrmlReader& reader, VrmlNodeType type = VrmlNodeType::Group) : VrmlNode(reader, type) {}

    // VRML 1.0: node statements up to "}"; VRML 2.0: the fields.
    void ReadFields() override;
    void Apply() override;

    VrmlNodeList children;
    Vec3d bboxCenter{0.0, 0.0, 0.0};
    Vec3d bboxSize{-1.0, -1.0, -1.0};
};

class VrmlBillboard : public VrmlGroup {
public:
    explicit VrmlBillboard(VrmlReader& reader) : VrmlGroup(reader, VrmlNodeType::Billboard) {}

    void ReadFields() override;

    Vec3d axisOfRotation{0.0, 1.0, 0.0};
};

class VrmlCollision : public VrmlGroup {
public:
    explicit VrmlCollision(VrmlReader& reader) : VrmlGroup(reader, VrmlNodeType::Collision) {}

    void ReadFields() override;
    // The children, then the proxy: its geometry is drawn too.
    void Apply() override;

    uint8_t collide = 1;
    VrmlNode* proxy = nullptr;
};

class VrmlAnchor : public VrmlGroup {
public:
    explicit VrmlAnchor(VrmlReader& reader) : VrmlGroup(reader, VrmlNodeType::Anchor) {}

    void ReadFields() override;

    VrmlString description;
    VrmlStringList parameter;
    VrmlStringList url;
};

// Separator, and TransformSeparator with its own type.
class VrmlSeparator : public VrmlNode {
public:
    VrmlSeparator(VrmlReader& reader, VrmlNodeType type) : VrmlNode(reader, type) {}

    void ReadFields() override;
    // A Separator keeps the traversal state around its children, a
    // TransformSeparator only the transform.
    void Apply() override;

    VrmlNodeList children;
};

class VrmlWWWAnchor : public VrmlNode {
public:
    explicit VrmlWWWAnchor(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::WWWAnchor) {}

    // Items up to "}": "name" and "description" strings, else node statements.
    void ReadFields() override;
    // As a Separator.
    void Apply() override;

    VrmlString anchorName;  // the field "name"
    VrmlString description;
    VrmlNodeList children;
};

class VrmlSwitch : public VrmlNode {
public:
    explicit VrmlSwitch(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Switch) {}

    // VRML 1.0: an optional whichChild, then node statements up to "}".
    void ReadFields() override;
    // One choice; -3 all of them in VRML 1.0.
    void Apply() override;

    int whichChoice = -1;
    VrmlNodeList choice;
};

class VrmlShape : public VrmlNode {
public:
    explicit VrmlShape(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Shape) {}

    void ReadFields() override;
    // The appearance, then the geometry; without an appearance the shape is
    // plain: material 0, no texture transform.
    void Apply() override;

    VrmlNode* appearance = nullptr;
    VrmlNode* geometry = nullptr;
};
