/*
 * Turns resolution and media values into a device mode and reads them back out, replacing what
 * cannot be used with defaults. ParseResolutionOption gives the raw numbers, ResolutionToDpi
 * converts and clamps them, and MakePrinterDevMode stores the result. MediaOf and DpiOf check
 * again on the way out, because a device mode can be changed by its holder in between.
 * PrintablePixels then gives the page size in pixels from those media and dpi.
 */
#include "platform/PrinterSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// 100 m: no media is longer, and sizes stay far from int overflow.
constexpr int MAX_MEDIA_LENGTH = 10000000;

int ClampDpi(long value)
{
    return static_cast<int>(std::clamp<long>(value, MIN_PRINTER_DPI, MAX_PRINTER_DPI));
}

// Per centimetre to per inch, rounded; inputs are clamped first, so no overflow.
long PerInch(long value, bool perCentimetre)
{
    if (!perCentimetre)
        return value;
    const double v = static_cast<double>(std::clamp<long>(value, 0, 1000000));
    // 118 per centimetre is 299.72 per inch, which gives 300.
    return std::lround(v * 2.54);
}

bool Usable(const PrinterMedia& m)
{
    // The margins are added in 64 bits, as two large ints could overflow, and must leave at least
    // 1/100 mm each way.
    return m.width > 0 && m.length > 0 && m.width <= MAX_MEDIA_LENGTH && m.length <= MAX_MEDIA_LENGTH &&
           m.left >= 0 && m.right >= 0 && m.top >= 0 && m.bottom >= 0 &&
           int64_t{m.left} + m.right < m.width && int64_t{m.top} + m.bottom < m.length;
}

// A positive decimal number at text, at most 7 digits; advances text.
bool ReadNumber(const char*& text, long& value)
{
    const char* start = text;
    value = 0;
    while (*text >= '0' && *text <= '9') {
        // An eighth digit fails the whole number, which keeps the value at 9999999 or less, within
        // an int.
        if (text - start >= 7)
            return false;
        value = value * 10 + (*text - '0');
        ++text;
    }
    return text > start && value > 0;
}

}  // namespace

PrinterMedia DefaultPrinterMedia()
{
    PrinterMedia a4;
    a4.width = 21000;
    a4.length = 29700;
    return a4;
}

std::optional<PrinterResolution> ParseResolutionOption(const std::string& text)
{
    const char* p = text.c_str();
    PrinterResolution resolution;
    long x = 0;
    long y = 0;
    if (!ReadNumber(p, x))
        return std::nullopt;
    // A single number serves both axes: "600dpi" gives 600 by 600, while "300x600dpi" overwrites y
    // with 600.
    y = x;
    if (*p == 'x' && !ReadNumber(++p, y))
        return std::nullopt;
    // The whole rest of the text must be the unit, so "600dpi " with a trailing space is refused.
    if (std::strcmp(p, "dpcm") == 0)
        resolution.perCentimetre = true;
    else if (std::strcmp(p, "dpi") != 0)
        return std::nullopt;
    resolution.x = static_cast<int>(x);
    resolution.y = static_cast<int>(y);
    return resolution;
}

void ResolutionToDpi(const std::optional<PrinterResolution>& resolution, int& dpiX, int& dpiY)
{
    if (!resolution || resolution->x <= 0 || resolution->y <= 0) {
        dpiX = dpiY = DEFAULT_PRINTER_DPI;
        return;
    }
    dpiX = ClampDpi(PerInch(resolution->x, resolution->perCentimetre));
    dpiY = ClampDpi(PerInch(resolution->y, resolution->perCentimetre));
}

DEVMODEA MakePrinterDevMode(const std::string& name, const std::optional<PrinterResolution>& resolution,
                            const std::optional<PrinterMedia>& media)
{
    DEVMODEA mode;
    mode.deviceName = name;
    mode.fields = DM_PRINTQUALITY | DM_YRESOLUTION;
    ResolutionToDpi(resolution, mode.printQuality, mode.yResolution);
    // Unusable media are replaced as a whole, margins too, so sizes from two sources are never
    // mixed.
    const PrinterMedia m = media && Usable(*media) ? *media : DefaultPrinterMedia();
    mode.paperWidth = m.width;
    mode.paperLength = m.length;
    mode.marginLeft = m.left;
    mode.marginTop = m.top;
    mode.marginRight = m.right;
    mode.marginBottom = m.bottom;
    return mode;
}

PrinterMedia MediaOf(const DEVMODEA& mode)
{
    PrinterMedia m;
    m.width = mode.paperWidth;
    m.length = mode.paperLength;
    m.left = mode.marginLeft;
    m.top = mode.marginTop;
    m.right = mode.marginRight;
    m.bottom = mode.marginBottom;
    return Usable(m) ? m : DefaultPrinterMedia();
}

void DpiOf(const DEVMODEA& mode, int& dpiX, int& dpiY)
{
    if (!(mode.fields & DM_PRINTQUALITY)) {
        dpiX = dpiY = DEFAULT_PRINTER_DPI;
        return;
    }
    // Codes are mapped before the clamp, which would otherwise turn the negative ones into 72:
    // DMRES_HIGH gives 600 and DMRES_DRAFT 75.
    dpiX = ClampDpi(QualityToDpi(mode.printQuality));
    // The y resolution has no codes and is only clamped; without its flag the x value is used for
    // both axes.
    dpiY = mode.fields & DM_YRESOLUTION ? ClampDpi(mode.yResolution) : dpiX;
}

int PrintablePixels(int length, int margin1, int margin2, int dpi)
{
    const double printable = static_cast<double>(int64_t{length} - margin1 - margin2);
    if (printable <= 0 || dpi <= 0)
        return 0;
    // An A4 width of 21000 without margins at 300 dpi is 2480.3 pixels, rounded to 2480.
    const double pixels = std::round(printable * dpi / 2540.0);
    // Converting a double beyond the int range is undefined, so the result is capped first.
    return pixels >= 2147483647.0 ? 2147483647 : static_cast<int>(pixels);
}
