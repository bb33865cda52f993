#pragma once

// A sixteen-way search tree of view-space boxes (x, y across the view, z the
// depth, larger z nearer) with an item pointer each where the user wants
// one: the 3D view inserts the box of every projected triangle or object and
// asks for those that overlap an edge or a scan region. Every node holds one
// box's x and y range and sorts the boxes inserted after it into children by
// their child code against it (model/BoxChildCode.h); z plays no part in the
// tree's shape, and z and items live beside the nodes, only when kept.
//
// The tree's shape is its insertion order, so boxes inserted in a sorted
// order (a mesh in row or ring order) make long chains that a walk from the
// root must follow. Queries therefore go through an index made once after
// the inserts (at the first query after one): every node's pre-order number
// and a uniform grid of cells over x and y. A query takes the candidates of
// the cells it covers and returns the overlapping ones in pre-order, the
// items and order of the tree's own walk, which stays for comparison: its
// position lives in an explicit stack and in the low halves of the nodes'
// slot words.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/Geometry.h"
#include "shell/DynArray.h"

// The part of a box that gives the tree its shape.
struct BoxTreeXY {
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
};

// Links are node numbers (-1 for none): half a pointer, and a tree of a
// million triangles is most of the shaded pass's memory.
struct BoxTreeNode {
    int32_t next = -1;  // next sibling, in increasing child code
    int32_t firstChild = -1;
    BoxTreeXY box;
    // High half: bit 31 - c set when child code c exists. Low half: bit 15 - c
    // set while that child is still to be visited by the running query.
    // Outside queries both halves are equal.
    uint32_t slots = 0;
};
static_assert(sizeof(BoxTreeNode) == 28);

// What a tree keeps of every box beside its x and y range, for the users
// that need it: the shaded pass walks without depth and its items are the
// node numbers.
enum BoxTreeKeeps : uint8_t {
    BOX_TREE_XY_ONLY = 0,
    BOX_TREE_DEPTH = 1,  // z, for queries with depth and the result box's z
    BOX_TREE_ITEMS = 2,  // the item of every box
    BOX_TREE_ALL = BOX_TREE_DEPTH | BOX_TREE_ITEMS,
};

struct BoxTreeDepth {
    float zmin = 0.0f, zmax = 0.0f;
};

// What the insertion of a large tree keeps per node to find where a new box
// joins its descent; freed once the tree is full, so a finished tree keeps
// only its nodes. Ten words: the trails are a large tree's biggest scratch.
struct BoxTreeTrail {
    // The tests the boxes above it took on the way down, as running limits
    // (as BoxTreePathStep::bound): a box that passes them reaches this node.
    // With a NaN on the way entry[1] is -infinity, which no box without a
    // NaN in x and y passes.
    float entry[8] = {};
    // Node numbers, as a large tree's scratch is kept while its nodes fill.
    int parent = -1;  // -1 for the root
    // An ancestor further up (the root's is the root), spaced so that the
    // deepest ancestor a box still reaches is found in logarithmic steps.
    int jump = -1;
};
static_assert(sizeof(BoxTreeTrail) == 40);

struct BoxTreeStackEntry {
    int32_t node = -1;
    uint32_t remaining = 0;  // child codes after the one being visited, low-half positions
};

// A node on the path of the last insertion: the child code taken there and
// running bounds of the box tests that held along the path down to it.
struct BoxTreePathStep {
    int32_t node = -1;
    int code = 0;
    float bound[8] = {};
};

class BoxTree {
public:
    BoxTree() = default;
    // Moving keeps the nodes' block; the source is left an empty tree of capacity 0.
    BoxTree(BoxTree&& other) noexcept { *this = std::move(other); }
    BoxTree& operator=(BoxTree&& other) noexcept;

    // Empties the tree for up to capacity boxes (0 or less: none), keeping
    // of each what keeps says beside its x and y range; an array is only
    // reallocated when its size changes.
    void Clear(int capacity, uint8_t keeps = BOX_TREE_ALL);
    // Adds one box; its node number is the count of boxes before it. Beyond
    // the capacity the box is dropped without a trace.
    void Insert(const Box3f& box, void* item = nullptr);

    // Starts a query and returns its first item, or null; for trees that
    // keep items. With useDepth (in a tree that keeps depth) only items not
    // wholly at or behind the query's zmin are returned, and depthOverlap
    // tells whether the last one overlaps it in z (1) or lies wholly nearer
    // (0). An open query is closed first.
    void* BeginQuery(const Box3f& box, bool withDepth);
    // The same with the box rounded to float.
    void* BeginQuery3d(const Box3d& box, bool withDepth);
    // The box rounded to float, as the queries take it.
    static Box3f Rounded(const Box3d& box);
    // The next item whose box overlaps the query box in x and y (touching
    // counts), each exactly once; null at the end.
    void* Next();
    // Ends a query (or a walk) before its end, leaving every node as it was.
    void ResetQuery();

