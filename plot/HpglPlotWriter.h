#pragma once

// The HP-GL and HP-GL/2 plot writers (`PlotView::WriteHpgl`,
// `PlotView::WriteHpgl2`): the drawing as plotter commands, the markup hidden
// in a WD label or an MG message that the reader takes back as markup.

#include <cstdint>
#include <string>

// A polyline-encoded (PE) number in 7-bit mode: the sign in bit 0, then
// base-32 digits from the least significant, each (v mod 32) + 63, the last
// one v + 95.
std::string HpglPeNumber(int64_t value);
