/*
 * Tests how an edge gathers the parameter ranges in which triangles hide it, from the bare
 * interval set up to clipping by a triangle. The interval tests feed ranges to
 * HiddenIntervals::Add and read them back in two ways, as stored runs and as the visible gaps that
 * NextVisible walks. A slow list with the same two calls gives the reference answers for random
 * sequences, and step counts from WorkScope bound the cost of long ones. The clipping tests need a
 * set order: corners and normal, then plane and box, then an edge set on a vertex array, then the
 * clip, which changes the edge's hidden ranges and box.
 */
#include "model/EdgeRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "model/WorkScope.h"

namespace {

// Every ordered comparison with this value is false, so a test written as lo < hi rejects it while
// one written as lo >= hi would let it through.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// piece is both cursor and result: the walk resumes from the hi of the piece before, so the same
// variable goes into every call. A default range has to end at 0 for the first piece to start at
// the edge's beginning.
std::vector<ParameterRange> VisiblePieces(const HiddenIntervals& hidden)
{
    std::vector<ParameterRange> pieces;
    ParameterRange piece;
    while (hidden.NextVisible(piece)) {
        pieces.push_back(piece);
        // The longest list a correct walk can give in these tests comes from 100000 grid cells,
        // hidden and visible in turn, which makes 50000 pieces; the cap lies well above that.
        if (pieces.size() > 100000)
            break;  // a runaway walk fails below instead of hanging
    }
    return pieces;
}

void ExpectPieces(const std::vector<ParameterRange>& actual, const std::vector<ParameterRange>& expected)
{
    // ASSERT_EQ leaves just this helper, so differing counts never index past the shorter list,
    // and the calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].lo, expected[i].lo, 1e-12) << i;
        EXPECT_NEAR(actual[i].hi, expected[i].hi, 1e-12) << i;
    }
}

// ---- Hidden intervals ----

TEST(EdgeRecordHiddenIntervals, AddMergesAndNextVisibleWalksTheGaps)
{
    // results needs one entry for each added interval, as the loop below reads both with the same
    // index. stored lists the runs from low to high.
    struct Case {
        const char* what;
        std::vector<ParameterRange> added;
        std::vector<bool> results;
        std::vector<ParameterRange> stored;
        std::vector<ParameterRange> visible;
    };
    // Gaps are measured against 1e-6: 0.5 to 0.5000005 is 5e-7 wide, so the second case merges
    // into 0..1 and its second Add gives true. The last case shows that false does not promise a
    // visible piece: its first Add gives false by rule and its second lies inside a stored run,
    // though just 5e-7 of the edge is left and the walk finds nothing.
    const Case cases[] = {
        {"two pieces leave two gaps", {{0.2, 0.4}, {0.6, 1.0}}, {false, false}, {{0.2, 0.4}, {0.6, 1.0}},
         {{0.0, 0.2}, {0.4, 0.6}}},
        {"a gap below 1e-6 hides the edge", {{0.0, 0.5}, {0.5000005, 1.0}}, {false, true}, {{0.0, 1.0}}, {}},
        {"a start within 1e-6 of an end merges", {{0.3, 0.5}, {0.5000009, 0.7}}, {false, false}, {{0.3, 0.7}},
         {{0.0, 0.3}, {0.7, 1.0}}},
        {"an end within 1e-6 of a start merges", {{0.3, 0.5}, {0.2, 0.29999995}}, {false, false}, {{0.2, 0.5}},
         {{0.0, 0.2}, {0.5, 1.0}}},
        {"a containing interval takes in the run it holds", {{0.4, 0.5}, {0.3, 0.6}}, {false, false}, {{0.3, 0.6}},
         {{0.0, 0.3}, {0.6, 1.0}}},
        {"inside a stored one changes nothing", {{0.2, 0.8}, {0.3, 0.5}}, {false, false}, {{0.2, 0.8}},
         {{0.0, 0.2}, {0.8, 1.0}}},
        {"the first interval gives false even when whole", {{0.0, 1.0}}, {false}, {{0.0, 1.0}}, {}},
        {"the whole edge after the first", {{0.2, 0.3}, {0.0, 1.0}}, {false, true}, {{0.0, 1.0}}, {}},
        {"an interval over a gap joins its two runs", {{0.5, 1.0}, {0.0, 0.3}, {0.25, 0.55}},
         {false, false, true}, {{0.0, 1.0}}, {}},
        {"runs stay in order whatever the order added", {{0.7, 0.8}, {0.1, 0.2}, {0.4, 0.5}}, {false, false, false},
         {{0.1, 0.2}, {0.4, 0.5}, {0.7, 0.8}}, {{0.0, 0.1}, {0.2, 0.4}, {0.5, 0.7}, {0.8, 1.0}}},
        {"an end within 1e-6 of the next run takes it in too", {{0.2, 0.4}, {0.6, 0.8}, {0.3, 0.5999992}},
         {false, false, false}, {{0.2, 0.8}}, {{0.0, 0.2}, {0.8, 1.0}}},
        {"touching runs join", {{0.5, 0.7}, {0.3, 0.5}, {0.7, 0.9}}, {false, false, false}, {{0.3, 0.9}},
         {{0.0, 0.3}, {0.9, 1.0}}},
        {"a sliver below 1e-6 at the end is not a piece", {{0.0, 0.9999995}, {0.2, 0.3}}, {false, false},
         {{0.0, 0.9999995}}, {}},
    };
    for (const Case& c : cases) {
        HiddenIntervals hidden;
        for (size_t i = 0; i < c.added.size(); ++i)
            EXPECT_EQ(hidden.Add(c.added[i].lo, c.added[i].hi), c.results[i]) << c.what << " add " << i;
        const std::vector<ParameterRange> runs = hidden.Runs();
        ASSERT_EQ(hidden.Count(), static_cast<int>(c.stored.size())) << c.what;
        ASSERT_EQ(runs.size(), c.stored.size()) << c.what;
        for (size_t i = 0; i < runs.size(); ++i) {
            // Compared exactly, not with a tolerance: a merged run takes its ends from the
            // intervals given and computes no new value.
            EXPECT_EQ(runs[i].lo, c.stored[i].lo) << c.what;
            EXPECT_EQ(runs[i].hi, c.stored[i].hi) << c.what;
        }
        // ExpectPieces reports just the piece's index; the trace adds which case it belongs to.
        SCOPED_TRACE(c.what);
        ExpectPieces(VisiblePieces(hidden), c.visible);
    }
}

