// Line types and dash patterns.

#include "plot/HpglLineTypes.h"

#include "plot/DisplayList.h"
#include "plot/HpglContext.h"
#include "plot/HpglLimits.h"
#include "plot/HpglPolygons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace {

// The kinds in a pattern's slots. DASH_END fills the unused ones, and the drawing loop stops at
// the first it meets.
constexpr int DASH_LINE = 0;
constexpr int DASH_DOT = 1;
constexpr int DASH_END = -1;

// LT99 brings back the line type LT without parameters saved.
constexpr int LT_RESTORE = 99;
// UL: up to 20 values, drawn parts and gaps in turn.
constexpr int UL_MAX_VALUES = 2 * HPGL_LINE_PATTERN_DASHES;

struct Dash {
    // Start and end are fractions of the pattern length, in ascending order along the pattern; a
    // dot has both the same.
    int kind;
    double start;
    double end;
};

constexpr LinePattern MakePattern(std::initializer_list<Dash> dashes)
{
    LinePattern p;
    // All slots are closed first, so whatever the list does not fill ends the pattern. A list with
    // more entries than there are slots does not compile in the constexpr table below.
    p.kinds.fill(DASH_END);
    int i = 0;
    for (const Dash& d : dashes) {
        p.kinds[i] = d.kind;
        p.starts[i] = d.start;
        p.ends[i] = d.end;
        ++i;
    }
    return p;
}

constexpr Dash Line(double start, double end)
{
    return Dash{DASH_LINE, start, end};
}

constexpr Dash Dot(double at)
{
    return Dash{DASH_DOT, at, at};
}

// The built-in patterns of types 0 to 8, as fractions of the pattern length.
constexpr std::array<LinePattern, HPGL_LINE_PATTERN_TYPES> DEFAULT_PATTERNS = {{
    MakePattern({}),
    MakePattern({Dot(0)}),
    MakePattern({Line(0, 0.5)}),
    MakePattern({Line(0, 0.7)}),
    MakePattern({Line(0, 0.8), Dot(0.9)}),
    MakePattern({Line(0, 0.7), Line(0.8, 0.9)}),
    MakePattern({Line(0, 0.5), Line(0.6, 0.7), Line(0.8, 0.9)}),
    MakePattern({Line(0, 0.7), Dot(0.8), Dot(0.9)}),
    MakePattern({Line(0, 0.5), Dot(0.6), Line(0.7, 0.8), Dot(0.9)}),
}};

void SetMissingLength(HpglContext& ctx)
{
    ctx.Warning("Missing pattern length");
    ctx.lineTypes.patternLength = HPGL_DEFAULT_PATTERN_LENGTH;
}

// The optional length and mode after LT n.
void ReadPatternLength(HpglContext& ctx)
{
    HpglLineTypeState& lt = ctx.lineTypes;
    double length = 0.0;
    if (!ctx.ReadReal(length))
        return;
    // A NaN also fails this comparison and counts as missing.
    const bool given = length >= HPGL_MIN_PATTERN_LENGTH;
    if (!ctx.hpgl2) {
        if (given)
            lt.patternLength = length * 0.01;
        else
            SetMissingLength(ctx);
        return;
    }
    // Without a mode the length is a percentage: LT 2,4 stores 0.04 of the distance from P1 to P2.
    int mode = 0;
    ctx.ReadInt(mode);
    if (!given) {
        // Whatever the mode: a length of 0 or below would never end the dashes.
        SetMissingLength(ctx);
        lt.patternLengthAbsolute = 0;
        return;
    }
    if (mode == 0) {
        lt.patternLength = length * 0.01;
        lt.patternLengthAbsolute = 0;
    } else if (mode == 1) {
        lt.patternLength = length;
        lt.patternLengthAbsolute = 1;
    } else {
        lt.patternLength = length;
    }
}

// The point the distance before a along f, as the next vertex.
void AddPatternPoint(HpglContext& ctx, const HpglPoint& a, const HpglPoint& f, double distance)
{
    // f points from the start of the segment to its end a, so distances count back from a. The
    // current point is overwritten because LineTo takes its vertex from there; the caller has to
    // restore it.
    ctx.motion.current = HpglPoint{a.x - distance * f.x, a.y - distance * f.y};
    ctx.builder.LineTo();
}

