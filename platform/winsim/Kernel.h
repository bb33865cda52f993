#pragma once

// The kernel calls of the simulated Windows: files and folders on the Linux
// file system (paths are Linux paths; a Windows "\" join is a "/" join), the
// current folder, the program's own path, short names and run-time libraries.
//
// - Attributes come from lstat: a symbolic link is never followed. A file
//   whose owner write bit is clear is read-only, and the layer enforces it
//   (delete and copy onto it fail with ERROR_ACCESS_DENIED), so it holds for
//   root as well.
// - Files held open (Winsim.h) refuse delete, copy onto them and attribute
//   changes with ERROR_SHARING_VIOLATION.
// - A copy writes a temporary file beside the target and renames it over the
//   target, so a link at the target is replaced, never written through.
// - Delete unlinks a link itself.
// Every call first asks InjectedFailure with its name without the A
// ("CopyFile", "DeleteFile", ...). Failures set the last error.

#include "platform/winsim/WinTypes.h"

#include <cstdint>
#include <string>

namespace winsim {

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;  // a symbolic link
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

// A found entry; the name is whole (no 260-character field).
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    std::string cFileName;
};

// The pattern is a path whose last part is an exact name, "*" or "*.*" (every
// entry of the folder, "." and ".." first, then the names sorted bytewise).
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* found);  // ERROR_NO_MORE_FILES at the end
BOOL FindClose(HANDLE find);

BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists);
BOOL DeleteFileA(const char* path);
DWORD GetFileAttributesA(const char* path);
BOOL SetFileAttributesA(const char* path, DWORD attributes);  // only the read-only bit changes anything
BOOL CreateDirectoryA(const char* path, void* security);
BOOL RemoveDirectoryA(const char* path);  // a link or a file: ERROR_DIRECTORY; not empty: ERROR_DIR_NOT_EMPTY

// The identity of the file a path names, links followed as opening it
// would: its volume and its file index, which together tell one file from
// every other (CreateFileA and GetFileInformationByHandleEx(FileIdInfo) in
// one call here: the device and the inode).
struct FILE_ID_INFO {
    std::uint64_t VolumeSerialNumber = 0;
    std::uint64_t FileId = 0;
};
BOOL GetFileIdInfoA(const char* path, FILE_ID_INFO* id);

// The current folder and the running program's own path (/proc/self/exe),
// whole, without a trailing slash.
std::string CurrentDirectory();
std::string ModuleFileName();
// The folder part of a path (the text before its last "/"), "" when none.
std::string FolderOf(const std::string& path);
// Joins a folder and a name with one "/".
std::string JoinPath(const std::string& folder, const std::string& name);

// No 8.3 names here: the short form of an existing path is the path itself.
// A missing path gives 0 and ERROR_FILE_NOT_FOUND, shortPath unchanged.
DWORD GetShortPathNameA(const std::string& longPath, std::string& shortPath);

// Run-time libraries: "winspool.drv" is the one there is, with "AddPortExA"
// (Spooler.h) its one function looked up by name.
using HMODULE = struct LoadedModule*;
using FARPROC = void (*)();
HMODULE LoadLibraryA(const char* name);  // ERROR_MOD_NOT_FOUND for any other
FARPROC GetProcAddress(HMODULE module, const char* name);  // ERROR_PROC_NOT_FOUND
BOOL FreeLibrary(HMODULE module);

}  // namespace winsim
