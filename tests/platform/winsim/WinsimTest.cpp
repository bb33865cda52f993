/*
 * Checks a simulated Windows machine that lives in a folder: how the folder is chosen, seeded and
 * locked, how its state file is read and written, how API failures are injected, and how the
 * command-line tool acts on the same folder. The first use of the root seeds it if needed and
 * locks it. The tests then call Reload to let go, so that the next call has to read the state back
 * from disk or a child process can take the lock. Error cases go through ErrorOf, which hands the
 * thrown error back so that its file, line and message can be compared.
 */
#include "platform/winsim/WinsimRoot.h"

#include "harness/Harness.h"
#include "platform/winsim/Registry.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using winsimtest::ReadBytes;
using winsimtest::ScopedEnv;
using winsimtest::WinsimRoot;
using winsimtest::WriteBytes;

namespace {

// The error a call throws, or a failure when it throws none.
template <typename Call>
winsim::WinsimError ErrorOf(Call call)
{
    try {
        call();
    } catch (const winsim::WinsimError& error) {
        return error;
    }
    ADD_FAILURE() << "no WinsimError";
    // ADD_FAILURE records the failure without leaving the function, so an error still has to be
    // returned for the caller's checks to go on with.
    return winsim::WinsimError("", 0, "");
}

}  // namespace

TEST(WinsimRoot, FreshRootIsSeededWithWindowsXp)
{
    WinsimRoot root;
    // This call to Root seeds the folder, so the directory checks have to come after it.
    EXPECT_EQ(winsim::Root(), root.Dir());
    EXPECT_TRUE(fs::is_directory(root.Dir() / "spool/drivers/w32x86/3"));
    EXPECT_TRUE(fs::is_directory(root.Dir() / "Documents and Settings/All Users/Start Menu/Programs"));
    EXPECT_EQ(winsim::DriverDirectory(), root.Dir() / "spool/drivers/w32x86");
    // The major version is in the low byte and the minor in the next one: 5.1 gives 5 + (1 << 8) =
    // 0x105. Version 4.0 in the next test is therefore plain 4.
    EXPECT_EQ(winsim::GetVersion(), 0x105u);
    EXPECT_FALSE(winsim::RestartPending());
    EXPECT_EQ(ReadBytes(winsim::StateFile()), "[Windows]\nVersion=5.1\nRestartPending=0\n[HeldOpen]\n");
    const std::vector<std::string> ports{"LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:", "FILE:"};
    EXPECT_EQ(winsim::RegistryValueNames(winsim::kPortsKey), ports);
}

TEST(WinsimRoot, SeedsOnceAndKeepsTheMachineState)
{
    WinsimRoot root;
    winsim::SetWindowsVersion(4, 0);
    winsim::SetRestartPending();
    // Removing a seeded folder makes a second seeding visible: it would bring the folder back, and
    // the last check would fail.
    fs::remove(root.Dir() / "spool/drivers/w32x86/3");
    root.Reload();
    EXPECT_EQ(winsim::GetVersion(), 4u);
    EXPECT_TRUE(winsim::RestartPending());
    EXPECT_FALSE(fs::exists(root.Dir() / "spool/drivers/w32x86/3"));
}

TEST(WinsimRoot, SeedingCutShortIsDoneAgain)
{
    WinsimRoot root;
    winsim::Root();
    // The state file marks a finished seeding. With it gone, the next Root call has to seed again
    // and restore the missing driver folder too, whereas in the test above the file was still
    // there and the folder stayed away.
    fs::remove(winsim::StateFile());
    fs::remove(root.Dir() / "spool/drivers/w32x86/3");
    root.Reload();
    winsim::Root();
    EXPECT_TRUE(fs::is_directory(root.Dir() / "spool/drivers/w32x86/3"));
    EXPECT_TRUE(fs::exists(winsim::StateFile()));
}

