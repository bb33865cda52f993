#pragma once

// How a print destination's defaults become a device mode and a page size in
// pixels: the rules the CUPS spooler applies, kept apart from CUPS itself.

#include "platform/PrintSpooler.h"

#include <optional>
#include <string>

struct PrinterResolution {
    int x = 0;
    int y = 0;
    bool perCentimetre = false;  // else per inch
};

// The media in 1/100 mm: its size and the margins the printer cannot print on.
struct PrinterMedia {
    int width = 0;
    int length = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Without a resolution from the printer.
constexpr int DEFAULT_PRINTER_DPI = 300;
// Pages are drawn in memory: 600 dpi keeps an A4 page near 104 MB.
constexpr int MIN_PRINTER_DPI = 72;
constexpr int MAX_PRINTER_DPI = 600;

// A4 without margins, for a printer that names no media we know.
PrinterMedia DefaultPrinterMedia();

// An option value such as "600dpi", "300x600dpi" or "118dpcm"; nothing for
// anything else.
std::optional<PrinterResolution> ParseResolutionOption(const std::string& text);

// Dots per inch on each axis: per-centimetre values times 2.54, rounded; each
// axis clamped to 72..600. No resolution gives 300 dpi.
void ResolutionToDpi(const std::optional<PrinterResolution>& resolution, int& dpiX, int& dpiY);

// The device mode of a destination: its name, DM_PRINTQUALITY and
// DM_YRESOLUTION with the two dpi, and the media (A4 when none is given or
// the one given leaves nothing to print on).
DEVMODEA MakePrinterDevMode(const std::string& name, const std::optional<PrinterResolution>& resolution,
                            const std::optional<PrinterMedia>& media);

// The media of a device mode, checked as above.
PrinterMedia MediaOf(const DEVMODEA& mode);
// The dpi of a device mode: its print quality and y resolution when it has
// them, with the quality codes mapped and the 72..600 clamp; else 300.
void DpiOf(const DEVMODEA& mode, int& dpiX, int& dpiY);

// Pixels across the printable part of a length (1/100 mm, both margins off):
// round((length - margin1 - margin2) x dpi / 2540), at least 0.
int PrintablePixels(int length, int margin1, int margin2, int dpi);
