/*
 * Turns ints and doubles into text in buffers the caller supplies; each writer returns the end of
 * its text and adds no terminating NUL. General format at six digits first tries an exact integer
 * path and falls back to to_chars when that path declines the value. A NumberFormat has to be
 * parsed before it writes: parsing splits the format into literal text, width, precision and
 * conversion, and writing builds the bare number locally before padding joins the pieces. The
 * literal text is kept as views, so the format string must outlive the object.
 */
#include "shell/NumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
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
    // No digits at all is a success with 0, which is how a missing width and the bare point of
    // "%.f" are read.
    value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p++ - '0');
        // Tested after each digit, so a long run of digits cannot overflow value: with limit 64,
        // "6500" stops at 65.
        if (value > limit)
            return false;
    }
    return true;
}

// Powers of ten as integers, up to the largest the six-digit path scales by.
constexpr uint64_t POWERS_OF_TEN[] = {1,
                                      10,
                                      100,
                                      1000,
                                      10000,
                                      100000,
                                      1000000,
                                      10000000,
                                      100000000,
                                      1000000000,
                                      10000000000,
                                      100000000000,
                                      1000000000000,
                                      10000000000000,
                                      100000000000000,
                                      1000000000000000,
                                      10000000000000000,
                                      100000000000000000,
                                      1000000000000000000};
constexpr unsigned __int128 TenTo(int k)
{
    // The exponent bounds of -16 and 5 make k run from 21 down to 0. 10^21 does not fit 64 bits,
    // so it is formed as 10^18 * 10^3 in 128.
    return k <= 18 ? POWERS_OF_TEN[k] : static_cast<unsigned __int128>(POWERS_OF_TEN[18]) * POWERS_OF_TEN[k - 18];
}

// "%g" of a magnitude from 1e-15 to below 1e6, the range of nearly every
// coordinate and normal, in exact integer arithmetic: the value m * 2^-s
// times 10^(5 - E) is below 2^127, its six digits the quotient by 2^s,
// rounded to nearest with ties to even as printf rounds. Null outside the
// range, where to_chars writes the text.
char* WriteSixDigits(char* out, double x)
{
    const double magnitude = x < 0 ? -x : x;
    // The negated test also turns NaN away. Zero fails it too, so the code below can count on a
    // normal double.
    if (!(magnitude >= 1e-15 && magnitude < 1e6))
        return nullptr;
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    // Restores the implicit leading one that a normal double does not store, so magnitude is
    // mantissa * 2^-shift. For 1.5 the shift is 52 and the mantissa is 1.5 * 2^52.
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // 33 to 103 in this range
    // The decimal exponent E from the double, then made exact on the digits.
    // The bounds keep the scale in the table should log10 round over one.
    int exponent = std::clamp(static_cast<int>(std::floor(std::log10(magnitude))), -16, 5);
    unsigned __int128 scaled;
    uint64_t digits;
    // Repeats until the quotient has exactly six digits, since log10 may round across a power of
    // ten. If 999.9999999999999 starts with exponent 3, the quotient is 99999, so the exponent
    // drops to 2 and the next pass gives 999999.
    for (;;) {
        scaled = static_cast<unsigned __int128>(mantissa) * TenTo(5 - exponent);
        digits = static_cast<uint64_t>(scaled >> shift);
        if (digits < 100000)
            --exponent;
        else if (digits >= 1000000)
            ++exponent;
        else
            break;
    }
    // The bits shifted out are the exact fraction, so a tie is recognised without error: 100000.5
    // stays 100000, while 100001.5 becomes 100002.
    const unsigned __int128 remainder = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (digits & 1)))
        ++digits;
    // Rounding 999999 up makes a seventh digit, so the value is renormalised to 100000 with the
    // next exponent.
    if (digits == 1000000) {
        digits = 100000;
        ++exponent;
    }
    char text[6];
    for (int i = 5; i >= 0; --i) {
        text[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    int used = 6;  // trailing zeros go, as %g drops them
    while (used > 1 && text[used - 1] == '0')
        --used;
    if (x < 0)
        *out++ = '-';
    // Tested after rounding, as %g does: 999999.5 rounds up to exponent 6 and comes out as
    // "1e+06".
    if (exponent < -4 || exponent >= 6) {
        *out++ = text[0];
        if (used > 1) {
            *out++ = '.';
            std::memcpy(out, text + 1, static_cast<std::size_t>(used - 1));
            out += used - 1;
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int power = exponent < 0 ? -exponent : exponent;
        *out++ = static_cast<char>('0' + power / 10);
        *out++ = static_cast<char>('0' + power % 10);
        return out;
    }
    // The leading zeros come from the exponent: 0.0012345 has exponent -3, so two zeros follow the
    // point before "12345".
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<std::size_t>(-exponent - 1));
        out += -exponent - 1;
        std::memcpy(out, text, static_cast<std::size_t>(used));
        return out + used;
    }
    // whole may exceed used, because the dropped zeros are still in text: 1200 has used 2 and
    // whole 4, and all four digits are copied.
    const int whole = exponent + 1;
    std::memcpy(out, text, static_cast<std::size_t>(whole));
    out += whole;
    if (used > whole) {
        *out++ = '.';
        std::memcpy(out, text + whole, static_cast<std::size_t>(used - whole));
        out += used - whole;
    }
    return out;
}

