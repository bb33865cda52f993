#pragma once

// Checks on black-box runs that most harness tests share: a run ends by
// itself, without a signal or a word on standard error, and a table of runs
// each gives its status and standard output and creates nothing; and the
// options of a run that must end cleanly on any input.

#include "harness/Harness.h"

#include <string>
#include <vector>

namespace harness {

// The arguments of a run for a failure message, each in brackets, long ones cut.
std::string DescribeArgs(const std::vector<std::string>& args);

// The run ended by itself, without a signal and with nothing on standard
// error (where a sanitizer reports); where names the run in a failure.
void ExpectCleanEnd(const RunResult& result, const std::string& where);

// Options for a run that must end cleanly whatever the input, broken and
// hostile files included: a time limit and an address space that fit the
// build (a sanitizer needs a vast space and runs several times slower), and
// a sanitizer's report ending the run with a status of its own (86, 87)
// that cannot pass for a shown error's.
RunOptions GuardedRunOptions();

// tools/modeldump on the input (a path with its format keyword, if any), run
// guarded in the sandbox and checked for a clean end.
RunResult RunModelDump(const Sandbox& sandbox, const std::string& input);
// The same with all its arguments (an output too) and options of its own;
// named apart, since a braced pair of literals would also make a string.
RunResult RunModelDumpArgs(const Sandbox& sandbox, const std::vector<std::string>& args,
                           const RunOptions& options = GuardedRunOptions());

// A run of vantoric that must end cleanly, with status 0 and nothing shown
// but the warnings given.
void ExpectCleanConversion(const Sandbox& sandbox, const std::vector<std::string>& args,
                           const std::string& shown = "");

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
