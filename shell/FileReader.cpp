/*
 * Reads a file through a byte cursor over a heap block that ends with one extra 0xFF byte, so text
 * scans can stop without testing the length. The block holds the whole file, its first part, or a
 * window that RefillWindow slides forward; for a part or a window the file stays open and
 * windowStart_ tells where the block begins in it. After an open function has filled the block,
 * the line, token, number and binary readers all move the same cursor. Binary reads check the
 * loaded length instead of the end byte, because 0xFF is ordinary data to them.
 */
#include "shell/FileReader.h"

#include "platform/ZafFile.h"
#include "shell/Numeric.h"
#include "shell/ValueRestorer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <sys/types.h>

namespace {

constexpr uint8_t END_BYTE = 0xFF;

// Where the cursor rests while no buffer is held.
const uint8_t NO_DATA[1] = {END_BYTE};

// The UTF-8 byte-order mark that editors on Windows put before text.
constexpr uint8_t BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};
constexpr int64_t BYTE_ORDER_MARK_SIZE = sizeof BYTE_ORDER_MARK;

bool IsDelimiter(uint8_t c, const char* delimiters)
{
    if (!delimiters)
        return false;
    for (const char* d = delimiters; *d; ++d)
        if (static_cast<uint8_t>(*d) == c)
            return true;
    return false;
}

// Skips the blanks, commas and signs before a number; true when a '-' was
// among them.
bool SkipSigns(const uint8_t*& cursor)
{
    bool negative = false;
    // Any mix is accepted: ", -5" and "+-5" are both negative, and two minus signs do not cancel.
    while (IsBlank(*cursor) || *cursor == '+' || *cursor == ',' || *cursor == '-') {
        if (*cursor == '-')
            negative = true;
        ++cursor;
    }
    return negative;
}

constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
constexpr uint64_t BYTE_HIGH_BITS = 0x8080808080808080u;

// The high bit of each zero byte of word. Bits above the lowest one may be
// set by the borrow, the lowest is always right.
uint64_t ZeroBytes(uint64_t word)
{
    // Subtracting 1 from a zero byte borrows and sets its high bit, while ~word rules out bytes
    // whose high bit was already set. In 0x0100 the zero low byte is flagged rightly, but its
    // borrow also flags the 0x01 above it.
    return (word - EVERY_BYTE) & ~word & BYTE_HIGH_BITS;
}

// The first NUL, LF, CR or 0xFF from p on; end is the end byte's place. Lines
// are scanned eight bytes a word while a whole word lies before the end byte.
const uint8_t* FindLineBreak(const uint8_t* p, const uint8_t* end)
{
    // On a little-endian machine the first byte in memory is the lowest of the word, which is the
    // one ZeroBytes always gets right. Elsewhere the byte loop does all the work.
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // XOR with a repeated character turns that character into a zero byte, and ~word does
            // the same for 0xFF, so one zero test finds all four stops.
            const uint64_t stops = ZeroBytes(word) | ZeroBytes(word ^ (EVERY_BYTE * '\n')) |
                                   ZeroBytes(word ^ (EVERY_BYTE * '\r')) | ZeroBytes(~word);
            // The lowest flag is the top bit of the first stop's byte: an LF in byte 2 sets bit
            // 23, and 23 / 8 gives 2.
            if (stops)
                return p + std::countr_zero(stops) / 8;
            p += 8;
        }
    }
    while (*p != 0 && *p != '\n' && *p != '\r' && *p != END_BYTE)
        ++p;
    return p;
}

// Compared byte by byte, so the 0xFF end byte (which no marker holds) stops it.
bool MarkerAt(const uint8_t* p, const char* marker)
{
    for (; *marker; ++marker, ++p)
        if (*p != static_cast<uint8_t>(*marker))
            return false;
    return true;
}

}  // namespace

FileReader::FileReader() : cursor(NO_DATA) {}

FileReader::FileReader(FileType type) : Reader(type), cursor(NO_DATA) {}

FileReader::~FileReader()
{
    FreeBuffer();
}

bool FileReader::Load(const std::string&)
{
    return false;
}

