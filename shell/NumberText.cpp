#include "shell/NumberText.h"

#include <charconv>
#include <cstring>

namespace {

constexpr int DEFAULT_PRECISION = 6;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits from p on as a number up to limit; false past it.
bool ReadCount(const char*& p, int limit, int& value)
{
    value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        if (value > limit)
            return false;
    }
    return true;
}

char* CopyText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

char* WriteGeneral(char* out, double x, int precision)
{
    return std::to_chars(out, out + NUMBER_TEXT_ROOM, x, std::chars_format::general, precision).ptr;
}

char* WriteFixed(char* out, double x, int precision)
{
    return std::to_chars(out, out + NUMBER_TEXT_ROOM, x, std::chars_format::fixed, precision).ptr;
}

char* WriteDecimal(char* out, int64_t n)
{
    return std::to_chars(out, out + 20, n).ptr;
}

bool NumberFormat::Parse(const char* format, Argument argument)
{
    const char* percent = std::strchr(format, '%');
    if (!percent)
        return false;
    before_ = std::string_view(format, static_cast<std::size_t>(percent - format));
    const char* p = percent + 1;
    zeroPad_ = false;
    while (*p == '0') {
        zeroPad_ = true;
        ++p;
    }
    if (!ReadCount(p, NUMBER_TEXT_MAX_WIDTH, width_))
        return false;
    precision_ = -1;
    if (*p == '.') {
        ++p;
        if (!ReadCount(p, NUMBER_TEXT_MAX_PRECISION, precision_))
            return false;
    }
    if (argument == Argument::Double && *p == 'l')
        ++p;
    conversion_ = *p;
    if (argument == Argument::Int) {
        if (precision_ >= 0 || (conversion_ != 'd' && conversion_ != 'i' && conversion_ != 'x' && conversion_ != 'X'))
            return false;
    } else if (zeroPad_ || (conversion_ != 'f' && conversion_ != 'g')) {
        return false;
    }
    after_ = std::string_view(p + 1);
    return after_.find('%') == std::string_view::npos;
}

char* NumberFormat::Pad(char* out, char* numberStart, char* numberEnd) const
{
    out = CopyText(out, before_);
    const int length = static_cast<int>(numberEnd - numberStart);
    if (length < width_) {
        const std::size_t fill = static_cast<std::size_t>(width_ - length);
        if (zeroPad_) {
            // printf's zeros go between the sign and the digits.
            if (*numberStart == '-')
                *out++ = *numberStart++;
            std::memset(out, '0', fill);
        } else {
            std::memset(out, ' ', fill);
        }
        out += fill;
    }
    out = CopyText(out, std::string_view(numberStart, static_cast<std::size_t>(numberEnd - numberStart)));
    return CopyText(out, after_);
}

char* NumberFormat::Write(char* out, int n) const
{
    char number[NUMBER_TEXT_ROOM];
    char* end;
    if (conversion_ == 'x' || conversion_ == 'X') {
        end = std::to_chars(number, number + sizeof number, static_cast<unsigned>(n), 16).ptr;
        if (conversion_ == 'X')
            for (char* c = number; c < end; ++c)
                if (*c >= 'a')
                    *c = static_cast<char>(*c - 'a' + 'A');
    } else {
        end = WriteDecimal(number, n);
    }
    return Pad(out, number, end);
}

char* NumberFormat::Write(char* out, double x) const
{
    char number[NUMBER_TEXT_ROOM];
    const int precision = precision_ < 0 ? DEFAULT_PRECISION : precision_;
    char* end = conversion_ == 'f' ? WriteFixed(number, x, precision) : WriteGeneral(number, x, precision);
    return Pad(out, number, end);
}
