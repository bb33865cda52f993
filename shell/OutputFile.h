#pragma once

#include "model/Geometry.h"
#include "platform/ReplacingFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

// Thrown once a failure's message has been shown ("Can't open PATH!", "Can't
// write to PATH!"): a catcher knows the user has been told, and Main's guard
// ends the run with no second message.
class OutputFailure : public std::exception {
public:
    const char* what() const noexcept override { return "output failure, already shown"; }
};

// The file a writer writes through: a ReplacingFile, so the output's name
// gets the file only once Close has written all of it. Every failure shows
// "Can't open PATH!" or "Can't write to PATH!" and throws OutputFailure.
class OutputFile {
public:
    OutputFile() = default;
    // A file still open is abandoned silently: the old file stays.
    ~OutputFile() { Abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Flushes, closes and puts the file in place; a failure shows its
    // message and throws. After a write failure already shown, the file is
    // abandoned silently and EOF returned. Closing twice is harmless.
    int Close();
    // Abandons the file without a check or a message: for a writer that
    // already failed.
    void CloseQuietly() { Abandon(); }
    // The offset of the next byte, or -1 with no file open. Counted rather
    // than asked of the file, so it holds on a pipe too.
    int64_t Tell() const;

    bool IsOpen() const { return static_cast<bool>(file_); }
    const std::string& Path() const { return path_; }

protected:
    // A patched output to one that cannot seek (a pipe) is refused with
    // "Can't write to PATH!" before anything is written.
    void OpenAs(const std::string& path, WriteOrder order);
    // Shows "Can't write to PATH!" and throws.
    [[noreturn]] void WriteFailed();
    void WriteRaw(const void* data, std::size_t n);
    FILE* RequireFile();
    // Room for n more bytes in the buffer, flushed first when short of it;
    // n is at most BUFFER_SIZE. Commit takes what was put there up to end. A
    // text file's puts there hold no LF: its line ends are made in WriteText.
    char* Reserve(std::size_t n);
    void Commit(const char* end);

    // Text and binary puts go through a buffer of this size, written when
    // the next put would not fit, before a seek and at the close: a call
    // into the C library for every number of a large file costs more than
    // the file's own writing.
    static constexpr std::size_t BUFFER_SIZE = 64 * 1024;
    // Writes the buffered text; a failure shows its message and throws.
    void Flush();
    // Drops the file without a check or a message. Buffered text still
    // reaches a file written in place, as the C library's own buffer would.
    void Abandon();

    ReplacingFile file_;
    std::unique_ptr<char[]> buffer_;  // BUFFER_SIZE chars once a file is opened
    std::size_t buffered_ = 0;
    std::string path_;  // whole, as it was opened
    int64_t position_ = 0;  // bytes written since the open (CRs included), moved by Seek
    bool failureShown_ = false;
};

// printf into a text in the "C" locale, as the text files write numbers:
// for records a writer lays out before writing. Empty on a C library error.
std::string FormatInCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A text file: every LF written becomes CR LF, numbers are formatted in the "C" locale.
class TextOutputFile : public OutputFile {
public:
    void Open(const std::string& path);

    void PutChar(char ch);
    void PutString(std::string_view text);
    void PutInt(int n);
    // For values that pass the int range, such as differences of coordinates.
    void PutInt64(int64_t n);
    void PrintInt(const char* format, int n);
    void PutDouble(double x);
    void PrintInt2(const char* format, int a, int b);
    // For formats that take one double, such as "%.6ff".
    void PrintDouble(const char* format, double x);
    void PutIntPair(const IntPoint& p);
    void PutFloatPair(const Vec2f& v);
    void PutFloat3(const Vec3f& v);
    void PutDouble3(const Vec3d& v);
    // Exactly three decimals, truncated toward zero: 1.9999 gives "1.999".
    void PutFixed3(double x);

private:
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteText(const char* text, std::size_t n);
    template <class Number>
    void PrintNumber(const char* format, Number x);
};

// A binary file, written as given.
class BinaryOutputFile : public OutputFile {
public:
    // A writer that seeks says so: its output is then refused at the open
    // when it cannot seek.
    explicit BinaryOutputFile(WriteOrder order = WriteOrder::Sequential) : order_(order) {}

    void Open(const std::string& path);
    // Moves to the offset from the start, to patch sizes afterwards. A file
    // that cannot seek (a pipe) shows "Can't write to PATH!" and throws: the
    // patch would otherwise land at the end.
    void Seek(int64_t offset);

    void PutU8(uint32_t n);
    void PutU16LE(uint32_t n);
    void PutU32LE(uint32_t n);
    void PutU16BE(uint32_t n);
    void PutU32BE(uint32_t n);
    void PutBytes(const void* data, std::size_t n);

private:
    WriteOrder order_;
};
