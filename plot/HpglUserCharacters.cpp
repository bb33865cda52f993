// User-defined characters (UC) and downloaded ones (DL).

#include "plot/HpglUserCharacters.h"

#include "plot/HpglContext.h"
#include "plot/HpglFonts.h"
#include "plot/HpglPenMotion.h"
#include "plot/HpglPolygons.h"

namespace {

// UC values at or beyond these put the pen down or lift it.
constexpr int UC_PEN_DOWN = 9999;
constexpr int UC_PEN_UP = -9999;
// UC moves are in 1/32 of the character size.
constexpr double UC_GRID = 32.0;
// DL: an x of this ends a stroke, a y of it drops the glyph.
constexpr int DL_STROKE_BREAK = -128;
// A count byte holds at most this many pairs.
constexpr int STROKE_MAX_PAIRS = 127;

bool IsPenValue(int value)
{
    return value >= UC_PEN_DOWN || value <= UC_PEN_UP;
}

HpglPoint Add(HpglPoint a, HpglPoint b)
{
    return HpglPoint{a.x + b.x, a.y + b.y};
}

// Appends a glyph's strokes to the download buffer; no byte goes past its end.
class GlyphWriter {
public:
    explicit GlyphWriter(HpglDownloadState& download) : download_(download) {}

    bool StrokeEmpty() const { return pairs_ == 0; }

    // A count byte 0 that the pairs after it raise.
    bool StartStroke()
    {
        countAt_ = download_.downloadLength;
        pairs_ = 0;
        return Put(0);
    }

    // A full stroke goes on in a new one from its last point.
    bool AddPair(int x, int y)
    {
        if (pairs_ == STROKE_MAX_PAIRS && !(StartStroke() && StorePair(lastX_, lastY_)))
            return false;
        return StorePair(static_cast<int8_t>(x & 0xFF), static_cast<int8_t>(y & 0xFF));
    }

    bool EndGlyph() { return Put(0); }

private:
    bool Put(int8_t byte)
    {
        if (download_.downloadLength >= HPGL_DOWNLOAD_BUFFER)
            return false;
        download_.downloadBuffer[download_.downloadLength++] = byte;
        return true;
    }

    bool StorePair(int8_t x, int8_t y)
    {
        if (!(Put(x) && Put(y)))
            return false;
        ++download_.downloadBuffer[countAt_];
        ++pairs_;
        lastX_ = x;
        lastY_ = y;
        return true;
    }

    HpglDownloadState& download_;
    int countAt_ = 0;
    int pairs_ = 0;
    int8_t lastX_ = 0;
    int8_t lastY_ = 0;
};

enum class GlyphEnd { Stored, Dropped, Overflow };

// The strokes of DL's values from the first x on, and the glyph's end.
GlyphEnd WriteStrokes(HpglContext& ctx, GlyphWriter& out, int x)
{
    if (!out.StartStroke())
        return GlyphEnd::Overflow;
    do {
        if (x == DL_STROKE_BREAK) {
            // A break on an empty stroke would leave a 0 that ends the glyph.
            if (!out.StrokeEmpty() && !out.StartStroke())
                return GlyphEnd::Overflow;
            continue;
        }
        int y = 0;
        if (!ctx.ReadInt(y))
            break;
        if (y == DL_STROKE_BREAK)
            return GlyphEnd::Dropped;
        if (!out.AddPair(x, y))
            return GlyphEnd::Overflow;
    } while (ctx.ReadInt(x));
    return out.EndGlyph() ? GlyphEnd::Stored : GlyphEnd::Overflow;
}

}  // namespace

std::optional<StrokeGlyph> DownloadGlyph(const HpglDownloadState& download, uint8_t code)
{
    if (code < 32 || code == 127 || code == 255)
        return StrokeGlyph(STROKE_BOX_GLYPH);
    if (code == 32 || code == 160)
        return StrokeGlyph(STROKE_EMPTY_GLYPH);
    if (code < HPGL_DOWNLOAD_FIRST_CODE || code > HPGL_DOWNLOAD_LAST_CODE)
        return std::nullopt;
    const int start = download.glyphs[code - HPGL_DOWNLOAD_FIRST_CODE];
    if (start == HPGL_NO_GLYPH)
        return std::nullopt;
    // The walk stops where the bytes in use end.
    return StrokeGlyph(download.downloadBuffer.data() + start, download.downloadBuffer.data() + download.downloadLength);
}

