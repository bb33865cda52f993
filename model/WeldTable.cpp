#include "model/WeldTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "model/CellKeys.h"
#include "model/CodedTree.h"
#include "model/ModelObject.h"
#include "model/WorkCounter.h"

namespace {

// Children worth visiting when the query lies beyond the node's point by more
// than the tolerance on one side of an axis (bit 128 >> code per code).
constexpr uint8_t KEEP_X_NOT_GREATER = 0xF0;
constexpr uint8_t KEEP_X_GREATER = 0x0F;
constexpr uint8_t KEEP_Y_NOT_GREATER = 0xCC;
constexpr uint8_t KEEP_Y_GREATER = 0x33;
constexpr uint8_t KEEP_Z_NOT_GREATER = 0xAA;
constexpr uint8_t KEEP_Z_GREATER = 0x55;

// Cells of 4 tolerances: a match box (2 tolerances wide) touches one or two
// cells per axis.
constexpr double CELL_TOLERANCES = 4.0;
// More cells than this on one axis only happen where the coordinates dwarf
// the tolerance; the tree answers such queries.
constexpr int MAX_AXIS_CELLS = 3;
constexpr int MAX_QUERY_CELLS = MAX_AXIS_CELLS * MAX_AXIS_CELLS * MAX_AXIS_CELLS;
constexpr size_t FIRST_SLOT_COUNT = 16;
// Up to this many points a query compares them all: objects of a triangle
// or two come by the hundred thousand, and hashing costs them more.
constexpr int SCANNED_POINTS = 8;
// Entries an emptied table keeps room for.
constexpr size_t KEPT_CAPACITY = 1024;

constexpr uint8_t CodeBit(int code)
{
    return static_cast<uint8_t>(0x80u >> code);
}

// The lowest code present in mask.
int LowestCode(uint8_t mask)
{
    int code = 0;
    while (!(mask & CodeBit(code)))
        ++code;
    return code;
}

uint64_t CellHash(double kx, double ky, double kz)
{
    return MixHash(CellKeyBits(kx) ^ MixHash(CellKeyBits(ky) ^ MixHash(CellKeyBits(kz))));
}

// Given |a - b| <= t after rounding, whether the exact difference is within
// t too. Only a rounded difference of exactly t can hide a larger one, and
// the tree's pruning may skip a point that matches only by that rounding.
bool ExactlyWithin(double a, double b, double t)
{
    const double s = a - b;
    if (std::fabs(s) < t)
        return true;
    // The rounding error of a - b, exactly (two-sum).
    const double bb = s - a;
    const double error = (a - (s - bb)) + (-b - bb);
    return s > 0.0 ? error <= 0.0 : error >= 0.0;
}

} // namespace

WeldTable::Point WeldTable::PointOf(int pointIndex) const
{
    // Out-of-range indices read point 0, or a zero point when there is none.
    if (source && kind == KIND_VERTICES) {
        const DynArray<Vec3d>& vertices = source->vertices;
        if (vertices.IsEmpty())
            return {0.0, 0.0, 0.0};
        const Vec3d& v = vertices.Data()[pointIndex >= 0 && pointIndex < vertices.Count() ? pointIndex : 0];
        return {v.x, v.y, v.z};
    }
    if (source) {
        const DynArray<Vec2f>& texCoords = source->texCoords;
        if (texCoords.IsEmpty())
            return {0.0, 0.0, 0.0};
        const Vec2f& t = texCoords.Data()[pointIndex >= 0 && pointIndex < texCoords.Count() ? pointIndex : 0];
        return {t.u, t.v, 0.0};
    }
    return {0.0, 0.0, 0.0};
}

int WeldTable::ChildCode(const Point& p, const Point& q) const
{
    int code = (p.x > q.x ? 4 : 0) | (p.y > q.y ? 2 : 0);
    if (kind == KIND_VERTICES && p.z > q.z)
        code |= 1;
    return code;
}

