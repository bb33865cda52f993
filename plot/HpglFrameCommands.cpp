// Frame and scaling: IN, BP, PG, AF, DF, IP, IR, SC, IW and RO, and the
// scaling rectangle that P1, P2, SC and RO give together.

#include "plot/HpglFrameCommands.h"

#include "plot/HpglContext.h"
#include "plot/HpglLineTypes.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

#include <algorithm>
#include <cmath>

namespace {

bool Turned(int rotation)
{
    return rotation == 90 || rotation == 270;
}

// A coordinate moved by a truncated real amount (an isotropic shift).
int ShiftCoordinate(int base, double amount)
{
    return ClampPlotCoordinate(static_cast<int64_t>(base) + SaturateToInt(amount));
}

// IP and IR once checked: no parameters give defaultFrame, two move P1
// and P2 with it, four set both; with percent the values are percentages
// of the page sides width and height.
void ReadP1P2(HpglContext& ctx, const HpglFrame& defaultFrame, bool percent, double width, double height)
{
    // IR gives percentages of the page sides.
    auto toX = [&](int v) { return ClampPlotCoordinate(percent ? SaturateToInt(v * 0.01 * width) : v); };
    auto toY = [&](int v) { return ClampPlotCoordinate(percent ? SaturateToInt(v * 0.01 * height) : v); };
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    HpglFrame frame = ctx.motion.p1p2;
    if (!ctx.ReadInt(x1)) {
        frame = defaultFrame;
    } else if (!ctx.ReadInt(y1)) {
        ctx.Warning("X without Y!");
        return;
    } else if (!ctx.ReadInt(x2)) {
        // P2 keeps its distance from P1.
        const int p1x = toX(x1);
        const int p1y = toY(y1);
        frame.p2x = OffsetCoordinate(frame.p2x, ClampToInt(static_cast<int64_t>(p1x) - frame.p1x));
        frame.p2y = OffsetCoordinate(frame.p2y, ClampToInt(static_cast<int64_t>(p1y) - frame.p1y));
        frame.p1x = p1x;
        frame.p1y = p1y;
    } else if (!ctx.ReadInt(y2)) {
        ctx.Warning("X without Y!");
        return;
    } else {
        frame = HpglFrame{toX(x1), toX(x2), toY(y1), toY(y2)};
    }
    ctx.motion.p1p2 = frame;
    UpdateScaling(ctx);
}

// What HP-GL/2's IN and BP reset besides the drawing features: the pen goes
// home, the frame is the unrotated page and every pen is 0.35 mm wide.
void HomeHpgl2(HpglContext& ctx)
{
    ctx.motion.current = HpglPoint{};
    ctx.motion.rotation = 0;
    ctx.motion.p1p2 = HPGL2_FRAME;
    ctx.pens.ResetWidths();
}

}  // namespace

