// The interpreter's initial state and DF, the defaults of the drawing
// features. DF leaves the pen position, the selected pen and its colour, P1
// and P2, the rotation and the HP-GL/2 mode as they are.

#include "plot/HpglReader.h"

#include <cmath>

namespace {

// The largest double below 114: 0.285 cm at 400 units per cm, as computed.
constexpr double DEFAULT_CHAR_WIDTH = 0.285 * 400;
constexpr double DEFAULT_CHAR_HEIGHT = 150.0;
// Pins the rounding of the product: writing 114.0 in its place would not compile.
static_assert(DEFAULT_CHAR_WIDTH < 114.0);

}  // namespace

// The frame, the HP-GL/2 mode and the pen position must be set before the call at the end, because
// SetFeatureDefaults reads all three.
void HpglReader::SetDefaults()
{
    motion.current = HpglPoint{};
    motion.carriageReturnPoint = HpglPoint{};
    motion.lastPoint = HpglPoint{};
    hpgl2 = 0;
    motion.penDown = 0;
    motion.lastPenDown = 0;
    motion.rotation = 0;
    motion.p1p2 = HPGL1_FRAME;
    // No pen is selected; PenMargin gives 0 for it, so boxes are not widened.
    pens.currentPen = 0;
    // Fills every slot first; with hpgl2 at 0, the call below then overwrites slots 1 to
    // HPGL1_MAX_PEN.
    pens.penWidths.fill(HPGL_DEFAULT_PEN_WIDTH);
    pens.penWidthRelative = 0;
    SetFeatureDefaults();
}

void HpglReader::SetFeatureDefaults()
{
    polygon.polygon[0].flag = 0;

    ticks.chordToleranceMode = 0;
    motion.relative = 0;
    motion.scalingOn = 0;
    motion.polygonMode = 0;
    // Only the switch is cleared. The rectangle keeps its old values, which LineTo and AddFillDot
    // ignore while the switch is off.
    window.inputWindowOn = 0;
    labels.printUndefined = 0;

    pens.penCount = 16;

    lineTypes.lineType = HPGL_LINE_SOLID;
    lineTypes.patternLength = 0.04;
    lineTypes.patternLengthAbsolute = 0;
    lineTypes.patternPhase = 0.0;
    lineTypes.savedLineTypeValid = 0;
    lineTypes.usesUserPattern.fill(0);

    fill.fillType = 1;
    const HpglFrame& f = motion.p1p2;
    const double dx = static_cast<double>(f.p2x) - f.p1x;
    const double dy = static_cast<double>(f.p2y) - f.p1y;
    // One hundredth of the distance from P1 to P2: corners 3000 and 4000 units apart give a
    // diagonal of 5000 and a spacing of 50. It is computed from the frame of this moment, so DF
    // after a change of P1 and P2 gives another spacing.
    fill.hatchSpacing.fill(0.01 * std::sqrt(dx * dx + dy * dy));
    fill.hatchSpacingInUserUnits.fill(0);
    fill.hatchSpacingDefault.fill(1);
    fill.hatchAngle.fill(0.0);
    fill.userFillGaps[0] = -1;
    fill.anchorUser = HpglPoint{};
    fill.anchor = IntPoint{};
    fill.anchorInUserUnits = 0;
    fill.shadingLevel = 100.0f;
    // Drops the definitions by their mark alone; the other contents of each entry stay.
    for (RasterFill& raster : fill.rasterFills)
        raster.defined = 0;
    ticks.tickLengths = {0.005, 0.005};
    fill.fillPatternIndex = 1;
    fill.fillPatternUsesPens = 1;

    labels.symbolChar = 0;
    // In HP-GL/2 mode the widths already set survive DF.
    if (!hpgl2)
        for (int pen = 1; pen <= HPGL1_MAX_PEN; ++pen)
            pens.penWidths[pen] = HPGL1_DF_PEN_WIDTH;

    labels.charSize = HpglPoint{DEFAULT_CHAR_WIDTH, DEFAULT_CHAR_HEIGHT};
    // Both fonts copy the size just assigned, so this has to follow it.
    fonts.standardFontSize = labels.charSize;
    fonts.alternateFontSize = labels.charSize;
    // A unit vector along the x axis, so labels run horizontally.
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

    // Carriage returns now go back to where the pen stands, which is the origin when SetDefaults
    // makes the call.
    motion.carriageReturnPoint = motion.current;
}
