#include "model/BoxTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "model/BoxChildCode.h"
#include "model/WorkScope.h"
#include "tests/model/RandomBoxes.h"

namespace {

constexpr float NOT_A_NUMBER_F = std::numeric_limits<float>::quiet_NaN();

// Items are the addresses of the entries of one array, so a result maps back to its index.
struct Items {
    explicit Items(int n) : ids(static_cast<size_t>(n)) {}
    void* operator[](int i) { return &ids[static_cast<size_t>(i)]; }
    int IndexOf(void* item) const { return static_cast<int>(static_cast<const int*>(item) - ids.data()); }
    std::vector<int> ids;
};

struct Hit {
    int index;
    int depthOverlap;
    bool operator==(const Hit&) const = default;
    bool operator<(const Hit& o) const { return index < o.index; }
};

// Runs a query to its end; every result with its depth flag, sorted.
std::vector<Hit> Query(BoxTree& tree, Items& items, const Box3f& box, bool withDepth)
{
    std::vector<Hit> hits;
    for (void* item = tree.BeginQuery(box, withDepth); item; item = tree.Next()) {
        EXPECT_GE(tree.resultNode, 0);
        hits.push_back({items.IndexOf(item), withDepth ? tree.depthOverlap : -1});
    }
    EXPECT_EQ(tree.resultNode, -1);
    std::sort(hits.begin(), hits.end());
    return hits;
}

// The same answer by testing every box.
std::vector<Hit> BruteForce(const std::vector<Box3f>& boxes, int stored, const Box3f& q, bool withDepth)
{
    std::vector<Hit> hits;
    for (int i = 0; i < stored; ++i) {
        const Box3f& b = boxes[static_cast<size_t>(i)];
        if (q.xmax < b.xmin || q.xmin > b.xmax || q.ymax < b.ymin || q.ymin > b.ymax)
            continue;
        if (!withDepth) {
            hits.push_back({i, -1});
            continue;
        }
        if (q.zmax < b.zmin)
            hits.push_back({i, 0});
        else if (q.zmin < b.zmax)
            hits.push_back({i, 1});
    }
    return hits;
}

bool HalvesEqual(const BoxTree& tree)
{
    for (int i = 0; i < tree.count; ++i) {
        const uint32_t slots = tree.nodes[i].slots;
        if ((slots >> 16) != (slots & 0xffff))
            return false;
    }
    return true;
}

// About one random box in this many has a NaN bound where a test asks for them.
constexpr int SOME_NAN = 40;

TEST(BoxTreeInsert, BeyondTheCapacityIsDropped)
{
    Items items(3);
    BoxTree tree;
    tree.Clear(2);
    tree.Insert(B(0, 1, 0, 1), items[0]);
    tree.Insert(B(0, 1, 0, 1), items[1]);
    tree.Insert(B(0, 1, 0, 1), items[2]);
    EXPECT_EQ(tree.count, 2);
    EXPECT_EQ(Query(tree, items, B(0, 1, 0, 1), false), (std::vector<Hit>{{0, -1}, {1, -1}}));

    for (int capacity : {0, -1}) {
        tree.Clear(capacity);
        EXPECT_EQ(tree.Capacity(), 0);
        tree.Insert(B(0, 1, 0, 1), items[0]);
        EXPECT_EQ(tree.count, 0);
        EXPECT_EQ(tree.BeginQuery(B(0, 1, 0, 1), false), nullptr);
    }
}

TEST(BoxTreeQuery, EmptyTree)
{
    BoxTree tree;
    EXPECT_EQ(tree.depthOverlap, 1);
    EXPECT_EQ(tree.BeginQuery(B(0, 1, 0, 1), true), nullptr);
    EXPECT_EQ(tree.resultNode, -1);
    tree.Clear(10);
    EXPECT_EQ(tree.BeginQuery(B(0, 1, 0, 1), false), nullptr);
    EXPECT_EQ(tree.Next(), nullptr);
}

TEST(BoxTreeQuery, TouchingCounts)
{
    Items items(1);
    BoxTree tree;
    tree.Clear(1);
    tree.Insert(B(0, 10, 0, 10), items[0]);
    const Box3f touching[] = {B(10, 12, 3, 4), B(-2, 0, 3, 4), B(3, 4, 10, 11), B(3, 4, -5, 0), B(10, 11, 10, 11)};
    for (const Box3f& q : touching)
        EXPECT_EQ(Query(tree, items, q, false).size(), 1u);
    EXPECT_TRUE(Query(tree, items, B(10.001f, 12, 3, 4), false).empty());
    EXPECT_TRUE(Query(tree, items, B(3, 4, -5, -0.001f), false).empty());
}

TEST(BoxTreeQuery, ChildCodesPruneWholeSubtrees)
{
    Items items(3);
    BoxTree tree;
    tree.Clear(3);
    tree.Insert(B(0, 10, 0, 10), items[0]);
    tree.Insert(B(2, 3, 2, 3), items[1]);
    tree.Insert(B(20, 30, 0, 10), items[2]);
    // Children of the root, node 0, in increasing code: 13, then 15.
    const BoxTreeNode& root = tree.nodes[0];
    EXPECT_EQ(root.firstChild, 2);
    EXPECT_EQ(tree.nodes[2].next, 1);
    EXPECT_EQ(tree.nodes[1].next, -1);
    EXPECT_EQ(root.slots, (0x80008000u >> 13) | (0x80008000u >> 15));

    void* first = tree.BeginQuery(B(25, 26, 5, 6), false);
    EXPECT_EQ(first, items[2]);
    EXPECT_EQ(tree.resultNode, 2);
    EXPECT_EQ(tree.resultBox.xmin, 20);
    EXPECT_EQ(tree.resultBox.xmax, 30);
    EXPECT_EQ(tree.Next(), nullptr);
    EXPECT_TRUE(HalvesEqual(tree));
}

TEST(BoxTreeQuery, DepthSkipsItemsBehindAndFlagsThoseInFront)
{
    Items items(3);
    BoxTree tree;
    tree.Clear(3);
    tree.Insert(B(0, 1, 0, 1, 0, 2), items[0]);  // wholly at or behind the query's zmin
    tree.Insert(B(0, 1, 0, 1, 5, 6), items[1]);  // wholly nearer
    tree.Insert(B(0, 1, 0, 1, 1, 3), items[2]);  // overlapping in depth
    const Box3f q = B(0, 1, 0, 1, 2, 4);
    EXPECT_EQ(Query(tree, items, q, true), (std::vector<Hit>{{1, 0}, {2, 1}}));
    EXPECT_EQ(Query(tree, items, q, false).size(), 3u);
}

TEST(BoxTreeQuery, HalvesEqualAgainAfterTheEndOrAReset)
{
    std::mt19937 random(7);
    const std::vector<Box3f> boxes = RandomBoxes(random, 300, 0);
    Items items(300);
    BoxTree tree;
    tree.Clear(300);
    for (int i = 0; i < 300; ++i)
        tree.Insert(boxes[static_cast<size_t>(i)], items[i]);
    EXPECT_TRUE(HalvesEqual(tree));
    Query(tree, items, B(5, 9, 5, 9), false);
    EXPECT_TRUE(HalvesEqual(tree));

    // The tree's own walk leaves cleared bits on the nodes of its stack.
    ASSERT_NE(tree.BeginWalk(B(0, 30, 0, 30), false), nullptr);
    ASSERT_NE(tree.NextWalk(), nullptr);
    EXPECT_FALSE(HalvesEqual(tree));
    tree.ResetQuery();
    EXPECT_TRUE(HalvesEqual(tree));
    EXPECT_EQ(tree.depth, 0);
    EXPECT_EQ(tree.current, -1);
    EXPECT_EQ(tree.resultNode, -1);
}

TEST(BoxTreeQuery, EveryOverlappingItemExactlyOnce)
{
    std::mt19937 random(12345);
    for (bool withNaN : {false, true}) {
        const int n = 500;
        const std::vector<Box3f> boxes = RandomBoxes(random, n, withNaN ? SOME_NAN : 0);
        Items items(n);
        BoxTree tree;
        tree.Clear(n);
        for (int i = 0; i < n; ++i)
            tree.Insert(boxes[static_cast<size_t>(i)], items[i]);
        const std::vector<Box3f> queries = RandomBoxes(random, 200, withNaN ? SOME_NAN : 0);
        for (const Box3f& q : queries) {
            for (bool withDepth : {false, true}) {
                EXPECT_EQ(Query(tree, items, q, withDepth), BruteForce(boxes, n, q, withDepth));
                EXPECT_TRUE(HalvesEqual(tree));
            }
        }
    }
}

TEST(BoxTreeQuery, AnAbandonedQueryIsClosedByTheNext)
{
    std::mt19937 random(99);
    const int n = 400;
    const std::vector<Box3f> boxes = RandomBoxes(random, n + 50, 0);
    Items items(n + 50);
    BoxTree tree;
    tree.Clear(n + 50);
    for (int i = 0; i < n; ++i)
        tree.Insert(boxes[static_cast<size_t>(i)], items[i]);
    const Box3f wide = B(0, 30, 0, 30, 0, 30);
    const std::vector<Box3f> queries = RandomBoxes(random, 50, 0);
    int stored = n;
    for (size_t k = 0; k < queries.size(); ++k) {
        ASSERT_NE(tree.BeginQuery(wide, false), nullptr);  // abandoned after its first result
        if (k % 2 == 1) {
            // An insert in the middle of an open query.
            tree.Insert(boxes[static_cast<size_t>(stored)], items[stored]);
            ++stored;
        } else if (k % 4 == 0) {
            tree.BeginQuery3d(Box3d{0, 30, 0, 30, 0, 30}, true);
        }
        EXPECT_EQ(Query(tree, items, queries[k], false), BruteForce(boxes, stored, queries[k], false)) << k;
        EXPECT_EQ(Query(tree, items, queries[k], true), BruteForce(boxes, stored, queries[k], true)) << k;
    }
}

TEST(BoxTreeQuery, BeginQuery3dRoundsToFloat)
{
    Items items(2);
    BoxTree tree;
    tree.Clear(2);
    tree.Insert(B(0, 1, 0, 1, 0, 1), items[0]);
    tree.Insert(B(5, 6, 0, 1, 0, 1), items[1]);
    EXPECT_EQ(tree.BeginQuery3d(Box3d{1.00000001, 2, 0, 1, -1, 2}, true), items[0]);  // rounds onto xmax 1
    EXPECT_EQ(tree.depthOverlap, 1);
    EXPECT_EQ(tree.Next(), nullptr);
    // The empty box never overlaps anything.
    EXPECT_EQ(tree.BeginQuery3d(Box3d{}, false), nullptr);
}

TEST(BoxTreeQuery, MovedTreesKeepTheirNodes)
{
    Items items(3);
    BoxTree tree;
    tree.Clear(3);
    tree.Insert(B(0, 10, 0, 10), items[0]);
    tree.Insert(B(2, 3, 2, 3), items[1]);
    ASSERT_NE(tree.BeginQuery(B(0, 10, 0, 10), false), nullptr);  // left open
    BoxTree moved(std::move(tree));
    EXPECT_EQ(Query(moved, items, B(2, 3, 2, 3), false), (std::vector<Hit>{{0, -1}, {1, -1}}));
    moved.Insert(B(20, 30, 0, 10), items[2]);
    EXPECT_EQ(Query(moved, items, B(25, 26, 5, 6), false), (std::vector<Hit>{{2, -1}}));

    // The source is an empty tree that works again after a Clear.
    EXPECT_EQ(tree.Capacity(), 0);
    EXPECT_EQ(tree.BeginQuery(B(0, 10, 0, 10), false), nullptr);
    tree.Insert(B(0, 1, 0, 1), items[0]);
    EXPECT_EQ(tree.count, 0);
    tree.Clear(1);
    tree.Insert(B(0, 1, 0, 1), items[0]);
    EXPECT_EQ(Query(tree, items, B(0, 1, 0, 1), false), (std::vector<Hit>{{0, -1}}));

    BoxTree assigned;
    assigned = std::move(moved);
    EXPECT_EQ(Query(assigned, items, B(-1, 40, -1, 11), false).size(), 3u);
    EXPECT_EQ(moved.count, 0);
}

// ---- The shape of the tree ----

// The plain descent from the root, for comparison: per node its children by code.
struct ReferenceTree {
    std::vector<Box3f> boxes;
    std::vector<std::map<int, int>> children;

