#include "setup/uninstall/PackageFiles.h"

#include "platform/winsim/Kernel.h"
#include "platform/winsim/Shell.h"
#include "setup/common/FileRemover.h"

using namespace winsim;

bool DeleteFileIn(const std::string& directory, const std::string& name)
{
    return DeleteFileA(JoinPath(directory, name).c_str()) != FALSE;
}

void DeletePackageFiles()
{
    // From the program's own path, not the current folder: started from
    // elsewhere it must not delete another folder's files.
    const std::string own = FolderOf(ModuleFileName());
    DeleteFileIn(FolderOf(own), "Setup.exe");
    CFileRemover remover;
    for (const char* name : {"Readme.htm", "treiber.jpg", "bildtreibergross-1.jpg"})
        remover.Remove(JoinPath(own, name));
}

bool RemoveStartMenuFolder(const std::string& name)
{
    std::string programs;
    if (!SHGetSpecialFolderPathA(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE))
        return false;
    CFileRemover remover;
    remover.Remove(JoinPath(programs, name));
    return true;
}
