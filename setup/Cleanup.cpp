#include "setup/Cleanup.h"

#include "platform/winsim/Kernel.h"
#include "setup/Installation.h"
#include "setup/SetupState.h"
#include "setup/common/ModelInfo.h"

#include <array>

using namespace winsim;

namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kResumeValue = "KeltoSetup";
constexpr DWORD kRunValueLimit = 260;
constexpr const char* kPrinterSubkeys[] = {"DsDriver", "DsSpooler", "PnPData", "PrinterDriverData"};

// A key opened with all access below an opened parent, closed on scope exit;
// a missing parent or key leaves it empty, so the steps below do nothing.
class OpenedKey {
public:
    OpenedKey(HKEY parent, const char* name)
    {
        if (parent && RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    explicit OpenedKey(HKEY key) : key_(key) {}
    ~OpenedKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;

    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Deletes the model's driver key below "Print"; whether it went.
bool DeleteDriverKey(HKEY print)
{
    OpenedKey environments(print, "Environments");
    OpenedKey windows(environments.Get(), "Windows NT x86");
    OpenedKey drivers(windows.Get(), "Drivers");
    OpenedKey version3(drivers.Get(), "Version-3");
    return version3.Get() && RegDeleteKeyA(version3.Get(), CurrentModel().driverName) == ERROR_SUCCESS;
}

// Deletes the model's printer key below "Print" with its usual subkeys;
// whether the key was there.
bool DeletePrinterKey(HKEY print)
{
    OpenedKey printers(print, "Printers");
    const char* name = CurrentModel().printerName;
    {
        OpenedKey printer(printers.Get(), name);
        if (!printer.Get())
            return false;
        for (const char* subkey : kPrinterSubkeys)
            RegDeleteKeyA(printer.Get(), subkey);
    }
    // A key with further subkeys is refused and stays.
    RegDeleteKeyA(printers.Get(), name);
    return true;
}

}  // namespace

int MakeShortPath(std::string& path)
{
    std::string shortPath;
    if (GetShortPathNameA(path, shortPath) == 0)
        return 0;
    path = shortPath;
    return 1;
}

int DeleteOldDriverFiles()
{
    const std::optional<std::string> driverDirectory = DriverDirectoryPath();
    if (!driverDirectory)
        return 1;  // no folder, so no old files in the way
    const std::string version3 = *driverDirectory + "3/";
    // Every file is tried, also after one that stays.
    const int driver = DeleteFileIfPresent(version3, kDriverFile);
    const int configuration = DeleteFileIfPresent(version3, kConfigFile);
    const int data = DeleteFileIfPresent(version3, CurrentModel().dataFile);
    return driver && configuration && data ? 1 : 0;
}

int RunValue(const char* name, std::string& path, int mode)
{
    HKEY opened = nullptr;
    // The Run key may not exist yet; only a registration makes it.
    const LONG result = mode == 1 ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                    KEY_ALL_ACCESS, nullptr, &opened, nullptr)
                                  : RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, &opened);
    const OpenedKey run(result == ERROR_SUCCESS ? opened : nullptr);

    // One byte beyond the limit stays zero, so the stored text always ends.
    std::array<BYTE, kRunValueLimit + 1> buffer{};
    DWORD size = kRunValueLimit;
    const bool exists =
        run.Get() && RegQueryValueExA(run.Get(), name, nullptr, nullptr, buffer.data(), &size) == ERROR_SUCCESS;
    if (mode != 1)
        return exists ? 1 : 0;
    if (!exists) {
        MakeShortPath(path);
        if (run.Get())
            RegSetValueExA(run.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>(path.size() + 1));
        return 1;
    }
    path = reinterpret_cast<const char*>(buffer.data());
    RegDeleteValueA(run.Get(), name);
    return 0;
}

int ResumeEntry(int mode)
{
    std::string path = ModuleFileName();
    const int answer = RunValue(kResumeValue, path, mode);
    if (mode == 1 && answer == 0) {
        // Only a stored path that names a file in a folder moves the source.
        const std::string folder = FolderOf(path);
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (!folder.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            State().sourceDirectory = folder + "/";
    }
    return answer;
}

bool RemoveStaleDriverEntries()
{
    const OpenedKey system(HKEY_LOCAL_MACHINE, "SYSTEM");
    if (!system.Get())
        return false;
    const bool current = RemoveStaleEntriesIn(system.Get(), "CurrentControlSet");
    const bool first = RemoveStaleEntriesIn(system.Get(), "ControlSet001");
    return current || first;
}

bool RemoveStaleEntriesIn(HKEY system, const char* controlSet)
{
    const OpenedKey set(system, controlSet);
    const OpenedKey control(set.Get(), "Control");
    const OpenedKey print(control.Get(), "Print");
    const bool driverRemoved = DeleteDriverKey(print.Get());
    return DeletePrinterKey(print.Get()) || driverRemoved;
}
