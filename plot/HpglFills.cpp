// Fills of the polygon buffer: scan lines cross the polygon at the fill's
// angle, the crossings pair into spans, and each span becomes a pen line or
// the dots of a pattern grid.

#include "plot/HpglFills.h"

#include "plot/HpglContext.h"
#include "plot/HpglLimits.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPens.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The pen of dot fills: 0.2 mm, one dot of the 8-unit grid.
constexpr int FILL_DOT_WIDTH_WORD = 2001;
constexpr double FILL_DOT_PITCH = 8.0;
// Solid fills: lines just under a pen width apart (the double next above 26.4).
constexpr double SOLID_SPACING_PER_MM = 26.400000000000002;
// Shading of 95 % and more: solid, a whole pen width apart.
constexpr double DENSE_SHADING_SPACING_PER_MM = 40.0;
// The widening of a spacing aims this many lines under the bound, for the
// lines before the first cycle and after the last.
constexpr double SCAN_LINE_MARGIN = 64.0;
// Fills are made only where they can show, inside the input window and the
// hard-clip limits; this much wider, so that rounding loses nothing on an edge.
constexpr double FILL_CLIP_MARGIN = 2.0;

constexpr int SHADING_LEVELS = 9;
constexpr int SHADING_SIZE = 4;

// The shading patterns for 5 % to 95 % in steps of 10: rows from the top, '#' a dot.
constexpr std::array<std::array<const char*, SHADING_SIZE>, SHADING_LEVELS> SHADING_ROWS = {{
    {"....", "..#.", "....", "#..."},
    {"....", ".#..", "....", "#.#."},
    {"..#.", ".#..", "#.#.", "...#"},
    {".#.#", "#...", ".#.#", "..#."},
    {".#.#", "#.#.", ".#.#", "#.#."},
    {"##.#", "#.#.", ".###", "#.#."},
    {"####", "#.#.", ".###", "#.#."},
    {"##.#", "####", ".#.#", "####"},
    {"##.#", "####", ".###", "####"},
}};

const std::array<RasterFill, SHADING_LEVELS>& ShadingPatterns()
{
    static const std::array<RasterFill, SHADING_LEVELS> patterns = [] {
        std::array<RasterFill, SHADING_LEVELS> built{};
        for (int level = 0; level < SHADING_LEVELS; ++level) {
            RasterFill& pattern = built[level];
            pattern.defined = 1;
            pattern.width = SHADING_SIZE;
            pattern.height = SHADING_SIZE;
            for (int row = 0; row < SHADING_SIZE; ++row)
                for (int column = 0; column < SHADING_SIZE; ++column)
                    pattern.pixels[row * SHADING_SIZE + column] = SHADING_ROWS[level][row][column] == '#' ? 1 : 0;
        }
        return built;
    }();
    return patterns;
}

// ---- The fill parameters of each fill type ----

enum class FillSpacing {
    HatchSpacing,  // the FT 3 spacing, or for two passes the FT 4 one (HP-GL/1: FT 3's)
    GapUnit,       // the FT 3 spacing shared out over the UF gaps
    DotPitch,      // the 8-unit dot grid
    PenWidth,      // just under the pen's width
};

enum class FillDrawing {
    LineType,     // lines in the current line type
    Solid,        // solid lines
    ShadingDots,  // dots of the shading pattern of FT 10's level
    PatternDots,  // dots of the RF pattern FT 11 chose
};

struct FillParameterRow {
    int fillType;
    FillSpacing spacing;
    bool hatchAngle;  // the rotation plus the FT angle, else the rotation alone
    int passes;       // two: the second at right angles to the first
    FillDrawing drawing;
};

constexpr std::array<FillParameterRow, 6> FILL_PARAMETERS = {{
    {3, FillSpacing::HatchSpacing, true, 1, FillDrawing::LineType},
    {4, FillSpacing::HatchSpacing, true, 2, FillDrawing::LineType},
    {5, FillSpacing::GapUnit, true, 1, FillDrawing::LineType},
    {6, FillSpacing::GapUnit, true, 1, FillDrawing::LineType},
    {10, FillSpacing::DotPitch, false, 1, FillDrawing::ShadingDots},
    {11, FillSpacing::DotPitch, false, 1, FillDrawing::PatternDots},
}};
constexpr FillParameterRow OTHER_FILL_TYPES = {0, FillSpacing::PenWidth, false, 1, FillDrawing::Solid};

