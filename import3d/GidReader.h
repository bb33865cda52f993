#pragma once

#include "model/ModelReader.h"

// GiD mesh text: every MESH block becomes one welded object, its nodes the
// vertices (numbered by their place in the block, whatever numbers the file
// gives them) and its elements points and segments of material 0 or
// polygons. A header that does not parse ends the load without a message;
// a node or element line that does not read is reported and skipped.
class GidReader : public ModelReader {
public:
    GidReader() : ModelReader(FILE_TYPE_GID) {}

    bool Load(const std::string& path) override;
};