TEST(EdgeRecordHiddenIntervals, BadIntervalsHideNothing)
{
    struct Case {
        const char* what;
        std::vector<ParameterRange> added;
    };
    const Case cases[] = {
        {"NaN start", {{NOT_A_NUMBER, 0.5}}},
        {"NaN end", {{0.2, NOT_A_NUMBER}, {0.3, 0.4}}},
        {"NaN both", {{0.1, 0.2}, {NOT_A_NUMBER, NOT_A_NUMBER}}},
        {"lo above hi", {{0.6, 0.4}}},
        {"lo above hi after another", {{0.1, 0.2}, {0.9, 0.3}}},
        {"empty", {{0.5, 0.5}, {0.7, 0.7}}},
    };
    for (const Case& c : cases) {
        HiddenIntervals hidden;
        // The proper intervals in these rows must give false as well, because most of the edge
        // stays visible after them.
        for (const ParameterRange& r : c.added)
            EXPECT_FALSE(hidden.Add(r.lo, r.hi)) << c.what;
        // The pieces still cover what proper intervals leave visible.
        double hiddenLength = 0.0;
        // NaN, reversed and empty ranges all fail r.lo < r.hi and count as nothing. The lengths
        // may simply be summed because no row holds two proper ranges that could overlap: {0.1,
        // 0.2} with {0.9, 0.3} hides 0.1 and leaves 0.9.
        for (const ParameterRange& r : c.added)
            if (r.lo < r.hi)
                hiddenLength += r.hi - r.lo;
        double visibleLength = 0.0;
        for (const ParameterRange& piece : VisiblePieces(hidden)) {
            EXPECT_TRUE(std::isfinite(piece.lo) && std::isfinite(piece.hi)) << c.what;
            visibleLength += piece.hi - piece.lo;
        }
        EXPECT_NEAR(visibleLength, 1.0 - hiddenLength, 1e-12) << c.what;
    }
    // A NaN start for the walk ends it.
    HiddenIntervals none;
    // The NaN sits in hi because that is where the walk resumes; lo is not the starting point.
    ParameterRange piece{0.0, NOT_A_NUMBER};
    EXPECT_FALSE(none.NextVisible(piece));
}

// The plain list the runs replace: every Add scans the stored intervals in
// the order they came and changes the first that the new one touches.
class ScannedIntervals {
public:
    // An interval that lies in a stored one, give or take 1e-6, changes nothing and gives false
    // without a walk. Otherwise one stored interval grows or the new one is appended, and the
    // answer is whether a walk from 0 finds no visible piece. Stored intervals are not joined with
    // each other, so the list may hold overlapping ones, which NextVisible has to cope with.
    bool Add(double lo, double hi)
    {
        // The first interval gives false even when it is 0..1 and leaves nothing visible. The runs
        // are expected to keep this rule.
        if (stored.empty()) {
            stored.push_back({lo, hi});
            return false;
        }
        bool merged = false;
        for (ParameterRange& r : stored) {
            // The new interval starts inside r or at most 1e-6 past its end, so r can grow to the
            // right. With r = 0.3..0.5, adding 0.5000009..0.7 gives 0.3..0.7.
            if (r.lo <= lo && lo <= r.hi + 1e-6) {
                // An end up to 1e-6 beyond r.hi is dropped, not stored, so r.hi does not creep up
                // by tiny steps.
                if (hi <= r.hi + 1e-6)
                    return false;
                r.hi = hi;
                merged = true;
                break;
            }
            // The mirror case: the new interval starts before r and ends in it or just short of
            // it, so r grows to the left. One that contains r on both sides matches neither branch
            // and is appended: 0.4..0.5 followed by 0.3..0.6 keeps both.
            if (lo < r.lo && r.lo - 1e-6 <= hi && hi <= r.hi) {
                if (lo >= r.lo - 1e-6)
                    return false;
                r.lo = lo;
                merged = true;
                break;
            }
        }
        if (!merged)
            stored.push_back({lo, hi});
        ParameterRange piece;
        return !NextVisible(piece);
    }

