/*
 * Each operation copies this record, ints included, and changes only the copy's doubles, so both
 * operands stay intact and calls can be chained.
 */
#include "model/Interpolant.h"

Interpolant Interpolant::Scaled(double factor) const
{
    Interpolant result = *this;
    for (double& value : result.values)
        value *= factor;
    return result;
}

// The divisor must be nonzero; zero is not tested for and turns the values into infinities or NaN.
Interpolant Interpolant::Divided(double divisor) const
{
    Interpolant result = *this;
    for (double& value : result.values)
        value /= divisor;
    return result;
}

Interpolant Interpolant::Plus(const Interpolant& other) const
{
    Interpolant result = *this;
    for (int i = 0; i < VALUE_COUNT; ++i)
        result.values[i] += other.values[i];
    return result;
}

// Order matters: 5 here and 3 in other give 2.
Interpolant Interpolant::Difference(const Interpolant& other) const
{
    Interpolant result = *this;
    for (int i = 0; i < VALUE_COUNT; ++i)
        result.values[i] -= other.values[i];
    return result;
}
