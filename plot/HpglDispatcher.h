#pragma once

// Finding the next command in the stream and carrying it out: mnemonics,
// escape sequences, Entrust trailers, and the skipping of everything else.

#include "plot/HpglCommands.h"

#include <cstdint>

class HpglContext;

// Reads and carries out one command; false when the data ended or an
// error ended the parse.
bool ParseCommand(HpglContext& ctx);
// The escape sequence after an ESC byte; false ends the parse.
bool HandleEscape(HpglContext& ctx);

void RunCommand(HpglContext& ctx, HpglCommand command);
void SkipCommand(HpglContext& ctx);
void SkipToNextEscape(HpglContext& ctx);
void PlotCommand(HpglContext& ctx, HpglCommand command);
void DefineLabelTerminator(HpglContext& ctx);
void ReadLabelText(HpglContext& ctx);
void ReadWdText(HpglContext& ctx, uint8_t terminator);
void ReadMgText(HpglContext& ctx);
void PolylineEncoded(HpglContext& ctx);
void SymbolMode(HpglContext& ctx);
bool SkipDeviceControl(HpglContext& ctx);
