#include "plot/PlotView.h"

#include "plot/HpglReader.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"

#include <algorithm>

namespace {

// Default colours of pens 1 to 8, repeated for the pens above.
constexpr RgbColor DEFAULT_PEN_COLORS[8] = {
    {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

uint8_t ColorByte(int level)
{
    return static_cast<uint8_t>(std::clamp(level, 0, 255));
}

}  // namespace

PlotView::PlotView() : SelectionView(true) {}

PlotView::~PlotView()
{
    // Silently: a failure has been shown by the writer that left it open.
    try {
        outputFile.Close();
    } catch (const OutputFailure&) {
    }
    ClearDirty();
}

bool PlotView::MarkDirty()
{
    dragging = false;
    grabbedHandle = -1;
    ScrolledView::MarkDirty();
    return false;
}

PlotPage* PlotView::CurrentPage() const
{
    return reader ? reader->currentPage : nullptr;
}

void PlotView::RotatePoint(IntPoint& p) const
{
    const IntPoint q = p;
    switch (rotation) {
    case 90:
        p.x = -q.y;
        p.y = q.x;
        break;
    case 180:
        p.x = -q.x;
        p.y = -q.y;
        break;
    case 270:
        p.x = q.y;
        p.y = -q.x;
        break;
    default:
        break;
    }
}

RgbColor PlotView::DefaultPenColor(int pen)
{
    return DEFAULT_PEN_COLORS[((pen - 1) % 8 + 8) % 8];
}

void PlotView::DefinePenColor(const DisplayListRecord& record)
{
    const int pen = record.Pen();
    if (pen == 0) {
        for (int k = 1; k <= PLOT_PEN_COUNT; ++k)
            penColors[k - 1] = DefaultPenColor(k);
        currentPen = 0;
        emittedPen = 0;
        return;
    }
    // Operands reach 0xFFFF; the table holds 256 pens.
    if (pen > PLOT_PEN_COUNT || record.dataCount < 1)
        return;
    if (record.IsDefaultColor()) {
        penColors[pen - 1] = DefaultPenColor(pen);
        return;
    }
    if (record.dataCount < 3)
        return;
    penColors[pen - 1] = RgbColor{ColorByte(record.Red()), ColorByte(record.Green()), ColorByte(record.Blue())};
    emittedPen = 0;
}

bool PlotView::IsPenEnabled(int pen) const
{
    if (pen < 1)
        return false;
    if (hpgl2Pens)
        return pen <= PLOT_PEN_COUNT && globalSettings.hpgl2PenEnabled[pen - 1] != 0;
    return pen <= static_cast<int>(globalSettings.hpglPenEnabled.size()) && globalSettings.hpglPenEnabled[pen - 1] != 0;
}

void PlotView::PenColor(RgbColor& out, int index) const
{
    const int pen = index + 1;
    RgbColor color = RgbColor::Black;
    if (hpgl2Pens) {
        if (pen >= 1 && pen <= PLOT_PEN_COUNT)
            color = penColors[pen - 1];
    } else if (pen >= 1 && pen <= static_cast<int>(globalSettings.hpglPenColorKeys.size())) {
        color = PaletteColor(globalSettings.hpglPenColorKeys[pen - 1]);
    }
    switch (globalSettings.colorMode) {
    case COLOR_MODE_MONOCHROME:
        out = RgbColor::Black;
        break;
    case COLOR_MODE_GREY: {
        const uint8_t level = ColorByte(Luminance(color.red, color.green, color.blue));
        out = RgbColor{level, level, level};
        break;
    }
    default:
        out = color;
        break;
    }
}

double PlotView::PenWidthMm() const
{
    if (penWidthWord != 0)
        return penWidthWord * 0.0001;
    if (hpgl2Pens)
        return 0.35;
    if (currentPen >= 1 && currentPen <= static_cast<int>(globalSettings.hpglPenWidths.size()))
        return globalSettings.hpglPenWidths[currentPen - 1];
    return 0.35;
}

void ShowNoDrawingToExport()
{
    if (!ErrorWasShown())
        ShowError("No drawing to export.");
}

void ShowWriteNotSupported(const std::string& path)
{
    // An input that failed to load has said enough.
    if (!ErrorWasShown())
        ShowError("Writing this format is not supported yet: " + path);
}
