/*
 * Exercises a hash table whose bucket count climbs a fixed ladder of primes and whose entries are
 * linked twice: into the chain of their bucket and into a list in insertion order. A rehash
 * rebuilds the chains from the insertion list, so that order survives growth while the order
 * within a chain may change, and entries can outlive the bucket array. One kind of table is keyed
 * by colour; the other holds named entries for which the test supplies both the hash and the key
 * comparison. Named entries log their destruction, which shows when and in what order the table
 * deletes them.
 */
#include "shell/PrimeHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A distinct colour for each number below 2^24.
ColorKey NthColor(uint32_t n)
{
    // The high byte comes first: 4711 is 0x1267 and becomes {0, 18, 103}. Bits above the 24th are
    // dropped, so larger numbers would repeat colours.
    return ColorKey{static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

// An entry with a text key that records its destruction, as the XPM reader's.
struct NamedEntry : PrimeHashEntry {
    NamedEntry(uint32_t hash, std::string name, std::vector<std::string>* log)
        : PrimeHashEntry(hash), name(std::move(name)), log(log)
    {
    }
    ~NamedEntry()
    {
        if (log)
            log->push_back(name);
    }
    std::string name;
    // Not owned and may be null. It must outlive the table, whose destructor still writes to it.
    std::vector<std::string>* log;
};

// The hash is chosen by the caller and not computed from the name, so a test can force entries
// into one bucket or give two names the same hash.
NamedEntry* AddNamed(PrimeHashTable<NamedEntry>& table, uint32_t hash, const std::string& name,
                     std::vector<std::string>* log = nullptr)
{
    return table.Insert(std::make_unique<NamedEntry>(hash, name, log));
}

// The table gets the hash and the predicate decides on the name, so an entry is found only if both
// agree.
NamedEntry* FindNamed(const PrimeHashTable<NamedEntry>& table, uint32_t hash, const std::string& name)
{
    return table.Find(hash, [&](const NamedEntry& e) { return e.name == name; });
}

std::vector<std::string> NewestToOldest(const PrimeHashTable<NamedEntry>& table)
{
    std::vector<std::string> names;
    for (NamedEntry* e = table.Newest(); e; e = table.Older(*e))
        names.push_back(e->name);
    return names;
}

std::vector<std::string> OldestToNewest(const PrimeHashTable<NamedEntry>& table)
{
    std::vector<std::string> names;
    for (NamedEntry* e = table.Oldest(); e; e = table.Newer(*e))
        names.push_back(e->name);
    return names;
}

std::vector<std::string> Chain(const PrimeHashTable<NamedEntry>& table, uint32_t bucket)
{
    std::vector<std::string> names;
    for (NamedEntry* e = table.BucketHead(bucket); e; e = table.NextInBucket(*e))
        names.push_back(e->name);
    return names;
}

TEST(PrimeHashLadder, SmallestPrimeNotBelowWanted)
{
    struct Case {
        uint32_t wanted;
        uint32_t prime;
    };
    // The rungs are tried at their edges: 11 still gives 11, while 12 gives 31. Above 1000003 the
    // ladder ends and its last prime is returned, so the result can then be smaller than the
    // wanted count.
    const Case cases[] = {
        {0, 11}, {1, 11}, {11, 11}, {12, 31}, {31, 31}, {32, 101}, {102, 307},
        {308, 1009}, {1010, 3001}, {3002, 10007}, {10008, 30011}, {30012, 100003},
        {100004, 300007}, {300007, 300007}, {300008, 1000003}, {1000003, 1000003},
        {1000004, 1000003}, {UINT32_MAX, 1000003},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrimeHashCore::LadderPrime(c.wanted), c.prime) << c.wanted;
}

TEST(PrimeHashGrowth, BucketCountStepsWithEntries)
{
    ColorHashTable table;
    EXPECT_EQ(table.BucketCount(), 11u);
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_EQ(table.FindColor(ColorKey{0, 0, 0}), nullptr);

    // (entries after the step, bucket count from then on)
    std::vector<std::pair<uint32_t, uint32_t>> steps;
    uint32_t last = table.BucketCount();
    // Enough colours to pass the last step of the ladder, which comes with entry 300008.
    for (uint32_t n = 0; n < 300010; ++n) {
        bool added = false;
        table.FindOrAddColor(NthColor(n), static_cast<int32_t>(n), added);
        ASSERT_TRUE(added);
        if (table.BucketCount() != last) {
            last = table.BucketCount();
            steps.emplace_back(table.EntryCount(), last);
        }
    }
    // The table grows when the entries would outnumber the buckets: 11 entries fit 11 buckets, and
    // the twelfth moves the table to 31.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {12, 31}, {32, 101}, {102, 307}, {308, 1009}, {1010, 3001}, {3002, 10007},
        {10008, 30011}, {30012, 100003}, {100004, 300007}, {300008, 1000003},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(table.EntryCount(), 300010u);
    // These colours were added at different table sizes: 0 with 11 buckets, 11 as the entry that
    // caused the first step, 4711 with 10007 buckets and 300009 after the last step. Each must
    // have been carried through the later rehashes.
    for (uint32_t n : {0u, 11u, 4711u, 300009u}) {
        const ColorHashEntry* e = table.FindColor(NthColor(n));
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->value, static_cast<int32_t>(n));
    }
}

TEST(PrimeHashColors, TwelveColoursAndRepeatedAdd)
{
    ColorHashTable table;
    int32_t* slots[12];
    for (uint32_t n = 0; n < 12; ++n) {
        bool added = false;
        // The addresses are kept across the growth from 11 to 31 buckets at the twelfth colour.
        // The comparison below holds only if a rehash relinks entries and does not move them in
        // memory.
        slots[n] = &table.FindOrAddColor(NthColor(n * 1000), static_cast<int32_t>(n), added);
        EXPECT_TRUE(added);
    }
    EXPECT_EQ(table.BucketCount(), 31u);
    EXPECT_EQ(table.EntryCount(), 12u);
    for (uint32_t n = 0; n < 12; ++n) {
        const ColorHashEntry* e = table.FindColor(NthColor(n * 1000));
        ASSERT_NE(e, nullptr) << n;
        EXPECT_EQ(e->value, static_cast<int32_t>(n));
        EXPECT_EQ(&e->value, slots[n]);
    }

    // Adding a present colour again: the same slot, its value kept.
    bool added = true;
    // `added` starts out true, so the call has to write the false itself. The colour of 5000 was
    // stored with n = 5, and the 99 is ignored.
    int32_t& again = table.FindOrAddColor(NthColor(5000), 99, added);
    EXPECT_FALSE(added);
    EXPECT_EQ(&again, slots[5]);
    EXPECT_EQ(again, 5);
    EXPECT_EQ(table.EntryCount(), 12u);
}

TEST(PrimeHashColors, SharedHashKeepsColoursApart)
{
    // Two different colours with one hash land in the same bucket at any table size, so only the
    // comparison of the colours can separate them.
    const ColorKey first{1, 2, 3};
    const ColorKey second{3, 0, 3};
    EXPECT_EQ(ColorHash(first), 196611u);
    EXPECT_EQ(ColorHash(second), 196611u);
    EXPECT_EQ(ColorHash(ColorKey{255, 0, 255}), 0xFF00FFu);

    ColorHashTable table;
    bool added = false;
    table.FindOrAddColor(first, 10, added);
    EXPECT_TRUE(added);
    // The bucket of `second` already holds `first`, but an equal hash alone must not count as a
    // match.
    EXPECT_EQ(table.FindColor(second), nullptr);
    table.FindOrAddColor(second, 20, added);
    EXPECT_TRUE(added);
    EXPECT_EQ(table.EntryCount(), 2u);
    ASSERT_NE(table.FindColor(first), nullptr);
    ASSERT_NE(table.FindColor(second), nullptr);
    EXPECT_EQ(table.FindColor(first)->value, 10);
    EXPECT_EQ(table.FindColor(second)->value, 20);
    EXPECT_EQ(table.FindColor(ColorKey{2, 1, 3}), nullptr);
}

TEST(PrimeHashOrder, InsertionOrderSurvivesRehash)
{
    PrimeHashTable<NamedEntry> table;
    std::vector<std::string> inserted;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "e" + std::to_string(i);
        AddNamed(table, static_cast<uint32_t>(i * 7919), name);
        inserted.push_back(name);
        // Checked at 11 entries, the most that 11 buckets take, at 12 and 32 entries, where the
        // table steps to 31 and 101 buckets, and at the end.
        if (i == 10 || i == 11 || i == 31 || i == 39) {
            EXPECT_EQ(OldestToNewest(table), inserted) << "after " << i + 1;
            EXPECT_EQ(NewestToOldest(table), std::vector<std::string>(inserted.rbegin(), inserted.rend()))
                << "after " << i + 1;
        }
    }
    EXPECT_EQ(table.BucketCount(), 101u);
}

