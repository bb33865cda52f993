// The commands that set up the plotting frame: IN and BP reset the
// interpreter, PG and AF (and BP) start a page, SC scales, IW clips, RO
// rotates; and SP, which selects the pen.

#include "plot/HpglFrameCommands.h"

#include "plot/HpglContext.h"
#include "plot/HpglPenMotion.h"
#include "shell/Numeric.h"

#include <algorithm>

bool PolygonCheck(HpglContext& ctx)
{
    if (!ctx.motion.polygonMode)
        return false;
    ctx.Warning("Illegal instruction for polygon mode.");
    return true;
}

void ResetLinePattern(HpglContext& ctx)
{
    ctx.lineTypes.patternPhase = 0.0;
    ctx.lineTypes.savedLineTypeValid = 0;
}

void Initialize(HpglContext& ctx)
{
    LiftPen(ctx);
    int value = 0;
    if (ctx.hpgl2) {
        ctx.ReadInt(value);
        ctx.motion.current = HpglPoint{};
        ctx.motion.rotation = 0;
        ctx.motion.p1p2 = HPGL2_FRAME;
        ctx.pens.penWidths.fill(HPGL_DEFAULT_PEN_WIDTH);
        ctx.pens.penWidthRelative = 0;
    } else {
        // IN-1 keeps the rotation.
        const bool present = ctx.ReadInt(value);
        if (!present || value != -1)
            ctx.motion.rotation = 0;
        ctx.motion.p1p2 = ctx.motion.rotation == 90 || ctx.motion.rotation == 270 ? HPGL1_FRAME_TURNED : HPGL1_FRAME;
    }
    ctx.SetFeatureDefaults();
}

void BeginPlot(HpglContext& ctx)
{
    LiftPen(ctx);
    ctx.hpgl2 = 1;
    int kind = 0;
    while (ctx.ReadInt(kind)) {
        if (kind == 1) {
            // The picture name: through one quote and then the next; an ESC
            // or the end of the data ends either scan and stays unread.
            for (int quotes = 0; quotes < 2; ++quotes) {
                while (*ctx.cursor != HPGL_QUOTE && *ctx.cursor != HPGL_ESC && *ctx.cursor != HPGL_END_MARKER)
                    ++ctx.cursor;
                if (*ctx.cursor != HPGL_QUOTE)
                    break;
                ++ctx.cursor;
            }
        } else {
            int ignored = 0;
            ctx.ReadInt(ignored);
        }
    }
    ctx.motion.current = HpglPoint{};
    ctx.motion.rotation = 0;
    ctx.motion.p1p2 = HPGL2_FRAME;
    ctx.pens.penWidths.fill(HPGL_DEFAULT_PEN_WIDTH);
    ctx.pens.penWidthRelative = 0;
    ctx.builder.StartPage();
    ctx.SetFeatureDefaults();
}

void Scale(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (!ctx.ReadReal(xmin)) {
        ctx.motion.scalingOn = 0;
        // What was given in user units stays where it was, now in plotter units.
        for (int k = 0; k < 2; ++k) {
            if (ctx.fill.hatchSpacingInUserUnits[k]) {
                ctx.fill.hatchSpacing[k] *= ctx.motion.scaleFactor.x;
                ctx.fill.hatchSpacingInUserUnits[k] = 0;
            }
        }
        if (ctx.fill.anchorInUserUnits) {
            const IntPoint& anchor = ctx.fill.anchor;
            ctx.fill.anchorUser = HpglPoint{static_cast<double>(anchor.x), static_cast<double>(anchor.y)};
            ctx.fill.anchorInUserUnits = 0;
        }
        if (ctx.window.inputWindowOn && ctx.window.inputWindowInUserUnits) {
            const Box2i& w = ctx.window.inputWindow;
            const HpglPoint a = PlotToUser(ctx, IntPoint{w.xmin, w.ymin});
            const HpglPoint b = PlotToUser(ctx, IntPoint{w.xmax, w.ymax});
            ctx.window.inputWindowUser.SetFromPoints(Vec2d{a.x, a.y}, Vec2d{b.x, b.y});
            ctx.window.inputWindowInUserUnits = 0;
        }
        return;
    }
    if (!ctx.ReadReal(xmax) || !ctx.ReadReal(ymin) || !ctx.ReadReal(ymax) || xmin == xmax || ymin == ymax) {
        ctx.Warning("Illegal parameters for SC command.");
        return;
    }
    int type = HPGL_SCALE_ANISOTROPIC;
    ctx.ReadInt(type);
    if (type == HPGL_SCALE_ISOTROPIC) {
        double left = 0, bottom = 0;
        if (ctx.ReadReal(left)) {
            // A left placement without a bottom one drops the whole command.
            if (!ctx.ReadReal(bottom))
                return;
            ctx.motion.scaleLeftBottom = HpglPoint{left * 0.01, bottom * 0.01};
        } else {
            ctx.motion.scaleLeftBottom = HpglPoint{0.5, 0.5};
        }
    }
    ctx.motion.scaleUser = Box2d{xmin, xmax, ymin, ymax};
    ctx.motion.scaleType = type;
    ctx.motion.scalingOn = 1;
    UpdateScaling(ctx);
}

void InputWindow(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ctx.ReadReal(x1)) {
        ctx.window.inputWindowOn = 0;
        return;
    }
    if (!ctx.ReadReal(y1) || !ctx.ReadReal(x2) || !ctx.ReadReal(y2))
        return;
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    ctx.window.inputWindowUser = Box2d{x1, x2, y1, y2};
    ctx.window.inputWindowOn = 1;
    ctx.window.inputWindowInUserUnits = ctx.motion.scalingOn;
    ctx.window.inputWindow.SetFromPoints(UserToPlot(ctx, HpglPoint{x1, y1}), UserToPlot(ctx, HpglPoint{x2, y2}));
}

void RotateCommand(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    int angle = 0;
    if (ctx.ReadInt(angle)) {
        if (angle == 0 || angle == 90 || angle == 180 || angle == 270) {
            ctx.motion.rotation = angle;
        } else {
            ctx.motion.rotation = 0;
            ctx.Warning("Illegal rotation angle.");
        }
    } else {
        ctx.motion.rotation = 0;
    }
    UpdateScaling(ctx);
    ctx.motion.carriageReturnPoint = ctx.motion.current;
}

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
