#pragma once

// One plotted sheet of an interpreted HP-GL drawing: its display list, the
// markup list drawn over it, and the box of its point and polyline records.

#include "model/Geometry.h"
#include "plot/DisplayList.h"
#include "shell/DynArray.h"
#include "shell/OwningList.h"

// The box values of a page before its first point record.
constexpr int PLOT_EMPTY_BOX_MIN = 0x7FFFFF;
constexpr int PLOT_EMPTY_BOX_MAX = -0x800000;

// Margin added on each side of a box axis of zero extent after loading.
constexpr int PLOT_DEGENERATE_MARGIN = 40;

class PlotPage : public ListNode {
public:
    PlotPage() = default;
    // Members go in reverse order: the markup, then the words; ListNode unlinks.
    ~PlotPage() override = default;

    // While the page is built, the count is the allocated length and the
    // reader keeps the fill level; once closed, it ends exactly at PLOT_END.
    DynArray<int> words;
    // Empty, or a whole list ending with PLOT_END.
    DynArray<int> markup;
    Box2i box{PLOT_EMPTY_BOX_MIN, PLOT_EMPTY_BOX_MAX, PLOT_EMPTY_BOX_MIN, PLOT_EMPTY_BOX_MAX};
    // Set by the first point record: until then the box holds no point, so a
    // drawing far beyond the empty values still gets its real box.
    bool hasPoints = false;
    // Words the page's packed records save against the records they hold.
    int64_t packedWordsSaved = 0;

    // Adds a record's box to the page box.
    void ExtendBox(const Box2i& recordBox);
};
