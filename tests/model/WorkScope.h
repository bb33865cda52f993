#pragma once

// The steps the model's algorithms take while a test runs one of them
// (model/WorkCounter.h), for bounds on their work in place of the clock.

#include <cstdint>

#include "model/WorkCounter.h"

namespace modeltest {

class WorkScope {
public:
    // Steps counted since the scope began.
    int64_t Steps() const { return modelWorkSteps - start; }

private:
    int64_t start = modelWorkSteps;
};

} // namespace modeltest
