#pragma once

#include "shell/RasterImage.h"
#include "shell/PrimeHashTable.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

// A colour's hash for the XPM writer's table: all 24 bits mixed, so that the
// colours of a photo spread over every bucket. Distinct colours never share
// a hash (the mix is one to one).
constexpr uint32_t XpmColorHash(ColorKey key)
{
    uint32_t h = (uint32_t{key.red} << 16) | (uint32_t{key.green} << 8) | key.blue;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The XPM writer's colour table: each colour's number, counted from 0 in the
// order in which colours are first added. Only the numbers and that order
// reach the file, never the hash.
class XpmPalette {
public:
    class Entry : public PrimeHashEntry {
    public:
        Entry(ColorKey key, uint32_t number) : PrimeHashEntry(XpmColorHash(key)), key(key), number(number) {}

        ColorKey key;
        uint32_t number;
    };

    // The colour's number; a colour not there yet is added with the next one.
    uint32_t Add(RgbColor color);
    // Add for each colour of a row, in order, into numbers.
    void AddRow(const RgbColor* colors, int count, uint32_t* numbers);

    uint32_t Count() const { return table_.EntryCount(); }
    // The colours from the most recently added to the first.
    const Entry* Newest() const { return table_.Newest(); }
    static const Entry* Older(const Entry& e) { return PrimeHashTable<Entry>::Older(e); }

    // Chain entries visited by Add so far: the table's work.
    uint64_t ChainSteps() const { return steps_; }

private:
    uint32_t Insert(RgbColor color);

    struct FreeDeleter {
        void operator()(uint32_t* p) const { std::free(p); }
    };

    PrimeHashTable<Entry> table_;
    // Each 24-bit colour's number plus one (0: not added yet), once the table
    // outgrows its bucket ladder: beyond a million colours the chains grow
    // and every step is a cache miss. Its pages are zeroed by the system when
    // first touched, so only the colours met cost memory.
    std::unique_ptr<uint32_t[], FreeDeleter> direct_;
    uint64_t steps_ = 0;
};
