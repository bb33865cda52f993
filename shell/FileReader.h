#pragma once

#include "platform/FileHandle.h"
#include "shell/Reader.h"

#include <cstdint>
#include <memory>
#include <string>

// Files above this size are not loaded: the buffer holds them plus one byte.
constexpr int64_t FILE_READER_MAX_LOAD = 2147483646;

// A reader with its whole input in memory, followed by one 0xFF end byte, and
// the scanners the readers share. Text scanners stop at any 0xFF, the end byte
// or one inside the data; binary reads test the length only. Blanks are NUL,
// TAB, LF, CR and space. Failures go through Error, so a scanner returns false
// or throws as the reader is set.
class FileReader : public Reader {
public:
    FileReader();
    explicit FileReader(FileType type);
    ~FileReader() override;

    bool Load(const std::string& path) override;

    // Loads the file, all of it when maxBytes is 0, else at most maxBytes
    // bytes; fileSize is the whole size either way. Only regular files open.
    // A file loaded in part stays open for ReadAt and LoadRest, so they read
    // the file that was opened even when its path is replaced.
    bool OpenBuffer(const std::string& path, int64_t maxBytes);
    // False, with the text a whole load shows, for a file too large for it.
    bool CheckLoadCap();
    // Loads the rest of a file loaded in part (not a window moved on), the
    // cursor kept at its offset.
    // Failures show what OpenBuffer shows and return false.
    bool LoadRest();
    // n bytes of the file from offset: from the loaded bytes where they hold
    // them, else from the file a partial load keeps open. A failed read shows
    // "Error reading file PATH".
    bool ReadAt(int64_t offset, void* destination, int64_t n);
    // Loads a window of the file: its first windowBytes bytes, or all of it
    // when it is smaller, so a small file reads as a whole load reads it.
    // The file stays open for RefillWindow and LoadWholeFile, which read the
    // file that was opened even when its path is replaced. Offset() and the
    // progress count file offsets; length and Remaining() what the window holds.
    bool OpenWindow(const std::string& path, int64_t windowBytes);
    // A window of windowBytes above 0, refused past the load cap as a whole
    // load is; else the whole file.
    bool OpenWindowOrWhole(const std::string& path, int64_t windowBytes);
    // Moves the unread bytes, and up to keepBehind bytes before the cursor,
    // to the front of the window and fills the rest from the file; the cursor
    // stays on its byte. A failed read shows what a whole load shows and
    // returns false.
    bool RefillWindow(int64_t keepBehind = 0);
    // The file goes on past what is loaded.
    bool MoreInFile() const { return buffer && windowStart_ + length < fileSize; }
    // The cursor is on the window's end byte and the file goes on: a scan
    // stopped there where the whole file would have let it go on.
    bool WindowRanOut() const { return CursorIndex() == length && MoreInFile(); }
    // The whole file, read from the handle OpenWindow opened, in place of the
    // window; the cursor on its first byte. Failures as for OpenBuffer.
    bool LoadWholeFile();
    // Holds a copy of n bytes as the whole loaded data, the end byte after
    // them and the cursor on the first. Throws std::bad_alloc.
    void CopyBuffer(const uint8_t* data, int64_t n);
    // The cursor to the first byte of text: the start of the data, past a
    // UTF-8 byte-order mark (EF BB BF) that editors put before text. The data
    // keep the mark, so binary formats read their bytes as they are.
    void SeekTextStart();
    void FreeBuffer();

    // The bytes up to the next NUL, LF, CR or 0xFF (at most size - 1 of them
    // copied), then the break: CR LF and LF CR count as one. Returns the NUL
    // that ends the copy; null at the end of the data, and always null with
    // no destination or a size of 0 or less (the line is still consumed).
    char* ReadLine(char* destination, int size);
    // Skips blanks and takes the bytes up to the next blank, 0xFF or
    // delimiter (which stays). An empty token gives null; a long one is cut in
    // the copy but consumed whole. Null as for ReadLine otherwise.
    char* ReadToken(char* destination, int size, const char* delimiters);
    // n raw bytes; 0 when the data end first (the cursor is then at the end).
    int64_t ReadBytes(void* destination, int64_t n);

