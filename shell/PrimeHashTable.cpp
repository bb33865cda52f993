/*
 * Files entries in two structures: a bucket chain chosen by hash modulo the bucket count, and a
 * list in insertion order. The list survives when the buckets are dropped, so Rehash can rebuild
 * the chains from it. A bucket count of 0 marks a table without buckets: lookups find nothing in
 * it, and EnsureBuckets has to run before Link.
 */
#include "shell/PrimeHashTable.h"

#include <cassert>
#include <iterator>

namespace {

constexpr uint32_t PRIME_LADDER[] = {
    11, 31, 101, 307, 1009, 3001, 10007, 30011, 100003, 300007, 1000003,
};

}  // namespace

uint32_t PrimeHashCore::LadderPrime(uint32_t wanted)
{
    for (uint32_t prime : PRIME_LADDER) {
        if (prime >= wanted)
            return prime;
    }
    return PRIME_LADDER[std::size(PRIME_LADDER) - 1];
}

PrimeHashCore::PrimeHashCore()
{
    Rehash(1);
}

PrimeHashCore::~PrimeHashCore() = default;

void PrimeHashCore::Rehash(uint32_t wanted)
{
    const uint32_t size = LadderPrime(wanted);
    if (size == bucketCount)
        return;
    // Made before the old array goes: a failed allocation leaves the table as it was.
    buckets = std::make_unique<PrimeHashEntry*[]>(size);
    bucketCount = size;
    for (PrimeHashEntry* e = newest; e; e = e->orderNext) {
        PrimeHashEntry*& chain = buckets[e->hash % bucketCount];
        e->bucketNext = chain;
        chain = e;
    }
}

void PrimeHashCore::FreeBuckets()
{
    buckets.reset();
    bucketCount = 0;
}

void PrimeHashCore::EnsureBuckets()
{
    if (bucketCount == 0)
        Rehash(entryCount > 0 ? entryCount : 1);
}

void PrimeHashCore::Link(PrimeHashEntry* entry)
{
    assert(bucketCount > 0);
    PrimeHashEntry*& chain = buckets[entry->hash % bucketCount];
    entry->bucketNext = chain;
    chain = entry;
    entry->orderPrev = nullptr;
    entry->orderNext = newest;
    if (newest)
        newest->orderPrev = entry;
    else
        oldest = entry;
    newest = entry;
    ++entryCount;
    // The 12th entry in 11 buckets moves the table to 31. Past 1000003 entries the prime no longer
    // changes and chains just lengthen. Growing last means that a failed allocation leaves entry
    // properly linked in the smaller table.
    if (entryCount > bucketCount)
        Rehash(entryCount);
}

PrimeHashEntry* PrimeHashCore::ChainFor(uint32_t hash) const
{
    return bucketCount == 0 ? nullptr : buckets[hash % bucketCount];
}

PrimeHashEntry* PrimeHashCore::ChainAt(uint32_t bucketIndex) const
{
    return bucketIndex < bucketCount ? buckets[bucketIndex] : nullptr;
}

PrimeHashEntry* PrimeHashCore::DetachAll()
{
    // The entries keep their orderNext links, which the caller needs to destroy them.
    PrimeHashEntry* all = newest;
    newest = nullptr;
    oldest = nullptr;
    entryCount = 0;
    FreeBuckets();
    return all;
}
