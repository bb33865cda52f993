/*
 * Warns of a parameter out of range, once per command by remembering its count.
 */
#include "plot/HpglLimits.h"

#include "plot/HpglContext.h"

void WarnBoundActs(HpglContext& ctx)
{
    if (ctx.boundWarnedCommand == ctx.commandCount)
        return;
    ctx.boundWarnedCommand = ctx.commandCount;
    ctx.Warning("Parameter is out of range.");
}
