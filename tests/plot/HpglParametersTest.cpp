// The HP-GL parameter scanners: values, where the cursor is left, and the
// number extremes (wrapping integers, clamped exponents, huge digit runs).

#include "plot/HpglTestSupport.h"
#include "shell/Numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using hpgltest::Rest;
using hpgltest::Scanner;

template <class T>
struct ScanCase {
    std::string input;
    bool found;
    T value;
    std::string rest;  // what is left after the call
};

// Each input scanned once from a value of 99, which stays when nothing is found.
template <class T, class Scan>
void ExpectScans(const std::vector<ScanCase<T>>& cases, Scan scan)
{
    for (const ScanCase<T>& c : cases) {
        auto ctx = Scanner(c.input);
        T value = 99;
        EXPECT_EQ(scan(*ctx, value), c.found) << c.input;
        EXPECT_EQ(value, c.found ? c.value : 99) << c.input;
        EXPECT_EQ(Rest(*ctx), c.rest) << c.input;
    }
}

TEST(HpglParametersReadInt, ValuesAndCursor)
{
    const std::vector<ScanCase<int>> cases = {
        {",-,12;PA", true, -12, "PA"},
        {"1 2", true, 1, "2"},
        {"12.7", true, 12, ".7"},
        {".7", false, 0, ".7"},
        {";PA", false, 0, ";PA"},
        {"  ; ", false, 0, "; "},
        {"-+-5,", true, -5, ""},  // a '+' does not undo a '-', two do not cancel
        {"+7;;;x", true, 7, "x"},  // the trailing run takes every ';'
        {std::string("1\0" "2\r\n3,", 7), true, 123, ""},  // NUL, CR, LF inside the digits
        {"4\t5", true, 4, "5"},  // a TAB ends the number
        {"4294967297", true, 1, ""},  // wraps at 32 bits
        {"-2147483648;", true, -2147483647 - 1, ""},
        {"\xB1" "5", false, 0, "\xB1" "5"},  // bytes of 128 and more stop it
        {"", false, 0, ""},
    };
    ExpectScans(cases, [](HpglContext& ctx, int& v) { return ctx.ReadInt(v); });
}

