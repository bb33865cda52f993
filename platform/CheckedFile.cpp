/*
 * Closes streams with or without error checks; Close clears file_ first, so the destructor's Reset
 * can't close the stream again.
 */
#include "platform/CheckedFile.h"

CheckedFile::~CheckedFile()
{
    Reset();
}

void CheckedFile::Reset(std::FILE* file)
{
    if (file_)
        std::fclose(file_);
    file_ = file;
}

bool CheckedFile::Close()
{
    if (!file_)
        return true;
    std::FILE* file = file_;
    file_ = nullptr;
    bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}
