#pragma once

// The file an output is written through. It is written under a temporary
// name beside the final one (".NAME.XXXXXX", guarded against SIGINT, SIGTERM
// and SIGHUP) and renamed over the final name only once it is complete and
// flushed, so a failed or interrupted write leaves the file that was there
// as it was. A symbolic link keeps pointing where it did: its target is the
// file replaced. A character device, a FIFO, standard output and any other
// descriptor's entry (/dev/fd/N) cannot be renamed over and are written in
// place; so is an existing file that a new one could not stand
// for: one with other names (hard links), one whose owner the run cannot
// give a new file, or one in a folder the run may not write.

#include "platform/CheckedFile.h"
#include "platform/TempFileGuard.h"

#include <cstdio>
#include <string>

// Whether a writer moves back to patch what it wrote (a size, an offset).
enum class WriteOrder { Sequential, Patched };

enum class ReplacingOpen {
    Opened,
    Failed,      // errno says why; nothing was made
    CannotSeek,  // a patched format to an output written in place that is not a regular file
};

class ReplacingFile {
public:
    ReplacingFile() = default;
    // A file not committed is abandoned.
    ~ReplacingFile() { Abandon(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the output named by path, abandoning any file still open. An
    // existing file that may not be written fails as the open of it would;
    // a new file gets 0666 less the umask, an existing one keeps its mode.
    ReplacingOpen Open(const std::string& path, WriteOrder order);
    // Flushes and closes the file, then renames it over the final name.
    // False (errno set) when any step failed: the unfinished file is gone
    // and the final name is as it was. With no file open, true.
    bool Commit();
    // Closes without a check and removes the unfinished file; written in
    // place, what was written stays.
    void Abandon();

    std::FILE* Get() const { return file_.Get(); }
    explicit operator bool() const { return static_cast<bool>(file_); }
    // Whether bytes go straight to the named file (a pipe, a device, standard
    // output), not to a temporary that an abandon deletes.
    bool WritesInPlace() const { return file_ && !unfinished_.Holds(); }

private:
    ReplacingOpen OpenInPlace(const std::string& path, WriteOrder order, bool seekable);

    CheckedFile file_;
    TempFileGuard unfinished_;
    std::string finalPath_;  // the name renamed over, links followed
};

// Whether path names this process's standard output: "/dev/stdout",
// "/dev/fd/1", or a file that descriptor 1 has open.
bool NamesStandardOutput(const std::string& path);
