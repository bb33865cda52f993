// The line-style index against the scan it replaces: the largest matching
// index, at cell borders, for signed zeros, widths that are not finite and
// huge ones, and with a table that was emptied.
#include "model/LineStyleIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The downward scan: the last style of the material within the tolerance.
int Scan(const DynArray<LineStyle>& styles, int count, int material, double width)
{
    for (int i = count - 1; i >= 0; --i)
        if (styles[i].material == material && std::fabs(styles[i].width - width) <= LINE_WIDTH_TOLERANCE)
            return i;
    return -1;
}

TEST(LineStyleIndex, FindsWhatTheScanFinds)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const std::vector<LineStyle> table = {
        {1, 0.0},       {1, -0.0},      {2, 5e-7},       {1, 0.4999995}, {1, 0.500001}, {3, 0.5},
        {1, 2e-6},      {1, 1.9999e-6}, {4, 1e300},      {4, inf},       {4, nan},      {1, -3e-6},
        {5, 0.25},      {5, 0.2500009}, {5, 0.2499991},  {-1, 0.0},
    };
    DynArray<LineStyle> styles;
    for (size_t i = 0; i < table.size(); ++i)
        styles.GrowToIndex(static_cast<int>(i)) = table[i];
    const double widths[] = {0.0,   -0.0,  5e-7,  -5e-7, 1e-6, 0.50000025, 0.5, 0.4999999, 2e-6, 3e-6,
                             -2e-6, 1e300, inf,   -inf,  nan,  0.25,       0.2500005, 0.2499995, 1e-300};
    LineStyleIndex index;
    // Grown one style at a time, as PolygonData appends them.
    for (int count = 0; count <= static_cast<int>(table.size()); ++count)
        for (int material : {-1, 1, 2, 3, 4, 5})
            for (double width : widths) {
                SCOPED_TRACE(testing::Message() << count << " " << material << " " << width);
                EXPECT_EQ(index.FindLast(styles, count, material, width), Scan(styles, count, material, width));
            }
    // Emptied and filled again.
    EXPECT_EQ(index.FindLast(styles, 0, 1, 0.0), -1);
    EXPECT_EQ(index.FindLast(styles, 5, 1, 0.50000025), 4);
}

}  // namespace
