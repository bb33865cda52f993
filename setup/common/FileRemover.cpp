#include "setup/common/FileRemover.h"

#include "platform/winsim/Dialogs.h"
#include "platform/winsim/Kernel.h"

using namespace winsim;

CFExeption::CFExeption(DWORD code) : message_(SystemErrorText(code)), code_(static_cast<int>(code)) {}

void CFileRemover::Reset()
{
    message_ = "No error";
    errorCode_ = 0;
    askBeforeReadOnly_ = true;
    skipped_ = false;
}

bool CFileRemover::Remove(const std::string& path)
{
    try {
        RemoveTree(path);
    } catch (const CFExeption& failure) {
        message_ = failure.GetMessage();
        errorCode_ = failure.Code();
        return errorCode_ == 0;
    }
    return true;
}

int CFileRemover::GetPathKind(const std::string& path)
{
    // The attributes come from lstat: a link to a folder is no folder, so
    // it is unlinked itself and what it points to is never walked.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
    }
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? 2 : 1;
}

std::string CFileRemover::AddTrailingBackslash(const std::string& path)
{
    return !path.empty() && path.back() == '/' ? path : path + "/";
}

void CFileRemover::RemoveTree(const std::string& path)
{
    const int kind = GetPathKind(path);
    if (kind == 1) {
        if (!PrepareReadOnly(path)) {
            skipped_ = true;
            return;
        }
        if (!DeleteFileA(path.c_str()))
            throw CFExeption(GetLastError());
        return;
    }
    // Only a folder is walked: an empty or unreadable path joined with "/*.*"
    // would name the file system's root. What is absent or cannot be told
    // ends in the folder's removal failing with its error ("file not found").
    if (kind == 2) {
        CFileFind finder;
        BOOL more = finder.FindFile(AddTrailingBackslash(path) + "*.*");
        while (more) {
            more = finder.FindNextFile();
            if (!finder.IsDots())
                RemoveTree(finder.GetFilePath());
        }
        finder.Close();
    }
    if (!RemoveDirectoryA(path.c_str()) && !skipped_)
        throw CFExeption(GetLastError());
}

bool CFileRemover::PrepareReadOnly(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return true;
    if (askBeforeReadOnly_) {
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string question = name + " is read olny. Do you want delete it?";
        switch (MessageBoxA(nullptr, question.c_str(), "Warning", MB_ICONQUESTION | MB_YESNOCANCEL)) {
        case IDYES:
            break;
        case IDNO:
            return false;
        default:
            // Cancel ends the whole removal quietly.
            skipped_ = true;
            throw CFExeption(ERROR_SUCCESS);
        }
    }
    return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != FALSE;
}
