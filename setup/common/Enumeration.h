#pragma once

// The two calls of a spooler enumeration, as setup and uninstall make them:
// the first asks for the size, the second fills a block of that size. The
// records are handed out only when the count the spooler gives fits the
// block, so no record past its end is read.

#include "platform/winsim/WinTypes.h"

#include <cstddef>
#include <new>
#include <span>
#include <vector>

// The step that failed, with the last error set; None when the list is there.
enum class EnumerationFault { None, Measure, Allocate, Fill };

template <class Record>
struct Enumeration {
    EnumerationFault fault = EnumerationFault::None;
    std::vector<winsim::BYTE> block;
    winsim::DWORD count = 0;

    std::span<const Record> Records() const { return {reinterpret_cast<const Record*>(block.data()), count}; }
};

// call(buffer, size, &needed, &returned) is the enumeration with its other
// arguments bound.
template <class Record, class Call>
Enumeration<Record> Enumerate(Call call)
{
    Enumeration<Record> list;
    winsim::DWORD needed = 0;
    winsim::DWORD returned = 0;
    if (!call(nullptr, 0, &needed, &returned) && winsim::GetLastError() != winsim::ERROR_INSUFFICIENT_BUFFER) {
        list.fault = EnumerationFault::Measure;
        return list;
    }
    try {
        list.block.assign(needed, 0);
    } catch (const std::bad_alloc&) {
        winsim::SetLastError(winsim::ERROR_NOT_ENOUGH_MEMORY);
        list.fault = EnumerationFault::Allocate;
        return list;
    }
    returned = 0;
    if (!call(list.block.data(), needed, &needed, &returned)) {
        list.fault = EnumerationFault::Fill;
        return list;
    }
    if (static_cast<std::size_t>(returned) * sizeof(Record) > list.block.size()) {
        winsim::SetLastError(winsim::ERROR_INSUFFICIENT_BUFFER);
        list.fault = EnumerationFault::Fill;
        return list;
    }
    list.count = returned;
    return list;
}
