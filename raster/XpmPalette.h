#pragma once

#include "raster/RasterImage.h"
#include "shell/PrimeHashTable.h"

#include <cstdint>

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

    uint32_t Count() const { return table_.EntryCount(); }
    // The colours from the most recently added to the first.
    const Entry* Newest() const { return table_.Newest(); }
    static const Entry* Older(const Entry& e) { return PrimeHashTable<Entry>::Older(e); }

    // Chain entries visited by Add so far: the table's work.
    uint64_t ChainSteps() const { return steps_; }

private:
    PrimeHashTable<Entry> table_;
    uint64_t steps_ = 0;
};
