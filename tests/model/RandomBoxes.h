#pragma once

// Boxes for the box tree tests: one built from its six bounds, its bounds'
// bits, and random ones on a coarse grid.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "model/Geometry.h"

inline Box3f B(float xmin, float xmax, float ymin, float ymax, float zmin = 0, float zmax = 0)
{
    return Box3f{xmin, xmax, ymin, ymax, zmin, zmax};
}

// The bounds' bits, so that NaNs and signed zeros compare exactly.
inline std::array<uint32_t, 6> BitsOf(const Box3f& b)
{
    return {std::bit_cast<uint32_t>(b.xmin), std::bit_cast<uint32_t>(b.xmax), std::bit_cast<uint32_t>(b.ymin),
            std::bit_cast<uint32_t>(b.ymax), std::bit_cast<uint32_t>(b.zmin), std::bit_cast<uint32_t>(b.zmax)};
}

// n boxes on a coarse grid, so that equal bounds (ties in the child code)
// are common; with nanOneIn > 0 about one box in nanOneIn has a NaN in one
// of its six bounds.
inline std::vector<Box3f> RandomBoxes(std::mt19937& random, int n, int nanOneIn)
{
    std::uniform_int_distribution<int> coordinate(0, 20), size(0, 6), pick(0, std::max(6 * nanOneIn - 1, 0));
    std::vector<Box3f> boxes;
    for (int i = 0; i < n; ++i) {
        const float x = static_cast<float>(coordinate(random)), y = static_cast<float>(coordinate(random));
        const float z = static_cast<float>(coordinate(random));
        Box3f b = B(x, x + static_cast<float>(size(random)), y, y + static_cast<float>(size(random)), z,
                    z + static_cast<float>(size(random)));
        if (nanOneIn > 0) {
            const int p = pick(random);
            float* bounds[6] = {&b.xmin, &b.xmax, &b.ymin, &b.ymax, &b.zmin, &b.zmax};
            if (p < 6)
                *bounds[p] = std::numeric_limits<float>::quiet_NaN();
        }
        boxes.push_back(b);
    }
    return boxes;
}
