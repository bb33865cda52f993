#pragma once

// Stroke fonts: the geometry of the character cell, one glyph drawn as
// polylines of the page, and the AD and SD font definitions.

#include "plot/HpglState.h"
#include "plot/StrokeFont.h"

#include <cstdint>

class HpglContext;

// ---- Commands ----
void AlternateFontDefinition(HpglContext& ctx);  // AD
void StandardFontDefinition(HpglContext& ctx);   // SD

// The current character cell, in plotter units before RO: the unit label
// direction, the character size (w, h), and the advance (cell width, line
// spacing) with the extra space included.
struct CharacterCellGeometry {
    HpglPoint direction;
    HpglPoint size;
    HpglPoint advance;
};
CharacterCellGeometry CharacterCell(const HpglContext& ctx);

// Draws the glyph of code with its lower left corner at origin: each stroke
// one solid polyline in the current pen, turned to direction and RO. Leaves
// the current point on the last stroke point; the pen state and lastPoint
// stay as they were.
void DrawStrokeGlyph(HpglContext& ctx, uint8_t code, HpglPoint origin, HpglPoint direction, HpglPoint size);

// (run, rise) over its length; false when it has none.
bool UnitDirection(double run, double rise, HpglPoint& out);

// An offset in the label frame turned by the unit direction, then by RO.
HpglPoint TurnedOffset(const HpglContext& ctx, HpglPoint offset, HpglPoint direction);
