// The compact box tree against the pointer tree it replaced: the same shape,
// the same query and walk answers in the same order, at no more work.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/BoxTree.h"
#include "model/WorkScope.h"
#include "tests/model/PointerBoxTree.h"
#include "tests/model/RandomBoxes.h"

namespace {

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// One answer of a query or walk: the box's insertion number, its depth flag
// and its box's bits.
struct Answer {
    // A node's number is also its insertion number, so answers that come back as item pointers and
    // answers that come back as node numbers can be compared directly.
    int number;
    // Set to -1 when the query ignores depth, so that a flag left over in either tree cannot make
    // two answers differ.
    int depthOverlap;
    // Kept as bits because a NaN float never equals itself, and a box with a NaN bound would then
    // differ from its own copy.
    std::array<uint32_t, 6> box;
    bool operator==(const Answer&) const = default;
};

struct Case {
    std::string name;
    std::vector<Box3f> boxes;
};

// The seed is fixed and every random case draws from the one generator in turn, so a draw added or
// moved here changes the cases drawn after it, down to the shuffle.
std::vector<Case> Cases()
{
    std::mt19937 random(31337);
    std::vector<Case> cases;
    cases.push_back({"random", RandomBoxes(random, 1500, 0)});
    cases.push_back({"random with NaN", RandomBoxes(random, 1500, 25)});
    cases.push_back({"small", RandomBoxes(random, 12, 0)});
    cases.push_back({"small with NaN", RandomBoxes(random, 16, 4)});
    std::vector<Box3f> sorted, nested, rows, rings, tied, inverted;
    for (int i = 0; i < 1200; ++i) {
        const float f = static_cast<float>(i);
        sorted.push_back(B(f, f + 1, 0, 1, f, f + 2));
        // The last box runs from 1199 to 1801, so min stays below max in x and y and each box lies
        // strictly inside the one before.
        nested.push_back(B(f, 3000 - f, f, 3000 - f, -f, f));
        // x and y are the same for every box, so only the depth and the insertion order tell them
        // apart.
        tied.push_back(i % 5 == 0 ? B(0, 1, 0, 1, f, f) : B(0, 1, 0, 1, 1, 1));
        // The first matching condition wins: box 77 is a multiple of 7 and of 11 and becomes an
        // inverted box, not an infinite one.
        inverted.push_back(i % 7 == 0    ? B(f + 1, f, 3, 2)
                           : i % 11 == 0 ? B(-INF_F, f, 0, INF_F)
                           : i % 13 == 0 ? B(1e38f, -1e38f, 1e38f, -1e38f)
                                         : B(f, f + 1, f / 2, f / 2 + 1, f, f + 1));
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            for (int t = 0; t < 2; ++t)
                rows.push_back(B(static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(y),
                                 static_cast<float>(y + 1), static_cast<float>(t), static_cast<float>(t + 1)));
    // A tube seen end-on: every ring repeats the last.
    for (int ring = 0; ring < 40; ++ring)
        for (int j = 0; j < 36; ++j) {
            const float a = static_cast<float>(j);
            const float y = 100 * std::sin(a * 0.17f);
            // Only zmin changes from ring to ring. It ends at 39, so it stays below the zmax of
            // 50.
            rings.push_back(B(a, a + 1.5f, std::min(y, y + 9.0f), y + 9.0f, static_cast<float>(ring), 50));
        }
    // A sorted run broken by NaN boxes and jumps back.
    std::vector<Box3f> interrupted = sorted;
    for (size_t i = 0; i < interrupted.size(); i += 97)
        interrupted[i].ymin = NAN_F;
    for (size_t i = 50; i < interrupted.size(); i += 131)
        interrupted[i] = B(0.5f, 0.75f, 0, 1);
    // Shuffled as a copy, because the case in ring order is still needed below.
    std::vector<Box3f> shuffledRings = rings;
    std::shuffle(shuffledRings.begin(), shuffledRings.end(), random);
    cases.push_back({"sorted", sorted});
    cases.push_back({"nested", nested});
    cases.push_back({"rows", rows});
    cases.push_back({"rings", rings});
    cases.push_back({"shuffled rings", shuffledRings});
    cases.push_back({"tied", tied});
    cases.push_back({"inverted and infinite", inverted});
    cases.push_back({"interrupted", interrupted});
    return cases;
}

// The generator is taken by reference, so the caller's later draws continue after the ones made
// here.
std::vector<Box3f> Queries(std::mt19937& random)
{
    std::vector<Box3f> queries = RandomBoxes(random, 60, 10);
    queries.push_back(B(-INF_F, INF_F, -INF_F, INF_F, -INF_F, INF_F));
    queries.push_back(B(-1e30f, 1e30f, -1e30f, 1e30f, 0.5f, 1.5f));
    // Every comparison with NaN is false, so a NaN bound excludes no box on its side.
    queries.push_back(B(NAN_F, 5, 2, NAN_F, 0, 3));
    queries.push_back(B(5, 4, 5, 4, 1, 2));  // min above max
    // A single point at depth 1. With depth asked for, a box whose zmax is 1, such as most of the
    // tied ones, does not reach past the query's zmin and is skipped; without depth it is still
    // found.
    queries.push_back(B(0.5f, 0.5f, 0.5f, 0.5f, 1, 1));
    return queries;
}

// Holds the same boxes in three trees. The items are addresses inside ids, which must therefore
// not be resized once the trees are filled. Each tree has one walk or query open at a time, so the
// answer functions run theirs to the end before they return.
class Trees {
public:
    explicit Trees(const std::vector<Box3f>& boxes) : ids(boxes.size())
    {
        const int n = static_cast<int>(boxes.size());
        {
            // Each tree is filled in a block with its own scope, so that its step count holds no
            // other tree's work.
            const modeltest::WorkScope work;
            reference.Clear(n);
            for (int i = 0; i < n; ++i)
                reference.Insert(boxes[static_cast<size_t>(i)], &ids[static_cast<size_t>(i)]);
            referenceInsertWork = work.Steps();
        }
        {
            const modeltest::WorkScope work;
            full.Clear(n);
            for (int i = 0; i < n; ++i)
                full.Insert(boxes[static_cast<size_t>(i)], &ids[static_cast<size_t>(i)]);
            fullInsertWork = work.Steps();
        }
        {
            const modeltest::WorkScope work;
            // This kind keeps neither depths nor items, so the inserts pass no item and its
            // results are known by node number alone.
            bare.Clear(n, BOX_TREE_XY_ONLY);
            for (int i = 0; i < n; ++i)
                bare.Insert(boxes[static_cast<size_t>(i)]);
            bareInsertWork = work.Steps();
        }
    }

    // Only the address matters, not the value stored there: the item &ids[7] gives 7.
    int NumberOf(const void* item) const { return static_cast<int>(static_cast<const int*>(item) - ids.data()); }

    std::vector<Answer> ReferenceAnswers(const Box3f& q, bool withDepth, bool walk)
    {
        std::vector<Answer> answers;
        // A walk and a query each have their own step function, and the one used must match the
        // call that opened it. A null item ends either.
        for (void* item = walk ? reference.BeginWalk(q, withDepth) : reference.BeginQuery(q, withDepth); item;
             item = walk ? reference.NextWalk() : reference.Next())
            answers.push_back({NumberOf(item), withDepth ? reference.depthOverlap : -1, BitsOf(*reference.resultBox)});
        return answers;
    }
    std::vector<Answer> FullAnswers(const Box3f& q, bool withDepth, bool walk)
    {
        std::vector<Answer> answers;
        for (void* item = walk ? full.BeginWalk(q, withDepth) : full.BeginQuery(q, withDepth); item;
             item = walk ? full.NextWalk() : full.Next()) {
            EXPECT_EQ(full.resultNode, NumberOf(item));
            answers.push_back({NumberOf(item), withDepth ? full.depthOverlap : -1, BitsOf(full.resultBox)});
        }
        // Reaching the end must also clear the current node, or a caller could take the last
        // result for a live one.
        EXPECT_EQ(full.resultNode, -1);
        return answers;
    }
    // The bare tree's walk: node numbers and x, y; z reads 0.
    std::vector<Answer> BareWalk(const Box3f& q, bool withDepth)
    {
        std::vector<Answer> answers;
        // Node 0 is a valid result, so the end is a negative number and not zero.
        for (int node = bare.BeginWalkNodes(q, withDepth); node >= 0; node = bare.NextWalkNode()) {
            EXPECT_EQ(bare.resultNode, node);
            answers.push_back({node, -1, BitsOf(bare.resultBox)});
        }
        return answers;
    }

    std::vector<int> ids;
    PointerBoxTree reference;
    BoxTree full, bare;
    int64_t referenceInsertWork = 0, fullInsertWork = 0, bareInsertWork = 0;
};

// Per node the insertion numbers of its children in sibling order, and its slot word.
void ExpectSameShape(const PointerBoxTree& reference, const BoxTree& tree)
{
    // Checked first because the loop uses the compact tree's count to index the nodes of both
    // trees.
    ASSERT_EQ(tree.count, reference.count);
    for (int i = 0; i < tree.count; ++i) {
        std::vector<int> expected, found;
        // The pointer tree links children by address. Subtracting the start of the node array
        // gives the insertion number that the compact tree stores as its link.
        for (const PointerBoxTreeNode* c = reference.nodes[i].firstChild; c; c = c->next)
            expected.push_back(static_cast<int>(c - reference.nodes.Data()));
        for (int c = tree.nodes[i].firstChild; c >= 0; c = tree.nodes[c].next)
            found.push_back(c);
        ASSERT_EQ(found, expected) << "children of node " << i;
        // An open walk clears bits in the slot words of the nodes on its stack, so both trees must
        // have finished or been reset before this comparison.
        ASSERT_EQ(tree.nodes[i].slots, reference.nodes[i].slots) << "node " << i;
    }
}

TEST(BoxTreeAgainstPointerTree, SameShapeAndAnswersAtNoMoreWork)
{
    std::mt19937 random(4711);
    const std::vector<Box3f> queries = Queries(random);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Trees trees(c.boxes);
        EXPECT_LE(trees.fullInsertWork, trees.referenceInsertWork);
        EXPECT_LE(trees.bareInsertWork, trees.referenceInsertWork);
        ExpectSameShape(trees.reference, trees.full);
        ExpectSameShape(trees.reference, trees.bare);
        EXPECT_EQ(trees.bare.depths.Count(), 0);
        EXPECT_EQ(trees.bare.items.Count(), 0);

        for (size_t k = 0; k < queries.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "query " << k);
            const Box3f& q = queries[k];
            for (bool withDepth : {false, true}) {
                EXPECT_EQ(trees.FullAnswers(q, withDepth, false), trees.ReferenceAnswers(q, withDepth, false));
                const modeltest::WorkScope referenceWork;
                // Run and stored before the compact tree's scope starts; called inside the
                // comparison below, its steps would be added to that tree's count.
                const std::vector<Answer> walked = trees.ReferenceAnswers(q, withDepth, true);
                const int64_t referenceSteps = referenceWork.Steps();
                const modeltest::WorkScope fullWork;
                EXPECT_EQ(trees.FullAnswers(q, withDepth, true), walked);
                EXPECT_LE(fullWork.Steps(), referenceSteps);
            }
            // Without depth kept a walk asked for depth answers as one without.
            const modeltest::WorkScope referenceWork;
            std::vector<Answer> walked = trees.ReferenceAnswers(q, false, true);
            const int64_t referenceSteps = referenceWork.Steps();
            for (Answer& a : walked)
                a.box[4] = a.box[5] = 0;
            // The expected answers were made without depth for both rounds, since a reference walk
            // with depth would leave out boxes that the bare tree cannot tell are behind.
            for (bool withDepth : {false, true}) {
                const modeltest::WorkScope bareWork;
                EXPECT_EQ(trees.BareWalk(q, withDepth), walked);
                EXPECT_LE(bareWork.Steps(), referenceSteps);
            }
        }
    }
}

