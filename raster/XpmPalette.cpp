#include "raster/XpmPalette.h"

#include <memory>

uint32_t XpmPalette::Add(RgbColor color)
{
    const ColorKey key = {color.red, color.green, color.blue};
    const uint32_t hash = XpmColorHash(key);
    // The chain walked by hand, so that its steps can be counted. The table
    // has buckets from its making on: nothing clears it before it goes.
    for (Entry* e = table_.BucketHead(hash % table_.BucketCount()); e; e = PrimeHashTable<Entry>::NextInBucket(*e)) {
        ++steps_;
        if (e->hash == hash && e->key == key)
            return e->number;
    }
    return table_.Insert(std::make_unique<Entry>(key, table_.EntryCount()))->number;
}
