#pragma once

// A plot view over a reader loaded from HP-GL bytes, set up as opening a
// document and ConvertFile leave it: dirty, extents and clip box the first
// page's box, rotation 0.

#include "plot/HpglReader.h"
#include "plot/PlotView.h"

#include <memory>
#include <string>

namespace plotviewtest {

struct LoadedView {
    std::unique_ptr<HpglReader> reader;
    std::unique_ptr<PlotView> view;
    PlotPage* Page() const { return reader->currentPage; }
};

// The bytes loaded (the test fails when they do not load), the view made on them.
LoadedView ViewOf(const std::string& hpgl);

}  // namespace plotviewtest