void UserCharacter(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    HpglMotionState& motion = ctx.motion;
    const int lineType = ctx.lineTypes.lineType;
    const uint8_t wasDown = motion.penDown;
    LiftPen(ctx);
    int value = 0;
    bool more = ctx.ReadInt(value);
    if (!more) {
        // No strokes: the character is a space from the carriage-return point.
        motion.current = motion.carriageReturnPoint;
        motion.penDown = wasDown;
        CommitMove(ctx);
    }

    const CharacterCellGeometry cell = CharacterCell(ctx);
    const double h = cell.size.y;
    // Only the vertical part of the label origin places the character.
    int origin = ctx.labels.labelOrigin;
    const double glyphShift = origin >= 11 ? h / 2 : 0.0;
    if (origin >= 11)
        origin -= 10;
    const int row = (origin - 1) % 3;
    const double start = row == 0 ? 0.0 : row == 1 ? -h / 2 : -h;
    const double glyph = row == 0 ? glyphShift : row == 1 ? 0.0 : -glyphShift;
    const HpglPoint pen = Add(motion.current, TurnedOffset(ctx, HpglPoint{0.0, start}, cell.direction));
    const HpglPoint advance = RotatePoint(ctx, HpglPoint{cell.direction.x * cell.advance.x,
                                                         cell.direction.y * cell.advance.x});

    ctx.lineTypes.lineType = HPGL_LINE_SOLID;
    motion.current = Add(pen, TurnedOffset(ctx, HpglPoint{0.0, glyph}, cell.direction));
    while (more) {
        if (value >= UC_PEN_DOWN) {
            motion.penDown = 1;
            CommitMove(ctx);
        } else if (value <= UC_PEN_UP) {
            motion.penDown = 0;
            CommitMove(ctx);
        } else {
            int y = 0;
            if (!ctx.ReadInt(y))
                break;
            if (IsPenValue(y)) {
                // A pen value inside a pair drops its x.
                value = y;
                continue;
            }
            const double e = y * h / UC_GRID;
            const double f = value * cell.size.x / UC_GRID + e * ctx.labels.slant;
            motion.current = Add(motion.current, TurnedOffset(ctx, HpglPoint{f, e}, cell.direction));
            if (motion.penDown)
                CommitMove(ctx);
        }
        more = ctx.ReadInt(value);
    }

    motion.current = Add(pen, advance);
    ctx.lineTypes.lineType = lineType;
    motion.penDown = wasDown;
    CommitMove(ctx);
}

void DownloadCharacter(HpglContext& ctx)
{
    if (PolygonCheck(ctx))
        return;
    HpglDownloadState& download = ctx.download;
    int code = 0;
    if (!ctx.ReadInt(code)) {
        download.downloadLength = 0;
        download.glyphs.fill(HPGL_NO_GLYPH);
        return;
    }
    if (code < HPGL_DOWNLOAD_FIRST_CODE || code > HPGL_DOWNLOAD_LAST_CODE) {
        ctx.Warning("Parameter is out of range.");
        return;
    }
    int& glyph = download.glyphs[code - HPGL_DOWNLOAD_FIRST_CODE];
    glyph = HPGL_NO_GLYPH;
    int x = 0;
    if (!ctx.ReadInt(x))
        return;

    const int start = download.downloadLength;
    GlyphWriter out(download);
    switch (WriteStrokes(ctx, out, x)) {
    case GlyphEnd::Stored:
        glyph = start;
        break;
    case GlyphEnd::Dropped:
        download.downloadLength = start;
        break;
    case GlyphEnd::Overflow:
        // What was written stays in use, without a glyph, until DL; empties the buffer.
        ctx.Warning("Download character buffer is overflow.");
        break;
    }
}
