/*
 * Projects a surface point to a texture coordinate. The point is first taken relative to the
 * texture centre, then the projection and axis bits choose the formula: the cylindrical and
 * spherical ones go through angles around the chosen axis, the others use the offsets directly.
 * Every path ends in the same filter for values that are not finite.
 */
#include "import3d/LightWaveSurface.h"

#include <cmath>

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double HALF_PI = 1.5707963267948966;

// An angle of -atan2, lifted into [0, 2 pi).
float TurnAngle(double y, double x)
{
    float angle = static_cast<float>(-std::atan2(y, x));
    if (angle < 0.0f)
        angle = static_cast<float>(angle + TWO_PI);
    return angle;
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

void SphericalAngles(float a, float b, float c, float& longitude, float& latitude)
{
    // On the pole line the longitude has no meaning, and a zero direction would divide 0 by 0
    // below.
    if (a == 0.0f && c == 0.0f) {
        longitude = 0.0f;
        latitude = b > 0.0f ? static_cast<float>(HALF_PI) : b < 0.0f ? static_cast<float>(-HALF_PI) : 0.0f;
        return;
    }
    longitude = TurnAngle(a, c);
    // Squared as doubles, since large float components would overflow.
    latitude = static_cast<float>(std::atan(b / std::sqrt(double{a} * a + double{c} * c)));
}

void LightWaveSurface::ProjectTexCoord(const Vec3f& point, float& u, float& v) const
{
    const float x = point.x - centre.x;
    const float y = point.y - centre.y;
    const float z = point.z - centre.z;
    // With several bits set X wins over Y, and neither means Z.
    const bool onX = (axis & LIGHTWAVE_AXIS_X) != 0;
    const bool onY = !onX && (axis & LIGHTWAVE_AXIS_Y) != 0;

    switch (projection) {
    case LIGHTWAVE_CYLINDRICAL: {
        float angle, height;
        if (onX) {
            angle = TurnAngle(z, -y);
            height = x / size.x;
        } else if (onY) {
            angle = TurnAngle(-x, z);
            height = y / size.y;
        } else {
            angle = TurnAngle(-x, -y);
            height = z / size.z;
        }
        // A quarter turn gives u = 0.75.
        u = static_cast<float>(1.0 - angle / TWO_PI);
        v = 0.5f - height;
        // Wrapped into [0, 1) in one step, whatever the height (a height
        // that is not finite ends as 0 below).
        v -= std::floor(v);
        break;
    }
    case LIGHTWAVE_SPHERICAL: {
        float longitude, latitude;
        if (onX)
            SphericalAngles(z, x, -y, longitude, latitude);
        else if (onY)
            SphericalAngles(-x, y, z, longitude, latitude);
        else
            SphericalAngles(-x, z, -y, longitude, latitude);
        u = static_cast<float>(1.0 - longitude / TWO_PI);
        // Latitude pi/2 gives v = 0, -pi/2 gives 1.
        v = static_cast<float>(0.5 - latitude / PI);
        break;
    }
    case LIGHTWAVE_UV:
        // Size and axis play no part here.
        u = x;
        v = y;
        break;
    default:  // planar, cubic and front projection
        // The bits are tested separately here. With axis Y, size 4 and offsets x = 1, z = 1, u is
        // 0.75 and v is 0.25.
        u = (axis & LIGHTWAVE_AXIS_X) ? z / size.z + 0.5f : x / size.x + 0.5f;
        v = (axis & LIGHTWAVE_AXIS_Y) ? 0.5f - z / size.z : 0.5f - y / size.y;
        break;
    }
    u = FiniteOrZero(u);
    v = FiniteOrZero(v);
}