TEST(PrimeHashOrder, ChainOrderBeforeAndAfterRehash)
{
    // Multiples of 11 * 31 fall into bucket 0 of both the 11 and 31 tables.
    PrimeHashTable<NamedEntry> table;
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) {
        names.push_back("h" + std::to_string(i));
        AddNamed(table, static_cast<uint32_t>(i * 341), names.back());
    }
    // Insertion pushes onto the front: newest first.
    EXPECT_EQ(table.BucketCount(), 11u);
    EXPECT_EQ(Chain(table, 0), std::vector<std::string>(names.rbegin(), names.rend()));
    EXPECT_EQ(FindNamed(table, 341 * 4, "h4")->name, "h4");

    // The rehash walks newest to oldest pushing onto the front: oldest first.
    names.push_back("h11");
    AddNamed(table, 11 * 341, names.back());
    EXPECT_EQ(table.BucketCount(), 31u);
    // h11 stands last, not first. The new entry therefore has to be in the insertion list before
    // the rehash, which chains it along with the others; pushing it on afterwards would put it in
    // front.
    EXPECT_EQ(Chain(table, 0), names);
    EXPECT_EQ(Chain(table, 1), std::vector<std::string>{});
    EXPECT_EQ(Chain(table, 31), std::vector<std::string>{});  // no such bucket
}

