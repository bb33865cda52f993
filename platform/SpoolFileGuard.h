#pragma once

// A print job's spool file that SIGINT, SIGTERM and SIGHUP do not leave
// behind: while it is guarded, the signal deletes it and then ends the process
// as it would have (so the exit status shows the signal). The handlers found
// before come back when the last guarded file goes; a signal that was ignored
// (as under nohup) stays ignored.

#include <string>

class SpoolFileGuard {
public:
    SpoolFileGuard() = default;
    // Removes a file still held.
    ~SpoolFileGuard();
    SpoolFileGuard(const SpoolFileGuard&) = delete;
    SpoolFileGuard& operator=(const SpoolFileGuard&) = delete;

    // Makes the file from a mkstemp template ("...XXXXXX", mode 0600) and
    // guards it; the signals wait meanwhile, so it is never there unguarded.
    // The template becomes the path. The open descriptor, or -1 with errno
    // set (EMFILE when too many files are guarded at once).
    int Create(std::string& pathTemplate);
    // Deletes the file and stops guarding it; nothing when none is held.
    void Remove();

    bool Holds() const { return slot_ >= 0; }
    // The path of the file held; empty when none is.
    const char* Path() const;

private:
    int slot_ = -1;
};
