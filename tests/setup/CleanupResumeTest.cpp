// setup on a machine that an earlier installation left behind: old driver
// files and registry keys, the restart it asks for, and the run that the Run
// entry starts after the restart.

#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Shell.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace setuptest;

namespace {

const std::string kFullInstall = "ok\nselect COM1:\nok\nclose\n";
// Up to the restart question, which the end of input answers No.
const std::string kUpToRestart = "ok\nselect COM1:\nok\n";

// A key path of CurrentControlSet moved to ControlSet001.
std::string InControlSet001(const std::string& key)
{
    const std::string current = "CurrentControlSet";
    std::string moved = key;
    moved.replace(moved.find(current), current.size(), "ControlSet001");
    return moved;
}

void SeedKey(const std::string& path)
{
    winsim::MakeKey(path);
    winsim::SaveRegistry();
}

void SeedResumeValue(const std::vector<winsim::BYTE>& data)
{
    winsim::MakeKey(kRunKey).SetValue({"KeltoSetup", winsim::REG_SZ, data});
    winsim::SaveRegistry();
}

std::vector<winsim::BYTE> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::optional<std::string> ResumeValue()
{
    return winsim::ReadRegistryString(kRunKey, "KeltoSetup");
}

bool Asked(const harness::RunResult& run)
{
    return run.out.find(kRestartQuestion) != std::string::npos;
}

// The Uninstall shortcut's target: it shows which folder setup installed from.
std::string UninstallTarget()
{
    const auto link = winsim::ReadShellLink(winsim::CommonProgramsFolder() / kPrinter / "Uninstall.lnk");
    return link ? link->target : "";
}

// Starts a program as the logon does, from a working directory of its own.
harness::RunResult RunAtLogon(const SetupPackage& package, const std::string& program, const std::string& script)
{
    const harness::Sandbox elsewhere;
    harness::RunOptions options;
    options.input = script;
    options.stdinFromDevNull = false;
    options.timeoutSeconds = 30;
    options.env = {{"WINSIM_ROOT", package.Root().string()}};
    package.Reload();
    harness::RunResult run = elsewhere.RunProgram(program, {}, options);
    winsim::UseRoot(package.Root());
    return run;
}

TEST(CleanupResume, SeededRootsDecideTheReboot)
{
    struct SeedCase {
        const char* name;
        std::function<void()> seed;
        bool reboot;
        std::vector<std::string> removedKeys;
    };
    const SeedCase cases[] = {
        {"clean", [] {}, false, {}},
        {"driver key only", [] { SeedKey(kDriverKey); }, true, {kDriverKey}},
        {"driver key in both control sets",
         [] {
             SeedKey(kDriverKey);
             SeedKey(InControlSet001(kDriverKey));
         },
         true, {kDriverKey, InControlSet001(kDriverKey)}},
        {"printer key only in ControlSet001",
         [] {
             SeedKey(InControlSet001(kPrinterKey) + "\\DsSpooler");
             SeedKey(InControlSet001(kPrinterKey) + "\\PrinterDriverData");
         },
         true, {InControlSet001(kPrinterKey)}},
    };
    for (const SeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPackage package;
        c.seed();
        const harness::RunResult run = package.Run(c.reboot ? kUpToRestart : kFullInstall);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(Asked(run), c.reboot) << run.out;
        for (const std::string& key : c.removedKeys)
            EXPECT_EQ(winsim::FindKey(key), nullptr) << key;
        if (c.reboot) {
            EXPECT_EQ(ResumeValue(), package.InPackage("Setup.exe"));
            EXPECT_EQ(winsim::FindKey(kDriverKey), nullptr);
            EXPECT_EQ(winsim::FindKey(kPrinterKey), nullptr);
            EXPECT_TRUE(fs::exists(package.Package() / "KeltoDI.dll"));
        } else {
            EXPECT_FALSE(ResumeValue());
            EXPECT_NE(winsim::FindKey(kPrinterKey), nullptr);
        }
        EXPECT_FALSE(winsim::RestartPending());
    }
}

TEST(CleanupResume, HeldOpenOldDriverAsksAgainAfterTheRestart)
{
    SetupPackage package;
    const fs::path old = winsim::DriverDirectory() / "3" / "KeltoDI.dll";
    std::ofstream(old) << "the old driver\n";
    winsim::HoldOpen(old);
    harness::RunResult run = package.Run(kUpToRestart);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Asked(run)) << run.out;
    const std::string setup = package.InPackage("Setup.exe");
    ASSERT_EQ(ResumeValue(), setup);

