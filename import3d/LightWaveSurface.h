#pragma once

// A named surface of a LightWave object: the look its SURF chunk gives
// (a Material the reader adds to the model) and the texture settings that
// turn a point of its polygons into a texture coordinate.

#include <cstdint>

#include "model/Geometry.h"
#include "model/ModelObject.h"
#include "shell/OwnedString.h"

struct LightWaveUvMap;

enum LightWaveProjection : int {
    LIGHTWAVE_PLANAR = 0,
    LIGHTWAVE_CYLINDRICAL = 1,
    LIGHTWAVE_SPHERICAL = 2,
    LIGHTWAVE_CUBIC = 3,
    LIGHTWAVE_FRONT = 4,
    LIGHTWAVE_UV = 5,
};

// Bits of a surface's texture axis.
constexpr uint16_t LIGHTWAVE_AXIS_X = 1;
constexpr uint16_t LIGHTWAVE_AXIS_Y = 2;
constexpr uint16_t LIGHTWAVE_AXIS_Z = 4;

struct LightWaveSurface {
    OwnedString name;        // from TAGS or SRFS; null for the records past the names
    int materialIndex = -1;  // a clip number from TIMG until the model's material index replaces it
    uint8_t hasTexture = 0;  // an image was loaded once; never reset
    int projection = LIGHTWAVE_PLANAR;
    Vec3f size;
    Vec3f centre;  // z negated as read
    Vec3f falloff;
    Vec3f velocity;
    uint16_t axis = 0;
    // All colours 0. The display colour holds the base colour that the
    // lighting values scale; the model recomputes it when it takes the material.
    Material material;
    const LightWaveUvMap* uvMap = nullptr;  // named by an LWO2 texture block

    // The texture coordinate of a point in the model's frame (z negated).
    // A coordinate that is not finite (a size of 0) becomes 0.
    void ProjectTexCoord(const Vec3f& point, float& u, float& v) const;
};

// Longitude in [0, 2 pi) and latitude in [-pi/2, pi/2] of the direction (a, b, c).
void SphericalAngles(float a, float b, float c, float& longitude, float& latitude);