// One two-vertex record from lastPoint to current, for a segment no pattern fits.
void DrawSolid(HpglContext& ctx)
{
    HpglMotionState& motion = ctx.motion;
    PlotPageBuilder& builder = ctx.builder;
    const HpglPoint a = motion.current;
    builder.FlushRecord();
    builder.AppendWord(PLOT_POLYLINE);
    // The current point is lent to the start vertex and set back to the end for the second one,
    // which also leaves it where the caller had it.
    motion.current = motion.lastPoint;
    builder.LineTo();
    motion.current = a;
    builder.LineTo();
    builder.FlushRecord();
    // The next dashed segment begins a fresh pattern, since none was under way here.
    ctx.lineTypes.patternPhase = 0.0;
}

}  // namespace

void ResetLinePattern(HpglContext& ctx)
{
    // Both go together: once a new LT or UL has come, LT99 has nothing left to bring back.
    ctx.lineTypes.patternPhase = 0.0;
    ctx.lineTypes.savedLineTypeValid = 0;
}

const LinePattern& DefaultLinePattern(int type)
{
    // The type is not checked; it must be 0 to 8.
    return DEFAULT_PATTERNS[static_cast<std::size_t>(type)];
}

// For a user pattern the reference points into the context, so a later UL for the same type
// changes what it shows.
const LinePattern& LinePatternOf(const HpglContext& ctx, int type)
{
    const auto index = static_cast<std::size_t>(type);
    return ctx.lineTypes.usesUserPattern[index] ? ctx.lineTypes.userLinePatterns[index] : DEFAULT_PATTERNS[index];
}

double PatternLengthUnits(const HpglContext& ctx)
{
    const HpglLineTypeState& lt = ctx.lineTypes;
    if (lt.patternLengthAbsolute)
        return lt.patternLength * PLOT_UNITS_PER_MM;
    const HpglFrame& f = ctx.motion.p1p2;
    // Both corners count as part of the frame, hence the 1. P1 (0, 0) and P2 (2999, 3999) give
    // sides of 3000 and 4000 and a diagonal of 5000; at 0.04 a pattern is 200 units long.
    const double dx = static_cast<double>(f.p2x) - f.p1x + 1;
    const double dy = static_cast<double>(f.p2y) - f.p1y + 1;
    return std::sqrt(dy * dy + dx * dx) * lt.patternLength;
}

void LineType(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    HpglLineTypeState& lt = ctx.lineTypes;
    int n = 0;
    if (!ctx.ReadInt(n)) {
        // Saved only when a pattern is in force; a second LT in a row would otherwise replace the
        // saved type with solid.
        if (lt.lineType != HPGL_LINE_SOLID) {
            lt.savedLineType = HpglSavedLineType{lt.lineType, lt.patternLength, lt.patternPhase,
                                                 lt.patternLengthAbsolute};
            lt.savedLineTypeValid = 1;
        }
        lt.lineType = HPGL_LINE_SOLID;
        lt.patternLength = HPGL_DEFAULT_PATTERN_LENGTH;
        lt.patternLengthAbsolute = 0;
        return;
    }
    if (n == LT_RESTORE) {
        if (lt.savedLineTypeValid) {
            const HpglSavedLineType& s = lt.savedLineType;
            lt.lineType = s.lineType;
            lt.patternLength = s.patternLength;
            lt.patternPhase = s.patternPhase;
            lt.patternLengthAbsolute = s.patternLengthAbsolute;
            // The saved type can be brought back once; another LT99 does nothing.
            lt.savedLineTypeValid = 0;
        }
        return;
    }
    ResetLinePattern(ctx);
    // A negative type is adaptive; LT9 is type 0 again.
    const int r = n % HPGL_LINE_PATTERN_TYPES;
    // The remainder keeps the sign of n: LT 10 is type 1, and LT -11 leaves -2, which is type 2
    // made adaptive.
    lt.lineType = r < 0 ? -r : r;
    lt.patternAdaptive = r < 0 ? 1 : 0;
    ReadPatternLength(ctx);
}

