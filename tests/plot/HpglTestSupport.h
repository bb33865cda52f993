#pragma once

// Helpers of the plot reader tests: bytes straight into a parse buffer with
// a context over it, whole loads through a file, and lists written out as
// text lines.

#include "plot/HpglContext.h"
#include "plot/HpglReader.h"

#include <memory>
#include <string>
#include <vector>

namespace hpgltest {

// The reader of a TestContext, made before the context that refers to it.
struct ReaderOfContext {
    HpglReader reader;
};

// A context over a reader of its own, as a load makes one: the handlers run
// on the context; the reader holds the pages, the info text and the status.
class TestContext : public ReaderOfContext, public HpglContext {
public:
    TestContext();
};

// Puts the bytes into the reader's buffer with the end byte after them, the
// cursor at the start, as a load would.
void SetText(FileReader& reader, const std::string& bytes);
void SetText(TestContext& ctx, const std::string& bytes);

// The bytes after the cursor, up to the end byte.
std::string Rest(const HpglContext& ctx);

// A context over the bytes, nothing else set up: for the scanners.
std::unique_ptr<TestContext> Scanner(const std::string& bytes);

// A context ready to run commands: bytes loaded, a first page open, defaults set.
std::unique_ptr<TestContext> Interpreter(const std::string& bytes);

// Runs every command of the loaded bytes through the dispatcher.
void RunAll(HpglContext& ctx);

// The info text holds the text.
bool Logged(const HpglContext& ctx, const std::string& text);

struct LoadResult {
    std::unique_ptr<HpglReader> reader;
    bool loaded = false;
    std::string info;  // with CR LF as LF
};

// Loads the bytes as a file, as the plot document would.
LoadResult LoadBytes(const std::string& bytes);

// The records of a list, one line each, as plotdump prints them.
std::vector<std::string> Records(const DynArray<int>& list);
// The records of the words written so far to the builder's open page.
std::vector<std::string> OpenPageRecords(const HpglContext& ctx);
// The words written so far to the builder's open page, packed records as
// the records they hold.
std::vector<int> OpenPageWords(const HpglContext& ctx);
// How many words OpenPageWords holds, counted without copying them.
int64_t OpenPageWalkedSize(const HpglContext& ctx);
// The words of a list as its walk hands them out, up to its end word.
std::vector<int> WalkedWords(const DynArray<int>& list);

std::string Join(const std::vector<std::string>& lines);

}  // namespace hpgltest
