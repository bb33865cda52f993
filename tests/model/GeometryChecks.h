/*
 * Compares two vectors axis by axis, either by recording test failures or, in Near, by returning a
 * bool and leaving the assertion to the caller.
 */
#pragma once

// Checks on vectors shared by the geometry, curve and surface tests. The
// macros report the caller's line; ExpectVec suits tables of cases.

#include <gtest/gtest.h>

#include "model/Geometry.h"

// Copying both arguments first evaluates each vector expression once, though tolerance is pasted
// in and evaluated per axis. The do/while wrapper makes the expansion one statement, so it fits an
// unbraced if/else. A braced argument such as Vec3d{1, 2, 3} needs its own parentheses, or the
// preprocessor splits it at the commas.
#define EXPECT_VEC_NEAR(actual, expected, tolerance)                                                                  \
    do {                                                                                                              \
        const Vec3d a_ = (actual), e_ = (expected);                                                                   \
        EXPECT_NEAR(a_.x, e_.x, tolerance);                                                                           \
        EXPECT_NEAR(a_.y, e_.y, tolerance);                                                                           \
        EXPECT_NEAR(a_.z, e_.z, tolerance);                                                                           \
    } while (0)

// Compares with ==, so 0.0 matches -0.0 but a NaN component fails even against NaN. Use it where
// results must be reproduced exactly, not merely within rounding.
#define EXPECT_VEC_EQ(actual, expected)                                                                               \
    do {                                                                                                              \
        const Vec3d a_ = (actual), e_ = (expected);                                                                   \
        EXPECT_EQ(a_.x, e_.x);                                                                                        \
        EXPECT_EQ(a_.y, e_.y);                                                                                        \
        EXPECT_EQ(a_.z, e_.z);                                                                                        \
    } while (0)

#include <cmath>

namespace geometrytest {

// Whether two points agree within the tolerance on every axis.
inline bool Near(const Vec3d& a, const Vec3d& b, double tolerance = 1e-6)
{
    // The bound is a box, not a distance: offsets of 0.9e-6 on all three axes pass the default
    // although the points lie about 1.56e-6 apart. A NaN on any axis gives false.
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The default tolerance is a million times tighter than the one in Near, so the two are not
// interchangeable without passing it explicitly.
inline void ExpectVec(const Vec3d& v, double x, double y, double z, double tolerance = 1e-12)
{
    // These checks are non-fatal, so one call can report several wrong axes. Failures carry the
    // line numbers here, so a loop over cases needs SCOPED_TRACE to identify the failing one.
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

}  // namespace geometrytest
