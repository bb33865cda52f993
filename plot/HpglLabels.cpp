// Labels: LB, BL and PB texts laid out line by line in the character cell,
// CP moves by cells, and the attribute commands.

#include "plot/HpglLabels.h"

#include "plot/HpglContext.h"
#include "plot/HpglFonts.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPens.h"
#include "plot/HpglPolygons.h"
#include "shell/Numeric.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

// Control bytes that steer a text instead of drawing. DrawTextByte obeys all but CR, which its two
// callers handle themselves: LB splits the text there and PB moves the pen back.
constexpr uint8_t BS = 8;
constexpr uint8_t HT = 9;
constexpr uint8_t LF = 10;
constexpr uint8_t VT = 11;
constexpr uint8_t CR = 13;
constexpr uint8_t SO = 14;
constexpr uint8_t SI = 15;
// A tab is a fixed jump of eight advances, not a move to the next tab stop. LinePositions and
// DrawTextByte both use this value, so measured and drawn widths agree.
constexpr int TAB_POSITIONS = 8;

// SI; and SR; in HP-GL: 0.285 by 0.375 cm, as doubles.
constexpr double HPGL1_CHAR_WIDTH = 0.285 * 400;
constexpr double HPGL1_CHAR_HEIGHT = 0.375 * 400;
// 400 plotter units per centimetre, so one unit is 0.025 mm and the HP-GL default character is 114
// by 150 units.
constexpr double UNITS_PER_CM = 400;
// SR; in HP-GL/2: fractions of P2 - P1.
constexpr double HPGL2_RELATIVE_WIDTH = 0.0075;
constexpr double HPGL2_RELATIVE_HEIGHT = 0.015;

HpglPoint Add(HpglPoint a, HpglPoint b)
{
    return HpglPoint{a.x + b.x, a.y + b.y};
}

HpglPoint Scaled(HpglPoint a, double k)
{
    return HpglPoint{a.x * k, a.y * k};
}

// On paths 1 and 3 the characters step by the cell's advance.y and the lines by its advance.x; on
// 0 and 2 it is the other way round. The layout code branches on this.
bool AcrossPath(int path)
{
    return path == 1 || path == 3;
}

// The stroke weight's label pen width in 1/10000 mm for a character height
// in plotter units; false for the weights that keep the pen's own width. A
// mirrored frame makes the height negative; the stroke keeps its thickness.
bool WeightWidth(int weight, double height, int& width)
{
    // Each factor is a fraction of the height, converted from units of 0.025 mm to 1/10000 mm. A
    // height of 150 at weight 0 gives about 150 * 18.75 = 2812, or 0.28 mm.
    double factor = 0.0;
    switch (weight) {
    case 0: factor = 18.75; break;
    case 3: factor = 25.0; break;
    case 7: factor = 37.5; break;
    case -7: factor = 6.25; break;
    case -3: factor = 12.5; break;
    default: return false;
    }
    width = SaturateToInt(std::fabs(height) * factor);
    return true;
}

// The selection is read at the moment of the call, and SO or SI inside a text can change it as
// much as SA and SS do.
int SelectedWeight(const HpglContext& ctx)
{
    return ctx.labels.alternateSelected ? ctx.fonts.alternateFontWeight : ctx.fonts.standardFontWeight;
}

// The label origin: R 1 to 9, and the glyphs' offset o from the point.
struct Origin {
    // Column is counted along the line of text and row across it, so on paths 1 and 3 the column
    // moves the text in y and the row in x.
    int column = 0;  // 0 left, 1 centre, 2 right
    int row = 0;     // 0 bottom, 1 middle, 2 top
    HpglPoint o;
};

Origin OriginOf(const HpglContext& ctx, const CharacterCellGeometry& cell)
{
    int r = ctx.labels.labelOrigin;
    Origin origin;
    // 11 to 19 are the same nine places as 1 to 9 with a gap of half a cell. LO 18 becomes 8,
    // giving column 7 / 3 = 2 and row 7 % 3 = 1: right, middle, with the gap.
    if (r >= 11) {
        r -= 10;
        origin.o = HpglPoint{cell.size.x / 2, cell.size.y / 2};
    }
    origin.column = (r - 1) / 3;
    origin.row = (r - 1) % 3;
    return origin;
}

