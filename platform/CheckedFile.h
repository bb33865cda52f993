#pragma once

#include <cstdio>

// Owns a FILE* that is written: Close flushes and closes it and tells whether
// every byte reached the file. One still open when the owner goes is closed
// without a check (a failure has been handled, or the write abandoned).
class CheckedFile {
public:
    CheckedFile() = default;
    explicit CheckedFile(std::FILE* file) : file_(file) {}
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    std::FILE* Get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }

    // Closes the file held, unchecked, and takes the new one.
    void Reset(std::FILE* file = nullptr);
    // Flushes and closes: false when a write or the close failed (errno says
    // why). With no file open it does nothing and gives true.
    bool Close();

private:
    std::FILE* file_ = nullptr;
};