    void Insert(const Box3f& b)
    {
        boxes.push_back(b);
        children.emplace_back();
        const int added = static_cast<int>(boxes.size()) - 1;
        if (added == 0)
            return;
        int node = 0;
        for (;;) {
            const int code = BoxChildCode(b, boxes[static_cast<size_t>(node)]);
            auto& kids = children[static_cast<size_t>(node)];
            const auto found = kids.find(code);
            if (found == kids.end()) {
                kids[code] = added;
                return;
            }
            node = found->second;
        }
    }
};

void ExpectSameShape(const BoxTree& tree, const ReferenceTree& reference)
{
    ASSERT_EQ(tree.count, static_cast<int>(reference.boxes.size()));
    for (int i = 0; i < tree.count; ++i) {
        const BoxTreeNode& node = tree.nodes[i];
        std::map<int, int> children;
        uint32_t codes = 0;
        for (int index = node.firstChild; index >= 0; index = tree.nodes[index].next) {
            const int code = BoxChildCode(tree.nodes[index].box, node.box);
            EXPECT_TRUE(children.empty() || children.rbegin()->first < code) << "children out of order at " << i;
            children[code] = index;
            codes |= BoxChildBit(code);
        }
        ASSERT_EQ(children, reference.children[static_cast<size_t>(i)]) << "node " << i;
        EXPECT_EQ(node.slots, (codes << 16) | codes) << "node " << i;
    }
}

TEST(BoxTreeInsert, SameShapeAsAPlainDescent)
{
    std::mt19937 random(4242);
    std::vector<std::vector<Box3f>> sequences;
    sequences.push_back(RandomBoxes(random, 1000, 0));
    sequences.push_back(RandomBoxes(random, 1000, SOME_NAN));
    std::vector<Box3f> sorted, nested, alternating, descending;
    for (int i = 0; i < 1000; ++i) {
        const float f = static_cast<float>(i);
        sorted.push_back(B(f, f + 1, 0, 1));
        nested.push_back(B(f, 2000 - f, f, 2000 - f));
        alternating.push_back(B(f, f + 1, (i % 3) * 2.0f, (i % 3) * 2.0f + 1));
        descending.push_back(B(-f, 1 - f, -f, 1 - f));
    }
    sequences.push_back(sorted);
    sequences.push_back(nested);
    sequences.push_back(alternating);
    sequences.push_back(descending);
    // A sorted run interrupted by NaN boxes and jumps back.
    std::vector<Box3f> interrupted = sorted;
    for (size_t i = 0; i < interrupted.size(); i += 97)
        interrupted[i].xmax = NOT_A_NUMBER_F;
    for (size_t i = 50; i < interrupted.size(); i += 131)
        interrupted[i] = B(0.5f, 0.75f, 0, 1);
    sequences.push_back(interrupted);
    // Boxes that come back, as a tube seen end-on gives them: ring after
    // ring, shuffled, and among other boxes.
    std::vector<Box3f> rings, shuffledRings, mixed;
    for (int ring = 0; ring < 50; ++ring)
        for (int j = 0; j < 20; ++j) {
            const float a = static_cast<float>(j);
            rings.push_back(B(a, a + 1.5f, 20 - a, 22 - a));
        }
    shuffledRings = rings;
    std::shuffle(shuffledRings.begin(), shuffledRings.end(), random);
    for (size_t i = 0; i < sorted.size(); ++i) {
        mixed.push_back(sorted[i]);
        mixed.push_back(rings[i % 40]);
    }
    // A tube seen from the side: ring after ring along x, each ring's boxes
    // stacked in y, every box twice.
    std::vector<Box3f> sideways;
    for (int ring = 0; ring < 60; ++ring)
        for (int j = 0; j < 16; ++j) {
            const float x = static_cast<float>(ring);
            const float y = std::sin(static_cast<float>(j) * 0.4f);
            sideways.push_back(B(x, x + 1, std::min(y, y + 0.3f), y + 0.3f));
            sideways.push_back(sideways.back());
        }
    sequences.push_back(rings);
    sequences.push_back(shuffledRings);
    sequences.push_back(mixed);
    sequences.push_back(sideways);

    for (size_t s = 0; s < sequences.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "sequence " << s);
        const std::vector<Box3f>& boxes = sequences[s];
        BoxTree tree;
        tree.Clear(static_cast<int>(boxes.size()));
        ReferenceTree reference;
        for (const Box3f& b : boxes) {
            tree.Insert(b, nullptr);
            reference.Insert(b);
        }
        ExpectSameShape(tree, reference);
    }
}