// Character positions of a line of a text: up to a CR or the end.
int LinePositions(std::string_view line)
{
    // Net advances, not bytes: A, tab, B counts 1 + 8 + 1 = 10, and A, B, backspace, C counts 2.
    // The result can be zero or negative when backspaces prevail. Callers cut the line at the CR
    // first.
    int n = 0;
    for (const char ch : line) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == BS)
            --n;
        else if (c == HT)
            n += TAB_POSITIONS;
        else if (c != HPGL_ETX && c != LF && c != SO && c != SI)
            ++n;
    }
    return n;
}

// The start and glyph offsets of a line or a block, in the label frame.
struct Offsets {
    // The start shifts the pen and everything after it; the glyph offset shifts only the drawn
    // characters. Keeping them apart leaves the origin's gap out of the pen position.
    HpglPoint start;
    HpglPoint glyph;
};

// Paths 2 and 3 lay out as 0 and 1 do, mirrored along the text.
void MirrorForPath(int path, Offsets& offsets)
{
    // Only the one axis the text runs along is negated, so this has to come after the offsets for
    // path 0 or 1 are complete.
    if (path == 2) {
        offsets.start.x = -offsets.start.x;
        offsets.glyph.x = -offsets.glyph.x;
    } else if (path == 3) {
        offsets.start.y = -offsets.start.y;
        offsets.glyph.y = -offsets.glyph.y;
    }
}

Offsets LineOffsets(int path, const Origin& r, const CharacterCellGeometry& cell, int n)
{
    const double w = cell.size.x;
    const double h = cell.size.y;
    const double cw = cell.advance.x;
    const double ch = cell.advance.y;
    // The number of advances between the first and the last character. The last one counts with
    // its cell size instead of a full advance, so trailing space does not pull a centred or
    // right-aligned line off its point.
    const int a = n - 1;
    Offsets f;
    if (!AcrossPath(path)) {
        // With w = 100, cw = 150 and three positions, a centred line starts at -(100 + 300) / 2 =
        // -200 and a right-aligned one at 150 * -2 - 100 = -400. The glyph gap points away from
        // the label point on either side and vanishes in the centre.
        if (r.column == 0)
            f.start.x = 0, f.glyph.x = r.o.x;
        else if (r.column == 1)
            f.start.x = -(w + cw * a) / 2, f.glyph.x = 0;
        else
            f.start.x = cw * (1 - n) - w, f.glyph.x = -r.o.x;
        if (r.row == 0)
            f.start.y = 0, f.glyph.y = r.o.y;
        else if (r.row == 1)
            f.start.y = -h / 2, f.glyph.y = 0;
        else
            f.start.y = -h, f.glyph.y = -r.o.y;
    } else {
        // The line now runs down the page, so the row places it sideways by its cell width.
        if (r.row == 0)
            f.start.x = 0, f.glyph.x = r.o.x;
        else if (r.row == 1)
            f.start.x = -w / 2, f.glyph.x = 0;
        else
            f.start.x = -w, f.glyph.x = -r.o.x;
        // Since the text runs downwards, a centred or end-aligned line has to start above the
        // point, hence the positive y here where the horizontal case has a negative x.
        if (r.column == 0)
            f.start.y = 0, f.glyph.y = -r.o.y;
        else if (r.column == 1)
            f.start.y = (h + ch * a) / 2, f.glyph.y = 0;
        else
            f.start.y = h + ch * a, f.glyph.y = r.o.y;
    }
    MirrorForPath(path, f);
    return f;
}

