#pragma once

// Pens: SP selects the pen, NP sets how many an HP-GL/2 drawing has, PW and
// PT set widths (WU picks the unit of PW), PC sets colours and MC the merge
// mode. Selections, colours and merge modes are words of the page; widths
// show in the selection word and in the margins of later record boxes.

class HpglContext;
struct PlotPenSelection;

// ---- Commands ----
void SelectPenCommand(HpglContext& ctx);  // SP
void PenThickness(HpglContext& ctx);      // PT
void NumberOfPens(HpglContext& ctx);      // NP
void PenWidthUnit(HpglContext& ctx);      // WU
void PenWidth(HpglContext& ctx);          // PW
void PenColor(HpglContext& ctx);          // PC
void MergeControl(HpglContext& ctx);      // MC

// The width word of a selection of the current pen: 1/10000 mm in
// HP-GL/2, 0 in HP-GL, whose players use their own widths.
int PenWidthWord(const HpglContext& ctx);
// Records the selection of the current pen in the page.
void SelectPen(HpglContext& ctx);
// Records a selection of pen with this width word (1/10000 mm) between two
// runs of the pen, as SP does: the fills' 0.2 mm dot pens and their restore.
void AppendPenSelection(HpglContext& ctx, int pen, int widthWord);
// The selection a page that names no pen gets before its first record: the
// current pen, so a page after PG goes on with the pen of the page before.
bool PagePen(const HpglContext& ctx, PlotPenSelection& selection);
