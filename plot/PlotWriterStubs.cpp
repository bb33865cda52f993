#include "plot/PlotView.h"

// The plot formats whose writers are still to come say so.

void PlotView::WriteDxf(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteIges(const std::string& path) { ShowWriteNotSupported(path); }
