#pragma once

// The shell of the simulated Windows: the all-users Start-menu programs
// folder, shell links, "open" and the restart question of the Setup API.
//
// A shell link is a small text file, written to a temporary file and renamed:
//   [Shortcut]
//   Target=<path>
//   WorkingDirectory=<path>
//   Description=<text>
// with backslash, control bytes and bytes 0x7F-0xFF escaped (\\, \n, \xHH)
// so every path reads back as written. "open" appends "open <escaped path>"
// to shell.log and runs nothing.

#include "platform/winsim/WinTypes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace winsim {

inline constexpr int CSIDL_COMMON_PROGRAMS = 0x17;

// The folder path, whole. Asks InjectedFailure("SHGetSpecialFolderPath").
BOOL SHGetSpecialFolderPathA(HWND owner, std::string& path, int csidl, BOOL create);

// COM, as far as shell links go.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr DWORD CLSCTX_INPROC_SERVER = 1;
inline constexpr HRESULT HRESULT_FROM_WIN32(DWORD code)
{
    return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFF) | 0x80070000u);
}
// Its inverse, for showing a failed call as a system error: the error inside
// a result HRESULT_FROM_WIN32 made, any other result whole. Not Win32's
// HRESULT_CODE, whose low word would show E_FAIL as error 5.
inline constexpr DWORD Win32ErrorOf(HRESULT result)
{
    const auto bits = static_cast<DWORD>(result);
    return (bits & 0xFFFF0000u) == 0x80070000u ? bits & 0xFFFFu : bits;
}

struct GUID {
    DWORD data1;
    WORD data2, data3;
    BYTE data4[8];
};
bool operator==(const GUID& a, const GUID& b);
extern const GUID CLSID_ShellLink;
extern const GUID IID_IShellLinkA;
extern const GUID IID_IPersistFile;

struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IShellLinkA : IUnknown {
    virtual HRESULT SetPath(const char* target) = 0;
    virtual HRESULT SetWorkingDirectory(const char* folder) = 0;
    virtual HRESULT SetDescription(const char* text) = 0;

protected:
    ~IShellLinkA() = default;
};

// Paths stay bytes here: the file name is the link's path as it is.
struct IPersistFile : IUnknown {
    virtual HRESULT Save(const char* fileName, BOOL remember) = 0;

protected:
    ~IPersistFile() = default;
};

// S_OK once per thread, S_FALSE when already initialised; each needs its CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Only CLSID_ShellLink for IShellLinkA. Asks InjectedFailure("CoCreateInstance").
HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, DWORD context, const GUID& iid, void** object);

// A link read back (tools, tests); nullopt when the file is no link of ours.
struct ShellLinkContents {
    std::string target;
    std::string workingDirectory;
    std::string description;
};
std::optional<ShellLinkContents> ReadShellLink(const std::filesystem::path& file);

// "open" of a file: a line in shell.log. Returns a value above 32 on
// success, ERROR_FILE_NOT_FOUND (2) when the file is missing. Asks
// InjectedFailure("ShellExecute").
inline constexpr int SW_SHOWNORMAL = 1;
std::intptr_t ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show);

// SetupPromptReboot: the question "The computer must be restarted to finish
// the installation. Restart now?" (Yes/No, caption "System Settings Change")
// through the dialog layer; Yes sets the restart flag (Winsim.h). The end of
// input answers No. Returns SPFILEQ_REBOOT_IN_PROGRESS after Yes, else 0.
inline constexpr int SPFILEQ_REBOOT_IN_PROGRESS = 4;
int SetupPromptReboot(void* fileQueue, HWND owner, BOOL scanOnly);

}  // namespace winsim
