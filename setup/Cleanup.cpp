#include "setup/Cleanup.h"

#include "platform/winsim/Kernel.h"
#include "setup/Installation.h"
#include "setup/common/ModelInfo.h"
#include "setup/common/ProgramExit.h"

#include <string>
#include <vector>

using namespace winsim;

namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kResumeValue = "KeltoSetup";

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

// Deletes the key parent\name with everything below it: ERROR_SUCCESS once
// it is gone, ERROR_FILE_NOT_FOUND when it was not there, else the error of
// the step that failed.
LONG DeleteKeyTree(HKEY parent, const std::string& name)
{
    HKEY opened = nullptr;
    if (const LONG result = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &opened); result != ERROR_SUCCESS)
        return result;
    {
        const OpenedKey key(opened);
        // A key that has subkeys cannot be deleted: they go first. One that
        // is already gone is passed over, so the listing always moves on; if
        // it is still there, the deletion below says so.
        std::string child;
        DWORD index = 0;
        for (;;) {
            LONG result = RegEnumKeyExA(key.Get(), index, &child);
            if (result == ERROR_NO_MORE_ITEMS)
                break;
            if (result == ERROR_SUCCESS)
                result = DeleteKeyTree(key.Get(), child);
            if (result == ERROR_FILE_NOT_FOUND)
                ++index;
            else if (result != ERROR_SUCCESS)
                return result;
        }
    }
    if (const LONG deleted = RegDeleteKeyA(parent, name.c_str()); deleted != ERROR_SUCCESS)
        return deleted;
    // Gone only when it cannot be opened any more.
    const LONG again = RegOpenKeyExA(parent, name.c_str(), 0, KEY_QUERY_VALUE, &opened);
    if (again == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (again != ERROR_SUCCESS)
        return again;
    RegCloseKey(opened);
    return ERROR_ACCESS_DENIED;  // still there after a deletion that said yes
}

// Removes the stale key parent\name (path names it in the report); whether
// it was there. A key that stays ends setup: every later run would find it
// again and ask for one restart after another.
bool RemoveStaleKey(HKEY parent, const std::string& name, const std::string& path)
{
    const LONG result = DeleteKeyTree(parent, name);
    if (result == ERROR_FILE_NOT_FOUND)
        return false;
    if (result != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(result));
        ShowApiError(path);
        EndProgram(1);
    }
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

    // The size first, so a stored path of any length is read whole.
    DWORD size = 0;
    const bool exists = run.Get() && RegQueryValueExA(run.Get(), name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    if (mode != 1)
        return exists ? 1 : 0;
    if (!exists) {
        MakeShortPath(path);
        if (run.Get())
            RegSetValueExA(run.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                           static_cast<DWORD>(path.size() + 1));
        return 1;
    }
    // One byte beyond the value stays zero, so the stored text always ends.
    std::vector<BYTE> buffer(static_cast<std::size_t>(size) + 1, 0);
    if (RegQueryValueExA(run.Get(), name, nullptr, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
        buffer.assign(1, 0);
    path = reinterpret_cast<const char*>(buffer.data());
    RegDeleteValueA(run.Get(), name);
    return 0;
}

int ResumeEntry(int mode)
{
    const std::string own = ModuleFileName();
    std::string path = own;
    const int answer = RunValue(kResumeValue, path, mode);
    if (mode != 1 || answer != 0)
        return answer;
    // Only the running program's own entry makes this run a resume. Its
    // path only names the program: a hard link to it may sit in another
    // folder, whose files setup must neither install nor delete, so the
    // source stays the running program's folder. A bare name is none that
    // setup wrote: it stores its whole path.
    FILE_ID_INFO stored;
    FILE_ID_INFO running;
    if (FolderOf(path).empty() || !GetFileIdInfoA(path.c_str(), &stored) || !GetFileIdInfoA(own.c_str(), &running) ||
        stored.VolumeSerialNumber != running.VolumeSerialNumber || stored.FileId != running.FileId)
        return kForeignResumeEntry;
    return 0;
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
    const ModelInfo& model = CurrentModel();
    const std::string print = std::string("SYSTEM\\") + controlSet + "\\Control\\Print";
    const OpenedKey set(system, controlSet);
    const OpenedKey control(set.Get(), "Control");
    const OpenedKey printKey(control.Get(), "Print");

    bool driverRemoved = false;
    {
        const OpenedKey environments(printKey.Get(), "Environments");
        const OpenedKey windows(environments.Get(), "Windows NT x86");
        const OpenedKey drivers(windows.Get(), "Drivers");
        const OpenedKey version3(drivers.Get(), "Version-3");
        if (version3.Get())
            driverRemoved = RemoveStaleKey(version3.Get(), model.driverName,
                                           print + "\\Environments\\Windows NT x86\\Drivers\\Version-3\\" +
                                               model.driverName);
    }
    const OpenedKey printers(printKey.Get(), "Printers");
    const bool printerRemoved =
        printers.Get() && RemoveStaleKey(printers.Get(), model.printerName, print + "\\Printers\\" + model.printerName);
    return printerRemoved || driverRemoved;
}
