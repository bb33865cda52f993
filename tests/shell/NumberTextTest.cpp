// The number texts against the C library's snprintf, which they must match
// byte for byte: millions of values of every kind the writers may meet.
#include "shell/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Ten million values in the normal build; the sanitized one checks the same
// kinds of value on fewer of them.
#ifdef __SANITIZE_ADDRESS__
constexpr int SAMPLES = 200000;
#else
constexpr int SAMPLES = 10000000;
#endif

// Room for a number and the short literal text of the formats tested.
constexpr std::size_t TEXT_ROOM = 512;

std::string Printed(const char* format, double x)
{
    char text[TEXT_ROOM];
    const int n = std::snprintf(text, sizeof text, format, x);
    return std::string(text, static_cast<std::size_t>(n));
}

std::string PrintedInt(const char* format, int n)
{
    char text[NUMBER_TEXT_ROOM];
    const int length = std::snprintf(text, sizeof text, format, n);
    return std::string(text, static_cast<std::size_t>(length));
}

// Values of one kind after another: bit patterns, floats, integers, halves
// and ties, denormals, extremes, and neighbours of the powers of ten where
// %g changes form or a rounding carries into the next power.
class Samples {
public:
    explicit Samples(uint64_t seed) : random_(seed)
    {
        const double extremes[] = {DBL_MAX,
                                   DBL_MIN,
                                   DBL_TRUE_MIN,
                                   static_cast<double>(FLT_MAX),
                                   static_cast<double>(FLT_MIN),
                                   static_cast<double>(FLT_TRUE_MIN),
                                   0.0,
                                   std::nextafter(DBL_MIN, 0.0),
                                   0.5,
                                   1.5,
                                   2.5,
                                   999999.5,
                                   9999995.0,
                                   99999.95,
                                   0.000099999995,
                                   0.00001,
                                   0.0001,
                                   999999.4999999999,
                                   9.5,
                                   0.0000005,
                                   0.0000015,
                                   123456.5,
                                   1234565.0,
                                   1234575.0};
        for (double x : extremes) {
            fixed_.push_back(x);
            fixed_.push_back(-x);
        }
        for (int k = -320; k <= 308; ++k) {
            const double power = std::pow(10.0, k);
            // Below a power, a rounding at any precision up to 17 may carry into it.
            for (double near : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL),
                                power * (1 - 5e-7), power * (1 - 5e-6), power * (1 - 4.9e-7)})
                fixed_.push_back(near);
        }
    }

    double Next()
    {
        switch (count_++ % 10) {
        case 0:
        case 1:
            return std::bit_cast<double>(random_());
        case 2:
        case 3:
            return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(random_())));
        case 4:  // integers of every size, some with a 5 where a rounding ties
            return static_cast<double>(static_cast<int64_t>(random_()) >> (random_() % 64));
        case 5:  // halves and binary fractions whose decimals end in 5
            return static_cast<double>(static_cast<int32_t>(random_()) >> (random_() % 32)) /
                   static_cast<double>(uint64_t{1} << (random_() % 24));
        case 6:  // denormals
            return std::bit_cast<double>(random_() & 0x800FFFFFFFFFFFFFull);
        case 7:  // coordinates as a model has them: floats of modest size
            return static_cast<double>(std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random_));
        case 8: {  // decimal ties at six digits, exactly representable
            const int64_t digits = static_cast<int64_t>(random_() % 900000 + 100000) * 10 + 5;
            return static_cast<double>(digits) * std::pow(10.0, static_cast<int>(random_() % 6));
        }
        default:
            return fixed_[(count_ / 10) % fixed_.size()];
        }
    }

private:
    std::mt19937_64 random_;
    std::vector<double> fixed_;
    uint64_t count_ = 0;
};

// Every sample's text as the format writes it, the first mismatches reported.
template <class Write>
void ExpectAsPrinted(const char* format, uint64_t seed, int count, Write&& write)
{
    Samples samples(seed);
    char text[TEXT_ROOM];
    int mismatches = 0;
    for (int i = 0; i < count && mismatches < 10; ++i) {
        const double x = samples.Next();
        const std::string ours(text, static_cast<std::size_t>(write(text, x) - text));
        const std::string expected = Printed(format, x);
        if (ours != expected) {
            ++mismatches;
            ADD_FAILURE() << format << " of " << std::hexfloat << x << ": " << ours << " instead of " << expected;
        }
    }
}

TEST(NumberTextTest, GeneralAsPrintf)
{
    ExpectAsPrinted("%g", 1, SAMPLES, [](char* out, double x) { return WriteGeneral(out, x); });
}

TEST(NumberTextTest, FixedAsPrintf)
{
    ExpectAsPrinted("%f", 2, SAMPLES, [](char* out, double x) { return WriteFixed(out, x); });
}

// Other precisions, on fewer values each: the forms switch and round at
// other places.
TEST(NumberTextTest, PrecisionsAsPrintf)
{
    for (int precision : {0, 1, 2, 3, 5, 9, 15, 17, 25, NUMBER_TEXT_MAX_PRECISION}) {
        const std::string general = "%." + std::to_string(precision) + "g";
        const std::string fixed = "%." + std::to_string(precision) + "f";
        Samples samples(10 + static_cast<uint64_t>(precision));
        char text[NUMBER_TEXT_ROOM];
        for (int i = 0; i < SAMPLES / 50; ++i) {
            const double x = samples.Next();
            ASSERT_EQ(std::string(text, WriteGeneral(text, x, precision)), Printed(general.c_str(), x))
                << std::hexfloat << x;
            ASSERT_EQ(std::string(text, WriteFixed(text, x, precision)), Printed(fixed.c_str(), x))
                << std::hexfloat << x;
        }
    }
}

