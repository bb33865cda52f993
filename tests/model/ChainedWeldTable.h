#pragma once

// The weld table as it was with bucket chains over the model's arrays, kept
// verbatim as the reference the flat table must answer like: same point for
// every query, same tie winner, same tree.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "model/CellKeys.h"
#include "model/CodedTree.h"
#include "model/ModelObject.h"
#include "model/WeldTable.h"
#include "model/WorkCounter.h"
#include "shell/DynArray.h"

namespace chainedweld {

// A stored point of the tree. Links are indices into the table's node array,
// -1 for none; a node's children hang in one sibling chain ordered by their
// code.
struct WeldNode {
    int next = -1;
    int firstChild = -1;
    uint8_t childMask = 0;  // bit (128 >> code) per child present
    uint8_t code = 0;       // this node's code below its parent
    int pointIndex = -1;
};

// A node of the running tree search and the children it has still to visit.
struct WeldStackEntry {
    int node = -1;
    uint8_t remaining = 0;
};

class ChainedWeldTable {
public:
    using Kind = WeldTable::Kind;
    static constexpr Kind KIND_VERTICES = WeldTable::KIND_VERTICES;

    explicit ChainedWeldTable(Kind kind) : kind(kind) {}
    ChainedWeldTable(const ChainedWeldTable&) = delete;
    ChainedWeldTable& operator=(const ChainedWeldTable&) = delete;

    ModelObject* source = nullptr;
    Kind kind;
    // Half-width of the match box on every axis. One that is not finite and
    // positive, or that changes while points are stored, leaves the search
    // to the tree alone.
    double tolerance = 1e-6;

    // Stores point i of the source object.
    void Insert(int pointIndex);

    // A stored point whose every coordinate lies within the tolerance (bounds
    // included), or -1. A 2D table ignores z; a query with a coordinate that
    // is not finite matches nothing. Of several candidates, the first the
    // tree meets depth-first wins: a node before its children, children by
    // ascending code, so points inserted earlier along the path win.
    int Find(double x, double y, double z) const;

    // The tree's own answer, which Find always gives: the tie rule, the whole
    // search for an unusable tolerance, and the reference of the tests.
    int FindInTree(double x, double y, double z) const;

    // Deletes every point; source and tolerance stay.
    void Clear();

    // Points stored.
    int PointCount() const { return static_cast<int>(inserted.size()); }
    // Whether the tree has been built (it is only on need).
    bool HasTree() const { return !nodes.empty(); }

private:
    struct Point {
        double x, y, z;
    };

    Point PointOf(int pointIndex) const;
    int ChildCode(const Point& p, const Point& q) const;
    bool UsesCells() const;
    // The cell hash of a finite point; false for a point no query can match.
    bool CellHashOf(const Point& p, uint64_t& hash) const;
    void AddToCells(int ordinal, uint64_t hash);
    void GrowBuckets();
    // Inserts into the tree the points stored since it was last brought up to date.
    void CatchUpTree() const;
    void TreeInsert(int pointIndex) const;
    int TreeSearch(double x, double y, double z) const;

    // Every stored point in insertion order, and per point its cell hash and
    // the next point of its bucket (-1 ends a chain; -2: not in the cells).
    std::vector<int> inserted;
    std::vector<uint64_t> cellHashes;
    std::vector<int> bucketNext;
    std::vector<int> buckets;  // first point of each bucket, -1 empty; a power of two long
    int64_t cellCount = 0;     // points in the cells
    double cellTolerance = 0.0;  // the tolerance the cells were made for
    bool treeAlone = false;

