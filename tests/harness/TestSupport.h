#pragma once

// Fixtures that many tests share. The tests run in one process, so a test
// that touches the global settings or the error-shown flag starts from the
// defaults and leaves the defaults behind.

#include "harness/Harness.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/OutputFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

// The raster readers' messages as ShowError prints them.
inline constexpr const char* ILLEGAL = "Illegal information in an image!\n";
inline constexpr const char* UNSUPPORTED = "Legal information in an image that isn't supported yet.\n";
inline constexpr const char* NO_MEMORY = "Not enough memory for parsing!\n";
inline constexpr const char* END_OF_FILE = "Unexpected end of file!\n";

namespace harness {

// The lines of a text, without their LF ends.
std::vector<std::string> Lines(const std::string& text);
// Whether one of the lines is exactly this one.
bool HasLine(const std::vector<std::string>& lines, const std::string& line);
// The lines that begin with the prefix, in order.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix);
// The text written the given number of times over.
std::string Repeat(const std::string& text, int times);
// The first number after a label in a tool's report (admesh, assimp), NaN
// when absent, so that no figure a tool left out passes for one.
double NumberAfter(const std::string& text, const std::string& label);

// Default settings in command-line mode, so ShowError writes to standard
// output, and no error shown yet; the defaults again afterwards. Fixtures
// that add their own set-up call this SetUp first and this TearDown last.
class CommandLineModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        globalSettings = GlobalSettings();
        globalSettings.commandLineMode = 1;
        ResetErrorShown();
    }
    void TearDown() override
    {
        globalSettings = GlobalSettings();
        ResetErrorShown();
    }
};

// Command-line mode with standard output captured: the lines ShowError
// writes are kept for the test rather than printed.
class ShownMessagesTest : public CommandLineModeTest {
protected:
    void SetUp() override
    {
        CommandLineModeTest::SetUp();
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        // gtest reports failures on standard output too: a failed test shows
        // them, and what it printed since its last Shown.
        const std::string rest = testing::internal::GetCapturedStdout();
        if (HasFailure())
            std::fputs(rest.c_str(), stdout);
        CommandLineModeTest::TearDown();
    }
    // What ShowError wrote since the last call.
    std::string Shown()
    {
        std::string shown = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return shown;
    }
};

// A ShownMessagesTest with a sandbox for the small files it reads.
class SandboxFilesTest : public ShownMessagesTest {
protected:
    // Writes the bytes as name in the sandbox; the file's path.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        box.Write(name, bytes);
        return box.Path(name).string();
    }

    Sandbox box;
};

// The text that body writes through a TextOutputFile it is given.
template <typename Body>
std::string WrittenText(Body&& body)
{
    Sandbox box;
    TextOutputFile file;
    file.Open(box.Path("text").string());
    body(file);
    file.Close();
    return box.Read("text");
}

// Sets one field of the global settings while it lives, then puts the old
// value back.
template <class T>
class SettingScope {
public:
    SettingScope(T GlobalSettings::*field, const T& value) : field(field), saved(globalSettings.*field)
    {
        globalSettings.*field = value;
    }
    ~SettingScope() { globalSettings.*field = saved; }
    SettingScope(const SettingScope&) = delete;
    SettingScope& operator=(const SettingScope&) = delete;

private:
    T GlobalSettings::*field;
    T saved;
};

// Standard input replaced by a pipe that holds text, for the life of the
// object; Rest reads what the code under test left unread.
class PipedStdin {
public:
    explicit PipedStdin(const std::string& text)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fds[1]);
        saved_ = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
    }
    ~PipedStdin()
    {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    PipedStdin(const PipedStdin&) = delete;
    PipedStdin& operator=(const PipedStdin&) = delete;

    std::string Rest() const
    {
        char buffer[64];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

private:
    int saved_ = -1;
};

// Makes a suite's fixtures in the sandbox by running the script, or copies
// those the set-up run made (see SharedFixtureSuite); false, with the reason
// in problem, when there are none.
bool MakeSuiteFixtures(const Sandbox& box, const std::string& script, std::string& problem);
// True in the set-up run, which only makes the fixtures.
bool MakingSharedFixtures();

// A suite of tests whose fixtures one shell script makes, once for the whole
// suite, in a sandbox of its own (box_). The suite's SetUpTestSuite calls
// MakeFixtures; when the outside tools fail, every test of the suite fails at
// once. Each test starts from Base (CommandLineModeTest for tests that run
// the code in this process).
//
// Under ctest, where each test is a process of its own, a set-up test makes
// the fixtures once per run into $VANTORIC_FIXTURES_DIR/<suite> (with
// VANTORIC_MAKE_FIXTURES set, skipping the tests) and every later process
// copies them. A run by hand, without that variable, makes its own.
template <class Suite, class Base = ::testing::Test>
class SharedFixtureSuite : public Base {
protected:
    static void MakeFixtures(const std::string& script)
    {
        box_ = std::make_unique<Sandbox>();
        fixturesMade_ = MakeSuiteFixtures(*box_, script, problem_);
    }
    static void TearDownTestSuite() { box_.reset(); }

    void SetUp() override
    {
        if (MakingSharedFixtures())
            GTEST_SKIP() << "this run only makes the fixtures";
        Base::SetUp();
        ASSERT_TRUE(fixturesMade_) << problem_;
    }

    static inline std::unique_ptr<Sandbox> box_;
    static inline bool fixturesMade_ = false;
    static inline std::string problem_;
};

}  // namespace harness
