#pragma once

// The materials of a model by cells of their compared values, so that
// PolygonData::FindOrAddMaterial finds the match its downward scan would
// find (the largest index) without comparing every material: per-vertex
// colours make one material a vertex.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/ModelObject.h"
#include "shell/DynArray.h"

class MaterialIndex {
public:
    // Forgets every material (the table was emptied).
    void Clear();

    // The largest index below count whose material matches wanted
    // (Material::Matches), or -1. Materials not yet indexed are indexed
    // first; the table is expected to change only by appends until Clear.
    int FindLast(const DynArray<Material>& materials, int count, const Material& wanted);

private:
    void Add(const Material& material, int index);

    // Material indices in ascending order per cell hash; materials that can
    // match nothing (a value that is not finite) are left out.
    std::unordered_map<uint64_t, std::vector<int>> cells;
    int indexedCount = 0;
};