TEST(BoxTreeAgainstPointerTree, WalksLeftOpenAndTreesRefilled)
{
    std::mt19937 random(99);
    std::vector<Box3f> boxes = RandomBoxes(random, 400, 20);
    Trees trees(boxes);
    const std::vector<Box3f> queries = Queries(random);
    for (size_t k = 0; k < queries.size(); ++k) {
        // Stopped halfway, the next walk or query starts whole.
        const Box3f wide = B(-1, 30, -1, 30, -1, 30);
        trees.reference.BeginWalk(wide, false);
        trees.full.BeginWalk(wide, false);
        trees.bare.BeginWalkNodes(wide, false);
        // The walk is left one step further on for each query, so it is abandoned at many
        // different places, the first time right at its first result.
        for (int i = 0; i < static_cast<int>(k); ++i) {
            trees.reference.NextWalk();
            trees.full.NextWalk();
            trees.bare.NextWalkNode();
        }
        // The two remainders run through all four combinations: k = 0 walks without depth, 1
        // queries with depth, 2 queries without depth and 3 walks with depth.
        EXPECT_EQ(trees.FullAnswers(queries[k], k % 2 == 1, k % 3 == 0),
                  trees.ReferenceAnswers(queries[k], k % 2 == 1, k % 3 == 0));
        // The other two trees have just run to their end, but the bare tree's walk is still open
        // and its slot words would not match.
        trees.bare.ResetQuery();
        ExpectSameShape(trees.reference, trees.bare);
    }

    // A tree cleared to another size and kind answers as one built afresh.
    const std::vector<Box3f> other = RandomBoxes(random, 300, 0);
    // The two kinds change places, so one tree has to drop its depths and items and the other has
    // to start keeping them.
    trees.full.Clear(static_cast<int>(other.size()), BOX_TREE_XY_ONLY);
    trees.bare.Clear(static_cast<int>(other.size()), BOX_TREE_ALL);
    PointerBoxTree reference;
    reference.Clear(static_cast<int>(other.size()));
    std::vector<int> ids(other.size());
    for (size_t i = 0; i < other.size(); ++i) {
        reference.Insert(other[i], &ids[i]);
        trees.full.Insert(other[i], &ids[i]);
        trees.bare.Insert(other[i], &ids[i]);
    }
    ExpectSameShape(reference, trees.full);
    ExpectSameShape(reference, trees.bare);
    EXPECT_EQ(trees.full.depths.Count(), 0);
    EXPECT_EQ(trees.bare.items.Count(), 300);
    // Asked with depth, so the answer depends on the depths and items that the former bare tree
    // now stores.
    const Box3f q = B(3, 9, 3, 9, 5, 8);
    std::vector<void*> expected, found;
    for (void* item = reference.BeginQuery(q, true); item; item = reference.Next())
        expected.push_back(item);
    for (void* item = trees.bare.BeginQuery(q, true); item; item = trees.bare.Next())
        found.push_back(item);
    // Both trees were given the same addresses, so the pointers compare directly, and their order
    // counts too.
    EXPECT_EQ(found, expected);
}

} // namespace
