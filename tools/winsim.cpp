// Test-only: what the tests need done to the simulated Windows from outside
// a program, on the root in WINSIM_ROOT.
//   winsim restart     restart the machine: nothing held open, no restart
//                      pending; print the programs Windows would start at
//                      logon (the Run key's string values), one a line
//   winsim hold PATH   the spooler holds PATH open until the next restart

#include "platform/winsim/Registry.h"
#include "platform/winsim/Winsim.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

int Usage()
{
    std::fputs("usage: winsim restart | winsim hold PATH\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "restart" && argc == 2) {
            // Read first, so a damaged registry leaves the machine as it was.
            std::vector<std::string> programs;
            for (const std::string& name : winsim::RegistryValueNames(kRunKey))
                if (std::optional<std::string> program = winsim::ReadRegistryString(kRunKey, name))
                    programs.push_back(*program);
            winsim::Restart();
            for (const std::string& program : programs)
                std::printf("%s\n", program.c_str());
            return 0;
        }
        if (command == "hold" && argc == 3) {
            winsim::HoldOpen(argv[2]);
            return 0;
        }
        return Usage();
    } catch (const winsim::WinsimError& error) {
        std::fprintf(stderr, "%s\n", error.Message().c_str());
        return 1;
    }
}