    // The tree's own walk from the root, pruned by child codes: the same
    // boxes as a query, in the same order, at the cost of the tree's shape.
    // Node numbers, -1 at the end.
    int BeginWalkNodes(const Box3f& box, bool withDepth);
    int NextWalkNode();
    // The same as items, for trees that keep them.
    void* BeginWalk(const Box3f& box, bool withDepth) { return ItemAt(BeginWalkNodes(box, withDepth)); }
    void* NextWalk() { return ItemAt(NextWalkNode()); }

    int Capacity() const { return nodes.Count(); }

    // Trees of at most this many boxes are queried by their walk and keep
    // no index or insertion tables: many small trees cost what they hold.
    static constexpr int WALKED_TREE = 16;

    // The box last returned (z 0 when the tree keeps no depth) and its node
    // number; resultNode is -1 after a query's end.
    Box3f resultBox;
    int resultNode = -1;
    int current = -1;  // the node the next walk step examines; -1 when the walk is over
    DynArray<BoxTreeNode> nodes;  // its count is the capacity; node 0 is the root
    DynArray<BoxTreeDepth> depths;  // per node, when kept
    DynArray<void*> items;          // per node, when kept
    int count = 0;
    DynArray<BoxTreeStackEntry> stack;  // grows to the deepest path met, never shrinks
    int depth = 0;
    uint8_t useDepth = 0;
    uint8_t depthOverlap = 1;

private:
    // A candidate that passed a query's tests: its node's pre-order number
    // and, in bit 0, its depth flag. Sorting them sorts by pre-order.
    using Hit = uint32_t;
    static Hit MakeHit(int order, uint8_t overlap) { return static_cast<Hit>(order) << 1 | overlap; }

    void InsertNode(int node);
    bool QueryOpen() const
    {
        return current >= 0 || depth > 0 || (index_ && index_->hitAt < index_->hits.size());
    }
    // Null for a tree that keeps no items: its queries give node numbers.
    void* ItemAt(int node) const { return node >= 0 && node < items.Count() ? items[node] : nullptr; }
    void SetResult(int node);
    // Numbers the nodes in pre-order and sorts them into the grid.
    void BuildIndex();
    int CellX(double x) const;
    int CellY(double y) const;
    // Whether the node's box passes the query; its hit into hit.
    bool Passes(int node, Hit& hit) const;
    void Push(int node, uint32_t remaining);
    // Pops past finished nodes to the next child still to visit, or -1.
    int Resume(int finished);
    int SharedPathLength(const BoxTreeXY& box) const;
    void Remember(int node, bool finite);
    // The deepest ancestor of node (itself included) whose entry tests the box passes, or -1.
    int DeepestReached(int node, const BoxTreeXY& box) const;
    BoxTreeTrail& TrailOf(int node) { return insert_->trails[node]; }
    const BoxTreeTrail& TrailOf(int node) const { return insert_->trails[node]; }
    // The descent from the root alone, for small trees.
    void InsertByPlainDescent(int node);
    // Where the link to parent's child of this code is, or would go.
    int32_t* ChildLink(BoxTreeNode& parent, int code);
    // The query's box and depth rule, for a walk or an indexed query.
    void SetQuery(const Box3f& box, bool withDepth);
    void SetPathStep(int index, int node, int code);

    // The node last inserted with the same box, the same x range and the
    // same y range (as stored). Boxes that come back ring after ring, or row
    // after row, share the way down with those nodes as far as they pass
    // their entry tests, and start their descent at the deepest such node.
    struct RangeKey {
        uint32_t low = 0, high = 0;
        bool operator==(const RangeKey& other) const = default;
    };
    struct RangeKeyHash {
        size_t operator()(const RangeKey& key) const;
    };
    struct BoxKey {
        RangeKey x, y;
        bool operator==(const BoxKey& other) const = default;
    };
    struct BoxKeyHash {
        size_t operator()(const BoxKey& key) const;
    };
    static RangeKey XRange(const BoxTreeNode& node)
    {
        return {std::bit_cast<uint32_t>(node.box.xmin), std::bit_cast<uint32_t>(node.box.xmax)};
    }
    static RangeKey YRange(const BoxTreeNode& node)
    {
        return {std::bit_cast<uint32_t>(node.box.ymin), std::bit_cast<uint32_t>(node.box.ymax)};
    }
    static BoxKey XYRange(const BoxTreeNode& node) { return {XRange(node), YRange(node)}; }

