#pragma once

#include "model/ModelReader.h"

// PLS triangle mesh: a header of six integers (triangle count, node count,
// four unused), numbered nodes and triangles that name them by number, all
// in one welded object. A header, node or triangle that does not read, or a
// node number out of range, ends the load.
class PlsReader : public ModelReader {
public:
    PlsReader() : ModelReader(FILE_TYPE_PLS) {}

    bool Load(const std::string& path) override;
};
