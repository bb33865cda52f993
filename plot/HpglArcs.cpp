// Arcs, circles and tick marks.

#include "plot/HpglArcs.h"

#include "plot/HpglContext.h"
#include "plot/HpglLimits.h"

#include <cmath>

namespace {

constexpr double PI = 3.141592653589793;
constexpr double RADIANS_PER_DEGREE = PI * 0.005555555555555556;
constexpr double DEFAULT_CHORD_STEP = PI / 36;

}  // namespace

bool ReadChordStep(HpglContext& ctx, double radius, bool deviationAsInteger, bool stopOnZero, double& magnitude)
{
    double value = 0.0;
    bool given = false;
    if (ctx.ticks.chordToleranceMode && deviationAsInteger) {
        int deviation = 0;
        given = ctx.ReadInt(deviation);
        value = deviation;
    } else {
        given = ctx.ReadReal(value);
    }
    if (!given) {
        magnitude = DEFAULT_CHORD_STEP;
        return true;
    }
    if (value == 0.0 && stopOnZero)
        return false;
    double step = 0.0;
    if (ctx.ticks.chordToleranceMode) {
        const double r = std::fabs(radius);
        step = 2 * std::acos((r - std::fabs(value)) / r);
    } else {
        step = value * PI / 180;
    }
    step = std::fabs(step);
    const double low = HPGL_MIN_CHORD_STEP_DEGREES * RADIANS_PER_DEGREE;
    const double high = HPGL_MAX_CHORD_STEP_DEGREES * RADIANS_PER_DEGREE;
    if (std::isnan(step) || step > high) {
        step = high;
        WarnBoundActs(ctx);
    } else if (step < low) {
        step = low;
        WarnBoundActs(ctx);
    }
    magnitude = step;
    return true;
}

double BoundedSweepDegrees(HpglContext& ctx, double degrees)
{
    if (!(std::fabs(degrees) > HPGL_MAX_SWEEP_DEGREES))
        return degrees;
    WarnBoundActs(ctx);
    // Between one and two turns: every point of the circle is drawn, and the
    // end lies where the whole sweep ends.
    const double turns = std::fmod(std::fabs(degrees), 360.0) + 360.0;
    return degrees < 0 ? -turns : turns;
}