TEST(NumberTextTest, KnownTexts)
{
    struct Case {
        double x;
        const char* general;
        const char* fixed;
    };
    const Case cases[] = {
        {std::nan(""), "nan", "nan"},     {-std::nan(""), "-nan", "-nan"}, {HUGE_VAL, "inf", "inf"},
        {-HUGE_VAL, "-inf", "-inf"},      {-0.0, "-0", "-0.000000"},       {0.0, "0", "0.000000"},
        {999999.5, "1e+06", "999999.500000"},
        // Ties round to even at the sixth digit.
        {123444.5, "123444", nullptr}, {123445.5, "123446", nullptr}, {1.015625, "1.01562", nullptr},
        {1.046875, "1.04688", nullptr}, {0.0078125, "0.0078125", "0.007812"}, {1e-5, "1e-05", "0.000010"}, {1e100, "1e+100", nullptr},
    };
    char text[NUMBER_TEXT_ROOM];
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(text, WriteGeneral(text, c.x)), c.general);
        EXPECT_EQ(std::string(text, WriteGeneral(text, c.x)), Printed("%g", c.x));
        if (c.fixed) {
            EXPECT_EQ(std::string(text, WriteFixed(text, c.x)), c.fixed);
        }
    }
}

// The formats the writers pass, with their literal text and widths, against
// snprintf; their numbers are those checked on every sample above.
TEST(NumberTextTest, DoubleFormatsAsPrintf)
{
    uint64_t seed = 100;
    for (const char* format : {"%.6ff", "%8.6ff", "%lg,", ",%lg,", "%g", "x %20.3g\n", "%.f", "%.0g"}) {
        NumberFormat number;
        ASSERT_TRUE(number.Parse(format, NumberFormat::Argument::Double)) << format;
        ASSERT_LE(number.MaxLength(), TEXT_ROOM);
        ExpectAsPrinted(format, seed++, SAMPLES / 20, [&](char* out, double x) { return number.Write(out, x); });
    }
}

TEST(NumberTextTest, IntFormatsAsPrintf)
{
    std::mt19937_64 random(7);
    std::vector<int> values = {0, -1, 1, INT_MIN, INT_MAX, INT_MIN + 1, 9, 10, 99, 100, 0xFFFFFF, 0x1000000};
    for (int i = 0; i < SAMPLES / 10; ++i)
        values.push_back(static_cast<int>(static_cast<uint32_t>(random())) >> (random() % 32));
    for (const char* format : {"%d", "0x%06X", "%07d\n", "%8d", "%08d", "%02d", "15H%4d", "%x", "%i|", "%00d"}) {
        NumberFormat number;
        ASSERT_TRUE(number.Parse(format, NumberFormat::Argument::Int)) << format;
        std::vector<char> text(number.MaxLength());
        for (int n : values)
            ASSERT_EQ(std::string(text.data(), number.Write(text.data(), n)), PrintedInt(format, n))
                << format << " of " << n;
    }
    char text[20];
    for (int64_t n : {int64_t{0}, int64_t{-7}, INT64_MIN, INT64_MAX})
        EXPECT_EQ(std::string(text, WriteDecimal(text, n)), std::to_string(n));
}

// Forms this formatter does not write are refused, so printf writes them.
TEST(NumberTextTest, OtherFormsAreLeftToPrintf)
{
    const struct {
        const char* format;
        NumberFormat::Argument argument;
    } refused[] = {
        {"%+g", NumberFormat::Argument::Double},    {"%-8g", NumberFormat::Argument::Double},
        {"% f", NumberFormat::Argument::Double},    {"%#g", NumberFormat::Argument::Double},
        {"%G,,,11,0,", NumberFormat::Argument::Double}, {"%e", NumberFormat::Argument::Double},
        {"%F", NumberFormat::Argument::Double},     {"%08.3f", NumberFormat::Argument::Double},
        {"%*g", NumberFormat::Argument::Double},    {"%.41f", NumberFormat::Argument::Double},
        {"%65g", NumberFormat::Argument::Double},   {"%d", NumberFormat::Argument::Double},
        {"%g%%", NumberFormat::Argument::Double},   {"100%% %g", NumberFormat::Argument::Double},
        {"%Lg", NumberFormat::Argument::Double},    {"no number", NumberFormat::Argument::Double},
        {"%g %g", NumberFormat::Argument::Double},  {"%", NumberFormat::Argument::Double},
        {"%ld", NumberFormat::Argument::Int},       {"%5.3d", NumberFormat::Argument::Int},
        {"%-4d", NumberFormat::Argument::Int},      {"%+d", NumberFormat::Argument::Int},
        {"%u", NumberFormat::Argument::Int},        {"%c", NumberFormat::Argument::Int},
        {"%g", NumberFormat::Argument::Int},        {"%hd", NumberFormat::Argument::Int},
    };
    for (const auto& r : refused) {
        NumberFormat number;
        EXPECT_FALSE(number.Parse(r.format, r.argument)) << r.format;
    }
}

}  // namespace