const FillParameterRow& ParametersOf(int fillType)
{
    for (const FillParameterRow& row : FILL_PARAMETERS)
        if (row.fillType == fillType)
            return row;
    return OTHER_FILL_TYPES;
}

// What a fill draws, from the fill type and its attributes.
struct FillPlan {
    double spacing = 0.0;        // between scan lines; with gaps, the unit they multiply
    double angle = 0.0;          // radians
    int passes = 1;
    std::vector<double> gaps;    // UF distances, empty for even spacing
    double gapTotal = 1.0;       // their sum: spacing times it is one cycle
    bool solid = false;          // solid lines for the duration of the fill
    const RasterFill* dots = nullptr;
    bool selectsPen = false;     // the fill selects the 0.2 mm dot pen and restores the pen after
    bool drawsNothing = false;
};

double HatchSpacing(const HpglContext& ctx, int slot)
{
    const double spacing = ctx.fill.hatchSpacing[slot];
    return ctx.fill.hatchSpacingInUserUnits[slot] ? spacing * std::fabs(ctx.motion.scaleFactor.x) : spacing;
}

// The UF list up to its first negative value; empty when it has none or no usable total.
std::vector<double> UserGaps(const HpglFillState& fill, double& total)
{
    std::vector<double> gaps;
    total = 0.0;
    for (double gap : fill.userFillGaps) {
        if (!(gap >= 0))
            break;
        gaps.push_back(gap);
        total += gap;
    }
    if (!(total > 0) || !std::isfinite(total)) {
        gaps.clear();
        total = 1.0;
    }
    return gaps;
}

// Shading: the level chooses a pattern; under 5 % nothing is drawn, from 95 % the fill is solid.
void PlanShading(HpglContext& ctx, FillPlan& plan, bool asDots)
{
    const int level = SaturateToInt(static_cast<double>(ctx.fill.shadingLevel) * 0.1 + 0.5) - 1;
    if (level < 0) {
        plan.drawsNothing = true;
        return;
    }
    if (level >= SHADING_LEVELS) {
        plan.spacing = DENSE_SHADING_SPACING_PER_MM * ctx.pens.CurrentWidth();
        plan.solid = true;
        ctx.fill.fillType = 2;
        return;
    }
    plan.spacing = FILL_DOT_PITCH;
    plan.selectsPen = true;
    if (asDots)
        plan.dots = &ShadingPatterns()[level];
    else
        plan.solid = true;
}

bool UsablePattern(const RasterFill& pattern)
{
    return pattern.defined && pattern.width > 0 && pattern.height > 0 &&
           pattern.width * pattern.height <= HPGL_RASTER_FILL_PIXELS;
}

FillPlan PlanFill(HpglContext& ctx)
{
    const HpglFillState& fill = ctx.fill;
    const FillParameterRow& row = ParametersOf(fill.fillType);
    FillPlan plan;
    const double rotation = ctx.motion.rotation * HPGL_PI / 180.0;
    const int slot = row.passes == 2 && ctx.hpgl2 ? 1 : 0;
    plan.passes = row.passes;
    plan.angle = rotation;
    // An angle without a direction (not finite) leaves the rotation alone.
    if (row.hatchAngle && std::isfinite(fill.hatchAngle[slot]))
        plan.angle += fill.hatchAngle[slot];

    switch (row.spacing) {
    case FillSpacing::HatchSpacing:
        plan.spacing = HatchSpacing(ctx, slot);
        break;
    case FillSpacing::GapUnit:
        plan.gaps = UserGaps(fill, plan.gapTotal);
        if (plan.gaps.empty()) {
            // Without a list: shading lines 8 units apart.
            plan.angle = rotation;
            PlanShading(ctx, plan, false);
            return plan;
        }
        plan.spacing = HatchSpacing(ctx, 0) / plan.gapTotal;
        break;
    case FillSpacing::DotPitch:
        plan.spacing = FILL_DOT_PITCH;
        break;
    case FillSpacing::PenWidth:
        plan.spacing = SOLID_SPACING_PER_MM * ctx.pens.CurrentWidth();
        break;
    }

    switch (row.drawing) {
    case FillDrawing::LineType:
        break;
    case FillDrawing::Solid:
        plan.solid = true;
        break;
    case FillDrawing::ShadingDots:
        PlanShading(ctx, plan, true);
        break;
    case FillDrawing::PatternDots: {
        plan.selectsPen = true;
        const int index = fill.fillPatternIndex;
        if (index >= 0 && index < HPGL_RASTER_FILLS && UsablePattern(fill.rasterFills[index]))
            plan.dots = &fill.rasterFills[index];
        else
            plan.solid = true;  // an undefined pattern: solid lines on the dot pitch
        break;
    }
    }
    return plan;
}

