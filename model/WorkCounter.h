#pragma once

// A running count of the inner steps the model's searches and walks take
// (tree nodes visited, ring nodes scanned, fan steps, bins emptied), so that
// a test can bound an algorithm's work by the size of its input instead of
// by the clock: it reads the count before and after the call. The code only
// ever adds to it, which costs one add a step.

#include <cstdint>

inline int64_t modelWorkSteps = 0;

inline void CountWork(int64_t steps = 1)
{
    modelWorkSteps += steps;
}
