#include "plot/PlotView.h"

// The plot formats whose writers are still to come say so.

void PlotView::WriteDxf(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WritePostScript(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteEps(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteCgm(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteBmp(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WritePcx(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteJpeg(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteTiff(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WritePng(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteIges(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteXpm(const std::string& path) { ShowWriteNotSupported(path); }
void PlotView::WriteXpmList(const std::string& path) { ShowWriteNotSupported(path); }