    // Searches on from piece.hi and writes the next visible piece into piece. When it gives false,
    // piece may still have changed, since gaps too short to report are written there and stepped
    // over.
    bool NextVisible(ParameterRange& piece) const
    {
        for (;;) {
            if (piece.hi >= 1.0)
                return false;
            double lo = piece.hi, hi = 1.0;
            // The list is unsorted, so one pass may move lo into an interval it has already gone
            // by. With 0.25..1.0 stored before 0.0..0.3, the first pass takes lo from 0 to 0.3,
            // the second to 1.0, and the third moves nothing and ends the loop. The strict lo <
            // r.hi makes every move a step forward.
            for (bool moved = true; moved;) {
                moved = false;
                for (const ParameterRange& r : stored)
                    if (r.lo <= lo && lo < r.hi) {
                        lo = r.hi;
                        moved = true;
                    }
            }
            // lo now lies in no stored interval, so the piece runs to the nearest start beyond it,
            // or to 1 if there is none.
            for (const ParameterRange& r : stored)
                if (lo < r.lo && r.lo < hi)
                    hi = r.lo;
            // Drops a rest shorter than 1e-6 at the far end. It also catches lo beyond 1, reached
            // when an interval sticks out past the edge, where hi = 1 would lie below lo.
            if (lo > 1.0 - 1e-6)
                return false;
            // Stored before the length is tested, so that a gap under 1e-6 still moves piece.hi
            // on. The next round then starts behind it instead of finding the same gap again.
            piece = {lo, hi};
            if (hi - lo >= 1e-6)
                return true;
        }
    }

    std::vector<ParameterRange> stored;
};

// Needs no cap on the length: every round leaves piece.hi at a later interval start or at 1, so
// the walk runs out.
std::vector<ParameterRange> VisiblePieces(const ScannedIntervals& scanned)
{
    std::vector<ParameterRange> pieces;
    ParameterRange piece;
    while (scanned.NextVisible(piece))
        pieces.push_back(piece);
    return pieces;
}

// Families of interval sequences, each some hundred long, with the values a
// clipped edge gives: ends a little outside 0..1, ends that meet exactly, and
// gaps on both sides of the 1e-6 tolerance.
std::vector<ParameterRange> IntervalSequence(int family, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> size(1, 120);
    const int n = size(random);
    std::vector<ParameterRange> out;
    const auto shuffled = [&random](std::vector<ParameterRange> v) {
        std::shuffle(v.begin(), v.end(), random);
        return v;
    };
    switch (family) {
    case 0:  // random, some short, some reaching past the ends
        for (int i = 0; i < n; ++i) {
            // Starts fall in -0.1..1.1. Every third interval is up to 0.4 long and the others up
            // to 0.01, so long ones swallow runs built up from short ones.
            const double lo = unit(random) * 1.2 - 0.1;
            const double length = i % 3 == 0 ? unit(random) * 0.4 : unit(random) * 0.01;
            out.push_back({lo, lo + length});
        }
        return out;
    case 1:  // sorted and reversed, overlapping their neighbours or not
    case 2: {
        // Length and step are both drawn from 0..2/n and average 1/n. The sequence therefore ends
        // near 1, and about half of the neighbours overlap while the others leave a gap.
        double lo = -1e-6;
        for (int i = 0; i < n; ++i) {
            const double length = unit(random) * 2.0 / n;
            out.push_back({lo, lo + length});
            lo += unit(random) * 2.0 / n;
        }
        if (family == 2)
            std::reverse(out.begin(), out.end());
        return out;
    }
    case 3: {  // nested around a few centres, growing, shrinking or shuffled
        const double centre[3] = {unit(random), unit(random), unit(random)};
        for (int i = 0; i < n; ++i) {
            // The radius grows from 0.3 / n to 0.3, so the intervals around one centre contain
            // each other. The remainder of n by 3 picks the order: 0 growing, 1 shrinking, 2
            // shuffled.
            const double r = 0.3 * (i + 1) / n;
            out.push_back({centre[i % 3] - r, centre[i % 3] + r});
        }
        const int order = n % 3;
        if (order == 1)
            std::reverse(out.begin(), out.end());
        return order == 2 ? shuffled(out) : out;
    }
    case 4: {  // on a grid: exact touching ends, and zero lengths
        const int cells = 1 + n / 2;
        std::uniform_int_distribution<int> cell(0, cells), span(0, 3);
        for (int i = 0; i < n; ++i) {
            // Both ends are a whole number divided by the same cells, so ends at one grid point
            // are the same double and touch exactly. A span of 0 gives an empty interval, and the
            // last cells reach past 1.
            const int a = cell(random);
            out.push_back({static_cast<double>(a) / cells, static_cast<double>(a + span(random)) / cells});
        }
        return out;
    }
    default: {  // ends 3e-7 and 3e-6 beside grid points, on either side
        // Two ends beside the same grid point differ by at most 6e-7 or by at least 2.7e-6, so no
        // pair falls so close to the 1e-6 tolerance that rounding would decide it.
        const double offsets[] = {0.0, 3e-7, 3e-6, -3e-7, -3e-6};
        std::uniform_int_distribution<int> cell(0, 9), offset(0, 4), span(1, 2);
        for (int i = 0; i < n; ++i) {
            const int a = cell(random);
            const double lo = a / 10.0 + offsets[offset(random)];
            const double hi = (a + span(random)) / 10.0 + offsets[offset(random)];
            out.push_back({lo, hi});
        }
        return out;
    }
    }
}

