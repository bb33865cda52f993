#include "raster/XpmPalette.h"

#include <memory>

namespace {

ColorKey KeyOf(RgbColor c)
{
    return {c.red, c.green, c.blue};
}

}  // namespace

XpmPalette::Entry* XpmPalette::Lookup(ColorKey key, uint32_t hash) const
{
    const uint32_t buckets = table_.BucketCount();
    if (buckets == 0)
        return nullptr;
    for (Entry* e = table_.BucketHead(hash % buckets); e; e = PrimeHashTable<Entry>::NextInBucket(*e)) {
        ++steps_;
        if (e->hash == hash && e->key == key)
            return e;
    }
    return nullptr;
}

void XpmPalette::Add(RgbColor color)
{
    const ColorKey key = KeyOf(color);
    if (!Lookup(key, XpmColorHash(key)))
        table_.Insert(std::make_unique<Entry>(key, table_.EntryCount()));
}

const XpmPalette::Entry* XpmPalette::Find(RgbColor color) const
{
    const ColorKey key = KeyOf(color);
    return Lookup(key, XpmColorHash(key));
}
