/*
 * Writes text and binary output through one memory buffer, with failures reported once and then
 * thrown as OutputFailure. A file is opened first, filled by the put and print methods, and closed
 * last, which flushes the buffer and commits the file. Small writes reserve room in the buffer and
 * commit what they used, which also advances the logical position. Text that may hold line feeds
 * passes through a conversion to CR LF, while numbers known to hold none go straight into the
 * buffer.
 */
#include "shell/OutputFile.h"

#include "shell/ErrorReport.h"
#include "shell/NumberText.h"
#include "shell/Numeric.h"

#include <cstdarg>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <locale.h>
#include <sys/types.h>
#include <vector>

namespace {

// Numbers in output files never follow the user's locale: "1.5", not "1,5".
class CLocaleScope {
public:
    CLocaleScope()
    {
        // Created on first use and shared by later scopes. uselocale switches the calling thread
        // alone, so other threads keep their locale.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (cLocale)
            previous_ = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        if (previous_)
            uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_ = static_cast<locale_t>(0);
};

// The formatted text, or false when the C library reports an error.
bool FormatText(std::vector<char>& out, const char* format, va_list args)
{
    CLocaleScope scope;
    va_list copy;
    // The first vsnprintf consumes the copy, leaving args intact for a second pass over a longer
    // text.
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return false;
    // n excludes the terminating NUL, so 255 chars still fit the small buffer and 256 do not.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, small + n);
        return true;
    }
    // The extra char is for the NUL vsnprintf writes; the resize after it drops that char again.
    out.resize(static_cast<size_t>(n) + 1);
    if (std::vsnprintf(out.data(), out.size(), format, args) != n)
        return false;
    out.resize(static_cast<size_t>(n));
    return true;
}

}  // namespace

std::string FormatInCLocale(const char* format, ...)
{
    std::vector<char> text;
    va_list args;
    va_start(args, format);
    const bool ok = FormatText(text, format, args);
    va_end(args);
    return ok ? std::string(text.begin(), text.end()) : std::string();
}

int OutputFile::Close()
{
    // The user has already seen this failure, so the file is abandoned without a second message or
    // exception.
    if (failureShown_) {
        Abandon();
        return EOF;
    }
    if (file_)
        Flush();
    if (file_.Commit())
        return 0;
    // Throws, so EOF is returned only for a failure shown earlier.
    WriteFailed();
}

void OutputFile::Flush()
{
    const std::size_t n = buffered_;
    // Emptied first: a failed block is not written again by the abandon.
    buffered_ = 0;
    if (n > 0 && std::fwrite(buffer_.get(), 1, n, RequireFile()) != n)
        WriteFailed();
}

void OutputFile::Abandon()
{
    // Calls fwrite directly because Flush would throw on failure. Unless the file is written in
    // place, the buffered tail is simply dropped.
    if (file_.WritesInPlace() && buffered_ > 0)
        (void)!std::fwrite(buffer_.get(), 1, buffered_, file_.Get());
    buffered_ = 0;
    file_.Abandon();
}

int64_t OutputFile::Tell() const
{
    if (!file_)
        return -1;
    // Counts buffered bytes as well, so offsets are right without a flush.
    return position_;
}

void OutputFile::OpenAs(const std::string& path, WriteOrder order)
{
    // A file still open was left unfinished: the open abandons it.
    Abandon();
    failureShown_ = false;
    // Set before the open, since WriteFailed names this path when the open reports CannotSeek.
    path_ = path;
    position_ = 0;
    if (!buffer_)
        buffer_ = std::make_unique<char[]>(BUFFER_SIZE);
    switch (file_.Open(path, order)) {
    case ReplacingOpen::Opened:
        return;
    case ReplacingOpen::CannotSeek:
        WriteFailed();
    case ReplacingOpen::Failed:
        break;
    }
    ShowError("Can't open " + path + "!");
    throw OutputFailure();
}

void OutputFile::WriteFailed()
{
    // Set before the throw so that a later Close takes its quiet way out.
    failureShown_ = true;
    ShowError("Can't write to " + path_ + "!");
    throw OutputFailure();
}

FILE* OutputFile::RequireFile()
{
    if (!file_)
        WriteFailed();
    return file_.Get();
}

