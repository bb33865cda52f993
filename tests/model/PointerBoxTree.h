#pragma once

// The box tree as it was with pointer links and the whole box and item in
// every node, kept verbatim as the reference the compact tree must answer
// like: same shape, same query and walk results, in the same order.

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/Geometry.h"
#include "shell/DynArray.h"

struct PointerBoxTreeNode {
    PointerBoxTreeNode* next = nullptr;        // next sibling, in increasing child code
    PointerBoxTreeNode* firstChild = nullptr;
    Box3f box;
    void* item = nullptr;  // the caller's, returned by queries
    // High half: bit 31 - c set when child code c exists. Low half: bit 15 - c
    // set while that child is still to be visited by the running query.
    // Outside queries both halves are equal.
    uint32_t slots = 0;
};

// What the insertion of a large tree keeps per node to find where a new box
// joins its descent; freed once the tree is full, so a finished tree keeps
// only its nodes.
struct PointerBoxTreeTrail {
    // The tests the boxes above it took on the way down, as running limits
    // (as PointerBoxTreePathStep::bound): a box that passes them reaches this node.
    float entry[8] = {};
    // With the flag below in one word: the trails are a large tree's biggest scratch.
    int depth : 31 = 0;
    bool entryKnown : 1 = false;  // false when a NaN lies on the way
    // Node numbers, as a large tree's scratch is kept while its nodes fill.
    int parent = -1;  // -1 for the root
    // An ancestor further up (the root's is the root), spaced so that the
    // deepest ancestor a box still reaches is found in logarithmic steps.
    int jump = -1;
};
static_assert(sizeof(PointerBoxTreeTrail) == 44);

struct PointerBoxTreeStackEntry {
    PointerBoxTreeNode* node = nullptr;
    uint32_t remaining = 0;  // child codes after the one being visited, low-half positions
};

// A node on the path of the last insertion: the child code taken there and
// running bounds of the box tests that held along the path down to it.
struct PointerBoxTreePathStep {
    PointerBoxTreeNode* node = nullptr;
    int code = 0;
    float bound[8] = {};
};

class PointerBoxTree {
public:
    PointerBoxTree() = default;
    // Nodes point into the node array: a copy would point into the original.
    PointerBoxTree(const PointerBoxTree&) = delete;
    PointerBoxTree& operator=(const PointerBoxTree&) = delete;
    // Moving keeps the nodes' block, so their links stay valid; the source
    // is left an empty tree of capacity 0.
    PointerBoxTree(PointerBoxTree&& other) noexcept { *this = std::move(other); }
    PointerBoxTree& operator=(PointerBoxTree&& other) noexcept;

    // Empties the tree for up to capacity boxes (0 or less: none); the node
    // array is only reallocated when the capacity changes.
    void Clear(int capacity);
    // Adds one box. Beyond the capacity the box is dropped without a trace.
    void Insert(const Box3f& box, void* item);

    // Starts a query and returns its first item, or null. With useDepth only
    // items not wholly at or behind the query's zmin are returned, and
    // depthOverlap tells whether the last one overlaps it in z (1) or lies
    // wholly nearer (0). An open query is closed first.
    void* BeginQuery(const Box3f& box, bool withDepth);
    // The same with the box rounded to float.
    void* BeginQuery3d(const Box3d& box, bool withDepth);
    // The next item whose box overlaps the query box in x and y (touching
    // counts), each exactly once; null at the end.
    void* Next();
    // Ends a query (or a walk) before its end, leaving every node as it was.
    void ResetQuery();

    // The tree's own walk from the root, pruned by child codes: the same
    // items as a query, in the same order, at the cost of the tree's shape.
    void* BeginWalk(const Box3f& box, bool withDepth);
    void* NextWalk();

    int Capacity() const { return nodes.Count(); }

    // Trees of at most this many boxes are queried by their walk and keep
    // no index or insertion tables: many small trees cost what they hold.
    static constexpr int WALKED_TREE = 16;

    PointerBoxTreeNode* current = nullptr;  // what the next Next examines; null when the query is over
    Box3f queryBox;
    const Box3f* resultBox = nullptr;  // box of the item last returned; null after a query's end
    DynArray<PointerBoxTreeNode> nodes;       // its count is the capacity
    int count = 0;
    PointerBoxTreeNode* root = nullptr;
    DynArray<PointerBoxTreeStackEntry> stack;  // grows to the deepest path met, never shrinks
    int depth = 0;
    uint8_t useDepth = 0;
    uint8_t depthOverlap = 1;

private:
    // A candidate that passed a query's tests: its node's pre-order number
    // and, in bit 0, its depth flag. Sorting them sorts by pre-order.
    using Hit = uint32_t;
    static Hit MakeHit(int order, uint8_t overlap) { return static_cast<Hit>(order) << 1 | overlap; }