// A tolerance of 0.0 demands equal doubles, which is possible because both sides pick their ends
// from the same given values.
void ExpectSamePieces(const std::vector<ParameterRange>& actual, const std::vector<ParameterRange>& expected,
                      double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k) {
        EXPECT_NEAR(actual[k].lo, expected[k].lo, tolerance) << k;
        EXPECT_NEAR(actual[k].hi, expected[k].hi, tolerance) << k;
    }
}

// Ends beside one grid point lie at most 6e-6 apart, while a gap between two grid points is nearly
// 0.1 wide. The limit of 1e-5 therefore removes the gaps that the tolerance may decide either way
// and keeps the real ones.
std::vector<ParameterRange> WithoutSlivers(std::vector<ParameterRange> pieces)
{
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [](const ParameterRange& p) { return p.hi - p.lo < 1e-5; }),
                 pieces.end());
    return pieces;
}

TEST(EdgeRecordHiddenIntervals, SameAnswersAsTheScannedList)
{
    const char* const families[] = {"random", "sorted", "reversed", "nested", "grid", "near the tolerance"};
    std::mt19937 random(77);
    for (int family = 0; family < 6; ++family) {
        // Where ends lie within 1e-6 of each other the list's answer hangs
        // on which of its overlapping intervals came first: there the runs
        // may differ by the tolerance, in slivers and piece ends.
        const bool exact = family != 5;
        for (int run = 0; run < 400; ++run) {
            const std::vector<ParameterRange> sequence = IntervalSequence(family, random);
            HiddenIntervals hidden;
            ScannedIntervals scanned;
            // Updated after the comparison, so the very Add that hides the edge is still compared,
            // and just the return values after it are not. The pieces are compared after every
            // Add.
            bool shown = true;
            for (size_t i = 0; i < sequence.size(); ++i) {
                SCOPED_TRACE(testing::Message() << families[family] << " run " << run << " add " << i);
                const ParameterRange& r = sequence[i];
                const bool wholly = hidden.Add(r.lo, r.hi);
                const bool expectedWholly = scanned.Add(r.lo, r.hi);
                // Once the edge is hidden the list answers by whichever of its
                // intervals comes first; callers stop before that.
                if (shown && exact) {
                    ASSERT_EQ(wholly, expectedWholly);
                }
                const std::vector<ParameterRange> expected = VisiblePieces(scanned);
                if (exact)
                    ExpectSamePieces(VisiblePieces(hidden), expected, 0.0);
                else
                    ExpectSamePieces(WithoutSlivers(VisiblePieces(hidden)), WithoutSlivers(expected), 2e-6);
                // A failed ASSERT in ExpectSamePieces returns from that helper alone. Without this
                // stop, one wrong merge would be reported again for the rest of the sequence.
                if (HasFailure())
                    return;
                shown = !expected.empty();
            }
        }
    }
}

TEST(EdgeRecordHiddenIntervals, HundredThousandIntervalsCostLinearLogarithmicWork)
{
    // Intervals on a grid of 1e-5, so their union is exact: the pieces are its complement.
    constexpr int n = 100000;
    // A balanced tree takes some tens of steps an interval per log2 n; the
    // scanned list took about n^2 / 3.
    const int64_t bound = int64_t{40} * n * 17;
    const char* const orders[] = {"shuffled", "sorted", "reversed"};
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> start(0, n - 1), length(1, 3);
    for (int order = 0; order < 3; ++order) {
        std::vector<ParameterRange> intervals;
        std::vector<char> covered(n, 0);
        for (int i = 0; i < n; ++i) {
            // The ordered layouts repeat each start four times and move on by 4 cells, while an
            // interval covers at most 3. Sorted starts 0 and 4 reach cells 0..2 and 4..6 at most,
            // so cell 3 stays visible and the walk has many pieces to find.
            int a = order == 0 ? start(random) : order == 1 ? i / 4 * 4 : n - 1 - i / 4 * 4;
            int b = std::min(a + length(random), n);
            if (order == 0 && i % 3 == 0) {
                a = start(random) / 2 * 2 + 1;  // leaves gaps
                b = std::min(a + 1, n);
            }
            intervals.push_back({a * 1e-5, b * 1e-5});
            // Marking whole cells gives the union without any interval logic, so the expected
            // pieces do not depend on the code under test.
            for (int k = a; k < b; ++k)
                covered[static_cast<size_t>(k)] = 1;
        }
        // Opened just before the set is filled and read right after the walk, so the count takes
        // in both the Adds and the walk.
        const modeltest::WorkScope work;
        HiddenIntervals hidden;
        bool wholly = false;
        for (const ParameterRange& r : intervals)
            wholly = hidden.Add(r.lo, r.hi);
        const std::vector<ParameterRange> pieces = VisiblePieces(hidden);
        EXPECT_LE(work.Steps(), bound) << orders[order];

        std::vector<ParameterRange> expected;
        // Collects the longest stretches of uncovered cells: if cells 3 and 4 are free between
        // covered ones, the piece is 3e-5..5e-5.
        for (int k = 0; k < n;) {
            if (covered[static_cast<size_t>(k)]) {
                ++k;
                continue;
            }
            int end = k;
            while (end < n && !covered[static_cast<size_t>(end)])
                ++end;
            expected.push_back({k * 1e-5, end * 1e-5});
            k = end;
        }
        // wholly holds the answer of the last Add, which has to agree with the finished union.
        EXPECT_EQ(wholly, expected.empty()) << orders[order];
        ASSERT_EQ(pieces.size(), expected.size()) << orders[order];
        for (size_t i = 0; i < pieces.size(); ++i) {
            // The tolerance is far below the cell width of 1e-5, so a piece that is off by one
            // cell fails.
            EXPECT_NEAR(pieces[i].lo, expected[i].lo, 1e-9) << orders[order];
            EXPECT_NEAR(pieces[i].hi, expected[i].hi, 1e-9) << orders[order];
        }
    }

    // Runs that end just short of the next, each gap below 1e-6: the walk
    // from 0 passes them all, and asking it after every Add would be n^2.
    const modeltest::WorkScope work;
    HiddenIntervals hidden;
    // A cell is 2e-5 wide and its first half gets hidden, which leaves 50000 separate runs with
    // gaps of 1e-5, ten times the tolerance.
    constexpr double cell = 2.0 / n;
    for (int k = 0; k < n / 2; ++k)
        hidden.Add(k * cell, k * cell + cell / 2);
    bool wholly = false;
    // Starts 5e-6 into a cell's hidden half and ends 5e-7 before the next cell, so each Add
    // shrinks one gap to below the tolerance. The last one ends 5e-7 short of 1 and leaves nothing
    // visible, so wholly must finish as true.
    for (int k = 0; k < n / 2; ++k)
        wholly = hidden.Add(k * cell + cell / 4, (k + 1) * cell - 5e-7);
    EXPECT_TRUE(wholly);
    EXPECT_TRUE(VisiblePieces(hidden).empty());
    EXPECT_LE(work.Steps(), bound);
}