    // The tree, brought up to date on need: nodes[0] is the root.
    mutable std::vector<WeldNode> nodes;
    mutable int treeCount = 0;  // stored points the tree holds, the first ones
    mutable DynArray<WeldStackEntry> stack;
};

namespace detail {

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
constexpr int FIRST_BUCKET_COUNT = 16;
constexpr int NOT_IN_CELLS = -2;
// Entries an emptied table keeps room for.
constexpr size_t KEPT_CAPACITY = 1024;

constexpr uint8_t CodeBit(int code)
{
    return static_cast<uint8_t>(0x80u >> code);
}

// The lowest code present in mask.
inline int LowestCode(uint8_t mask)
{
    int code = 0;
    while (!(mask & CodeBit(code)))
        ++code;
    return code;
}

inline uint64_t CellHash(double kx, double ky, double kz)
{
    return MixHash(CellKeyBits(kx) ^ MixHash(CellKeyBits(ky) ^ MixHash(CellKeyBits(kz))));
}

// Given |a - b| <= t after rounding, whether the exact difference is within
// t too. Only a rounded difference of exactly t can hide a larger one, and
// the tree's pruning may skip a point that matches only by that rounding.
inline bool ExactlyWithin(double a, double b, double t)
{
    const double s = a - b;
    if (std::fabs(s) < t)
        return true;
    // The rounding error of a - b, exactly (two-sum).
    const double bb = s - a;
    const double error = (a - (s - bb)) + (-b - bb);
    return s > 0.0 ? error <= 0.0 : error >= 0.0;
}

} // namespace detail
using namespace detail;

inline ChainedWeldTable::Point ChainedWeldTable::PointOf(int pointIndex) const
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

inline int ChainedWeldTable::ChildCode(const Point& p, const Point& q) const
{
    int code = (p.x > q.x ? 4 : 0) | (p.y > q.y ? 2 : 0);
    if (kind == KIND_VERTICES && p.z > q.z)
        code |= 1;
    return code;
}

// ---- Cells ----

inline bool ChainedWeldTable::UsesCells() const
{
    return !treeAlone && tolerance == cellTolerance;
}

inline bool ChainedWeldTable::CellHashOf(const Point& p, uint64_t& hash) const
{
    // A coordinate that is not finite is never within a finite tolerance.
    const bool threeD = kind == KIND_VERTICES;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || (threeD && !std::isfinite(p.z)))
        return false;
    const double cell = CELL_TOLERANCES * cellTolerance;
    hash = CellHash(CellKey(p.x, cell), CellKey(p.y, cell), threeD ? CellKey(p.z, cell) : 0.0);
    return true;
}

inline void ChainedWeldTable::AddToCells(int ordinal, uint64_t hash)
{
    cellHashes[ordinal] = hash;
    if (buckets.empty())
        buckets.assign(FIRST_BUCKET_COUNT, -1);
    int& head = buckets[hash & (buckets.size() - 1)];
    bucketNext[ordinal] = head;
    head = ordinal;
    ++cellCount;
    if (cellCount > static_cast<int64_t>(buckets.size()))
        GrowBuckets();
}

inline void ChainedWeldTable::GrowBuckets()
{
    buckets.assign(buckets.size() * 2, -1);
    CountWork(static_cast<int64_t>(inserted.size()));
    const size_t mask = buckets.size() - 1;
    for (int ordinal = 0; ordinal < static_cast<int>(inserted.size()); ++ordinal) {
        if (bucketNext[ordinal] == NOT_IN_CELLS)
            continue;
        int& head = buckets[cellHashes[ordinal] & mask];
        bucketNext[ordinal] = head;
        head = ordinal;
    }
}

inline void ChainedWeldTable::Insert(int pointIndex)
{
    CountWork();
    const int ordinal = static_cast<int>(inserted.size());
    if (ordinal == 0) {
        // The cells are made for the tolerance of the first point.
        cellTolerance = tolerance;
        const double cell = CELL_TOLERANCES * tolerance;
        treeAlone = !(std::isfinite(tolerance) && tolerance > 0.0 && std::isfinite(cell));
    }
    if (!UsesCells())
        treeAlone = true;
    inserted.push_back(pointIndex);
    cellHashes.push_back(0);
    bucketNext.push_back(NOT_IN_CELLS);
    uint64_t hash;
    if (!treeAlone && CellHashOf(PointOf(pointIndex), hash))
        AddToCells(ordinal, hash);
}

