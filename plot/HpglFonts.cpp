// Stroke fonts: the character cell, glyphs drawn as polylines of the page,
// and the AD and SD font definitions.

#include "plot/HpglFonts.h"

#include "plot/DisplayList.h"
#include "plot/HpglContext.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPolygons.h"
#include "plot/HpglUserCharacters.h"
#include "shell/Numeric.h"

#include <cmath>
#include <optional>

namespace {

// The size of SD and AD without parameters: the largest double below 114.
constexpr double FONT_DEFAULT_WIDTH = 113.99999999999999;
constexpr double FONT_DEFAULT_HEIGHT = 150.0;
constexpr int FONT_DEFAULT_SET = 277;
// Pitch p in characters per inch: two thirds of the cell, in plotter units.
constexpr double PITCH_WIDTH_FACTOR = 26.666666666666664;
// Height over width, the same ratio as the default size: 150 / 114 is about 1.3158.
constexpr double PITCH_HEIGHT_FACTOR = 1.3157894736842106;
constexpr double INCH_MM = 25.4;

constexpr int KIND_SET = 1;
constexpr int KIND_PITCH = 3;
constexpr int KIND_WEIGHT = 6;

// The sets whose glyphs DL defines.
bool IsDownloadSet(int set)
{
    return set == -1 || set == 531;
}

// The glyph a code draws in the selected set, if any.
std::optional<StrokeGlyph> SelectedGlyph(const HpglContext& ctx, uint8_t code)
{
    const HpglLabelState& labels = ctx.labels;
    const int set = labels.alternateSelected ? labels.alternateSet : labels.standardSet;
    if (IsDownloadSet(set)) {
        // A downloaded set has its own fallback: a code without a glyph draws glyph 127, but only
        // when printUndefined is set. If that is missing too, the empty result makes
        // DrawStrokeGlyph draw nothing.
        std::optional<StrokeGlyph> glyph = DownloadGlyph(ctx.download, code);
        if (!glyph && labels.printUndefined)
            glyph = DownloadGlyph(ctx.download, 127);
        return glyph;
    }
    if (code < 32) {
        if (!labels.printUndefined)
            return std::nullopt;
        code = 127;
    }
    return labels.alternateSelected ? AlternateStrokeFont.Glyph(code) : StandardStrokeFont.Glyph(code);
}

// Reads kind and value pairs and writes them straight through the references, so one body serves
// both AD and SD. Pairs read before a missing value stay applied. Without parameters the set and
// size go back to their defaults, but the weight keeps its value.
void DefineFont(HpglContext& ctx, int& set, HpglPoint& size, int& weight)
{
    if (PolygonCheck(ctx))
        return;
    double kindValue = 0.0;
    if (!ctx.ReadReal(kindValue)) {
        set = FONT_DEFAULT_SET;
        size = HpglPoint{FONT_DEFAULT_WIDTH, FONT_DEFAULT_HEIGHT};
        return;
    }
    do {
        double value = 0.0;
        if (!ctx.ReadReal(value)) {
            ctx.Warning("Missing number of parameters.");
            return;
        }
        // The value is read before the kind is looked at, so an unknown kind uses up its pair and
        // the next one still starts at a kind.
        switch (SaturateToInt(kindValue)) {
        case KIND_SET:
            set = SaturateToInt(value + 0.5);
            break;
        case KIND_PITCH:
            // A pitch of 0 or less has no width.
            if (!(value > 0) || !std::isfinite(value)) {
                ctx.Warning("Parameter is out of range.");
                break;
            }
            // Pitch 10 gives 25.4 / 10 * 26.667, about 67.7 wide, and the next line makes that
            // about 89.1 high.
            size.x = INCH_MM / value * PITCH_WIDTH_FACTOR;
            size.y = size.x * PITCH_HEIGHT_FACTOR;
            break;
        case KIND_WEIGHT:
            weight = SaturateToInt(value);
            break;
        default:
            break;
        }
    } while (ctx.ReadReal(kindValue));
}

}  // namespace

void AlternateFontDefinition(HpglContext& ctx)
{
    DefineFont(ctx, ctx.labels.alternateSet, ctx.fonts.alternateFontSize, ctx.fonts.alternateFontWeight);
}

void StandardFontDefinition(HpglContext& ctx)
{
    DefineFont(ctx, ctx.labels.standardSet, ctx.fonts.standardFontSize, ctx.fonts.standardFontWeight);
}