// ---- Cells ----

bool WeldTable::UsesCells() const
{
    return !treeAlone && tolerance == cellTolerance;
}

bool WeldTable::CellHashOf(const Point& p, uint64_t& hash) const
{
    if (!IsFinite(p.x, p.y, p.z))
        return false;
    const bool threeD = kind == KIND_VERTICES;
    hash = CellHash(CellKey(p.x, cellSide), CellKey(p.y, cellSide), threeD ? CellKey(p.z, cellSide) : 0.0);
    return true;
}

void WeldTable::Reserve(int pointCount)
{
    size_t wanted = FIRST_SLOT_COUNT;
    while (wanted / 4 * 3 < static_cast<size_t>(std::max(pointCount, 0)))
        wanted *= 2;
    reservedSlots = std::max(reservedSlots, wanted);
    if (pointCount > inserted.Count())
        inserted.Resize(pointCount);
    if (pointCount > points.Count())
        points.Resize(pointCount);
    if (!slots.empty() && slots.size() < reservedSlots)
        ResizeCells(reservedSlots);
}

void WeldTable::ResizeCells(size_t slotCount)
{
    // An emptied table refills the block it kept.
    if (slots.empty()) {
        slots.assign(slotCount, CellSlot{0, -1});
        CountWork(static_cast<int64_t>(slotCount));
        return;
    }
    std::vector<CellSlot> old(slotCount, CellSlot{0, -1});
    old.swap(slots);
    CountWork(static_cast<int64_t>(old.size()));
    const size_t mask = slotCount - 1;
    for (const CellSlot& entry : old) {
        if (entry.ordinal < 0)
            continue;
        size_t s = points[entry.ordinal].hash & mask;
        while (slots[s].ordinal >= 0)
            s = (s + 1) & mask;
        slots[s] = entry;
    }
}

void WeldTable::AddToCells(int ordinal, uint64_t hash)
{
    if (slots.empty())
        ResizeCells(std::max<size_t>(FIRST_SLOT_COUNT, reservedSlots));
    else if (4 * (cellCount + 1) > 3 * static_cast<int64_t>(slots.size()))
        ResizeCells(2 * slots.size());
    const size_t mask = slots.size() - 1;
    size_t s = hash & mask;
    while (slots[s].ordinal >= 0)
        s = (s + 1) & mask;
    slots[s] = CellSlot{static_cast<uint32_t>(hash >> 32), ordinal};
    ++cellCount;
}

void WeldTable::Insert(int pointIndex)
{
    CountWork();
    const int ordinal = storedCount;
    if (ordinal == 0) {
        // The cells are made for the tolerance of the first point.
        cellTolerance = tolerance;
        cellSide = CELL_TOLERANCES * tolerance;
        treeAlone = !(std::isfinite(tolerance) && tolerance > 0.0 && std::isfinite(cellSide));
    }
    if (!UsesCells())
        treeAlone = true;
    inserted.GrowToIndex(ordinal) = pointIndex;
    const Point p = PointOf(pointIndex);
    points.GrowToIndex(ordinal) = CellPoint{p.x, p.y, p.z, 0};
    ++storedCount;
    if (treeAlone || storedCount <= SCANNED_POINTS)
        return;
    // The cells are made once the points outgrow the scan.
    const bool making = storedCount == SCANNED_POINTS + 1;
    if (making)
        cellReach = MatchReach(cellTolerance);
    for (int o = making ? 0 : ordinal; o <= ordinal; ++o) {
        CellPoint& stored = points[o];
        uint64_t hash;
        if (CellHashOf(Point{stored.x, stored.y, stored.z}, hash)) {
            stored.hash = hash;
            AddToCells(o, hash);
        }
    }
}