// PB's block: nmax positions on its longest line, k line feeds.
Offsets BlockOffsets(int path, const Origin& r, const CharacterCellGeometry& cell, int nmax, int k)
{
    const double w = cell.size.x;
    const double h = cell.size.y;
    const double cw = cell.advance.x;
    const double ch = cell.advance.y;
    const int a = nmax - 1;
    Offsets f;
    if (!AcrossPath(path)) {
        if (r.column == 1)
            f.start.x = -(cw * a + w) / 2, f.glyph.x = 0;
        else if (r.column == 2)
            f.start.x = cw * (1 - nmax) - w, f.glyph.x = -r.o.x;
        else
            f.start.x = 0, f.glyph.x = r.o.x;
        // A block grows downwards from its first line, so its start is raised by the line feeds
        // below it. With ch = 200, h = 150 and k = 2 the first line starts 400 up for bottom, 125
        // up for middle and 150 down for top.
        if (r.row == 1)
            f.start.y = (ch * k - h) / 2, f.glyph.y = 0;
        else if (r.row == 2)
            f.start.y = -h, f.glyph.y = -r.o.y;
        else
            f.start.y = ch * k, f.glyph.y = r.o.y;
    } else {
        // Lines of a vertical text follow one another towards negative x, so the first of them
        // starts cw * k to the right when the last one is to sit at the point.
        if (r.row == 1)
            f.start.x = (cw * k - w) / 2, f.glyph.x = 0;
        else if (r.row == 2)
            f.start.x = -w, f.glyph.x = -r.o.x;
        else
            f.start.x = cw * k, f.glyph.x = r.o.x;
        if (r.column == 1)
            f.start.y = (ch * a + h) / 2, f.glyph.y = 0;
        else if (r.column == 2)
            f.start.y = ch * a + h, f.glyph.y = r.o.y;
        else
            f.start.y = 0, f.glyph.y = -r.o.y;
    }
    MirrorForPath(path, f);
    return f;
}

// The advance from one character to the next and the line feed, rotated.
struct Steps {
    HpglPoint advance;
    HpglPoint lineFeed;
};

Steps StepsOf(const HpglContext& ctx, const CharacterCellGeometry& cell)
{
    const int path = ctx.labels.labelPath;
    const HpglPoint d = cell.direction;
    // The vector (d.y, -d.x) is the text direction turned a quarter clockwise. For direction (1,
    // 0) and a cell advance of 150 by 300, path 0 advances by (150, 0) and feeds by (0, -300),
    // while path 1 advances by (0, -300) and feeds by (-150, 0).
    Steps s;
    if (!AcrossPath(path)) {
        s.advance = Scaled(d, cell.advance.x);
        s.lineFeed = Scaled(HpglPoint{d.y, -d.x}, cell.advance.y);
    } else {
        s.advance = Scaled(HpglPoint{d.y, -d.x}, cell.advance.y);
        s.lineFeed = Scaled(d, -cell.advance.x);
    }
    if (path == 2 || path == 3) {
        s.advance = Scaled(s.advance, -1);
        s.lineFeed = Scaled(s.lineFeed, -1);
    }
    // The rotation comes last, so that callers can add both steps straight to the pen position.
    s.advance = RotatePoint(ctx, s.advance);
    s.lineFeed = RotatePoint(ctx, s.lineFeed);
    return s;
}

// The pen and the glyph origin while a text is drawn.
struct TextPen {
    // pen is what becomes the current point, glyph is where the next character is drawn. They
    // differ by the origin's gap throughout a text.
    HpglPoint pen;
    HpglPoint glyph;

    // Both points have to move together; moving one alone would change the gap for the rest of the
    // text.
    void Move(HpglPoint by)
    {
        pen = Add(pen, by);
        glyph = Add(glyph, by);
    }
};

TextPen PlaceText(const HpglContext& ctx, const Offsets& offsets, HpglPoint direction)
{
    // The offsets count from the current point, so a caller starting a new line must put the
    // current point back first.
    TextPen t;
    t.pen = Add(ctx.motion.current, TurnedOffset(ctx, offsets.start, direction));
    t.glyph = Add(t.pen, TurnedOffset(ctx, offsets.glyph, direction));
    return t;
}

