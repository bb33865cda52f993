#pragma once

// Checks on vectors shared by the geometry, curve and surface tests. The
// macros report the caller's line; ExpectVec suits tables of cases.

#include <gtest/gtest.h>

#include "model/Geometry.h"

#define EXPECT_VEC_NEAR(actual, expected, tolerance)                                                                  \
    do {                                                                                                              \
        const Vec3d a_ = (actual), e_ = (expected);                                                                   \
        EXPECT_NEAR(a_.x, e_.x, tolerance);                                                                           \
        EXPECT_NEAR(a_.y, e_.y, tolerance);                                                                           \
        EXPECT_NEAR(a_.z, e_.z, tolerance);                                                                           \
    } while (0)

#define EXPECT_VEC_EQ(actual, expected)                                                                               \
    do {                                                                                                              \
        const Vec3d a_ = (actual), e_ = (expected);                                                                   \
        EXPECT_EQ(a_.x, e_.x);                                                                                        \
        EXPECT_EQ(a_.y, e_.y);                                                                                        \
        EXPECT_EQ(a_.z, e_.z);                                                                                        \
    } while (0)

namespace geometrytest {

inline void ExpectVec(const Vec3d& v, double x, double y, double z, double tolerance = 1e-12)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

}  // namespace geometrytest