// ---- Segment intersection ----

TEST(EdgeRecordSegments, BoundsOfBothTests)
{
    // AB is the unit segment on the x axis, so t is simply the x at which the line of CD crosses
    // it.
    const Vec2d a{0, 0}, b{1, 0};
    struct Case {
        const char* what;
        Vec2d c, d;
        bool plain;      // IntersectSegments2d
        bool inRange;    // IntersectSegmentsInRange, range [1e-6, 1.000001]
        double t;
    };
    // s is the position along CD. From y = 3e-6 to 3 + 3e-6 the axis is met at s = -3e-6 / 3 =
    // -1e-6, which the plain test refuses and the range test accepts. For t, both ends of a range
    // belong to it: 1e-6 and 1.000001 pass, and the plain test passes -1e-6 too.
    const Case cases[] = {
        {"crossing in the middle", {0.25, -1}, {0.25, 1}, true, true, 0.25},
        {"touching at B", {1, -1}, {1, 1}, true, true, 1.0},
        {"t at 1.000001", {1.000001, -1}, {1.000001, 1}, true, true, 1.000001},
        {"t just past 1.000001", {1.0000011, -1}, {1.0000011, 1}, false, false, 1.0000011},
        {"t at -1e-6", {-1e-6, -1}, {-1e-6, 1}, true, false, -1e-6},
        {"t just below -1e-6", {-1.1e-6, -1}, {-1.1e-6, 1}, false, false, -1.1e-6},
        {"t at the range's low end", {1e-6, -1}, {1e-6, 1}, true, true, 1e-6},
        {"t touching A", {0, -1}, {0, 1}, true, false, 0.0},
        {"s at -1e-6: strict in one, not the other", {0.5, 3e-6}, {0.5, 3e-6 + 3}, false, true, 0.5},
        {"s just inside -1e-6", {0.5, 0.5e-6}, {0.5, 1 + 0.5e-6}, true, true, 0.5},
        {"s below -1e-6", {0.5, 2e-6}, {0.5, 1 + 2e-6}, false, false, 0.5},
        {"CD ending on AB", {0.5, 1}, {0.5, 0}, true, true, 0.5},
        {"CD ending a little short of AB", {0.5, 1}, {0.5, 0.01}, false, false, 0.5},
        {"|det| just above 1e-9", {0.5, -1e-9}, {0.5, 1e-9}, true, true, 0.5},
    };
    for (const Case& c : cases) {
        // 42 is a value no case expects, so the check of t proves that it was written, also in the
        // rows where the answer is false.
        double t = 42.0;
        EXPECT_EQ(IntersectSegments2d(t, a, b, c.c, c.d), c.plain) << c.what;
        EXPECT_NEAR(t, c.t, 1e-12) << c.what;
        t = 42.0;
        EXPECT_EQ(IntersectSegmentsInRange(t, ParameterRange{1e-6, 1.000001}, a, b, c.c, c.d), c.inRange) << c.what;
        EXPECT_NEAR(t, c.t, 1e-12) << c.what;
    }
}

