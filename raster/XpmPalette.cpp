#include "raster/XpmPalette.h"

#include <memory>
#include <new>

namespace {

// Past this many colours the table's chains grow longer than a few entries.
constexpr uint32_t DIRECT_INDEX_FROM = 1u << 19;
constexpr size_t DIRECT_INDEX_SLOTS = size_t{1} << 24;
// How far ahead a row's slots are fetched: enough lookups in flight to hide
// the memory's latency.
constexpr int PREFETCH_DISTANCE = 16;

uint32_t ColorIndex(RgbColor color)
{
    return (uint32_t{color.red} << 16) | (uint32_t{color.green} << 8) | color.blue;
}

}  // namespace

uint32_t XpmPalette::Insert(RgbColor color)
{
    const ColorKey key = {color.red, color.green, color.blue};
    const uint32_t number = table_.Insert(std::make_unique<Entry>(key, table_.EntryCount()))->number;
    if (!direct_ && table_.EntryCount() == DIRECT_INDEX_FROM) {
        direct_.reset(static_cast<uint32_t*>(std::calloc(DIRECT_INDEX_SLOTS, sizeof(uint32_t))));
        if (!direct_)
            throw std::bad_alloc();
        for (const Entry* e = table_.Newest(); e; e = PrimeHashTable<Entry>::Older(*e))
            direct_[ColorIndex({e->key.red, e->key.green, e->key.blue})] = e->number + 1;
    } else if (direct_) {
        direct_[ColorIndex(color)] = number + 1;
    }
    return number;
}

uint32_t XpmPalette::Add(RgbColor color)
{
    if (direct_) {
        const uint32_t slot = direct_[ColorIndex(color)];
        return slot != 0 ? slot - 1 : Insert(color);
    }
    const ColorKey key = {color.red, color.green, color.blue};
    const uint32_t hash = XpmColorHash(key);
    // The chain walked by hand, so that its steps can be counted. The table
    // has buckets from its making on: nothing clears it before it goes.
    for (Entry* e = table_.BucketHead(hash % table_.BucketCount()); e; e = PrimeHashTable<Entry>::NextInBucket(*e)) {
        ++steps_;
        if (e->hash == hash && e->key == key)
            return e->number;
    }
    return Insert(color);
}

void XpmPalette::AddRow(const RgbColor* colors, int count, uint32_t* numbers)
{
    for (int x = 0; x < count; ++x) {
        if (direct_ && x + PREFETCH_DISTANCE < count)
            __builtin_prefetch(&direct_[ColorIndex(colors[x + PREFETCH_DISTANCE])]);
        numbers[x] = Add(colors[x]);
    }
}
