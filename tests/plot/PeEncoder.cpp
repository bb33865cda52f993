/*
 * Turns integers into PE text through one digit loop for both bases; the list forms need no
 * separator, since a number's last character lies in a range of its own.
 */
#include "plot/PeEncoder.h"

#include <cstdint>

namespace petest {

namespace {

std::string Encode(int x, uint64_t base, int lastOffset)
{
    // Widened before the negation, so INT_MIN does not overflow.
    uint64_t v = x >= 0 ? 2 * static_cast<uint64_t>(x) : 1 + 2 * static_cast<uint64_t>(-static_cast<int64_t>(x));
    std::string text;
    while (v >= base) {
        text += static_cast<char>(v % base + 63);
        v /= base;
    }
    // Runs for zero too, giving "_" in base 32; 400 gives v = 800, digits 0 and 25, so "?x".
    text += static_cast<char>(v + lastOffset);
    return text;
}

}  // namespace

std::string Pe7(int x)
{
    return Encode(x, 32, 95);
}

std::string Pe8(int x)
{
    return Encode(x, 64, 63 + 128);
}

std::string Pe7(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += Pe7(v);
    return text;
}

std::string Pe8(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values)
        text += Pe8(v);
    return text;
}

}  // namespace petest