char* CopyText(char* out, std::string_view text)
{
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

char* WriteGeneral(char* out, double x, int precision)
{
    // A null result comes back before anything is written, so the fallback starts on an untouched
    // buffer.
    if (precision == DEFAULT_PRECISION)
        if (char* end = WriteSixDigits(out, x))
            return end;
    return std::to_chars(out, out + NUMBER_TEXT_ROOM, x, std::chars_format::general, precision).ptr;
}

char* WriteFixed(char* out, double x, int precision)
{
    return std::to_chars(out, out + NUMBER_TEXT_ROOM, x, std::chars_format::fixed, precision).ptr;
}

char* WriteDecimal(char* out, int64_t n)
{
    // The longest text, "-9223372036854775808", is exactly 20 chars.
    return std::to_chars(out, out + 20, n).ptr;
}

// For a Double, "x=%8.3lf mm" gives before_ "x=", width 8, precision 3, conversion 'f' and after_
// " mm". A refusal can leave the fields half set, so Write may follow only a true result.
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
    // -1 keeps "no precision" apart from an explicit 0.
    precision_ = -1;
    if (*p == '.') {
        ++p;
        if (!ReadCount(p, NUMBER_TEXT_MAX_PRECISION, precision_))
            return false;
    }
    if (argument == Argument::Double && *p == 'l')
        ++p;
    // A format that ends early puts its NUL here. Both branches refuse that, so p + 1 below stays
    // within the string.
    conversion_ = *p;
    if (argument == Argument::Int) {
        if (precision_ >= 0 || (conversion_ != 'd' && conversion_ != 'i' && conversion_ != 'x' && conversion_ != 'X'))
            return false;
    } else if (zeroPad_ || (conversion_ != 'f' && conversion_ != 'g')) {
        // printf pads inf and nan with spaces even under the zero flag, a case Pad does not tell
        // apart.
        return false;
    }
    after_ = std::string_view(p + 1);
    return after_.find('%') == std::string_view::npos;
}

char* NumberFormat::Pad(char* out, char* numberStart, char* numberEnd) const
{
    out = CopyText(out, before_);
    const int length = static_cast<int>(numberEnd - numberStart);
    // A number longer than the width is never cut. For "%05d" and -42 the fill is 2, giving
    // "-0042".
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
    // Built apart from out because the padding in front depends on the finished length.
    char number[NUMBER_TEXT_ROOM];
    char* end;
    if (conversion_ == 'x' || conversion_ == 'X') {
        // The unsigned cast gives the two's complement digits printf shows: -1 becomes "ffffffff".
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
