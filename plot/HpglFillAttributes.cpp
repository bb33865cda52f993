// Fill attributes: FT, UF, RF and AC.

#include "plot/HpglFillAttributes.h"

#include "plot/HpglContext.h"
#include "plot/HpglLineTypes.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

namespace {


// Types 3 to 6 draw hatch lines in the current line type; 5 and 6 space them by the UF gaps.
constexpr int FT_HATCHING = 3;
constexpr int FT_CROSS_HATCHING = 4;
constexpr int FT_LAST_USER_GAPS = 6;
constexpr int FT_SHADING = 10;
constexpr int FT_RASTER_PATTERN = 11;
constexpr double MAX_SHADING_PERCENT = 100.0;

// The default hatch spacing: 1 percent of the diagonal of the scaling rectangle.
double DefaultSpacing(const HpglContext& ctx)
{
    const HpglMotionState& motion = ctx.motion;
    return 0.01 * (motion.scalingOn ? motion.scaleRect : motion.p1p2).Diagonal();
}

// The spacing and angle of one hatch slot, each when given.
void ReadHatch(HpglContext& ctx, int slot)
{
    HpglFillState& fill = ctx.fill;
    double spacing = 0.0;
    // Without a spacing the angle is not looked for either, so both keep their earlier values.
    if (!ctx.ReadReal(spacing))
        return;
    // A spacing of zero or less leaves the slot's spacing as it was, but the angle after it is
    // still read.
    if (spacing > 0) {
        fill.hatchSpacing[slot] = spacing;
        // Fills multiply a user-unit spacing by the x scale factor in force when they draw, so a
        // later scale change affects it.
        fill.hatchSpacingInUserUnits[slot] = ctx.motion.scalingOn;
        fill.hatchSpacingDefault[slot] = 0;
    }
    double degrees = 0.0;
    if (ctx.ReadReal(degrees))
        fill.hatchAngle[slot] = HpglRadians(degrees);
}

// The type is stored unchecked; one without a row in the fill parameter table is drawn as a solid
// fill.
void FillTypeHpgl1(HpglContext& ctx, int type)
{
    ctx.fill.fillType = type;
    // HP-GL has one hatch slot for its types 3 to 6.
    if (type >= FT_HATCHING && type <= FT_LAST_USER_GAPS)
        ReadHatch(ctx, 0);
}

void FillTypeHpgl2(HpglContext& ctx, int type)
{
    HpglFillState& fill = ctx.fill;
    if (type == FT_RASTER_PATTERN) {
        double index = 0.0;
        // Tested before anything is stored, so a rejected index keeps the old fill type. The
        // negated comparison also rejects a NaN.
        const bool indexGiven = ctx.ReadReal(index);
        // Patterns are numbered from 1; 9 and up wrap onto 1 to 8.
        if (indexGiven && !(index >= 1)) {
            ctx.Warning("Parameter is out of range.");
            return;
        }
        fill.fillType = type;
        if (indexGiven)
            fill.fillPatternIndex = (SaturateToInt(index) - 1) % HPGL_RASTER_FILLS;
        double usesPens = 0.0;
        // While this is set, a pattern holding only 0 and 1 is drawn in the current pen; otherwise
        // each cell's value selects the pen.
        fill.fillPatternUsesPens = indexGiven && ctx.ReadReal(usesPens) && usesPens != 0;
        return;
    }
    fill.fillType = type;
    if (type == FT_HATCHING || type == FT_CROSS_HATCHING) {
        // Type 3 fills slot 0 and type 4 slot 1, so each keeps its own spacing and angle.
        ReadHatch(ctx, type - FT_HATCHING);
    } else if (type == FT_SHADING) {
        double level = 0.0;
        if (ctx.ReadReal(level) && level >= 0 && level <= MAX_SHADING_PERCENT)
            fill.shadingLevel = static_cast<float>(level);
    }
}

// The largest pattern is thus 64 by 64, or 4096 cells, the most that ReadRasterFill writes.
bool IsPatternSide(int side)
{
    return side == 8 || side == 16 || side == 32 || side == 64;
}

// The pattern's size and pixels; false when the record stays undefined.
bool ReadRasterFill(HpglContext& ctx, RasterFill& pattern)
{
    int width = 0;
    // An index with no size after it undefines that pattern without a warning.
    if (!ctx.ReadInt(width))
        return false;
    if (!IsPatternSide(width)) {
        ctx.Warning("Parameter is out of range.");
        return false;
    }
    int height = 0;
    if (!ctx.ReadInt(height)) {
        ctx.Warning("Missing number of parameters.");
        return false;
    }
    if (!IsPatternSide(height)) {
        ctx.Warning("Parameter is out of range.");
        return false;
    }
    pattern.width = width;
    pattern.height = height;
    pattern.usesPens = 0;
    // Cleared first because the value list may stop early: the cells not given stay 0, which draws
    // no dot.
    pattern.pixels.fill(0);
    const int count = width * height;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (!ctx.ReadInt(value))
            return true;
        // Only the low four bits count: 17 becomes pen 1 and -1 becomes pen 15.
        const auto pen = static_cast<uint8_t>(value & 15);
        pattern.pixels[i] = pen;
        if (pen > 1)
            pattern.usesPens = 1;
    }
    // One value past the pattern is read and dropped; the dispatcher skips the rest.
    ctx.ReadInt(value);
    return true;
}

}  // namespace

