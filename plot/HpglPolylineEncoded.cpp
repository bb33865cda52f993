// PE: flags and coordinate pairs up to ';', the end of the data or an ESC.

#include "plot/HpglPolylineEncoded.h"

#include "plot/HpglContext.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPens.h"
#include "plot/HpglPolygons.h"

#include <algorithm>
#include <cmath>

namespace {

// Fraction bits beyond this many either way end the PE.
constexpr int PE_MAX_FRACTION_BITS = 256;
constexpr int PE_BASE_7BIT = 32;
constexpr int PE_BASE_8BIT = 64;

// x * 2^-bits, held to the coordinate bound: 2^30 doubled 256 times is still
// a finite double, and what reaches the page is bounded anyway.
double Scaled(int value, int fractionBits)
{
    const double limit = PLOT_COORDINATE_LIMIT;
    return std::clamp(std::ldexp(static_cast<double>(value), -fractionBits), -limit, limit);
}

struct PeRun {
    HpglContext& ctx;
    bool absolutePending = false;
    bool penUpPending = false;

    // One coordinate pair; the byte that starts it is still unread.
    void Pair()
    {
        HpglMotionState& motion = ctx.motion;
        motion.relative = absolutePending ? 0 : 1;
        absolutePending = false;
        if (!penUpPending && !motion.penDown) {
            motion.penDown = 1;
            CommitMove(ctx);
        }
        int x = 0;
        int y = 0;
        if (!ctx.DecodePeNumber(x))
            return;
        if (!ctx.DecodePeNumber(y)) {
            ctx.Warning("X without Y!");
            return;
        }
        HpglPoint point{Scaled(x, ctx.pe.peFractionBits), Scaled(y, ctx.pe.peFractionBits)};
        AddPoint(ctx, point);
        penUpPending = false;
    }

    // ':' with its pen number; false when the PE ends here.
    bool SelectPenFlag()
    {
        if (PolygonCheck(ctx))
            return false;
        int pen = 0;
        if (ctx.DecodePeNumber(pen) && pen >= 0 && pen < std::min(ctx.pens.penCount, HPGL_PEN_SLOTS)) {
            ctx.pens.currentPen = pen;
            SelectPen(ctx);
        }
        return true;
    }

    // '>' with its count of fraction bits; false when the PE ends here.
    bool FractionFlag()
    {
        int bits = 0;
        if (!ctx.DecodePeNumber(bits))
            return true;
        if (bits > PE_MAX_FRACTION_BITS || bits < -PE_MAX_FRACTION_BITS) {
            ctx.Warning("Illegal instruction for polygon mode.");
            return false;
        }
        ctx.pe.peFractionBits = bits;
        return true;
    }

    void PenUpFlag()
    {
        // Each pen lift counts as a command, for progress.
        if (++ctx.commandCount % 1024 == 0)
            ctx.input.ReportReadProgress();
        LiftPen(ctx);
        penUpPending = true;
    }

    // Reads flags and pairs until the PE ends; the cursor is past its last byte.
    void Run()
    {
        for (;;) {
            const uint8_t c = *ctx.cursor++;
            if (c == HPGL_END_MARKER || c == HPGL_ESC) {
                // The escape is the dispatcher's next.
                --ctx.cursor;
                return;
            }
            switch (c & 0x7F) {
            case 0:
            case '\n':
            case '\r':
                break;
            case '7':
                ctx.pe.peBase = PE_BASE_7BIT;
                break;
            case ':':
                if (!SelectPenFlag())
                    return;
                break;
            case ';':
                return;
            case '<':
                PenUpFlag();
                break;
            case '=':
                absolutePending = true;
                break;
            case '>':
                if (!FractionFlag())
                    return;
                break;
            default:
                --ctx.cursor;
                Pair();
                break;
            }
        }
    }
};

}  // namespace

void PolylineEncoded(HpglContext& ctx)
{
    const uint8_t relative = ctx.motion.relative;
    ctx.pe.peFractionBits = 0;
    ctx.pe.peBase = PE_BASE_8BIT;
    PeRun run{ctx};
    run.Run();
    // However the PE ended, PA and PR find their mode as they left it.
    ctx.motion.carriageReturnPoint = ctx.motion.current;
    ctx.motion.relative = relative;
}