    // The spooler still holds the old driver after the restart.
    run = RunWinsimTool(package, {"restart"});
    EXPECT_EQ(run.out, setup + "\n") << run.err;
    ASSERT_EQ(RunWinsimTool(package, {"hold", old.string()}).status, 0);
    run = RunAtLogon(package, setup, kUpToRestart);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Asked(run)) << run.out;
    EXPECT_EQ(ResumeValue(), setup);
    EXPECT_EQ(winsim::FindKey(kDriverKey), nullptr);
    EXPECT_TRUE(fs::exists(old));

    // Now it is free: the next logon run installs and consumes the entry.
    EXPECT_EQ(RunWinsimTool(package, {"restart"}).out, setup + "\n");
    run = RunAtLogon(package, setup, kFullInstall);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(Asked(run)) << run.out;
    EXPECT_FALSE(ResumeValue());
    EXPECT_NE(winsim::FindKey(kPrinterKey), nullptr);
    EXPECT_EQ(UninstallTarget(), package.InPackage("Keltoline/Uninstal.exe"));
}

TEST(CleanupResume, ResumedRunInstallsFromTheStoredFolderWithBlanks)
{
    SetupPackage package("my old pkg");
    SeedKey(kDriverKey);
    harness::RunResult run = package.Run(kUpToRestart);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(Asked(run)) << run.out;
    const std::string setup = package.InPackage("Setup.exe");
    ASSERT_EQ(ResumeValue(), setup);

    run = RunWinsimTool(package, {"restart"});
    ASSERT_EQ(run.out, setup + "\n") << run.err;
    run = RunAtLogon(package, setup, kFullInstall);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(Asked(run)) << run.out;
    EXPECT_TRUE(winsim::RegistryValueNames(kRunKey).empty());
    EXPECT_NE(winsim::FindKey(kPrinterKey), nullptr);
    EXPECT_EQ(UninstallTarget(), package.InPackage("Keltoline/Uninstal.exe"));
    EXPECT_FALSE(fs::exists(package.Package() / "KeltoDI.dll"));
}

// An entry naming another program (an older package's setup, say) is not
// this run's resume: it goes, and the files come from the own folder.
TEST(CleanupResume, ForeignEntryIsRemovedAndTheOwnFolderUsed)
{
    SetupPackage stored("stored pkg");
    SetupPackage package;
    const TreeSnapshot storedFiles = Snapshot(stored.Package());
    SeedResumeValue(Bytes(stored.InPackage("Setup.exe") + '\0'));
    const harness::RunResult run = package.Run(kFullInstall);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(Asked(run)) << run.out;
    EXPECT_FALSE(ResumeValue());
    EXPECT_EQ(UninstallTarget(), package.InPackage("Keltoline/Uninstal.exe"));
    EXPECT_EQ(Snapshot(stored.Package()), storedFiles);
    EXPECT_FALSE(fs::exists(package.Package() / "KeltoDI.dll"));
}

// A hard link to this very program in another package is this run's own
// entry, a resume; but the files still come from the running program's
// folder, never from the folder the link sits in.
TEST(CleanupResume, OwnEntryThroughAHardLinkKeepsTheOwnFolder)
{
    SetupPackage package;
    const fs::path linked = package.AddPackage("linked pkg");
    fs::remove(linked / "Setup.exe");
    fs::create_hard_link(package.Package() / "Setup.exe", linked / "Setup.exe");
    const TreeSnapshot linkedFiles = Snapshot(linked);
    SeedResumeValue(Bytes((linked / "Setup.exe").string() + '\0'));
    // A resume skips the stale keys: this one stays.
    SeedKey(kDriverKey + "\\Extra");
    const harness::RunResult run = package.Run(kFullInstall);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(Asked(run)) << run.out;
    EXPECT_FALSE(ResumeValue());
    EXPECT_NE(winsim::FindKey(kDriverKey + "\\Extra"), nullptr);
    EXPECT_EQ(UninstallTarget(), package.InPackage("Keltoline/Uninstal.exe"));
    EXPECT_EQ(Snapshot(linked), linkedFiles);
    EXPECT_FALSE(fs::exists(package.Package() / "KeltoDI.dll"));
}

TEST(CleanupResume, BadResumeValuesKeepTheOwnFolder)
{
    struct ValueCase {
        const char* name;
        std::vector<winsim::BYTE> data;
    };
    const ValueCase cases[] = {
        {"empty", {}},
        {"only a zero", {0}},
        {"no folder part", Bytes(std::string("Setup.exe") + '\0')},
        {"root folder only", Bytes(std::string("/Setup.exe") + '\0')},
        {"a missing file", Bytes(std::string("/no such folder/Setup.exe") + '\0')},
        {"a folder", Bytes(std::string("/usr/bin") + '\0')},
        {"another program", Bytes(std::string("/bin/sh") + '\0')},
        {"260 bytes without a zero", Bytes("/nowhere/" + std::string(251, 'a'))},
        {"4000 bytes", Bytes("/nowhere/" + std::string(3990, 'b') + '\0')},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPackage package;
        // A bare name must not be taken for a file of the working directory.
        package.Box().Write("Setup.exe", "not a setup program\n");
        SeedResumeValue(c.data);
        const harness::RunResult run = package.Run(kFullInstall);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_FALSE(Asked(run));
        EXPECT_EQ(UninstallTarget(), package.InPackage("Keltoline/Uninstal.exe"));
        EXPECT_FALSE(fs::exists(package.Package() / "KeltoDI.dll"));
        EXPECT_TRUE(winsim::RegistryValueNames(kRunKey).empty());
    }
    {
        // Not a resume: the stale keys are removed, and the entry that makes
        // the restart come back is the own one.
        SetupPackage package;
        SeedResumeValue(Bytes("/nowhere/" + std::string(300, 'c') + '\0'));
        SeedKey(kDriverKey);
        const harness::RunResult run = package.Run(kUpToRestart);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(Asked(run));
        EXPECT_EQ(winsim::FindKey(kDriverKey), nullptr);
        EXPECT_EQ(ResumeValue(), package.InPackage("Setup.exe"));
    }
}

