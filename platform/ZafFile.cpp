#include "platform/ZafFile.h"

#include "platform/InputFileRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stream on the open descriptor, or null with the descriptor closed and
// errno kept.
FILE* StreamOn(int fd, const char* mode)
{
    FILE* file = fdopen(fd, mode);
    if (!file) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return file;
}

FILE* OpenForReading(const char* path)
{
    // Non-blocking, so a FIFO without a writer cannot hold the open.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    InputFileRecord::Add(info, path);
    // Regular files ignore O_NONBLOCK, but reads should not depend on that.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return StreamOn(fd, "rb");
}

FILE* OpenForWriting(const char* path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    return StreamOn(fd, "wb");
}

}  // namespace

FILE* ZafOpenFile(const char* path, const char* mode)
{
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0)
        return OpenForReading(path);
    if (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "wb") == 0)
        return OpenForWriting(path);
    errno = EINVAL;
    return nullptr;
}
