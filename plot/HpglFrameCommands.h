#pragma once

// Frame and scaling: the commands that set up the plotting frame. IN and BP
// reset the interpreter, PG, AF and BP start a page, DF restores the
// defaults, IP and IR place P1 and P2, SC scales, IW clips and RO rotates.

class HpglContext;

// ---- Commands ----
void Initialize(HpglContext& ctx);                // IN, ESC E
void BeginPlot(HpglContext& ctx);                 // BP
void AdvancePage(HpglContext& ctx);               // PG, AF
void DefaultValues(HpglContext& ctx);             // DF
void InputP1P2Command(HpglContext& ctx);          // IP, by the dialect
void InputP1P2RelativeCommand(HpglContext& ctx);  // IR
void Scale(HpglContext& ctx);                     // SC
void InputWindow(HpglContext& ctx);               // IW
void RotateCommand(HpglContext& ctx);             // RO

// IP in HP-GL; IP (percent false) and IR (true) in HP-GL/2.
void InputP1P2(HpglContext& ctx);
void InputP1P2Hpgl2(HpglContext& ctx, bool percent);
// Recomputes the scaling rectangle and factors and what follows them.
void UpdateScaling(HpglContext& ctx);
