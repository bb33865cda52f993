// The whole life of the driver on one machine, from a package whose path
// holds blanks: setup installs, uninstall removes through its shortcut.

#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Shell.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace setuptest;

namespace {

TEST(FullCycle, InstallThenUninstallWithBlanksInThePath)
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
}

}  // namespace
