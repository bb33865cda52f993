#pragma once

// Line types and dash patterns: LT chooses the line type and the pattern
// length, UL redefines the patterns of types 1 to 8, and each pen-down
// segment of a dashed type is cut into small polyline records. The pattern
// runs on across the vertices of a pen-down run; lifting the pen starts it
// afresh.

#include "plot/HpglState.h"

class HpglContext;

// ---- Commands ----
void LineType(HpglContext& ctx);      // LT
void UserLineType(HpglContext& ctx);  // UL

// The pattern starts afresh and no saved line type remains.
void ResetLinePattern(HpglContext& ctx);

// The built-in pattern of a line type 0 to 8 (type 0 has no dashes).
const LinePattern& DefaultLinePattern(int type);
// The pattern a line type 0 to 8 draws with: the user's (UL) or the built-in one.
const LinePattern& LinePatternOf(const HpglContext& ctx, int type);

// The pattern length in plotter units: millimetres, or a fraction of the
// P1-P2 diagonal (one unit added on each axis, as plotters measure it).
double PatternLengthUnits(const HpglContext& ctx);

// Draws the pen-down segment from lastPoint to current with the pattern as
// dashes and dots, carrying the phase to the next segment. Nothing for a
// zero-length segment or the first move after the pen went down.
void DrawPatternSegment(HpglContext& ctx, const LinePattern& pattern);
