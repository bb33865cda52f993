#pragma once

// Removes a file or a whole folder tree, asking before a read-only file goes.
// A failure inside the tree is a CFExeption that leaves the recursion, so
// the removal stops at the first entry that cannot go and the rest stays.

#include "platform/winsim/WinTypes.h"

#include <string>

// A failed removal: the system's text for the error and its number. Code 0
// is the user's Cancel at a read-only question.
class CFExeption {
public:
    explicit CFExeption(winsim::DWORD code);
    std::string GetMessage() const { return message_; }
    int Code() const { return code_; }

private:
    std::string message_;
    int code_;
};

class CFileRemover {
public:
    CFileRemover() { Reset(); }

    // True when the path is gone, and also when the user cancelled at a
    // read-only question; false after any other failure, whose text and
    // number Message() and ErrorCode() then give.
    bool Remove(const std::string& path);
    void Reset();

    const std::string& Message() const { return message_; }
    int ErrorCode() const { return errorCode_; }
    // Whether a read-only file is asked about (after a reset) or just made writable.
    void SetAskBeforeReadOnly(bool ask) { askBeforeReadOnly_ = ask; }

    // -1 error, 0 absent, 1 file (a symbolic link counts as one), 2 folder.
    static int GetPathKind(const std::string& path);
    // The path with a trailing "/" (the folder separator here).
    static std::string AddTrailingBackslash(const std::string& path);

private:
    void RemoveTree(const std::string& path);
    bool PrepareReadOnly(const std::string& path);

    std::string message_;
    int errorCode_ = 0;
    bool askBeforeReadOnly_ = true;
    bool skipped_ = false;  // a file was kept, so the folders holding it may stay
};
