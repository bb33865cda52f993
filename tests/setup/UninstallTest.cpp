// uninstall as a user runs it: after a real setup run in a package of its
// own, started through its shortcut or from elsewhere, with a script of
// dialog commands; the root and the package are read back afterwards.

#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Shell.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"
#include "setup/common/SettingsKey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace setuptest;

namespace {

void MakeReadOnly(const fs::path& file)
{
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A registry key's values and subkeys copied below another key.
void CopyKeyTree(const winsim::RegistryKey& from, winsim::RegistryKey& to)
{
    for (const winsim::RegistryValue& value : from.Values())
        to.SetValue(value);
    for (const auto& subkey : from.Subkeys())
        CopyKeyTree(*subkey, to.AddSubkey(subkey->Name()));
}

// Runs uninstall and expects the root and the package as they were.
harness::RunResult RunChangingNothing(const SetupPackage& package, const std::string& script, bool devNull = false)
{
    const TreeSnapshot root = Snapshot(package.Root());
    const TreeSnapshot files = Snapshot(package.Package());
    harness::RunResult run = package.RunUninstall(script, {}, devNull);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Snapshot(package.Root()), root);
    EXPECT_EQ(Snapshot(package.Package()), files);
    return run;
}

// Runs the Start menu's Uninstall shortcut, answering OK.
harness::RunResult RunUninstallShortcut(const SetupPackage& package)
{
    const auto link = winsim::ReadShellLink(winsim::CommonProgramsFolder() / kPrinter / "Uninstall.lnk");
    if (!link) {
        ADD_FAILURE() << "no Uninstall shortcut";
        return {};
    }
    return package.RunIn(link->target, link->workingDirectory, "ok\n");
}

// English chosen in an earlier setup: the settings key is there, as after
// any setup run (reading the language makes the key when it is missing).
void SeedEnglish()
{
    winsim::MakeKey(kSettingsKey).SetValue({"KelLanguage", winsim::REG_DWORD, {0, 0, 0, 0}});
    winsim::SaveRegistry();
}

TEST(Uninstall, NoPrinterShowsMessageAndChangesNothing)
{
    SetupPackage package;
    SeedEnglish();
    const harness::RunResult run = RunChangingNothing(package, "ok\nok\n");
    EXPECT_NE(run.out.find("[Keltoline uninstall] warning\nCould not detect any Keltoline driver.\n<OK>\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("In order to uninstall"), std::string::npos) << run.out;
}

// Cancel, and the end of input that stands for it, leave everything.
TEST(Uninstall, PromptFindsDriverOfOtherCaseAndCancelKeepsAll)
{
    struct CancelCase {
        const char* script;
        bool devNull;
    };
    for (const CancelCase& c : {CancelCase{"cancel\n", false}, CancelCase{"", true}}) {
        SCOPED_TRACE(c.script);
        SetupPackage package;
        SeedEnglish();
        SeedPrinter(kPrinter, "KELTOLINE (Driver by FERNDRAKE)");
        const harness::RunResult run = RunChangingNothing(package, c.script, c.devNull);
        EXPECT_NE(run.out.find("[Keltoline uninstall]\nIn order to uninstall '" + kPrinter +
                               "' printer driver, please click 'OK'\n<OK> <Cancel>\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("Starting uninstall"), std::string::npos) << run.out;
    }
}

TEST(Uninstall, ThroughItsShortcutRemovesWhatSetupMade)
{
    SetupPackage package;
    Install(package);
    const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
    const harness::RunResult run = RunUninstallShortcut(package);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;

    EXPECT_FALSE(winsim::FindKey(kPrinterKey));
    const fs::path version3 = winsim::DriverDirectory() / "3";
    EXPECT_FALSE(fs::exists(version3 / "KeltoS.pcd"));
    EXPECT_FALSE(fs::exists(version3 / "kelcnvrt.exe"));
    // The driver stays in the spooler; the next setup cleans up after it.
    EXPECT_TRUE(fs::exists(version3 / "KeltoDI.dll"));
    EXPECT_TRUE(fs::exists(version3 / "KeltoUI.dll"));
    EXPECT_TRUE(winsim::FindKey(kDriverKey));

    for (const char* name : {"Setup.exe", "Keltoline/Readme.htm", "Keltoline/treiber.jpg",
                             "Keltoline/bildtreibergross-1.jpg"})
        EXPECT_FALSE(fs::exists(package.Package() / name)) << name;
    EXPECT_TRUE(fs::exists(package.Package() / "Keltoline" / "Uninstal.exe"));
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_TRUE(fs::is_directory(winsim::CommonProgramsFolder()));
}

// While a printer with the driver is there, its files, the Start-menu folder
// with the Uninstall shortcut and the package stay: the way back.
TEST(Uninstall, FailuresAreLoggedAndEndWithStatusOne)
{
    const std::string start = "Starting uninstall...\n";
    const std::string opened = start + "\tDriver can not be opened..., err - ";
    const std::string refused = start + "\tDriver uninstall failed..., err - 5 \n";
    const std::string kept = "\tDriver still in use: driver files, Start menu folder and package kept...\n";
    const std::string end = "Uninstallation finished.\n";
    struct FailureCase {
        const char* name;
        std::map<std::string, std::string> env;
        bool removeDataFile;
        std::string log;
        bool printerStays;
        bool allKept;  // driver files, menu and package
    };
    const FailureCase cases[] = {
        // The spooler says there is no such printer, but the search still finds it.
        {"open says no printer", {{"WINSIM_FAIL", "OpenPrinter=1801"}}, false, opened + "1801 \n" + kept + end, true,
         true},
        {"printer refused", {{"WINSIM_FAIL", "OpenPrinter=5"}}, false, opened + "5 \n" + kept + end, true, true},
        {"delete refused", {{"WINSIM_FAIL", "DeletePrinter=5"}}, false, refused + kept + end, true, true},
        // The error is the deletion's, not that of the close after it.
        {"delete and close refused", {{"WINSIM_FAIL", "DeletePrinter=5;ClosePrinter=6"}}, false,
         refused + kept + end, true, true},
        // Deleted, but the printers cannot be listed again to see that none
        // is left: the listing's error, and everything else kept.
        {"no second list", {{"WINSIM_FAIL", "EnumPrinters#3=5"}}, false,
         start + "  Driver deleted...\n\tPrinters can not be listed: driver files, Start menu folder and package "
                 "kept..., err - 5 \n" + end,
         false, true},

        {"data file missing", {}, true,
         start + "  Driver deleted...\nDeleting driver files...\n\tKeltoS.pcd not deleted...\n"
                 "  kelcnvrt.exe deleted...\n" + end,
         false, false},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPackage package;
        Install(package);
        const fs::path version3 = winsim::DriverDirectory() / "3";
        const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
        if (c.removeDataFile)
            fs::remove(version3 / "KeltoS.pcd");
        const harness::RunResult run = package.RunUninstall("ok\n", c.env);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_EQ(ShownLog(run.out), c.log) << run.out;
        EXPECT_EQ(winsim::FindKey(kPrinterKey) != nullptr, c.printerStays);
        if (!c.removeDataFile) {
            EXPECT_EQ(fs::exists(version3 / "KeltoS.pcd"), c.allKept);
        }
        EXPECT_EQ(fs::exists(version3 / "kelcnvrt.exe"), c.allKept);
        EXPECT_EQ(fs::exists(package.Package() / "Setup.exe"), c.allKept);
        EXPECT_EQ(fs::exists(package.Package() / "Keltoline" / "Readme.htm"), c.allKept);
        EXPECT_EQ(winsim::ReadShellLink(menu / "Uninstall.lnk").has_value(), c.allKept);
        if (c.allKept && c.printerStays) {
            // The kept shortcut still uninstalls once the spooler lets it.
            const harness::RunResult again = RunUninstallShortcut(package);
            EXPECT_EQ(again.status, 0) << again.out << again.err;
            EXPECT_EQ(ShownLog(again.out), kCleanLog) << again.out;
            EXPECT_FALSE(fs::exists(menu));
        }
    }
}

// A user renames the cutter's printer: uninstall removes the printer it
// found by the driver, under its new name, and a new setup installs again.
TEST(Uninstall, RenamedPrinterIsRemovedAndSetupInstallsAgain)
{
    SetupPackage package;
    Install(package);
    const std::string renamed = std::string(winsim::kPrintersKey) + "\\My Cutter";
    {
        winsim::RegistryKey& printers = *winsim::FindKey(winsim::kPrintersKey);
        CopyKeyTree(*printers.Subkey(kPrinter), printers.AddSubkey("My Cutter"));
        printers.RemoveSubkey(kPrinter);
        printers.Subkey("My Cutter")->SetValue(winsim::StringValue("Name", "My Cutter"));
        winsim::SaveRegistry();
    }
    const harness::RunResult run = package.RunUninstall("ok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
    EXPECT_FALSE(winsim::FindKey(renamed));
    EXPECT_TRUE(winsim::RegistrySubkeyNames(winsim::kPrintersKey).empty());
    EXPECT_FALSE(fs::exists(winsim::CommonProgramsFolder() / kPrinter));

    const fs::path again = package.AddPackage("again");
    const RestartRounds rounds = SetupAcrossRestarts(package, (again / "Setup.exe").string(), 3);
    EXPECT_LE(rounds.rounds, 3);
    EXPECT_EQ(rounds.last.status, 0) << rounds.last.out << rounds.last.err;
    EXPECT_NE(rounds.last.out.find("Installation successful."), std::string::npos) << rounds.last.out;
    EXPECT_TRUE(winsim::FindKey(kPrinterKey));
}

// Two printers with the driver: each uninstall removes one, and only the
// last one takes the driver files, the menu and the package with it.
TEST(Uninstall, SecondPrinterWithTheDriverKeepsTheWayBack)
{
    SetupPackage package;
    Install(package);
    SeedPrinter("Second Cutter", kPrinter);
    const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;

    harness::RunResult run = package.RunUninstall("ok\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), "Starting uninstall...\n  Driver deleted...\n\tDriver still in use: driver files, "
                                 "Start menu folder and package kept...\nUninstallation finished.\n")
        << run.out;
    EXPECT_EQ(winsim::RegistrySubkeyNames(winsim::kPrintersKey), std::vector<std::string>{"Second Cutter"});
    EXPECT_TRUE(fs::exists(winsim::DriverDirectory() / "3" / "KeltoS.pcd"));
    EXPECT_TRUE(fs::exists(menu / "Uninstall.lnk"));
    EXPECT_TRUE(fs::exists(package.Package() / "Setup.exe"));

    run = package.RunUninstall("ok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
    EXPECT_TRUE(winsim::RegistrySubkeyNames(winsim::kPrintersKey).empty());
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(package.Package() / "Setup.exe"));
}

// An offset of no language (a damaged or foreign value) reads as English.
TEST(Uninstall, UnknownLanguageIsEnglish)
{
    SetupPackage package;
    Install(package);
    winsim::MakeKey(kSettingsKey).SetValue(winsim::DwordValue("KelLanguage", 500));
    winsim::SaveRegistry();
    const harness::RunResult run = package.RunUninstall("ok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[Keltoline uninstall]\nIn order to uninstall '" + kPrinter +
                           "' printer driver, please click 'OK'\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
}

TEST(Uninstall, LogsInTheStoredLanguage)
{
    struct LanguageCase {
        const char* setupScript;
        std::string caption;
        std::string log;
    };
    const LanguageCase cases[] = {
        {"select 1\nok\nok\nclose\n", "Keltoline Deinstallation",
         "Deinstallation wird gestartet...\n  Treiber gel\xC3\xB6scht...\nTreiberdateien werden gel\xC3\xB6scht...\n"
         "  KeltoS.pcd gel\xC3\xB6scht...\n  kelcnvrt.exe gel\xC3\xB6scht...\nDeinstallation beendet.\n"},
        // The Italian log texts end in a line feed and a full stop.
        {"select 3\nok\nok\nclose\n", "Disinstallazione Keltoline",
         "Avvio della disinstallazione...\n  Driver eliminato...\n.Eliminazione dei file del driver...\n"
         "  KeltoS.pcd eliminato...\n.  kelcnvrt.exe eliminato...\n.Disinstallazione terminata.\n"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.caption);
        SetupPackage package;
        Install(package, c.setupScript);
        const harness::RunResult run = package.RunUninstall("ok\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(ShownLog(run.out, c.caption), c.log) << run.out;
    }
}

TEST(Uninstall, StartedElsewhereDeletesOnlyItsPackagesFiles)
{
    SetupPackage package;
    Install(package);
    const fs::path elsewhere = package.Box().Path("elsewhere");
    fs::create_directories(elsewhere / "sub");
    std::ofstream(elsewhere / "Setup.exe") << "another setup\n";
    std::ofstream(elsewhere / "sub" / "Readme.htm") << "another readme\n";

    const harness::RunResult run =
        package.RunIn((package.Package() / "Keltoline" / "Uninstal.exe").string(), elsewhere / "sub", "ok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(elsewhere / "Setup.exe"));
    EXPECT_TRUE(fs::exists(elsewhere / "sub" / "Readme.htm"));
    EXPECT_FALSE(fs::exists(package.Package() / "Setup.exe"));
    EXPECT_FALSE(fs::exists(package.Package() / "Keltoline" / "Readme.htm"));
}

TEST(Uninstall, LinksInTheMenuFolderGoButNotTheirTargets)
{
    SetupPackage package;
    Install(package);
    const fs::path outside = package.Box().Path("outside");
    fs::create_directories(outside / "inner");
    std::ofstream(outside / "keep.txt") << "keep\n";
    std::ofstream(outside / "inner" / "deep.txt") << "deep\n";
    std::ofstream(package.Box().Path("lone.txt")) << "lone\n";
    const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
    fs::create_directory_symlink(outside, menu / "folder link");
    fs::create_symlink(package.Box().Path("lone.txt"), menu / "file link");
    const TreeSnapshot targets = Snapshot(outside);

    const harness::RunResult run = package.RunUninstall("ok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(menu)));
    EXPECT_EQ(Snapshot(outside), targets);
    EXPECT_EQ(winsimtest::ReadBytes(package.Box().Path("lone.txt")), "lone\n");
}

TEST(Uninstall, ReadOnlyReadmeIsAskedAbout)
{
    struct AnswerCase {
        const char* script;  // after the OK of the prompt
        bool readmeStays;
    };
    const AnswerCase cases[] = {{"yes\n", false}, {"no\n", true}, {"cancel\n", true}, {"", true}};
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.script);
        SetupPackage package;
        Install(package);
        const fs::path readme = package.Package() / "Keltoline" / "Readme.htm";
        MakeReadOnly(readme);
        const harness::RunResult run = package.RunUninstall(std::string("ok\n") + c.script);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[Warning] question\nReadme.htm is read olny. Do you want delete it?\n"
                               "<Yes> <No> <Cancel>\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(fs::exists(readme), c.readmeStays);
        // The pictures after it go whatever the answer; the log records no failure.
        EXPECT_FALSE(fs::exists(package.Package() / "Keltoline" / "treiber.jpg"));
        EXPECT_FALSE(fs::exists(package.Package() / "Keltoline" / "bildtreibergross-1.jpg"));
        EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
    }
}

TEST(Uninstall, KeptOrHeldFileInTheMenuFolderStopsOnlyThere)
{
    {
        // A read-only file answered No: the folder stays with it alone.
        SetupPackage package;
        Install(package);
        const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
        std::ofstream(menu / "Notes.txt") << "notes\n";
        MakeReadOnly(menu / "Notes.txt");
        const harness::RunResult run = package.RunUninstall("ok\nno\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("Notes.txt is read olny. Do you want delete it?"), std::string::npos) << run.out;
        EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(menu))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"Notes.txt"});
    }
    {
        // Entries go in name order: a held-open "Readme.lnk" stops the tree before "Uninstall.lnk".
        SetupPackage package;
        Install(package);
        const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
        winsim::HoldOpen(menu / "Readme.lnk");
        const harness::RunResult run = package.RunUninstall("ok\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
        EXPECT_TRUE(fs::exists(menu / "Readme.lnk"));
        EXPECT_TRUE(fs::exists(menu / "Uninstall.lnk"));
    }
}

TEST(Uninstall, DeepTreeInTheMenuFolderIsRemoved)
{
    SetupPackage package;
    Install(package);
    const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
    fs::path deep = menu;
    for (int level = 0; level < 1000; ++level)
        deep /= "d";
    fs::create_directories(deep);
    std::ofstream(deep / "leaf.txt") << "leaf\n";
    const harness::RunResult run = package.RunUninstall("ok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_FALSE(fs::exists(menu));
}

// The spooler deletes a printer's key with all below it, extra subkeys too.
TEST(Uninstall, PrinterKeyWithAnExtraSubkey)
{
    SetupPackage package;
    Install(package);
    winsim::MakeKey(kPrinterKey + "\\Extra");
    winsim::SaveRegistry();
    const harness::RunResult run = package.RunUninstall("ok\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ShownLog(run.out), kCleanLog) << run.out;
    EXPECT_FALSE(winsim::FindKey(kPrinterKey));
}

}  // namespace
