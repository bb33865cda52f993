/*
 * Holds the fields of five solids as nodes that VrmlReader makes by keyword. The reader calls
 * ReadFields right after making a node and Apply later, which may run more than once: in the
 * measuring pass, in the build, and again for a node shared through USE. The member initialisers
 * are the values a node starts with before ReadFields.
 */
#pragma once

// The VRML primitive shapes: Box, Cube, Cone, Cylinder and Sphere, centred
// on the origin with +y up.

#include "import3d/VrmlNode.h"

class VrmlBox : public VrmlNode {
public:
    explicit VrmlBox(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Box) {}

    void ReadFields() override;
    void Apply() override;

    // Full edge lengths in VRML, so 2.0 spans -1 to +1 on each axis.
    Vec3d size{2.0, 2.0, 2.0};
};

class VrmlCube : public VrmlNode {
public:
    explicit VrmlCube(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Cube) {}

    void ReadFields() override;
    void Apply() override;

    double width = 2.0;
    double height = 2.0;
    double depth = 2.0;
};

class VrmlCone : public VrmlNode {
public:
    explicit VrmlCone(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Cone) {}

    void ReadFields() override;
    void Apply() override;

    double bottomRadius = 1.0;
    double height = 2.0;
    uint8_t side = 1;
    uint8_t bottom = 1;
    int parts = VRML_ALL;
};

class VrmlCylinder : public VrmlNode {
public:
    explicit VrmlCylinder(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Cylinder) {}

    void ReadFields() override;
    void Apply() override;

    uint8_t bottom = 1;
    double height = 2.0;
    double radius = 1.0;
    uint8_t side = 1;
    uint8_t top = 1;
    int parts = VRML_ALL;
};

class VrmlSphere : public VrmlNode {
public:
    explicit VrmlSphere(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Sphere) {}

    void ReadFields() override;
    void Apply() override;

    double radius = 1.0;
};