TEST(EdgeRecordSegments, DegenerateAndParallel)
{
    const Vec2d a{0, 0}, b{1, 0};
    struct Case {
        const char* what;
        Vec2d a, b, c, d;
    };
    // Collinear segments that overlap count as not meeting here, since the two directions give a
    // determinant of 0. IntersectSegmentsOverlap is the function that reports such an overlap.
    const Case cases[] = {
        {"parallel", a, b, {0, 1}, {1, 1}},
        {"collinear overlapping", a, b, {0.5, 0}, {2, 0}},
        {"zero-length AB", a, a, {-1, -1}, {1, 1}},
        {"zero-length CD", a, b, {0.5, 0}, {0.5, 0}},
        {"both points", a, a, a, a},
    };
    for (const Case& c : cases) {
        double t = 0.0;
        EXPECT_FALSE(IntersectSegments2d(t, c.a, c.b, c.c, c.d)) << c.what;
        // The range -1..2 is wide enough that t cannot be what makes the answer false.
        EXPECT_FALSE(IntersectSegmentsInRange(t, ParameterRange{-1, 2}, c.a, c.b, c.c, c.d)) << c.what;
    }
    // |det| just below 1e-9: false, with t already stored.
    double t = 42.0;
    // CD is 5e-10 long and at right angles to the unit segment AB, so |det| is 5e-10. As t is
    // written even though the answer is false, a caller has to look at the result before using t.
    EXPECT_FALSE(IntersectSegments2d(t, a, b, Vec2d{0.5, -0.25e-9}, Vec2d{0.5, 0.25e-9}));
    EXPECT_NEAR(t, 0.5, 1e-9);
    t = 42.0;
    EXPECT_FALSE(IntersectSegmentsInRange(t, ParameterRange{0, 1}, a, b, Vec2d{0.5, -0.25e-9}, Vec2d{0.5, 0.25e-9}));
    EXPECT_NEAR(t, 0.5, 1e-9);
}

// ---- Clipping ----

// The triangle (0, 0), (10, 0), (0, 10) at depth 0, seen along +Z.
struct ClipFixture {
    ProjectedObject object;
    Box3f box;
    DynArray<Vec3d> edgeVertices;
    EdgeRecord edge;

    ClipFixture()
    {
        // Vertex 0 is not set here; the expected ranges rely on SetSize leaving it at (0, 0, 0).
        object.vertices.SetSize(3);
        object.vertices[1].Set(10, 0, 0);
        object.vertices[2].Set(0, 10, 0);
        object.links.SetSize(1);
        TriangleLink& link = object.links[0];
        link.triangle = Triangle{0, 1, 2, -1, -1, -1};
        link.viewNormal.Set(0, 0, 1);
        // Plane and box are worked out from the object and the link, so the corners, the triangle
        // and the normal have to be in place first.
        TrianglePlane::Set(object, link);
        object.TriangleBox(box, link);
    }
    const TriangleLink& Link() const { return object.links[0]; }

    // An edge of its own vertex array from a to b.
    EdgeRecord& Edge(const Vec3d& a, const Vec3d& b)
    {
        // The end points get an array apart from object.vertices, so their numbers 0 and 1 do not
        // stand for the triangle's corners. The fixture has a single edge: a second call
        // overwrites the one returned before.
        edgeVertices.SetSize(2);
        edgeVertices[0] = a;
        edgeVertices[1] = b;
        edge.Set(0, 1, nullptr, nullptr, edgeVertices);
        return edge;
    }
};

std::vector<ParameterRange> Stored(const EdgeRecord& edge)
{
    return edge.hidden.Runs();
}

// An edge from a to b clipped by the fixture's triangle: whether it is then
// hidden, the hidden ranges it stores and its box across x.
struct ClipCase {
    const char* what;
    Vec3d a, b;
    // An edge that one clip hides whole gives true with no range stored, which is why such rows
    // have an empty stored list.
    bool hidden;
    std::vector<ParameterRange> stored;
    float xmin, xmax;
};

using ClipFunction = bool (*)(EdgeRecord&, const ProjectedObject&, const TriangleLink&, const Box3f&);

void ExpectClips(const std::vector<ClipCase>& cases, ClipFunction clip)
{
    for (const ClipCase& c : cases) {
        // A new fixture for every case, because a clip leaves its ranges and a smaller box in the
        // edge.
        ClipFixture f;
        EdgeRecord& edge = f.Edge(c.a, c.b);
        EXPECT_EQ(clip(edge, f.object, f.Link(), f.box), c.hidden) << c.what;
        const std::vector<ParameterRange> stored = Stored(edge);
        ASSERT_EQ(stored.size(), c.stored.size()) << c.what;
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_NEAR(stored[i].lo, c.stored[i].lo, 1e-12) << c.what;
            EXPECT_NEAR(stored[i].hi, c.stored[i].hi, 1e-12) << c.what;
        }
        EXPECT_FLOAT_EQ(edge.box.xmin, c.xmin) << c.what;
        EXPECT_FLOAT_EQ(edge.box.xmax, c.xmax) << c.what;
    }
}

TEST(EdgeRecordClipping, ByATriangleWithoutDepth)
{
    // At y = 2 the triangle spans x = 0..8. An edge from x = -5 to 15 enters at 5 / 20 = 0.25 and
    // leaves at 13 / 20 = 0.65. From x = 2 to 20 it starts inside and leaves at 6 / 18 = 1/3; what
    // stays visible begins at x = 8, so xmin becomes 8. A range in the middle leaves the box as it
    // was.
    const std::vector<ClipCase> cases = {
        {"across", {-5, 2, 0}, {15, 2, 0}, false, {{0.25, 0.65}}, -5, 15},
        {"across the other way: the bounds are ordered", {15, 2, 0}, {-5, 2, 0}, false, {{0.35, 0.75}}, -5, 15},
        {"out of the triangle from A", {2, 2, 0}, {20, 2, 0}, false, {{0.0, 1.0 / 3}}, 8, 20},
        {"into the triangle towards B", {20, 2, 0}, {2, 2, 0}, false, {{2.0 / 3, 1.0}}, 8, 20},
        {"wholly inside", {1, 1, 0}, {2, 2, 0}, true, {}, 1, 2},
        {"through the corner (0, 0) only", {-5, 5, 0}, {5, -5, 0}, false, {}, -5, 5},
        {"beside the triangle", {-5, -1, 0}, {15, -1, 0}, false, {}, -5, 15},
        {"along the hypotenuse's line outside", {12, -2, 0}, {14, -4, 0}, false, {}, 12, 14},
    };
    ExpectClips(cases, ClipEdgeByTriangle);
}

