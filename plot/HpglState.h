#pragma once

// The interpreter state of the HP-GL reader, one plain record per area of the
// plotter: pen motion and scaling, the input window, pens, line types, PE
// decoding, fills, polygons, ticks, labels, fonts and downloaded characters.
// HpglContext holds one of each; they start zeroed, and SetDefaults and DF
// fill them.

#include "model/Geometry.h"

#include <array>
#include <cmath>
#include <cstdint>

// P1 and P2 (or the effective scaling rectangle), in plotter units.
struct HpglFrame {
    int p1x = 0;
    int p2x = 0;
    int p1y = 0;
    int p2y = 0;

    // From P1 to P2: what relative pen widths and the default hatch spacing follow.
    double Diagonal() const
    {
        const double dx = static_cast<double>(p2x) - p1x;
        const double dy = static_cast<double>(p2y) - p1y;
        return std::sqrt(dx * dx + dy * dy);
    }
};

// The default P1/P2 of each dialect, and with the axes exchanged for RO 90
// and 270. HP-GL/2's page is 10280 by 5840 units (257 by 146 mm); HP-GL
// centres the same page on the origin.
constexpr int HPGL2_PAGE_WIDTH = 10280;
constexpr int HPGL2_PAGE_HEIGHT = 5840;
constexpr HpglFrame HPGL1_FRAME{-5140, 5140, -2920, 2920};
constexpr HpglFrame HPGL1_FRAME_TURNED{-2920, 2920, -5140, 5140};
constexpr HpglFrame HPGL2_FRAME{0, HPGL2_PAGE_WIDTH, 0, HPGL2_PAGE_HEIGHT};
constexpr HpglFrame HPGL2_FRAME_TURNED{0, HPGL2_PAGE_HEIGHT, 0, HPGL2_PAGE_WIDTH};

// SC scaling types.
constexpr int HPGL_SCALE_ANISOTROPIC = 0;
constexpr int HPGL_SCALE_ISOTROPIC = 1;
constexpr int HPGL_SCALE_POINT_FACTOR = 2;

// Angles: the commands give degrees, turned into radians by multiplying by
// pi and then by 1/180, in that order.
constexpr double HPGL_PI = 3.141592653589793;
constexpr double HPGL_ONE_180TH = 0.005555555555555556;
constexpr double HpglRadians(double degrees)
{
    return degrees * HPGL_PI * HPGL_ONE_180TH;
}

// A pair of doubles: a point in user or plotter units.
struct HpglPoint {
    double x = 0.0;
    double y = 0.0;
};

// Pen motion, P1/P2, SC scaling and RO rotation.
struct HpglMotionState {
    HpglPoint current;              // after scaling and rotation, not rounded
    HpglPoint lastPoint;            // at the end of the previous committed move
    HpglPoint carriageReturnPoint;  // where a label's carriage return goes back to
    uint8_t penDown = 0;
    uint8_t lastPenDown = 0;
    uint8_t relative = 0;           // PR: pairs are offsets in user units
    uint8_t polygonMode = 0;
    uint8_t scalingOn = 0;
    int rotation = 0;               // 0, 90, 180 or 270, counter-clockwise
    HpglFrame p1p2;
    // xmin, xmax, ymin, ymax as SC gave them; for the point-factor type the
    // xmax and ymax fields hold the factors.
    Box2d scaleUser;
    int scaleType = HPGL_SCALE_ANISOTROPIC;
    HpglPoint scaleLeftBottom;      // isotropic placement, fractions
    HpglFrame scaleRect;            // P1/P2 narrowed on one axis for isotropic scaling
    HpglPoint scaleFactor;          // plotter units per user unit
};

// IW: the clip window.
struct HpglWindowState {
    Box2d inputWindowUser;           // the corners as given: x1, x2, y1, y2
    uint8_t inputWindowInUserUnits = 0;
    Box2i inputWindow;               // plotter units
    uint8_t inputWindowOn = 0;
    // The plotter's hard-clip limits, in plotter units: fills stop at them.
    Box2i hardClip;
};

// Pens 0 to 255; pen 0 is "no pen" and has no width.
constexpr int HPGL_PEN_SLOTS = 256;
constexpr int HPGL1_MAX_PEN = 16;
constexpr double HPGL_DEFAULT_PEN_WIDTH = 0.35;   // millimetres
constexpr double HPGL1_DF_PEN_WIDTH = 0.3;

struct HpglPenState {
    int currentPen = 0;
    std::array<double, HPGL_PEN_SLOTS> penWidths{};  // millimetres, by pen number
    uint8_t penWidthRelative = 0;                    // WU 1
    int penCount = 16;                               // NP, a power of two

    // The current pen's width in millimetres; pen 0 (no pen) has none.
    double CurrentWidth() const
    {
        return currentPen > 0 && currentPen < HPGL_PEN_SLOTS ? penWidths[currentPen] : 0.0;
    }
    // Every pen 0.35 mm, widths in millimetres.
    void ResetWidths()
    {
        penWidths.fill(HPGL_DEFAULT_PEN_WIDTH);
        penWidthRelative = 0;
    }
};

// LT 0, 1 to 8, or solid.
constexpr int HPGL_LINE_SOLID = 0x7FFF;
constexpr int HPGL_LINE_PATTERN_DASHES = 10;
constexpr int HPGL_LINE_PATTERN_TYPES = 9;
// DF's pattern length, and LT's when its length is missing: 4 percent of the diagonal.
constexpr double HPGL_DEFAULT_PATTERN_LENGTH = 0.04;

