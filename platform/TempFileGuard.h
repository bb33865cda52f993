#pragma once

// A temporary file that SIGINT, SIGTERM and SIGHUP do not leave behind: a
// print job's spool file, or an output written beside its final name until
// it is complete. While it is guarded, the signal deletes it and then ends
// the process as it would have (so the exit status shows the signal). The
// handlers found before come back when the last guarded file goes; a signal
// that was ignored (as under nohup) stays ignored.

#include <string>

class TempFileGuard {
public:
    TempFileGuard() = default;
    // Removes a file still held.
    ~TempFileGuard();
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;

    // Makes the file from a mkstemp template ("...XXXXXX", mode 0600, closed
    // on exec) and guards it; the signals wait meanwhile, so it is never
    // there unguarded. The template becomes the path. The open descriptor, or -1 with errno
    // set (EMFILE when too many files are guarded at once).
    int Create(std::string& pathTemplate);
    // Deletes the file and stops guarding it; nothing when none is held.
    void Remove();
    // Renames the file held to path and stops guarding it, the signals
    // waiting meanwhile: a signal after the rename must not delete a name
    // that another run may have taken since. False with errno set, the file
    // still held, when the rename fails or no file is held.
    bool RenameTo(const std::string& path);

    bool Holds() const { return slot_ >= 0; }
    // The path of the file held; empty when none is.
    const char* Path() const;

private:
    // Stops guarding the slot; the signals are held by the caller.
    void Release();

    int slot_ = -1;
};
