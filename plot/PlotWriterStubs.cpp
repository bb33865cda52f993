#include "plot/PlotView.h"

// The plot formats whose writers are still to come say so.

void PlotView::WriteCgm(const std::string& path) { ShowWriteNotSupported(path); }