void OutputFile::WriteRaw(const void* data, std::size_t n)
{
    // A block of the buffer's size or more goes out as it is.
    if (n >= BUFFER_SIZE) {
        FILE* file = RequireFile();
        // Older buffered bytes must reach the file ahead of this block.
        Flush();
        if (std::fwrite(data, 1, n, file) != n)
            WriteFailed();
        position_ += static_cast<int64_t>(n);
        return;
    }
    char* out = Reserve(n);
    // An empty write may come with a null pointer, which memcpy must not be given.
    if (n > 0)
        std::memcpy(out, data, n);
    Commit(out + n);
}

void TextOutputFile::Open(const std::string& path)
{
    // Binary underneath: the line ends are written here, so offsets count them.
    OpenAs(path, WriteOrder::Sequential);
}

// n must not exceed BUFFER_SIZE, as a flush can free no more than that. The pointer holds until
// the next Reserve or Flush; the caller writes at most n chars and hands the end to Commit.
char* OutputFile::Reserve(std::size_t n)
{
    RequireFile();
    if (BUFFER_SIZE - buffered_ < n)
        Flush();
    return buffer_.get() + buffered_;
}

void OutputFile::Commit(const char* end)
{
    // Measured from the same start Reserve returned, so room reserved but not used costs nothing.
    const std::size_t n = static_cast<std::size_t>(end - (buffer_.get() + buffered_));
    buffered_ += n;
    position_ += static_cast<int64_t>(n);
}

void TextOutputFile::WriteText(const char* text, std::size_t n)
{
    // Makes even an empty text fail when no file is open, since the loop below would not run.
    RequireFile();
    const char* const textEnd = text + n;
    while (text < textEnd) {
        // At least a char and a CR LF's room, so every pass moves on.
        char* out = Reserve(3);
        char* const outEnd = buffer_.get() + BUFFER_SIZE;
        while (text < textEnd && outEnd - out >= 2) {
            // One char is held back so that a line feed found in the chunk still has two places
            // for CR LF. With 2 left, one char is examined, and a line feed there fills both.
            const std::size_t room = static_cast<std::size_t>(outEnd - out) - 1;
            const std::size_t take = std::min(room, static_cast<std::size_t>(textEnd - text));
            const char* lineFeed = static_cast<const char*>(std::memchr(text, '\n', take));
            const std::size_t plain = lineFeed ? static_cast<std::size_t>(lineFeed - text) : take;
            std::memcpy(out, text, plain);
            out += plain;
            text += plain;
            if (lineFeed) {
                *out++ = '\r';
                *out++ = '\n';
                ++text;
            }
        }
        Commit(out);
    }
}

void TextOutputFile::Print(const char* format, ...)
{
    RequireFile();
    std::vector<char> text;
    va_list args;
    va_start(args, format);
    bool ok = FormatText(text, format, args);
    va_end(args);
    // Checked after va_end, because WriteFailed leaves by an exception.
    if (!ok)
        WriteFailed();
    WriteText(text.data(), text.size());
}

template <class Number>
void TextOutputFile::PrintNumber(const char* format, Number x)
{
    NumberFormat number;
    if (!number.Parse(format, std::is_same_v<Number, int> ? NumberFormat::Argument::Int
                                                           : NumberFormat::Argument::Double)) {
        Print(format, x);
        return;
    }
    // The format's own text may hold line feeds, so it goes through the conversion.
    char small[512];
    std::vector<char> large;
    char* text = small;
    // The fixed part of MaxLength is 424, so up to 88 chars of literal text fit the stack buffer.
    if (number.MaxLength() > sizeof small) {
        large.resize(number.MaxLength());
        text = large.data();
    }
    WriteText(text, static_cast<std::size_t>(number.Write(text, x) - text));
}

void TextOutputFile::PutChar(char ch)
{
    WriteText(&ch, 1);
}

void TextOutputFile::PutString(std::string_view text)
{
    WriteText(text.data(), text.size());
}

void TextOutputFile::PutInt(int n)
{
    // Digits and a sign hold no line feed, so the number is written in place without WriteText.
    Commit(WriteDecimal(Reserve(NUMBER_TEXT_ROOM), n));
}

void TextOutputFile::PutInt64(int64_t n)
{
    Commit(WriteDecimal(Reserve(NUMBER_TEXT_ROOM), n));
}

void TextOutputFile::PrintInt(const char* format, int n)
{
    PrintNumber(format, n);
}

void TextOutputFile::PutDouble(double x)
{
    Commit(WriteGeneral(Reserve(NUMBER_TEXT_ROOM), x));
}

void TextOutputFile::PrintInt2(const char* format, int a, int b)
{
    Print(format, a, b);
}

