#pragma once

#include "model/ModelReader.h"

#include <string>

// One named material of a library.
struct MtlEntry : public ListNode {
    Material material{0.0, 0.0, 0.0};
    std::string name;  // at most MTL_NAME_LIMIT characters
};

constexpr int MTL_NAME_LIMIT = 255;

// A Wavefront material library, read for an OBJ file into a list of named
// materials; its own model stays empty. Load neither clears the info text nor
// reports progress, and a second Load appends to the list.
class MtlReader : public ModelReader {
public:
    MtlReader() : ModelReader(FILE_TYPE_NONE) {}

    // False when the file cannot be opened or read.
    bool Load(const std::string& path) override;

    // The first entry of that name, null when none.
    const MtlEntry* Find(const std::string& name) const;

    OwningListOf<MtlEntry> entries;
};
