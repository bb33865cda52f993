#pragma once

// Labels and fonts. For now the labels only consume their bytes, so that
// what follows them is read as commands again.

class HpglContext;

void ReadLabelText(HpglContext& ctx);          // LB, BL
void DefineLabelTerminator(HpglContext& ctx);  // DT
void SymbolMode(HpglContext& ctx);             // SM
