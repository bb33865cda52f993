// Labels: the commands whose bytes are a text rather than parameters (LB,
// BL), DT, which sets the label terminator, and SM. The texts are consumed;
// nothing is drawn from them yet.

#include "plot/HpglLabels.h"

#include "plot/HpglContext.h"

void DefineLabelTerminator(HpglContext& ctx)
{
    const uint8_t t = *ctx.cursor;
    if (t == HPGL_END_MARKER) {
        ctx.Error("Unexpected end of file!");
        return;
    }
    ++ctx.cursor;
    if (t == 0 || t == 5 || t == '\n' || t == HPGL_ESC) {
        ctx.Warning("Illegal label terminator");
        return;
    }
    ctx.labels.labelTerminator = t == ';' ? HPGL_ETX : t;
}

void ReadLabelText(HpglContext& ctx)
{
    const uint8_t terminator = ctx.labels.labelTerminator;
    int stored = 0;
    for (;;) {
        const uint8_t c = *ctx.cursor;
        if (c == HPGL_END_MARKER) {
            ctx.labels.labelBuffer[stored] = '\0';
            ctx.Error("Unexpected end of file!");
            return;
        }
        ++ctx.cursor;
        if (c == terminator)
            break;
        if (stored < HPGL_LABEL_BUFFER - 1)
            ctx.labels.labelBuffer[stored++] = static_cast<char>(c);
    }
    ctx.labels.labelBuffer[stored] = '\0';
}

void SymbolMode(HpglContext& ctx)
{
    // The byte after SM is the symbol, ';' turns the mode off; symbols are
    // drawn once labels are, so the mode stays off for now.
    if (*ctx.cursor != HPGL_END_MARKER)
        ++ctx.cursor;
    ctx.labels.symbolChar = 0;
}
