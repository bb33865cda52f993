#include "model/LineStyleIndex.h"

#include <algorithm>
#include <cmath>

#include "model/CellKeys.h"
#include "model/WorkCounter.h"

namespace {

// Four tolerances wide: a query reaches one cell, or two at a border, and
// the styles of one material in a cell, each more than the tolerance from
// the others, are few.
constexpr double CELL = 4 * LINE_WIDTH_TOLERANCE;

uint64_t CellHash(int material, double key)
{
    return MixHash(CellKeyBits(key) ^ (static_cast<uint64_t>(static_cast<uint32_t>(material)) << 32));
}

bool Matches(const LineStyle& style, int material, double width)
{
    return style.material == material && std::fabs(style.width - width) <= LINE_WIDTH_TOLERANCE;
}

} // namespace

void LineStyleIndex::Clear()
{
    cells.clear();
    indexedCount = 0;
}

int LineStyleIndex::FindLast(const DynArray<LineStyle>& styles, int count, int material, double width)
{
    count = std::min(count, styles.Count());
    if (count < indexedCount)
        Clear();
    for (; indexedCount < count; ++indexedCount) {
        const LineStyle& style = styles[indexedCount];
        if (std::isfinite(style.width))
            cells[CellHash(style.material, CellKey(style.width, CELL))].push_back(indexedCount);
    }
    if (!std::isfinite(width))
        return -1;

    const double reach = MatchReach(LINE_WIDTH_TOLERANCE);
    const double low = CellKey(width - reach, CELL);
    const double high = CellKey(width + reach, CELL);
    if (high != low && high != NextCellKey(low)) {
        for (int i = count - 1; i >= 0; --i) {
            CountWork();
            if (Matches(styles[i], material, width))
                return i;
        }
        return -1;
    }
    int found = -1;
    for (double key : {low, high}) {
        const auto cell = cells.find(CellHash(material, key));
        if (cell == cells.end())
            continue;
        // Ascending indices: the first match from the end is the cell's largest.
        const std::vector<int>& indices = cell->second;
        for (auto it = indices.rbegin(); it != indices.rend() && *it > found; ++it) {
            CountWork();
            if (Matches(styles[*it], material, width)) {
                found = *it;
                break;
            }
        }
        if (high == low)
            break;
    }
    return found;
}
