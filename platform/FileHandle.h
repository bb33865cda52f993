#pragma once

#include <cstdio>
#include <memory>

// A FILE that is closed when its owner goes.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;