TEST(EdgeRecordClipping, ByATriangleWithDepth)
{
    // Behind means z below the triangle's plane at 0. From z = 1 to -1 the edge passes the plane
    // at t = 0.5, so of the range 0.25..0.65 just 0.5..0.65 is hidden. Depths within 1e-6 of the
    // plane do not count as behind. In the split case the box stays 1..3 although the second half
    // is hidden.
    const std::vector<ClipCase> cases = {
        {"through the plane: only the part behind", {-5, 2, 1}, {15, 2, -1}, false, {{0.5, 0.65}}, -5, 15},
        {"through the plane the other way", {15, 2, -1}, {-5, 2, 1}, false, {{0.35, 0.5}}, -5, 15},
        {"on the plane within 1e-6", {-5, 2, 1e-7}, {15, 2, -5e-7}, false, {}, -5, 15},
        {"in front", {-5, 2, 1}, {15, 2, 2}, false, {}, -5, 15},
        {"behind: as without depth", {-5, 2, -1}, {15, 2, -2}, false, {{0.25, 0.65}}, -5, 15},
        {"behind, out from A: the box shrinks", {2, 2, -1}, {20, 2, -1}, false, {{0.0, 1.0 / 3}}, 8, 20},
        {"split with the shortened part inside", {1, 1, 1}, {3, 3, -1}, false, {{0.5, 1.0}}, 1, 3},
        {"wholly inside and behind", {1, 1, -1}, {2, 2, -1}, true, {}, 1, 2},
    };
    ExpectClips(cases, ClipEdgeByTriangleDepth);
}

TEST(EdgeRecordClipping, OwnTrianglesNeverHide)
{
    ClipFixture f;
    EdgeRecord& edge = f.Edge(Vec3d(1, 1, -5), Vec3d(2, 2, -5));
    // first and second are tried one at a time, so each has to be enough to exempt the triangle.
    edge.first = &f.Link();
    EXPECT_FALSE(ClipEdgeByTriangleDepth(edge, f.object, f.Link(), f.box));
    edge.first = nullptr;
    edge.second = &f.Link();
    EXPECT_FALSE(ClipEdgeByTriangleDepth(edge, f.object, f.Link(), f.box));
    EXPECT_EQ(edge.hidden.Count(), 0);
    edge.second = nullptr;
    // The same edge with neither link set is hidden, which shows that the links, not the geometry,
    // caused the two answers before.
    EXPECT_TRUE(ClipEdgeByTriangleDepth(edge, f.object, f.Link(), f.box));
}

TEST(EdgeRecordClipping, SharedCornersOnlyWithinOneVertexArray)
{
    // From the triangle's own corner v1 to a point behind it, left of the
    // triangle: out through the opposite edge x = 0.
    ClipFixture f;
    // Resize has to keep the three corners already there. The new vertex joins the triangle's own
    // array, so the edge's number 1 really is the corner v1.
    f.object.vertices.Resize(4);
    f.object.vertices[3].Set(-5, 2, -1);
    EdgeRecord& own = f.edge;
    own.Set(1, 3, nullptr, nullptr, f.object.vertices);
    EXPECT_FALSE(ClipEdgeByTriangleDepth(own, f.object, f.Link(), f.box));
    ASSERT_EQ(own.hidden.Count(), 1);
    EXPECT_NEAR(own.hidden.Runs()[0].lo, 0.0, 1e-12);
    // x runs from 10 to -5, so the side x = 0 is reached at 10 / 15 = 2/3. The hidden range starts
    // at 0 because the edge starts on the corner.
    EXPECT_NEAR(own.hidden.Runs()[0].hi, 2.0 / 3, 1e-12);

    // Index 0 of another object's vertices is not the triangle's corner v0:
    // the edge is clipped on both sides, not from its start.
    ClipFixture g;
    EdgeRecord& other = g.Edge(Vec3d(-5, 2, -1), Vec3d(15, 2, -1));
    // Makes sure the numbers do coincide; otherwise the ranges below would say nothing about
    // telling the two arrays apart.
    ASSERT_EQ(other.a, g.Link().triangle.v0);
    EXPECT_FALSE(ClipEdgeByTriangleDepth(other, g.object, g.Link(), g.box));
    ASSERT_EQ(other.hidden.Count(), 1);
    EXPECT_NEAR(other.hidden.Runs()[0].lo, 0.25, 1e-12);
    EXPECT_NEAR(other.hidden.Runs()[0].hi, 0.65, 1e-12);
}

