#pragma once

// What the DXF and IGES plot writers share: coordinates in millimetres at
// the plot scale, and the pen's own colour as fractions, which each of them
// turns to its colour numbers by the colour mode in its own way.

#include "plot/DisplayList.h"
#include "plot/PlotView.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"

struct CadColorFractions {
    double red = 0.0;  // 0 to 1
    double green = 0.0;
    double blue = 0.0;
};

// Millimetres per plotter unit.
inline constexpr double CAD_MM_PER_UNIT = 0.025;

// A coordinate in plotter units, rotated already, in millimetres.
inline double CadMillimetres(int c)
{
    return c * globalSettings.plotScale * CAD_MM_PER_UNIT;
}

// The current pen's colour before any colour mode: the view's table on the
// HP-GL/2 pens, else the palette entry of the pen's colour key.
inline CadColorFractions CadPenColor(const PlotView& view)
{
    constexpr double PER_STEP = 0.00392156862745098;  // 1 / 255
    const int pen = view.currentPen;
    RgbColor color = RgbColor::Black;
    if (view.hpgl2Pens) {
        if (pen >= 1 && pen <= PLOT_PEN_COUNT)
            color = view.penColors[pen - 1];
    } else if (pen >= 1 && pen <= static_cast<int>(globalSettings.hpglPenColorKeys.size())) {
        color = PaletteColor(globalSettings.hpglPenColorKeys[pen - 1]);
    }
    return {color.red * PER_STEP, color.green * PER_STEP, color.blue * PER_STEP};
}
