/*
 * Carries out Windows-style file, search, path and library calls with POSIX calls, turning errno
 * into a Windows error code. A typical file call asks the failure hook, inspects the path without
 * following links, refuses what is held open or read-only, and only then acts. Searches are heap
 * objects registered in one shared set: FindFirstFileA creates one, FindNextFileA steps through it
 * and FindClose frees it. Library handles are the address of a single static record, which
 * LoadLibraryA gives out and GetProcAddress and FreeLibrary compare against.
 */
#include "platform/winsim/Kernel.h"

#include "platform/winsim/Spooler.h"
#include "platform/winsim/Winsim.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace winsim {

// The address of a record is the HMODULE itself, so a handle is checked by comparing pointers,
// without reading through it.
struct LoadedModule {
    const char* name;
};

namespace {

LoadedModule winspool{"winspool.drv"};

// A snapshot: FindFirstFileA gathers all entries at once, so later changes in the folder do not
// show up in a running search.
struct FindState {
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry to hand out next; once it equals entries.size() the search is exhausted.
    std::size_t next = 0;
};

// Handles given out and not closed, so a stale or foreign one is refused.
std::set<FindState*>& OpenFinds()
{
    // Built on first use, so it exists even when a search starts during static initialisation.
    static std::set<FindState*> finds;
    return finds;
}

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// Asks the test hook; true when the call is to fail (the last error set).
bool Injected(const char* call)
{
    if (const DWORD code = InjectedFailure(call)) {
        SetLastError(code);
        return true;
    }
    return false;
}

// Tests the folder that holds path, not path itself: "a/b.txt" looks at "a", and a bare "b.txt"
// looks at ".". stat follows links, so a link to a folder counts as a folder.
bool FolderExists(const std::string& path)
{
    const std::string folder = FolderOf(path);
    struct stat info {};
    return stat(folder.empty() ? "." : folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing entry is "file not found" only when its folder is there.
DWORD MissingError(const std::string& path)
{
    return FolderExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The error number comes in as a copy because MissingError makes another stat call, which may
// overwrite errno. Errors without a case of their own become ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int error, const std::string& path)
{
    switch (error) {
    case ENOENT:
        return MissingError(path);
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_INVALID_NAME;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// lstat, answering the Windows error when the entry cannot be had.
DWORD Inspect(const char* path, struct stat& info)
{
    if (path == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Without this check an empty path would fail lstat with ENOENT, MissingError would look at
    // ".", and the answer would be "file not found" instead.
    if (*path == '\0')
        return ERROR_PATH_NOT_FOUND;
    return lstat(path, &info) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno, path);
}

// Only the owner write bit counts: mode 0464 is read-only although its group may write.
bool IsReadOnly(const struct stat& info)
{
    return !S_ISLNK(info.st_mode) && (info.st_mode & S_IWUSR) == 0;
}

// A link yields the reparse bit alone, whatever it points to. Otherwise the bits add up: a file of
// mode 0444 gives 0x20 | 0x01 = 0x21, a folder of mode 0555 gives 0x11.
DWORD AttributesOf(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return FILE_ATTRIBUTE_REPARSE_POINT;
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (IsReadOnly(info))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

// What may not be done to an existing entry that a call replaces or removes.
DWORD RefuseChange(const char* path, const struct stat& info)
{
    // The order decides the error: an entry that is both held open and read-only reports the
    // sharing violation.
    if (IsHeldOpen(path))
        return ERROR_SHARING_VIOLATION;
    if (IsReadOnly(info))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// Owns one file descriptor and closes it on every way out of the scope. A negative number from a
// failed open is kept but not closed; copying is deleted because two owners would close the same
// number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

DWORD CopyContents(const char* from, const char* to)
{
    // Non-blocking, so a FIFO given as the source cannot hang the copy.
    Descriptor source(open(from, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (source.Get() < 0)
        return ErrorFromErrno(errno, from);
    struct stat info {};
    // Asks the opened descriptor rather than the path, so the check covers the very file that will
    // be read. Folders, FIFOs and devices end here.
    if (fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return ERROR_ACCESS_DENIED;
    // Made only after the source has been accepted, so a refused source does not disturb the
    // target.
    ReplacementFile target(to);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = read(source.Get(), buffer.data(), buffer.size());
        // A signal interrupted the read before any data came; the read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ErrorFromErrno(errno, from);
        if (got == 0)
            break;
        // A failed write leaves the loop just as the end of the input does, so the code relies on
        // Commit to report it.
        if (!target.Write(buffer.data(), static_cast<std::size_t>(got)))
            break;
    }
    // The copy keeps the source's permissions, its read-only bit with them.
    if (!target.Commit(info.st_mode & 07777))
        return ErrorFromErrno(target.Error(), to);
    return ERROR_SUCCESS;
}

bool IsAllPattern(const std::string& name)
{
    return name == "*" || name == "*.*";
}

// Copies the current entry without advancing; the caller moves next. next must be below
// entries.size().
void FillFound(const FindState& find, WIN32_FIND_DATAA* found)
{
    if (found != nullptr)
        *found = find.entries[find.next];
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found)
{
    if (Injected("FindFirstFile"))
        return INVALID_HANDLE_VALUE;
    if (pattern == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = pattern;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    auto find = std::make_unique<FindState>();
    auto add = [&](const std::string& entryName, const std::string& entryPath) {
        struct stat info {};
        // An entry that vanished between listing and lstat is left out, not treated as an error.
        if (lstat(entryPath.c_str(), &info) == 0)
            find->entries.push_back({AttributesOf(info), entryName});
    };
    if (IsAllPattern(name)) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
        if (!dir) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..")
                names.push_back(entryName);
        }
        // readdir promises no order, so sorting is what makes the listing repeatable.
        std::sort(names.begin(), names.end());
        add(".", folder);
        add("..", JoinPath(folder, ".."));
        for (const std::string& entryName : names)
            add(entryName, JoinPath(folder, entryName));
    } else {
        struct stat info {};
        // A pattern such as "dir/" has no last part. Inspect would accept it as the folder itself
        // and the search would return an entry without a name.
        if (name.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        if (const DWORD error = Inspect(path.c_str(), info)) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        find->entries.push_back({AttributesOf(info), name});
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The first entry is delivered while next is still 0. Setting next first would skip it, or
    // read past a list of one.
    FillFound(*find, found);
    find->next = 1;
    // Registered before release, so the unique_ptr still frees the state if the insertion throws.
    OpenFinds().insert(find.get());
    SetLastError(ERROR_SUCCESS);
    return find.release();
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* found)
{
    if (Injected("FindNextFile"))
        return FALSE;
    auto* find = static_cast<FindState*>(handle);
    // The pointer is looked up by value before it is dereferenced, so null and
    // INVALID_HANDLE_VALUE are refused as well. Reaching the end below does not close the handle.
    if (OpenFinds().count(find) == 0)
        return Fail(ERROR_INVALID_HANDLE);
    if (find->next >= find->entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    FillFound(*find, found);
    ++find->next;
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    if (Injected("FindClose"))
        return FALSE;
    auto* find = static_cast<FindState*>(handle);
    // Checks and unregisters in one step, so a repeated close stops here instead of deleting
    // twice.
    if (OpenFinds().erase(find) == 0)
        return Fail(ERROR_INVALID_HANDLE);
    delete find;
    return TRUE;
}

BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists)
{
    if (Injected("CopyFile"))
        return FALSE;
    struct stat source {};
    if (const DWORD error = Inspect(from, source))
        return Fail(error);
    // Inspect does not follow links, so a link to a folder passes here and is refused later by the
    // regular-file check in CopyContents.
    if (S_ISDIR(source.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    struct stat target {};
    // ERROR_FILE_NOT_FOUND is the good case for a new target: the name is free and its folder
    // exists. A missing folder gives ERROR_PATH_NOT_FOUND and ends the call.
    const DWORD targetError = Inspect(to, target);
    if (targetError == ERROR_SUCCESS) {
        if (S_ISDIR(target.st_mode))
            return Fail(ERROR_ACCESS_DENIED);
        // Comes before RefuseChange, so an existing read-only target reports ERROR_FILE_EXISTS
        // when failIfExists is set.
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        if (const DWORD refused = RefuseChange(to, target))
            return Fail(refused);
    } else if (targetError != ERROR_FILE_NOT_FOUND) {
        return Fail(targetError);
    }
    if (const DWORD error = CopyContents(from, to))
        return Fail(error);
    return TRUE;
}

BOOL DeleteFileA(const char* path)
{
    if (Injected("DeleteFile"))
        return FALSE;
    struct stat info {};
    if (const DWORD error = Inspect(path, info))
        return Fail(error);
    if (S_ISDIR(info.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // unlink goes by the permissions of the folder, not of the file, so the read-only rule has to
    // be applied here.
    if (const DWORD refused = RefuseChange(path, info))
        return Fail(refused);
    // unlink removes a link itself, never what it points to.
    if (unlink(path) != 0)
        return Fail(ErrorFromErrno(errno, path));
    return TRUE;
}

DWORD GetFileAttributesA(const char* path)
{
    if (Injected("GetFileAttributes"))
        return INVALID_FILE_ATTRIBUTES;
    struct stat info {};
    if (const DWORD error = Inspect(path, info)) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Success leaves the last error untouched, so callers must go by the returned value.
    return AttributesOf(info);
}

BOOL SetFileAttributesA(const char* path, DWORD attributes)
{
    if (Injected("SetFileAttributes"))
        return FALSE;
    struct stat info {};
    if (const DWORD error = Inspect(path, info))
        return Fail(error);
    // RefuseChange would not do here: it also refuses read-only files, and then the read-only bit
    // could never be cleared.
    if (IsHeldOpen(path))
        return Fail(ERROR_SHARING_VIOLATION);
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // A link has no permissions of its own, and chmod would reach through it.
    if (S_ISLNK(info.st_mode))
        return readOnly ? Fail(ERROR_ACCESS_DENIED) : TRUE;
    // Setting the bit removes write permission for all, clearing it gives it back to the owner
    // only: 0666 becomes 0444, then 0644.
    const mode_t mode = readOnly ? info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : info.st_mode | S_IWUSR;
    if (chmod(path, mode & 07777) != 0)
        return Fail(ErrorFromErrno(errno, path));
    return TRUE;
}

BOOL CreateDirectoryA(const char* path, void* security)
{
    (void)security;
    if (Injected("CreateDirectory"))
        return FALSE;
    if (path == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // ENOENT from mkdir concerns the way to the new folder, so it bypasses MissingError, which
    // could answer "file not found", as it would for an empty path.
    if (mkdir(path, 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
    return TRUE;
}

BOOL RemoveDirectoryA(const char* path)
{
    if (Injected("RemoveDirectory"))
        return FALSE;
    struct stat info {};
    if (const DWORD error = Inspect(path, info))
        return Fail(error);
    if (!S_ISDIR(info.st_mode))
        return Fail(ERROR_DIRECTORY);
    // POSIX lets rmdir report a filled folder as EEXIST or ENOTEMPTY; the shared mapping would
    // turn the first into ERROR_ALREADY_EXISTS.
    if (rmdir(path) != 0)
        return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno, path));
    return TRUE;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and so on; other
    // errors throw.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            throw WinsimError("getcwd", 0, "the current folder cannot be had");
        buffer.resize(buffer.size() * 2);
    }
    std::string folder = buffer.data();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

BOOL GetFileIdInfoA(const char* path, FILE_ID_INFO* id)
{
    if (Injected("GetFileIdInfo"))
        return FALSE;
    if (path == nullptr || id == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat info {};
    // stat rather than Inspect, since the identity is that of the link's target. Two hard links to
    // one file give the same pair, and id is written only on success.
    if (stat(path, &info) != 0)
        return Fail(*path == '\0' ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, path));
    id->VolumeSerialNumber = static_cast<std::uint64_t>(info.st_dev);
    id->FileId = static_cast<std::uint64_t>(info.st_ino);
    return TRUE;
}

std::string ModuleFileName()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            throw WinsimError("/proc/self/exe", 0, "the program's own path cannot be read");
        // readlink cuts long text silently and adds no terminator. A result that fills the buffer
        // may be cut, so only a shorter one is taken as whole.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // find_first_not_of gives npos for an empty or all-slash name; the clamp turns that into an
    // empty rest instead of an exception from substr. "/tmp/" and "/a" join to "/tmp/a".
    const std::size_t nameStart = std::min(name.find_first_not_of('/'), name.size());
    if (folder.empty())
        return name.substr(nameStart);
    return folder + (folder.back() == '/' ? "" : "/") + name.substr(nameStart);
}

DWORD GetShortPathNameA(const std::string& longPath, std::string& shortPath)
{
    if (Injected("GetShortPathName"))
        return 0;
    struct stat info {};
    if (Inspect(longPath.c_str(), info) != ERROR_SUCCESS) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    shortPath = longPath;
    // The length tells success from failure, where 0 is returned; whatever Inspect's reason, the
    // last error is then ERROR_FILE_NOT_FOUND.
    return static_cast<DWORD>(longPath.size());
}

HMODULE LoadLibraryA(const char* name)
{
    if (Injected("LoadLibrary"))
        return nullptr;
    if (name == nullptr || !EqualsIgnoringAsciiCase(name, winspool.name)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // There is no load count: repeated loads give the same handle, and FreeLibrary only checks it.
    return &winspool;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (Injected("GetProcAddress"))
        return nullptr;
    if (module != &winspool) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (name == nullptr || std::string_view(name) != "AddPortExA") {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // FARPROC is a generic function pointer; the caller must cast it back to the real type of
    // AddPortExA before calling it.
    return reinterpret_cast<FARPROC>(&AddPortExA);
}

BOOL FreeLibrary(HMODULE module)
{
    if (Injected("FreeLibrary"))
        return FALSE;
    return module == &winspool ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

}  // namespace winsim