TEST(HpglParametersReadInt, SecondCallReadsTheNextNumber)
{
    auto ctx = Scanner("1 2");
    int a = 0, b = 0;
    ASSERT_TRUE(ctx->ReadInt(a));
    ASSERT_TRUE(ctx->ReadInt(b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(HpglParametersReadReal, ValuesAndCursor)
{
    const std::vector<ScanCase<double>> cases = {
        {".5", true, 0.5, ""},
        {"-1.25e2,x", true, -125, "x"},
        {"3Ex", true, 3, "Ex"},
        {"3.5E;", true, 3.5, "E;"},
        {"3.5E,x", true, 3.5, "x"},  // after a fraction the scan steps back one byte only
        {"1e40", true, 1e38, ""},
        {"1e-40", true, 1e-38, ""},
        {"2D2", true, 200, ""},
        {"2d2", true, 2, "d2"},
        {"1e 2", true, 100, ""},  // the exponent reader skips blanks
        {"1.5.5", true, 1.5, ".5"},
        {"7.", true, 7, ""},
        {"-.", true, -0.0, ""},
        {"x", false, 0, "x"},
        {"-;", false, 0, ";"},
        {"1e99999999999", true, 1e38, ""},  // the exponent wraps to a large positive value
    };
    ExpectScans(cases, [](HpglContext& ctx, double& v) { return ctx.ReadReal(v); });
}

TEST(HpglParametersReadReal, PowersComeFromTables)
{
    auto ctx = Scanner("0.3");
    double value = 0;
    ASSERT_TRUE(ctx->ReadReal(value));
    // 3 x 0.1, not the nearest double to 0.3.
    EXPECT_EQ(value, 3 * 0.1);
    EXPECT_NE(value, 0.3);
}

TEST(HpglParametersReadReal, FractionKeepsThirtyEightDigits)
{
    const std::string digits38 = "12345678901234567890123456789012345678";
    auto kept = Scanner("0." + digits38 + ";");
    auto longer = Scanner("0." + digits38 + "9876543;");
    double a = 0, b = 0;
    ASSERT_TRUE(kept->ReadReal(a));
    ASSERT_TRUE(longer->ReadReal(b));
    EXPECT_EQ(a, b);
    EXPECT_NEAR(b, 0.12345678901234568, 1e-16);
    EXPECT_EQ(Rest(*longer), "");
}

// The digit runs summed in doubles a digit at a time, as value * 10 + digit:
// the scanner must give these values bit for bit, however it sums them.
double DoubleChain(const std::string& text, size_t& i, int limit, int& taken)
{
    double value = 0.0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (taken < limit) {
                value = value * 10 + (c - '0');
                ++taken;
            }
        } else if (c != '\0' && c != '\n' && c != '\r') {
            break;
        }
    }
    return value;
}

TEST(HpglParametersReadReal, DigitRunsSumAsDoublesDo)
{
    std::mt19937 random(53);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> length(0, 45);
    for (int trial = 0; trial < 20000; ++trial) {
        std::string text = trial % 3 == 0 ? "-" : "";
        auto run = [&](int n) {
            for (int k = 0; k < n; ++k) {
                // Runs of nines and of zeros beside random digits, fillers between some.
                text += static_cast<char>('0' + (trial % 5 == 0 ? 9 : trial % 7 == 0 ? 0 : digit(random)));
                if (trial % 11 == 0 && k % 4 == 1)
                    text += '\n';
            }
        };
        const int whole = trial % 4 == 0 ? length(random) : std::min(length(random), 18);
        run(whole);
        const bool point = trial % 2 == 0 || whole == 0;
        if (point) {
            text += '.';
            run(length(random));
        }
        text += ";";

        size_t i = trial % 3 == 0 ? 1 : 0;
        int wholeDigits = 0, fractionDigits = 0;
        const double integerPart = DoubleChain(text, i, INT_MAX, wholeDigits);
        double fraction = 0.0;
        if (point) {
            ++i;
            fraction = DoubleChain(text, i, MAX_DECIMAL_DIGITS, fractionDigits);
        }
        const double expected = ComposeDecimal(integerPart, fraction, fractionDigits, trial % 3 == 0, 0);

        auto ctx = Scanner(text);
        double value = 0;
        ASSERT_TRUE(ctx->ReadReal(value)) << text;
        ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
        ASSERT_EQ(Rest(*ctx), "") << text;
    }
}

TEST(HpglParametersReadReal, MillionDigits)
{
    const std::string million(1000000, '7');
    {
        auto ctx = Scanner(million + ",1");
        double value = 0;
        ASSERT_TRUE(ctx->ReadReal(value));
        EXPECT_TRUE(std::isinf(value));
        EXPECT_EQ(Rest(*ctx), "1");
    }
    {
        auto ctx = Scanner("0." + million);
        double value = 0;
        ASSERT_TRUE(ctx->ReadReal(value));
        EXPECT_NEAR(value, 0.7777777777777777, 1e-15);
        EXPECT_EQ(Rest(*ctx), "");
    }
}

TEST(HpglParametersReadReal, MissingExponentLeavesStateAndLogAlone)
{
    auto ctx = Scanner("2.5E;");
    HpglReader& reader = ctx->reader;
    reader.throwOnError = 1;
    double value = 0;
    ASSERT_NO_THROW(EXPECT_TRUE(ctx->ReadReal(value)));
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(reader.state, READER_OK);
    EXPECT_EQ(reader.InfoText(), nullptr);
    EXPECT_EQ(reader.throwOnError, 1);
    EXPECT_EQ(reader.quiet, 0);
}

struct PeCase {
    int base;
    std::string input;
    bool found;
    int value;
    std::string rest;
};

TEST(HpglParametersDecodePeNumber, Values)
{
    const std::vector<PeCase> cases = {
        {64, "A\xBF", true, 1, ""},       // 2, then a last digit of 0
        {64, "\xC2", true, -1, ""},       // a last digit of 3
        {64, "A \xBF", true, 1, ""},      // a blank inside is consumed and ignored
        {64, "A;", false, 0, ";"},        // a flag ends it unread
        {64, "A\xBB", false, 0, "\xBB"},  // a flag with bit 7 set too
        {64, "A", false, 0, ""},          // the end of the data
        {64, "A\x1b%1A", false, 0, "\x1b%1A"},  // an escape ends it unread
        {32, "A_", true, 1, ""},          // base 32: '_' is a last digit of 0
        {32, "a", true, 1, ""},           // 97 - 32 = 65: digit 2, positive 1
        // Eight digits of 63: the multiplier passes 2^32 and the sum wraps.
        {64, "~~~~~~~\xFE", true, -2147483647, ""},
    };
    for (const PeCase& c : cases) {
        auto ctx = Scanner(c.input);
        ctx->pe.peBase = c.base;
        int value = 99;
        EXPECT_EQ(ctx->DecodePeNumber(value), c.found) << c.input;
        EXPECT_EQ(value, c.found ? c.value : 99) << c.input;
        EXPECT_EQ(Rest(*ctx), c.rest) << c.input;
    }
}

}  // namespace