TEST(BoxTreeBadInput, RingsOfBoxesStartWhereTheirEarlierRingsLeadThem)
{
    // A tube of 3000 rings of 72 triangle boxes. Seen end-on every ring
    // repeats the last; seen from the side the rings follow each other along
    // x. Either way each box would otherwise walk down a chain as long as
    // the rings before it.
    const int rings = 3000;
    const int perRing = 72;
    for (const bool endOn : {true, false})
    for (const bool shuffled : {false, true}) {
        SCOPED_TRACE(testing::Message() << (endOn ? "end-on" : "from the side")
                                        << (shuffled ? ", shuffled" : ", ring by ring"));
        std::vector<Box3f> boxes;
        for (int ring = 0; ring < rings; ++ring)
            for (int j = 0; j < perRing; ++j) {
                const float a = static_cast<float>(j);
                const float y = 100 * std::sin(a * 0.087f);
                const float x = endOn ? a : static_cast<float>(ring);
                boxes.push_back(B(x, x + 1.5f, std::min(y, y + 9.0f), y + 9.0f));
            }
        if (shuffled)
            std::shuffle(boxes.begin(), boxes.end(), std::mt19937(7));
        const modeltest::WorkScope work;
        BoxTree tree;
        tree.Clear(static_cast<int>(boxes.size()));
        for (const Box3f& b : boxes)
            tree.Insert(b, nullptr);
        EXPECT_LE(work.Steps(), 100 * static_cast<int64_t>(boxes.size()));
    }
}