int WeldTable::QueryCells(double x, double y, double z, uint64_t* hashes) const
{
    if (!IsFinite(x, y, z) || slots.empty())
        return 0;
    const bool threeD = kind == KIND_VERTICES;

    // Every stored point that matches lies in the cells from x - reach to
    // x + reach on each axis: reach exceeds the largest exact difference that
    // rounds to the tolerance, and rounding and CellKey are monotone.
    const double query[3] = {x, y, threeD ? z : 0.0};
    // Per axis the keys' hashing as CellHash nests it: z alone, then y over
    // z, and x over both per cell.
    uint64_t xBits[MAX_AXIS_CELLS], yBits[MAX_AXIS_CELLS], zMixed[MAX_AXIS_CELLS];
    int keyCounts[3] = {1, 1, 1};
    zMixed[0] = MixHash(CellKeyBits(0.0));
    for (int axis = 0; axis < (threeD ? 3 : 2); ++axis) {
        double key = CellKey(query[axis] - cellReach, cellSide);
        const double last = CellKey(query[axis] + cellReach, cellSide);
        int& count = keyCounts[axis];
        uint64_t* bits = axis == 0 ? xBits : axis == 1 ? yBits : zMixed;
        bits[0] = axis == 2 ? MixHash(CellKeyBits(key)) : CellKeyBits(key);
        while (key < last) {
            if (count == MAX_AXIS_CELLS)
                return -1;
            key = NextCellKey(key);
            bits[count++] = axis == 2 ? MixHash(CellKeyBits(key)) : CellKeyBits(key);
        }
    }
    int cells = 0;
    for (int j = 0; j < keyCounts[1]; ++j)
        for (int k = 0; k < keyCounts[2]; ++k) {
            const uint64_t yz = MixHash(yBits[j] ^ zMixed[k]);
            for (int i = 0; i < keyCounts[0]; ++i)
                hashes[cells++] = MixHash(xBits[i] ^ yz);
        }
    return cells;
}

int WeldTable::Find(double x, double y, double z) const
{
    if (storedCount == 0)
        return -1;
    if (!UsesCells())
        return FindInTree(x, y, z);
    if (storedCount <= SCANNED_POINTS)
        return ScanPoints(x, y, z);
    uint64_t hashes[MAX_QUERY_CELLS];
    const int cellCountHere = QueryCells(x, y, z, hashes);
    if (cellCountHere < 0)
        return FindInTree(x, y, z);

    // Every cell's first slot is asked for before any is read, so that their
    // cache misses overlap.
    const CellSlot* const table = slots.data();
    const size_t mask = slots.size() - 1;
    for (int c = 0; c < cellCountHere; ++c)
        __builtin_prefetch(table + (hashes[c] & mask));
    int found = -1;
    for (int c = 0; c < cellCountHere; ++c) {
        CountWork();
        const uint64_t hash = hashes[c];
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        // A point of another cell on the way is passed by its hash. Two
        // cells of one hash would show a point twice: a tie for the tree.
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            CountWork();
            const CellSlot slot = table[s];
            if (slot.ordinal < 0)
                break;
            if (slot.tag != tag)
                continue;
            const CellPoint& p = points[slot.ordinal];
            if (p.hash != hash)
                continue;
            if (IsWithin(p, x, y, z)) {
                if (found >= 0)
                    return FindInTree(x, y, z);  // a tie: the tree's order decides
                found = slot.ordinal;
            }
        }
    }
    return LoneCandidate(found, x, y, z);
}

int WeldTable::ScanPoints(double x, double y, double z) const
{
    // What the cells give: a point or query that is not finite matches
    // nothing, a tie or a match by rounding alone goes to the tree.
    if (!IsFinite(x, y, z))
        return -1;
    int found = -1;
    for (int o = 0; o < storedCount; ++o) {
        CountWork();
        const CellPoint& p = points[o];
        if (IsWithin(p, x, y, z)) {
            if (found >= 0)
                return FindInTree(x, y, z);
            found = o;
        }
    }
    return LoneCandidate(found, x, y, z);
}

