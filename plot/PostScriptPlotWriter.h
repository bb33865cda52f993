#pragma once

// The PostScript and EPS plot writers (`PlotView::WritePostScript`,
// `PlotView::WriteEps`): the current page as moveto, lineto and stroke
// commands in plotter units. The PostScript prolog fits the drawing to the
// device's imageable area at print time, turning it when the orientations
// differ; the EPS file declares a bounding box at 72 points per inch and
// fits the drawing into it.

// A path is stroked and begun again once it holds more than this many
// moveto and lineto items, so no path holds more than two items beyond it:
// some interpreters limit the length of a path.
inline constexpr int POSTSCRIPT_PATH_ITEMS = 1000;
