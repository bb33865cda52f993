#include "model/WeldTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "model/PolygonData.h"
#include "model/WorkScope.h"
#include "tests/model/ChainedWeldTable.h"

namespace {

// A table over an object whose points are added and inserted one by one.
struct Table3d {
    ModelObject object;
    WeldTable table{WeldTable::KIND_VERTICES};

    Table3d() { table.source = &object; }

    int Add(double x, double y, double z)
    {
        const int index = object.vertexCount++;
        object.vertices.GrowToIndex(index).Set(x, y, z);
        table.Insert(index);
        return index;
    }

    // Find, or add when nothing is within the tolerance: the builder's use.
    int Weld(double x, double y, double z)
    {
        const int found = table.Find(x, y, z);
        return found >= 0 ? found : Add(x, y, z);
    }
};

TEST(WeldTableFind, ToleranceBoundsOnEachAxis)
{
    Table3d t;
    EXPECT_EQ(t.table.Find(0, 0, 0), -1);  // empty table
    t.Add(0, 0, 0);
    struct Case {
        double x, y, z;
        int found;
    };
    const Case cases[] = {
        {1e-6, 0, 0, 0},        {0, -1e-6, 0, 0},         {0, 0, 1e-6, 0},        {1e-6, 1e-6, -1e-6, 0},
        {1.0000001e-6, 0, 0, -1}, {0, 1.0000001e-6, 0, -1}, {0, 0, -1.0000001e-6, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.table.Find(c.x, c.y, c.z), c.found) << c.x << " " << c.y << " " << c.z;
}

TEST(WeldTableFind, ComparesWithStoredPointsOnly)
{
    Table3d t;
    EXPECT_EQ(t.Weld(0, 0, 0), 0);
    EXPECT_EQ(t.Weld(0.9e-6, 0, 0), 0);  // welded, not stored
    EXPECT_EQ(t.Weld(1.8e-6, 0, 0), 1);  // 1.8e-6 from the only stored point
    EXPECT_EQ(t.object.vertexCount, 2);
}

TEST(WeldTableFind, EarlierPointOnThePathWinsAndSearchesAreIndependent)
{
    Table3d t;
    t.Add(0, 0, 0);
    t.Add(1.5e-6, 0, 0);  // child of the first
    t.Add(10, 10, 10);
    // Both stored points are within 1e-6 of 0.75e-6: the root comes first.
    EXPECT_EQ(t.table.Find(0.75e-6, 0, 0), 0);
    // A second search is not affected by the first.
    EXPECT_EQ(t.table.Find(2.4e-6, 0, 0), 1);
    EXPECT_EQ(t.table.Find(10, 10, 10.000001), 2);
    EXPECT_EQ(t.table.Find(5, 5, 5), -1);
    EXPECT_EQ(t.table.Find(0.75e-6, 0, 0), 0);
    t.table.Clear();
    EXPECT_EQ(t.table.Find(0, 0, 0), -1);
    EXPECT_EQ(t.table.PointCount(), 0);
}

TEST(WeldTableFind, ClearedTableAnswersAsAFreshOne)
{
    // The builder clears one table per object and fills it again: below and
    // above the room a cleared table keeps, nothing of the last object's
    // points, cells or tree may show through. Close pairs bring the tree in.
    for (const int count : {3, 200, 5000}) {
        SCOPED_TRACE(count);
        std::mt19937 random(static_cast<unsigned>(count));
        std::uniform_real_distribution<double> coordinate(0.0, 1e-4);
        const auto fill = [&](Table3d& t) {
            for (int i = 0; i < count; ++i) {
                const double x = coordinate(random), y = coordinate(random), z = coordinate(random);
                t.Weld(x, y, z);
                t.Weld(x + 1.5e-6, y, z);
            }
        };
        Table3d reused;
        fill(reused);
        reused.table.Clear();
        reused.object.vertices.Free();
        reused.object.vertexCount = 0;
        const std::mt19937 second = random;
        fill(reused);
        Table3d fresh;
        random = second;
        fill(fresh);
        ASSERT_EQ(reused.object.vertexCount, fresh.object.vertexCount);
        for (int q = 0; q < 2000; ++q) {
            const double x = coordinate(random), y = coordinate(random), z = coordinate(random);
            ASSERT_EQ(reused.table.Find(x, y, z), fresh.table.Find(x, y, z));
        }
    }
}

TEST(WeldTableFind, LaterPointWithALowerCodeWins)
{
    // Children are visited by ascending code, whatever their insertion order:
    // of two children of the root both within the tolerance, the later one
    // with the lower code comes first.
    Table3d t;
    t.Add(1, 1, 1);
    t.Add(1.1, 1.1, 1 + 0.6e-6);  // code 7 below the root
    t.Add(1.1, 1.1, 1 - 0.6e-6);  // code 6, inserted later
    EXPECT_EQ(t.table.Find(1.1, 1.1, 1), 2);
    EXPECT_EQ(t.table.FindInTree(1.1, 1.1, 1), 2);
    // Inserted the other way round, the same point still wins.
    Table3d u;
    u.Add(1, 1, 1);
    u.Add(1.1, 1.1, 1 - 0.6e-6);
    u.Add(1.1, 1.1, 1 + 0.6e-6);
    EXPECT_EQ(u.table.Find(1.1, 1.1, 1), 1);
}

TEST(WeldTableFind, MatchByRoundingAloneIsLeftToTheTree)
{
    // |x - b| rounds to the tolerance though the exact difference exceeds it:
    // the tree prunes b below the root a (x < a - tolerance) and finds
    // nothing, so Find must not take b as the lone candidate.
    const double a = 9.8212579118636628e-08, b = 9.8212579118636641e-08, x = -9.0178742088136339e-07;
    ASSERT_EQ(std::fabs(x - b), 1e-6);
    Table3d t;
    t.Add(a, 1, 0);
    t.Add(b, 0, 0);
    EXPECT_EQ(t.table.FindInTree(x, 0, 0), -1);
    EXPECT_EQ(t.table.Find(x, 0, 0), -1);
    // Without the root in the way the same difference matches.
    Table3d lone;
    lone.Add(b, 0, 0);
    EXPECT_EQ(lone.table.Find(x, 0, 0), 0);
}

TEST(WeldTableFind, TwoDimensionalTableIgnoresZ)
{
    ModelObject object;
    WeldTable table{WeldTable::KIND_TEXCOORDS};
    table.source = &object;
    object.AddTexCoordRaw(0.25f, 0.5f);
    table.Insert(0);
    object.AddTexCoordRaw(0.75f, 0.5f);
    table.Insert(1);
    EXPECT_EQ(table.Find(0.25, 0.5, 1000.0), 0);
    EXPECT_EQ(table.Find(0.75, 0.5, -1e300), 1);
    EXPECT_EQ(table.Find(0.5, 0.5, 0.0), -1);
}

TEST(WeldTableFind, NonFiniteCoordinatesNeverMatch)
{
    Table3d t;
    const double nan = std::nan("");
    t.Add(nan, 0, 0);
    t.Add(INFINITY, 0, 0);
    t.Add(1e308, -1e308, 0);
    t.Add(0, 0, 0);
    EXPECT_EQ(t.table.Find(nan, 0, 0), -1);
    EXPECT_EQ(t.table.Find(INFINITY, 0, 0), -1);  // inf - inf is NaN
    EXPECT_EQ(t.table.Find(1e308, -1e308, 0), 2);
    EXPECT_EQ(t.table.Find(0, 0, 0), 3);
}

// A million random points welded: each weld lies within the tolerance, and
// no two stored points do (the later one would have had to weld).
TEST(WeldTableFind, MillionRandomPoints)
{
    Table3d t;
    std::mt19937 random(3);
    // Half the points fresh, half an earlier one moved by up to 8e-7 per axis:
    // many welds and near misses.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> jitter(-2, 2);
    std::vector<Vec3d> given;
    given.reserve(1000000);
    const modeltest::WorkScope work;
    int welded = 0;
    for (int n = 0; n < 1000000; ++n) {
        Vec3d q(unit(random), unit(random), unit(random));
        if (n % 2) {
            const Vec3d& earlier = given[std::uniform_int_distribution<size_t>(0, given.size() - 1)(random)];
            q.Set(earlier.x + jitter(random) * 4e-7, earlier.y + jitter(random) * 4e-7,
                  earlier.z + jitter(random) * 4e-7);
        }
        given.push_back(q);
        const int before = t.object.vertexCount;
        const int index = t.Weld(q.x, q.y, q.z);
        if (index < before) {
            ++welded;
            const Vec3d& p = t.object.vertices[index];
            ASSERT_TRUE(std::fabs(p.x - q.x) <= 1e-6 && std::fabs(p.y - q.y) <= 1e-6 && std::fabs(p.z - q.z) <= 1e-6);
        }
    }
    EXPECT_GT(welded, 100000);
    // A search visits about log n nodes of the tree, where comparing every
    // stored point would be n^2 / 4 for these.
    const double n = 1000000;
    EXPECT_LE(work.Steps(), 2 * n * std::log2(n));

    std::vector<Vec3d> stored(t.object.vertices.begin(), t.object.vertices.begin() + t.object.vertexCount);
    std::sort(stored.begin(), stored.end(), [](const Vec3d& a, const Vec3d& b) { return a.x < b.x; });
    int close = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        for (size_t j = i + 1; j < stored.size() && stored[j].x - stored[i].x <= 1e-6; ++j)
            close += std::fabs(stored[j].y - stored[i].y) <= 1e-6 && std::fabs(stored[j].z - stored[i].z) <= 1e-6;
    EXPECT_EQ(close, 0);
}

// ---- Against the tree alone ----

// Three tables over one object, fed the same points: one answers through its
// cells, one with its tree alone, the search the cells must reproduce, and
// the bucket-chained table the flat cells replaced, whose every answer and
// need of the tree they must repeat.
class TreeMirror {
public:
    TreeMirror(WeldTable::Kind kind, double tolerance) : cells(kind), tree(kind), chained(kind)
    {
        for (WeldTable* table : {&cells, &tree}) {
            table->source = &object;
            table->tolerance = tolerance;
        }
        chained.source = &object;
        chained.tolerance = tolerance;
    }

    // Every answer for q; a disagreement is counted and the first few shown.
    int Query(const Vec3d& q)
    {
        const int found = cells.Find(q.x, q.y, q.z);
        const int before = chained.Find(q.x, q.y, q.z);
        const int expected = askTree ? tree.FindInTree(q.x, q.y, q.z) : before;
        if ((found != expected || found != before) && ++mismatches <= 5)
            ADD_FAILURE() << "query (" << q.x << ", " << q.y << ", " << q.z << "): cells " << found << ", tree "
                          << expected << ", chained " << before;
        return found;
    }

    // The builder's use: weld q or store it.
    void Weld(const Vec3d& q)
    {
        if (Query(q) < 0)
            Store(q);
    }

    // Stores q unasked, so stored points may lie within the tolerance of
    // each other: the ties.
    void Store(const Vec3d& q)
    {
        int index;
        if (cells.kind == WeldTable::KIND_VERTICES) {
            index = object.vertexCount++;
            object.vertices.GrowToIndex(index) = q;
        } else {
            index = object.AddTexCoordRaw(static_cast<float>(q.x), static_cast<float>(q.y));
        }
        cells.Insert(index);
        tree.Insert(index);
        chained.Insert(index);
    }

    void SetTolerance(double tolerance) { cells.tolerance = tree.tolerance = chained.tolerance = tolerance; }

    // Every table emptied and the object with them, as the builder does per object.
    void Clear()
    {
        cells.Clear();
        tree.Clear();
        chained.Clear();
        object.vertices.Free();
        object.vertexCount = 0;
        object.texCoords.Free();
        object.texCoordCount = 0;
    }

    ModelObject object;
    WeldTable cells;
    WeldTable tree;
    chainedweld::ChainedWeldTable chained;
    int mismatches = 0;
    // Off for ordered inputs the tree alone would take quadratic time over.
    bool askTree = true;
};

template <class Generator>
Vec3d RandomPoint(Generator& random, const std::vector<double>& values)
{
    std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
    return Vec3d(values[pick(random)], values[pick(random)], values[pick(random)]);
}

// Every one of values moved by -2 .. 2 ulps.
std::vector<double> WithUlpNoise(const std::vector<double>& values)
{
    std::vector<double> noisy;
    for (double v : values) {
        double down = v, up = v;
        noisy.push_back(v);
        for (int i = 0; i < 2; ++i) {
            down = std::nextafter(down, -INFINITY);
            up = std::nextafter(up, INFINITY);
            noisy.push_back(down);
            noisy.push_back(up);
        }
    }
    return noisy;
}

TEST(WeldTableCells, JitteredPointsWithManyTies)
{
    for (WeldTable::Kind kind : {WeldTable::KIND_VERTICES, WeldTable::KIND_TEXCOORDS}) {
        SCOPED_TRACE(kind);
        TreeMirror m(kind, 1e-6);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> cell(0, 9);
        std::uniform_real_distribution<double> jitter(-0.9e-6, 0.9e-6);
        for (int n = 0; n < 20000; ++n) {
            // Bases 1.5e-6 apart: a query is often within the tolerance of two.
            const Vec3d q(0.25 + cell(random) * 1.5e-6 + jitter(random), 0.5 + cell(random) * 1.5e-6 + jitter(random),
                          cell(random) * 1.5e-6 + jitter(random));
            if (n % 3 == 0)
                m.Store(q);
            else
                m.Weld(q);
        }
        EXPECT_EQ(m.mismatches, 0);
        EXPECT_TRUE(m.cells.HasTree());  // the ties needed it
        EXPECT_TRUE(m.chained.HasTree());
    }
}

TEST(WeldTableCells, LatticesAtTheToleranceWithUlpNoise)
{
    // Lattices of spacing 1e-6 near 0 (exact differences) and near 1000 and
    // near 0.1 (rounded ones), every coordinate also moved by up to two ulps,
    // stored in a shuffled order and queried at and between lattice points.
    for (double base : {0.0, 0.1, 1000.0, -3.0}) {
        for (WeldTable::Kind kind : {WeldTable::KIND_VERTICES, WeldTable::KIND_TEXCOORDS}) {
            SCOPED_TRACE(base);
            SCOPED_TRACE(kind);
            std::vector<double> lattice, between;
            for (int k = -4; k <= 4; ++k) {
                lattice.push_back(base + k * 1e-6);
                between.push_back(base + (k + 0.5) * 1e-6);
            }
            const std::vector<double> noisy = WithUlpNoise(lattice);
            std::vector<double> queries = WithUlpNoise(between);
            queries.insert(queries.end(), noisy.begin(), noisy.end());
            std::mt19937 random(7);
            TreeMirror m(kind, 1e-6);
            for (int n = 0; n < 1500; ++n)
                m.Store(RandomPoint(random, noisy));
            for (int n = 0; n < 20000; ++n)
                m.Query(RandomPoint(random, queries));
            // And the builder's way over the same values.
            TreeMirror welded(kind, 1e-6);
            for (int n = 0; n < 20000; ++n)
                welded.Weld(RandomPoint(random, queries));
            EXPECT_EQ(m.mismatches + welded.mismatches, 0);
        }
    }
}

TEST(WeldTableCells, NonFiniteZeroAndHugeMixes)
{
    const double values[] = {NAN, INFINITY, -INFINITY, -0.0, 0.0, 1e-6, -1e-6, 2e-6, 5e-7, 1.0,
                             std::nextafter(1.0, 2.0), 1e300, -1e300, 1e308, -1e308, DBL_MAX, -DBL_MAX,
                             DBL_MIN, -DBL_MIN, 4.9e-324, 1e-300, 1e16, 1e16 + 2};
    const std::vector<double> mix(std::begin(values), std::end(values));
    // Also tolerances that the cells cannot serve (the tree alone answers) and
    // extreme ones they can.
    const double tolerances[] = {1e-6, 0.0, -1.0, NAN, INFINITY, 1e-300, 4.9e-324, 1e300, DBL_MAX / 4, DBL_MAX};
    for (double tolerance : tolerances) {
        for (WeldTable::Kind kind : {WeldTable::KIND_VERTICES, WeldTable::KIND_TEXCOORDS}) {
            SCOPED_TRACE(tolerance);
            SCOPED_TRACE(kind);
            std::mt19937 random(11);
            TreeMirror m(kind, tolerance);
            for (int n = 0; n < 3000; ++n) {
                const Vec3d q = RandomPoint(random, mix);
                if (n % 4 == 0)
                    m.Store(q);
                else
                    m.Weld(q);
            }
            EXPECT_EQ(m.mismatches, 0);
        }
    }
}

TEST(WeldTableCells, ToleranceChangedWhilePointsAreStored)
{
    TreeMirror m(WeldTable::KIND_VERTICES, 1e-6);
    std::mt19937 random(13);
    std::uniform_real_distribution<double> unit(0.0, 1e-4);
    for (int n = 0; n < 3000; ++n) {
        if (n == 1000)
            m.SetTolerance(5e-6);
        m.Weld(Vec3d(unit(random), unit(random), unit(random)));
    }
    EXPECT_EQ(m.mismatches, 0);
}

// The ordered families that made the tree alone grow as deep as its input:
// the cells of a grid row by row (four corners each), the cells of a tube
// ring by ring, a monotone path, and points at NaN; each also shuffled.
std::vector<Vec3d> OrderedFamily(int family, int size)
{
    std::vector<Vec3d> points;
    const auto cell = [&points](const Vec3d& a, const Vec3d& b, const Vec3d& c, const Vec3d& d) {
        points.insert(points.end(), {a, b, c, d});
    };
    switch (family) {
    case 0:
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i)
                cell(Vec3d(i, j, 0), Vec3d(i + 1, j, 0), Vec3d(i + 1, j + 1, 0), Vec3d(i, j + 1, 0));
        break;
    case 1: {
        const int sides = 36;
        const auto at = [](int ring, int side) {
            const double a = 2 * std::numbers::pi * (side % sides) / sides;
            return Vec3d(std::cos(a), std::sin(a), ring * 0.1);
        };
        for (int r = 0; r < size; ++r)
            for (int s = 0; s < sides; ++s)
                cell(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
        break;
    }
    case 2:
        for (int i = 0; i < size * size; ++i)
            points.emplace_back(i, 0.5 * i, 0.25 * i);
        break;
    default:
        points.assign(static_cast<size_t>(size) * size, Vec3d(NAN, NAN, NAN));
        break;
    }
    return points;
}

const char* const FAMILY_NAMES[] = {"grid", "tube", "path", "NaN"};

TEST(WeldTableCells, FewPointsScannedAndGrowingPastTheScan)
{
    // Tables of a few points are scanned, and make their cells as they grow:
    // many small tables, cleared between them as the builder does per
    // object, over lattice values with ulp noise and values no cell holds.
    std::vector<double> lattice;
    for (int k = -2; k <= 2; ++k)
        lattice.push_back(1000.0 + k * 1e-6);
    std::vector<double> values = WithUlpNoise(lattice);
    values.insert(values.end(), {NAN, INFINITY, -0.0, 1e300, 1000.0 + 0.5e-6});
    for (WeldTable::Kind kind : {WeldTable::KIND_VERTICES, WeldTable::KIND_TEXCOORDS}) {
        SCOPED_TRACE(kind);
        TreeMirror m(kind, 1e-6);
        std::mt19937 random(17);
        std::uniform_int_distribution<int> size(0, 14);
        for (int round = 0; round < 3000; ++round) {
            const int count = size(random);
            for (int n = 0; n < count; ++n) {
                if (n % 3 == 0)
                    m.Store(RandomPoint(random, values));  // ties among the stored points
                else
                    m.Weld(RandomPoint(random, values));
                m.Query(RandomPoint(random, values));
            }
            m.Clear();
        }
        EXPECT_EQ(m.mismatches, 0);
    }
}

TEST(WeldTableCells, OrderedFamiliesAgreeWithTheTree)
{
    for (int family = 0; family < 4; ++family) {
        SCOPED_TRACE(FAMILY_NAMES[family]);
        TreeMirror m(WeldTable::KIND_VERTICES, 1e-6);
        for (const Vec3d& q : OrderedFamily(family, 40))
            m.Weld(q);
        EXPECT_EQ(m.mismatches, 0);
        EXPECT_FALSE(m.cells.HasTree());  // no ties: the tree was never needed
        EXPECT_FALSE(m.chained.HasTree());
    }
}

TEST(WeldTableCells, OrderedInputCostsAboutWhatShuffledInputCosts)
{
    // Welding steps per point, ordered and shuffled: the tree alone took
    // steps in proportion to the points stored so far on the ordered input.
    // A query looks at one cell, or up to eight near cell borders, and the
    // few points in them: some four steps a point.
    for (int family = 0; family < 4; ++family) {
        SCOPED_TRACE(FAMILY_NAMES[family]);
        std::vector<Vec3d> points = OrderedFamily(family, family == 1 ? 1000 : 200);
        int64_t steps[2];
        for (int shuffled = 0; shuffled < 2; ++shuffled) {
            if (shuffled) {
                std::mt19937 random(17);
                std::shuffle(points.begin(), points.end(), random);
            }
            Table3d t;
            const modeltest::WorkScope work;
            for (const Vec3d& q : points)
                t.Weld(q.x, q.y, q.z);
            steps[shuffled] = work.Steps();
        }
        const double n = static_cast<double>(points.size());
        EXPECT_LE(steps[0], 2 * steps[1] + n);
        EXPECT_LE(steps[0], 12 * n);
        EXPECT_LE(steps[1], 12 * n);
    }
}

// ---- Against the chained table on loads of model size ----

// A stream of points as a load gives them: the builder welds each, and every
// storeEvery-th is stored unasked (0: none), which makes ties.
struct LoadCase {
    const char* name;
    std::vector<Vec3d> points;
    int storeEvery;
    double tolerance;
};

// A height field of cells with shared corners, two triangles each, as an STL
// export lists them; shuffled, the order of a mesh written triangle by triangle.
std::vector<Vec3d> HeightField(int size, bool shuffled)
{
    const auto at = [](int i, int j) { return Vec3d(0.5 * i, 0.5 * j, std::sin(0.05 * i) * std::cos(0.07 * j) * 10); };
    std::vector<std::array<Vec3d, 3>> triangles;
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    if (shuffled) {
        std::mt19937 random(19);
        std::shuffle(triangles.begin(), triangles.end(), random);
    }
    std::vector<Vec3d> corners;
    for (const auto& t : triangles)
        corners.insert(corners.end(), t.begin(), t.end());
    return corners;
}

std::vector<LoadCase> LoadCases()
{
    std::vector<LoadCase> cases;
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> step(-2, 2);
    {
        // Fresh points and copies of earlier ones moved by up to 8e-7 per axis.
        std::vector<Vec3d> points;
        for (int n = 0; n < 200000; ++n) {
            if (n % 2 && !points.empty()) {
                const Vec3d& e = points[std::uniform_int_distribution<size_t>(0, points.size() - 1)(random)];
                points.emplace_back(e.x + step(random) * 4e-7, e.y + step(random) * 4e-7, e.z + step(random) * 4e-7);
            } else {
                points.emplace_back(unit(random), unit(random), unit(random));
            }
        }
        cases.push_back({"random with near copies", points, 0, 1e-6});
    }
    cases.push_back({"height field", HeightField(150, false), 0, 1e-6});
    cases.push_back({"height field shuffled", HeightField(150, true), 0, 1e-6});
    {
        // Bases 1.5e-6 apart, a third stored unasked: two stored points in
        // one match box all the time.
        std::vector<Vec3d> points;
        std::uniform_int_distribution<int> base(0, 30);
        std::uniform_real_distribution<double> jitter(-0.9e-6, 0.9e-6);
        for (int n = 0; n < 60000; ++n)
            points.emplace_back(2 + base(random) * 1.5e-6 + jitter(random), base(random) * 1.5e-6 + jitter(random),
                                -7 + base(random) * 1.5e-6 + jitter(random));
        cases.push_back({"ties", points, 3, 1e-6});
    }
    {
        // Coordinates whose ulp outgrows the cell (near 2^53 cells one key
        // step is a nextafter), a few ulps apart, mixed with NaN and
        // infinities, which match nothing.
        std::vector<Vec3d> points;
        const double bases[] = {3.6e10, -3.6e10, 1e15, 1e300, -1e300, 0.0, NAN, INFINITY};
        std::uniform_int_distribution<int> pick(0, 7);
        std::uniform_int_distribution<int> ulps(0, 6);
        const auto near = [&](double v) {
            for (int k = ulps(random); k > 0; --k)
                v = std::nextafter(v, INFINITY);
            return v;
        };
        for (int n = 0; n < 40000; ++n)
            points.emplace_back(near(bases[pick(random)]), near(bases[pick(random)]), near(bases[pick(random)]));
        cases.push_back({"huge and not finite", points, 5, 1e-6});
        cases.push_back({"huge with a wide tolerance", points, 5, 1e3});
    }
    return cases;
}

TEST(WeldTableFlatCells, LoadsAnswerAsTheChainedTable)
{
    // Every answer, and so every welded vertex and its order, as the chained
    // table gives them; also when the cells were sized beforehand for fewer,
    // as many or more points than come.
    for (const LoadCase& c : LoadCases()) {
        for (const double reserved : {0.0, 0.1, 1.0, 4.0}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(reserved);
            TreeMirror m(WeldTable::KIND_VERTICES, c.tolerance);
            m.askTree = false;
            m.cells.Reserve(static_cast<int>(reserved * static_cast<double>(c.points.size())));
            for (size_t n = 0; n < c.points.size(); ++n) {
                if (c.storeEvery && n % c.storeEvery == 0)
                    m.Store(c.points[n]);
                else
                    m.Weld(c.points[n]);
            }
            EXPECT_EQ(m.mismatches, 0);
            EXPECT_EQ(m.cells.PointCount(), m.chained.PointCount());
            EXPECT_EQ(m.cells.HasTree(), m.chained.HasTree());
        }
    }
}

TEST(WeldTableFlatCells, TextureCoordinatesAnswerAsTheChainedTable)
{
    // Floats compared in doubles, z ignored: a 2D lattice with ulp noise.
    TreeMirror m(WeldTable::KIND_TEXCOORDS, 1e-6);
    std::mt19937 random(29);
    std::uniform_int_distribution<int> lattice(0, 400);
    std::uniform_int_distribution<int> noise(-2, 2);
    for (int n = 0; n < 100000; ++n) {
        const float u = std::nextafter(static_cast<float>(0.25 + lattice(random) * 1e-6), noise(random) < 0 ? 0.f : 1.f);
        const float v = static_cast<float>(lattice(random) * 7e-7);
        if (n % 7 == 0)
            m.Store(Vec3d(u, v, n));
        else
            m.Weld(Vec3d(u, v, -n));
    }
    EXPECT_EQ(m.mismatches, 0);
}

TEST(WeldTableFlatCells, ObjectAfterObjectAnswersAsTheChainedTable)
{
    // One table cleared per object, as the builder does for a file of many
    // objects: small ones below the room a cleared table keeps, large ones above.
    TreeMirror m(WeldTable::KIND_VERTICES, 1e-6);
    std::mt19937 random(31);
    std::uniform_real_distribution<double> coordinate(0.0, 1e-4);
    for (const int count : {5, 3000, 40, 20000, 700, 1}) {
        SCOPED_TRACE(count);
        m.Clear();
        if (count > 1000)
            m.cells.Reserve(count / 3);
        for (int i = 0; i < count; ++i) {
            const Vec3d q(coordinate(random), coordinate(random), coordinate(random));
            m.Weld(q);
            m.Weld(Vec3d(q.x + 0.7e-6, q.y, q.z - 0.7e-6));
            m.Weld(Vec3d(q.x + 1.5e-6, q.y, q.z));
        }
        EXPECT_EQ(m.mismatches, 0);
        EXPECT_EQ(m.cells.HasTree(), m.chained.HasTree());
    }
}

} // namespace
