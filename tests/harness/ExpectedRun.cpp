/*
 * Runs programs in a sandbox and turns what comes back into gtest expectations, so a failed check
 * is recorded and the test goes on. The run helpers share one path: the arguments become a failure
 * label, the sandbox gives a RunResult, and the clean-end check comes before the comparisons of
 * status and output.
 */
#include "harness/ExpectedRun.h"

#include <gtest/gtest.h>

namespace harness {

std::string DescribeArgs(const std::vector<std::string>& args)
{
    std::string text;
    // An argument of exactly 60 bytes is shown whole, one of 61 is cut to 60 plus the ellipsis,
    // and an empty one still shows as [].
    for (const std::string& a : args)
        text += "[" + (a.size() > 60 ? a.substr(0, 60) + "…" : a) + "] ";
    return text;
}

void ExpectCleanEnd(const RunResult& result, const std::string& where)
{
    EXPECT_FALSE(result.timedOut) << where;
    EXPECT_EQ(result.signal, 0) << where;
    EXPECT_EQ(result.err, "") << where;
}

RunResult RunModelDump(const Sandbox& sandbox, const std::string& input)
{
    return RunModelDumpArgs(sandbox, {input});
}

RunResult RunModelDumpArgs(const Sandbox& sandbox, const std::vector<std::string>& args, const RunOptions& options)
{
    // The exit status is not checked here; the caller judges it from the returned result.
    const RunResult r = sandbox.RunProgram(ToolPath("modeldump"), args, options);
    ExpectCleanEnd(r, "modeldump " + DescribeArgs(args));
    return r;
}

void ExpectCleanConversion(const Sandbox& sandbox, const std::vector<std::string>& args, const std::string& shown)
{
    const RunResult r = sandbox.Run(args, GuardedRunOptions());
    ExpectCleanEnd(r, DescribeArgs(args));
    EXPECT_EQ(r.status, 0) << DescribeArgs(args) << r.out;
    EXPECT_EQ(r.out, shown) << DescribeArgs(args);
}

RunOptions GuardedRunOptions()
{
    RunOptions options;
#ifdef __SANITIZE_ADDRESS__
    options.timeoutSeconds = 60;
    // 0 makes RunProgram skip the address space limit.
    options.addressSpaceLimitMb = 0;
#else
    options.timeoutSeconds = 10;
    options.addressSpaceLimitMb = 1024;
#endif
    options.env["ASAN_OPTIONS"] = "exitcode=86:detect_leaks=1";
    options.env["UBSAN_OPTIONS"] = "exitcode=87:print_stacktrace=1";
    return options;
}

void ExpectRuns(const Sandbox& sandbox, const std::vector<ExpectedRun>& rows, const RunOptions& options)
{
    for (const ExpectedRun& row : rows) {
        const std::string where = DescribeArgs(row.args);
        // A fresh copy for each row keeps one row's time limit from reaching the next.
        RunOptions rowOptions = options;
        if (row.timeoutSeconds > 0)
            rowOptions.timeoutSeconds = row.timeoutSeconds;
        const RunResult r = sandbox.Run(row.args, rowOptions);
        ExpectCleanEnd(r, where);
        EXPECT_EQ(r.status, row.status) << where;
        EXPECT_EQ(r.out, row.out) << where;
        // The streamed text is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(r.created.empty()) << where << " created " << r.created.front();
    }
}

}  // namespace harness
