#include "shell/DynArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "harness/ResidentPeak.h"

namespace {

// A record whose default state is not all zero, as a model triangle's.
struct SixIndices {
    int v0 = -1, v1 = -1, v2 = -1, n0 = -1, n1 = -1, n2 = -1;
};

// A plain record without constructor: new elements must still come zeroed.
struct PlainRecord {
    int number;
    double value;
    void* link;
};

// Same shape as the model's polyline: an owned index list with its own fill
// counter beside it, a line-style index and flags.
struct IndexLine {
    DynArray<int> indices;
    int pointCount = 0;
    int lineStyle = -1;
    int flags = 0;
};

// Lets the test reach the byte limit without any real allocation.
struct Enormous {
    char bytes[uint64_t{1} << 60];
};

TEST(DynArrayGrowth, CountForIndex)
{
    struct Case {
        int index;
        int count;
    };
    const Case cases[] = {
        {0, 10}, {1, 10}, {5, 10}, {9, 10},
        {10, 20}, {11, 20}, {19, 20}, {57, 60}, {99, 100},
        {100, 200}, {150, 200}, {350, 400}, {999, 1000},
        {1000, 2000}, {9999, 10000}, {123456, 200000},
        {999999999, 1000000000}, {1000000000, 2000000000}, {1999999999, 2000000000},
        // 3e9 does not fit an int count: the cap keeps it at INT_MAX.
        {2000000000, INT_MAX}, {INT_MAX - 1, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DynArrayGrowthCount(c.index), c.count) << "index " << c.index;
}

TEST(DynArrayGrowth, FillingStepsInDecades)
{
    DynArray<int> words;
    std::vector<int> counts;
    for (int i = 0; i < 3000; ++i) {
        words.GrowToIndex(i) = i;
        if (counts.empty() || counts.back() != words.Count())
            counts.push_back(words.Count());
    }
    const std::vector<int> expected = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100,
                                       200, 300, 400, 500, 600, 700, 800, 900, 1000,
                                       2000, 3000};
    EXPECT_EQ(counts, expected);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(words[i], i);
}

TEST(DynArrayGrowth, GrowToIndexEdgeCases)
{
    DynArray<int> a;
    a.GrowToIndex(0) = 5;
    EXPECT_EQ(a.Count(), 10);
    const int* block = a.Data();

    // Inside the count: the element itself, no new block.
    a.GrowToIndex(9) = 9;
    EXPECT_EQ(a.Count(), 10);
    EXPECT_EQ(a.Data(), block);
    EXPECT_EQ(&a.GrowToIndex(3), block + 3);

    // A negative index addresses element 0.
    EXPECT_EQ(&a.GrowToIndex(-7), block);
    EXPECT_EQ(a.GrowToIndex(-1), 5);

    a.GrowToIndex(10) = 10;
    EXPECT_EQ(a.Count(), 20);
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(a[9], 9);
    EXPECT_EQ(a[10], 10);

    a.GrowToIndex(100);
    EXPECT_EQ(a.Count(), 200);

    // On an empty array a negative index grows it to 10 for element 0.
    DynArray<int> empty;
    const int* first = &empty.GrowToIndex(-3);
    EXPECT_EQ(first, empty.Data());
    EXPECT_EQ(empty.Count(), 10);
}

TEST(DynArrayGrowth, IndexNoCountCanHoldThrows)
{
    DynArray<int> words;
    words.GrowToIndex(15) = 42;
    EXPECT_THROW(words.GrowToIndex(INT_MAX), std::bad_alloc);
    // The array is untouched by the refused growth.
    EXPECT_EQ(words.Count(), 20);
    EXPECT_EQ(words[15], 42);

    DynArray<char> bytes;
    EXPECT_THROW(bytes.GrowToIndex(INT_MAX), std::bad_alloc);
    EXPECT_EQ(bytes.Count(), 0);
}

TEST(DynArrayGrowth, BlockBeyondByteLimitThrowsBeforeAllocating)
{
    EXPECT_EQ(DynArray<Enormous>::MAX_COUNT, 7);
    DynArray<Enormous> huge;
    EXPECT_THROW(huge.SetSize(8), std::bad_alloc);
    EXPECT_THROW(huge.Resize(8), std::bad_alloc);
    EXPECT_THROW(huge.GrowToIndex(0), std::bad_alloc);
    EXPECT_EQ(huge.Count(), 0);
    EXPECT_EQ(huge.Data(), nullptr);
}

// Fills freshly freed blocks with a pattern, so a new block that reuses the
// memory shows whether it was initialised.
template <class T>
void LeaveGarbage(int count)
{
    DynArray<T> scratch(count);
    unsigned char* bytes = reinterpret_cast<unsigned char*>(scratch.Data());
    for (size_t i = 0; i < sizeof(T) * static_cast<size_t>(count); ++i)
        bytes[i] = 0xA5;
}

TEST(DynArrayElements, NewElementsAreValueInitialised)
{
    LeaveGarbage<int*>(10);
    DynArray<int*> pointers;
    pointers.GrowToIndex(3);
    for (int* p : pointers)
        EXPECT_EQ(p, nullptr);

    LeaveGarbage<float>(20);
    DynArray<float> floats(20);
    for (float f : floats)
        EXPECT_EQ(f, 0.0f);

    LeaveGarbage<PlainRecord>(10);
    DynArray<PlainRecord> records;
    records.Resize(10);
    for (const PlainRecord& r : records) {
        EXPECT_EQ(r.number, 0);
        EXPECT_EQ(r.value, 0.0);
        EXPECT_EQ(r.link, nullptr);
    }

    // Growth appends zeroed bytes after the kept ones.
    DynArray<unsigned char> text;
    text.GrowToIndex(0) = 'A';
    text.GrowToIndex(10);
    EXPECT_EQ(text[0], 'A');
    for (int i = 1; i < text.Count(); ++i)
        EXPECT_EQ(text[i], 0) << i;
}

TEST(DynArrayElements, ResizeKeepsHeadAndAppendsDefaults)
{
    DynArray<SixIndices> triangles(3);
    for (int i = 0; i < 3; ++i)
        triangles[i].v0 = i;

    triangles.Resize(5);
    ASSERT_EQ(triangles.Count(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(triangles[i].v0, i);
    for (int i = 3; i < 5; ++i) {
        const SixIndices& t = triangles[i];
        EXPECT_EQ(t.v0, -1);
        EXPECT_EQ(t.v1, -1);
        EXPECT_EQ(t.v2, -1);
        EXPECT_EQ(t.n0, -1);
        EXPECT_EQ(t.n1, -1);
        EXPECT_EQ(t.n2, -1);
    }

    triangles.Resize(2);
    ASSERT_EQ(triangles.Count(), 2);
    EXPECT_EQ(triangles[0].v0, 0);
    EXPECT_EQ(triangles[1].v0, 1);

    // The same count changes nothing, not even the block.
    const SixIndices* block = triangles.Data();
    triangles.Resize(2);
    EXPECT_EQ(triangles.Data(), block);
    EXPECT_EQ(triangles[1].v0, 1);
}

TEST(DynArrayElements, RecordsRegrownAfterAShrinkComeBackDefault)
{
    // A shrink keeps the block's bytes beyond the new count where the
    // allocator resizes in place: growing again must not bring them back.
    struct Case {
        int shrinkTo;
        int growTo;
    };
    const Case cases[] = {{2, 5}, {1, 10}, {9, 100}, {50, 2000}};
    for (const Case& c : cases) {
        DynArray<SixIndices> triangles(c.shrinkTo + 3);
        for (SixIndices& t : triangles)
            t = SixIndices{7, 7, 7, 7, 7, 7};
        triangles.Resize(c.shrinkTo);
        triangles.Resize(c.growTo);
        ASSERT_EQ(triangles.Count(), c.growTo);
        for (int i = 0; i < c.growTo; ++i) {
            const SixIndices& t = triangles[i];
            const int want = i < c.shrinkTo ? 7 : -1;
            ASSERT_TRUE(t.v0 == want && t.v1 == want && t.v2 == want && t.n0 == want && t.n1 == want &&
                        t.n2 == want)
                << "shrunk to " << c.shrinkTo << ", element " << i;
        }
    }
}

TEST(DynArrayElements, FilledRecordsKeepTheirValuesAndNewOnesTheirDefaults)
{
    // Filled one index at a time past several growths, as a builder does.
    constexpr int FILLED = 123457;
    DynArray<SixIndices> triangles;
    for (int i = 0; i < FILLED; ++i)
        triangles.GrowToIndex(i).v1 = i;
    ASSERT_EQ(triangles.Count(), 200000);
    for (int i = 0; i < triangles.Count(); ++i) {
        const SixIndices& t = triangles[i];
        ASSERT_EQ(t.v1, i < FILLED ? i : -1) << i;
        ASSERT_TRUE(t.v0 == -1 && t.v2 == -1 && t.n0 == -1 && t.n1 == -1 && t.n2 == -1) << i;
    }
}

#ifndef __SANITIZE_ADDRESS__
TEST(DynArrayElements, AGrowingRecordArrayNeverHoldsTwoBlocks)
{
    // 24 MB of triangles filled one by one: each growth resizes the block
    // in place, so the peak is the last block, not it and its predecessor.
    constexpr int FILLED = 1000000;
    constexpr int64_t FINAL_BYTES = int64_t{FILLED} * sizeof(SixIndices);
    int64_t before = 0;
    if (!harness::BeginPeakStep(before))
        GTEST_SKIP() << "no resident peak to judge";
    {
        DynArray<SixIndices> triangles;
        for (int i = 0; i < FILLED; ++i)
            triangles.GrowToIndex(i).v0 = i;
        ASSERT_EQ(triangles.Count(), FILLED);
        EXPECT_EQ(triangles[FILLED - 1].v0, FILLED - 1);
    }
    const int64_t peak = harness::ResidentPeakBytes();
    // The 900k block beside the 1M one would be 1.9 times the last.
    EXPECT_LT(peak - before, FINAL_BYTES + FINAL_BYTES / 4);
}
#endif

TEST(DynArrayElements, SetSizeDiscardsEvenAtSameCount)
{
    DynArray<int> a(4);
    for (int i = 0; i < 4; ++i)
        a[i] = i + 1;
    a.SetSize(4);
    ASSERT_EQ(a.Count(), 4);
    for (int v : a)
        EXPECT_EQ(v, 0);

    DynArray<SixIndices> t(2);
    t[0].v2 = 7;
    t.SetSize(2);
    EXPECT_EQ(t[0].v2, -1);
}

TEST(DynArrayElements, ZeroOrNegativeCountLeavesNoBlock)
{
    for (int n : {0, -1, INT_MIN}) {
        DynArray<int> a(5);
        a.Resize(n);
        EXPECT_EQ(a.Count(), 0) << n;
        EXPECT_EQ(a.Data(), nullptr) << n;

        DynArray<int> b(5);
        b.SetSize(n);
        EXPECT_EQ(b.Count(), 0) << n;
        EXPECT_EQ(b.Data(), nullptr) << n;

        DynArray<int> c(n);
        EXPECT_EQ(c.Count(), 0) << n;
        EXPECT_EQ(c.Data(), nullptr) << n;
    }
}

TEST(DynArrayElements, GetNeverGrows)
{
    DynArray<int> a(3);
    a[0] = 10;
    a[1] = 11;
    a[2] = 12;
    struct Case {
        int index;
        int value;
    };
    const Case cases[] = {{0, 10}, {2, 12}, {-1, 10}, {3, 10}, {INT_MAX, 10}, {INT_MIN, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(a.Get(c.index), c.value) << c.index;
    EXPECT_EQ(a.Count(), 3);

    // An empty array has no element 0: a default element, still no growth.
    const DynArray<int> empty;
    EXPECT_EQ(empty.Get(0), 0);
    EXPECT_EQ(empty.Get(-1), 0);
    EXPECT_EQ(empty.Count(), 0);
    const DynArray<SixIndices> noTriangles;
    EXPECT_EQ(noTriangles.Get(5).v1, -1);
}

TEST(DynArrayCopy, AssignCopiesAndKeepsBlockOfEqualCount)
{
    DynArray<int> source(3);
    source[0] = 1;
    source[1] = 2;
    source[2] = 3;

    DynArray<int> same(3);
    const int* block = same.Data();
    same.Assign(source);
    EXPECT_EQ(same.Data(), block);
    EXPECT_EQ(same[2], 3);

    DynArray<int> other(7);
    other = source;
    ASSERT_EQ(other.Count(), 3);
    EXPECT_NE(other.Data(), source.Data());
    EXPECT_EQ(other[0], 1);

    DynArray<int> emptySource;
    other = emptySource;
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.Data(), nullptr);

    // Self-assignment keeps the contents.
    DynArray<int>& alias = source;
    source = alias;
    EXPECT_EQ(source[1], 2);
}

TEST(DynArrayCopy, MoveLeavesSourceEmpty)
{
    DynArray<int> a(5);
    a[4] = 9;
    const int* block = a.Data();
    DynArray<int> b(std::move(a));
    EXPECT_EQ(b.Data(), block);
    EXPECT_EQ(b[4], 9);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Data(), nullptr);

    DynArray<int> c(2);
    c = std::move(b);
    EXPECT_EQ(c.Count(), 5);
    EXPECT_EQ(c.Data(), block);
    EXPECT_EQ(b.Count(), 0);
}

// A line holding 3 used points in a block of 10, with the unused slots set.
IndexLine MakeLine(int base)
{
    IndexLine line;
    for (int i = 0; i < 10; ++i)
        line.indices.GrowToIndex(i) = base + i;
    line.pointCount = 3;
    line.lineStyle = base;
    line.flags = 1;
    return line;
}

void ExpectLine(const IndexLine& line, int base)
{
    ASSERT_EQ(line.indices.Count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(line.indices[i], base + i) << "slot " << i;
    EXPECT_EQ(line.pointCount, 3);
    EXPECT_EQ(line.lineStyle, base);
    EXPECT_EQ(line.flags, 1);
}

TEST(DynArrayCopy, LinesCopiedAtAllocatedLength)
{
    DynArray<IndexLine> lines(2);
    lines[0] = MakeLine(100);
    lines[1] = MakeLine(200);

    // Growing keeps every line whole, slots past the point count included.
    lines.Resize(5);
    ExpectLine(lines[0], 100);
    ExpectLine(lines[1], 200);
    EXPECT_EQ(lines[4].indices.Count(), 0);
    EXPECT_EQ(lines[4].lineStyle, -1);

    // A copy is deep: its own index blocks, the same length and contents.
    DynArray<IndexLine> copy(lines);
    ExpectLine(copy[0], 100);
    ExpectLine(copy[1], 200);
    EXPECT_NE(copy[0].indices.Data(), lines[0].indices.Data());
    copy[0].indices[9] = -5;
    EXPECT_EQ(lines[0].indices[9], 109);

    // Copying into lines of the same allocated length reuses their blocks.
    DynArray<IndexLine> target(5);
    target[0] = MakeLine(0);
    const int* block = target[0].indices.Data();
    target = lines;
    EXPECT_EQ(target[0].indices.Data(), block);
    ExpectLine(target[0], 100);
}

}  // namespace
