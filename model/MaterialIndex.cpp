#include "model/MaterialIndex.h"

#include <algorithm>
#include <cmath>

#include "model/CellKeys.h"
#include "model/WorkCounter.h"

namespace {

// Cells of 1/1024 on every compared value, centred on the multiples of
// 1/1024 (0, 0.5 and 1 among them): far wider than the tolerance, so a
// query's match box rarely reaches into a second cell on any value.
constexpr double CELLS_PER_UNIT = 1024.0;
constexpr int COMPARED_VALUES = 14;
// More cell combinations than this are left to the scan.
constexpr int MAX_COMBINATIONS = 16;

void ComparedValues(const Material& m, double (&values)[COMPARED_VALUES])
{
    const Vec3d* colours[] = {&m.ambient, &m.diffuse, &m.specular, &m.emissive};
    int i = 0;
    for (const Vec3d* c : colours) {
        values[i++] = c->x;
        values[i++] = c->y;
        values[i++] = c->z;
    }
    values[i++] = m.shininess;
    values[i] = m.transparency;
}

// Monotone in v; -0 taken as 0.
double CellKey(double v)
{
    return std::floor(v * CELLS_PER_UNIT + 0.5) + 0.0;
}

// Texture and flag must be equal, so they go into the hash as they are.
uint64_t CellHash(const Material& m, const double (&keys)[COMPARED_VALUES])
{
    uint64_t h = MixHash(reinterpret_cast<uintptr_t>(m.texture.get()) ^ (static_cast<uint64_t>(m.flag) << 56));
    for (double key : keys)
        h = MixHash(h ^ CellKeyBits(key));
    return h;
}

bool AllFinite(const double (&values)[COMPARED_VALUES])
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
    double values[COMPARED_VALUES];
    ComparedValues(material, values);
    if (!AllFinite(values))
        return;  // |NaN - x| and |inf - inf| are never below the tolerance
    double keys[COMPARED_VALUES];
    for (int i = 0; i < COMPARED_VALUES; ++i)
        keys[i] = CellKey(values[i]);
    cells[CellHash(material, keys)].push_back(index);
}

int MaterialIndex::FindLast(const DynArray<Material>& materials, int count, const Material& wanted)
{
    count = std::min(count, materials.Count());
    if (count < indexedCount)
        Clear();
    for (; indexedCount < count; ++indexedCount)
        Add(materials[indexedCount], indexedCount);

    double values[COMPARED_VALUES];
    ComparedValues(wanted, values);
    if (!AllFinite(values))
        return -1;
    // A match lies within reach of every value (reach exceeds the largest
    // exact difference that rounds below the tolerance), so in the cells
    // from value - reach to value + reach: one, or two at a cell border.
    const double reach = MATERIAL_TOLERANCE * (1.0 + 0x1p-40);
    double low[COMPARED_VALUES], high[COMPARED_VALUES];
    int straddling[COMPARED_VALUES];
    int straddles = 0;
    for (int i = 0; i < COMPARED_VALUES; ++i) {
        low[i] = CellKey(values[i] - reach);
        high[i] = CellKey(values[i] + reach);
        if (low[i] == high[i])
            continue;
        if (high[i] != NextCellKey(low[i]) || (1 << (straddles + 1)) > MAX_COMBINATIONS)
            return ScanDown(materials, count, wanted);
        straddling[straddles++] = i;
    }

    int found = -1;
    for (int combination = 0; combination < (1 << straddles); ++combination) {
        CountWork();
        double keys[COMPARED_VALUES];
        std::copy(std::begin(low), std::end(low), keys);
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