int WeldTable::LoneCandidate(int found, double x, double y, double z) const
{
    if (found < 0)
        return -1;
    // A lone candidate is the tree's answer too unless the tree could have
    // pruned it, which needs a match by rounding alone.
    const bool threeD = kind == KIND_VERTICES;
    const double t = tolerance;
    const CellPoint& p = points[found];
    if (!ExactlyWithin(x, p.x, t) || !ExactlyWithin(y, p.y, t) || (threeD && !ExactlyWithin(z, p.z, t)))
        return FindInTree(x, y, z);
    return inserted[found];
}

// ---- Tree ----

void WeldTable::CatchUpTree() const
{
    for (; treeCount < storedCount; ++treeCount)
        TreeInsert(inserted[treeCount]);
}

void WeldTable::TreeInsert(int pointIndex) const
{
    WeldNode fresh;
    fresh.pointIndex = pointIndex;
    if (nodes.empty()) {
        nodes.push_back(fresh);
        return;
    }
    const Point p = PointOf(pointIndex);
    const int parent =
        InsertCodedChild(nodes, fresh, [&](const WeldNode& node) { return ChildCode(p, PointOf(node.pointIndex)); });
    nodes[parent].childMask |= CodeBit(nodes.back().code);
}

int WeldTable::FindInTree(double x, double y, double z) const
{
    CatchUpTree();
    return TreeSearch(x, y, z);
}

int WeldTable::TreeSearch(double x, double y, double z) const
{
    if (nodes.empty())
        return -1;
    const bool threeD = kind == KIND_VERTICES;
    int depth = 0;
    int node = 0;
    for (;;) {
        CountWork();
        const WeldNode& n = nodes[node];
        const Point p = PointOf(n.pointIndex);
        if (IsWithin(p, x, y, z))
            return n.pointIndex;

        uint8_t mask = n.childMask;
        if (x < p.x - tolerance)
            mask &= KEEP_X_NOT_GREATER;
        else if (x > p.x + tolerance)
            mask &= KEEP_X_GREATER;
        if (y < p.y - tolerance)
            mask &= KEEP_Y_NOT_GREATER;
        else if (y > p.y + tolerance)
            mask &= KEEP_Y_GREATER;
        if (threeD) {
            if (z < p.z - tolerance)
                mask &= KEEP_Z_NOT_GREATER;
            else if (z > p.z + tolerance)
                mask &= KEEP_Z_GREATER;
        }
        stack.GrowToIndex(depth) = WeldStackEntry{node, mask};
        ++depth;

        // Next node: the lowest remaining child of the deepest node that has one.
        node = -1;
        while (depth > 0) {
            WeldStackEntry& top = stack[depth - 1];
            if (top.remaining == 0) {
                --depth;
                continue;
            }
            const int code = LowestCode(top.remaining);
            top.remaining = static_cast<uint8_t>(top.remaining & ~CodeBit(code));
            int child = nodes[top.node].firstChild;
            while (nodes[child].code != code)
                child = nodes[child].next;
            node = child;
            break;
        }
        if (node < 0)
            return -1;
    }
}

void WeldTable::Clear()
{
    // A file of many small objects clears the table once per object: small
    // blocks stay for the next one, large ones go back.
    const auto empty = [](auto& entries) {
        if (entries.capacity() > KEPT_CAPACITY)
            std::remove_reference_t<decltype(entries)>().swap(entries);
        else
            entries.clear();
    };
    const auto release = [](auto& array) {
        if (array.Count() > static_cast<int>(KEPT_CAPACITY))
            array.Free();
    };
    release(inserted);
    release(points);
    storedCount = 0;
    // The first cells are kept and emptied: constant work, and no block per object.
    if (slots.size() == FIRST_SLOT_COUNT)
        std::fill(slots.begin(), slots.end(), CellSlot{0, -1});
    else
        empty(slots);
    reservedSlots = 0;
    cellCount = 0;
    treeAlone = false;
    empty(nodes);
    treeCount = 0;
    stack.Free();
}
