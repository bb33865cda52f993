#include "setup/Cleanup.h"

#include "platform/winsim/Kernel.h"
#include "setup/Installation.h"
#include "setup/common/ModelInfo.h"

using namespace winsim;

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
    const int driver = DeleteFileIfPresent(version3, "KeltoDI.dll");
    const int configuration = DeleteFileIfPresent(version3, "KeltoUI.dll");
    const int data = DeleteFileIfPresent(version3, CurrentModel().dataFile);
    return driver && configuration && data ? 1 : 0;
}

int ResumeEntry(int mode)
{
    (void)mode;
    return 0;
}

bool RemoveStaleDriverEntries()
{
    return false;
}