// One byte of a text other than CR; LF and VT move along lineFeed.
void DrawTextByte(HpglContext& ctx, uint8_t c, TextPen& t, const Steps& steps, HpglPoint lineFeed,
                  const CharacterCellGeometry& cell)
{
    // The line feed comes in apart from the steps because LB may reverse it, while PB passes the
    // plain one.
    HpglLabelState& labels = ctx.labels;
    HpglPoint& crPoint = ctx.motion.carriageReturnPoint;
    switch (c) {
    // ETX can turn up inside a text when DT has chosen another terminator. It neither draws nor
    // moves, and LinePositions leaves it out too.
    case HPGL_ETX:
        break;
    case BS:
        t.Move(Scaled(steps.advance, -1));
        break;
    case HT:
        t.Move(Scaled(steps.advance, TAB_POSITIONS));
        break;
    case LF:
        t.Move(lineFeed);
        // The carriage-return point follows the line feed, so a later CR goes to the start of the
        // new line and not back to the first one.
        crPoint = Add(crPoint, lineFeed);
        break;
    case VT:
        t.Move(Scaled(lineFeed, -1));
        crPoint = Add(crPoint, Scaled(lineFeed, -1));
        break;
    case SO:
        // The switch outlives the text: the next label starts with whichever font the last SO or
        // SI left selected.
        labels.alternateSelected = 1;
        break;
    case SI:
        labels.alternateSelected = 0;
        break;
    default:
        // Direction and size are those the caller worked out before the first byte; a font switch
        // inside the text does not measure the cell again.
        DrawStrokeGlyph(ctx, c, t.glyph, cell.direction, cell.size);
        t.Move(steps.advance);
        break;
    }
    // The current point follows the pen and not the glyph origin, so the gap does not add up from
    // one label to the next.
    ctx.motion.current = t.pen;
}

// LB and BL fill the same buffer, so PB draws whichever text was read last. The view ends at the
// first zero byte and points into that buffer; it must not be kept across another read.
std::string_view StoredLabel(const HpglContext& ctx)
{
    return std::string_view(ctx.labels.labelBuffer.data());
}

// Reads a label text into the buffer: the first bytes that fit, up to the
// terminator, which is consumed. A text the file ends inside is an error,
// or only a warning when it is drawn: the plot is complete up to it.
void ReadLabelText(HpglContext& ctx, bool drawn)
{
    const uint8_t terminator = ctx.labels.labelTerminator;
    int stored = 0;
    for (;;) {
        // The end marker is looked at but not consumed, so the cursor stays on it for whoever
        // reads next.
        const uint8_t c = *ctx.cursor;
        if (c == HPGL_END_MARKER) {
            ctx.labels.labelBuffer[stored] = '\0';
            if (drawn)
                ctx.Warning("Unexpected end of file!");
            else
                ctx.Error("Unexpected end of file!");
            return;
        }
        ++ctx.cursor;
        if (c == terminator)
            break;
        // One place is kept for the closing zero. Bytes that no longer fit are dropped, but the
        // loop still runs to the terminator; otherwise the rest of a long text would be taken for
        // commands.
        if (stored < HPGL_LABEL_BUFFER - 1)
            ctx.labels.labelBuffer[stored++] = static_cast<char>(c);
    }
    ctx.labels.labelBuffer[stored] = '\0';
}

// The pen is lifted for a text and put back down at its end.
uint8_t LiftPenForText(HpglContext& ctx)
{
    // The state has to be read before the lift. The caller hands it to RestorePenAfterText, so the
    // two calls belong together on every way out.
    const uint8_t wasDown = ctx.motion.penDown;
    LiftPen(ctx);
    return wasDown;
}

void RestorePenAfterText(HpglContext& ctx, uint8_t wasDown)
{
    ctx.motion.penDown = wasDown;
    // The run goes on from where the text ended, not from where it began,
    // and leaves no dot there when nothing follows.
    ctx.motion.lastPoint = ctx.motion.current;
    CommitMove(ctx);
    ctx.builder.MarkResumedRun();
}

// None selects the command's default direction, Ignored keeps the one in force. In both cases the
// carriage-return point has already moved, and the pair may be used only with Pair.
enum class DirectionGiven { None, Pair, Ignored };

