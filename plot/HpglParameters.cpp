// The parameter scanners of the HP-GL reader. They skip the separators around
// a number, accept a sign anywhere before it, and report a missing number by
// returning false without a message; each handler picks its own default.

#include "plot/HpglReader.h"
#include "shell/Numeric.h"

namespace {

constexpr uint8_t END_MARKER = 0xFF;

// Bytes before a number; a '-' among them makes it negative.
bool IsLeadingSeparator(uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '+' || c == ',' || c == '-';
}

// Skips the bytes before a number; true when a '-' was among them.
bool SkipLeadingSeparators(const uint8_t*& cursor)
{
    bool negative = false;
    while (IsLeadingSeparator(*cursor)) {
        if (*cursor == '-')
            negative = true;
        ++cursor;
    }
    return negative;
}

// Bytes after a number, the command terminator included.
bool IsTrailingSeparator(uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

// Skipped between the digits of a number.
bool IsDigitFiller(uint8_t c)
{
    return c == 0 || c == '\n' || c == '\r';
}

// The PE flag characters, which end a PE number unread.
bool IsPeFlag(uint8_t c)
{
    const uint8_t k = c & 0x7F;
    return k == '7' || (k >= ':' && k <= '>');
}

}  // namespace

bool HpglReader::ReadInt(int& out)
{
    const bool negative = SkipLeadingSeparators(cursor);
    if (!IsDigit(*cursor))
        return false;
    // Unsigned, so that overflow wraps as 32-bit arithmetic does.
    uint32_t value = 0;
    for (;;) {
        const uint8_t c = *cursor;
        if (IsDigit(c))
            value = value * 10u + static_cast<uint32_t>(c - '0');
        else if (!IsDigitFiller(c))
            break;
        ++cursor;
    }
    if (negative)
        value = 0u - value;
    out = static_cast<int>(value);
    while (IsTrailingSeparator(*cursor))
        ++cursor;
    return true;
}

bool HpglReader::ReadReal(double& out)
{
    const bool negative = SkipLeadingSeparators(cursor);
    if (!IsDigit(*cursor) && *cursor != '.')
        return false;

    double integerPart = 0.0;
    for (;;) {
        const uint8_t c = *cursor;
        if (IsDigit(c))
            integerPart = integerPart * 10 + (c - '0');
        else if (!IsDigitFiller(c))
            break;
        ++cursor;
    }

    double fraction = 0.0;
    int fractionDigits = 0;
    bool hadFraction = false;
    if (*cursor == '.') {
        hadFraction = true;
        ++cursor;
        for (;;) {
            const uint8_t c = *cursor;
            if (IsDigit(c)) {
                if (fractionDigits < MAX_DECIMAL_DIGITS) {
                    fraction = fraction * 10 + (c - '0');
                    ++fractionDigits;
                }
            } else if (!IsDigitFiller(c)) {
                break;
            }
            ++cursor;
        }
    }

    int exponent = 0;
    const uint8_t letter = *cursor;
    if (letter == 'E' || letter == 'e' || letter == 'D') {
        const uint8_t* letterAt = cursor;
        ++cursor;
        int value = 0;
        bool found = false;
        {
            // The general integer reader, silenced: a missing exponent is no error.
            ErrorReportingOff silent(*this);
            found = FileReader::ReadInt(value);
        }
        if (found) {
            exponent = value;
        } else if (hadFraction) {
            // After a fraction the scan steps back one byte from where it stopped.
            cursor = cursor - 1 < letterAt ? letterAt : cursor - 1;
        } else {
            cursor = letterAt;
        }
    }

    out = ComposeDecimal(integerPart, fraction, fractionDigits, negative, exponent);

    while (IsTrailingSeparator(*cursor))
        ++cursor;
    return true;
}

bool HpglReader::DecodePeNumber(int& out)
{
    const uint32_t base = pe.peBase == 32 ? 32u : 64u;
    uint32_t value = 0;
    uint32_t multiplier = 1;
    for (;;) {
        const uint8_t c = *cursor;
        if (c == END_MARKER || IsPeFlag(c))
            return false;
        ++cursor;
        bool last;
        int k;
        if (base == 32) {
            k = c & 0x7F;
            last = k >= 95;
            if (last)
                k -= 32;
        } else {
            last = (c & 0x80) != 0;
            k = last ? (c & 0x7F) : c;
        }
        const int digit = k - 63;
        if (digit >= 0 && static_cast<uint32_t>(digit) < base) {
            value += static_cast<uint32_t>(digit) * multiplier;
            multiplier *= base;
        }
        if (last)
            break;
    }
    const int magnitude = static_cast<int>(value >> 1);
    out = (value & 1u) ? -magnitude : magnitude;
    return true;
}
