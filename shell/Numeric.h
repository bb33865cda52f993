#pragma once

#include "platform/HexDigit.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <climits>

// Literal powers of ten, 1e0 to 1e38 and 1e-0 to 1e-38, each the nearest
// double: the number scanners scale by these, never by pow(), whose rounding
// may differ.
inline constexpr std::array<double, 39> POWERS_OF_TEN = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12,
    1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25,
    1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38,
};
inline constexpr std::array<double, 39> NEGATIVE_POWERS_OF_TEN = {
    1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11, 1e-12,
    1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24, 1e-25,
    1e-26, 1e-27, 1e-28, 1e-29, 1e-30, 1e-31, 1e-32, 1e-33, 1e-34, 1e-35, 1e-36, 1e-37, 1e-38,
};

// The decimal scanners keep at most this many fraction digits and clamp the
// exponent to the same bound, the reach of the tables above.
inline constexpr int MAX_DECIMAL_DIGITS = 38;

// The number the scanners read: integer part, fraction digits as an integer,
// sign and exponent, scaled through the tables so every scanner rounds alike.
inline double ComposeDecimal(double integerPart, double fraction, int fractionDigits, bool negative, int exponent)
{
    double value = integerPart + fraction * NEGATIVE_POWERS_OF_TEN[fractionDigits];
    if (negative)
        value = -value;
    if (exponent > MAX_DECIMAL_DIGITS)
        exponent = MAX_DECIMAL_DIGITS;
    else if (exponent < -MAX_DECIMAL_DIGITS)
        exponent = -MAX_DECIMAL_DIGITS;
    return exponent >= 0 ? value * POWERS_OF_TEN[exponent] : value * NEGATIVE_POWERS_OF_TEN[-exponent];
}

// The byte classes the text scanners share; NUL counts as blank.
inline bool IsBlank(uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

inline bool IsDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The one place where input-derived reals become ints: truncation toward zero,
// NaN gives 0 and values out of range saturate, so no conversion is undefined.
inline int SaturateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

// The same for 64-bit results.
inline int64_t SaturateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// A colour channel of 0..1 as a byte, rounded down and clamped.
inline uint8_t UnitToByte(double value)
{
    const int level = SaturateToInt(value * 255);
    return static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
}

// Sums and products computed in 64 bits come back into int range here.
inline int ClampToInt(int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
