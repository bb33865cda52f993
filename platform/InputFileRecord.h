#pragma once

// The files a run has opened for reading, by device and inode, so that its
// output is never one of them: an input, a model's material library or
// texture. Files are recorded only while a record is in force (a
// command-line run); every open for reading adds its file.

#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>

class InputFileRecord {
public:
    // In force until it goes; the record it replaced comes back then.
    InputFileRecord();
    ~InputFileRecord();
    InputFileRecord(const InputFileRecord&) = delete;
    InputFileRecord& operator=(const InputFileRecord&) = delete;

    // Adds the file with this status, opened as path; nothing without a
    // record in force. The first path a file was opened by is kept.
    static void Add(const struct stat& info, const std::string& path);
    // Adds the file at path, when there is one.
    static void AddPath(const std::string& path);
    // The path a recorded input was opened by when path (links followed)
    // names that same file; empty when it names none.
    static std::string SameFileAs(const std::string& path);

private:
    std::map<std::pair<dev_t, ino_t>, std::string> files_;
    InputFileRecord* previous_;
};
