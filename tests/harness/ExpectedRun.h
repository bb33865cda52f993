#pragma once

// Checks on black-box runs that most harness tests share: a run ends by
// itself, without a signal or a word on standard error, and a table of runs
// each gives its status and standard output and creates nothing.

#include "harness/Harness.h"

#include <string>
#include <vector>

namespace harness {

// The arguments of a run for a failure message, each in brackets, long ones cut.
std::string DescribeArgs(const std::vector<std::string>& args);

// The run ended by itself, without a signal and with nothing on standard
// error (where a sanitizer reports); where names the run in a failure.
void ExpectCleanEnd(const RunResult& result, const std::string& where);

// One run of vantoric and what it must give.
struct ExpectedRun {
    std::vector<std::string> args;
    std::string out;
    int status = 0;
    double timeoutSeconds = 0;  // 0: the limit of the options
};

// Runs every row in the sandbox with the options (the row's own time limit,
// if any, in their place): each ends cleanly with its status and standard
// output, and creates no file.
void ExpectRuns(const Sandbox& sandbox, const std::vector<ExpectedRun>& rows, const RunOptions& options = {});

}  // namespace harness
