#pragma once

// The bounds the interpreter puts on drawing commands, so that no parameter
// can make a command run for ever or fill the memory: each keeps what a
// plotter would draw within a size no plotter reaches.

class HpglContext;

// Chord steps of arcs, circles and wedges: the range HP-GL/2 plotters
// clamp to, in degrees.
constexpr double HPGL_MIN_CHORD_STEP_DEGREES = 0.5;
constexpr double HPGL_MAX_CHORD_STEP_DEGREES = 180.0;
// Arc and wedge sweeps beyond this many degrees lose whole turns.
constexpr double HPGL_MAX_SWEEP_DEGREES = 720.0;
// A pattern length below this is missing.
constexpr double HPGL_MIN_PATTERN_LENGTH = 1e-9;
// A dashed segment needing more patterns than this is drawn solid.
constexpr double HPGL_MAX_PATTERNS_PER_SEGMENT = 65536.0;
// Fill spacings (for user gaps, one whole gap cycle) below this many units count as it.
constexpr double HPGL_MIN_FILL_SPACING = 1.0;
// Scan lines of one fill pass; the spacing widens to fit.
constexpr double HPGL_MAX_FILL_SCAN_LINES = 1048576.0;
// Grid points of a dot fill's box; the pitch doubles until it holds no more.
constexpr double HPGL_MAX_FILL_GRID_POINTS = 8388608.0;
// Spans of one fill; beyond, the fill stops.
constexpr long HPGL_MAX_FILL_SPANS = 2097152;
// The hard-clip limits: the largest sheet, ISO A0 (1189 mm), in either
// orientation, whether a drawing starts at the corner of its page (HP-GL/2)
// or is centred on it (HP-GL). Fills draw only inside them.
constexpr int HPGL_HARD_CLIP_LIMIT = 47560;

// "Parameter is out of range.", at most once per command: for a bound that acts.
void WarnBoundActs(HpglContext& ctx);