// A package path far beyond 260 bytes resumes like any other.
TEST(CleanupResume, LongOwnEntryIsConsumed)
{
    SetupPackage package(std::string(240, 'p') + " pkg");
    SeedKey(kDriverKey);
    const std::string setup = package.InPackage("Setup.exe");
    ASSERT_GT(setup.size(), 260u);
    const RestartRounds rounds = SetupAcrossRestarts(package, setup, 3);
    EXPECT_EQ(rounds.rounds, 2);
    EXPECT_EQ(rounds.last.status, 0) << rounds.last.out << rounds.last.err;
    EXPECT_FALSE(ResumeValue());
    EXPECT_EQ(UninstallTarget(), package.InPackage("Keltoline/Uninstal.exe"));
}

// Stale keys go with everything below them; one that cannot go is named,
// and setup ends without a restart that could not help. Either way a user
// who answers every restart question Yes is done within three setup runs.
TEST(CleanupResume, StaleKeysEndInAnInstallationOrAReport)
{
    const std::string stalePrinter = InControlSet001(kPrinterKey);
    const std::string staleDriverPath =
        "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\" + kPrinter;
    struct LoopCase {
        const char* name;
        std::function<void()> seed;
        std::map<std::string, std::string> env;
        std::string gone;      // a seeded key that must not come back
        std::string reported;  // the key named, "" for an installation
        int error = 0;         // the error number it is named with
    };
    const LoopCase cases[] = {
        {"printer key with an extra subkey",
         [&] {
             SeedKey(stalePrinter + "\\DsDriver");
             SeedKey(stalePrinter + "\\Extra\\Deeper");
         },
         {}, stalePrinter, ""},
        // The installation makes the driver key again, but not what was below it.
        {"driver key with a subkey", [] { SeedKey(kDriverKey + "\\Extra"); }, {}, kDriverKey + "\\Extra", ""},
        {"printer key refused",
         [&] { SeedKey(stalePrinter + "\\DsDriver"); },
         {{"WINSIM_FAIL", "RegDeleteKey=5"}}, "", "SYSTEM\\ControlSet001\\Control\\Print\\Printers\\" + kPrinter, 5},
        {"driver key refused", [] { SeedKey(kDriverKey); }, {{"WINSIM_FAIL", "RegDeleteKey=5"}}, "", staleDriverPath,
         5},
        // The listing's own error, not one of a later step.
        {"subkeys cannot be listed", [] { SeedKey(kDriverKey + "\\Extra"); }, {{"WINSIM_FAIL", "RegEnumKeyEx=1010"}},
         "", staleDriverPath, 1010},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPackage package;
        c.seed();
        const RestartRounds rounds =
            SetupAcrossRestarts(package, package.InPackage("Setup.exe"), 3, c.env);
        ASSERT_LE(rounds.rounds, 3) << rounds.last.out;
        EXPECT_FALSE(rounds.asksAgain);
        if (c.reported.empty()) {
            // One restart for the removal, then the installation.
            EXPECT_EQ(rounds.rounds, 2);
            EXPECT_EQ(rounds.last.status, 0) << rounds.last.out << rounds.last.err;
            EXPECT_NE(winsim::FindKey(kPrinterKey), nullptr);
            EXPECT_EQ(winsim::FindKey(c.gone), nullptr);
        } else {
            EXPECT_EQ(rounds.rounds, 1);
            EXPECT_EQ(rounds.last.status, 1) << rounds.last.out << rounds.last.err;
            EXPECT_NE(rounds.last.out.find(kPrinter + ":: " + c.reported + " error: " + std::to_string(c.error)),
                      std::string::npos)
                << rounds.last.out;
            EXPECT_EQ(winsim::FindKey(kPrinterKey), nullptr);
            EXPECT_FALSE(ResumeValue());
        }
        EXPECT_FALSE(winsim::RestartPending());
    }
}

}  // namespace