TEST(WinsimRoot, RootUnderARegularFileFails)
{
    WinsimRoot root;
    root.Sandbox().Write("plain", "x");
    // The parent of this root is a regular file, so the folder can't be created. The message has
    // to name the root asked for, and the file in the way must keep its content.
    winsim::UseRoot(root.Outside("plain") / "win");
    const winsim::WinsimError error = ErrorOf([] { winsim::Root(); });
    EXPECT_NE(error.Message().find((root.Outside("plain") / "win").string()), std::string::npos) << error.Message();
    EXPECT_EQ(root.Sandbox().Read("plain"), "x");
}

TEST(WinsimRoot, DefaultRootFollowsXdgStateHomeThenHome)
{
    WinsimRoot root;  // given back after the variables
    ScopedEnv noRoot("WINSIM_ROOT", std::nullopt);
    {
        ScopedEnv state("XDG_STATE_HOME", root.Outside("state").string());
        // An empty path drops the sandbox root, so the next Root call works out the folder from
        // the environment set just above.
        winsim::UseRoot({});
        EXPECT_EQ(winsim::Root(), root.Outside("state") / "keltoline-winsim");
        EXPECT_TRUE(fs::exists(root.Outside("state") / "keltoline-winsim/winsim.ini"));
    }
    {
        ScopedEnv state("XDG_STATE_HOME", std::nullopt);
        ScopedEnv home("HOME", root.Outside("home").string());
        winsim::UseRoot({});
        EXPECT_EQ(winsim::Root(), root.Outside("home") / ".local/state/keltoline-winsim");
    }
    {
        ScopedEnv state("XDG_STATE_HOME", std::nullopt);
        ScopedEnv home("HOME", std::nullopt);
        winsim::UseRoot({});
        // With neither variable to build a default from, the error names WINSIM_ROOT, the setting
        // that would supply a root directly.
        EXPECT_EQ(ErrorOf([] { winsim::Root(); }).File(), "WINSIM_ROOT");
    }
    {
        // Set but empty is no request for the default.
        ScopedEnv empty("WINSIM_ROOT", std::string());
        // A usable default is on offer here, so the error and the folder that was never created
        // show that an empty WINSIM_ROOT doesn't fall back to it.
        ScopedEnv state("XDG_STATE_HOME", root.Outside("empty-state").string());
        winsim::UseRoot({});
        EXPECT_EQ(ErrorOf([] { winsim::Root(); }).File(), "WINSIM_ROOT");
        EXPECT_FALSE(fs::exists(root.Outside("empty-state")));
    }
}