// ---- Scan conversion ----

// A point turned by -angle (u along the scan lines, v across them), and back.
struct TurnedPoint {
    double u = 0.0;
    double v = 0.0;
};

struct Turn {
    double cosine;
    double sine;

    TurnedPoint Forward(double x, double y) const { return {x * cosine + y * sine, y * cosine - x * sine}; }
    HpglPoint Back(double u, double v) const { return {u * cosine - v * sine, u * sine + v * cosine}; }
};

// An edge P0 to P1 of a part, with the v of the point after P1 for the
// vertex rule; order is its place in the walk of the buffer.
struct Edge {
    double u0, v0, u1, v1, v2;
    double low, high;
    int order;
};

struct Crossing {
    double u;
    int direction;
    int order;
};

// The first scan line's step from the anchor: trunc, one step lower when below it.
double FirstStep(double vmin, double va, double spacing)
{
    double k = std::trunc((vmin - va) / spacing);
    if (k * spacing < 0)
        k -= 1;
    return k;
}

Box2d WidenedForFills(const Box2i& box)
{
    return Box2d{box.xmin - FILL_CLIP_MARGIN, box.xmax + FILL_CLIP_MARGIN, box.ymin - FILL_CLIP_MARGIN,
                 box.ymax + FILL_CLIP_MARGIN};
}

// Where fill lines and dots can show: the hard-clip limits, and the input
// window inside them, widened by the margin; empty when they do not meet.
bool FillClip(const HpglWindowState& window, Box2d& clip)
{
    Box2i box = window.hardClip;
    if (window.inputWindowOn) {
        const Box2i& w = window.inputWindow;
        box = Box2i{std::max(box.xmin, w.xmin), std::min(box.xmax, w.xmax), std::max(box.ymin, w.ymin),
                    std::min(box.ymax, w.ymax)};
    }
    clip = WidenedForFills(box);
    return box.xmin <= box.xmax && box.ymin <= box.ymax;
}

// The u along a scan line where a coordinate x = u a + b stays in [low, high];
// false when none does.
bool AxisRange(double a, double b, double low, double high, double& from, double& to)
{
    if (a == 0)
        return low <= b && b <= high;
    double u1 = (low - b) / a;
    double u2 = (high - b) / a;
    if (u2 < u1)
        std::swap(u1, u2);
    from = std::max(from, u1);
    to = std::min(to, u2);
    return from <= to;
}

class Filler {
public:
    Filler(HpglContext& ctx, const FillPlan& plan, bool nonZero, FillWork& work)
        : ctx(ctx), plan(plan), nonZero(nonZero), work(work)
    {
        clipShows = FillClip(ctx.window, clip);
        hardClip = WidenedForFills(ctx.window.hardClip);
        const HpglPolygonState& buffer = ctx.polygon;
        // Parts until an end header: a part's count says where the next header is.
        int header = 0;
        while (header < HPGL_POLYGON_ENTRIES) {
            const PolygonEntry& entry = buffer.polygon[header];
            if (header > 0 && entry.flag == POLYGON_END)
                break;
            const int count = std::clamp(entry.x, 0, HPGL_POLYGON_ENTRIES - 1 - header);
            parts.push_back(Part{header + 1, count});
            header += count + 1;
        }
    }

