#pragma once

// Helpers of the plot reader tests: bytes straight into a reader's parse
// buffer, whole loads through a file, and lists written out as text lines.

#include "plot/HpglReader.h"

#include <memory>
#include <string>
#include <vector>

namespace hpgltest {

// Puts the bytes into the reader's buffer with the end byte after them, the
// cursor at the start, as a load would.
void SetText(HpglReader& reader, const std::string& bytes);

// The bytes after the cursor, up to the end byte.
std::string Rest(const HpglReader& reader);

// A reader ready to run commands: bytes loaded, a first page open, defaults set.
std::unique_ptr<HpglReader> Interpreter(const std::string& bytes);

// Runs every command of the loaded bytes through the dispatcher.
void RunAll(HpglReader& reader);

struct LoadResult {
    std::unique_ptr<HpglReader> reader;
    bool loaded = false;
    std::string info;  // with CR LF as LF
};

// Loads the bytes as a file, as the plot document would.
LoadResult LoadBytes(const std::string& bytes);

// The records of a list, one line each, as plotdump prints them.
std::vector<std::string> Records(const DynArray<int>& list);
// The records of the words written so far to the reader's open page.
std::vector<std::string> OpenPageRecords(const HpglReader& reader);

std::string Join(const std::vector<std::string>& lines);

}  // namespace hpgltest