// One dash pattern: per dash a kind (0 line, 1 dot; -1 after the last) and its
// start and end as fractions of the pattern length.
struct LinePattern {
    std::array<int, HPGL_LINE_PATTERN_DASHES + 1> kinds{};
    std::array<double, HPGL_LINE_PATTERN_DASHES> starts{};
    std::array<double, HPGL_LINE_PATTERN_DASHES> ends{};
};

struct HpglSavedLineType {
    int lineType = HPGL_LINE_SOLID;
    double patternLength = 0.0;
    double patternPhase = 0.0;
    uint8_t patternLengthAbsolute = 0;
};

struct HpglLineTypeState {
    int lineType = HPGL_LINE_SOLID;
    // Per type 0 to 8: the pattern is the user's (UL) rather than the built-in one.
    std::array<uint8_t, HPGL_LINE_PATTERN_TYPES> usesUserPattern{};
    std::array<LinePattern, HPGL_LINE_PATTERN_TYPES> userLinePatterns{};
    uint8_t patternAdaptive = 0;
    double patternLength = 0.0;          // fraction of the P1-P2 diagonal, or mm
    uint8_t patternLengthAbsolute = 0;
    double patternPhase = 0.0;           // in (-1, 0]
    HpglSavedLineType savedLineType;
    uint8_t savedLineTypeValid = 0;
    // The pen-down run so far was drawn as dots or dashes, whose records are
    // closed: a solid line after them starts from the run's last point.
    uint8_t runPatterned = 0;
};

// PE decoding.
struct HpglPeState {
    int peFractionBits = 0;
    int peBase = 64;
};

// A user raster fill (RF): pen numbers 0 to 15, row by row.
constexpr int HPGL_RASTER_FILLS = 8;
constexpr int HPGL_RASTER_FILL_PIXELS = 4096;
constexpr int HPGL_USER_FILL_GAPS = 20;

struct RasterFill {
    uint8_t defined = 0;
    uint8_t usesPens = 0;
    int width = 0;
    int height = 0;
    std::array<uint8_t, HPGL_RASTER_FILL_PIXELS> pixels{};
};

struct HpglFillState {
    int fillType = 1;
    std::array<double, 2> hatchSpacing{};            // FT 3 and FT 4
    std::array<uint8_t, 2> hatchSpacingInUserUnits{};
    std::array<uint8_t, 2> hatchSpacingDefault{};
    std::array<double, 2> hatchAngle{};              // radians
    std::array<double, HPGL_USER_FILL_GAPS> userFillGaps{};  // -1 after the last
    std::array<RasterFill, HPGL_RASTER_FILLS> rasterFills{};
    int fillPatternIndex = 0;
    uint8_t fillPatternUsesPens = 0;
    HpglPoint anchorUser;
    IntPoint anchor;
    uint8_t anchorInUserUnits = 0;
    float shadingLevel = 0.0f;
};

// The polygon buffer: parts of (flag, x, y) entries.
constexpr int HPGL_POLYGON_ENTRIES = 2000;

struct PolygonEntry {
    int flag = 0;
    int x = 0;
    int y = 0;
};

struct HpglPolygonState {
    std::array<PolygonEntry, HPGL_POLYGON_ENTRIES> polygon{};
    int polygonLast = 0;       // last used entry
    int polygonPartStart = 0;  // header of the part being built
    HpglPoint polygonStartPoint;
};

// CT, CI, TL, XT, YT.
struct HpglTickState {
    uint8_t chordToleranceMode = 0;
    std::array<double, 2> tickLengths{};  // fractions of the P1-P2 extent
};

// Label texts and their attributes.
constexpr int HPGL_LABEL_BUFFER = 4096;  // 4095 bytes and a NUL
constexpr uint8_t HPGL_ETX = 3;

struct HpglLabelState {
    uint8_t labelTerminator = HPGL_ETX;
    std::array<char, HPGL_LABEL_BUFFER> labelBuffer{};
    HpglPoint labelDirection;
    uint8_t labelDirectionRelative = 0;
    int labelPath = 0;
    int lineFeedReverse = 0;
    int labelOrigin = 1;
    HpglPoint charSize;                 // plotter units, or fractions of P2 - P1
    uint8_t charSizeRelative = 0;
    HpglPoint extraSpace;
    double slant = 0.0;
    int standardSet = 0;
    int alternateSet = 0;
    uint8_t alternateSelected = 0;
    uint8_t printUndefined = 0;
    uint8_t symbolChar = 0;             // SM, 0 when off
};

// SD and AD font definitions.
struct HpglFontState {
    HpglPoint standardFontSize;
    HpglPoint alternateFontSize;
    int standardFontWeight = 0;
    int alternateFontWeight = 0;
};

// DL: downloaded character strokes and where each code's glyph starts.
constexpr int HPGL_DOWNLOAD_BUFFER = 25516;
constexpr int HPGL_DOWNLOAD_FIRST_CODE = 33;
constexpr int HPGL_DOWNLOAD_LAST_CODE = 126;
constexpr int HPGL_NO_GLYPH = -1;

struct HpglDownloadState {
    std::array<int8_t, HPGL_DOWNLOAD_BUFFER> downloadBuffer{};  // glyphs in the stroke format
    int downloadLength = 0;
    // Per code 33 to 126: where its glyph starts, or HPGL_NO_GLYPH.
    std::array<int, HPGL_DOWNLOAD_LAST_CODE - HPGL_DOWNLOAD_FIRST_CODE + 1> glyphs{};

    HpglDownloadState() { glyphs.fill(HPGL_NO_GLYPH); }
};