TEST(BoxTreeBadInput, HundredThousandSortedBoxes)
{
    const int n = 100000;
    Items items(n);
    const Box3f everything = B(-1, 2.0f * n + 1, -1, 2.0f * n + 1);
    for (int pattern = 0; pattern < 2; ++pattern) {
        SCOPED_TRACE(pattern == 0 ? "side by side" : "nested");
        const Box3f probe = pattern == 0 ? B(50000.25f, 50000.5f, 0.5f, 0.5f)
                                         : B(50000.25f, 50000.5f, 50000.25f, 50000.5f);
        std::vector<void*> middle, all;
        middle.reserve(n);
        all.reserve(n);

        const modeltest::WorkScope work;
        BoxTree tree;
        tree.Clear(n);
        for (int i = 0; i < n; ++i) {
            const float f = static_cast<float>(i);
            // A chain of code 13 (side by side), or of code 15 (nested).
            tree.Insert(pattern == 0 ? B(f, f + 1, 0, 1) : B(f, 2.0f * n - f, f, 2.0f * n - f), items[i]);
        }
        for (void* item = tree.BeginQuery(probe, false); item; item = tree.Next())
            middle.push_back(item);
        for (void* item = tree.BeginQuery(everything, false); item; item = tree.Next())
            all.push_back(item);
        // Abandoned deep in the chain, then closed.
        tree.BeginQuery(everything, false);
        for (int i = 0; i < n / 2; ++i)
            tree.Next();
        tree.ResetQuery();
        // Inserting into the chain skips the shared part of its path, and
        // the queries visit each node a bounded number of times: n log n at
        // most, where a descent from the root every time would be n^2 / 2.
        EXPECT_LE(work.Steps(), 3 * n * std::log2(n));

        ASSERT_EQ(tree.count, n);
        if (pattern == 0) {
            ASSERT_EQ(middle.size(), 1u);
            EXPECT_EQ(items.IndexOf(middle[0]), 50000);
        } else {
            EXPECT_EQ(middle.size(), 50001u);
        }
        ASSERT_EQ(all.size(), static_cast<size_t>(n));
        bool inOrder = true;  // pre-order down the chain
        for (int i = 0; i < n; ++i)
            inOrder = inOrder && items.IndexOf(all[static_cast<size_t>(i)]) == i;
        EXPECT_TRUE(inOrder);
        EXPECT_TRUE(HalvesEqual(tree));
        EXPECT_GE(tree.stack.Count(), n - 1);  // the stack grew to the chain's depth
    }
}