    // Every pass at its angle, until a bound stops the fill.
    void Run()
    {
        for (int pass = 0; pass < plan.passes && !stopped; ++pass)
            Pass(plan.angle + pass * (HPGL_PI / 2));
    }

private:
    struct Part {
        int first;
        int count;
    };

    void Pass(double angle)
    {
        turn = Turn{std::cos(angle), std::sin(angle)};
        if (!CollectEdges())
            return;
        TurnClip();
        const TurnedPoint anchor = turn.Forward(ctx.fill.anchor.x, ctx.fill.anchor.y);
        ua = anchor.u;
        va = anchor.v;
        spacing = plan.spacing;
        // A spacing that cannot advance the scan (for gaps, over a whole cycle) counts as the least one.
        const double cycle = spacing * plan.gapTotal;
        if (!std::isfinite(cycle) || cycle < HPGL_MIN_FILL_SPACING) {
            spacing = HPGL_MIN_FILL_SPACING / plan.gapTotal;
            WarnBoundActs(ctx);
        }
        if (plan.dots)
            BoundGrid();
        else
            BoundScanLines();
        work.spacing = spacing * plan.gapTotal;
        work.gridPitch = plan.dots ? spacing : 0.0;
        Scan();
    }

    // The pass's edges and the box of every point in turned coordinates;
    // false when the buffer holds no point.
    bool CollectEdges()
    {
        edges.clear();
        umin = vmin = std::numeric_limits<double>::infinity();
        umax = vmax = -std::numeric_limits<double>::infinity();
        std::vector<TurnedPoint> points;
        int order = 0;
        for (const Part& part : parts) {
            points.clear();
            for (int i = 0; i < part.count; ++i) {
                const PolygonEntry& entry = ctx.polygon.polygon[part.first + i];
                const TurnedPoint p = turn.Forward(entry.x, entry.y);
                umin = std::min(umin, p.u);
                umax = std::max(umax, p.u);
                vmin = std::min(vmin, p.v);
                vmax = std::max(vmax, p.v);
                points.push_back(p);
            }
            const int n = part.count;
            for (int i = 0; n >= 2 && i + 1 < n; ++i) {
                const TurnedPoint& p0 = points[i];
                const TurnedPoint& p1 = points[i + 1];
                // After the part's last point comes its second (the first again).
                const TurnedPoint& p2 = i + 2 < n ? points[i + 2] : points[1];
                edges.push_back(
                    Edge{p0.u, p0.v, p1.u, p1.v, p2.v, std::min(p0.v, p1.v), std::max(p0.v, p1.v), order++});
            }
        }
        std::sort(edges.begin(), edges.end(),
                  [](const Edge& a, const Edge& b) { return a.low < b.low || (a.low == b.low && a.order < b.order); });
        return vmin <= vmax;
    }

    // The clip in the pass's turned coordinates: the box of its corners.
    void TurnClip()
    {
        cumin = cvmin = std::numeric_limits<double>::infinity();
        cumax = cvmax = -std::numeric_limits<double>::infinity();
        if (!clipShows)
            return;
        for (const double x : {clip.xmin, clip.xmax}) {
            for (const double y : {clip.ymin, clip.ymax}) {
                const TurnedPoint p = turn.Forward(x, y);
                cumin = std::min(cumin, p.u);
                cumax = std::max(cumax, p.u);
                cvmin = std::min(cvmin, p.v);
                cvmax = std::max(cvmax, p.v);
            }
        }
    }

    // The u along the scan line at v inside a box; false when none is.
    bool Along(const Box2d& box, double v, double& from, double& to) const
    {
        from = -std::numeric_limits<double>::infinity();
        to = std::numeric_limits<double>::infinity();
        // x = u cos - v sin and y = u sin + v cos.
        return AxisRange(turn.cosine, -v * turn.sine, box.xmin, box.xmax, from, to) &&
               AxisRange(turn.sine, v * turn.cosine, box.ymin, box.ymax, from, to);
    }

    // The first scan line of a spacing: at or below vmin, on the anchor's grid.
    double FirstLine(double s) const { return va + FirstStep(vmin, va, s) * s; }

