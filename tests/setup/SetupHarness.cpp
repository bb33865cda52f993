/*
 * Builds package folders and runs their programs as child processes against one simulated Windows,
 * which the test process then inspects. Run and RunUninstall both pass through RunIn, which
 * reloads the root before and after the child; RunWinsimTool does the same, so test and child take
 * turns at it. SetupAcrossRestarts alternates the two to play a user restarting the machine.
 * SeedPrinter and SetPorts change the registry in this process and save it, so that a program
 * started later finds the change.
 */
#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <gtest/gtest.h>

#include <utility>

namespace fs = std::filesystem;

namespace setuptest {

// package_ is computed from root_, which works because the header declares root_ first.
SetupPackage::SetupPackage(const std::string& packageName)
    : package_(root_.Outside(packageName))
{
    BuildPackage(package_);
}

// package_ stays as it was, so Run(), RunUninstall() and InPackage() still mean the first package.
// Programs of the new one are started through RunIn() with the returned folder.
fs::path SetupPackage::AddPackage(const std::string& packageName) const
{
    const fs::path folder = root_.Outside(packageName);
    BuildPackage(folder);
    return folder;
}

// The folder name must be new in the sandbox, since these copies throw rather than overwrite a
// file.
void SetupPackage::BuildPackage(const fs::path& folder)
{
    fs::copy(harness::SourcePath("examples/setup-package"), folder, fs::copy_options::recursive);
    // Copies, not links: the programs find their package through their own path.
    fs::copy_file(VANTORIC_SETUP_PROGRAM, folder / "Setup.exe");
    // copy_file makes no folders, so "Keltoline" has to exist already from the example copied
    // above.
    fs::copy_file(VANTORIC_UNINSTALL_PROGRAM, folder / "Keltoline" / "Uninstal.exe");
}

std::string SetupPackage::InPackage(const std::string& relative) const
{
    return package_.string() + "/" + relative;
}

harness::RunResult SetupPackage::Run(const std::string& script, const std::map<std::string, std::string>& env,
                                     bool stdinFromDevNull) const
{
    return RunIn((package_ / "Setup.exe").string(), Box().Dir(), script, env, stdinFromDevNull);
}

harness::RunResult SetupPackage::RunUninstall(const std::string& script,
                                              const std::map<std::string, std::string>& env,
                                              bool stdinFromDevNull) const
{
    return RunIn((package_ / "Keltoline" / "Uninstal.exe").string(), package_ / "Keltoline", script, env,
                 stdinFromDevNull);
}

// In the shell command "sh" fills $0, the folder $1 and the program $2. The quotes keep a path
// such as "my driver pkg" in one piece, and exec puts the program in the shell's place, so the
// status returned is the program's own. If cd fails, the program is not started.
harness::RunResult SetupPackage::RunIn(const std::string& program, const fs::path& workingDirectory,
                                       const std::string& script, const std::map<std::string, std::string>& env,
                                       bool stdinFromDevNull) const
{
    harness::RunOptions options;
    options.input = script;
    options.stdinFromDevNull = stdinFromDevNull;
    options.timeoutSeconds = 30;
    options.env = env;
    // merge() adds only names not yet present, so a variable given by the caller wins over the
    // root's.
    options.env.merge(root_.Env());
    // The program waits for the root while this process holds it.
    root_.Reload();
    // The sandbox runs programs in its own folder; a shell moves into the
    // wanted one first and hands over to the program, paths passed whole.
    harness::RunResult result =
        Box().RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\"", "sh", workingDirectory.string(), program},
                         options);
    root_.Reload();
    return result;
}

const std::string kPrinterKey = std::string(winsim::kPrintersKey) + "\\" + kPrinter;
const std::string kDriverKey = std::string(winsim::kDriversKey) + "\\" + kPrinter;

// Exit status 0 is not enough: the printer's key must also be in the registry, which RunIn() has
// just read again. Failures are recorded without ending the test.
void Install(const SetupPackage& package, const std::string& script)
{
    const harness::RunResult run = package.Run(script);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(winsim::FindKey(kPrinterKey)) << run.out;
}

