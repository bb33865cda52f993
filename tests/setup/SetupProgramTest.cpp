// setup as a user runs it: a package in a temporary folder, a simulated
// Windows of its own, a script of dialog commands; the root is read back
// through the layer.

#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Shell.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"
#include "setup/common/DeviceMode.h"
#include "setup/common/ModelInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using setuptest::SetupPackage;

namespace {

// Builds a package for each scenario, runs setup on it as a separate process fed with dialog
// commands, and then judges the exit status, the printed dialogs and what the simulated Windows
// holds. Ports, old files or registry values are put in place after the package is created and
// before the run. Status 0 covers a cancelled run as well as a successful one, and 1 a refused or
// failed one, so the status is usually paired with a look at the printer key or the output.
const std::string kPrinter = "Keltoline (driver by Ferndrake)";
const std::string kSettings = "Software\\Keltoline";
const std::string kPrinterKey = std::string(winsim::kPrintersKey) + "\\" + kPrinter;
const std::string kDriverKey = std::string(winsim::kDriversKey) + "\\" + kPrinter;
// Accepts the offered language, picks the port, starts the installation and closes the final
// dialog.
const std::string kFullInstall = "ok\nselect COM1:\nok\nclose\n";
const char* const kDriverFiles[] = {"KeltoDI.dll", "KeltoUI.dll", "plotui.hlp", "KeltoS.pcd", "kelcnvrt.exe"};

// ApiError("AddForm", 5) gives "Keltoline (driver by Ferndrake):: AddForm error: 5", the form in
// which setup prints a failed step.
std::string ApiError(const std::string& step, int error)
{
    return kPrinter + ":: " + step + " error: " + std::to_string(error);
}

// Only the key counts here; the values below it are checked by the full installation test.
bool PrinterInstalled()
{
    return winsim::FindKey(kPrinterKey) != nullptr;
}

// Kept apart from the printer check because a run that stops while copying files must not leave a
// registered driver either.
bool DriverInstalled()
{
    return winsim::FindKey(kDriverKey) != nullptr;
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so comparing with a non-empty text also catches a missing file.
std::string FileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where `later` first appears after `earlier`'s first place; npos when not.
std::size_t After(const std::string& text, const std::string& earlier, const std::string& later)
{
    // The second search starts behind the first match, so in "b a b" the "b" after "a" is found at
    // 4 and the one at 0 is passed over.
    const std::size_t first = text.find(earlier);
    return first == std::string::npos ? first : text.find(later, first + earlier.size());
}

TEST(SetupProgram, FullInstallFromAPackageWithBlanks)
{
    // The blank in the folder name has to survive in every path checked below: the shortcut
    // targets, their working directories and the opened readme.
    SetupPackage package("my pkg");
    const harness::RunResult run = package.Run(kFullInstall);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    EXPECT_EQ(winsim::ReadRegistryDword(kSettings, "KelLanguage"), 0u);
    EXPECT_EQ(winsim::ReadRegistryString(kSettings, "UserPort"), "COM1:");
    // The script never mentions these three values, so they are what setup stores by itself.
    EXPECT_EQ(winsim::ReadRegistryDword(kSettings, "SleepMilliSec"), 0u);
    EXPECT_EQ(winsim::ReadRegistryDword(kSettings, "PauseBlockSize"), 10000u);
    EXPECT_EQ(winsim::ReadRegistryDword(kSettings, "PauseTimeSpan"), 10000u);

    // The files end up in subfolder 3. Neither the copies in the driver directory itself nor the
    // originals in the package may remain.
    const fs::path version3 = winsim::DriverDirectory() / "3";
    for (const char* name : kDriverFiles) {
        EXPECT_TRUE(fs::exists(version3 / name)) << name;
        EXPECT_FALSE(fs::exists(winsim::DriverDirectory() / name)) << name;
        EXPECT_FALSE(fs::exists(package.Package() / name)) << name;
    }
    EXPECT_EQ(winsim::ReadRegistryString(kDriverKey, "Datatype"), "RAW");
    EXPECT_EQ(winsim::ReadRegistryMultiString(kDriverKey, "Dependent Files"),
              (std::vector<std::string>{"kelcnvrt.exe", "KeltoDI.dll"}));

    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Port"), "COM1:");
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Printer Driver"), kPrinter);
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Description"), "Keltoline vinyl cutter");
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Location"), "Local");
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Print Processor"), "winprint");
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Datatype"), "RAW");
    EXPECT_EQ(winsim::ReadRegistryDword(kPrinterKey, "Attributes"), 0x200u);
    EXPECT_EQ(winsim::ReadRegistryDword(kPrinterKey, "Priority"), 1u);
    // The expected bytes are built from the first model, so the test follows BuildDeviceMode when
    // its layout changes.
    EXPECT_EQ(winsim::ReadRegistryBinary(kPrinterKey, "Default DevMode"), BuildDeviceMode(kModels[0]));

    const std::vector<winsim::BYTE> form = {0xc0, 0x27, 0x09, 0, 0x40, 0x42, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0xc0, 0x27, 0x09, 0, 0x40, 0x42, 0x0f, 0, 1, 0, 0, 0};
    EXPECT_EQ(winsim::ReadRegistryBinary(winsim::kFormsKey, "Kelto 600 x 1000mm"), form);
    const std::vector<std::string> ports = winsim::RegistryValueNames(winsim::kPortsKey);
    // Counted rather than merely found, so a second "FILE:" entry would fail as well.
    EXPECT_EQ(std::count(ports.begin(), ports.end(), "FILE:"), 1);

    const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
    // Both shortcuts lead back into the package folder, not to a copy, so they work only as long
    // as that folder stays in place.
    const auto uninstall = winsim::ReadShellLink(menu / "Uninstall.lnk");
    ASSERT_TRUE(uninstall);
    EXPECT_EQ(uninstall->target, package.InPackage("Keltoline/Uninstal.exe"));
    EXPECT_EQ(uninstall->workingDirectory, package.InPackage("Keltoline"));
    EXPECT_EQ(uninstall->description, "Uninstall Keltoline");
    const auto readme = winsim::ReadShellLink(menu / "Readme.lnk");
    ASSERT_TRUE(readme);
    EXPECT_EQ(readme->target, package.InPackage("Keltoline/Readme.htm"));
    EXPECT_EQ(readme->workingDirectory, package.InPackage("Keltoline"));
    EXPECT_EQ(readme->description, "Readme Keltoline");
    // Comparing the whole log shows that the readme was opened once and nothing else was.
    EXPECT_EQ(FileText(winsim::ShellLogFile()), "open " + package.InPackage("Keltoline/Readme.htm") + "\n");

    const std::string prompt = "Please click 'OK' in order to install '" + kPrinter + "' printer driver on '";
    EXPECT_NE(run.out.find("[Keltoline Setup]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[Keltoline installation]"), std::string::npos) << run.out;
    // The prompt names the preselected port first and is printed again after the select command. A
    // plain find for each port would accept them in either order.
    EXPECT_NE(After(run.out, prompt + "LPT1:' port.", prompt + "COM1:' port."), std::string::npos) << run.out;
    EXPECT_NE(After(run.out, prompt + "COM1:' port.", "Installation successful."), std::string::npos) << run.out;
    EXPECT_NE(After(run.out, "Installation successful.", "Close"), std::string::npos) << run.out;
}

TEST(SetupProgram, LanguageChoiceAndCancel)
{
    {
        SetupPackage package;
        const harness::RunResult run = package.Run("select 1\nok\nok\nclose\n");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(winsim::ReadRegistryDword(kSettings, "KelLanguage"), 1000u);
        // The literal is split because "e" is a hex digit: without the break, the escape would
        // swallow it and no longer mean the byte 9F.
        EXPECT_NE(run.out.find("Schlie\xC3\x9F" "en"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Installation erfolgreich."), std::string::npos) << run.out;
        EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Description"), "Keltoline Schneideplotter");
    }
    {
        SetupPackage package;
        // The language is confirmed and the port dialog cancelled, so the Spanish title appears
        // but neither a port nor a printer is stored.
        const harness::RunResult run = package.Run("select 2\nok\ncancel\n");
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[Dravel - instalaci\xC3\xB3n]"), std::string::npos) << run.out;
        EXPECT_FALSE(PrinterInstalled());
        EXPECT_FALSE(winsim::ReadRegistryString(kSettings, "UserPort"));
    }
    {
        // Cancel keeps what an earlier run stored; a typed name of no language stores 0.
        SetupPackage package;
        // This run stores 3000 when the language dialog is confirmed; cancelling the port dialog
        // afterwards does not take it back.
        ASSERT_EQ(package.Run("select 3\nok\ncancel\n").status, 0);
        // Cancelling the language dialog does not end the program. The port dialog still follows,
        // in the stored Italian, and needs the second cancel.
        harness::RunResult run = package.Run("cancel\ncancel\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(winsim::ReadRegistryDword(kSettings, "KelLanguage"), 3000u);
        EXPECT_NE(run.out.find("[Installazione Keltoline]"), std::string::npos) << run.out;
        run = package.Run("type Klingon\nok\ncancel\n");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(winsim::ReadRegistryDword(kSettings, "KelLanguage"), 0u);
    }
}

TEST(SetupProgram, OffersOnlyCommonPortKinds)
{
    SetupPackage package;
    // "com1" would fit the COM kind only if case were ignored, and "NUL:" and "Ne00:" are of kinds
    // that are not offered.
    setuptest::SetPorts({"COM1:", "NUL:", "LPT1:", "com1", "USB001", "Ne00:", "FILE:"});
    const harness::RunResult run = package.Run("ok\ncancel\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::size_t at = 0;
    for (const char* port : {"COM1:", "LPT1:", "USB001", "FILE:"}) {
        // Each search starts at the previous match, so the ports must be listed in the spooler's
        // order.
        at = run.out.find(port, at);
        ASSERT_NE(at, std::string::npos) << port << "\n" << run.out;
    }
    // These are looked for in the whole output, so they may not turn up in any dialog, not just in
    // the list.
    for (const char* port : {"NUL:", "com1", "Ne00:"})
        EXPECT_EQ(run.out.find(port), std::string::npos) << port;
}

// Also: a spooler without "FILE:" gets it as a local port.
TEST(SetupProgram, LongPortIsListedStoredAndUsedWhole)
{
    SetupPackage package;
    // 3 letters, 194 sevens and the 3 characters of "99:" make 200, long enough to show up a port
    // name cut short on its way through the dialogs or the registry.
    const std::string port = "COM" + std::string(194, '7') + "99:";
    ASSERT_EQ(port.size(), 200u);
    setuptest::SetPorts({"LPT1:", port});
    // A number selects by position counted from 0, so 1 is the long port behind "LPT1:".
    const harness::RunResult run = package.Run("ok\nselect 1\nok\nclose\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("on '" + port + "' port."), std::string::npos);
    EXPECT_EQ(winsim::ReadRegistryString(kSettings, "UserPort"), port);
    EXPECT_EQ(winsim::ReadRegistryString(kPrinterKey, "Port"), port);
    // The whole list is compared: the two given ports keep their order and "FILE:" is appended.
    EXPECT_EQ(winsim::RegistryValueNames(winsim::kPortsKey), (std::vector<std::string>{"LPT1:", port, "FILE:"}));
}

// One injected failure and what the run must show for it. Status and printer are not tied to the
// messages: when a form step fails, the error is reported, yet the printer is installed and the
// status is 0.
struct FailureCase {
    const char* fail;                    // WINSIM_FAIL
    std::vector<std::string> messages;   // in this order
    int status;
    bool printer;                        // installed after all
    // Leaves "FILE:" out of the spooler's ports, so that setup has to create it and the AddPortEx
    // failure can take effect.
    bool withoutFilePort = false;
};

TEST(SetupProgram, FailingStepsReportAndEnd)
{
    const std::string noPortList = "Could not retreave list of available print ports. Installation aborted.";
    // The number after "#" picks which call fails and the one after "=" is the error code.
    // EnumPorts#2 breaks the list for the dialog, while #3 and #4 break the later check, reported
    // as "1. EnumPorts" and "2. EnumPorts". A failed AddPortEx gives two messages, one for
    // creating the port and one for the step as a whole.
    const FailureCase cases[] = {
        {"EnumPorts#2=5", {noPortList}, 1, false},
        {"EnumPorts#3=5", {ApiError("1. EnumPorts", 5)}, 1, false},
        {"EnumPorts#4=5", {ApiError("2. EnumPorts", 5)}, 1, false},
        {"AddPrinterDriver=5", {ApiError("AddPrinterDriver", 5)}, 1, false},
        {"GetPrinterDriverDirectory=5", {ApiError("GetPrinterDriverDirectory", 5)}, 1, false},
        {"AddPortEx=127", {ApiError("Creating the port failed.", 127), ApiError("AddPort", 127)}, 1, false, true},
        {"AddPrinter=5", {ApiError("AddPrinter", 5)}, 1, false},
        {"EnumForms#1=5", {ApiError("1. EnumForms", 5)}, 0, true},
        {"EnumForms#2=5", {ApiError("2. EnumForms", 5)}, 0, true},
        {"AddForm=5", {ApiError("AddForm", 5)}, 0, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.fail);
        SetupPackage package;
        if (c.withoutFilePort)
            setuptest::SetPorts({"LPT1:", "COM1:"});
        // One script serves all cases; a run that ends early leaves the remaining commands unread.
        const harness::RunResult run = package.Run("ok\nok\nclose\n", {{"WINSIM_FAIL", c.fail}});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        std::size_t at = 0;
        for (const std::string& message : c.messages) {
            // Searching on from the previous match keeps the messages in their listed order.
            at = run.out.find(message, at);
            ASSERT_NE(at, std::string::npos) << message << "\n" << run.out;
        }
        EXPECT_NE(run.out.find("[Keltoline installation]"), std::string::npos);
        EXPECT_EQ(PrinterInstalled(), c.printer);
        // The success text must agree with the printer key, so a run that fails only at the form
        // still announces success.
        EXPECT_EQ(run.out.find("Installation successful.") != std::string::npos, c.printer);
    }
}

TEST(SetupProgram, MissingOrLockedDriverFileEnds)
{
    {
        SetupPackage package;
        // This file comes after KeltoDI.dll and KeltoUI.dll, so both are already copied when it is
        // found missing. Error 2 is the Windows code for a file not found.
        fs::remove(package.Package() / "plotui.hlp");
        const harness::RunResult run = package.Run("ok\nok\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find(ApiError(package.InPackage("plotui.hlp"), 2)), std::string::npos) << run.out;
        EXPECT_FALSE(DriverInstalled());
        // The files copied before it do not stay in the driver folder.
        for (const char* name : {"KeltoDI.dll", "KeltoUI.dll"})
            EXPECT_FALSE(fs::exists(winsim::DriverDirectory() / name)) << name;
    }
    {
        SetupPackage package;
        const fs::path target = winsim::DriverDirectory() / "KeltoUI.dll";
        std::ofstream(target) << "an older configuration module\n";
        // A read-only target makes the copy fail with 5, access denied. KeltoDI.dll, copied just
        // before, has to go again, but the old KeltoUI.dll was there before setup and must keep
        // its text.
        fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const harness::RunResult run = package.Run("ok\nok\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find(ApiError(package.InPackage("KeltoUI.dll"), 5)), std::string::npos) << run.out;
        EXPECT_FALSE(DriverInstalled());
        EXPECT_FALSE(fs::exists(winsim::DriverDirectory() / "KeltoDI.dll"));
        EXPECT_EQ(FileText(target), "an older configuration module\n");
    }
    {
        // A driver the spooler refuses leaves none of the five copies behind.
        SetupPackage package;
        // The failure comes after the copying, so the cleanup has to cover the full set of files
        // and not just those before a broken one.
        const harness::RunResult run = package.Run("ok\nok\n", {{"WINSIM_FAIL", "AddPrinterDriver=5"}});
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        for (const char* name : {"KeltoDI.dll", "KeltoUI.dll", "plotui.hlp", "KeltoS.pcd", "kelcnvrt.exe"})
            EXPECT_FALSE(fs::exists(winsim::DriverDirectory() / name)) << name;
    }
}

TEST(SetupProgram, LinkInTheDriverFolderIsReplacedNotFollowed)
{
    SetupPackage package;
    const fs::path outside = package.Box().Path("outside.dll");
    std::ofstream(outside) << "not ours\n";
    // The link sits on the name setup copies to. A copy written through it would change
    // outside.dll, which is why that file's text is compared after the run.
    fs::create_symlink(outside, winsim::DriverDirectory() / "KeltoDI.dll");
    const harness::RunResult run = package.Run(kFullInstall);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(FileText(outside), "not ours\n");
    EXPECT_TRUE(PrinterInstalled());
}

TEST(SetupProgram, Refusals)
{
    {
        // Already installed: nothing changes, not even the stored port.
        SetupPackage package;
        ASSERT_EQ(package.Run("ok\nselect LPT1:\nok\nclose\n").status, 0);
        // Keeping the registry file as text lets the comparison below catch a change to any key,
        // not only to the port.
        const std::string before = FileText(winsim::RegistryFile());
        // The language is confirmed as before, so the only new choice is the port, and that must
        // not be stored once the printer is found.
        const harness::RunResult run = package.Run("ok\nselect COM1:\nok\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("Keltoline printer driver is already installed. \nPlease run"), std::string::npos)
            << run.out;
        EXPECT_EQ(winsim::ReadRegistryString(kSettings, "UserPort"), "LPT1:");
        EXPECT_EQ(FileText(winsim::RegistryFile()), before);
    }
    {
        SetupPackage package;
        // Windows 2000 is version 5.0, so 4.0 is just below what setup accepts.
        winsim::SetWindowsVersion(4, 0);
        const harness::RunResult run = package.Run("select 1\nok\nok\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("[" + kPrinter + "]"), std::string::npos) << run.out;
        // The refusal is in English although German was chosen, and its title is the printer's
        // name instead of a localized one.
        EXPECT_NE(run.out.find("Windows 2000, Windows XP or Windows Vista required.\nThis driver does not work"),
                  std::string::npos)
            << run.out;
        // Leaving out the first letter matches titles with a small and with a capital "i".
        EXPECT_EQ(run.out.find("nstallation]"), std::string::npos) << run.out;  // no install dialog
        EXPECT_FALSE(PrinterInstalled());
    }
    {
        SetupPackage package;
        // "NUL:" is not offered, so the enumeration succeeds but leaves nothing to choose. Setup
        // answers with the same message as for a failed enumeration and stores no port.
        setuptest::SetPorts({"NUL:"});
        const harness::RunResult run = package.Run("ok\nok\n");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("Could not retreave list"), std::string::npos) << run.out;
        EXPECT_FALSE(winsim::ReadRegistryString(kSettings, "UserPort"));
    }
    {
        // A form of that name is kept as it is and not added again.
        SetupPackage package;
        // The value has the 28 bytes of a real form but different contents, so overwriting it
        // would show.
        winsim::MakeKey(winsim::kFormsKey).SetValue({"Kelto 600 x 1000mm", winsim::REG_BINARY,
                                                     std::vector<winsim::BYTE>(28, 7)});
        // Setup runs as another process and sees the registry only through its file, so the value
        // must be saved before the run.
        winsim::SaveRegistry();
        const harness::RunResult run = package.Run(kFullInstall);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.find("AddForm"), std::string::npos) << run.out;
        EXPECT_EQ(winsim::ReadRegistryBinary(winsim::kFormsKey, "Kelto 600 x 1000mm"),
                  std::vector<winsim::BYTE>(28, 7));
    }
}

// A Start-menu folder left behind (say, by an uninstall that kept a
// read-only file) gets fresh shortcuts over any of their names; a shortcut
// that cannot be made is named, and the run is no success.
TEST(SetupProgram, StartMenuFolderGetsFreshShortcutsOrTheRunFails)
{
    // Relative to the simulated root; the cases use it to name the path that setup should complain
    // about.
    const std::string menuName = "Documents and Settings/All Users/Start Menu/Programs/" + kPrinter;
    struct MenuCase {
        const char* name;
        // Puts the menu path into its starting state before setup runs. The package is passed
        // along for the case that needs a folder outside the simulated Windows.
        std::function<void(const fs::path& menu, const SetupPackage& package)> prepare;
        std::map<std::string, std::string> env;
        std::string failedStep;  // relative to the root, or a call; "" when both shortcuts are made
        // Separate from failedStep because the shortcuts are made independently: when
        // Uninstall.lnk fails, Readme.lnk must still be written.
        bool readmeMade;
    };
    const MenuCase cases[] = {
        {"empty folder", [](const fs::path& menu, const SetupPackage&) { fs::create_directories(menu); }, {}, "",
         true},
        {"old shortcuts and a kept file",
         [](const fs::path& menu, const SetupPackage& package) {
             fs::create_directories(menu);
             // One old file is a link with a stale target and the other is no link at all; both
             // must be replaced by working shortcuts.
             std::ofstream(menu / "Uninstall.lnk") << "[Shortcut]\nTarget=/old/Uninstal.exe\n";
             std::ofstream(menu / "Readme.lnk") << "not a link\n";
             std::ofstream(menu / "Notes.txt") << "notes\n";
             fs::permissions(menu / "Notes.txt", fs::perms::owner_read);
             (void)package;
         },
         {}, "", true},
        {"a file in its place",
         [](const fs::path& menu, const SetupPackage&) { std::ofstream(menu) << "a file\n"; }, {}, menuName, false},
        {"a link in its place",
         [](const fs::path& menu, const SetupPackage& package) {
             fs::create_directories(package.Box().Path("outside"));
             // Setup has to treat the link as an obstacle. Shortcuts written through it would land
             // in the outside folder, which is checked for being empty below.
             fs::create_directory_symlink(package.Box().Path("outside"), menu);
         },
         {}, menuName, false},
        {"read-only Uninstall shortcut",
         [](const fs::path& menu, const SetupPackage&) {
             fs::create_directories(menu);
             std::ofstream(menu / "Uninstall.lnk") << "old\n";
             fs::permissions(menu / "Uninstall.lnk", fs::perms::owner_read);
         },
         {}, menuName + "/Uninstall.lnk", true},
        {"no shell link object", [](const fs::path&, const SetupPackage&) {},
         {{"WINSIM_FAIL", "CoCreateInstance#1=5"}}, menuName + "/Uninstall.lnk", true},
        {"no COM", [](const fs::path&, const SetupPackage&) {}, {{"WINSIM_FAIL", "CoInitialize=5"}}, "CoInitialize",
         false},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetupPackage package;
        const fs::path menu = winsim::CommonProgramsFolder() / kPrinter;
        c.prepare(menu, package);
        const harness::RunResult run = package.Run(kFullInstall, c.env);
        // Holds for all cases: trouble with the shortcuts makes the run fail but does not take the
        // printer back.
        EXPECT_TRUE(PrinterInstalled());
        const auto uninstall = winsim::ReadShellLink(menu / "Uninstall.lnk");
        const auto readme = winsim::ReadShellLink(menu / "Readme.lnk");
        // A missing or unreadable link counts as not made, and so does one with another target.
        EXPECT_EQ(readme && readme->target == package.InPackage("Keltoline/Readme.htm"), c.readmeMade);
        if (c.failedStep.empty()) {
            EXPECT_EQ(run.status, 0) << run.out << run.err;
            ASSERT_TRUE(uninstall);
            EXPECT_EQ(uninstall->target, package.InPackage("Keltoline/Uninstal.exe"));
            EXPECT_NE(run.out.find("Installation successful."), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.status, 1) << run.out << run.err;
            // A step with a slash is a path below the root and is printed in full, while
            // "CoInitialize" has no slash and is printed as it stands.
            const std::string step =
                c.failedStep.find('/') == std::string::npos ? c.failedStep : (package.Root() / c.failedStep).string();
            EXPECT_NE(run.out.find("[Keltoline installation] warning\n" + kPrinter + ":: " + step + " error: "),
                      std::string::npos)
                << run.out;
            EXPECT_EQ(run.out.find("Installation successful."), std::string::npos) << run.out;
        }
        const fs::path outside = package.Box().Path("outside");
        // Only the case with the link creates this folder; in the others it does not exist, which
        // passes too.
        EXPECT_TRUE(!fs::exists(outside) || fs::is_empty(outside));
        // The readme is opened and the package's driver files go all the same.
        EXPECT_EQ(FileText(winsim::ShellLogFile()), "open " + package.InPackage("Keltoline/Readme.htm") + "\n");
        EXPECT_FALSE(fs::exists(package.Package() / "KeltoDI.dll"));
    }
}

// Two setups started together: the second waits for the machine and then
// finds the printer the first one installed.
TEST(SetupProgram, TwoSetupsAtOnceInstallOnce)
{
    SetupPackage package;
    package.Box().Write("first.in", kFullInstall);
    package.Box().Write("second.in", kFullInstall);
    harness::RunOptions options;
    // The program is started through the shell and not through package.Run, so the simulated root
    // has to be handed over here.
    options.env = {{"WINSIM_ROOT", package.Root().string()}};
    options.timeoutSeconds = 60;
    package.Reload();
    // In the script $0 is the path of Setup.exe. The first setup runs in the background while the
    // second runs in the foreground, whose status is saved at once because wait replaces $? with
    // the first one's. The echo then prints both, first before second.
    const harness::RunResult both = package.Box().RunProgram(
        "/bin/sh",
        {"-c",
         "\"$0\" <first.in >first.out 2>&1 & first=$!; \"$0\" <second.in >second.out 2>&1; second=$?; "
         "wait $first; echo $? $second",
         (package.Package() / "Setup.exe").string()},
        options);
    package.Reload();
    // This is the shell's own status, that of the final echo; the two setups' statuses are in its
    // output.
    ASSERT_EQ(both.status, 0) << both.err;
    const std::string outputs[] = {package.Box().Read("first.out"), package.Box().Read("second.out")};
    int installed = 0;
    int refused = 0;
    for (const std::string& out : outputs) {
        // Each comparison adds 0 or 1, so the sums count the outputs that hold the text.
        installed += out.find("Installation successful.") != std::string::npos;
        refused += out.find("Keltoline printer driver is already installed.") != std::string::npos;
    }
    EXPECT_EQ(installed, 1) << outputs[0] << outputs[1];
    EXPECT_EQ(refused, 1) << outputs[0] << outputs[1];
    // Either setup may get the machine first. The one that reports success must have ended with 0
    // and the other with 1, so the expected pair is "0 1" or "1 0" accordingly.
    const bool firstInstalled = outputs[0].find("Installation successful.") != std::string::npos;
    EXPECT_EQ(both.out, firstInstalled ? "0 1\n" : "1 0\n");
    EXPECT_EQ(winsim::RegistrySubkeyNames(winsim::kPrintersKey), std::vector<std::string>{kPrinter});
}

TEST(SetupProgram, HeldOpenOldDriverAsksForARestart)
{
    SetupPackage package;
    const fs::path old = winsim::DriverDirectory() / "3" / "KeltoDI.dll";
    std::ofstream(old) << "the old driver\n";
    // A file in use cannot simply be replaced, so the driver cannot be finished in this run.
    winsim::HoldOpen(old);
    // The "yes" answers the restart question, which comes in place of the usual final dialog.
    const harness::RunResult run = package.Run("ok\nok\nyes\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The computer must be restarted to finish the installation. Restart now?"),
              std::string::npos)
        << run.out;
    // The restart is only noted: the run ends with 0, but the driver is not registered yet and the
    // old file is still in its folder.
    EXPECT_TRUE(winsim::RestartPending());
    EXPECT_FALSE(DriverInstalled());
    EXPECT_TRUE(fs::exists(old));
}

TEST(SetupProgram, EndOfInputAndOddInput)
{
    struct InputCase {
        std::string script;
        // Takes the input from the null device instead of an empty script; both must end like a
        // cancel.
        bool devNull;
        int status;
        bool installed;
    };
    const std::string longLine(1 << 20, 'x');
    std::string highBytes;
    // The counter is an int because an unsigned char could never pass 0xFF and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; ++b)
        highBytes += static_cast<char>(b);
    // Input that ends at a dialog acts like Escape: after one "ok" that cancels the port dialog,
    // after two the printer is already installed. In the last case a line of 1048576 characters,
    // raw high bytes, an unknown command and an index past the list are passed over, and the
    // installation goes through.
    const InputCase cases[] = {
        {"", true, 0, false},
        {"", false, 0, false},
        {"ok\n", false, 0, false},
        {"ok\nok\n", false, 0, true},  // Escape at the done dialog is Close
        {longLine + "\n" + highBytes + "\nfrobnicate\nok\n" + longLine + "\nselect 99\nok\nok\nclose\n", false, 0,
         true},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 40));
        SetupPackage package;
        const harness::RunResult run = package.Run(c.script, {}, c.devNull);
        EXPECT_FALSE(run.timedOut);
        // The output is cut because it may repeat the very long lines of the script.
        EXPECT_EQ(run.status, c.status) << run.out.substr(0, 4000) << run.err.substr(0, 2000);
        EXPECT_EQ(PrinterInstalled(), c.installed);
        // Without any input the language dialog is never confirmed, so not even the language may
        // be stored.
        if (c.script.empty()) {
            EXPECT_TRUE(winsim::RegistryValueNames(kSettings).empty());
        }
        if (!c.installed) {
            EXPECT_FALSE(winsim::ReadRegistryString(kSettings, "UserPort"));
            EXPECT_TRUE(winsim::RegistrySubkeyNames(winsim::kPrintersKey).empty());
            EXPECT_TRUE(winsim::RegistrySubkeyNames(winsim::kDriversKey).empty());
        }
    }
}

TEST(SetupProgram, BrokenMachineIsReportedUntouched)
{
    // Kept as an array so that its size is known. A string made from a plain pointer would stop at
    // the zero byte; sizeof minus 1 drops only the terminator.
    static constexpr char kWithNul[] = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Soft\0ware]\n";
    // In order: a key without its closing bracket, a zero byte inside a key name, a value of
    // 1048576 characters, and a last line that breaks off inside its quotes.
    const std::string cases[] = {
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\nnot a value\n",
        std::string(kWithNul, sizeof kWithNul - 1),
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"Long\"=\"" + std::string(1 << 20, 'a') + "\"\n",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\n\"Cut\"=\"no line end",
    };
    for (const std::string& registry : cases) {
        SCOPED_TRACE(registry.substr(0, 50));
        SetupPackage package;
        winsim::Root();
        {
            // The inner block closes the stream, so the text is on disk before setup starts.
            std::ofstream(winsim::RegistryFile(), std::ios::binary) << registry;
        }
        const harness::RunResult run = package.Run(kFullInstall);
        EXPECT_EQ(run.status, 1) << run.out.substr(0, 2000);
        EXPECT_NE(run.err.find("registry.reg"), std::string::npos) << run.err.substr(0, 2000);
        // A registry that cannot be read must stay as it is, byte for byte, and not be replaced by
        // a fresh one.
        EXPECT_EQ(FileText(winsim::RegistryFile()), registry);
    }
    for (const bool uninstall : {false, true}) {
        // An empty WINSIM_ROOT names no machine: no default is taken, no question asked.
        SetupPackage package;
        // Both folders lie inside the test's own box and do not exist yet. If a program fell back
        // to a default root under either, the folder would appear and the checks below would fail.
        const std::map<std::string, std::string> env = {{"WINSIM_ROOT", ""},
                                                        {"HOME", package.Box().Path("home").string()},
                                                        {"XDG_STATE_HOME", package.Box().Path("state").string()}};
        const harness::RunResult run = uninstall ? package.RunUninstall("ok\n", env) : package.Run(kFullInstall, env);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        // Nothing on standard output means that no dialog came up before the root was checked.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "WINSIM_ROOT: is empty: name the root folder, or unset it for the default\n");
        EXPECT_FALSE(fs::exists(package.Box().Path("home")));
        EXPECT_FALSE(fs::exists(package.Box().Path("state")));
    }
    {
        SetupPackage package;
        const fs::path file = package.Box().Path("plain-file");
        std::ofstream(file) << "x\n";
        // The root would lie below a plain file, where no folder can be created, so setup has to
        // give up with a message on standard error.
        const harness::RunResult run = package.Run(kFullInstall, {{"WINSIM_ROOT", (file / "win").string()}});
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_FALSE(run.err.empty());
    }
}

}  // namespace