// DI and DR: the carriage-return point becomes the pen position first; a
// lone run or a pair of zeros changes nothing.
DirectionGiven ReadDirection(HpglContext& ctx, HpglPoint& pair)
{
    ctx.motion.carriageReturnPoint = ctx.motion.current;
    if (!ctx.ReadReal(pair.x))
        return DirectionGiven::None;
    if (!ctx.ReadReal(pair.y) || (pair.x == 0 && pair.y == 0))
        return DirectionGiven::Ignored;
    return DirectionGiven::Pair;
}

void SetDirection(HpglContext& ctx, HpglPoint direction, uint8_t relative)
{
    // Vector and flag change together, because the flag decides whether the vector is a direction
    // in itself or holds fractions.
    ctx.labels.labelDirection = direction;
    ctx.labels.labelDirectionRelative = relative;
}

// CA and CS: the set number, or 0.
void DesignateSet(HpglContext& ctx, int& set)
{
    if (PolygonCheck(ctx))
        return;
    int number = 0;
    ctx.ReadInt(number);
    set = number;
}

}  // namespace

// Aligns every line by its own length, unlike PB, which aligns the whole text as one block. It
// does not set the carriage-return point itself but returns to the one already in force, shifted
// by the line feeds since.
void Label(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    ReadLabelText(ctx, true);
    const uint8_t wasDown = LiftPenForText(ctx);
    const CharacterCellGeometry cell = CharacterCell(ctx);
    int width = 0;
    // In HP-GL/2 the stroke weight selects the current pen again with a width taken from the
    // character height. HP-GL labels keep the pen as it is.
    if (ctx.hpgl2 && WeightWidth(SelectedWeight(ctx), cell.size.y, width))
        AppendPenSelection(ctx, ctx.pens.currentPen, width);

    const Origin origin = OriginOf(ctx, cell);
    const Steps steps = StepsOf(ctx, cell);
    const HpglPoint lineFeed = ctx.labels.lineFeedReverse ? Scaled(steps.lineFeed, -1) : steps.lineFeed;
    std::string_view text = StoredLabel(ctx);
    for (;;) {
        // Without a CR, find gives npos and substr takes all that is left, so the last line needs
        // no case of its own. An empty text still makes one pass.
        const std::size_t cr = text.find(static_cast<char>(CR));
        const std::string_view line = text.substr(0, cr);
        // Measured anew for each line. Centred with w = 100 and cw = 150, a line of two characters
        // starts at -125 and one of four at -275.
        const Offsets offsets = LineOffsets(ctx.labels.labelPath, origin, cell, LinePositions(line));
        TextPen t = PlaceText(ctx, offsets, cell.direction);
        for (const char c : line)
            DrawTextByte(ctx, static_cast<uint8_t>(c), t, steps, lineFeed, cell);
        if (cr == std::string_view::npos)
            break;
        // The next line is placed from the unshifted carriage-return point. Starting from the pen
        // would add this line's offset and length to the next one's.
        ctx.motion.current = ctx.motion.carriageReturnPoint;
        text.remove_prefix(cr + 1);
    }

    if (ctx.hpgl2 && WeightWidth(SelectedWeight(ctx), cell.size.y, width))
        SelectPen(ctx);
    RestorePenAfterText(ctx, wasDown);
}

// Nothing is drawn or moved here. The text ends at the terminator in force now, and a later DT
// does not affect it.
void BufferLabel(HpglContext& ctx)
{
    ReadLabelText(ctx, false);
}

