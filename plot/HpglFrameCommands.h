#pragma once

// The commands that set up the plotting frame: IN and BP reset the
// interpreter, BP starts a page, SC scales, IW clips, RO rotates; and SP,
// which selects the pen.

class HpglContext;

// In polygon mode: warns and gives true, and the command does nothing.
bool PolygonCheck(HpglContext& ctx);
void ResetLinePattern(HpglContext& ctx);

void Initialize(HpglContext& ctx);        // IN, ESC E
void BeginPlot(HpglContext& ctx);         // BP
void Scale(HpglContext& ctx);             // SC
void InputWindow(HpglContext& ctx);       // IW
void RotateCommand(HpglContext& ctx);     // RO
void SelectPenCommand(HpglContext& ctx);  // SP