    void InsertNode(const Box3f& box, void* item);
    bool QueryOpen() const
    {
        return current != nullptr || depth > 0 || (index_ && index_->hitAt < index_->hits.size());
    }
    // Numbers the nodes in pre-order and sorts them into the grid.
    void BuildIndex();
    int CellX(double x) const;
    int CellY(double y) const;
    // Whether the node's box passes the query; its hit into hit.
    bool Passes(int node, Hit& hit) const;
    void Push(PointerBoxTreeNode* node, uint32_t remaining);
    // Pops past finished nodes to the next child still to visit, or null.
    PointerBoxTreeNode* Resume(PointerBoxTreeNode* finished);
    int SharedPathLength(const Box3f& box) const;
    void Remember(PointerBoxTreeNode& node, bool finite);
    // The deepest ancestor of node (itself included) whose entry tests the box passes.
    const PointerBoxTreeNode* DeepestReached(const PointerBoxTreeNode* node, const Box3f& box) const;
    int NumberOf(const PointerBoxTreeNode* node) const { return static_cast<int>(node - nodes.Data()); }
    PointerBoxTreeTrail& TrailOf(const PointerBoxTreeNode* node) { return insert_->trails[NumberOf(node)]; }
    const PointerBoxTreeTrail& TrailOf(const PointerBoxTreeNode* node) const { return insert_->trails[NumberOf(node)]; }
    // The descent from the root alone, for small trees.
    void InsertByPlainDescent(PointerBoxTreeNode& node);
    void SetPathStep(int index, PointerBoxTreeNode* node, int code);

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
    static RangeKey XRange(const PointerBoxTreeNode& node)
    {
        return {std::bit_cast<uint32_t>(node.box.xmin), std::bit_cast<uint32_t>(node.box.xmax)};
    }
    static RangeKey YRange(const PointerBoxTreeNode& node)
    {
        return {std::bit_cast<uint32_t>(node.box.ymin), std::bit_cast<uint32_t>(node.box.ymax)};
    }
    static BoxKey XYRange(const PointerBoxTreeNode& node) { return {XRange(node), YRange(node)}; }

    // Open addressing over node numbers, the key being the node's own: a
    // later node with the same key takes the slot over. The table grows
    // with the keys it holds, which in a mesh are often far fewer than its
    // boxes (the x ranges of a grid are its columns): a table costs at
    // most 12 bytes a key it holds.
    template <class Key, class Hash, Key (*KeyOf)(const PointerBoxTreeNode&)>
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
        void Set(const Key& key, const PointerBoxTreeNode* node, const PointerBoxTreeNode* base)
        {
            if (slots.empty())
                return;
            uint32_t& slot = slots[SlotOf(key, base)];
            const bool added = slot == 0;
            slot = static_cast<uint32_t>(node - base) + 1;
            // At most two thirds full keeps the probes short.
            if (added && ++keys * 3 > slots.size() * 2)
                Grow(base);
        }
        const PointerBoxTreeNode* Find(const Key& key, const PointerBoxTreeNode* base) const
        {
            if (slots.empty())
                return nullptr;
            const uint32_t slot = slots[SlotOf(key, base)];
            return slot ? base + (slot - 1) : nullptr;
        }

    private:
        static constexpr size_t FIRST_SIZE = 64;

        // The key's slot, or the free one where it would go.
        size_t SlotOf(const Key& key, const PointerBoxTreeNode* base) const
        {
            const size_t mask = slots.size() - 1;
            size_t i = static_cast<size_t>(Hash{}(key)) & mask;
            while (slots[i] && !(KeyOf(base[slots[i] - 1]) == key))
                i = (i + 1) & mask;
            return i;
        }
        void Grow(const PointerBoxTreeNode* base)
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
        DynArray<PointerBoxTreePathStep> path;
        int pathLength = 0;          // nodes on the path; the last is the last inserted
        int pathFirstNaN = INT_MAX;  // first path node whose box has a NaN in x or y (INT_MAX: none)
        DynArray<PointerBoxTreeTrail> trails;  // per node
        LastNodeTable<BoxKey, BoxKeyHash, XYRange> lastWithBox;
        LastNodeTable<RangeKey, RangeKeyHash, XRange> lastWithX;
        LastNodeTable<RangeKey, RangeKeyHash, YRange> lastWithY;
        PointerBoxTreeNode* lastInserted = nullptr;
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
    bool walking = false;  // Next continues a walk, not an indexed query
    bool indexed = false;  // the index holds every node
};