    // Scan lines of a spacing from v0 through limit.
    double LinesThrough(double s, double v0, double limit) const
    {
        if (!(limit >= v0))
            return 0;
        if (plan.gaps.empty())
            return std::floor((limit - v0) / s) + 1;
        const double cycle = s * plan.gapTotal;
        const double cycles = std::floor((limit - v0) / cycle);
        double count = 1 + cycles * static_cast<double>(plan.gaps.size());
        const double rest = limit - v0 - cycles * cycle;
        double reach = 0.0;
        for (double gap : plan.gaps) {
            reach += gap * s;
            if (reach > rest)
                break;
            ++count;
        }
        return count;
    }

    // Scan lines of a spacing that can show: through vmax and the clip's top,
    // less those under the clip's bottom.
    double ScanLineCount(double s) const
    {
        const double v0 = FirstLine(s);
        const double top = std::min(vmax, cvmax);
        double count = LinesThrough(s, v0, top);
        if (cvmin > v0)
            count -= std::min(count, LinesThrough(s, v0, std::nextafter(cvmin, v0)));
        return count;
    }

    // Lines: the spacing widens until the pass has at most the bound of scan lines.
    void BoundScanLines()
    {
        double count = ScanLineCount(spacing);
        if (count <= HPGL_MAX_FILL_SCAN_LINES)
            return;
        WarnBoundActs(ctx);
        spacing *= count / (HPGL_MAX_FILL_SCAN_LINES - SCAN_LINE_MARGIN);
        while (ScanLineCount(spacing) > HPGL_MAX_FILL_SCAN_LINES)
            spacing *= 2;
    }

    // Grid points at a pitch, anchored at the anchor, of the box where it can show.
    double GridPoints(double pitch) const
    {
        const double u0 = std::max(umin, cumin);
        const double u1 = std::min(umax, cumax);
        const double v0 = std::max(vmin, cvmin);
        const double v1 = std::min(vmax, cvmax);
        if (!(u0 <= u1 && v0 <= v1))
            return 0;
        const double columns = std::floor((u1 - ua) / pitch) - std::ceil((u0 - ua) / pitch) + 1;
        const double rows = std::floor((v1 - va) / pitch) - std::ceil((v0 - va) / pitch) + 1;
        return std::max(columns, 0.0) * std::max(rows, 0.0);
    }

    // Dots: the pitch doubles until the box holds at most the bound of grid
    // points, and the pass the bound of scan lines; it stays a grid.
    void BoundGrid()
    {
        while (GridPoints(spacing) > HPGL_MAX_FILL_GRID_POINTS || ScanLineCount(spacing) > HPGL_MAX_FILL_SCAN_LINES) {
            WarnBoundActs(ctx);
            spacing *= 2;
        }
    }

    // The scan lines from the first, each numbered from it (the dash phase
    // and the dot rows follow the number); only those inside the clip's
    // band are looked at.
    void Scan()
    {
        const double k = FirstStep(vmin, va, spacing);
        double v = va + k * spacing;
        int64_t line = 0;
        const double top = std::min(vmax, cvmax);
        if (!(cvmin <= top))
            return;
        // Far below the clip whole cycles are passed at once; the last few are
        // walked, so a band that a page holds is scanned as it always was.
        const double cycle = spacing * plan.gapTotal;
        const double gapCount = plan.gaps.empty() ? 1.0 : static_cast<double>(plan.gaps.size());
        const double cyclesBelow = cvmin > v ? std::floor((cvmin - v) / cycle) : 0.0;
        if (cyclesBelow * gapCount > HPGL_MAX_FILL_SCAN_LINES) {
            const double skipped = cyclesBelow - 1;
            v = plan.gaps.empty() ? va + (k + skipped) * spacing : v + skipped * cycle;
            line = static_cast<int64_t>(skipped * gapCount);
        }
        std::size_t next = 0;
        active.clear();
        int64_t scanned = 0;
        std::size_t gap = 0;
        while (v <= top && scanned < static_cast<int64_t>(HPGL_MAX_FILL_SCAN_LINES)) {
            if (v >= cvmin) {
                while (next < edges.size() && edges[next].low <= v)
                    active.push_back(next++);
                active.erase(std::remove_if(active.begin(), active.end(),
                                            [&](std::size_t e) { return edges[e].high < v; }),
                             active.end());
                CollectCrossings(v);
                DrawSpans(v, line, k + static_cast<double>(line));
                ++scanned;
                if (stopped)
                    break;
            }
            ++line;
            if (plan.gaps.empty()) {
                v += spacing;
            } else {
                v += plan.gaps[gap] * spacing;
                gap = (gap + 1) % plan.gaps.size();
            }
        }
        work.scanLines += scanned;
    }