// Works in two passes: the first finds the longest line and the number of line feeds, from which
// the block is placed, and the second draws from that single start.
void PrintBufferedLabel(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    if (ctx.hpgl2) {
        ctx.Error("Unexpected command!");
        return;
    }
    const uint8_t wasDown = LiftPenForText(ctx);
    const CharacterCellGeometry cell = CharacterCell(ctx);
    const std::string_view text = StoredLabel(ctx);
    int nmax = 0;
    bool first = true;
    for (std::string_view rest = text;;) {
        const std::size_t cr = rest.find(static_cast<char>(CR));
        const int n = LinePositions(rest.substr(0, cr));
        // The first line sets the maximum whatever its count. A text of one backspace has -1
        // positions, which a plain comparison with 0 would lose.
        if (first || n > nmax)
            nmax = n;
        first = false;
        if (cr == std::string_view::npos)
            break;
        rest.remove_prefix(cr + 1);
    }
    int lineFeeds = 0;
    for (const char c : text)
        lineFeeds += static_cast<uint8_t>(c) == LF;

    const Origin origin = OriginOf(ctx, cell);
    const Steps steps = StepsOf(ctx, cell);
    const Offsets offsets = BlockOffsets(ctx.labels.labelPath, origin, cell, nmax, lineFeeds);
    TextPen t = PlaceText(ctx, offsets, cell.direction);
    // Set to the shifted start, not to the label point, so that all lines of the block begin flush
    // with the first.
    ctx.motion.carriageReturnPoint = t.pen;
    for (const char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == CR) {
            // The return is made as a relative move so that the glyph origin comes along and keeps
            // its gap to the pen.
            const HpglPoint back{ctx.motion.carriageReturnPoint.x - t.pen.x, ctx.motion.carriageReturnPoint.y - t.pen.y};
            t.Move(back);
            ctx.motion.current = t.pen;
            continue;
        }
        DrawTextByte(ctx, c, t, steps, steps.lineFeed, cell);
    }
    RestorePenAfterText(ctx, wasDown);
}

// Moves by whole or fractional cells without drawing. With both parameters it moves by that many
// characters and lines; with none it acts as a carriage return and line feed.
void CharacterPlot(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    const uint8_t wasDown = LiftPenForText(ctx);
    const CharacterCellGeometry cell = CharacterCell(ctx);
    const int path = ctx.labels.labelPath;
    const HpglPoint d = cell.direction;
    HpglMotionState& motion = ctx.motion;
    double spaces = 0.0;
    double lines = 0.0;
    if (ctx.ReadReal(spaces)) {
        // A number of spaces without a number of lines moves nothing.
        if (ctx.ReadReal(lines)) {
            HpglPoint along;
            HpglPoint across;
            if (!AcrossPath(path)) {
                along = Scaled(d, spaces * cell.advance.x);
                // Positive lines go up, against the direction of a line feed. With direction (1,
                // 0) and an advance of 150 by 300, CP 2,-1 moves the pen by (300, -300).
                across = Scaled(HpglPoint{-d.y, d.x}, lines * cell.advance.y);
            } else {
                along = Scaled(HpglPoint{d.y, -d.x}, spaces * cell.advance.y);
                across = Scaled(d, lines * cell.advance.x);
            }
            if (path == 2 || path == 3) {
                along = Scaled(along, -1);
                across = Scaled(across, -1);
            }
            along = RotatePoint(ctx, along);
            across = RotatePoint(ctx, across);
            motion.current = Add(motion.current, Add(along, across));
            // Only the move across the lines counts here, so a later CR returns to the start of
            // the line reached.
            motion.carriageReturnPoint = Add(motion.carriageReturnPoint, across);
        }
    } else {
        HpglPoint lineFeed = AcrossPath(path) ? Scaled(d, -cell.advance.x) : Scaled(HpglPoint{d.y, -d.x}, cell.advance.y);
        if (path == 2 || path == 3)
            lineFeed = Scaled(lineFeed, -1);
        if (ctx.labels.lineFeedReverse)
            lineFeed = Scaled(lineFeed, -1);
        lineFeed = RotatePoint(ctx, lineFeed);
        // The return point takes the line feed first and the pen then goes to it; in the other
        // order the pen would stay on the old line.
        motion.carriageReturnPoint = Add(motion.carriageReturnPoint, lineFeed);
        motion.current = motion.carriageReturnPoint;
    }
    RestorePenAfterText(ctx, wasDown);
}