void FillType(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    HpglFillState& fill = ctx.fill;
    int type = 0;
    // Type 1 is a solid fill. HP-GL/2 keeps its hatch slots here, while HP-GL also resets its
    // single one.
    if (!ctx.ReadInt(type)) {
        fill.fillType = 1;
        if (!ctx.hpgl2) {
            fill.hatchSpacing[0] = DefaultSpacing(ctx);
            fill.hatchSpacingInUserUnits[0] = 0;
            fill.hatchSpacingDefault[0] = 1;
            fill.hatchAngle[0] = 0.0;
        }
        return;
    }
    if (ctx.hpgl2)
        FillTypeHpgl2(ctx, type);
    else
        FillTypeHpgl1(ctx, type);
}

void UserFillGaps(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    // Gaps are collected apart from the state, so a negative gap or a zero total leaves the
    // earlier list whole.
    std::array<double, HPGL_USER_FILL_GAPS> gaps{};
    int count = 0;
    double total = 0.0;
    while (count < HPGL_USER_FILL_GAPS && ctx.ReadReal(gaps[count])) {
        if (gaps[count] < 0)
            return;
        total += gaps[count++];
    }
    HpglFillState& fill = ctx.fill;
    if (count == 0) {
        // A negative first entry makes the list empty, and types 5 and 6 then fall back to
        // shading.
        fill.userFillGaps[0] = -1;
        return;
    }
    // Fills divide the hatch spacing by this total, so it has to be positive.
    if (!(total > 0))
        return;
    // The -1 entries end a short list. With gaps 2 and 3 and a spacing of 100, the unit is 20 and
    // lines fall 40 and 60 apart in turn.
    for (int i = 0; i < HPGL_USER_FILL_GAPS; ++i)
        fill.userFillGaps[i] = i < count ? gaps[i] : -1;
}

void RasterFillDefinition(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    HpglFillState& fill = ctx.fill;
    int index = 0;
    if (!ctx.ReadInt(index)) {
        for (RasterFill& pattern : fill.rasterFills)
            pattern.defined = 0;
        return;
    }
    // Patterns are numbered from 1; 9 and up wrap onto 1 to 8.
    if (index <= 0) {
        ctx.Warning("Parameter is out of range.");
        return;
    }
    RasterFill& pattern = fill.rasterFills[(index - 1) % HPGL_RASTER_FILLS];
    // A failed read also drops the pattern's earlier definition; type 11 then draws solid lines in
    // its place.
    pattern.defined = ReadRasterFill(ctx, pattern) ? 1 : 0;
}

void AnchorCorner(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    // This comes before the parameters are read, so an AC with x but no y still resets the line
    // pattern, though the anchor stays.
    ResetLinePattern(ctx);
    HpglFillState& fill = ctx.fill;
    HpglPoint corner;
    if (!ctx.ReadReal(corner.x)) {
        fill.anchorInUserUnits = 0;
        fill.anchor = IntPoint{};
        return;
    }
    if (!ctx.ReadReal(corner.y))
        return;
    fill.anchorUser = corner;
    if (ctx.motion.scalingOn) {
        fill.anchor = UserToPlot(ctx, corner);
        fill.anchorInUserUnits = 1;
    } else {
        // Plotter units are taken as they are, without the RO rotation.
        fill.anchor = IntPoint{PlotCoordinate(corner.x), PlotCoordinate(corner.y)};
        fill.anchorInUserUnits = 0;
    }
}