void UserLineType(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ResetLinePattern(ctx);
    HpglLineTypeState& lt = ctx.lineTypes;
    int read = 0;
    if (!ctx.ReadInt(read)) {
        // UL alone returns types 1 to 8 to the built-in patterns. Type 0 is skipped because UL
        // cannot define it.
        std::fill(lt.usesUserPattern.begin() + 1, lt.usesUserPattern.end(), 0);
        return;
    }
    // Widened before the sign is changed, because the lowest int has no positive counterpart.
    const int64_t n = read < 0 ? -static_cast<int64_t>(read) : read;
    if (n < 1 || n >= HPGL_LINE_PATTERN_TYPES) {
        ctx.Warning("Parameter is out of range.");
        return;
    }
    const auto type = static_cast<std::size_t>(n);
    std::array<double, UL_MAX_VALUES> values{};
    int count = 0;
    while (count < UL_MAX_VALUES && ctx.ReadReal(values[count]))
        ++count;
    if (count == 0) {
        lt.usesUserPattern[type] = 0;
        return;
    }
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        // One negative value discards the whole definition, and the pattern the type had stays in
        // force.
        if (values[i] < 0)
            return;
        total += values[i];
    }
    // Written as a negation so that a NaN total is turned away too; the fractions below divide by
    // it.
    if (!(total > 0))
        return;
    if (!std::isfinite(total)) {
        // The fractions of an endless pattern would be NaN.
        WarnBoundActs(ctx);
        return;
    }
    LinePattern& p = lt.userLinePatterns[type];
    p.kinds.fill(DASH_END);
    double at = 0.0;
    for (int i = 0; i < count; i += 2) {
        const int dash = i / 2;
        // Even values are drawn parts and odd ones gaps. UL 1,30,10,0,10 has a total of 50: a line
        // from 0 to 0.6, a gap to 0.8, a dot at 0.8 and a gap to the end.
        p.starts[dash] = at;
        p.kinds[dash] = values[i] != 0 ? DASH_LINE : DASH_DOT;
        at += values[i] / total;
        p.ends[dash] = at;
        if (i + 1 < count)
            at += values[i + 1] / total;
    }
    lt.usesUserPattern[type] = 1;
}

void DrawPatternSegment(HpglContext& ctx, const LinePattern& pattern)
{
    HpglMotionState& motion = ctx.motion;
    HpglLineTypeState& lt = ctx.lineTypes;
    PlotPageBuilder& builder = ctx.builder;
    const HpglPoint a = motion.current;
    const HpglPoint b = motion.lastPoint;
    // Equal end points have to leave here, since the direction below divides by their distance.
    if (!motion.lastPenDown || (a.x == b.x && a.y == b.y))
        return;

    double m = PatternLengthUnits(ctx);
    if (!std::isfinite(m)) {
        WarnBoundActs(ctx);
        DrawSolid(ctx);
        return;
    }
    const double d = std::hypot(a.x - b.x, a.y - b.y);
    const HpglPoint f{(a.x - b.x) / d, (a.y - b.y) / d};
    if (!std::isfinite(lt.patternPhase)) {
        WarnBoundActs(ctx);
        lt.patternPhase = 0.0;
    }
    if (lt.patternAdaptive) {
        // A whole number of patterns, the first dash centred on the start.
        const double firstEnd = pattern.kinds[0] == DASH_END ? 0.0 : pattern.ends[0];
        // The phase is set so that the segment starts in the middle of the first dash. A first
        // dash ending at 0.5 gives -0.75, which puts the pattern's start a quarter pattern before
        // the segment.
        lt.patternPhase = firstEnd * 0.5 - 1;
        // Shortens the pattern so that a whole number fits: a segment of 1000 with patterns of 300
        // gets 4 of 250.
        m = d / (std::trunc(d / m) + 1);
    }
    // Distances run backwards from the end of the segment.
    double o = lt.patternPhase != 0.0 ? d + (lt.patternPhase + 1) * m : d;
    // A length of nothing, or more patterns than any plotter draws: no dashes to show.
    if (!(o / m <= HPGL_MAX_PATTERNS_PER_SEGMENT)) {
        WarnBoundActs(ctx);
        DrawSolid(ctx);
        return;
    }
    // o is the distance from the pattern's start to the segment's end. It can exceed d at first,
    // when the pattern began on an earlier segment.
    while (o > 0) {
        const double t = o;
        for (int i = 0; i < HPGL_LINE_PATTERN_DASHES && pattern.kinds[i] != DASH_END; ++i) {
            const double u = t - m * pattern.starts[i];
            // This dash starts past the segment's end, and so do those after it.
            if (u < 0)
                break;
            const double w = t - m * pattern.ends[i];
            // This dash ended before the segment began, but a later one may still reach into it.
            if (w > d)
                continue;
            builder.FlushRecord();
            builder.AppendWord(PLOT_POLYLINE);
            // Dashes that stick out at either end are cut to the segment.
            const double from = std::min(u, d);
            const double to = std::max(w, 0.0);
            AddPatternPoint(ctx, a, f, from);
            // A dot, or a line of no length, closes as a single dot.
            if (pattern.kinds[i] == DASH_LINE && to < from)
                AddPatternPoint(ctx, a, f, to);
            builder.FlushRecord();
        }
        o = t - m;
    }
    // Undoes what AddPatternPoint did to the current point.
    motion.current = a;
    // The share of the last pattern still undrawn, as zero or a negative fraction. A segment of
    // 250 with patterns of 100 leaves o at -50 and the phase at -0.5, so the next segment goes on
    // halfway through the pattern.
    lt.patternPhase = o / m;
}