void DefineLabelTerminator(HpglContext& ctx)
{
    // The byte right after the mnemonic is taken raw, not parsed as a parameter, so digits, spaces
    // and separators are taken as they stand.
    const uint8_t t = *ctx.cursor;
    if (t == HPGL_END_MARKER) {
        ctx.Error("Unexpected end of file!");
        return;
    }
    ++ctx.cursor;
    // A refused byte is already consumed, and the terminator in force stays.
    if (t == 0 || t == 5 || t == LF || t == HPGL_ESC) {
        ctx.Warning("Illegal label terminator");
        return;
    }
    // A semicolon straight after DT means no parameter was given and brings back ETX, so it cannot
    // itself become the terminator.
    ctx.labels.labelTerminator = t == ';' ? HPGL_ETX : t;
}

void AbsoluteDirection(HpglContext& ctx)
{
    HpglPoint direction;
    switch (ReadDirection(ctx, direction)) {
    case DirectionGiven::None:
        SetDirection(ctx, HpglPoint{1.0, 0.0}, 0);
        break;
    case DirectionGiven::Pair:
        // A pair that UnitDirection refuses leaves the old direction in force.
        if (UnitDirection(direction.x, direction.y, direction))
            SetDirection(ctx, direction, 0);
        break;
    case DirectionGiven::Ignored:
        break;
    }
}

void RelativeDirection(HpglContext& ctx)
{
    HpglPoint direction;
    switch (ReadDirection(ctx, direction)) {
    case DirectionGiven::None:
        SetDirection(ctx, HpglPoint{0.01, 0.0}, 1);
        break;
    case DirectionGiven::Pair:
        // Percentages are kept as fractions: DR 50,25 is stored as (0.5, 0.25). The default above
        // is the same as DR 1,0.
        SetDirection(ctx, HpglPoint{direction.x * 0.01, direction.y * 0.01}, 1);
        break;
    case DirectionGiven::Ignored:
        break;
    }
}

void DirectionVertical(HpglContext& ctx)
{
    HpglLabelState& labels = ctx.labels;
    ctx.motion.carriageReturnPoint = ctx.motion.current;
    int path = 0;
    if (!ctx.ReadInt(path)) {
        labels.labelPath = 0;
        labels.lineFeedReverse = 0;
        return;
    }
    // A path outside 0 to 3 is dropped and the old one stays, but the second parameter is still
    // read.
    if (path >= 0 && path <= 3)
        labels.labelPath = path;
    int reverse = 0;
    // Leaving out the second parameter keeps the line feed's sense; only DV without any parameters
    // resets it.
    if (ctx.hpgl2 && ctx.ReadInt(reverse) && (reverse == 0 || reverse == 1))
        labels.lineFeedReverse = reverse;
}

void LabelOrigin(HpglContext& ctx)
{
    ctx.motion.carriageReturnPoint = ctx.motion.current;
    int origin = 0;
    if (!ctx.ReadInt(origin)) {
        ctx.labels.labelOrigin = 1;
        return;
    }
    // OriginOf relies on this range: a 10 would give it column 3, which does not exist.
    if ((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19))
        ctx.labels.labelOrigin = origin;
}

void AbsoluteCharSize(HpglContext& ctx)
{
    HpglLabelState& labels = ctx.labels;
    double w = 0.0;
    double h = 0.0;
    if (ctx.ReadReal(w)) {
        // A width without a height changes nothing, not even the flag below.
        if (!ctx.ReadReal(h))
            return;
        labels.charSize = HpglPoint{w * UNITS_PER_CM, h * UNITS_PER_CM};
    } else if (ctx.hpgl2) {
        labels.charSize = labels.alternateSelected ? ctx.fonts.alternateFontSize : ctx.fonts.standardFontSize;
    } else {
        labels.charSize = HpglPoint{HPGL1_CHAR_WIDTH, HPGL1_CHAR_HEIGHT};
    }
    // Size and flag go together: 0 says charSize is in plotter units, 1 that it is in fractions.
    // Changing one alone would misread the other by orders of magnitude.
    labels.charSizeRelative = 0;
}

