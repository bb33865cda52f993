#pragma once

// Numbers written as glibc's printf writes them in the "C" locale, without
// printf: the text writers put millions of them, and printf's own
// formatting was most of their time. Six-digit %g of magnitudes from 1e-15
// to below 1e6, nearly every coordinate, is worked out exactly in integers;
// the rest comes from std::to_chars, whose precision forms are printf's %f
// and %g by definition.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The largest precision written here; a larger one is left to printf.
constexpr int NUMBER_TEXT_MAX_PRECISION = 40;
// The largest field width written here; a wider one is left to printf.
constexpr int NUMBER_TEXT_MAX_WIDTH = 64;
// Room for any one number written here: "%.40f" of the largest double is
// a sign, 309 digits, a point and 40 decimals.
constexpr std::size_t NUMBER_TEXT_ROOM = 360;

// "%.Ng" of x with N = precision (0 counts as 1, as in printf), 0 to
// NUMBER_TEXT_MAX_PRECISION; out has NUMBER_TEXT_ROOM chars. Returns the end.
char* WriteGeneral(char* out, double x, int precision = 6);
// "%.Nf" of x, N = precision from 0 to NUMBER_TEXT_MAX_PRECISION.
char* WriteFixed(char* out, double x, int precision = 6);
// "%d", "%ld": at most 20 chars.
char* WriteDecimal(char* out, int64_t n);

// One printf format of a single conversion with literal text around it, of
// the forms written here: %[0][width][.precision]d or x or X for an int,
// %[width][.precision][l]f or g for a double. Anything else (other flags,
// "%%", uppercase float forms, an int with a precision) does not parse, and
// its caller formats with printf.
class NumberFormat {
public:
    enum class Argument { Int, Double };

    // False when the format is not one of the forms above for the argument.
    bool Parse(const char* format, Argument argument);

    // The text, into out of at least MaxLength() chars; returns the end.
    char* Write(char* out, int n) const;
    char* Write(char* out, double x) const;
    std::size_t MaxLength() const { return before_.size() + after_.size() + NUMBER_TEXT_ROOM + NUMBER_TEXT_MAX_WIDTH; }

private:
    char* Pad(char* out, char* numberStart, char* numberEnd) const;

    std::string_view before_;
    std::string_view after_;
    char conversion_ = 0;
    int width_ = 0;
    int precision_ = -1;  // none given
    bool zeroPad_ = false;
};
