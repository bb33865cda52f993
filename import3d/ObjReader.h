#pragma once

#include "model/ModelReader.h"

// Wavefront OBJ: the whole file becomes one welded object (groups, "o" and
// smoothing are ignored) whose faces and lines carry the material chosen by
// "usemtl", from the MTL libraries the file names or, failing those, the one
// beside it. Reader errors are reported and the parse goes on.
class ObjReader : public ModelReader {
public:
    ObjReader() : ModelReader(FILE_TYPE_OBJ) {}

    bool Load(const std::string& path) override;
};
