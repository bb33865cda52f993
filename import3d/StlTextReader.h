#pragma once

#include "model/ModelReader.h"

// Text STL: every "vertex" triple, in threes, becomes a triangle of one
// welded object with material 0; the file's normals are read and dropped,
// and the model computes its own.
class StlTextReader : public ModelReader {
public:
    StlTextReader() : ModelReader(FILE_TYPE_STL_TEXT) {}

    bool Load(const std::string& path) override;
};