    void CollectCrossings(double v)
    {
        crossings.clear();
        for (std::size_t index : active) {
            const Edge& e = edges[index];
            if ((e.v0 < v && v < e.v1) || (e.v1 < v && v < e.v0)) {
                crossings.push_back(
                    Crossing{e.u0 + (e.u1 - e.u0) * (v - e.v0) / (e.v1 - e.v0), e.v1 > e.v0 ? 1 : -1, e.order});
            } else if (e.v1 == v) {
                // Through a vertex: one crossing where the outline passes, none where it only touches.
                if (e.v0 <= v && v <= e.v2)
                    crossings.push_back(Crossing{e.u1, 1, e.order});
                else if (e.v2 <= v && v <= e.v0)
                    crossings.push_back(Crossing{e.u1, -1, e.order});
            }
        }
        if (crossings.size() % 2 == 1) {
            // The last one found goes.
            crossings.erase(std::max_element(crossings.begin(), crossings.end(),
                                             [](const Crossing& a, const Crossing& b) { return a.order < b.order; }));
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
            return a.u < b.u || (a.u == b.u && a.order < b.order);
        });
    }

    void DrawSpans(double v, int64_t line, double gridRow)
    {
        if (crossings.size() < 2 || !clipShows || !Along(clip, v, shownFrom, shownTo) ||
            !Along(hardClip, v, hardFrom, hardTo))
            return;
        if (nonZero) {
            int total = 0;
            for (std::size_t i = 0; i + 1 < crossings.size() && !stopped; ++i) {
                total += crossings[i].direction;
                if (total != 0)
                    Span(crossings[i].u, crossings[i + 1].u, v, line, gridRow);
            }
        } else {
            for (std::size_t i = 0; i + 1 < crossings.size() && !stopped; i += 2)
                Span(crossings[i].u, crossings[i + 1].u, v, line, gridRow);
        }
    }

    void Span(double u1, double u2, double v, int64_t line, double gridRow)
    {
        if (work.spans >= HPGL_MAX_FILL_SPANS) {
            WarnBoundActs(ctx);
            stopped = true;
            return;
        }
        ++work.spans;
        // A span wholly outside the clip would leave nothing. One that shows
        // is cut at the hard-clip limits only: the window's own clipping of
        // the lines stays as without this one.
        if (u2 < shownFrom || u1 > shownTo)
            return;
        u1 = std::max(u1, hardFrom);
        u2 = std::min(u2, hardTo);
        if (plan.dots)
            Dots(u1, u2, v, gridRow);
        else
            Line(u1, u2, v, line);
    }

    void Line(double u1, double u2, double v, int64_t line)
    {
        HpglMotionState& motion = ctx.motion;
        motion.current = turn.Back(u1, v);
        CommitMove(ctx);
        HpglLineTypeState& lineTypes = ctx.lineTypes;
        if (!lineTypes.patternAdaptive) {
            const double length = lineTypes.patternLengthAbsolute ? lineTypes.patternLength * PLOT_UNITS_PER_MM
                                                                  : lineTypes.patternLength * motion.p1p2.Diagonal();
            lineTypes.patternPhase = HatchPatternPhase(length, u1 - ua, line % 2 == 1);
        }
        motion.penDown = 1;
        CommitMove(ctx);
        motion.current = turn.Back(u2, v);
        CommitMove(ctx);
        LiftPen(ctx);
    }

    static int64_t Remainder(int64_t value, int modulus)
    {
        const int64_t r = value % modulus;
        return r < 0 ? r + modulus : r;
    }

    void Dots(double u1, double u2, double v, double gridRow)
    {
        const RasterFill& pattern = *plan.dots;
        // Only the grid points inside the clip.
        const double first = std::max(std::floor((u1 - ua) / spacing) + 1, std::ceil((shownFrom - ua) / spacing));
        const double last = std::min(std::ceil((u2 - ua) / spacing) - 1, std::floor((shownTo - ua) / spacing));
        if (!(first <= last))
            return;
        work.gridPoints += static_cast<int64_t>(last - first) + 1;
        const int64_t row = pattern.height - 1 - Remainder(static_cast<int64_t>(gridRow), pattern.height);
        const bool pensFromCells = pattern.usesPens || !ctx.fill.fillPatternUsesPens;
        for (double m = first; m <= last; ++m) {
            const double u = ua + spacing * m;
            if (!(u > u1 && u < u2))
                continue;
            const int64_t column = Remainder(static_cast<int64_t>(m), pattern.width);
            const int cell = pattern.pixels[row * pattern.width + column];
            if (cell == 0)
                continue;
            if (pensFromCells)
                AppendPenSelection(ctx, cell, FILL_DOT_WIDTH_WORD);
            ctx.motion.current = turn.Back(u, v);
            ctx.builder.AddFillDot();
        }
    }

    HpglContext& ctx;
    const FillPlan& plan;
    const bool nonZero;
    FillWork& work;
    std::vector<Part> parts;
    bool stopped = false;

    // The pass being scanned.
    Turn turn{1.0, 0.0};
    std::vector<Edge> edges;             // by their low v
    std::vector<std::size_t> active;     // edges the scan line may cross
    std::vector<Crossing> crossings;     // of one scan line, reused
    double ua = 0.0, va = 0.0;
    double umin = 0.0, umax = 0.0, vmin = 0.0, vmax = 0.0;
    double spacing = 0.0;

    // Where the fill can show, and that box turned: the band of scan lines
    // it crosses, and along the scan line being drawn, its piece; and that
    // piece of the hard-clip limits alone.
    Box2d clip;
    Box2d hardClip;
    bool clipShows = false;
    double cumin = 0.0, cumax = 0.0, cvmin = 0.0, cvmax = 0.0;
    double shownFrom = 0.0, shownTo = 0.0;
    double hardFrom = 0.0, hardTo = 0.0;
};

}  // namespace

