#pragma once

// Labels and fonts. For now the text-carrying commands only consume their
// bytes, so that what follows them is read as commands again.

#include <cstdint>

class HpglContext;

void ReadLabelText(HpglContext& ctx);          // LB, BL
void DefineLabelTerminator(HpglContext& ctx);  // DT
void WriteToDisplay(HpglContext& ctx);         // WD
void ReadMgText(HpglContext& ctx);             // MG
void SymbolMode(HpglContext& ctx);             // SM

// The text of WD up to the terminator, an ESC or the end of the data.
void ReadWdText(HpglContext& ctx, uint8_t terminator);