TEST(EdgeRecordClipping, AccumulatesUntilHidden)
{
    // Two triangles side by side cover the edge between them.
    ProjectedObject object;
    object.vertices.SetSize(6);
    object.vertices[0].Set(0, 0, 0);
    object.vertices[1].Set(10, 0, 0);
    object.vertices[2].Set(5, 10, 0);
    object.vertices[3].Set(9, 0, 0);
    object.vertices[4].Set(20, 0, 0);
    object.vertices[5].Set(9, 10, 0);
    object.links.SetSize(2);
    object.links[0].triangle = Triangle{0, 1, 2, -1, -1, -1};
    object.links[1].triangle = Triangle{3, 4, 5, -1, -1, -1};
    DynArray<Vec3d> vertices(2);
    // The edge runs from x = 4 to 12 at y = 1. The first triangle reaches x = 9.5 there and hides
    // 0..0.6875; the second begins at x = 9 and hides 0.625..1. Neither is enough alone, but the
    // two ranges overlap and together hide the edge.
    vertices[0].Set(4, 1, 0);
    vertices[1].Set(12, 1, 0);
    EdgeRecord edge;
    edge.Set(0, 1, nullptr, nullptr, vertices);
    Box3f box;
    object.TriangleBox(box, object.links[0]);
    EXPECT_FALSE(ClipEdgeByTriangle(edge, object, object.links[0], box));
    object.TriangleBox(box, object.links[1]);
    EXPECT_TRUE(ClipEdgeByTriangle(edge, object, object.links[1], box));
}

TEST(EdgeRecordClipping, DegenerateTrianglesAndEdges)
{
    struct Case {
        const char* what;
        Vec3d p, q, r;
    };
    const Case triangles[] = {
        {"three equal corners", {1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
        {"collinear corners", {0, 0, 0}, {5, 5, 0}, {10, 10, 0}},
        {"a horizontal sliver", {0, 2, 0}, {10, 2, 0}, {5, 2, 0}},
        {"NaN corner", {0, 0, 0}, {NOT_A_NUMBER, 0, 0}, {0, 10, 0}},
    };
    // Besides an ordinary edge these are one of zero length, one along the line of the collinear
    // corners, and one that starts at NaN.
    const Vec3d edges[][2] = {{{-5, 2, -1}, {15, 2, -1}}, {{1, 1, -1}, {1, 1, -1}}, {{0, 0, -1}, {10, 10, -1}},
                              {{NOT_A_NUMBER, 0, -1}, {1, 1, -1}}};
    for (const Case& c : triangles) {
        ProjectedObject object;
        object.vertices.SetSize(3);
        object.vertices[0] = c.p;
        object.vertices[1] = c.q;
        object.vertices[2] = c.r;
        object.links.SetSize(1);
        TriangleLink& link = object.links[0];
        link.triangle = Triangle{0, 1, 2, -1, -1, -1};
        link.viewNormal.Set(0, 0, 1);
        TrianglePlane::Set(object, link);
        Box3f box;
        object.TriangleBox(box, link);
        for (const auto& e : edges) {
            DynArray<Vec3d> vertices(2);
            vertices[0] = e[0];
            vertices[1] = e[1];
            EdgeRecord edge;
            edge.Set(0, 1, nullptr, nullptr, vertices);
            ClipEdgeByTriangle(edge, object, link, box);
            ClipEdgeByTriangleDepth(edge, object, link, box);
            // Both clips work on the same edge and may leave one range each, hence at most two.
            // Their return values are not checked, as this test fixes no answer for flat or NaN
            // triangles.
            EXPECT_LE(edge.hidden.Count(), 2) << c.what;
        }
    }
}

// ---- Records ----

TEST(EdgeRecordSet, FillsTheRecordAndReadsInRange)
{
    DynArray<Vec3d> vertices(3);
    vertices[0].Set(1, 2, 3);
    vertices[1].Set(-1, 5, 0);
    vertices[2].Set(4, 4, 4);
    TriangleLink first, second;
    EdgeRecord edge;
    // Put in before Set, so that the count of 0 below proves that Set clears old ranges.
    edge.hidden.Add(0.1, 0.2);
    edge.Set(2, 1, &first, &second, vertices);
    EXPECT_EQ(edge.a, 2);
    EXPECT_EQ(edge.b, 1);
    EXPECT_EQ(edge.first, &first);
    EXPECT_EQ(edge.second, &second);
    EXPECT_EQ(edge.hidden.Count(), 0);
    // The box spans vertices 2 and 1 alone. Had vertex 0 been taken in, ymin would be 2 instead of
    // 4.
    EXPECT_EQ(edge.box.xmin, -1.0f);
    EXPECT_EQ(edge.box.xmax, 4.0f);
    EXPECT_EQ(edge.box.ymin, 4.0f);
    EXPECT_EQ(edge.box.ymax, 5.0f);
    EXPECT_EQ(edge.box.zmin, 0.0f);
    EXPECT_EQ(edge.box.zmax, 4.0f);

    // Outside the array: vertex 0, and the array never grows.
    EXPECT_EQ(edge.Vertex(7).x, 1.0);
    // The record still reads the array given to Set, so that array has to outlive it.
    EXPECT_EQ(edge.Vertex(-1).z, 3.0);
    EXPECT_EQ(vertices.Count(), 3);
    DynArray<Vec3d> empty;
    // With an empty array there is no vertex 0 to fall back on: reads give zeros, and neither Set
    // nor Vertex may add elements. A record that was never set reads as zeros too.
    edge.Set(5, 6, nullptr, nullptr, empty);
    EXPECT_EQ(edge.Vertex(5).x, 0.0);
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(EdgeRecord().Vertex(0).y, 0.0);
}

} // namespace