void RelativeCharSize(HpglContext& ctx)
{
    HpglLabelState& labels = ctx.labels;
    double w = 0.0;
    double h = 0.0;
    if (ctx.ReadReal(w)) {
        if (!ctx.ReadReal(h))
            return;
        labels.charSize = HpglPoint{w * 0.01, h * 0.01};
    } else if (ctx.hpgl2) {
        labels.charSize = HpglPoint{HPGL2_RELATIVE_WIDTH, HPGL2_RELATIVE_HEIGHT};
    } else {
        const HpglFrame& frame = ctx.motion.p1p2;
        const double dx = static_cast<double>(frame.p2x) - frame.p1x;
        const double dy = static_cast<double>(frame.p2y) - frame.p1y;
        if (dx == 0 || dy == 0) {
            // No extent to be relative to: the same size, absolute.
            labels.charSize = HpglPoint{HPGL1_CHAR_WIDTH, HPGL1_CHAR_HEIGHT};
            labels.charSizeRelative = 0;
            return;
        }
        // The default size as a fraction of the frame in force now. With P2 - P1 of 11400 by 7500
        // it is 114 / 11400 = 0.01 by 150 / 7500 = 0.02.
        labels.charSize = HpglPoint{HPGL1_CHAR_WIDTH / dx, HPGL1_CHAR_HEIGHT / dy};
    }
    labels.charSizeRelative = 1;
}

void CharacterSlant(HpglContext& ctx)
{
    double slant = 0.0;
    ctx.ReadReal(slant);
    ctx.labels.slant = slant;
}

void ExtraSpace(HpglContext& ctx)
{
    HpglPoint& space = ctx.labels.extraSpace;
    double c = 0.0;
    if (!ctx.ReadReal(c)) {
        // ES without parameters clears the extra space in both directions.
        space = HpglPoint{};
        return;
    }
    space.x = c;
    ctx.ReadReal(space.y);
}

void SelectAlternate(HpglContext& ctx)
{
    // The same flag that SO sets inside a text, so the two ways of switching override each other.
    ctx.labels.alternateSelected = 1;
}

void SelectStandard(HpglContext& ctx)
{
    ctx.labels.alternateSelected = 0;
}

void DesignateAlternateSet(HpglContext& ctx)
{
    DesignateSet(ctx, ctx.labels.alternateSet);
}

void DesignateStandardSet(HpglContext& ctx)
{
    DesignateSet(ctx, ctx.labels.standardSet);
}

void SymbolMode(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    const uint8_t c = *ctx.cursor;
    if (c == HPGL_END_MARKER) {
        ctx.labels.symbolChar = 0;
        return;
    }
    ++ctx.cursor;
    // The byte is taken raw, and 0 stands for no symbol, so a semicolon switches symbol mode off.
    ctx.labels.symbolChar = c == ';' ? 0 : c;
}

void CharacterMode(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    int mode = 0;
    if (!ctx.ReadInt(mode)) {
        ctx.labels.printUndefined = 0;
        return;
    }
    int fallback = 0;
    // Other values than 0 and 1 leave the setting alone, while CM without parameters clears it.
    if (ctx.ReadInt(fallback) && (fallback == 0 || fallback == 1))
        ctx.labels.printUndefined = static_cast<uint8_t>(fallback);
}

void DrawSymbol(HpglContext& ctx)
{
    HpglMotionState& motion = ctx.motion;
    const HpglPoint point = motion.current;
    const CharacterCellGeometry cell = CharacterCell(ctx);
    const HpglPoint d = cell.direction;
    const double w = cell.size.x;
    const double h = cell.size.y;
    // Half the cell's diagonal, turned into the text direction. A cell of 100 by 200 gives (50,
    // 100) for direction (1, 0) and (-100, 50) for (0, 1); taking it from the point centres the
    // glyph there.
    const HpglPoint half = RotatePoint(ctx, Scaled(HpglPoint{w * d.x - h * d.y, w * d.y + h * d.x}, 0.5));
    DrawStrokeGlyph(ctx, ctx.labels.symbolChar, HpglPoint{point.x - half.x, point.y - half.y}, d, cell.size);
    // Put back before the run is resumed, so that the next line starts from the point and not from
    // where the glyph ended.
    motion.current = point;
    if (motion.penDown)
        CommitMove(ctx);
}
