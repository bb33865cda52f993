#pragma once

// The VRML geometry nodes (face, line and point sets, primitives, the grid
// and the extrusion) and the property nodes the sets read: coordinates,
// normals and the normal binding.

#include "import3d/VrmlNode.h"

class VrmlCoordinate : public VrmlNode {
public:
    explicit VrmlCoordinate(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Coordinate) {}

    void ReadFields() override;
    // Becomes the current coordinates.
    void Apply() override;

    VrmlVec3fList point;
};

class VrmlNormal : public VrmlNode {
public:
    explicit VrmlNormal(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Normal) {}

    void ReadFields() override;

    VrmlVec3fList vector;
};

class VrmlNormalBinding : public VrmlNode {
public:
    explicit VrmlNormalBinding(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::NormalBinding) {}

    void ReadFields() override;

    int value = VRML_KEYWORD_OTHER;
};

class VrmlIndexedFaceSet : public VrmlNode {
public:
    explicit VrmlIndexedFaceSet(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::IndexedFaceSet) {}

    void ReadFields() override;
    // One object of the faces, in grey: no colours, normals or texture
    // coordinates are taken yet.
    void Apply() override;

    VrmlNode* color = nullptr;
    VrmlNode* coord = nullptr;
    VrmlNode* normal = nullptr;
    VrmlNode* texCoord = nullptr;
    uint8_t ccw = 1;
    VrmlInt32List colorIndex;
    VrmlInt32List materialIndex;
    uint8_t colorPerVertex = 1;
    uint8_t convex = 1;
    VrmlInt32List coordIndex;
    double creaseAngle = 0.0;
    VrmlInt32List normalIndex;
    uint8_t normalPerVertex = 1;
    uint8_t solid = 1;
    VrmlInt32List texCoordIndex;
};

class VrmlIndexedLineSet : public VrmlNode {
public:
    explicit VrmlIndexedLineSet(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::IndexedLineSet) {}

    void ReadFields() override;

    VrmlNode* color = nullptr;
    VrmlNode* coord = nullptr;
    VrmlInt32List colorIndex;
    VrmlInt32List materialIndex;
    uint8_t colorPerVertex = 1;
    VrmlInt32List coordIndex;
};

class VrmlPointSet : public VrmlNode {
public:
    explicit VrmlPointSet(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::PointSet) {}

    void ReadFields() override;

    int startIndex = 0;
    int numPoints = -1;
    VrmlNode* coord = nullptr;
};

class VrmlBox : public VrmlNode {
public:
    explicit VrmlBox(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Box) {}

    void ReadFields() override;

    Vec3d size{2.0, 2.0, 2.0};
};

class VrmlCube : public VrmlNode {
public:
    explicit VrmlCube(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Cube) {}

    void ReadFields() override;

    double width = 2.0;
    double height = 2.0;
    double depth = 2.0;
};

class VrmlCone : public VrmlNode {
public:
    explicit VrmlCone(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Cone) {}

    void ReadFields() override;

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

    double radius = 1.0;
};

class VrmlElevationGrid : public VrmlNode {
public:
    explicit VrmlElevationGrid(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::ElevationGrid) {}

    void ReadFields() override;

    VrmlNode* color = nullptr;
    VrmlNode* normal = nullptr;
    VrmlNode* texCoord = nullptr;
    VrmlFloatList height;
    uint8_t ccw = 1;
    uint8_t colorPerVertex = 1;
    double creaseAngle = 0.0;
    uint8_t normalPerVertex = 1;
    uint8_t solid = 1;
    int xDimension = 0;
    double xSpacing = 0.0;
    int zDimension = 0;
    double zSpacing = 0.0;
};

class VrmlExtrusion : public VrmlNode {
public:
    explicit VrmlExtrusion(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::Extrusion) {}

    void ReadFields() override;

    uint8_t beginCap = 1;
    uint8_t ccw = 1;
    uint8_t convex = 1;
    double creaseAngle = 0.0;
    VrmlVec2fList crossSection{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    uint8_t endCap = 1;
    VrmlAxisAngleList orientation{VrmlAxisAngle{}};
    VrmlVec2fList scale{{1, 1}};
    uint8_t solid = 1;
    VrmlVec3fList spine{{0, 0, 0}, {0, 1, 0}};
};