void TextOutputFile::PrintDouble(const char* format, double x)
{
    PrintNumber(format, x);
}

void TextOutputFile::PutIntPair(const IntPoint& p)
{
    // Room for both numbers is reserved at once: a second Reserve could flush and leave out
    // pointing at the wrong place.
    char* out = WriteDecimal(Reserve(2 * NUMBER_TEXT_ROOM), p.x);
    *out++ = ' ';
    Commit(WriteDecimal(out, p.y));
}

void TextOutputFile::PutFloatPair(const Vec2f& v)
{
    char* out = WriteGeneral(Reserve(2 * NUMBER_TEXT_ROOM), static_cast<double>(v.u));
    *out++ = ' ';
    Commit(WriteGeneral(out, static_cast<double>(v.v)));
}

void TextOutputFile::PutFloat3(const Vec3f& v)
{
    char* out = WriteGeneral(Reserve(3 * NUMBER_TEXT_ROOM), static_cast<double>(v.x));
    *out++ = ' ';
    out = WriteGeneral(out, static_cast<double>(v.y));
    *out++ = ' ';
    Commit(WriteGeneral(out, static_cast<double>(v.z)));
}

void TextOutputFile::PutDouble3(const Vec3d& v)
{
    char* out = WriteGeneral(Reserve(3 * NUMBER_TEXT_ROOM), v.x);
    *out++ = ' ';
    out = WriteGeneral(out, v.y);
    *out++ = ' ';
    Commit(WriteGeneral(out, v.z));
}

// Cuts to three decimals instead of rounding: 1.9996 gives whole 1 and thousandths 999, so
// "1.999".
void TextOutputFile::PutFixed3(double x)
{
    // Saturated, so NaN, infinities and huge values still give a bounded text.
    int64_t whole = SaturateToInt64(x);
    int64_t thousandths = SaturateToInt64((x - static_cast<double>(whole)) * 1000.0);
    // Past 999 the whole part was saturated: 1e30 leaves a huge remainder, and the text becomes
    // "9223372036854775807.000".
    if (thousandths > 999 || thousandths < -999)
        thousandths = 0;
    // Negated as unsigned because the magnitude of INT64_MIN does not fit int64_t.
    uint64_t wholeMagnitude = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    uint64_t fractionMagnitude = static_cast<uint64_t>(thousandths < 0 ? -thousandths : thousandths);
    char* out = Reserve(NUMBER_TEXT_ROOM);
    // The sign comes from x, since the whole part of -0.5 is 0 and would lose it.
    if (x < 0)
        *out++ = '-';
    out = std::to_chars(out, out + 20, wholeMagnitude).ptr;
    *out++ = '.';
    for (uint64_t unit : {100, 10, 1})
        *out++ = static_cast<char>('0' + fractionMagnitude / unit % 10);
    Commit(out);
}

void BinaryOutputFile::Open(const std::string& path)
{
    OpenAs(path, order_);
}

void BinaryOutputFile::Seek(int64_t offset)
{
    if (!file_)
        return;
    // What is buffered belongs before the patch point.
    Flush();
    if (offset < 0 || fseeko(file_.Get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        WriteFailed();
    // Tell now counts from the patch point. The former end is not remembered, so a caller that
    // wants to append again must seek back to it.
    position_ = offset;
}

void BinaryOutputFile::PutU8(uint32_t n)
{
    uint8_t byte = static_cast<uint8_t>(n);
    WriteRaw(&byte, 1);
}

void BinaryOutputFile::PutU16LE(uint32_t n)
{
    // Shifts pick the bytes, so the order does not depend on the host: 0x1234 is written as 34 12.
    uint8_t bytes[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    WriteRaw(bytes, 2);
}

void BinaryOutputFile::PutU32LE(uint32_t n)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                        static_cast<uint8_t>(n >> 24)};
    WriteRaw(bytes, 4);
}

void BinaryOutputFile::PutU16BE(uint32_t n)
{
    // The high byte goes first and PutU8 keeps the low eight bits of each value, so 0x1234 is
    // written as 12 34.
    PutU8(n >> 8);
    PutU8(n);
}

void BinaryOutputFile::PutU32BE(uint32_t n)
{
    PutU8(n >> 24);
    PutU8(n >> 16);
    PutU8(n >> 8);
    PutU8(n);
}

void BinaryOutputFile::PutBytes(const void* data, std::size_t n)
{
    RequireFile();
    WriteRaw(data, n);
}
