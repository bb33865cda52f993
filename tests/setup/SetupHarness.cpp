#include "setup/SetupHarness.h"

#include "platform/winsim/Registry.h"
#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <fstream>

namespace fs = std::filesystem;

namespace setuptest {

SetupPackage::SetupPackage(const std::string& packageName)
    : package_(root_.Outside(packageName))
{
    fs::copy(harness::SourcePath("examples/setup-package"), package_, fs::copy_options::recursive);
    // A copy, not a link: setup finds its package through its own path.
    fs::copy_file(VANTORIC_SETUP_PROGRAM, package_ / "Setup.exe");
    // A stand-in until uninstall is built; setup only points a shortcut at it.
    std::ofstream(package_ / "Keltoline" / "Uninstal.exe") << "Placeholder for the uninstall program.\n";
}

std::string SetupPackage::InPackage(const std::string& relative) const
{
    return package_.string() + "/" + relative;
}

harness::RunResult SetupPackage::Run(const std::string& script, const std::map<std::string, std::string>& env,
                                     bool stdinFromDevNull) const
{
    harness::RunOptions options;
    options.input = script;
    options.stdinFromDevNull = stdinFromDevNull;
    options.timeoutSeconds = 30;
    options.env = env;
    options.env.merge(root_.Env());
    harness::RunResult result = Box().RunProgram((package_ / "Setup.exe").string(), {}, options);
    root_.Reload();
    return result;
}

void SetPorts(const std::vector<std::string>& ports)
{
    winsim::RegistryKey& key = winsim::MakeKey(winsim::kPortsKey);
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
