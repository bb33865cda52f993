// Pens: SP, and the pen-selection word it leaves in the page.

#include "plot/HpglPens.h"

#include "plot/HpglContext.h"
#include "plot/HpglLineTypes.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

#include <algorithm>

void SelectPenCommand(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    int pen = 0;
    ctx.ReadInt(pen);
    const int limit = ctx.hpgl2 ? std::min(ctx.pens.penCount, HPGL_PEN_SLOTS) : HPGL1_MAX_PEN + 1;
    if (pen < 0 || pen >= limit)
        return;
    ctx.pens.currentPen = pen;
    SelectPen(ctx);
}

void SelectPen(HpglContext& ctx)
{
    const int pen = ctx.pens.currentPen;
    const int width = ctx.hpgl2 && pen > 0 && pen < HPGL_PEN_SLOTS ? SaturateToInt(ctx.pens.penWidths[pen] * 10000) : 0;
    const uint8_t wasDown = ctx.motion.penDown;
    ctx.motion.penDown = 0;
    CommitMove(ctx);
    ctx.builder.AppendWord(PLOT_SELECT_PEN | pen);
    ctx.builder.AppendWord(width);
    ctx.builder.recordStart = ctx.builder.wordIndex;
    ctx.motion.penDown = wasDown;
    if (wasDown)
        CommitMove(ctx);
}