double HatchPatternPhase(double patternLength, double offset, bool oddLine)
{
    const double q = offset / patternLength;
    double phase = q - std::trunc(q) - 1 + (oddLine ? -0.5 : 0.0);
    // Over a zero diagonal q is not a number.
    if (std::isnan(phase))
        return 0.0;
    while (phase < -1)
        phase += 1;
    return phase;
}

void FillPolygon(HpglContext& ctx, bool readMethod)
{
    FillWork work;
    FillPolygon(ctx, readMethod, work);
}

void FillPolygon(HpglContext& ctx, bool readMethod, FillWork& work)
{
    if (ctx.polygon.polygon[0].flag == POLYGON_EMPTY || ctx.pens.currentPen == 0)
        return;
    bool nonZero = false;
    if (readMethod && ctx.hpgl2) {
        int method = 0;
        nonZero = ctx.ReadInt(method) && method == 1;
    }

    HpglMotionState& motion = ctx.motion;
    HpglLineTypeState& lineTypes = ctx.lineTypes;
    const int savedLineType = lineTypes.lineType;
    const double savedPhase = lineTypes.patternPhase;
    const HpglPoint savedCurrent = motion.current;
    const uint8_t savedPenDown = motion.penDown;
    LiftPen(ctx);

    const FillPlan plan = PlanFill(ctx);
    const int pen = ctx.pens.currentPen;
    if (!plan.drawsNothing) {
        if (plan.selectsPen)
            AppendPenSelection(ctx, pen, FILL_DOT_WIDTH_WORD);
        if (plan.solid)
            lineTypes.lineType = HPGL_LINE_SOLID;
        Filler(ctx, plan, nonZero, work).Run();
        // The pen's own width again, while the pen is still up.
        if (plan.selectsPen)
            AppendPenSelection(ctx, pen, SaturateToInt(ctx.pens.CurrentWidth() * 10000));
    }

    lineTypes.patternPhase = savedPhase;
    lineTypes.lineType = savedLineType;
    motion.current = savedCurrent;
    motion.penDown = savedPenDown;
    CommitMove(ctx);
    ctx.builder.MarkResumedRun();
}