    // Open addressing over node numbers, the key being the node's own: a
    // later node with the same key takes the slot over. The table grows
    // with the keys it holds, which in a mesh are often far fewer than its
    // boxes (the x ranges of a grid are its columns): a table costs at
    // most 12 bytes a key it holds.
    template <class Key, class Hash, Key (*KeyOf)(const BoxTreeNode&)>
    class LastNodeTable {
    public:
        // Empty; capacity 0 or less keeps nothing.
        void Reset(int capacity)
        {
            keys = 0;
            if (capacity <= 0) {
                slots = std::vector<uint32_t>();
                return;
            }
            if (slots.size() != FIRST_SIZE)
                slots = std::vector<uint32_t>(FIRST_SIZE);
            else
                std::fill(slots.begin(), slots.end(), 0u);
        }
        // base: the tree's first node, which node numbers count from.
        void Set(const Key& key, int node, const BoxTreeNode* base)
        {
            if (slots.empty())
                return;
            uint32_t& slot = slots[SlotOf(key, base)];
            const bool added = slot == 0;
            slot = static_cast<uint32_t>(node) + 1;
            // At most two thirds full keeps the probes short.
            if (added && ++keys * 3 > slots.size() * 2)
                Grow(base);
        }
        // The node, or -1.
        int Find(const Key& key, const BoxTreeNode* base) const
        {
            if (slots.empty())
                return -1;
            return static_cast<int>(slots[SlotOf(key, base)]) - 1;
        }

    private:
        static constexpr size_t FIRST_SIZE = 64;

        // The key's slot, or the free one where it would go.
        size_t SlotOf(const Key& key, const BoxTreeNode* base) const
        {
            const size_t mask = slots.size() - 1;
            size_t i = static_cast<size_t>(Hash{}(key)) & mask;
            while (slots[i] && !(KeyOf(base[slots[i] - 1]) == key))
                i = (i + 1) & mask;
            return i;
        }
        void Grow(const BoxTreeNode* base)
        {
            std::vector<uint32_t> old(slots.size() * 2);
            old.swap(slots);
            for (uint32_t slot : old)
                if (slot)
                    slots[SlotOf(KeyOf(base[slot - 1]), base)] = slot;
        }
        std::vector<uint32_t> slots;  // node number + 1, 0 free; a power of two of them, or none
        size_t keys = 0;
    };
    // What only insertion uses, for trees above WALKED_TREE; gone once the
    // tree is full.
    struct InsertScratch {
        // The path of the last insertion, so that a box following its
        // predecessor (sorted input makes deep chains) skips the shared part of
        // the descent; the tree is the same as with a plain descent from the root.
        DynArray<BoxTreePathStep> path;
        int pathLength = 0;          // nodes on the path; the last is the last inserted
        int pathFirstNaN = INT_MAX;  // first path node whose box has a NaN in x or y (INT_MAX: none)
        DynArray<BoxTreeTrail> trails;  // per node
        // Per node r where its jump climbs 2^r - 1 levels: the ladder needs
        // no depths, and a byte beside the trail keeps it at ten words.
        DynArray<uint8_t> rungs;
        LastNodeTable<BoxKey, BoxKeyHash, XYRange> lastWithBox;
        LastNodeTable<RangeKey, RangeKeyHash, XRange> lastWithX;
        LastNodeTable<RangeKey, RangeKeyHash, YRange> lastWithY;
        int lastInserted = -1;
    };
    std::unique_ptr<InsertScratch> insert_;
    bool shortcuts = false;  // capacity above WALKED_TREE

    // The index of the queries of trees above WALKED_TREE.
    struct QueryIndex {
        std::vector<int> preorder;    // per node
        std::vector<int> inPreorder;  // the nodes by pre-order number
        double gridX = 0.0, gridY = 0.0;          // the grid's lower corner
        double cellsPerX = 0.0, cellsPerY = 0.0;  // cells per unit along x and y
        int cellsX = 1, cellsY = 1;
        std::vector<int> cellStart;  // per cell its first entry in cellNodes; one more at the end
        std::vector<int> cellNodes;
        std::vector<int> wideNodes;  // boxes of many cells or with non-finite bounds: every query tries them
        std::vector<Hit> hits;       // the running query's results, in pre-order
        size_t hitAt = 0;
    };
    std::unique_ptr<QueryIndex> index_;
    BoxTreeXY query_;
    float queryZmin_ = 0.0f, queryZmax_ = 0.0f;
    uint8_t keeps_ = BOX_TREE_ALL;
    bool walking = false;  // Next continues a walk, not an indexed query
    bool indexed = false;  // the index holds every node
};
