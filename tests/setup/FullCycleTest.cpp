// The whole life of the driver on one machine, from package paths that hold
// blanks: setup installs, an uninstall that cannot remove the printer keeps
// the way back, the kept shortcut uninstalls, a fresh package's setup cleans
// up behind the old driver across a restart and installs, and a last
// uninstall removes it. Nothing outside the root and the packages changes.

#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Shell.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include "harness/Harness.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace setuptest;

namespace {

// The sandbox around the root and the packages, without them.
TreeSnapshot Surroundings(const fs::path& sandbox, const std::vector<fs::path>& own)
{
    TreeSnapshot entries = Snapshot(sandbox);
    std::erase_if(entries, [&](const auto& entry) {
        const fs::path path = sandbox / entry.first;
        for (const fs::path& folder : own) {
            const fs::path relative = path.lexically_relative(folder);
            if (!relative.empty() && *relative.begin() != "..")
                return true;
        }
        return false;
    });
    return entries;
}

TEST(FullCycle, InstallFailedUninstallResumedSetupAndUninstall)
{
    SetupPackage package("my driver pkg");
    const fs::path fresh = package.AddPackage("fresh driver pkg");
    const fs::path sandbox = package.Box().Dir();
    // The default root's places, where a run that lost its root would write.
    fs::create_directories(sandbox / "home");
    fs::create_directories(sandbox / "logon");
    const std::map<std::string, std::string> env = {{"HOME", (sandbox / "home").string()},
                                                    {"XDG_STATE_HOME", (sandbox / "home" / "state").string()}};
    const std::vector<fs::path> own = {package.Root(), package.Package(), fresh};
    const TreeSnapshot before = Surroundings(sandbox, own);
    const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;

    // 1. setup installs.
    const harness::RunResult setup = package.Run("ok\nselect COM1:\nok\nclose\n", env);
    ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Port"), "COM1:");
    const auto link = winsim::ReadShellLink(menu / "Uninstall.lnk");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, package.InPackage("Keltoline/Uninstal.exe"));
    EXPECT_EQ(link->workingDirectory, package.InPackage("Keltoline"));

    // 2. The spooler refuses to delete the printer: everything stays.
    std::map<std::string, std::string> refusing = env;
    refusing["WINSIM_FAIL"] = "DeletePrinter=5";
    harness::RunResult run = package.RunIn(link->target, link->workingDirectory, "ok\n", refusing);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), "Starting uninstall...\n\tDriver uninstall failed..., err - 5 \n\tDriver still in "
                                 "use: driver files, Start menu folder and package kept...\nUninstallation finished.\n")
        << run.out;
    EXPECT_TRUE(winsim::FindKey(kPrinterKey));
    EXPECT_TRUE(fs::exists(winsim::DriverDirectory() / "3" / "KeltoS.pcd"));
    EXPECT_TRUE(fs::exists(package.Package() / "Setup.exe"));

    // 3. The kept shortcut uninstalls.
    ASSERT_EQ(winsim::ReadShellLink(menu / "Uninstall.lnk")->target, link->target);
    run = package.RunIn(link->target, link->workingDirectory, "ok\n", env);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
    EXPECT_FALSE(winsim::FindKey(kPrinterKey));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(package.Package() / "Setup.exe"));
    EXPECT_TRUE(fs::exists(package.Package() / "Keltoline" / "Uninstal.exe"));

    // 4. A fresh package's setup finds the old driver in the way: it asks for
    //    the restart, and the run Windows starts at logon installs from it.
    const std::string freshSetup = (fresh / "Setup.exe").string();
    const RestartRounds rounds = SetupAcrossRestarts(package, freshSetup, 3, env);
    EXPECT_EQ(rounds.rounds, 2);
    EXPECT_EQ(rounds.last.status, 0) << rounds.last.out << rounds.last.err;
    EXPECT_TRUE(winsim::FindKey(kPrinterKey));
    EXPECT_FALSE(winsim::ReadRegistryString(kRunKey, "KeltoSetup"));
    const auto again = winsim::ReadShellLink(menu / "Uninstall.lnk");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->target, (fresh / "Keltoline" / "Uninstal.exe").string());
    EXPECT_FALSE(fs::exists(fresh / "KeltoS.pcd"));

    // 5. A further setup refuses: the driver is installed.
    run = package.RunIn(freshSetup, sandbox, "ok\nok\n", env);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Keltoline printer driver is already installed. \nPlease run"), std::string::npos)
        << run.out;

    // 6. The last uninstall.
    run = package.RunIn(again->target, again->workingDirectory, "ok\n", env);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
    EXPECT_TRUE(winsim::RegistrySubkeyNames(winsim::kPrintersKey).empty());
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(fresh / "Setup.exe"));

    EXPECT_EQ(Surroundings(sandbox, own), before);
}

}  // namespace