// The root is locked from the first look at it until UseRoot lets go: an
// exclusive flock through another open of the folder is refused meanwhile.
TEST(WinsimRoot, RootIsLockedUntilUseRootLetsGo)
{
    WinsimRoot root;
    auto lockable = [&] {
        // An flock belongs to the open file description, not to the process, so this second open
        // conflicts with the lock even though the same process holds both.
        const int fd = open(root.Dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
        // errno is saved at once because close may overwrite it.
        const int error = errno;
        // Closing also drops the lock if the probe got it; otherwise the probe itself would stand
        // in the way of the next Root call.
        close(fd);
        if (!locked) {
            EXPECT_EQ(error, EWOULDBLOCK);
        }
        return locked;
    };
    winsim::Root();
    EXPECT_FALSE(lockable());
    root.Reload();
    EXPECT_TRUE(lockable());
    // The next call takes it again, seeding or not.
    winsim::Root();
    EXPECT_FALSE(lockable());
}

TEST(WinsimRoot, MalformedStateFileFailsWithItsLineAndStaysUnchanged)
{
    struct Case {
        const char* name;
        std::string text;
        // The line the error must report, counted from 1, or 0 when the fault belongs to no single
        // line, as with a version that is absent.
        int line;
    };
    // The NUL case passes its length, 10 + 11 + 1 + 1 = 23 bytes, because a string built from the
    // bare literal would end at the NUL. The cut case has no final newline.
    const Case cases[] = {
        {"unknown line", "[Windows]\nVersion=5.1\nColour=blue\n", 3},
        {"version without minor", "[Windows]\nVersion=5\n", 2},
        {"version not a number", "[Windows]\nVersion=x.1\n", 2},
        {"negative version", "[Windows]\nVersion=-5.1\n", 2},
        {"signed minor", "[Windows]\nVersion=5.-0\n", 2},
        {"restart flag not 0 or 1", "[Windows]\nVersion=5.1\nRestartPending=2\n", 3},
        {"file outside its section", "[Windows]\nVersion=5.1\nFile=/a\n", 3},
        {"bad escape", "[Windows]\nVersion=5.1\n[HeldOpen]\nFile=/a\\q\n", 4},
        {"NUL byte", std::string("[Windows]\nVersion=5.1\0\n", 23), 2},
        {"over-long line", "[Windows]\nVersion=5.1\n[HeldOpen]\nFile=/" + std::string(70000, 'a') + "\n", 4},
        {"cut last line", "[Windows]\nVersion=5.1\nRestartPen", 3},
        {"no version", "[Windows]\nRestartPending=0\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinsimRoot root;
        // Seeding comes first so that the bad text replaces a complete state file; Reload then
        // makes the next call read it.
        winsim::Root();
        WriteBytes(winsim::StateFile(), c.text);
        root.Reload();
        // HoldOpen would change the state, so the byte comparison below also shows that a file
        // which can't be parsed isn't overwritten by a fresh one.
        const winsim::WinsimError error = ErrorOf([] { winsim::HoldOpen("/x"); });
        EXPECT_EQ(error.File(), (root.Dir() / "winsim.ini").string());
        EXPECT_EQ(error.Line(), c.line) << error.Message();
        EXPECT_EQ(ReadBytes(root.Dir() / "winsim.ini"), c.text);
    }
}

TEST(WinsimRoot, StateFileThatIsNoRegularFileFailsWithoutWaiting)
{
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        WinsimRoot root;
        winsim::Root();
        const fs::path state = winsim::StateFile();
        fs::remove(state);
        // Opening a FIFO for reading normally blocks until a writer appears, and there is none
        // here, so a plain open would hang the test instead of failing.
        if (fifo)
            ASSERT_EQ(mkfifo(state.c_str(), 0644), 0);
        else
            fs::create_directory(state);
        root.Reload();
        const winsim::WinsimError error = ErrorOf([] { winsim::HoldOpen("/x"); });
        EXPECT_EQ(error.File(), state.string()) << error.Message();
        EXPECT_TRUE(fifo ? fs::is_fifo(state) : fs::is_directory(state));  // left as it was
    }
}

TEST(WinsimRoot, ErrorMessageLeavesOutLineZero)
{
    EXPECT_EQ(winsim::WinsimError("a/registry.reg", 7, "bad value").Message(), "a/registry.reg:7: bad value");
    EXPECT_EQ(winsim::WinsimError("WINSIM_FAIL", 0, "malformed").Message(), "WINSIM_FAIL: malformed");
}

TEST(WinsimMachine, HeldOpenFilesCompareNormalisedAndLastUntilRestart)
{
    WinsimRoot root;
    const fs::path file = root.Dir() / "spool/drivers/w32x86/3/KeltoDI.dll";
    // The same file is marked twice, once through a detour with "..", and must end up as one
    // entry. It isn't created on disk, so marking doesn't depend on its existence.
    winsim::HoldOpen(root.Dir() / "spool/drivers/../drivers/w32x86/3/KeltoDI.dll");
    winsim::HoldOpen(file);
    winsim::SetRestartPending();
    root.Reload();
    EXPECT_TRUE(winsim::IsHeldOpen(file));
    EXPECT_FALSE(winsim::IsHeldOpen(root.Dir() / "spool/drivers/w32x86/3/KeltoUI.dll"));
    // The first and the last occurrence being at the same place means that the name is in the
    // state file just once.
    EXPECT_EQ(ReadBytes(winsim::StateFile()).find("KeltoDI.dll"), ReadBytes(winsim::StateFile()).rfind("KeltoDI.dll"));
    winsim::Restart();
    root.Reload();
    EXPECT_FALSE(winsim::IsHeldOpen(file));
    EXPECT_FALSE(winsim::RestartPending());
}

TEST(WinsimMachine, HeldOpenPathWithAnyBytesRoundTrips)
{
    WinsimRoot root;
    // The newline would split an entry of the line-based state file and the backslash starts an
    // escape, so the path survives the reload only if it is escaped on writing and restored on
    // reading.
    const fs::path odd = root.Outside("a b\nc\\d\x7f\x80\xff");
    winsim::HoldOpen(odd);
    root.Reload();
    EXPECT_TRUE(winsim::IsHeldOpen(odd));
}

TEST(WinsimEscape, EveryByteRoundTripsAndBadEscapesAreRefused)
{
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string escaped = winsim::EscapeText(all);
    EXPECT_EQ(escaped.find('\n'), std::string::npos);
    EXPECT_EQ(winsim::UnescapeText(escaped), all);
    // A backslash is doubled, a newline becomes \n, and the other two bytes become \x with two
    // upper-case hex digits.
    EXPECT_EQ(winsim::EscapeText("a\\b\nc\x01\xe9"), "a\\\\b\\nc\\x01\\xE9");
    // Refused are a backslash at the end, an unknown escape, too few hex digits, a digit that
    // isn't hex, and a raw tab or non-ASCII byte that should have arrived escaped.
    for (const char* bad : {"a\\", "\\q", "\\x4", "\\xg0", "tab\there", "\xe9"})
        EXPECT_EQ(winsim::UnescapeText(bad), std::nullopt) << bad;
}

TEST(WinsimFailureHook, FailsTheChosenCallsAndCountsPerName)
{
    WinsimRoot root;
    // A name with a code fails each call of that name; "# 3" limits it to the third call, so
    // EnumPorts yields 0, 0, 1796, 0. Blanks around the parts and a closing semicolon are
    // accepted.
    ScopedEnv fail("WINSIM_FAIL", " AddPrinterDriver = 5 ; EnumPorts # 3 = 1796 ;");
    root.Reload();
    EXPECT_EQ(winsim::InjectedFailure("AddPrinterDriver"), 5u);
    EXPECT_EQ(winsim::InjectedFailure("AddPrinterDriver"), 5u);
    // Names are matched whole: AddPrinter is only the beginning of the name chosen above and
    // doesn't fail.
    EXPECT_EQ(winsim::InjectedFailure("AddPrinter"), 0u);
    const winsim::DWORD expected[] = {0, 0, 1796, 0};
    for (winsim::DWORD code : expected)
        EXPECT_EQ(winsim::InjectedFailure("EnumPorts"), code);
    root.Reload();  // counts start again
    EXPECT_EQ(winsim::InjectedFailure("EnumPorts"), 0u);
    EXPECT_EQ(winsim::InjectedFailure("EnumPorts"), 0u);
    EXPECT_EQ(winsim::InjectedFailure("EnumPorts"), 1796u);
}

TEST(WinsimFailureHook, MalformedSettingNamesTheVariable)
{
    WinsimRoot root;
    // Code 0 is refused because it is the answer for no failure, call numbers start at 1, and
    // 4294967296 is 2^32, one more than a DWORD holds. The last setting is refused as a whole
    // although its first entry for CopyFile is well formed.
    for (const char* bad : {"CopyFile", "CopyFile=", "=5", "CopyFile=0", "CopyFile#0=5", "CopyFile#x=5",
                            "CopyFile=5x", "CopyFile=4294967296", "Copy File=5", "CopyFile=5;;Delete"}) {
        SCOPED_TRACE(bad);
        ScopedEnv fail("WINSIM_FAIL", std::string(bad));
        root.Reload();
        EXPECT_EQ(ErrorOf([] { winsim::InjectedFailure("CopyFile"); }).File(), "WINSIM_FAIL");
    }
}

TEST(WinsimTool, HoldMarksAFileAndRestartClearsTheMachine)
{
    WinsimRoot root;
    winsim::Root();
    harness::RunOptions options;
    options.env = root.Env();
    const fs::path file = root.Dir() / "spool/drivers/w32x86/3/KeltoUI.dll";
    root.Reload();  // the tool waits for the root while this process holds it
    harness::RunResult run = root.Sandbox().RunProgram(harness::ToolPath("winsim"), {"hold", file.string()}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    // Drops what this process knew of the machine, so the check below sees what the tool wrote.
    root.Reload();
    EXPECT_TRUE(winsim::IsHeldOpen(file));
    winsim::SetRestartPending();

    // SetRestartPending took the root again, so it has to be released once more before the tool
    // runs.
    root.Reload();
    run = root.Sandbox().RunProgram(harness::ToolPath("winsim"), {"restart"}, options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");  // no Run key yet
    root.Reload();
    EXPECT_FALSE(winsim::IsHeldOpen(file));
    EXPECT_FALSE(winsim::RestartPending());
}

TEST(WinsimTool, RestartPrintsTheProgramsOfTheRunKeyInOrder)
{
    WinsimRoot root;
    winsim::HKEY run = nullptr;
    ASSERT_EQ(winsim::RegCreateKeyExA(winsim::HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                      nullptr, 0, winsim::KEY_ALL_ACCESS, nullptr, &run, nullptr),
              0);
    auto set = [&](const char* name, winsim::DWORD type, const std::string& data) {
        // The size counts the terminating NUL, as registry strings do. For "abc" that makes four
        // bytes, a DWORD's size, so Count is a well-formed value that the tool leaves out for its
        // type. A failed ASSERT leaves only this lambda, not the test.
        ASSERT_EQ(winsim::RegSetValueExA(run, name, 0, type, reinterpret_cast<const winsim::BYTE*>(data.c_str()),
                                         static_cast<winsim::DWORD>(data.size() + 1)),
                  0);
    };
    set("KeltoSetup", winsim::REG_SZ, "/my pkg/Setup.exe");
    set("Count", winsim::REG_DWORD, "abc");
    set("Other", winsim::REG_SZ, "/other/Setup.exe");
    winsim::RegCloseKey(run);
    harness::RunOptions options;
    options.env = root.Env();
    // The registry calls above used the root in this process; the tool could not lock it without
    // this.
    root.Reload();
    const harness::RunResult result = root.Sandbox().RunProgram(harness::ToolPath("winsim"), {"restart"}, options);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "/my pkg/Setup.exe\n/other/Setup.exe\n");
}

TEST(WinsimTool, UsageAndLayerErrors)
{
    WinsimRoot root;
    harness::RunOptions options;
    options.env = root.Env();
    // No command, an unknown one, a missing operand and surplus operands are usage errors with
    // status 2; a failure of the machine's state, as below, gives status 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"reboot"}, {"hold"}, {"restart", "now"}, {"hold", "a", "b"}}) {
        const harness::RunResult run = root.Sandbox().RunProgram(harness::ToolPath("winsim"), args, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: winsim"), std::string::npos) << run.err;
    }
    winsim::Root();
    WriteBytes(winsim::StateFile(), "[Windows]\nVersion=five\n");
    root.Reload();
    const harness::RunResult run = root.Sandbox().RunProgram(harness::ToolPath("winsim"), {"restart"}, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, (root.Dir() / "winsim.ini").string() + ":2: bad version \"five\"\n");
    // A restart would normally rewrite the state, but a file it can't parse is left byte for byte.
    EXPECT_EQ(ReadBytes(root.Dir() / "winsim.ini"), "[Windows]\nVersion=five\n");
}
