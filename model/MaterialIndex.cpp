#include "model/MaterialIndex.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/CellKeys.h"
#include "model/WorkCounter.h"

namespace {

// Cells of 1/1024 on every compared value, centred on the multiples of
// 1/1024 (0, 0.5 and 1 among them): far wider than the tolerance, so a
// query's match box rarely reaches into a second cell on any value.
constexpr double CELL = 1.0 / 1024;
constexpr int COMPARED_VALUES = MATERIAL_COMPARED_VALUES;
// More cell combinations than this are left to the scan.
constexpr int MAX_COMBINATIONS = 16;

// Texture and flag must be equal, so they go into the hash as they are.
uint64_t CellHash(const Material& m, const std::array<double, COMPARED_VALUES>& keys)
{
    uint64_t h = MixHash(reinterpret_cast<uintptr_t>(m.texture.get()) ^ (static_cast<uint64_t>(m.flag) << 56));
    for (double key : keys)
        h = MixHash(h ^ CellKeyBits(key));
    return h;
}

bool AllFinite(const std::array<double, COMPARED_VALUES>& values)
{
    return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); });
}

int ScanDown(const DynArray<Material>& materials, int count, const Material& wanted)
{
    for (int i = count - 1; i >= 0; --i) {
        CountWork();
        if (materials[i].Matches(wanted))
            return i;
    }
    return -1;
}

} // namespace

void MaterialIndex::Clear()
{
    cells.clear();
    indexedCount = 0;
}

void MaterialIndex::Add(const Material& material, int index)
{
    const std::array<double, COMPARED_VALUES> values = material.ComparedValues();
    if (!AllFinite(values))
        return;  // |NaN - x| and |inf - inf| are never below the tolerance
    std::array<double, COMPARED_VALUES> keys;
    for (int i = 0; i < COMPARED_VALUES; ++i)
        keys[i] = CellKey(values[i], CELL);
    cells[CellHash(material, keys)].push_back(index);
}

int MaterialIndex::FindLast(const DynArray<Material>& materials, int count, const Material& wanted)
{
    count = std::min(count, materials.Count());
    if (count < indexedCount)
        Clear();
    for (; indexedCount < count; ++indexedCount)
        Add(materials[indexedCount], indexedCount);

    const std::array<double, COMPARED_VALUES> values = wanted.ComparedValues();
    if (!AllFinite(values))
        return -1;
    // A match lies within reach of every value (reach exceeds the largest
    // exact difference that rounds below the tolerance), so in the cells
    // from value - reach to value + reach: one, or two at a cell border.
    const double reach = MatchReach(MATERIAL_TOLERANCE);
    double low[COMPARED_VALUES], high[COMPARED_VALUES];
    int straddling[COMPARED_VALUES];
    int straddles = 0;
    for (int i = 0; i < COMPARED_VALUES; ++i) {
        low[i] = CellKey(values[i] - reach, CELL);
        high[i] = CellKey(values[i] + reach, CELL);
        if (low[i] == high[i])
            continue;
        if (high[i] != NextCellKey(low[i]) || (1 << (straddles + 1)) > MAX_COMBINATIONS)
            return ScanDown(materials, count, wanted);
        straddling[straddles++] = i;
    }

    int found = -1;
    for (int combination = 0; combination < (1 << straddles); ++combination) {
        CountWork();
        std::array<double, COMPARED_VALUES> keys;
        std::copy(std::begin(low), std::end(low), keys.begin());
        for (int s = 0; s < straddles; ++s)
            if (combination & (1 << s))
                keys[straddling[s]] = high[straddling[s]];
        const auto cell = cells.find(CellHash(wanted, keys));
        if (cell == cells.end())
            continue;
        // Ascending indices: the first match from the end is the cell's largest.
        const std::vector<int>& indices = cell->second;
        for (auto it = indices.rbegin(); it != indices.rend() && *it > found; ++it) {
            CountWork();
            if (materials[*it].Matches(wanted)) {
                found = *it;
                break;
            }
        }
    }
    return found;
}
