// Line types and dash patterns.

#include "plot/HpglLineTypes.h"

#include "plot/HpglContext.h"

void ResetLinePattern(HpglContext& ctx)
{
    ctx.lineTypes.patternPhase = 0.0;
    ctx.lineTypes.savedLineTypeValid = 0;
}
