#pragma once

// Pens: SP selects the pen; the selection, with the pen's width, is a word
// of the page.

class HpglContext;

void SelectPenCommand(HpglContext& ctx);  // SP

// Records the selection of the current pen in the page.
void SelectPen(HpglContext& ctx);
