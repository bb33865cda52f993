#include "model/WeldTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/PolygonData.h"
#include "model/WorkScope.h"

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
    EXPECT_EQ(t.table.NodeCount(), 0);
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

} // namespace
