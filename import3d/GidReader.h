#pragma once

#include <optional>
#include <string_view>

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

// What a MESH header line sets for its block.
struct MeshHeader {
    int dimension = 3;        // 2 or 3 coordinates a node
    int nodesPerElement = 3;  // 1 to 6
};

// The header of an upper-cased line: "MESH [name] DIMENSION [=] d ELEMTYPE
// type NNODE [=] n", words split by white space. None when it is not that
// or a value is out of range.
std::optional<MeshHeader> ParseMeshHeader(std::string_view upperLine);
