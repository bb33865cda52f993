#pragma once

// Cells of a grid over double coordinates, for the hashed indexes of weld
// tables and materials: a cell key is the integer-valued double floor of a
// scaled coordinate (monotone in it, so a range of coordinates maps to a
// range of keys), hashed by its bits.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The cell of a coordinate along one axis, an integer-valued double (or an
// infinity where v / cell overflows); monotone in v, and -0 taken as 0 so
// that both hash alike. Cells are centred on the multiples of their side, so
// that round coordinates (integers, halves) lie in one cell, not on a border.
inline double CellKey(double v, double cell)
{
    return std::floor(v / cell + 0.5) + 0.0;
}

// How far a match under tolerance t can lie: beyond the largest exact
// difference that still rounds to t or less.
inline double MatchReach(double t)
{
    return std::max(t * (1.0 + 0x1p-40), std::nextafter(std::nextafter(t, INFINITY), INFINITY));
}

// The next key above key: the next integer, or beyond 2^53 the next double.
inline double NextCellKey(double key)
{
    const double next = key + 1.0;
    return next != key ? next : std::nextafter(key, INFINITY);
}

// A 64-bit finaliser that spreads every input bit over the result.
inline uint64_t MixHash(uint64_t h)
{
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return h;
}

// The bits of a key; keys are made with + 0.0, so -0 hashes as 0.
inline uint64_t CellKeyBits(double key)
{
    uint64_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return bits;
}