// Never null: without a buffer it points at a lone end byte, so scans stop at once.
const uint8_t* FileReader::Start() const
{
    return buffer ? buffer.get() : NO_DATA;
}

// Loads the whole file when maxBytes is 0, else at most that many bytes. The previous buffer
// survives a file that cannot be opened, but any later failure leaves the reader without one.
bool FileReader::OpenBuffer(const std::string& path, int64_t maxBytes)
{
    AppendInfo("\r\nFile: " + path + "\r\n");
    FileHandle file(ZafOpenFile(path.c_str(), "rb"));
    if (!file)
        return Error("Error opening file " + path);

    FreeBuffer();
    off_t size = -1;
    if (fseeko(file.get(), 0, SEEK_END) == 0)
        size = ftello(file.get());
    if (size < 0 || fseeko(file.get(), 0, SEEK_SET) != 0)
        return Error("Error reading file " + path);
    fileSize = size;
    int64_t toLoad = fileSize;
    // Compared unsigned, so a negative maxBytes counts as huge and the whole file is loaded.
    if (maxBytes != 0 && static_cast<uint64_t>(maxBytes) < static_cast<uint64_t>(fileSize))
        toLoad = maxBytes;

    std::unique_ptr<uint8_t[]> block = AllocateLoad(toLoad);
    if (!block)
        return false;
    size_t got = std::fread(block.get(), 1, static_cast<size_t>(toLoad), file.get());
    if (got != static_cast<size_t>(toLoad))
        return Error("Error reading file " + path);
    // The block is taken over only after a full read, so a short read never leaves a partly filled
    // buffer behind.
    buffer = std::move(block);
    length = toLoad;
    cursor = buffer.get();
    // Part of the file is still on disk: the handle is needed for later reads and the path for
    // their error messages.
    if (length < fileSize) {
        file_ = std::move(file);
        path_ = path;
    }
    return true;
}

// Allocates one byte more than n for the end byte, so an empty file still gets a valid block. A
// size over the cap and an exhausted heap both end in the same message, the latter because
// std::nothrow gives null instead of throwing.
std::unique_ptr<uint8_t[]> FileReader::AllocateLoad(int64_t n)
{
    std::unique_ptr<uint8_t[]> block;
    if (n <= FILE_READER_MAX_LOAD)
        block.reset(new (std::nothrow) uint8_t[static_cast<size_t>(n) + 1]);
    if (!block) {
        Error("Not enough memory for buffer!");
        return nullptr;
    }
    block[n] = END_BYTE;
    return block;
}

// OpenWindow alone would accept a file of any size; this test makes both roads of
// OpenWindowOrWhole refuse the same files. Error runs only when the comparison fails.
bool FileReader::CheckLoadCap()
{
    return fileSize <= FILE_READER_MAX_LOAD || Error("Not enough memory for buffer!");
}

// Brings the rest of the file into memory and keeps the cursor on the same byte. When the block
// begins at the start of the file, the loaded part is copied and only the remainder is read; on
// failure the old block stays in use.
bool FileReader::LoadRest()
{
    if (!MoreInFile())
        return true;
    const int64_t offset = CursorIndex();
    if (windowStart_ != 0) {
        // What the window dropped must be read again.
        const int64_t fileOffset = Offset();
        if (!LoadWholeFile())
            return false;
        // With windowStart_ back at 0, an index into the buffer equals a file offset. The offset
        // had to be taken before LoadWholeFile, which moves the cursor to the start.
        cursor = buffer.get() + fileOffset;
        return true;
    }
    std::unique_ptr<uint8_t[]> block = AllocateLoad(fileSize);
    if (!block)
        return false;
    std::memcpy(block.get(), buffer.get(), static_cast<size_t>(length));
    if (!ReadAt(length, block.get() + length, fileSize - length))
        return false;
    buffer = std::move(block);
    length = fileSize;
    windowCapacity_ = fileSize;
    cursor = buffer.get() + offset;
    file_.reset();
    return true;
}

