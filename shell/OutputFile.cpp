#include "shell/OutputFile.h"

#include "shell/ErrorReport.h"
#include "shell/Numeric.h"

#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <locale.h>
#include <sys/types.h>
#include <vector>

namespace {

// Numbers in output files never follow the user's locale: "1.5", not "1,5".
class CLocaleScope {
public:
    CLocaleScope()
    {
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
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return false;
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, small + n);
        return true;
    }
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
    if (failureShown_) {
        file_.Abandon();
        return EOF;
    }
    if (file_.Commit())
        return 0;
    WriteFailed();
}

int64_t OutputFile::Tell() const
{
    if (!file_)
        return -1;
    return position_;
}

void OutputFile::OpenAs(const std::string& path, WriteOrder order)
{
    // A file still open was left unfinished: the open abandons it.
    failureShown_ = false;
    path_ = path;
    position_ = 0;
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
    FILE* file = RequireFile();
    if (n > 0 && std::fwrite(data, 1, n, file) != n)
        WriteFailed();
    position_ += static_cast<int64_t>(n);
}

void TextOutputFile::Open(const std::string& path)
{
    // Binary underneath: the line ends are written here, so offsets count them.
    OpenAs(path, WriteOrder::Sequential);
}

void TextOutputFile::WriteText(const char* text, std::size_t n)
{
    RequireFile();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != '\n')
            continue;
        WriteRaw(text + start, i - start);
        WriteRaw("\r\n", 2);
        start = i + 1;
    }
    WriteRaw(text + start, n - start);
}

void TextOutputFile::Print(const char* format, ...)
{
    RequireFile();
    std::vector<char> text;
    va_list args;
    va_start(args, format);
    bool ok = FormatText(text, format, args);
    va_end(args);
    if (!ok)
        WriteFailed();
    WriteText(text.data(), text.size());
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
    Print("%d", n);
}

void TextOutputFile::PutInt64(int64_t n)
{
    Print("%" PRId64, n);
}

void TextOutputFile::PrintInt(const char* format, int n)
{
    Print(format, n);
}

void TextOutputFile::PutDouble(double x)
{
    Print("%lg", x);
}

void TextOutputFile::PrintInt2(const char* format, int a, int b)
{
    Print(format, a, b);
}

void TextOutputFile::PrintDouble(const char* format, double x)
{
    Print(format, x);
}

void TextOutputFile::PutIntPair(const IntPoint& p)
{
    Print("%d %d", p.x, p.y);
}

void TextOutputFile::PutFloatPair(const Vec2f& v)
{
    Print("%g %g", static_cast<double>(v.u), static_cast<double>(v.v));
}

void TextOutputFile::PutFloat3(const Vec3f& v)
{
    Print("%g %g %g", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
}

void TextOutputFile::PutDouble3(const Vec3d& v)
{
    Print("%lg %lg %lg", v.x, v.y, v.z);
}

void TextOutputFile::PutFixed3(double x)
{
    // Saturated, so NaN, infinities and huge values still give a bounded text.
    int64_t whole = SaturateToInt64(x);
    int64_t thousandths = SaturateToInt64((x - static_cast<double>(whole)) * 1000.0);
    if (thousandths > 999 || thousandths < -999)
        thousandths = 0;
    uint64_t wholeMagnitude = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    uint64_t fractionMagnitude = static_cast<uint64_t>(thousandths < 0 ? -thousandths : thousandths);
    Print("%s%" PRIu64 ".%03" PRIu64, x < 0 ? "-" : "", wholeMagnitude, fractionMagnitude);
}

void BinaryOutputFile::Open(const std::string& path)
{
    OpenAs(path, order_);
}

void BinaryOutputFile::Seek(int64_t offset)
{
    if (!file_)
        return;
    if (offset < 0 || fseeko(file_.Get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        WriteFailed();
    position_ = offset;
}

void BinaryOutputFile::PutU8(uint32_t n)
{
    uint8_t byte = static_cast<uint8_t>(n);
    WriteRaw(&byte, 1);
}

void BinaryOutputFile::PutU16LE(uint32_t n)
{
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