    // Binary numbers, little-endian unless named BE. Too few bytes left:
    // "Unexpected end of file!", false, the cursor unmoved.
    bool ReadU8(uint8_t& out);
    bool ReadU16LE(uint16_t& out);
    bool ReadU16BE(uint16_t& out);
    bool ReadInt32BE(int32_t& out);
    // 32 bits as stored: an integer or the bits of an IEEE single.
    bool Read32LE(uint32_t& out);
    bool Read32LE(int32_t& out);
    bool Read32LE(float& out);
    bool ReadFloatBE(float& out);

    // Text numbers. Each skips its leading separators first; on failure the
    // cursor stands on the byte that stopped it.
    bool ReadBool(uint8_t& out);
    // Decimal, 32-bit arithmetic that wraps.
    bool ReadInt(int& out);
    // "#1f", "0x1f", "0#1f"; a lone "0" reads 0.
    bool ReadHex(int& out);
    // Decimal with an optional fraction (38 digits count) and an exponent
    // (E, e or D), clamped to 10^-38..10^38.
    bool ReadDouble(double& out);
    // The same, for values that must be finite (colours, shininess): some 310
    // digits overflow the double, and such a value leaves out as it was, as a
    // failed read does; false then.
    bool ReadFiniteDouble(double& out);
    // A count, one separator byte and that many bytes, copied up to size - 1.
    bool ReadAcisString(char* destination, int size);

    // Skips blanks; the byte at the cursor, sign-extended (0xFF gives -1).
    int SkipBlanks();
    // Skips an Entrust signed-archive header when one begins here (after
    // blanks); false only when one begins and its end marker is missing.
    bool SkipEntrustHeader();
    // The trailer must begin at the cursor; it is skipped to its end marker.
    bool SkipEntrustTrailer();
    // Reports the percentage read (at the cursor, or at a file offset)
    // whenever it has grown.
    void ReportReadProgress();
    void ReportReadProgress(int64_t offset);
    // The literal follows at the cursor, with at least one more loaded byte after it.
    bool StartsWith(const char* literal) const;
    // Up to `before` bytes before the cursor, "<Error>", up to `after` bytes
    // from it, bytes outside 32..126 as '.': where a message points.
    std::string CursorExcerpt(int64_t before, int64_t after) const;

    // The file offset of the cursor.
    int64_t Offset() const { return windowStart_ + CursorIndex(); }
    // The bytes loaded after the cursor.
    int64_t Remaining() const { return length - CursorIndex(); }

    int lastPercent = 0;
    std::unique_ptr<uint8_t[]> buffer;  // length bytes and the 0xFF end byte
    int64_t length = 0;                 // bytes loaded
    int64_t fileSize = 0;               // size of the whole file
    const uint8_t* cursor;              // inside buffer, at most at the end byte

private:
    // A buffer of n bytes and the end byte; null, with the text shown, when
    // it is too large or cannot be had.
    std::unique_ptr<uint8_t[]> AllocateLoad(int64_t n);
    // The buffer, or a lone end byte while none is held, so scanners never
    // dereference null.
    const uint8_t* Start() const;
    // The cursor's place in the buffer: its offset less the window's start.
    int64_t CursorIndex() const { return cursor - Start(); }
    bool RoomFor(int64_t bytes);
    // Advances to the marker and over it (true), or stops on a 0xFF byte.
    bool SkipPast(const char* marker);

    int PercentAt(int64_t offset) const;

    FileHandle file_;  // open while the buffer holds part of the file
    int64_t windowStart_ = 0;     // file offset of the buffer's first byte
    int64_t windowCapacity_ = 0;  // bytes the window's buffer can hold
    std::string path_;
    // Offsets below this report nothing while lastPercent and fileSize are
    // the ones it was found for.
    int64_t nextReportOffset_ = INT64_MIN;
    int reportPercentKey_ = 0;
    int64_t reportSizeKey_ = -1;
};

// The path up to and including its last '/', '\' or ':' (a model's folder,
// also for names written on Windows); empty when it has none.
std::string DirectoryOf(const std::string& path);
// The file opens as a reader opens it; nothing is reported.
bool CanOpenFile(const std::string& path);
// Both paths reach one existing file (through links and folder names too).
bool IsSameFile(const std::string& a, const std::string& b);