bool FileReader::OpenWindowOrWhole(const std::string& path, int64_t windowBytes)
{
    return windowBytes > 0 ? OpenWindow(path, windowBytes) && CheckLoadCap() : OpenBuffer(path, 0);
}

bool FileReader::OpenWindow(const std::string& path, int64_t windowBytes)
{
    if (!OpenBuffer(path, windowBytes))
        return false;
    // The capacity is what was really loaded: a 100-byte file opened with a window of 4096 gets
    // 100.
    windowCapacity_ = length;
    return true;
}

// Slides the window so that it begins keepBehind bytes before the cursor, then fills the freed
// room from the file. Pointers into the buffer taken earlier no longer mark the same bytes; the
// cursor itself is adjusted.
bool FileReader::RefillWindow(int64_t keepBehind)
{
    if (!MoreInFile())
        return true;
    // With a full window of 100 bytes, the cursor at 80 and keepBehind 10, from is 70 and kept is
    // 30: bytes 70 to 99 move to the front, the cursor goes to index 10, and up to 70 new bytes
    // follow.
    const int64_t behind = std::clamp<int64_t>(keepBehind, 0, CursorIndex());
    const int64_t from = CursorIndex() - behind;
    const int64_t kept = length - from;
    // A window that what is kept fills could not move on: the whole file then.
    if (kept >= windowCapacity_)
        return LoadRest();
    // The two ranges can overlap, which memcpy does not allow.
    std::memmove(buffer.get(), buffer.get() + from, static_cast<size_t>(kept));
    windowStart_ += from;
    cursor = buffer.get() + behind;
    // Must shrink before ReadAt is called: with the old length, ReadAt could take the wanted range
    // for loaded and copy stale bytes from the buffer. It also leaves a shorter but consistent
    // window if the read fails.
    length = kept;
    buffer[length] = END_BYTE;
    const int64_t n = std::min(windowCapacity_ - kept, fileSize - windowStart_ - kept);
    if (!ReadAt(windowStart_ + kept, buffer.get() + kept, n))
        return false;
    length = kept + n;
    buffer[length] = END_BYTE;
    return true;
}

// Unlike LoadRest, ends with the cursor at the start of the file. A buffer that already holds
// everything is reused; otherwise the old one is replaced only after the new read succeeds.
bool FileReader::LoadWholeFile()
{
    if (windowStart_ == 0 && !MoreInFile()) {
        cursor = Start();
        return true;
    }
    std::unique_ptr<uint8_t[]> block = AllocateLoad(fileSize);
    if (!block || !ReadAt(0, block.get(), fileSize))
        return false;
    buffer = std::move(block);
    length = fileSize;
    windowStart_ = 0;
    windowCapacity_ = fileSize;
    cursor = buffer.get();
    file_.reset();
    return true;
}

// Copies from the buffer when the whole range is loaded and reads from the open file otherwise,
// even for a range that is partly loaded. The cursor does not move.
bool FileReader::ReadAt(int64_t offset, void* destination, int64_t n)
{
    const int64_t at = offset - windowStart_;
    // Written as at <= length - n rather than as a sum, so a large n cannot overflow.
    if (offset >= windowStart_ && n >= 0 && at <= length - n) {
        std::memcpy(destination, buffer.get() + at, static_cast<size_t>(n));
        return true;
    }
    if (!file_ || fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(destination, 1, static_cast<size_t>(n), file_.get()) != static_cast<size_t>(n))
        return Error("Error reading file " + path_);
    return true;
}

// Replaces the current input with a private copy of n bytes, which then acts as a completely
// loaded file. The copy is made before the old buffer is released, so data may point into that
// buffer. Lack of memory throws std::bad_alloc here instead of going through Error.
void FileReader::CopyBuffer(const uint8_t* data, int64_t n)
{
    auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(n) + 1);
    std::memcpy(block.get(), data, static_cast<size_t>(n));
    block[n] = END_BYTE;
    file_.reset();
    buffer = std::move(block);
    windowStart_ = 0;
    windowCapacity_ = 0;
    length = n;
    fileSize = n;
    cursor = buffer.get();
}

