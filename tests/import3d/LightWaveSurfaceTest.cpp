// The texture projections of a LightWave surface: a point in the model's
// frame to a texture coordinate, per projection and axis.
#include "import3d/LightWaveSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One size serves all three axes, so a case need not say which components its projection reads.
// The centre keeps its default, and the expected values below rely on that being the origin.
LightWaveSurface Projected(int projection, uint16_t axis, float size)
{
    LightWaveSurface surface;
    surface.projection = projection;
    surface.axis = axis;
    surface.size.Set(size, size, size);
    return surface;
}

TEST(LightWaveProjection, MapsPointsByProjectionAndAxis)
{
    // Planar cases follow u = 0.5 + across / size and v = 0.5 - up / size: on Z, the point (1, -1,
    // 0) with size 2 gives 0.5 + 0.5 = 1 for both. Round the Y axis, u is 0.25 at -x and 0.75 at
    // +x, and the seam at +z must come out as 1, not 0. The UV case passes size 0 because that
    // projection does not divide by it.
    const struct {
        const char* name;
        int projection;
        uint16_t axis;
        float size;
        Vec3f point;
        float u, v;
    } cases[] = {
        {"planar z", LIGHTWAVE_PLANAR, LIGHTWAVE_AXIS_Z, 2, {1, -1, 0}, 1, 1},
        {"planar z, other corner", LIGHTWAVE_PLANAR, LIGHTWAVE_AXIS_Z, 2, {-1, 1, 0}, 0, 0},
        {"planar x", LIGHTWAVE_PLANAR, LIGHTWAVE_AXIS_X, 2, {0, 1, 1}, 1, 0},
        {"planar y", LIGHTWAVE_PLANAR, LIGHTWAVE_AXIS_Y, 2, {1, 0, 1}, 1, 0},
        {"cylindrical y, front", LIGHTWAVE_CYLINDRICAL, LIGHTWAVE_AXIS_Y, 1, {0, 0, 1}, 1, 0.5f},
        {"cylindrical y, side", LIGHTWAVE_CYLINDRICAL, LIGHTWAVE_AXIS_Y, 1, {-1, 0, 0}, 0.25f, 0.5f},
        // v = 0.5 - 0.75 wraps to 0.75; 0.5 + 0.8 wraps to 0.3.
        {"cylindrical y, below", LIGHTWAVE_CYLINDRICAL, LIGHTWAVE_AXIS_Y, 1, {1, 0.75f, 0}, 0.75f, 0.75f},
        {"cylindrical y, above one", LIGHTWAVE_CYLINDRICAL, LIGHTWAVE_AXIS_Y, 1, {1, -0.8f, 0}, 0.75f, 0.3f},
        {"spherical y, pole", LIGHTWAVE_SPHERICAL, LIGHTWAVE_AXIS_Y, 1, {0, 1, 0}, 1, 0},
        {"spherical y, equator", LIGHTWAVE_SPHERICAL, LIGHTWAVE_AXIS_Y, 1, {-1, 0, 0}, 0.25f, 0.5f},
        {"uv", LIGHTWAVE_UV, 0, 0, {0.3f, 0.6f, 5}, 0.3f, 0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a coordinate left unwritten fails.
        float u = -1, v = -1;
        Projected(c.projection, c.axis, c.size).ProjectTexCoord(c.point, u, v);
        EXPECT_NEAR(u, c.u, 1e-6);
        EXPECT_NEAR(v, c.v, 1e-6);
    }
}

// UV hands x and y through, less the centre: 4 - 1 = 3 and 6 - 2 = 4.
TEST(LightWaveProjection, CentreIsTakenOff)
{
    LightWaveSurface surface = Projected(LIGHTWAVE_UV, 0, 1);
    surface.centre.Set(1, 2, 3);
    float u, v;
    surface.ProjectTexCoord(Vec3f{4, 6, 0}, u, v);
    EXPECT_FLOAT_EQ(u, 3);
    EXPECT_FLOAT_EQ(v, 4);
}

TEST(LightWaveProjection, SizesOfZeroOrHugeHeightsGiveFiniteCoordinates)
{
    // A height of -1e30 once meant raising v by 1 without end.
    const struct {
        // At 1e30 neighbouring floats lie far more than 1 apart, so adding 1 to v = 0.5 - 1e30
        // leaves it unchanged; wrapping cannot work by single steps. The NaN is in x, which feeds
        // the angle and so u.
        const char* name;
        int projection;
        float size;
        Vec3f point;
    } cases[] = {
        {"cylindrical size 0", LIGHTWAVE_CYLINDRICAL, 0, {1, 1, 0}},
        {"cylindrical far below", LIGHTWAVE_CYLINDRICAL, 1, {1, 1e30f, 0}},
        {"cylindrical far above", LIGHTWAVE_CYLINDRICAL, 1, {1, -1e30f, 0}},
        {"planar size 0", LIGHTWAVE_PLANAR, 0, {1, 1, 0}},
        {"cylindrical nan", LIGHTWAVE_CYLINDRICAL, 1, {std::numeric_limits<float>::quiet_NaN(), 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float u = -1, v = -1;
        Projected(c.projection, LIGHTWAVE_AXIS_Y, c.size).ProjectTexCoord(c.point, u, v);
        EXPECT_TRUE(std::isfinite(u)) << u;
        EXPECT_TRUE(std::isfinite(v)) << v;
        // The cylindrical range is half open: a v that rounds up to exactly 1 must fail. Planar v
        // is not wrapped, so its bounds only catch runaway values.
        EXPECT_GE(v, c.projection == LIGHTWAVE_CYLINDRICAL ? 0.0f : -1e30f);
        EXPECT_LT(v, c.projection == LIGHTWAVE_CYLINDRICAL ? 1.0f : 1e30f);
    }
}

TEST(LightWaveProjection, SphericalAnglesAtThePolesAndAround)
{
    // Longitude starts at +z and stays non-negative, so +x is 3π/2 rather than -π/2. At the poles
    // and the origin it has no direction to measure and must be 0. Latitude is the elevation: (-1,
    // 1, 0) rises 1 over a distance of 1, hence π/4.
    const struct {
        float a, b, c;
        double longitude, latitude;
    } cases[] = {
        {0, 1, 0, 0, M_PI / 2},
        {0, -1, 0, 0, -M_PI / 2},
        {0, 0, 0, 0, 0},
        {0, 0, 1, 0, 0},
        {1, 0, 0, 3 * M_PI / 2, 0},
        {-1, 1, 0, M_PI / 2, M_PI / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ' ' << c.b << ' ' << c.c);
        float longitude, latitude;
        SphericalAngles(c.a, c.b, c.c, longitude, latitude);
        EXPECT_NEAR(longitude, c.longitude, 1e-6);
        EXPECT_NEAR(latitude, c.latitude, 1e-6);
    }
}

}  // namespace
