#pragma once

// The growable array used for nearly every list: a block of `count` elements.
// `count` is the allocated length, not a fill level; owners that fill an array
// step by step keep their own counter and call GrowToIndex with the next free
// index. Every new element is value-initialised: zero for plain types, the
// element's own default constructor for records (a triangle's -1 indices).
//
// Numbers, and records that are plain bytes (trivially copyable and
// destructible, as a triangle), live in a C block, so that resizing one
// reallocates it in place where the allocator can (a block past the
// allocator's mapping threshold is remapped, not copied): a gigabyte of words
// or triangles does not exist twice while it grows. Other records (owning
// members) are copied into a new block.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The count GrowToIndex(index) grows an array to: 10 below 10, else the
// smallest multiple of the largest power of ten not above the index that
// exceeds it (57 gives 60, 100 gives 200, 999 gives 1000). Worked in 64 bits
// and capped at INT_MAX; an index no int count can hold throws std::bad_alloc.
inline int DynArrayGrowthCount(int index)
{
    if (index < 10)
        return 10;
    int64_t power = 10;
    while (power * 10 <= index)
        power *= 10;
    const int64_t grown = (index / power + 1) * power;
    if (grown <= INT_MAX)
        return static_cast<int>(grown);
    if (index == INT_MAX)
        throw std::bad_alloc();
    return INT_MAX;
}

template <class T>
class DynArray {
    static_assert(std::is_default_constructible_v<T>, "new elements need a default state");

public:
    // Largest element count whose block size stays below PTRDIFF_MAX bytes;
    // beyond it the throw is ours, before the allocator is asked.
    static constexpr int64_t MAX_COUNT =
        static_cast<int64_t>(PTRDIFF_MAX / sizeof(T)) < INT_MAX
            ? static_cast<int64_t>(PTRDIFF_MAX / sizeof(T))
            : INT_MAX;

    DynArray() = default;
    explicit DynArray(int n) { SetSize(n); }
    DynArray(const DynArray& other) { Assign(other); }
    DynArray(DynArray&& other) noexcept { Swap(other); }
    DynArray& operator=(const DynArray& other)
    {
        Assign(other);
        return *this;
    }
    DynArray& operator=(DynArray&& other) noexcept
    {
        if (this != &other) {
            Free();
            Swap(other);
        }
        return *this;
    }
    ~DynArray() = default;

    int Count() const { return count; }
    bool IsEmpty() const { return count == 0; }
    T* Data() { return data.get(); }
    const T* Data() const { return data.get(); }

    T* begin() { return data.get(); }
    T* end() { return data.get() + count; }
    const T* begin() const { return data.get(); }
    const T* end() const { return data.get() + count; }

    // Unchecked access for loops that already keep inside the count.
    T& operator[](int i)
    {
        assert(i >= 0 && i < count);
        return data[i];
    }
    const T& operator[](int i) const
    {
        assert(i >= 0 && i < count);
        return data[i];
    }

    // Releases the block (each element destroyed first); the array is empty.
    void Free()
    {
        data.reset();
        count = 0;
    }

    // Discards the contents: n default elements, a fresh block even when n
    // equals the count; n of 0 or less leaves the array empty.
    void SetSize(int n)
    {
        if (n <= 0) {
            Free();
            return;
        }
        data = Allocate(n);
        count = n;
    }

    // Keeps the first min(count, n) elements; growing appends default ones.
    // n of 0 or less empties the array; n equal to the count changes nothing.
    void Resize(int n)
    {
        if (n == count)
            return;
        if (n <= 0) {
            Free();
            return;
        }
        if constexpr (C_BLOCK) {
            if (n > MAX_COUNT)
                throw std::bad_alloc();
            // On failure the old block stays as it was.
            void* moved = std::realloc(data.get(), static_cast<size_t>(n) * sizeof(T));
            if (!moved)
                throw std::bad_alloc();
            (void)data.release();
            data.reset(static_cast<T*>(moved));
            if (n > count)
                Construct(data.get(), count, n);
            count = n;
            return;
        }
        Block block = Allocate(n);
        const int kept = n < count ? n : count;
        for (int i = kept - 1; i >= 0; --i) {
            if constexpr (std::is_nothrow_move_assignable_v<T>)
                block[i] = std::move(data[i]);
            else
                block[i] = data[i];
        }
        data = std::move(block);
        count = n;
    }

    // Element i, growing the array first when i is at or past the count.
    // A negative index addresses element 0 (an empty array grows to 10 for it).
    T& GrowToIndex(int i)
    {
        if (i < 0)
            i = 0;
        if (i >= count)
            Resize(DynArrayGrowthCount(i));
        return data[i];
    }

    // As GrowToIndex, but an empty array asked for an index below firstCount
    // grows to firstCount alone: a builder whose arrays are often tiny and
    // trimmed at the end then allocates each of them once.
    T& GrowToIndex(int i, int firstCount)
    {
        if (count == 0 && i >= 0 && i < firstCount) {
            Resize(firstCount);
            return data[i];
        }
        return GrowToIndex(i);
    }

    // Element i when it exists, else element 0; never grows. An empty array
    // gives a default element.
    const T& Get(int i) const
    {
        if (count == 0) {
            static const T defaultElement{};
            return defaultElement;
        }
        if (i < 0 || i >= count)
            i = 0;
        return data[i];
    }

    // Copies every element of other; the block is only reallocated when the
    // counts differ, so an equal-sized destination keeps its block.
    void Assign(const DynArray& other)
    {
        if (this == &other)
            return;
        if (count != other.count)
            SetSize(other.count);
        for (int i = 0; i < count; ++i)
            data[i] = other.data[i];
    }

    void Swap(DynArray& other) noexcept
    {
        data.swap(other.data);
        std::swap(count, other.count);
    }

private:
    // Numbers and pointers are zero by default; a record's default may not be.
    static constexpr bool ZERO_DEFAULT = std::is_arithmetic_v<T> || std::is_pointer_v<T>;
    static constexpr bool C_BLOCK = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                                    alignof(T) <= alignof(std::max_align_t);

    struct Release {
        void operator()(T* block) const noexcept
        {
            if constexpr (C_BLOCK)
                std::free(block);
            else
                delete[] block;
        }
    };
    using Block = std::unique_ptr<T[], Release>;

    // Elements first .. last - 1 of a C block get their default value.
    static void Construct(T* block, int first, int last)
    {
        if constexpr (ZERO_DEFAULT) {
            std::memset(static_cast<void*>(block + first), 0, static_cast<size_t>(last - first) * sizeof(T));
        } else {
            // Nothing to unwind: the block is not owned yet in Allocate.
            static_assert(std::is_nothrow_default_constructible_v<T>);
            for (int i = first; i < last; ++i)
                ::new (static_cast<void*>(block + i)) T();
        }
    }

    static Block Allocate(int n)
    {
        if (n > MAX_COUNT)
            throw std::bad_alloc();
        if constexpr (C_BLOCK && ZERO_DEFAULT) {
            // Zeroed, and for a large block only where it is touched.
            void* block = std::calloc(static_cast<size_t>(n), sizeof(T));
            if (!block)
                throw std::bad_alloc();
            return Block(static_cast<T*>(block));
        } else if constexpr (C_BLOCK) {
            void* block = std::malloc(static_cast<size_t>(n) * sizeof(T));
            if (!block)
                throw std::bad_alloc();
            Construct(static_cast<T*>(block), 0, n);
            return Block(static_cast<T*>(block));
        } else {
            return Block(new T[static_cast<size_t>(n)]());
        }
    }

    Block data;
    int count = 0;
};