inline int ChainedWeldTable::Find(double x, double y, double z) const
{
    if (inserted.empty())
        return -1;
    if (!UsesCells())
        return FindInTree(x, y, z);
    const bool threeD = kind == KIND_VERTICES;
    if (!std::isfinite(x) || !std::isfinite(y) || (threeD && !std::isfinite(z)) || buckets.empty())
        return -1;

    // Every stored point that matches lies in the cells from x - reach to
    // x + reach on each axis: reach exceeds the largest exact difference that
    // rounds to the tolerance, and rounding and CellKey are monotone.
    const double t = tolerance;
    const double reach = MatchReach(t);
    const double cell = CELL_TOLERANCES * t;
    const double query[3] = {x, y, threeD ? z : 0.0};
    double keys[3][MAX_AXIS_CELLS];
    int keyCounts[3] = {1, 1, 1};
    keys[2][0] = 0.0;
    for (int axis = 0; axis < (threeD ? 3 : 2); ++axis) {
        double key = CellKey(query[axis] - reach, cell);
        const double last = CellKey(query[axis] + reach, cell);
        int& count = keyCounts[axis];
        keys[axis][0] = key;
        while (key < last) {
            if (count == MAX_AXIS_CELLS)
                return FindInTree(x, y, z);
            key = NextCellKey(key);
            keys[axis][count++] = key;
        }
    }

    const size_t mask = buckets.size() - 1;
    int found = -1;
    for (int i = 0; i < keyCounts[0]; ++i)
        for (int j = 0; j < keyCounts[1]; ++j)
            for (int k = 0; k < keyCounts[2]; ++k) {
                CountWork();
                const uint64_t hash = CellHash(keys[0][i], keys[1][j], keys[2][k]);
                // A point of another cell in the bucket is passed by its hash. Two
                // cells of one hash would show a point twice: a tie for the tree.
                for (int ordinal = buckets[hash & mask]; ordinal >= 0; ordinal = bucketNext[ordinal]) {
                    CountWork();
                    if (cellHashes[ordinal] != hash)
                        continue;
                    const Point p = PointOf(inserted[ordinal]);
                    if (std::fabs(x - p.x) <= t && std::fabs(y - p.y) <= t && (!threeD || std::fabs(z - p.z) <= t)) {
                        if (found >= 0)
                            return FindInTree(x, y, z);  // a tie: the tree's order decides
                        found = ordinal;
                    }
                }
            }
    if (found < 0)
        return -1;
    // A lone candidate is the tree's answer too unless the tree could have
    // pruned it, which needs a match by rounding alone.
    const Point p = PointOf(inserted[found]);
    if (!ExactlyWithin(x, p.x, t) || !ExactlyWithin(y, p.y, t) || (threeD && !ExactlyWithin(z, p.z, t)))
        return FindInTree(x, y, z);
    return inserted[found];
}

// ---- Tree ----

inline void ChainedWeldTable::CatchUpTree() const
{
    for (; treeCount < static_cast<int>(inserted.size()); ++treeCount)
        TreeInsert(inserted[treeCount]);
}

inline void ChainedWeldTable::TreeInsert(int pointIndex) const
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

inline int ChainedWeldTable::FindInTree(double x, double y, double z) const
{
    CatchUpTree();
    return TreeSearch(x, y, z);
}

inline int ChainedWeldTable::TreeSearch(double x, double y, double z) const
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
        if (std::fabs(x - p.x) <= tolerance && std::fabs(y - p.y) <= tolerance &&
            (!threeD || std::fabs(z - p.z) <= tolerance))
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

inline void ChainedWeldTable::Clear()
{
    // A file of many small objects clears the table once per object: small
    // blocks stay for the next one, large ones go back.
    const auto empty = [](auto& entries) {
        if (entries.capacity() > KEPT_CAPACITY)
            std::remove_reference_t<decltype(entries)>().swap(entries);
        else
            entries.clear();
    };
    empty(inserted);
    empty(cellHashes);
    empty(bucketNext);
    empty(buckets);
    cellCount = 0;
    treeAlone = false;
    empty(nodes);
    treeCount = 0;
    stack.Free();
}

} // namespace chainedweld
