/*
 * Keeps the records in force as a stack: each constructor links to the record it displaces and the
 * destructor puts that one back, so records must go in the reverse order of their making.
 */
#include "platform/InputFileRecord.h"

namespace {

InputFileRecord* current = nullptr;

}  // namespace

InputFileRecord::InputFileRecord() : previous_(current)
{
    current = this;
}

InputFileRecord::~InputFileRecord()
{
    current = previous_;
}

void InputFileRecord::Add(const struct stat& info, const std::string& path)
{
    // emplace leaves an entry already there untouched, which keeps the first path.
    if (current)
        current->files_.emplace(std::make_pair(info.st_dev, info.st_ino), path);
}

void InputFileRecord::AddPath(const std::string& path)
{
    struct stat info;
    if (current && stat(path.c_str(), &info) == 0)
        Add(info, path);
}

std::string InputFileRecord::SameFileAs(const std::string& path)
{
    struct stat info;
    if (!current || stat(path.c_str(), &info) != 0)
        return {};
    const auto found = current->files_.find(std::make_pair(info.st_dev, info.st_ino));
    return found == current->files_.end() ? std::string() : found->second;
}