TEST(PrimeHashLookup, FindComparesHashAndKey)
{
    PrimeHashTable<NamedEntry> table;
    AddNamed(table, 5, "ab");
    AddNamed(table, 16, "cd");  // same bucket as 5 with 11 buckets
    AddNamed(table, 5, "xy");   // same hash, other key
    EXPECT_EQ(FindNamed(table, 5, "ab")->name, "ab");
    EXPECT_EQ(FindNamed(table, 5, "xy")->name, "xy");
    EXPECT_EQ(FindNamed(table, 16, "cd")->name, "cd");
    // "ab" sits in the same chain, but under hash 5. A lookup with 16 must not find it, although
    // the name agrees.
    EXPECT_EQ(FindNamed(table, 16, "ab"), nullptr);
    EXPECT_EQ(FindNamed(table, 5, "cd"), nullptr);
    EXPECT_EQ(FindNamed(table, 6, "ab"), nullptr);
}

TEST(PrimeHashLifetime, ClearDestroysEachEntryAsItsType)
{
    std::vector<std::string> log;
    PrimeHashTable<NamedEntry> table;
    // The name's length serves as the hash: "one" and "two" share 3, and "three" has 5. The log
    // below runs from newest to oldest, independent of the buckets.
    for (const char* name : {"one", "two", "three"})
        AddNamed(table, static_cast<uint32_t>(std::string(name).size()), name, &log);
    table.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_EQ(table.EntryCount(), 0u);
    EXPECT_EQ(table.BucketCount(), 0u);
    EXPECT_EQ(table.Newest(), nullptr);
    EXPECT_EQ(table.Oldest(), nullptr);
    // Clear gives up the buckets too. A lookup then has to return null before it takes a remainder
    // by the bucket count, which is zero.
    EXPECT_EQ(FindNamed(table, 3, "one"), nullptr);

    // Inserting again gives the table its buckets back.
    AddNamed(table, 4, "four", &log);
    EXPECT_EQ(table.BucketCount(), 11u);
    EXPECT_EQ(FindNamed(table, 4, "four")->name, "four");
}

TEST(PrimeHashLifetime, DestructorReleasesEntries)
{
    std::vector<std::string> log;
    {
        PrimeHashTable<NamedEntry> table;
        AddNamed(table, 1, "a", &log);
        AddNamed(table, 2, "b", &log);
    }
    // The destructor deletes in the same order as Clear, newest first.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST(PrimeHashLifetime, ColourTableWithoutBucketsStartsAtEleven)
{
    ColorHashTable table;
    bool added = false;
    table.FindOrAddColor(ColorKey{1, 1, 1}, 1, added);
    table.Clear();
    EXPECT_EQ(table.FindColor(ColorKey{1, 1, 1}), nullptr);
    int32_t& slot = table.FindOrAddColor(ColorKey{9, 9, 9}, 7, added);
    EXPECT_TRUE(added);
    EXPECT_EQ(slot, 7);
    EXPECT_EQ(table.BucketCount(), 11u);
    EXPECT_EQ(table.EntryCount(), 1u);
}

TEST(PrimeHashLifetime, FreeBucketsKeepsEntries)
{
    std::vector<std::string> log;
    {
        PrimeHashTable<NamedEntry> table;
        for (int i = 0; i < 20; ++i)
            AddNamed(table, static_cast<uint32_t>(i), "n" + std::to_string(i), &log);
        // Only the bucket array goes. The 20 entries stay owned and can be walked in insertion
        // order, but a lookup by hash finds nothing until the chains are rebuilt.
        table.FreeBuckets();
        EXPECT_EQ(table.BucketCount(), 0u);
        EXPECT_EQ(table.EntryCount(), 20u);
        EXPECT_EQ(FindNamed(table, 3, "n3"), nullptr);
        EXPECT_EQ(NewestToOldest(table).size(), 20u);

        // Rehash relinks what the order list holds; so does a later insertion.
        table.Rehash(1);
        // Rehash goes by its argument and not by the entries held: a wish for 1 gives 11 buckets,
        // although 20 entries are chained into them.
        EXPECT_EQ(table.BucketCount(), 11u);
        EXPECT_EQ(FindNamed(table, 3, "n3")->name, "n3");
        table.FreeBuckets();
        AddNamed(table, 20, "n20", &log);
        // An insertion without buckets sizes the table for all 21 entries, so it goes straight to
        // 31 and has to chain the 20 older entries as well.
        EXPECT_EQ(table.BucketCount(), 31u);
        for (int i = 0; i <= 20; ++i)
            EXPECT_NE(FindNamed(table, static_cast<uint32_t>(i), "n" + std::to_string(i)), nullptr) << i;
        EXPECT_TRUE(log.empty());
    }
    // Freeing buckets and rehashing deleted nothing; the 21 log lines come from the table's
    // destructor.
    EXPECT_EQ(log.size(), 21u);
}

}  // namespace
