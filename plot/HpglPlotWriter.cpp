#include "plot/PlotView.h"

// Placeholders until the HP-GL writers land.
void PlotView::WriteHpgl(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteHpgl2(const std::string& path) { ShowWriteNotSupported(path); }