void FileReader::SeekTextStart()
{
    cursor = Start();
    // The length is tested first, as memcmp must not read past a file shorter than the mark.
    if (length >= BYTE_ORDER_MARK_SIZE && std::memcmp(cursor, BYTE_ORDER_MARK, BYTE_ORDER_MARK_SIZE) == 0)
        cursor += BYTE_ORDER_MARK_SIZE;
}

void FileReader::FreeBuffer()
{
    file_.reset();
    buffer.reset();
    length = 0;
    windowStart_ = 0;
    windowCapacity_ = 0;
    // The cursor would otherwise point into the released block.
    cursor = NO_DATA;
}

// Returns the address of the terminating NUL, so subtracting destination gives the line's length.
// Null means the end of the data, or that no destination was given and the line was merely
// skipped. A line longer than size - 1 is cut in the copy but consumed whole.
char* FileReader::ReadLine(char* destination, int size)
{
    bool copy = destination && size > 0;
    if (copy)
        destination[0] = '\0';
    if (CursorIndex() >= length || *cursor == END_BYTE)
        return nullptr;

    const uint8_t* start = cursor;
    cursor = FindLineBreak(cursor, Start() + length);
    char* end = nullptr;
    if (copy) {
        int64_t n = cursor - start;
        if (n > size - 1)
            n = size - 1;
        std::memcpy(destination, start, static_cast<size_t>(n));
        destination[n] = '\0';
        end = destination + n;
    }

    // A 0xFF is not stepped over, whether it is the end byte or stands in the data, so the next
    // call returns null.
    uint8_t brk = *cursor;
    if (brk == 0) {
        ++cursor;
    } else if (brk == '\n') {
        // LF CR counts as one break, as CR LF does below. Looking one byte ahead is in bounds
        // because the end byte follows the data.
        ++cursor;
        if (*cursor == '\r')
            ++cursor;
    } else if (brk == '\r') {
        ++cursor;
        if (*cursor == '\n')
            ++cursor;
    }
    return end;
}

// Returns the end of the copied token, as ReadLine does for a line. The cursor stops on the
// delimiter: for "ab,cd" split at commas the first call gives "ab", and further calls give null
// until the caller steps over the comma.
char* FileReader::ReadToken(char* destination, int size, const char* delimiters)
{
    bool copy = destination && size > 0;
    if (copy)
        destination[0] = '\0';
    if (CursorIndex() >= length || *cursor == END_BYTE)
        return nullptr;

    SkipBlanks();
    const uint8_t* start = cursor;
    while (!IsBlank(*cursor) && *cursor != END_BYTE && !IsDelimiter(*cursor, delimiters))
        ++cursor;
    int64_t n = cursor - start;
    if (n == 0 || !copy)
        return nullptr;
    if (n > size - 1)
        n = size - 1;
    std::memcpy(destination, start, static_cast<size_t>(n));
    destination[n] = '\0';
    return destination + n;
}

