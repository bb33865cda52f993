#pragma once

// The VRML face, line and point sets and the property nodes they read:
// coordinates, normals and the normal binding.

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
    // Becomes the current normals.
    void Apply() override;

    VrmlVec3fList vector;
};

class VrmlNormalBinding : public VrmlNode {
public:
    explicit VrmlNormalBinding(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::NormalBinding) {}

    void ReadFields() override;
    // Becomes the current normal binding.
    void Apply() override;

    int value = VRML_KEYWORD_OTHER;
};

class VrmlIndexedFaceSet : public VrmlNode {
public:
    explicit VrmlIndexedFaceSet(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::IndexedFaceSet) {}

    void ReadFields() override;
    // One object of the faces with their colours or bound materials,
    // normals and texture coordinates (given, or projected when textured).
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
    // One object of open polylines with their colours or bound materials.
    void Apply() override;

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
    // One object of the points alone, from startIndex to the list's end at most.
    void Apply() override;

    int startIndex = 0;
    int numPoints = -1;
    VrmlNode* coord = nullptr;
};
