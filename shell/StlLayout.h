#pragma once

#include <cstdint>

// Binary STL: an 80-byte header, a 32-bit facet count, then 50-byte records.
constexpr int64_t STL_HEADER_SIZE = 80;
constexpr int64_t STL_RECORDS_START = STL_HEADER_SIZE + 4;
constexpr int64_t STL_RECORD_SIZE = 50;

// How a binary STL's facet count and its size agree. Exporters that stream
// their facets write the count as 0 or leave an estimate, so the records the
// file holds decide; detection and the reader read a file the same way.
struct StlLayout {
    enum class Fit {
        Exact,          // the count's records fill the file
        CountDisagrees, // count 0 or above the records held, which are whole
        Cut,            // count 0 or above the records held, the last cut short
        TooLong,        // bytes beyond the count's records
    };

    Fit fit = Fit::Exact;
    int64_t records = 0;  // whole records after the header
};

// The layout of a file of size bytes (at least STL_RECORDS_START) whose header gives count.
StlLayout MeasureStl(uint32_t count, int64_t size);
