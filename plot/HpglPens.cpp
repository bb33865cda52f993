// Pens: SP, PT, NP, WU, PW, PC and MC, and the pen-selection word that a
// change of the current pen or its width leaves in the page.

#include "plot/HpglPens.h"

#include "plot/HpglContext.h"
#include "plot/HpglLineTypes.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

#include <algorithm>

namespace {

constexpr double PT_MIN_WIDTH = 0.1;  // millimetres
constexpr double PT_MAX_WIDTH = 5.0;
// NP's largest power of two that a positive int holds.
constexpr int NP_MAX_PENS = 1 << 30;
constexpr int MC_DEFAULT_ROP = 168;
constexpr int PC_MAX_LEVEL = 255;

// PC and PW give pens below this number; SP in HP-GL reaches pen 16.
int Hpgl2PenLimit(const HpglContext& ctx)
{
    return std::min(ctx.pens.penCount, HPGL_PEN_SLOTS);
}

// Writes words between two runs of the pen: the open record is closed first,
// and a pen that was down starts its next run at the current point. Put
// back without moving, it leaves no dot there.
template <class WriteWords>
void BetweenRuns(HpglContext& ctx, WriteWords write)
{
    const uint8_t wasDown = ctx.motion.penDown;
    LiftPen(ctx);
    write();
    ctx.builder.recordStart = ctx.builder.wordIndex;
    ctx.motion.penDown = wasDown;
    if (wasDown) {
        CommitMove(ctx);
        ctx.builder.MarkResumedRun();
    }
}

// A colour level: clamped to 0..255 (NaN gives 0), then truncated.
int ColorLevel(double value)
{
    if (!(value > 0))
        return 0;
    return value > PC_MAX_LEVEL ? PC_MAX_LEVEL : static_cast<int>(value);
}

}  // namespace

void SelectPenCommand(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    int pen = 0;
    ctx.ReadInt(pen);
    const int limit = ctx.hpgl2 ? Hpgl2PenLimit(ctx) : HPGL1_MAX_PEN + 1;
    if (pen < 0 || pen >= limit)
        return;
    ctx.pens.currentPen = pen;
    SelectPen(ctx);
}

void PenThickness(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    if (ctx.pens.currentPen == 0) {
        ctx.Warning("Current pen is not defined.");
        return;
    }
    double width = HPGL1_DF_PEN_WIDTH;
    ctx.ReadReal(width);
    if (width >= PT_MIN_WIDTH && width <= PT_MAX_WIDTH)
        ctx.pens.penWidths[ctx.pens.currentPen] = width;
}

void NumberOfPens(HpglContext& ctx)
{
    if (PolygonCheck(ctx) || !ctx.hpgl2)
        return;
    int n = 16;
    ctx.ReadInt(n);
    if (n < 0)
        return;
    n = std::min(n, NP_MAX_PENS);
    int count = 1;
    while (count < n)
        count <<= 1;
    HpglPenState& pens = ctx.pens;
    pens.penCount = n == 0 ? 2 : count;
    if (pens.currentPen >= pens.penCount) {
        pens.currentPen %= pens.penCount;
        SelectPen(ctx);
    }
}

void PenWidthUnit(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    int unit = 0;
    if (ctx.ReadInt(unit)) {
        if (unit == 0 || unit == 1)
            ctx.pens.penWidthRelative = static_cast<uint8_t>(unit);
        return;
    }
    ctx.pens.ResetWidths();
    SelectPen(ctx);
}

void PenWidth(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    HpglPenState& pens = ctx.pens;
    double width = 0.0;
    if (!ctx.ReadReal(width)) {
        if (pens.currentPen == 0)
            return;
        // Only the current pen goes back to its default: 0.1 percent of the diagonal, or 0.35 mm.
        pens.penWidths[pens.currentPen] =
            pens.penWidthRelative ? ctx.motion.p1p2.Diagonal() * 0.000025 : HPGL_DEFAULT_PEN_WIDTH;
        SelectPen(ctx);
        return;
    }
    if (!(width > 0))
        width = HPGL_DEFAULT_PEN_WIDTH;
    else if (pens.penWidthRelative)
        width = width * ctx.motion.p1p2.Diagonal() * 0.00025;  // percent of the diagonal, in millimetres

    int pen = 0;
    if (!ctx.ReadInt(pen)) {
        pens.penWidths.fill(width);
        SelectPen(ctx);
        return;
    }
    if (pen > 0 && pen < Hpgl2PenLimit(ctx)) {
        pens.penWidths[pen] = width;
        if (pen == pens.currentPen)
            SelectPen(ctx);
    } else if (pen < 0 || pen >= pens.penCount) {
        ctx.Warning("Pen number is out of range.");
    }
}

void PenColor(HpglContext& ctx)
{
    if (PolygonCheck(ctx) || !ctx.hpgl2)
        return;
    BetweenRuns(ctx, [&ctx] {
        PlotPageBuilder& builder = ctx.builder;
        int pen = 0;
        if (!ctx.ReadInt(pen)) {
            builder.AppendWord(PLOT_PEN_COLOR);  // every pen back to its default colour
            return;
        }
        if (pen <= 0 || pen >= Hpgl2PenLimit(ctx)) {
            if (pen < 0 || pen >= ctx.pens.penCount)
                ctx.Warning("Pen number is out of range.");
            return;
        }
        double rgb[3] = {};
        int levels = 0;
        while (levels < 3 && ctx.ReadReal(rgb[levels]))
            ++levels;
        if (levels == 0) {
            builder.AppendWord(PLOT_PEN_COLOR | pen);
            builder.AppendWord(-1);  // its default colour
        } else if (levels < 3) {
            ctx.Warning("Missing number of parameters.");
        } else {
            builder.AppendWord(PLOT_PEN_COLOR | pen);
            for (double level : rgb)
                builder.AppendWord(ColorLevel(level));
        }
    });
}

void MergeControl(HpglContext& ctx)
{
    if (PolygonCheck(ctx) || !ctx.hpgl2)
        return;
    int mode = 0;
    int rop = MC_DEFAULT_ROP;
    if (ctx.ReadInt(mode))
        ctx.ReadInt(rop);
    // The operand is the low half of the word, so no rop can make the end word.
    const int operand = mode == 0 ? PLOT_MERGE_OFF : (rop & 0xFFFF);
    BetweenRuns(ctx, [&ctx, operand] { ctx.builder.AppendWord(PLOT_MERGE_CONTROL | operand); });
}

int PenWidthWord(const HpglContext& ctx)
{
    return ctx.hpgl2 ? SaturateToInt(ctx.pens.CurrentWidth() * 10000) : 0;
}

void SelectPen(HpglContext& ctx)
{
    AppendPenSelection(ctx, ctx.pens.currentPen, PenWidthWord(ctx));
}

void AppendPenSelection(HpglContext& ctx, int pen, int widthWord)
{
    BetweenRuns(ctx, [&ctx, pen, widthWord] { ctx.builder.AppendPenSelection(pen, widthWord); });
}

bool PagePen(const HpglContext& ctx, PlotPenSelection& selection)
{
    // Markup keeps the pens its own text selects: its current pen is not
    // named again on a page the text starts after a selection (PG, BP).
    // Pen 0 draws nothing anyway.
    if (ctx.markup.nested || ctx.pens.currentPen == 0)
        return false;
    selection = PlotPenSelection{ctx.pens.currentPen, PenWidthWord(ctx)};
    return true;
}