void Initialize(HpglContext& ctx)
{
    LiftPen(ctx);
    int value = 0;
    if (ctx.hpgl2) {
        ctx.ReadInt(value);
        HomeHpgl2(ctx);
    } else {
        // IN-1 keeps the rotation.
        const bool present = ctx.ReadInt(value);
        if (!present || value != -1)
            ctx.motion.rotation = 0;
        ctx.motion.p1p2 = Turned(ctx.motion.rotation) ? HPGL1_FRAME_TURNED : HPGL1_FRAME;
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
    HomeHpgl2(ctx);
    // In a printer job BP begins a plot on the same sheet; the PCL page controls end sheets.
    if (!ctx.pclJob)
        ctx.builder.StartPage();
    ctx.SetFeatureDefaults();
}

void AdvancePage(HpglContext& ctx)
{
    ctx.builder.StartPage();
}

void DefaultValues(HpglContext& ctx)
{
    ctx.SetFeatureDefaults();
}

void InputP1P2Command(HpglContext& ctx)
{
    if (ctx.hpgl2)
        InputP1P2Hpgl2(ctx, false);
    else
        InputP1P2(ctx);
}

void InputP1P2RelativeCommand(HpglContext& ctx)
{
    InputP1P2Hpgl2(ctx, true);
}

void Scale(HpglContext& ctx)
{
    HpglMotionState& motion = ctx.motion;
    HpglFillState& fill = ctx.fill;
    HpglWindowState& window = ctx.window;
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    if (!ctx.ReadReal(xmin)) {
        motion.scalingOn = 0;
        // What was given in user units stays where it was, now in plotter units.
        for (int k = 0; k < 2; ++k) {
            if (fill.hatchSpacingInUserUnits[k]) {
                fill.hatchSpacing[k] *= motion.scaleFactor.x;
                fill.hatchSpacingInUserUnits[k] = 0;
            }
        }
        if (fill.anchorInUserUnits) {
            fill.anchorUser = HpglPoint{static_cast<double>(fill.anchor.x), static_cast<double>(fill.anchor.y)};
            fill.anchorInUserUnits = 0;
        }
        if (window.inputWindowOn && window.inputWindowInUserUnits) {
            const Box2i& w = window.inputWindow;
            const HpglPoint a = PlotToUser(ctx, IntPoint{w.xmin, w.ymin});
            const HpglPoint b = PlotToUser(ctx, IntPoint{w.xmax, w.ymax});
            window.inputWindowUser.SetFromPoints(Vec2d{a.x, a.y}, Vec2d{b.x, b.y});
            window.inputWindowInUserUnits = 0;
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
            motion.scaleLeftBottom = HpglPoint{left * 0.01, bottom * 0.01};
        } else {
            motion.scaleLeftBottom = HpglPoint{0.5, 0.5};
        }
    }
    motion.scaleUser = Box2d{xmin, xmax, ymin, ymax};
    motion.scaleType = type;
    motion.scalingOn = 1;
    UpdateScaling(ctx);
}

void InputWindow(HpglContext& ctx)
{
    HpglWindowState& window = ctx.window;
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!ctx.ReadReal(x1)) {
        window.inputWindowOn = 0;
        return;
    }
    if (!ctx.ReadReal(y1) || !ctx.ReadReal(x2) || !ctx.ReadReal(y2))
        return;
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    window.inputWindowUser = Box2d{x1, x2, y1, y2};
    window.inputWindowOn = 1;
    window.inputWindowInUserUnits = ctx.motion.scalingOn;
    window.inputWindow.SetFromPoints(UserToPlot(ctx, HpglPoint{x1, y1}), UserToPlot(ctx, HpglPoint{x2, y2}));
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

void UpdateScaling(HpglContext& ctx)
{
    HpglMotionState& motion = ctx.motion;
    HpglFillState& fill = ctx.fill;
    HpglWindowState& window = ctx.window;
    if (!motion.scalingOn)
        return;
    HpglFrame rect = motion.p1p2;
    const double dxp = static_cast<double>(rect.p2x) - rect.p1x;
    const double dyp = static_cast<double>(rect.p2y) - rect.p1y;
    const double dxu = motion.scaleUser.xmax - motion.scaleUser.xmin;
    const double dyu = motion.scaleUser.ymax - motion.scaleUser.ymin;
    switch (motion.scaleType) {
    case HPGL_SCALE_POINT_FACTOR:
        motion.scaleFactor = HpglPoint{motion.scaleUser.xmax, motion.scaleUser.ymax};
        break;
    case HPGL_SCALE_ISOTROPIC: {
        const double rp = dxp / dyp;
        const double ru = dxu / dyu;
        // The sign of a NaN ratio (P1 equal to P2) is 0.
        const double s = rp > 0 ? 1.0 : rp < 0 ? -1.0 : 0.0;
        const double left = motion.scaleLeftBottom.x;
        const double bottom = motion.scaleLeftBottom.y;
        if (std::fabs(rp) > std::fabs(ru)) {
            const double spare = dxp - s * std::fabs(ru) * dyp;
            rect.p1x = ShiftCoordinate(rect.p1x, spare * left);
            rect.p2x = ShiftCoordinate(rect.p2x, -(spare * (1 - left)));
            motion.scaleFactor = HpglPoint{(static_cast<double>(rect.p2x) - rect.p1x) / dxu, dyp / dyu};
        } else {
            const double spare = dyp - dxp / (s * std::fabs(ru));
            rect.p1y = ShiftCoordinate(rect.p1y, spare * bottom);
            rect.p2y = ShiftCoordinate(rect.p2y, -(spare * (1 - bottom)));
            motion.scaleFactor = HpglPoint{dxp / dxu, (static_cast<double>(rect.p2y) - rect.p1y) / dyu};
        }
        break;
    }
    default:
        motion.scaleFactor = HpglPoint{dxp / dxu, dyp / dyu};
        break;
    }
    motion.scaleRect = rect;

    // The default hatch spacings follow the scaling rectangle.
    const double diagonal = rect.Diagonal();
    for (int k = 0; k < 2; ++k)
        if (fill.hatchSpacingDefault[k])
            fill.hatchSpacing[k] = 0.01 * diagonal;

    if (window.inputWindowOn && window.inputWindowInUserUnits) {
        const Box2d& user = window.inputWindowUser;
        window.inputWindow.SetFromPoints(UserToPlot(ctx, HpglPoint{user.xmin, user.ymin}),
                                         UserToPlot(ctx, HpglPoint{user.xmax, user.ymax}));
    }
    if (fill.anchorInUserUnits)
        fill.anchor = UserToPlot(ctx, fill.anchorUser);
}

void InputP1P2(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    ReadP1P2(ctx, Turned(ctx.motion.rotation) ? HPGL1_FRAME_TURNED : HPGL1_FRAME, false, 0, 0);
}

void InputP1P2Hpgl2(HpglContext& ctx, bool percent)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    const bool turned = Turned(ctx.motion.rotation);
    ReadP1P2(ctx, turned ? HPGL2_FRAME_TURNED : HPGL2_FRAME, percent, turned ? HPGL2_PAGE_HEIGHT : HPGL2_PAGE_WIDTH,
             turned ? HPGL2_PAGE_WIDTH : HPGL2_PAGE_HEIGHT);
}
