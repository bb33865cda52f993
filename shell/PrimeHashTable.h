#pragma once

// Chained hash table whose bucket count steps through a fixed ladder of
// primes from 11 to 1000003. Callers make their own entries (a header followed
// by their key and value) and compute the hash; the table keeps the buckets,
// an insertion-order list of every entry and the entry count. Entries are
// typed: PrimeHashTable<Entry> owns Entry objects and destroys each as one.

#include <cstdint>
#include <memory>
#include <type_traits>

// The header every entry starts with. The links belong to the table; the
// caller sets `hash` before inserting and leaves it alone afterwards.
class PrimeHashEntry {
public:
    uint32_t hash = 0;

    PrimeHashEntry() = default;
    explicit PrimeHashEntry(uint32_t hash) : hash(hash) {}
    PrimeHashEntry(const PrimeHashEntry&) = delete;
    PrimeHashEntry& operator=(const PrimeHashEntry&) = delete;

private:
    friend class PrimeHashCore;
    template <class Entry>
    friend class PrimeHashTable;

    PrimeHashEntry* bucketNext = nullptr;  // next entry of the same bucket chain
    PrimeHashEntry* orderPrev = nullptr;   // next newer entry, null for the newest
    PrimeHashEntry* orderNext = nullptr;   // next older entry, null for the oldest
};

// The part of the table that does not depend on the entry type.
class PrimeHashCore {
public:
    // The smallest bucket count of the ladder not below wanted (the top one,
    // 1000003, for anything larger).
    static uint32_t LadderPrime(uint32_t wanted);

    uint32_t BucketCount() const { return bucketCount; }
    uint32_t EntryCount() const { return entryCount; }

    // Moves to the ladder prime for wanted and relinks every entry, walking the
    // insertion order from the newest and pushing each onto the front of its
    // chain. Nothing happens when that prime is the current bucket count.
    void Rehash(uint32_t wanted);

    // Releases the bucket array (no buckets afterwards); entries stay listed.
    void FreeBuckets();

    PrimeHashCore(const PrimeHashCore&) = delete;
    PrimeHashCore& operator=(const PrimeHashCore&) = delete;

protected:
    PrimeHashCore();
    ~PrimeHashCore();

    // Gives a table without buckets (after FreeBuckets or Clear) its ladder
    // size again, so that an insertion never divides by zero.
    void EnsureBuckets();

    // Links entry at the front of its chain and as the newest entry, then
    // grows along the ladder once the entry count passes the bucket count.
    // The table must have buckets.
    void Link(PrimeHashEntry* entry);

    // First entry of the chain that hash falls into, null without buckets.
    PrimeHashEntry* ChainFor(uint32_t hash) const;
    PrimeHashEntry* ChainAt(uint32_t bucketIndex) const;

    // Forgets every entry and the buckets; returns the newest entry, from which
    // the caller walks orderNext and destroys them.
    PrimeHashEntry* DetachAll();

    PrimeHashEntry* newest = nullptr;
    PrimeHashEntry* oldest = nullptr;

private:
    uint32_t bucketCount = 0;
    std::unique_ptr<PrimeHashEntry*[]> buckets;
    uint32_t entryCount = 0;
};

// The three colour bytes that colour entries are keyed by.
struct ColorKey {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const ColorKey&) const = default;
};

// Hash of a colour key: red and green or-ed into the same bits above blue,
// so different colours can share a hash; lookups still compare all three bytes.
constexpr uint32_t ColorHash(ColorKey key)
{
    return (static_cast<uint32_t>(key.red | key.green) << 16) | key.blue;
}

// Entry of a colour table: a colour and the 32-bit value stored for it.
class ColorHashEntry : public PrimeHashEntry {
public:
    ColorHashEntry(ColorKey key, int32_t value) : PrimeHashEntry(ColorHash(key)), key(key), value(value) {}

    ColorKey key;
    int32_t value;
};

template <class Entry>
class PrimeHashTable : public PrimeHashCore {
    static_assert(std::is_base_of_v<PrimeHashEntry, Entry>, "entries start with PrimeHashEntry");

public:
    // An empty table with 11 buckets.
    PrimeHashTable() = default;
    ~PrimeHashTable() { Clear(); }

    // Takes ownership of entry, whose hash the caller has set; it goes to the
    // front of its bucket's chain and becomes the newest entry.
    Entry* Insert(std::unique_ptr<Entry> entry)
    {
        EnsureBuckets();
        Entry* raw = entry.release();
        Link(raw);
        return raw;
    }

    // The first entry of hash's chain with that hash for which sameKey(entry)
    // holds; null when there is none or the table has no buckets.
    template <class SameKey>
    Entry* Find(uint32_t hash, SameKey&& sameKey) const
    {
        for (PrimeHashEntry* e = ChainFor(hash); e; e = e->bucketNext) {
            if (e->hash == hash && sameKey(static_cast<const Entry&>(*e)))
                return static_cast<Entry*>(e);
        }
        return nullptr;
    }

    // Destroys every entry, newest first, and releases the buckets; the table
    // then holds nothing. Insert or Rehash give it buckets again.
    void Clear()
    {
        PrimeHashEntry* e = DetachAll();
        while (e) {
            PrimeHashEntry* older = e->orderNext;
            delete static_cast<Entry*>(e);
            e = older;
        }
    }

    // The insertion-order list: Newest, then Older until null (or Oldest,
    // then Newer).
    Entry* Newest() const { return static_cast<Entry*>(newest); }
    Entry* Oldest() const { return static_cast<Entry*>(oldest); }
    static Entry* Older(const Entry& e) { return static_cast<Entry*>(e.orderNext); }
    static Entry* Newer(const Entry& e) { return static_cast<Entry*>(e.orderPrev); }

    // A bucket chain, front first: BucketHead, then NextInBucket until null.
    Entry* BucketHead(uint32_t bucketIndex) const { return static_cast<Entry*>(ChainAt(bucketIndex)); }
    static Entry* NextInBucket(const Entry& e) { return static_cast<Entry*>(e.bucketNext); }

    // Colour tables: the entry for key, or null.
    Entry* FindColor(ColorKey key) const
        requires std::is_same_v<Entry, ColorHashEntry>
    {
        return Find(ColorHash(key), [&](const ColorHashEntry& e) { return e.key == key; });
    }

    // The value slot of key's entry; a key not yet present gets an entry with
    // value first (added is then true). A found entry keeps its stored value.
    int32_t& FindOrAddColor(ColorKey key, int32_t value, bool& added)
        requires std::is_same_v<Entry, ColorHashEntry>
    {
        if (Entry* found = FindColor(key)) {
            added = false;
            return found->value;
        }
        added = true;
        return Insert(std::make_unique<ColorHashEntry>(key, value))->value;
    }
};

using ColorHashTable = PrimeHashTable<ColorHashEntry>;
