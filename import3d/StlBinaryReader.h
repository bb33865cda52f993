#pragma once

#include "model/ModelReader.h"

// Binary STL: an 80-byte header, a facet count, and 50-byte facets, each a
// triangle of one welded object with material 0; the file's normals are read
// and dropped. A count of 0 or above what the file holds gives way to the
// whole records held, with a warning; a record cut short is an error.
class StlBinaryReader : public ModelReader {
public:
    StlBinaryReader() : ModelReader(FILE_TYPE_STL_BINARY) {}

    bool Load(const std::string& path) override;
};