// Returns n or 0, never a partial count. When the data runs out, the cursor is at its end and
// destination holds the bytes copied so far.
int64_t FileReader::ReadBytes(void* destination, int64_t n)
{
    if (!destination || n <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    for (int64_t i = 0; i < n; ++i) {
        if (CursorIndex() >= length)
            return 0;
        out[i] = *cursor++;
    }
    return n;
}

// Only loaded bytes count. Nothing here refills a window, so that must happen before a read that
// would cross its end.
bool FileReader::RoomFor(int64_t bytes)
{
    if (length - CursorIndex() >= bytes)
        return true;
    Error("Unexpected end of file!");
    return false;
}

bool FileReader::ReadU8(uint8_t& out)
{
    if (!RoomFor(1))
        return false;
    out = *cursor++;
    return true;
}

bool FileReader::ReadU16LE(uint16_t& out)
{
    if (!RoomFor(2))
        return false;
    // The bytes 34 12 give 0x1234.
    out = static_cast<uint16_t>(cursor[0] | (cursor[1] << 8));
    cursor += 2;
    return true;
}

bool FileReader::ReadU16BE(uint16_t& out)
{
    if (!RoomFor(2))
        return false;
    out = static_cast<uint16_t>((cursor[0] << 8) | cursor[1]);
    cursor += 2;
    return true;
}

bool FileReader::ReadInt32BE(int32_t& out)
{
    if (!RoomFor(4))
        return false;
    // Each byte is widened to unsigned first: as an int, a byte of 0x80 or more shifted by 24
    // would not fit.
    uint32_t bits = (uint32_t{cursor[0]} << 24) | (uint32_t{cursor[1]} << 16) | (uint32_t{cursor[2]} << 8) |
                    uint32_t{cursor[3]};
    out = static_cast<int32_t>(bits);
    cursor += 4;
    return true;
}

bool FileReader::Read32LE(uint32_t& out)
{
    if (!RoomFor(4))
        return false;
    out = uint32_t{cursor[0]} | (uint32_t{cursor[1]} << 8) | (uint32_t{cursor[2]} << 16) |
          (uint32_t{cursor[3]} << 24);
    cursor += 4;
    return true;
}

bool FileReader::Read32LE(int32_t& out)
{
    uint32_t bits = 0;
    if (!Read32LE(bits))
        return false;
    out = static_cast<int32_t>(bits);
    return true;
}

bool FileReader::Read32LE(float& out)
{
    uint32_t bits = 0;
    if (!Read32LE(bits))
        return false;
    // Copies the bit pattern, where a cast would convert the number: 0x3F800000 becomes 1.0.
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

bool FileReader::ReadFloatBE(float& out)
{
    int32_t value = 0;
    if (!ReadInt32BE(value))
        return false;
    uint32_t bits = static_cast<uint32_t>(value);
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

// Accepts 0, 1 or a true/false word in three spellings. What follows is not checked, so "10" gives
// true and leaves the cursor on the 0.
bool FileReader::ReadBool(uint8_t& out)
{
    while (IsBlank(*cursor) || *cursor == ',')
        ++cursor;
    if (*cursor == '0' || *cursor == '1') {
        out = *cursor == '1';
        ++cursor;
        return true;
    }
    for (const char* word : {"TRUE", "True", "true"})
        if (MarkerAt(cursor, word)) {
            out = 1;
            cursor += 4;
            return true;
        }
    for (const char* word : {"FALSE", "False", "false"})
        if (MarkerAt(cursor, word)) {
            out = 0;
            cursor += 5;
            return true;
        }
    return Error("Can not read boolean value!");
}

bool FileReader::ReadInt(int& out)
{
    const bool negative = SkipSigns(cursor);
    if (!IsDigit(*cursor))
        return Error("Can not read integer value!");
    // Unsigned arithmetic makes too many digits wrap instead of overflowing: 4294967297 gives 1.
    uint32_t value = 0;
    while (IsDigit(*cursor))
        value = value * 10u + static_cast<uint32_t>(*cursor++ - '0');
    if (negative)
        value = 0u - value;
    out = static_cast<int>(value);
    return true;
}

bool FileReader::ReadHex(int& out)
{
    while (IsBlank(*cursor) || *cursor == ',')
        ++cursor;
    if (*cursor != '0' && *cursor != '#')
        return Error("Can not read hexadecimal value!");
    if (*cursor == '0') {
        ++cursor;
        // A 0 without a prefix letter is the number 0, and the cursor stays just behind it.
        // "0x1F", "0#1F" and "#1F" all give 31.
        if (*cursor != 'x' && *cursor != 'X' && *cursor != '#') {
            out = 0;
            return true;
        }
    }
    ++cursor;  // the prefix's last byte
    uint32_t value = 0;
    // A prefix without digits gives 0; beyond eight significant digits the low 32 bits remain.
    for (int digit; (digit = HexDigit(*cursor)) >= 0; ++cursor)
        value = value * 16u + static_cast<uint32_t>(digit);
    out = static_cast<int>(value);
    return true;
}

// Collects the parts of the number and lets ComposeDecimal join them: "-12.50e3" is passed on as
// 12, 50 with 2 fraction digits, negative, exponent 3.
bool FileReader::ReadDouble(double& out)
{
    const bool negative = SkipSigns(cursor);
    if (!IsDigit(*cursor) && *cursor != '.')
        return Error("Can not read floating point value!");

    // A bad exponent is reported but never thrown: the number before it stands.
    ValueRestorer restore(throwOnError);
    throwOnError = 0;

    double intPart = 0.0;
    while (IsDigit(*cursor))
        intPart = intPart * 10.0 + (*cursor++ - '0');

    double fraction = 0.0;
    int fractionDigits = 0;
    bool exponentFollows = false;
    if (*cursor == '.') {
        ++cursor;
        while (IsDigit(*cursor)) {
            // Digits past the limit are neither added nor counted, so fraction and fractionDigits
            // stay in step, while the cursor still reaches the end of the number.
            if (fractionDigits < MAX_DECIMAL_DIGITS) {
                fraction = fraction * 10.0 + (*cursor - '0');
                ++fractionDigits;
            }
            ++cursor;
        }
    }
    if (*cursor == 'D' || *cursor == 'E' || *cursor == 'e')
        exponentFollows = true;

    int exponent = 0;
    if (exponentFollows) {
        const uint8_t* letter = cursor;
        ++cursor;
        if (!ReadInt(exponent)) {
            // Without an integer after it the letter is not part of the number. ReadInt may have
            // passed blanks and signs by then, so the cursor goes back to the saved place.
            exponent = 0;
            cursor = letter;
        }
    }

    out = ComposeDecimal(intPart, fraction, fractionDigits, negative, exponent);
    return true;
}

// An infinite or NaN result returns false without a message of its own. In every failure out keeps
// its old value.
bool FileReader::ReadFiniteDouble(double& out)
{
    double value = 0.0;
    if (!ReadDouble(value) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Reads a decimal count, one separator byte of any value, and then that many bytes. At least one
// more byte must follow the string, or the read fails.
bool FileReader::ReadAcisString(char* destination, int size)
{
    int count = 0;
    if (!ReadInt(count))
        return Error("Can not read ACIS string value!");
    // In 64 bits: the separator and the count's bytes must lie inside the data.
    if (count < 0 || CursorIndex() + int64_t{count} + 1 >= length)
        return Error("Can not read ACIS string value!");
    ++cursor;  // the separator
    // The copy may end early, at a NUL or a full destination, but the cursor below still moves by
    // the whole count.
    if (destination && size > 0) {
        int n = count < size - 1 ? count : size - 1;
        int i = 0;
        for (; i < n && cursor[i] != 0; ++i)
            destination[i] = static_cast<char>(cursor[i]);
        destination[i] = '\0';
    }
    cursor += count;
    return true;
}

int FileReader::SkipBlanks()
{
    while (IsBlank(*cursor))
        ++cursor;
    // The signed cast turns the end byte 0xFF into -1.
    return static_cast<int8_t>(*cursor);
}

// Moves the cursor even when the marker is missing: it then rests on the end byte, or on the first
// 0xFF in the data.
bool FileReader::SkipPast(const char* marker)
{
    size_t n = std::strlen(marker);
    while (*cursor != END_BYTE) {
        if (MarkerAt(cursor, marker)) {
            cursor += n;
            return true;
        }
        ++cursor;
    }
    return false;
}

// A file without the header is fine and gives true; false means a header that begins but has no
// end mark.
bool FileReader::SkipEntrustHeader()
{
    SkipBlanks();
    if (!MarkerAt(cursor, "[ENTRUST"))
        return true;
    return SkipPast("[ENTRUST HEADER END]");
}

bool FileReader::SkipEntrustTrailer()
{
    if (!MarkerAt(cursor, "[ENTRUST"))
        return Error("Can not read Entrust Digital signature!");
    // The result is ignored: when the end mark is missing, the cursor has run to the end and the
    // trailer is still accepted.
    SkipPast("[ENTRUST ARCHIVE END]");
    return true;
}

void FileReader::ReportReadProgress()
{
    ReportReadProgress(Offset());
}

int FileReader::PercentAt(int64_t offset) const
{
    // Worked in double, where offset times 100 cannot overflow. The caller has already ruled out a
    // size of 0.
    return SaturateToInt(static_cast<double>(offset) * 100.0 / static_cast<double>(fileSize));
}

void FileReader::ReportReadProgress(int64_t offset)
{
    if (fileSize <= 0)
        return;
    // Readers call this once a line or so: below the offset where the percent
    // next grows a compare does, and the division runs as before beyond it.
    if (offset < nextReportOffset_ && lastPercent == reportPercentKey_ && fileSize == reportSizeKey_)
        return;
    int percent = PercentAt(offset);
    if (percent > lastPercent) {
        ReportPercent(percent, false);
        lastPercent = percent;
    }
    // The percent never falls as the offset grows: gallop from here to an
    // offset past lastPercent, then halve back to the first one.
    int64_t below = offset;  // PercentAt(below) <= lastPercent
    int64_t above = INT64_MAX;
    // The step doubles, so from offset 120 the probes are 121, 123, 127 and 135. If no probe
    // raises the percent, above stays at INT64_MAX.
    for (int64_t step = 1; below <= INT64_MAX - step; step *= 2) {
        if (PercentAt(below + step) > lastPercent) {
            above = below + step;
            break;
        }
        below += step;
        if (step > INT64_MAX / 2)
            break;
    }
    // The gap in unsigned arithmetic: a negative offset's search spans more than int64_t holds.
    const auto gap = [&] { return static_cast<uint64_t>(above) - static_cast<uint64_t>(below); };
    // Halves the gap while below still gives at most lastPercent, until the two are neighbours and
    // above is the first offset worth a report.
    while (gap() > 1) {
        const int64_t middle = below + static_cast<int64_t>(gap() / 2);
        if (PercentAt(middle) > lastPercent)
            above = middle;
        else
            below = middle;
    }
    nextReportOffset_ = above;
    // The stored offset holds only for this percent and file size; a change to either makes the
    // next call search again.
    reportPercentKey_ = lastPercent;
    reportSizeKey_ = fileSize;
}

// Does not move the cursor. At least one byte must follow the literal, so data that ends exactly
// with it gives false.
bool FileReader::StartsWith(const char* literal) const
{
    int64_t n = static_cast<int64_t>(std::strlen(literal));
    if (CursorIndex() + n >= length)
        return false;
    return std::memcmp(cursor, literal, static_cast<size_t>(n)) == 0;
}

std::string FileReader::CursorExcerpt(int64_t before, int64_t after) const
{
    // Neither before nor after may be negative, since std::clamp needs ordered bounds. In "abc",
    // LF, "def" with the cursor on the LF and 2 for both, the result is "bc<Error>.d".
    const int64_t shownBefore = std::clamp<int64_t>(CursorIndex(), 0, before);
    const int64_t shownAfter = std::clamp<int64_t>(Remaining(), 0, after);
    std::string excerpt;
    const auto add = [&excerpt](const uint8_t* from, int64_t n) {
        for (int64_t i = 0; i < n; ++i)
            excerpt += from[i] >= 32 && from[i] <= 126 ? static_cast<char>(from[i]) : '.';
    };
    add(cursor - shownBefore, shownBefore);
    excerpt += "<Error>";
    add(cursor, shownAfter);
    return excerpt;
}

std::string DirectoryOf(const std::string& path)
{
    // The separator is kept so that a file name can be appended directly: "C:\a\b.obj" gives
    // "C:\a\", and "C:b.obj" gives "C:".
    const size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// Loads at most 16 bytes, so a file that opens but cannot be read also gives false; an empty file
// gives true.
bool CanOpenFile(const std::string& path)
{
    FileReader probe;
    probe.quiet = 1;
    return probe.OpenBuffer(path, 16);
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    std::error_code failed;
    // Compares the files rather than the spelling of the paths, so a link and its target are the
    // same. The error_code form does not throw for a missing file, which gives false.
    return std::filesystem::equivalent(a, b, failed) && !failed;
}
