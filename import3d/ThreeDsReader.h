#pragma once

#include "model/ModelReader.h"

// 3D Studio: a tree of binary chunks, read first into scene records of its
// own (materials and triangle meshes), then built into one object per mesh
// with per-face materials from the face groups and one texture coordinate
// per vertex. The default view is turned so that the file's Z-up scene
// stands upright. Read errors fail the load before anything is built; an
// unexpected fault keeps the objects built so far.
class ThreeDsReader : public ModelReader {
public:
    ThreeDsReader() : ModelReader(FILE_TYPE_3DS) {}

    bool Load(const std::string& path) override;
};
