/*
 * Turns a chord tolerance and a degree setting into one angular step.
 */
#include "model/Curve.h"

#include <cmath>

double AngularStep(double chordTolerance, double referenceRadius, double stepDegrees)
{
    const double setting = stepDegrees * RADIANS_PER_DEGREE;
    double step = setting;
    // Solves radius * (1 - cos(step / 2)) = tolerance: radius 10 and tolerance 0.1 give about 16.2
    // degrees.
    if (chordTolerance >= 1e-9 && chordTolerance <= (1.0 - std::cos(setting / 2.0)) * referenceRadius)
        step = 2.0 * std::acos(1.0 - chordTolerance / referenceRadius);
    // Written negated so that NaN enters too.
    if (!(step >= MIN_ANGULAR_STEP))
        step = MIN_ANGULAR_STEP;
    return step;
}
