#pragma once

#include "model/ModelReader.h"

// Binary STL: an 80-byte header, a facet count that must agree with the
// file's size, and 50-byte facets, each a triangle of one welded object with
// material 0; the file's normals are read and dropped.
class StlBinaryReader : public ModelReader {
public:
    StlBinaryReader() : ModelReader(FILE_TYPE_STL_BINARY) {}

    bool Load(const std::string& path) override;
};
