#pragma once

#include "model/ModelReader.h"

// LightWave objects, LWOB and LWO2: IFF chunks read twice. The first pass
// collects the surface names and SURF looks, the image clips, the UV maps
// and the polygon-to-surface tags; every named surface then becomes a
// material; the second pass turns the points of all layers into one
// object's vertices and the polygons into triangles with their surface's
// material and texture coordinates.
class LightWaveReader : public ModelReader {
public:
    LightWaveReader() : ModelReader(FILE_TYPE_LWO) {}

    bool Load(const std::string& path) override;

    // A variable-length LWO2 index: 2 bytes, or 4 when the first is 0xFF,
    // of which the low 24 bits count.
    bool ReadIndex(int& out);
};
