#include "platform/ReplacingFile.h"

#include "platform/ZafFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel's own limit on links followed in one lookup.
constexpr int MAX_LINK_HOPS = 40;
// ".NAME.XXXXXX" must stay a valid name: a long NAME is cut to fit.
constexpr std::size_t TEMPORARY_NAME_EXTRA = 8;

// The folder part of path, with its slash; empty for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the folder is a process's descriptor table (/proc/PID/fd, which
// /dev/fd names).
bool IsDescriptorFolder(const std::string& folder, std::vector<char>& buffer)
{
    if (folder.empty() || !realpath(folder.c_str(), buffer.data()))
        return false;
    const std::string real = buffer.data();
    const std::size_t fd = real.rfind("/fd");
    return real.compare(0, 6, "/proc/") == 0 && fd != std::string::npos && fd + 3 == real.size() &&
           real.find('/', 6) == fd;
}

// The name a write to path lands on: symbolic links followed to their end,
// even when that end does not exist yet, so a link stays a link. Whether
// the path or a link on the way is an entry of a descriptor table
// (/dev/fd/N, /proc/self/fd/N) goes to throughDescriptor: the descriptor's
// holder reads what is written there, and a rename would go past it. False
// with errno set for a loop or a link that cannot be read.
bool FollowLinks(std::string& path, bool& throughDescriptor)
{
    std::vector<char> target(PATH_MAX);
    throughDescriptor = false;
    for (int hops = 0; hops < MAX_LINK_HOPS; ++hops) {
        throughDescriptor = throughDescriptor || IsDescriptorFolder(FolderOf(path), target);
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) >= target.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(target.data(), static_cast<std::size_t>(n));
        path = next.front() == '/' ? next : FolderOf(path) + next;
    }
    errno = ELOOP;
    return false;
}

mode_t NewFileMode()
{
    // umask can only be read by setting it; the run has one thread.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReplacingOpen ReplacingFile::Open(const std::string& path, WriteOrder order)
{
    Abandon();
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return ReplacingOpen::Failed;
    }
    const bool regular = exists && S_ISREG(info.st_mode);
    std::string finalPath = path;
    bool throughDescriptor = false;
    const bool followed = FollowLinks(finalPath, throughDescriptor);
    // A device, a FIFO, the caller's standard output or another descriptor
    // would be cut off from its reader by a rename: written in place, as it
    // comes.
    if (NamesStandardOutput(path) || throughDescriptor || (exists && !regular))
        return OpenInPlace(path, order, regular);
    if (!followed)
        return ReplacingOpen::Failed;
    // The rename would replace a file that the open of it would refuse.
    if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return ReplacingOpen::Failed;
    // A new file would split the file from its other names.
    if (exists && info.st_nlink > 1)
        return OpenInPlace(path, order, true);

    std::string name = NameOf(finalPath);
    if (name.empty()) {
        // As the open of the path would fail: a name is needed beside the folder.
        errno = path.empty() ? ENOENT : EISDIR;
        return ReplacingOpen::Failed;
    }
    if (name.size() > NAME_MAX - TEMPORARY_NAME_EXTRA)
        name.resize(NAME_MAX - TEMPORARY_NAME_EXTRA);
    std::string temporary = FolderOf(finalPath) + "." + name + ".XXXXXX";
    const int fd = unfinished_.Create(temporary);
    if (fd < 0) {
        // A writable file in a folder the run may not write is written in place.
        if (exists && (errno == EACCES || errno == EPERM))
            return OpenInPlace(path, order, true);
        return ReplacingOpen::Failed;
    }
    mode_t mode = NewFileMode();
    if (exists) {
        // A file whose owner and group a new file could not take (another
        // user's, writable to the run) is written in place; so is
        // one in a sticky folder, where the rename would be refused.
        if (fchown(fd, info.st_uid, info.st_gid) != 0) {
            close(fd);
            unfinished_.Remove();
            return OpenInPlace(path, order, true);
        }
        mode = info.st_mode & 07777;
    }
    std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        const int saved = errno;
        close(fd);
        unfinished_.Remove();
        errno = saved;
        return ReplacingOpen::Failed;
    }
    file_.Reset(file);
    finalPath_ = finalPath;
    return ReplacingOpen::Opened;
}

ReplacingOpen ReplacingFile::OpenInPlace(const std::string& path, WriteOrder order, bool seekable)
{
    if (order == WriteOrder::Patched && !seekable)
        return ReplacingOpen::CannotSeek;
    file_.Reset(ZafOpenFile(path.c_str(), "wb"));
    return file_ ? ReplacingOpen::Opened : ReplacingOpen::Failed;
}

bool ReplacingFile::Commit()
{
    const bool closed = file_.Close();
    if (!unfinished_.Holds())
        return closed;
    if (closed && unfinished_.RenameTo(finalPath_))
        return true;
    const int saved = errno;
    unfinished_.Remove();
    errno = saved;
    return false;
}

void ReplacingFile::Abandon()
{
    file_.Reset();
    unfinished_.Remove();
}

bool NamesStandardOutput(const std::string& path)
{
    if (path == "/dev/stdout" || path == "/dev/fd/1")
        return true;
    struct stat output;
    struct stat named;
    return fstat(STDOUT_FILENO, &output) == 0 && stat(path.c_str(), &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}