// ---- The indexed query against the tree's own walk ----

struct Step {
    void* item;
    int depthOverlap;
    int node;
    std::array<uint32_t, 6> box;  // bits, so that NaN bounds compare
    bool operator==(const Step&) const = default;
};

// The items of a query in the order given, with their flags and boxes.
std::vector<Step> Sequence(BoxTree& tree, const Box3f& q, bool withDepth, bool walk)
{
    std::vector<Step> steps;
    for (void* item = walk ? tree.BeginWalk(q, withDepth) : tree.BeginQuery(q, withDepth); item;
         item = walk ? tree.NextWalk() : tree.Next())
        steps.push_back({item, withDepth ? tree.depthOverlap : -1, tree.resultNode, BitsOf(tree.resultBox)});
    return steps;
}

// The triangle boxes of a w x h grid of unit squares, two triangles a
// square, in row order as a mesh builder makes them.
std::vector<Box3f> GridRows(int w, int h)
{
    std::vector<Box3f> boxes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int t = 0; t < 2; ++t)
                boxes.push_back(B(static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(y),
                                  static_cast<float>(y + 1), static_cast<float>(t), static_cast<float>(t + 1)));
    return boxes;
}

TEST(BoxTreeQuery, SameItemsInTheSameOrderAsTheWalk)
{
    std::mt19937 random(2024);
    std::vector<std::vector<Box3f>> sets;
    sets.push_back(RandomBoxes(random, 800, 0));
    sets.push_back(RandomBoxes(random, 800, SOME_NAN));
    sets.push_back(GridRows(30, 20));
    std::vector<Box3f> sorted, nested, inverted;
    for (int i = 0; i < 600; ++i) {
        const float f = static_cast<float>(i) / 30.0f;
        sorted.push_back(B(f, f + 0.5f, 0, 1, f, f + 1));
        nested.push_back(B(f, 40 - f, f, 40 - f, 0, f));
        // Boxes with min above max, infinite and empty ones among ordinary ones.
        inverted.push_back(i % 7 == 0   ? B(f + 1, f, 3, 2)
                           : i % 11 == 0 ? B(-INFINITY, f, 0, INFINITY)
                           : i % 13 == 0 ? B(1e38f, -1e38f, 1e38f, -1e38f)
                                         : B(f, f + 1, f / 2, f / 2 + 1));
    }
    sets.push_back(sorted);
    sets.push_back(nested);
    sets.push_back(inverted);

    for (size_t s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "set " << s);
        const std::vector<Box3f>& boxes = sets[s];
        Items items(static_cast<int>(boxes.size()));
        BoxTree tree;
        tree.Clear(static_cast<int>(boxes.size()));
        for (size_t i = 0; i < boxes.size(); ++i)
            tree.Insert(boxes[i], items[static_cast<int>(i)]);
        std::vector<Box3f> queries = RandomBoxes(random, 150, s == 1 ? SOME_NAN : 0);
        queries.push_back(B(-1e30f, 1e30f, -1e30f, 1e30f, -1e30f, 1e30f));
        queries.push_back(B(NOT_A_NUMBER_F, 5, 2, NOT_A_NUMBER_F, 0, 3));
        queries.push_back(B(5, 4, 5, 4));  // min above max
        for (size_t k = 0; k < queries.size(); ++k) {
            for (bool withDepth : {false, true}) {
                const std::vector<Step> walked = Sequence(tree, queries[k], withDepth, true);
                EXPECT_EQ(Sequence(tree, queries[k], withDepth, false), walked) << "query " << k;
            }
            // Abandoned after its first item, the next query is whole.
            if (tree.BeginQuery(queries[k], false)) {
                tree.ResetQuery();
                EXPECT_EQ(tree.Next(), nullptr);
                EXPECT_EQ(tree.resultNode, -1);
            }
            EXPECT_TRUE(HalvesEqual(tree));
        }
    }
}

