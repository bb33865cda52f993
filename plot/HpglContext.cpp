// The context of an HP-GL parse: its parameter scanners, its reports, and
// the interpreter's initial state and DF defaults.
//
// The scanners skip the separators around a number, accept a sign anywhere
// before it, and report a missing number by returning false without a
// message; each handler picks its own default. DF leaves the pen position,
// the selected pen and its colour, P1 and P2, the rotation and the HP-GL/2
// mode as they are.

#include "plot/HpglContext.h"

#include "plot/HpglLimits.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPens.h"
#include "shell/Numeric.h"

#include <climits>
#include <cstdint>


namespace {

// Bytes before a number; a '-' among them makes it negative.
bool IsLeadingSeparator(uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '+' || c == ',' || c == '-';
}

// Skips the bytes before a number; true when a '-' was among them.
bool SkipLeadingSeparators(const uint8_t*& cursor)
{
    bool negative = false;
    while (IsLeadingSeparator(*cursor)) {
        if (*cursor == '-')
            negative = true;
        ++cursor;
    }
    return negative;
}

// Bytes after a number, the command terminator included.
bool IsTrailingSeparator(uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

// Skipped between the digits of a number.
bool IsDigitFiller(uint8_t c)
{
    return c == 0 || c == '\n' || c == '\r';
}

// Fifteen decimal digits stay below 2^53, where a double holds every integer.
constexpr int EXACT_DIGITS = 15;

// A run of digits and fillers from the cursor, the first `limit` digits
// taken (counted in `taken`) as value * 10 + digit in doubles, the rest
// passed over. Up to EXACT_DIGITS the doubles are exact, so an integer
// carries the value there and the doubles take over after it.
double ReadDigitRun(const uint8_t*& cursor, int limit, int& taken)
{
    uint64_t exact = 0;
    double value = 0.0;
    for (;; ++cursor) {
        const uint8_t c = *cursor;
        if (!IsDigit(c)) {
            if (IsDigitFiller(c))
                continue;
            break;
        }
        if (taken >= limit)
            continue;
        if (taken < EXACT_DIGITS) {
            exact = exact * 10 + static_cast<uint64_t>(c - '0');
        } else {
            if (taken == EXACT_DIGITS)
                value = static_cast<double>(exact);
            value = value * 10 + (c - '0');
        }
        ++taken;
    }
    return taken <= EXACT_DIGITS ? static_cast<double>(exact) : value;
}

// The PE flag characters, which end a PE number unread.
bool IsPeFlag(uint8_t c)
{
    const uint8_t k = c & 0x7F;
    return k == '7' || (k >= ':' && k <= '>');
}

// The largest double below 114: 0.285 cm at 400 units per cm, as computed.
constexpr double DEFAULT_CHAR_WIDTH = 0.285 * 400;
constexpr double DEFAULT_CHAR_HEIGHT = 150.0;
static_assert(DEFAULT_CHAR_WIDTH < 114.0);

}  // namespace

HpglContext::HpglContext(HpglReader& input, OwningListOf<PlotPage>& pages)
    : input(input), cursor(input.cursor), builder(pages, motion.current, pens, window)
{
    builder.beforeClose = [this] { LiftPen(*this); };
    builder.pagePen = [this](PlotPenSelection& selection) { return PagePen(*this, selection); };
}

void HpglContext::Warning(const std::string& text)
{
    input.Warning(text);
}

bool HpglContext::Error(const std::string& text)
{
    return input.Error(text);
}

bool HpglContext::ReadInt(int& out)
{
    const bool negative = SkipLeadingSeparators(cursor);
    if (!IsDigit(*cursor))
        return false;
    // Unsigned, so that overflow wraps as 32-bit arithmetic does.
    uint32_t value = 0;
    for (;;) {
        const uint8_t c = *cursor;
        if (IsDigit(c))
            value = value * 10u + static_cast<uint32_t>(c - '0');
        else if (!IsDigitFiller(c))
            break;
        ++cursor;
    }
    if (negative)
        value = 0u - value;
    out = static_cast<int>(value);
    while (IsTrailingSeparator(*cursor))
        ++cursor;
    return true;
}

bool HpglContext::ReadReal(double& out)
{
    const bool negative = SkipLeadingSeparators(cursor);
    if (!IsDigit(*cursor) && *cursor != '.')
        return false;

    int integerDigits = 0;
    const double integerPart = ReadDigitRun(cursor, INT_MAX, integerDigits);

    double fraction = 0.0;
    int fractionDigits = 0;
    bool hadFraction = false;
    if (*cursor == '.') {
        hadFraction = true;
        ++cursor;
        fraction = ReadDigitRun(cursor, MAX_DECIMAL_DIGITS, fractionDigits);
    }

    int exponent = 0;
    const uint8_t letter = *cursor;
    if (letter == 'E' || letter == 'e' || letter == 'D') {
        const uint8_t* letterAt = cursor;
        ++cursor;
        int value = 0;
        bool found = false;
        {
            // The general integer reader, silenced: a missing exponent is no error.
            ErrorReportingOff silent(input);
            found = input.ReadInt(value);
        }
        if (found) {
            exponent = value;
        } else if (hadFraction) {
            // After a fraction the scan steps back one byte from where it stopped.
            cursor = cursor - 1 < letterAt ? letterAt : cursor - 1;
        } else {
            cursor = letterAt;
        }
    }

    out = ComposeDecimal(integerPart, fraction, fractionDigits, negative, exponent);

    while (IsTrailingSeparator(*cursor))
        ++cursor;
    return true;
}

bool HpglContext::DecodePeNumber(int& out)
{
    const uint32_t base = pe.peBase == 32 ? 32u : 64u;
    uint32_t value = 0;
    uint32_t multiplier = 1;
    for (;;) {
        const uint8_t c = *cursor;
        // An ESC ends the number too, so a PE cut short mid-number leaves the
        // escape sequence after it to the dispatcher.
        if (c == HPGL_END_MARKER || c == HPGL_ESC || IsPeFlag(c))
            return false;
        ++cursor;
        bool last;
        int k;
        if (base == 32) {
            k = c & 0x7F;
            last = k >= 95;
            if (last)
                k -= 32;
        } else {
            last = (c & 0x80) != 0;
            k = last ? (c & 0x7F) : c;
        }
        const int digit = k - 63;
        if (digit >= 0 && static_cast<uint32_t>(digit) < base) {
            value += static_cast<uint32_t>(digit) * multiplier;
            multiplier *= base;
        }
        if (last)
            break;
    }
    const int magnitude = static_cast<int>(value >> 1);
    out = (value & 1u) ? -magnitude : magnitude;
    return true;
}

void HpglContext::SetDefaults()
{
    motion.current = HpglPoint{};
    motion.carriageReturnPoint = HpglPoint{};
    motion.lastPoint = HpglPoint{};
    hpgl2 = 0;
    motion.penDown = 0;
    motion.lastPenDown = 0;
    motion.rotation = 0;
    motion.p1p2 = HPGL1_FRAME;
    // A drawing that never selects a pen draws with pen 1, as plotters and
    // printers do; a markup text's pens are its own.
    pens.currentPen = markup.nested ? 0 : 1;
    pens.ResetWidths();
    window.hardClip = Box2i{-HPGL_HARD_CLIP_LIMIT, HPGL_HARD_CLIP_LIMIT, -HPGL_HARD_CLIP_LIMIT, HPGL_HARD_CLIP_LIMIT};
    SetFeatureDefaults();
}

void HpglContext::SetFeatureDefaults()
{
    polygon.polygon[0].flag = 0;

    ticks.chordToleranceMode = 0;
    motion.relative = 0;
    motion.scalingOn = 0;
    motion.polygonMode = 0;
    window.inputWindowOn = 0;
    labels.printUndefined = 0;

    pens.penCount = 16;

    lineTypes.lineType = HPGL_LINE_SOLID;
    lineTypes.patternLength = HPGL_DEFAULT_PATTERN_LENGTH;
    lineTypes.patternLengthAbsolute = 0;
    lineTypes.patternPhase = 0.0;
    lineTypes.savedLineTypeValid = 0;
    lineTypes.usesUserPattern.fill(0);

    fill.fillType = 1;
    fill.hatchSpacing.fill(0.01 * motion.p1p2.Diagonal());
    fill.hatchSpacingInUserUnits.fill(0);
    fill.hatchSpacingDefault.fill(1);
    fill.hatchAngle.fill(0.0);
    fill.userFillGaps[0] = -1;
    fill.anchorUser = HpglPoint{};
    fill.anchor = IntPoint{};
    fill.anchorInUserUnits = 0;
    fill.shadingLevel = 100.0f;
    for (RasterFill& raster : fill.rasterFills)
        raster.defined = 0;
    ticks.tickLengths = {0.005, 0.005};
    fill.fillPatternIndex = 1;
    fill.fillPatternUsesPens = 1;

    labels.symbolChar = 0;
    if (!hpgl2)
        for (int pen = 1; pen <= HPGL1_MAX_PEN; ++pen)
            pens.penWidths[pen] = HPGL1_DF_PEN_WIDTH;

    labels.charSize = HpglPoint{DEFAULT_CHAR_WIDTH, DEFAULT_CHAR_HEIGHT};
    fonts.standardFontSize = labels.charSize;
    fonts.alternateFontSize = labels.charSize;
    labels.labelDirection = HpglPoint{1.0, 0.0};
    labels.extraSpace = HpglPoint{};
    labels.slant = 0.0;
    labels.labelTerminator = HPGL_ETX;
    labels.labelBuffer[0] = '\0';
    labels.labelDirectionRelative = 0;
    labels.labelPath = 0;
    labels.lineFeedReverse = 0;
    labels.labelOrigin = 1;
    fonts.standardFontWeight = 0;
    fonts.alternateFontWeight = 0;
    labels.charSizeRelative = 0;
    labels.alternateSelected = 0;
    labels.alternateSet = 0;
    labels.standardSet = 0;

    download.downloadLength = 0;
    download.glyphs.fill(HPGL_NO_GLYPH);

    motion.carriageReturnPoint = motion.current;
}