// The parts are taken by value, so out may be the very point they were computed from, as in
// CharacterCell. On false, out is left untouched.
bool UnitDirection(double run, double rise, HpglPoint& out)
{
    // Infinite parts keep their signs and outweigh the finite ones.
    if (std::isinf(run) || std::isinf(rise)) {
        run = std::isinf(run) ? std::copysign(1.0, run) : 0.0;
        rise = std::isinf(rise) ? std::copysign(1.0, rise) : 0.0;
    }
    const double length = std::hypot(run, rise);
    // The negated test also turns down NaN, which a plain length <= 0 would let through.
    if (!(length > 0) || !std::isfinite(length))
        return false;
    out = HpglPoint{run / length, rise / length};
    return true;
}

CharacterCellGeometry CharacterCell(const HpglContext& ctx)
{
    const HpglLabelState& labels = ctx.labels;
    const HpglFrame& frame = ctx.motion.p1p2;
    // Widened before subtracting, so corners far apart cannot overflow an int.
    const double dx = static_cast<double>(frame.p2x) - frame.p1x;
    const double dy = static_cast<double>(frame.p2y) - frame.p1y;

    CharacterCellGeometry cell;
    cell.direction = labels.labelDirection;
    if (labels.labelDirectionRelative && !UnitDirection(dx * cell.direction.x, dy * cell.direction.y, cell.direction))
        cell.direction = HpglPoint{1.0, 0.0};  // no length: along x
    cell.size = labels.charSize;
    // A relative size is a fraction of the P1/P2 frame: 0.01 of a side of 10000 gives 100. With P2
    // left of or below P1 the size turns negative, which mirrors the glyphs.
    if (labels.charSizeRelative)
        cell.size = HpglPoint{cell.size.x * dx, cell.size.y * dy};
    const double es1 = labels.extraSpace.x + 1;
    const double es2 = labels.extraSpace.y + 1;
    // Paths 1 and 3 swap the 1.5 and 2 factors. Without extra space a size of 100 by 150 advances
    // (200, 225) here and (150, 300) otherwise.
    if (labels.labelPath == 1 || labels.labelPath == 3)
        cell.advance = HpglPoint{es1 * cell.size.x * 2, es2 * cell.size.y * 1.5};
    else
        cell.advance = HpglPoint{es1 * cell.size.x * 1.5, es2 * cell.size.y * 2};
    return cell;
}

HpglPoint TurnedOffset(const HpglContext& ctx, HpglPoint offset, HpglPoint direction)
{
    const HpglPoint turned{offset.x * direction.x - offset.y * direction.y,
                           offset.x * direction.y + offset.y * direction.x};
    return RotatePoint(ctx, turned);
}

void DrawStrokeGlyph(HpglContext& ctx, uint8_t code, HpglPoint origin, HpglPoint direction, HpglPoint size)
{
    const std::optional<StrokeGlyph> glyph = SelectedGlyph(ctx, code);
    if (!glyph)
        return;
    const HpglLabelState& labels = ctx.labels;
    PlotPageBuilder& builder = ctx.builder;
    const StrokeGlyph bytes = *glyph;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int count = bytes[at++];
        // Each stroke is a count followed by that many x, y byte pairs. A count that is not
        // positive or runs past the data ends the glyph, keeping the strokes already drawn and the
        // reads below in bounds.
        if (count <= 0 || bytes.size() - at < 2 * static_cast<std::size_t>(count))
            break;
        builder.FlushRecord();
        builder.AppendWord(PLOT_POLYLINE);
        for (int i = 0; i < count; ++i, at += 2) {
            const int x = bytes[at];
            const int y = bytes[at + 1];
            // Glyph coordinates are in 1/32 of the character size: y = 16 at height 150 gives 75.
            // The slant shifts x in proportion to this height, so it must be applied before the
            // path offset below changes e.
            double e = y * size.y / 32;
            double f = e * labels.slant + x * size.x / 32;
            if (labels.labelPath == 1)
                e = e - size.y;
            else if (labels.labelPath == 2)
                f = f - size.x;
            const HpglPoint p = RotatePoint(ctx, HpglPoint{f * direction.x - e * direction.y,
                                                           f * direction.y + e * direction.x});
            // LineTo takes no point, so the current point has to be set first.
            ctx.motion.current = HpglPoint{origin.x + p.x, origin.y + p.y};
            builder.LineTo();
        }
        builder.FlushRecord();
    }
}