TEST(BoxTreeQuery, InsertsAfterAQueryAreFoundByTheNext)
{
    Items items(3);
    BoxTree tree;
    tree.Clear(3);
    tree.Insert(B(0, 1, 0, 1), items[0]);
    EXPECT_EQ(Query(tree, items, B(0, 9, 0, 9), false), (std::vector<Hit>{{0, -1}}));
    tree.Insert(B(5, 6, 5, 6), items[1]);
    tree.Insert(B(0.5f, 0.75f, 0.5f, 0.75f), items[2]);
    EXPECT_EQ(Query(tree, items, B(0, 9, 0, 9), false), (std::vector<Hit>{{0, -1}, {1, -1}, {2, -1}}));
    tree.Clear(3);
    EXPECT_EQ(tree.BeginQuery(B(0, 9, 0, 9), false), nullptr);
}

TEST(BoxTreeBadInput, RowOrderedGridQueriesExamineOnlyWhatIsNear)
{
    // 200 x 200 squares, 80,000 triangle boxes in row order: a chain of
    // rows that the walk follows for every query.
    const int side = 200;
    const std::vector<Box3f> boxes = GridRows(side, side);
    const int n = static_cast<int>(boxes.size());
    Items items(n);
    BoxTree tree;
    tree.Clear(n);
    for (int i = 0; i < n; ++i)
        tree.Insert(boxes[static_cast<size_t>(i)], items[i]);
    tree.BeginQuery(B(0, 0, 0, 0), false);  // the index is made here
    tree.ResetQuery();

    // 480 scan rows across the whole width, as the shaded renderer asks.
    int64_t found = 0;
    const modeltest::WorkScope rows;
    for (int r = 0; r < 480; ++r) {
        const float y = (static_cast<float>(r) + 0.5f) * side / 480.0f;
        for (void* item = tree.BeginQuery(B(-1, side + 1.0f, y, y), false); item; item = tree.Next())
            ++found;
    }
    // Each row meets 2 x 200 triangles (or twice that on a grid line); the
    // work stays within a small multiple of that and of the cells crossed.
    EXPECT_GE(found, 480 * 2 * side);
    EXPECT_LE(rows.Steps(), 4 * found + 480 * 4 * side);

    // Short edges in the middle of the mesh: a bounded number of candidates each.
    const modeltest::WorkScope edges;
    int64_t edgeHits = 0;
    for (int k = 0; k < 1000; ++k) {
        const float x = 10.25f + static_cast<float>(k % 180), y = 10.5f + static_cast<float>(k / 6);
        for (void* item = tree.BeginQuery(B(x, x + 0.5f, y, y + 0.25f), false); item; item = tree.Next())
            ++edgeHits;
    }
    EXPECT_EQ(edgeHits, 1000 * 2);
    EXPECT_LE(edges.Steps(), 1000 * 40);

    // The walk, for the record of what the index saves: one row costs it far more.
    const modeltest::WorkScope walk;
    for (void* item = tree.BeginWalk(B(-1, side + 1.0f, 100.5f, 100.5f), false); item; item = tree.NextWalk()) {
    }
    EXPECT_GT(walk.Steps(), 5 * (rows.Steps() / 480));
}

} // namespace
