#pragma once

// Finds, among the points already stored for the open object, one within a
// small tolerance of a new point, so the builder can weld equal vertices and
// texture coordinates. Points are named by their index in the source
// object's arrays, which must not change while they are stored (the builder
// only appends).
//
// Which stored point wins when several lie within the tolerance is fixed by
// a point tree (children by the side of the node's point they lie on). On
// ordered input (a grid row by row, a path) that tree grows as deep as the
// input, so the points are also hashed by cells of side 4 x tolerance into
// one open-addressed array of small slots, beside a copy of each point's
// coordinates and cell hash in insertion order: a query probes only the
// cells its match box touches and never reads the object, and the tree,
// built by replaying the inserts in order, is asked only when two or more
// stored points match. A table of a few points is scanned in order instead,
// and makes its cells once it outgrows that.

#include <cmath>
#include <cstdint>
#include <vector>

#include "shell/DynArray.h"

class ModelObject;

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

class WeldTable {
public:
    enum Kind : uint8_t {
        KIND_VERTICES = 0,   // 3D points of ModelObject::vertices
        KIND_TEXCOORDS = 1,  // 2D points of ModelObject::texCoords
    };

    explicit WeldTable(Kind kind) : kind(kind) {}
    WeldTable(const WeldTable&) = delete;
    WeldTable& operator=(const WeldTable&) = delete;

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

    // Sizes the cells and the point arrays once for about this many points
    // (the arrays are made, and so resident, at once), so that a load whose
    // size is known neither rehashes nor grows on the way; more still fit.
    void Reserve(int pointCount);

    // Deletes every point; source and tolerance stay.
    void Clear();

    // Points stored.
    int PointCount() const { return storedCount; }
    // Whether the tree has been built (it is only on need).
    bool HasTree() const { return !nodes.empty(); }

private:
    struct Point {
        double x, y, z;
    };

    Point PointOf(int pointIndex) const;
    // Every coordinate that counts (z only for vertices) is finite: one that
    // is not is never within a finite tolerance.
    bool IsFinite(double x, double y, double z) const
    {
        return std::isfinite(x) && std::isfinite(y) && (kind != KIND_VERTICES || std::isfinite(z));
    }
    // The point lies within the tolerance of (x, y, z) on every axis that counts.
    template <class P>
    bool IsWithin(const P& p, double x, double y, double z) const
    {
        return std::fabs(x - p.x) <= tolerance && std::fabs(y - p.y) <= tolerance &&
               (kind != KIND_VERTICES || std::fabs(z - p.z) <= tolerance);
    }
    int ChildCode(const Point& p, const Point& q) const;
    bool UsesCells() const;
    // The cell hash of a finite point; false for a point no query can match.
    bool CellHashOf(const Point& p, uint64_t& hash) const;
    void AddToCells(int ordinal, uint64_t hash);
    // The hashes of the cells a query's match box touches: how many, 0 for a
    // query no point can match, -1 for one the tree alone answers.
    int QueryCells(double x, double y, double z, uint64_t* hashes) const;
    void ResizeCells(size_t slotCount);
    // Find over the few points stored before the cells are made.
    int ScanPoints(double x, double y, double z) const;
    // The welded vertex of the one candidate point found (or -1 for none).
    int LoneCandidate(int found, double x, double y, double z) const;
    // Inserts into the tree the points stored since it was last brought up to date.
    void CatchUpTree() const;
    void TreeInsert(int pointIndex) const;
    int TreeSearch(double x, double y, double z) const;

    // A stored point as the cells compare it: its coordinates and cell hash.
    struct CellPoint {
        double x, y, z;
        uint64_t hash;
    };
    // A slot of the cells: the high half of a point's cell hash, that most
    // points of other cells on the way are passed unread, and its ordinal;
    // -1 for an empty slot.
    struct CellSlot {
        uint32_t tag;
        int ordinal;
    };

    // Every stored point in insertion order, and its coordinates and hash:
    // the first storedCount entries. Grown in place, as a large load's
    // points would otherwise exist twice while the arrays double.
    DynArray<int> inserted;
    DynArray<CellPoint> points;
    int storedCount = 0;
    // The cells: linear probing from hash & (size - 1), a power of two long
    // (or empty) and at most three quarters full: slots are small, and
    // a tag passes most of a long run unread.
    std::vector<CellSlot> slots;
    size_t reservedSlots = 0;  // the size Reserve asked for
    int64_t cellCount = 0;     // points in the cells
    double cellTolerance = 0.0;  // the tolerance the cells were made for
    double cellSide = 0.0;       // and the cell side and match reach it gives
    double cellReach = 0.0;
    bool treeAlone = false;

    // The tree, brought up to date on need: nodes[0] is the root.
    mutable std::vector<WeldNode> nodes;
    mutable int treeCount = 0;  // stored points the tree holds, the first ones
    mutable DynArray<WeldStackEntry> stack;
};
