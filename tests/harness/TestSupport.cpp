/*
 * Cuts tool output into lines and figures for the tests, and fills a suite's sandbox with its
 * fixtures. MakeSuiteFixtures picks among three paths from two environment variables: run the
 * script in the sandbox, run it and publish the result, or copy a published result in. Publishing
 * and copying both derive the folder from the running suite's name, so the call has to come while
 * that suite is current.
 */
#include "harness/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace harness {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

double NumberAfter(const std::string& text, const std::string& label)
{
    // The label goes into the pattern unescaped, so regex characters in it act as such. For
    // "Volume", the text "Volume   :  1.000000" gives 1.
    const std::regex pattern(label + R"([ \t]*:?[ \t]*(-?[0-9.]+))");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? std::stod(match[1]) : std::nan("");
}

std::string Repeat(const std::string& text, int times)
{
    std::string all;
    // A negative count becomes 0 first, since cast to size_t it would ask for a huge block.
    all.reserve(text.size() * static_cast<size_t>(std::max(times, 0)));
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

namespace fs = std::filesystem;

namespace {

fs::path SharedFixtureFolder()
{
    const char* folder = std::getenv("VANTORIC_FIXTURES_DIR");
    return folder ? fs::path(folder) : fs::path();
}

// The running suite's name, fit for a file name.
std::string SuiteName()
{
    // Null when no suite is running. Parameterised and typed suites have a slash in their names,
    // which would otherwise make a subfolder.
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    std::string name = suite ? suite->name() : "unnamed";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

void CopyFolder(const fs::path& from, const fs::path& to)
{
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                           fs::copy_options::overwrite_existing);
}

bool RunFixtureScript(const Sandbox& box, const std::string& script)
{
    box.Write("make.sh", script);
    return box.Shell("sh make.sh 2>/dev/null") == 0;
}

}  // namespace

bool MakingSharedFixtures()
{
    const char* making = std::getenv("VANTORIC_MAKE_FIXTURES");
    // A variable set to an empty string counts as unset.
    return making && *making && !SharedFixtureFolder().empty();
}

bool MakeSuiteFixtures(const Sandbox& box, const std::string& script, std::string& problem)
{
    problem = "the outside tools could not make the fixtures";
    const fs::path shared = SharedFixtureFolder();
    if (shared.empty())
        return RunFixtureScript(box, script);
    const fs::path folder = shared / SuiteName();
    if (MakingSharedFixtures()) {
        // Old fixtures go before the script runs, so after a failure later processes find none
        // rather than stale ones.
        fs::remove_all(folder);
        if (!RunFixtureScript(box, script)) {
            // The set-up run skips its tests, so a false result alone would go unseen there.
            ADD_FAILURE() << problem << " of " << SuiteName();
            return false;
        }
        // The copy makes only the last folder of its target path, so the parents must exist.
        fs::create_directories(shared);
        CopyFolder(box.Dir(), folder);
        return true;
    }
    if (!fs::is_directory(folder)) {
        // A failure in the suite's set-up would leave its tests merely skipped: each test fails instead.
        problem = "no fixtures in " + folder.string() +
                  ": the suite belongs in VANTORIC_FIXTURE_SUITES of tests/CMakeLists.txt";
        return false;
    }
    CopyFolder(folder, box.Dir());
    return true;
}

}  // namespace harness