void SeedPrinter(const std::string& name, const std::string& driver)
{
    winsim::RegistryKey& key = winsim::MakeKey(std::string(winsim::kPrintersKey) + "\\" + name);
    // The first pair spells out its type so that the braced ones after it can take the same.
    for (const auto& [value, text] : {std::pair<const char*, std::string>{"Name", name},
                                      {"Port", "LPT1:"},
                                      {"Printer Driver", driver},
                                      {"Print Processor", "winprint"},
                                      {"Datatype", "RAW"}}) {
        std::vector<winsim::BYTE> data(text.begin(), text.end());
        // A REG_SZ value carries its terminating zero, so "RAW" is stored as four bytes.
        data.push_back(0);
        key.SetValue({value, winsim::REG_SZ, data});
    }
    winsim::SaveRegistry();
}

harness::RunResult RunWinsimTool(const SetupPackage& package, const std::vector<std::string>& args)
{
    harness::RunOptions options;
    // Only the root is passed on; variables a test gave to setup, such as a forced failure, do not
    // reach the tool.
    options.env = {{"WINSIM_ROOT", package.Root().string()}};
    package.Reload();  // the tool waits for the root while this process holds it
    harness::RunResult run = package.Box().RunProgram(harness::ToolPath("winsim"), args, options);
    package.Reload();
    return run;
}

RestartRounds SetupAcrossRestarts(const SetupPackage& package, const std::string& setupProgram, int maxRounds,
                                  const std::map<std::string, std::string>& env)
{
    RestartRounds rounds;
    std::string program = setupProgram;
    fs::path folder = package.Box().Dir();
    const fs::path logon = package.Box().Path("logon");
    fs::create_directories(logon);
    // The count is raised inside the loop, so maxRounds 3 allows a fourth run. A setup that needs
    // one restart ends with rounds 2 and asksAgain false.
    while (rounds.rounds <= maxRounds) {
        ++rounds.rounds;
        // "yes" answers the restart question; without one it is only a notice before "close".
        rounds.last = package.RunIn(program, folder, "ok\nok\nyes\nclose\n", env);
        rounds.asksAgain = rounds.last.out.find(kRestartQuestion) != std::string::npos;
        if (!rounds.asksAgain)
            break;
        const harness::RunResult restart = RunWinsimTool(package, {"restart"});
        EXPECT_EQ(restart.status, 0) << restart.err;
        // The one program the Run key starts at logon.
        if (restart.out.empty() || restart.out.find('\n') != restart.out.size() - 1) {
            // The output must be one line ending in a newline: nothing at all, or two programs,
            // ends the loop here with asksAgain still true.
            ADD_FAILURE() << "logon starts \"" << restart.out << "\"";
            break;
        }
        program = restart.out.substr(0, restart.out.size() - 1);
        // Later runs start away from the package, so setup cannot lean on the folder it was first
        // started in.
        folder = logon;
    }
    return rounds;
}

TreeSnapshot Snapshot(const fs::path& folder)
{
    // The map sorts by path, so two snapshots compare equal whatever order the disk lists entries
    // in.
    TreeSnapshot entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Links are tested first because is_directory() follows them and would record a linked
        // folder as "<folder>".
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<folder>";
        else
            entries[name] = winsimtest::ReadBytes(entry.path());
    }
    return entries;
}

std::string ShownLog(const std::string& out, const std::string& caption)
{
    const std::string head = "[" + caption + "]\n";
    // The search runs from the end, so with several boxes of one caption the last is taken. The
    // text returned lies between the caption line and "<OK>"; if either is missing, it is empty.
    const std::size_t start = out.rfind(head);
    if (start == std::string::npos)
        return {};
    const std::size_t end = out.find("<OK>\n", start);
    return end == std::string::npos ? std::string() : out.substr(start + head.size(), end - start - head.size());
}

void SetPorts(const std::vector<std::string>& ports)
{
    winsim::RegistryKey& key = winsim::MakeKey(winsim::kPortsKey);
    // Names are gathered first so that no value is removed while the key's values are being
    // walked.
    std::vector<std::string> old;
    for (const winsim::RegistryValue& value : key.Values())
        old.push_back(value.name);
    for (const std::string& name : old)
        key.RemoveValue(name);
    for (const std::string& port : ports)
        key.SetValue({port, winsim::REG_SZ, {0}});
    winsim::SaveRegistry();
}

}  // namespace setuptest
