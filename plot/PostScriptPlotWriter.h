#pragma once

// The PostScript and EPS plot writers (`PlotView::WritePostScript`,
// `PlotView::WriteEps`): the current page as moveto, lineto and stroke
// commands in plotter units. The PostScript prolog fits the drawing to the
// device's imageable area at print time, turning it when the orientations
// differ; the EPS file declares a bounding box at 72 points per inch and
// fits the drawing into it.
