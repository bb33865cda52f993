/*
 * Divides the bytes after the header into whole records and grades the facet count against them.
 */
#include "shell/StlLayout.h"

StlLayout MeasureStl(uint32_t count, int64_t size)
{
    StlLayout layout;
    const int64_t body = size - STL_RECORDS_START;
    layout.records = body / STL_RECORD_SIZE;
    // 209 bytes leave 125: two records and 25 bytes over, so count 3 is Cut and count 2 is
    // TooLong.
    const bool whole = body % STL_RECORD_SIZE == 0;
    // 64 bits: no count can wrap onto the size.
    if (int64_t{count} == layout.records && whole)
        layout.fit = StlLayout::Fit::Exact;
    else if (count == 0 || int64_t{count} > layout.records)
        layout.fit = whole ? StlLayout::Fit::CountDisagrees : StlLayout::Fit::Cut;
    else
        layout.fit = StlLayout::Fit::TooLong;
    return layout;
}
