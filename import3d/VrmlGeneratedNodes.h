#pragma once

// The generated surfaces of VRML 2.0: the elevation grid, a height field
// over x and z, and the extrusion, a cross-section swept along a spine.

#include "import3d/VrmlNode.h"

class VrmlElevationGrid : public VrmlNode {
public:
    explicit VrmlElevationGrid(VrmlReader& reader) : VrmlNode(reader, VrmlNodeType::ElevationGrid) {}

    void ReadFields() override;
    // One object of quads over the points; nothing when the heights do not
    // cover every point.
    void Apply() override;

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
    // One object of the rings, the sides between them and the caps; nothing
    // unless the spine has two points and scale and orientation fit it.
    void Apply() override;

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
