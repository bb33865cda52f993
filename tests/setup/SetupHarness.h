#pragma once

// Black-box runs of setup and uninstall: a package built in a fresh
// temporary folder from examples/setup-package with the built programs
// copied in as "Setup.exe" and "Keltoline/Uninstal.exe", a simulated Windows
// of its own, a script on standard input and a time limit. The root is
// inspected through the layer's library afterwards.

#include "harness/Harness.h"
#include "platform/winsim/WinsimRoot.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace setuptest {

class SetupPackage {
public:
    // packageName: the package folder inside the sandbox (blanks allowed).
    explicit SetupPackage(const std::string& packageName = "pkg");
    SetupPackage(const SetupPackage&) = delete;
    SetupPackage& operator=(const SetupPackage&) = delete;

    const std::filesystem::path& Package() const { return package_; }
    const std::filesystem::path& Root() const { return root_.Dir(); }
    // A package path as setup writes it: the package folder + "/" + relative.
    std::string InPackage(const std::string& relative) const;
    const harness::Sandbox& Box() const { return root_.Sandbox(); }
    // Reads the root again, after a program other than these changed it.
    void Reload() const { root_.Reload(); }

    // Runs Setup.exe (in the sandbox, not the package folder) with
    // WINSIM_ROOT set, the script on standard input (a pipe;
    // stdinFromDevNull gives /dev/null instead) and the extra variables;
    // this process's layer then reads the root afresh.
    harness::RunResult Run(const std::string& script, const std::map<std::string, std::string>& env = {},
                           bool stdinFromDevNull = false) const;
    // Runs "Keltoline/Uninstal.exe" in "Keltoline", as its shortcut starts it.
    harness::RunResult RunUninstall(const std::string& script, const std::map<std::string, std::string>& env = {},
                                    bool stdinFromDevNull = false) const;
    // Another package from the example in the same sandbox and root, with
    // the built programs copied in; its folder.
    std::filesystem::path AddPackage(const std::string& packageName) const;
    // Runs any program in that working folder, the same way.
    harness::RunResult RunIn(const std::string& program, const std::filesystem::path& workingDirectory,
                             const std::string& script, const std::map<std::string, std::string>& env = {},
                             bool stdinFromDevNull = false) const;

private:
    static void BuildPackage(const std::filesystem::path& folder);

    winsimtest::WinsimRoot root_;  // the test's root from construction on
    std::filesystem::path package_;
};

// The ports of the simulated spooler, replaced by these, in this order.
void SetPorts(const std::vector<std::string>& ports);

// The printer setup makes, its driver and their keys in the spooler.
inline const std::string kPrinter = "Keltoline (driver by Ferndrake)";
extern const std::string kPrinterKey;
extern const std::string kDriverKey;

// Runs setup to the end (by default in English on the first port) and
// expects it to succeed.
void Install(const SetupPackage& package, const std::string& script = "ok\nok\nclose\n");
// A printer as the spooler keeps it, made without a driver's files.
void SeedPrinter(const std::string& name, const std::string& driver);

// The key whose values Windows starts at logon.
inline const std::string kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The log of an uninstall in which everything went, in English.
inline const std::string kCleanLog = "Starting uninstall...\n  Driver deleted...\nDeleting driver files...\n"
                                     "  KeltoS.pcd deleted...\n  kelcnvrt.exe deleted...\nUninstallation finished.\n";

// Runs the winsim tool with these arguments on the package's root; this
// process lets go of the root while it runs and reads it afresh after.
harness::RunResult RunWinsimTool(const SetupPackage& package, const std::vector<std::string>& args);

// The question SetupPromptReboot asks.
inline const std::string kRestartQuestion = "The computer must be restarted to finish the installation. Restart now?";

// A user who answers setup's restart question Yes every time: runs the
// setup program (English, the first port), and after each restart it asks
// for restarts the machine with the winsim tool and runs what Windows starts
// at logon, from a folder of its own, until a run asks no more or more than
// maxRounds setup runs were made.
struct RestartRounds {
    int rounds = 0;           // setup runs made
    harness::RunResult last;  // the last of them
    bool asksAgain = false;   // the last one still asked for a restart
};
RestartRounds SetupAcrossRestarts(const SetupPackage& package, const std::string& setupProgram, int maxRounds,
                                  const std::map<std::string, std::string>& env = {});

// Every entry below a folder: relative path -> file bytes, "<folder>", or
// "-> target" for a link (never followed).
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot Snapshot(const std::filesystem::path& folder);

// The text of the last OK box with this caption in a run's output; "" when none.
std::string ShownLog(const std::string& out, const std::string& caption = "Keltoline uninstall");

}  // namespace setuptest
