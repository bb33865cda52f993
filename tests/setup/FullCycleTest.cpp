// The whole life of the driver on one machine, from package paths that hold
// blanks: setup installs, uninstall removes through its shortcut, a later
// setup cleans up behind the old driver across a restart and installs again.

#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Shell.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include "harness/Harness.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace setuptest;

namespace {

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

TEST(FullCycle, InstallUninstallAndInstallAgainAcrossARestart)
{
    SetupPackage package("my driver pkg");
    const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;

    // 1. setup installs.
    const harness::RunResult setup = package.Run("ok\nselect COM1:\nok\nclose\n");
    ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Port"), "COM1:");
    EXPECT_TRUE(winsim::FindKey(kDriverKey));
    const auto link = winsim::ReadShellLink(menu / "Uninstall.lnk");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, package.InPackage("Keltoline/Uninstal.exe"));
    EXPECT_EQ(link->workingDirectory, package.InPackage("Keltoline"));

    // 2. uninstall, through its shortcut.
    const harness::RunResult uninstall = package.RunIn(link->target, link->workingDirectory, "ok\n");
    EXPECT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
    EXPECT_EQ(ShownLog(uninstall.out),
              "Starting uninstall...\n  Driver deleted...\nDeleting driver files...\n"
              "  KeltoS.pcd deleted...\n  kelcnvrt.exe deleted...\nUninstallation finished.\n")
        << uninstall.out;
    EXPECT_FALSE(winsim::FindKey(kPrinterKey));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(package.Package() / "Setup.exe"));
    EXPECT_FALSE(fs::exists(package.Package() / "Keltoline" / "Readme.htm"));
    EXPECT_TRUE(fs::exists(package.Package() / "Keltoline" / "Uninstal.exe"));

    // 3. setup from a fresh package finds the old driver's remains: it asks
    //    for the restart (No, by the end of input) and registers itself.
    const fs::path fresh = package.AddPackage("fresh driver pkg");
    const std::string freshSetup = (fresh / "Setup.exe").string();
    harness::RunResult run = package.RunIn(freshSetup, package.Box().Dir(), "ok\nok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The computer must be restarted to finish the installation. Restart now?"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(winsim::ReadRegistryString(kRunKey, "KeltoSetup"), freshSetup);
    EXPECT_FALSE(winsim::FindKey(kPrinterKey));
    EXPECT_FALSE(winsim::FindKey(kDriverKey));
    EXPECT_TRUE(fs::exists(fresh / "KeltoS.pcd"));  // nothing copied yet

    // 4. The restart names the program Windows starts at logon.
    harness::RunOptions options;
    options.env = {{"WINSIM_ROOT", package.Root().string()}};
    run = package.Box().RunProgram(harness::ToolPath("winsim"), {"restart"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, freshSetup + "\n");
    package.Reload();

    // 5. Started from elsewhere, it installs from its stored folder and consumes the value.
    const fs::path elsewhere = package.Box().Path("some other folder");
    fs::create_directories(elsewhere);
    run = package.RunIn(freshSetup, elsewhere, "ok\nok\nclose\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(winsim::FindKey(kPrinterKey));
    EXPECT_FALSE(winsim::ReadRegistryString(kRunKey, "KeltoSetup"));
    const auto again = winsim::ReadShellLink(menu / "Uninstall.lnk");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->target, (fresh / "Keltoline" / "Uninstal.exe").string());
    EXPECT_FALSE(fs::exists(fresh / "KeltoS.pcd"));
    EXPECT_TRUE(fs::exists(winsim::DriverDirectory() / "3" / "KeltoS.pcd"));

    // 6. A further setup refuses: the driver is installed.
    run = package.RunIn(freshSetup, package.Box().Dir(), "ok\nok\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Keltoline printer driver is already installed. \nPlease run"), std::string::npos)
        << run.out;
}

}  // namespace
