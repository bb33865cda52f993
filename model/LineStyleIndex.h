#pragma once

// The line styles of a model by material and width cell, so that
// PolygonData finds the style its downward scan would find (the largest
// index) without comparing every style: a line set with a colour per line
// makes one style a line.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/ModelObject.h"
#include "shell/DynArray.h"

// Widths this close share a style.
constexpr double LINE_WIDTH_TOLERANCE = 1e-6;

class LineStyleIndex {
public:
    // Forgets every style (the table was emptied).
    void Clear();

    // The largest index below count whose style has the material and a
    // width within the tolerance, or -1. Styles not yet indexed are indexed
    // first; the table is expected to change only by appends until Clear.
    int FindLast(const DynArray<LineStyle>& styles, int count, int material, double width);

private:
    // Style indices in ascending order per hash of material and cell;
    // styles whose width is not finite match nothing and are left out.
    std::unordered_map<uint64_t, std::vector<int>> cells;
    int indexedCount = 0;
};
