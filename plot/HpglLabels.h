#pragma once

// Labels and their attributes: LB draws a text in the stroke font, BL
// stores one that PB draws later (HP-GL only), CP moves the pen by
// character cells; the attribute commands set the terminator, direction,
// path, origin, size, slant, spacing, character sets and symbol mode.

#include "plot/HpglState.h"

class HpglContext;

// ---- Commands ----
void Label(HpglContext& ctx);                // LB
void BufferLabel(HpglContext& ctx);          // BL
void PrintBufferedLabel(HpglContext& ctx);   // PB
void CharacterPlot(HpglContext& ctx);        // CP
void DefineLabelTerminator(HpglContext& ctx);  // DT
void AbsoluteDirection(HpglContext& ctx);    // DI
void RelativeDirection(HpglContext& ctx);    // DR
void DirectionVertical(HpglContext& ctx);    // DV
void LabelOrigin(HpglContext& ctx);          // LO
void AbsoluteCharSize(HpglContext& ctx);     // SI
void RelativeCharSize(HpglContext& ctx);     // SR
void CharacterSlant(HpglContext& ctx);       // SL
void ExtraSpace(HpglContext& ctx);           // ES
void SelectAlternate(HpglContext& ctx);      // SA
void SelectStandard(HpglContext& ctx);       // SS
void DesignateAlternateSet(HpglContext& ctx);  // CA
void DesignateStandardSet(HpglContext& ctx);   // CS
void SymbolMode(HpglContext& ctx);           // SM
void CharacterMode(HpglContext& ctx);        // CM

// SM's character drawn centred on the current point, which stays where it
// is; a pen-down run goes on from it.
void DrawSymbol(HpglContext& ctx);
