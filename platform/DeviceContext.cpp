/*
 * Draws into 24-bit pixel surfaces behind a GDI-style set of calls. A context carries the selected
 * pen, brush, bitmap and palette plus the clip, position and raster mode. A drawing call notes
 * itself if the context is recording, asks Surface() where its pixels go, cuts its work to
 * EffectiveClip and then writes. Contexts share objects, so each object counts its selections, and
 * DeleteObject refuses while that count is above zero. Text is stored on the context instead of
 * being drawn, and mapping modes and extents are stored without scaling any coordinates.
 */
#include "platform/DeviceContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// Shared by the whole process. While true, CreateCompatibleDC returns null, though the call is
// still recorded on the reference context.
bool compatibleDCFails = false;

// The mark makes DeleteObject refuse the object. That matters because the stock objects are
// function-local statics, and delete must not be applied to them.
template <class T>
T* Stock(T* object)
{
    object->stock = true;
    return object;
}

// One pen serves every new context, so its selection count is the sum over all of them. The second
// static exists so that the marking runs once, at the first call.
GdiPen* StockPen()
{
    static GdiPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    static GdiPen* stock = Stock(&pen);
    return stock;
}

GdiBrush* StockBrush()
{
    static GdiBrush brush(RGB(255, 255, 255));
    static GdiBrush* stock = Stock(&brush);
    return stock;
}

GdiBitmap* StockBitmap()
{
    static GdiBitmap bitmap;
    // The lambda runs once. The 1x1 surface gives a new memory context something to draw on before
    // a bitmap is selected.
    static GdiBitmap* stock = [] {
        bitmap.surface.Allocate(1, 1);
        return Stock(&bitmap);
    }();
    return stock;
}

GdiPalette* StockPalette()
{
    static GdiPalette palette;
    static GdiPalette* stock = Stock(&palette);
    return stock;
}

// Limits the size of the products in the line code. With ends near opposite extremes of int, 2 * i
// * minorAbs in ThinLine could exceed 64 bits.
int64_t Clamp(int64_t v)
{
    return std::clamp<int64_t>(v, -GDI_COORDINATE_LIMIT, GDI_COORDINATE_LIMIT);
}

std::string Hex(ColorRef color)
{
    // The text needs 8 bytes with its terminator; RGB(255, 128, 0) gives "#FF8000".
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

// Appends one line such as "MoveToEx(3, 4)" to dc->calls. A null context is accepted, which
// callers that do not check theirs depend on. The arguments are evaluated even when nothing is
// recorded, so costly ones need their own test, as in Polyline.
template <class... Args>
void Record(HDC dc, const char* name, const Args&... args)
{
    if (!dc || !dc->recording)
        return;
    std::string line = name;
    line += '(';
    bool first = true;
    // With no arguments the fold below expands to nothing and leaves this lambda unused, hence the
    // attribute.
    [[maybe_unused]] auto add = [&](const auto& value) {
        if (!first)
            line += ", ";
        first = false;
        // The choice has to be made at compile time: std::to_string has no overload for strings,
        // so a plain if would not compile for them.
        if constexpr (std::is_convertible_v<decltype(value), std::string>)
            line += value;
        else
            line += std::to_string(value);
    };
    (add(args), ...);
    line += ')';
    dc->calls.push_back(std::move(line));
}

// Gives the text SelectObject records, for example "pen 1 #000000" for the stock pen.
std::string Describe(const GdiObject* object)
{
    if (!object)
        return "null";
    switch (object->kind) {
    case GdiObjectKind::Pen: {
        const auto* pen = static_cast<const GdiPen*>(object);
        return "pen " + std::to_string(pen->width) + " " + Hex(pen->color);
    }
    case GdiObjectKind::Brush:
        return "brush " + Hex(static_cast<const GdiBrush*>(object)->color);
    case GdiObjectKind::Bitmap: {
        const auto* bitmap = static_cast<const GdiBitmap*>(object);
        return "bitmap " + std::to_string(bitmap->surface.Width()) + "x" + std::to_string(bitmap->surface.Height());
    }
    case GdiObjectKind::Region:
        return "region";
    case GdiObjectKind::Palette:
        return "palette";
    }
    return "object";
}

// The pixels drawing may touch: the clip within the surface, bounds inclusive.
struct ClipBox {
    // The defaults form an empty box, which EffectiveClip returns when there is no surface. Loops
    // from left to right or top to bottom then run zero times.
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = -1;
    int64_t bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
};

// Turns the context's clip, whose right and bottom are excluded, into inclusive bounds. On a
// surface 100 wide, a clip from 10 to 50 gives columns 10 to 49. Widening to 64 bits before
// subtracting 1 keeps the smallest int from overflowing.
ClipBox EffectiveClip(HDC dc)
{
    ClipBox box;
    DrawingSurface* surface = dc->Surface();
    if (!surface || surface->Width() <= 0)
        return box;
    box.right = surface->Width() - 1;
    box.bottom = surface->Height() - 1;
    if (dc->hasClip) {
        box.left = std::max<int64_t>(box.left, dc->clip.left);
        box.top = std::max<int64_t>(box.top, dc->clip.top);
        box.right = std::min<int64_t>(box.right, int64_t{dc->clip.right} - 1);
        box.bottom = std::min<int64_t>(box.bottom, int64_t{dc->clip.bottom} - 1);
    }
    return box;
}

// One pen pixel, by the raster operation; the caller has clipped it.
void PenPixel(DrawingSurface& surface, int64_t x, int64_t y, ColorRef color, int rop2)
{
    // Narrowing loses nothing, because a clipped coordinate lies within the surface.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    if (rop2 == R2_XORPEN)
        surface.Xor(ix, iy, GetRValue(color), GetGValue(color), GetBValue(color));
    else
        surface.Put(ix, iy, GetRValue(color), GetGValue(color), GetBValue(color));
}

// A one-pixel line from (x0, y0) towards (x1, y1), its end pixel left out. The
// pixel at step i along the major axis lies at the rounded position of the
// exact line, so the clip can be applied to the range of steps directly.
void ThinLine(HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    const ClipBox clip = EffectiveClip(dc);
    DrawingSurface* surface = dc->Surface();
    if (clip.Empty() || !surface)
        return;
    const ColorRef color = dc->pen->color;
    const int64_t dx = x1 - x0;
    const int64_t dy = y1 - y0;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const int64_t sx = dx < 0 ? -1 : 1;
    const int64_t sy = dy < 0 ? -1 : 1;
    // Stepping along the longer axis sets one pixel per step and leaves no gaps. An exact diagonal
    // counts as x-major.
    const bool xMajor = adx >= ady;
    const int64_t steps = xMajor ? adx : ady;
    // Start and end coincide, and since the end pixel is left out, nothing is painted.
    if (steps == 0)
        return;
    const int64_t major0 = xMajor ? x0 : y0;
    const int64_t majorStep = xMajor ? sx : sy;
    const int64_t minorAbs = xMajor ? ady : adx;
    const int64_t minorStep = xMajor ? sy : sx;
    const int64_t minor0 = xMajor ? y0 : x0;
    const int64_t clipLow = xMajor ? clip.left : clip.top;
    const int64_t clipHigh = xMajor ? clip.right : clip.bottom;
    const int64_t minorLow = xMajor ? clip.top : clip.left;
    const int64_t minorHigh = xMajor ? clip.bottom : clip.right;

    int64_t first = 0;
    int64_t last = steps - 1;
    // Solves for the steps whose major coordinate is inside the clip, so a long line costs only
    // its visible part. From x = -1000 to 1000 with columns 0 to 99 visible, steps 1000 to 1099
    // remain.
    if (majorStep > 0) {
        first = std::max(first, clipLow - major0);
        last = std::min(last, clipHigh - major0);
    } else {
        first = std::max(first, major0 - clipHigh);
        last = std::min(last, major0 - clipLow);
    }
    for (int64_t i = first; i <= last; ++i) {
        const int64_t major = major0 + majorStep * i;
        // Integer rounding of i * minorAbs / steps to the nearest, halves away from the start.
        // From (0, 0) to (4, 2) the rows are 0, 1, 1, 2. Each step is computed from the start and
        // not from its predecessor, so clipping does not shift any pixel.
        const int64_t minor = minor0 + minorStep * ((2 * i * minorAbs + steps) / (2 * steps));
        // The line may still enter the clip at a later step, so this skips the pixel and does not
        // end the loop.
        if (minor < minorLow || minor > minorHigh)
            continue;
        if (xMajor)
            PenPixel(*surface, major, minor, color, dc->rop2);
        else
            PenPixel(*surface, minor, major, color, dc->rop2);
    }
}

// Both ends are inclusive. There are no defaults, so the values may be read only after BandSpan
// has returned true.
struct Span {
    int64_t left;
    int64_t right;
};

// The pixels of row y within distance r of the segment (a round-ended band),
// as one span: the band is convex, so a row meets it in one run.
bool BandSpan(double x0, double y0, double x1, double y1, double r, double y, Span& span)
{
    // Absorbs floating-point error, so a pixel centre exactly on the band's edge still counts.
    const double eps = 1e-9;
    // Starting inverted lets each part widen the range by min and max; low still above high at the
    // end means no part met the row.
    double low = 1e300;
    double high = -1e300;
    // Adds one round end, whose half width on this row follows from Pythagoras. With r = 2.5 and a
    // row 2 away from the centre, h is 2.25 and w is 1.5, so a centre at x = 10 covers pixels 9 to
    // 11.
    auto disk = [&](double cx, double cy) {
        const double h = r * r - (y - cy) * (y - cy);
        if (h < -eps)
            return;
        const double w = std::sqrt(std::max(0.0, h));
        low = std::min(low, cx - w);
        high = std::max(high, cx + w);
    };
    disk(x0, y0);
    disk(x1, y1);
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Adds the straight part between the round ends. A segment of length zero has none and stays a
    // dot.
    if (length > 0) {
        // |(-dy)(x - x0) + dx (y - y0)| <= r L and 0 <= dx (x - x0) + dy (y - y0) <= L^2.
        double a = -1e300;
        double b = 1e300;
        auto constrain = [&](double coefficient, double constant, double lo, double hi) {
            // lo <= coefficient * x + constant <= hi
            if (std::fabs(coefficient) < 1e-12) {
                // The expression hardly depends on x here, as for horizontal and vertical
                // segments, so the row passes as a whole or not at all. Setting a above b marks it
                // empty, and a later constraint can only raise a and lower b.
                if (constant < lo - eps || constant > hi + eps) {
                    a = 1;
                    b = 0;
                }
                return;
            }
            double p = (lo - constant) / coefficient;
            double q = (hi - constant) / coefficient;
            // Dividing by a negative coefficient reverses the bounds.
            if (p > q)
                std::swap(p, q);
            a = std::max(a, p);
            b = std::min(b, q);
        };
        // The first constraint keeps x within r of the infinite line; the second keeps it between
        // the two perpendiculars through the ends, beyond which only the disks count.
        constrain(-dy, dy * x0 + dx * (y - y0), -r * length, r * length);
        constrain(dx, -dx * x0 + dy * (y - y0), 0, length * length);
        if (a <= b + eps) {
            low = std::min(low, a);
            high = std::max(high, b);
        }
    }
    if (low > high)
        return false;
    // Rounds inwards, so only pixel centres inside the band count. A range from 4.2 to 4.8 gives
    // left 5 and right 4, and the result is false.
    span.left = static_cast<int64_t>(std::ceil(low - eps));
    span.right = static_cast<int64_t>(std::floor(high + eps));
    return span.left <= span.right;
}

// Wide lines through the points: every pixel of the union painted once.
void WideLines(HDC dc, const std::vector<std::pair<int64_t, int64_t>>& points)
{
    const ClipBox clip = EffectiveClip(dc);
    DrawingSurface* surface = dc->Surface();
    if (clip.Empty() || !surface || points.empty())
        return;
    const double r = dc->pen->width / 2.0;
    // The extra row is a margin for rounding; BandSpan rejects rows the band does not reach. A
    // width of 3 gives r = 1.5 and a reach of 3.
    const int64_t reach = static_cast<int64_t>(std::ceil(r)) + 1;
    int64_t top = points[0].second;
    int64_t bottom = points[0].second;
    for (const auto& p : points) {
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    top = std::max(top - reach, clip.top);
    bottom = std::min(bottom + reach, clip.bottom);
    // A lone point is a segment from itself to itself: a round dot.
    std::vector<std::pair<std::size_t, std::size_t>> segments;
    if (points.size() == 1)
        segments.emplace_back(0, 0);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        segments.emplace_back(i, i + 1);
    std::vector<Span> spans;
    for (int64_t y = top; y <= bottom; ++y) {
        spans.clear();
        for (const auto& [from, to] : segments) {
            const auto& a = points[from];
            const auto& b = points[to];
            Span span;
            if (BandSpan(static_cast<double>(a.first), static_cast<double>(a.second), static_cast<double>(b.first),
                         static_cast<double>(b.second), r, static_cast<double>(y), span))
                spans.push_back(span);
        }
        // Ordering by left end is what allows a single marker, painted, to tell which pixels of
        // the row are done.
        std::sort(spans.begin(), spans.end(), [](const Span& l, const Span& s) { return l.left < s.left; });
        int64_t painted = clip.left - 1;  // pixels up to here are done in this row
        for (const Span& span : spans) {
            // Spans 2 to 6 and 4 to 9 paint 2 to 6 and then 7 to 9. Under R2_XORPEN a pixel
            // painted twice would be flipped back, leaving holes where segments overlap.
            const int64_t from = std::max({span.left, clip.left, painted + 1});
            const int64_t to = std::min(span.right, clip.right);
            for (int64_t x = from; x <= to; ++x)
                PenPixel(*surface, x, y, dc->pen->color, dc->rop2);
            // The maximum matters when a span lies wholly inside an earlier one: the marker must
            // not move back.
            painted = std::max(painted, to);
        }
    }
}

// Widths of 1, 0 and below all take the one-pixel path.
bool IsWide(HDC dc)
{
    return dc->pen && dc->pen->width > 1;
}

}  // namespace

// A context starts with stock objects selected and counted, so SelectObject has a previous object
// to hand back. Only a memory context gets a bitmap; other kinds draw through ownSurface or
// target.
DeviceContext::DeviceContext(DeviceKind kind)
    : kind(kind), pen(StockPen()), brush(StockBrush()), bitmap(nullptr), palette(StockPalette())
{
    ++pen->selections;
    ++brush->selections;
    ++palette->selections;
    if (kind == DeviceKind::Memory) {
        bitmap = StockBitmap();
        ++bitmap->selections;
    }
}

// Gives back the selections but deletes none of the objects; they stay with whoever created them.
DeviceContext::~DeviceContext()
{
    --pen->selections;
    --brush->selections;
    --palette->selections;
    if (bitmap)
        --bitmap->selections;
}

// Looked up anew by each drawing call, because selecting another bitmap changes the answer for a
// memory context. Callers must handle null.
DrawingSurface* DeviceContext::Surface()
{
    if (kind == DeviceKind::Memory)
        return bitmap ? &bitmap->surface : nullptr;
    if (ownSurface)
        return ownSurface.get();
    return target;
}

// The reference serves only for recording and may be null. The new context starts on the shared
// 1x1 bitmap, so a caller selects its own bitmap before drawing, and frees the context with
// DeleteDC.
HDC CreateCompatibleDC(HDC reference)
{
    Record(reference, "CreateCompatibleDC");
    if (compatibleDCFails)
        return nullptr;
    return new (std::nothrow) DeviceContext(DeviceKind::Memory);
}

HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height)
{
    Record(reference, "CreateCompatibleBitmap", width, height);
    if (!DrawingSurface::SizeAllowed(width, height))
        return nullptr;
    // The holder frees the bitmap if its pixels can't be allocated. On success ownership passes to
    // the caller.
    std::unique_ptr<GdiBitmap> bitmap(new (std::nothrow) GdiBitmap);
    if (!bitmap || !bitmap->surface.Allocate(width, height))
        return nullptr;
    return bitmap.release();
}

// Returns the object that was replaced, so the caller can select it back before deleting its own.
// The call is recorded even when the selection is then refused.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (!dc || !object)
        return nullptr;
    Record(dc, "SelectObject", Describe(object));
    GdiObject* previous = nullptr;
    switch (object->kind) {
    case GdiObjectKind::Pen:
        previous = dc->pen;
        dc->pen = static_cast<GdiPen*>(object);
        break;
    case GdiObjectKind::Brush:
        previous = dc->brush;
        dc->brush = static_cast<GdiBrush*>(object);
        break;
    case GdiObjectKind::Bitmap:
        // Other kinds of context have no bitmap to replace. Returning here leaves the selection
        // counts untouched.
        if (dc->kind != DeviceKind::Memory)
            return nullptr;
        previous = dc->bitmap;
        dc->bitmap = static_cast<GdiBitmap*>(object);
        break;
    // These have their own calls, SelectClipRgn and SelectPalette.
    case GdiObjectKind::Region:
    case GdiObjectKind::Palette:
        return nullptr;
    }
    // Reselecting the current object makes both pointers the same, and its count ends where it
    // began.
    ++object->selections;
    --previous->selections;
    return previous;
}

// Display contexts are refused here and go through ReleaseDisplayDC.
bool DeleteDC(HDC dc)
{
    if (!dc || dc->kind == DeviceKind::Display)
        return false;
    delete dc;
    return true;
}

// An object must first be replaced in every context that holds it, or those contexts deleted;
// until then this returns false and the object lives on.
bool DeleteObject(HGDIOBJ object)
{
    if (!object || object->stock || object->selections > 0)
        return false;
    delete object;
    return true;
}

// The unnamed flag is ignored. The counts move as in SelectObject, so a palette in use can't be
// deleted.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool)
{
    if (!dc || !palette)
        return nullptr;
    Record(dc, "SelectPalette");
    HPALETTE previous = dc->palette;
    dc->palette = palette;
    ++palette->selections;
    --previous->selections;
    return previous;
}

// Pixels hold their RGB values directly, so there are no palette entries to map and the count is
// 0.
unsigned RealizePalette(HDC dc)
{
    Record(dc, "RealizePalette");
    return 0;
}

HPALETTE GetDisplayPalette()
{
    return StockPalette();
}

HPALETTE CreatePalette(const LogPalette& logPalette)
{
    // Accepts 1 to 65536 entries; outside that range no palette is created.
    if (logPalette.entries.empty() || logPalette.entries.size() > 65536)
        return nullptr;
    HPALETTE palette = new (std::nothrow) GdiPalette;
    if (palette)
        palette->entries = logPalette.entries;
    return palette;
}

HBRUSH CreateSolidBrush(ColorRef color)
{
    return new (std::nothrow) GdiBrush(color);
}

// Paints with the brush passed in, not the selected one, and overwrites whatever the raster mode
// is. Right and bottom are excluded: 10 to 20 fills columns 10 to 19. Without a surface it still
// reports success.
int FillRect(HDC dc, const GdiRect* rect, HBRUSH brush)
{
    if (!dc || !rect || !brush)
        return 0;
    Record(dc, "FillRect", rect->left, rect->top, rect->right, rect->bottom, Hex(brush->color));
    ClipBox clip = EffectiveClip(dc);
    DrawingSurface* surface = dc->Surface();
    if (!surface)
        return 1;
    const int64_t left = std::max<int64_t>(clip.left, rect->left);
    const int64_t top = std::max<int64_t>(clip.top, rect->top);
    const int64_t right = std::min<int64_t>(clip.right, int64_t{rect->right} - 1);
    const int64_t bottom = std::min<int64_t>(clip.bottom, int64_t{rect->bottom} - 1);
    const uint8_t r = GetRValue(brush->color);
    const uint8_t g = GetGValue(brush->color);
    const uint8_t b = GetBValue(brush->color);
    for (int64_t y = top; y <= bottom; ++y) {
        uint8_t* p = surface->Row(static_cast<int>(y)) + left * 3;
        for (int64_t x = left; x <= right; ++x) {
            *p++ = r;
            *p++ = g;
            *p++ = b;
        }
    }
    return 1;
}

// The values are stored unchecked. The line code reads the width and colour but not the style.
HPEN CreatePen(int style, int width, ColorRef color)
{
    return new (std::nothrow) GdiPen(style, width, color);
}

bool MoveToEx(HDC dc, int x, int y, GdiPoint* previous)
{
    if (!dc)
        return false;
    Record(dc, "MoveToEx", x, y);
    if (previous)
        *previous = dc->position;
    dc->position = {x, y};
    return true;
}

bool LineTo(HDC dc, int x, int y)
{
    if (!dc)
        return false;
    Record(dc, "LineTo", x, y);
    const int64_t x0 = Clamp(dc->position.x);
    const int64_t y0 = Clamp(dc->position.y);
    // The two paths differ when the line ends where it starts: a wide pen leaves a round dot, a
    // thin one paints nothing.
    if (IsWide(dc))
        WideLines(dc, {{x0, y0}, {Clamp(x), Clamp(y)}});
    else
        ThinLine(dc, x0, y0, Clamp(x), Clamp(y));
    // The position is kept unclamped, so MoveToEx hands back exactly what the caller gave;
    // clamping happens at each use.
    dc->position = {x, y};
    return true;
}

// Neither reads nor moves the current position, unlike LineTo.
bool Polyline(HDC dc, const GdiPoint* points, int count)
{
    if (!dc || !points || count < 2)
        return false;
    // Tested here as well as in Record so that the list of points is not built for nothing. Two
    // points give "Polyline(0,0 5,5)".
    if (dc->recording) {
        std::string list;
        for (int i = 0; i < count; ++i)
            list += (i ? " " : "") + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        Record(dc, "Polyline", list);
    }
    // Wide segments go in together, so the joints where they overlap are painted once.
    if (IsWide(dc)) {
        std::vector<std::pair<int64_t, int64_t>> clamped;
        clamped.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            clamped.emplace_back(Clamp(points[i].x), Clamp(points[i].y));
        WideLines(dc, clamped);
    } else {
        // Each thin segment omits its end pixel and the next one starts on it, so a joint is
        // painted once and the last point stays unpainted.
        for (int i = 0; i + 1 < count; ++i)
            ThinLine(dc, Clamp(points[i].x), Clamp(points[i].y), Clamp(points[i + 1].x), Clamp(points[i + 1].y));
    }
    return true;
}

// Fills with the brush colour, outline included, and does not use the pen; the raster mode applies
// to the fill. The last point is joined to the first. Two points are accepted and give a line.
bool Polygon(HDC dc, const GdiPoint* points, int count)
{
    if (!dc || !points || count < 2)
        return false;
    Record(dc, "Polygon", count);
    const ClipBox clip = EffectiveClip(dc);
    DrawingSurface* surface = dc->Surface();
    if (!surface || clip.Empty())
        return true;
    std::vector<std::pair<int64_t, int64_t>> v;
    v.reserve(static_cast<std::size_t>(count));
    int64_t top = INT64_MAX;
    int64_t bottom = INT64_MIN;
    for (int i = 0; i < count; ++i) {
        v.emplace_back(Clamp(points[i].x), Clamp(points[i].y));
        top = std::min(top, v.back().second);
        bottom = std::max(bottom, v.back().second);
    }
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    const ColorRef color = dc->brush->color;
    std::vector<double> crossings;
    // Pixel centres lie on whole coordinates. Per row: the spans between the
    // even-odd crossings of the row, and each edge's own pixels within half a
    // row of it, merged so each pixel is set once.
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (int64_t y = top; y <= bottom; ++y) {
        crossings.clear();
        spans.clear();
        const double yc = static_cast<double>(y);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Plain copies: a lambda below uses them.
            const int64_t x0 = v[i].first;
            const int64_t y0 = v[i].second;
            const int64_t x1 = v[(i + 1) % v.size()].first;
            const int64_t y1 = v[(i + 1) % v.size()].second;
            if (y < std::min(y0, y1) || y > std::max(y0, y1))
                continue;
            // A horizontal edge contributes its whole run and no crossing; the slope below would
            // divide by zero.
            if (y0 == y1) {
                spans.emplace_back(std::min(x0, x1), std::max(x0, x1));
                continue;
            }
            const double dxdy = static_cast<double>(x1 - x0) / static_cast<double>(y1 - y0);
            const auto xAt = [&](double at) { return static_cast<double>(x0) + dxdy * (at - static_cast<double>(y0)); };
            // The part of the edge within half a row of the row's centre.
            const double ya = std::max(static_cast<double>(std::min(y0, y1)), yc - 0.5);
            const double yb = std::min(static_cast<double>(std::max(y0, y1)), yc + 0.5);
            const double xa = xAt(ya);
            const double xb = xAt(yb);
            // Rounds the edge's stretch on this row to pixels, which keeps a flat edge unbroken.
            // For (0, 0) to (10, 2), row 1 takes the stretch from y = 0.5 to 1.5, so x runs from
            // 2.5 to 7.5 and pixels 3 to 8 are set.
            spans.emplace_back(static_cast<int64_t>(std::floor(std::min(xa, xb) + 0.5)),
                               static_cast<int64_t>(std::floor(std::max(xa, xb) + 0.5)));
            // Vertices lie on rows: a crossing counts the lower end only.
            if ((y0 <= y) != (y1 <= y))
                crossings.push_back(xAt(yc));
        }
        // Sorted crossings pair up as entry and exit. For a square from (0, 0) to (4, 4), both
        // upright edges cross row 0 but neither crosses row 4, which is painted from the edge
        // spans alone.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            spans.emplace_back(static_cast<int64_t>(std::ceil(crossings[i])),
                               static_cast<int64_t>(std::floor(crossings[i + 1])));
        std::sort(spans.begin(), spans.end());
        int64_t done = INT64_MIN;
        // The pair is a copy, so trimming it leaves the list alone. Spans 0 to 3 and 2 to 7 paint
        // 0 to 3 and then 4 to 7, which R2_XORPEN needs to avoid undoing pixels.
        for (auto [a, b] : spans) {
            a = std::max({a, clip.left, done == INT64_MIN ? a : done + 1});
            b = std::min(b, clip.right);
            for (int64_t x = a; x <= b; ++x)
                PenPixel(*surface, x, y, color, dc->rop2);
            done = std::max(done, b);
        }
    }
    return true;
}

// Ignores the raster mode. A point outside the clip, or a context without a surface, still returns
// true.
bool SetPixelV(HDC dc, int x, int y, ColorRef color)
{
    if (!dc)
        return false;
    Record(dc, "SetPixelV", x, y, Hex(color));
    const ClipBox clip = EffectiveClip(dc);
    DrawingSurface* surface = dc->Surface();
    if (!surface || x < clip.left || x > clip.right || y < clip.top || y > clip.bottom)
        return true;
    surface->Put(x, y, GetRValue(color), GetGValue(color), GetBValue(color));
    return true;
}

// Returns 0 and keeps the current mode when the new one is not among the two supported.
int SetROP2(HDC dc, int mode)
{
    if (!dc || (mode != R2_COPYPEN && mode != R2_XORPEN))
        return 0;
    Record(dc, "SetROP2", mode);
    const int previous = dc->rop2;
    dc->rop2 = mode;
    return previous;
}

// Only the destination's clip applies; the source's is ignored. Any operation other than SRCCOPY
// is refused.
bool BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            uint32_t rop)
{
    if (!destination || !source || rop != SRCCOPY)
        return false;
    Record(destination, "BitBlt", x, y, width, height, sourceX, sourceY);
    DrawingSurface* to = destination->Surface();
    DrawingSurface* from = source->Surface();
    if (!to || !from || width <= 0 || height <= 0)
        return true;
    const ClipBox clip = EffectiveClip(destination);
    // Destination rows and columns that are inside the clip and have a source pixel.
    int64_t left = std::max<int64_t>(clip.left, x);
    int64_t top = std::max<int64_t>(clip.top, y);
    int64_t right = std::min<int64_t>(clip.right, int64_t{x} + width - 1);
    int64_t bottom = std::min<int64_t>(clip.bottom, int64_t{y} + height - 1);
    // A source coordinate is the destination coordinate plus this shift. With x = 10 and sourceX =
    // -5 the shift is -15, so left becomes 15 and the first five columns, which have no source
    // pixel, stay as they were.
    const int64_t shiftX = int64_t{sourceX} - x;
    const int64_t shiftY = int64_t{sourceY} - y;
    left = std::max(left, -shiftX);
    top = std::max(top, -shiftY);
    right = std::min(right, from->Width() - 1 - shiftX);
    bottom = std::min(bottom, from->Height() - 1 - shiftY);
    if (left > right || top > bottom)
        return true;
    const std::size_t rowBytes = static_cast<std::size_t>(right - left + 1) * 3;
    // Compares surfaces, not contexts, since two memory contexts may hold the same bitmap. Copying
    // within one surface could read rows already overwritten, and memcpy does not allow overlap,
    // so the source is read from a snapshot.
    const bool sameSurface = to == from;
    std::vector<uint8_t> copy;
    if (sameSurface)
        copy.assign(from->Bytes(), from->Bytes() + from->ByteCount());
    for (int64_t row = top; row <= bottom; ++row) {
        const int64_t sourceRow = row + shiftY;
        const uint8_t* in = sameSurface ? copy.data() + static_cast<std::size_t>(sourceRow) * from->Width() * 3
                                        : from->Row(static_cast<int>(sourceRow));
        std::memcpy(to->Row(static_cast<int>(row)) + left * 3, in + (left + shiftX) * 3, rowBytes);
    }
    return true;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return new (std::nothrow) GdiRegion(GdiRect{left, top, right, bottom});
}

// Replaces the clip instead of narrowing it; a null region removes it. The rectangle is copied and
// no selection is counted, so the region can be deleted straight afterwards.
int SelectClipRgn(HDC dc, HRGN region)
{
    if (!dc)
        return RGN_ERROR;
    if (!region) {
        Record(dc, "SelectClipRgn", std::string("null"));
        dc->hasClip = false;
        return SIMPLEREGION;
    }
    const GdiRect& r = region->rect;
    Record(dc, "SelectClipRgn", r.left, r.top, r.right, r.bottom);
    dc->hasClip = true;
    dc->clip = r;
    return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return RGN_ERROR;
    Record(dc, "IntersectClipRect", left, top, right, bottom);
    // Without a clip the whole surface is the starting point. Without a surface that is an empty
    // rectangle, and the clip stays empty until SelectClipRgn replaces it.
    if (!dc->hasClip) {
        DrawingSurface* surface = dc->Surface();
        dc->clip = {0, 0, surface ? surface->Width() : 0, surface ? surface->Height() : 0};
        dc->hasClip = true;
    }
    // Can only narrow: 0 to 100 with 50 to 150 leaves 50 to 100. Rectangles that do not meet leave
    // right at or before left, which counts as empty.
    dc->clip.left = std::max(dc->clip.left, left);
    dc->clip.top = std::max(dc->clip.top, top);
    dc->clip.right = std::min(dc->clip.right, right);
    dc->clip.bottom = std::min(dc->clip.bottom, bottom);
    return dc->clip.right > dc->clip.left && dc->clip.bottom > dc->clip.top ? SIMPLEREGION : NULLREGION;
}

int GetDeviceCaps(HDC dc, int index)
{
    if (!dc)
        return 0;
    DrawingSurface* surface = dc->Surface();
    const bool printer = dc->kind == DeviceKind::Printer;
    switch (index) {
    case HORZRES:
        // A printer reports its page size from the context's own fields, whether or not it has a
        // surface.
        return printer ? dc->pageWidth : surface ? surface->Width() : 0;
    case VERTRES:
        return printer ? dc->pageHeight : surface ? surface->Height() : 0;
    case BITSPIXEL:
        return 24;
    case LOGPIXELSX:
        return dc->dpiX;
    case LOGPIXELSY:
        return dc->dpiY;
    default:
        return 0;
    }
}

// Stores the mode and returns the previous one, or 0 for a mode outside 1 to 8. The drawing
// functions take coordinates as pixels whatever is set here, and the same goes for the two extents
// below.
int SetMapMode(HDC dc, int mode)
{
    if (!dc || mode < 1 || mode > 8)
        return 0;
    Record(dc, "SetMapMode", mode);
    const int previous = dc->mapMode;
    dc->mapMode = mode;
    return previous;
}

bool SetWindowExtEx(HDC dc, int x, int y, GdiPoint* previous)
{
    if (!dc)
        return false;
    Record(dc, "SetWindowExtEx", x, y);
    if (previous)
        *previous = dc->windowExtent;
    dc->windowExtent = {x, y};
    return true;
}

bool SetViewportExtEx(HDC dc, int x, int y, GdiPoint* previous)
{
    if (!dc)
        return false;
    Record(dc, "SetViewportExtEx", x, y);
    if (previous)
        *previous = dc->viewportExtent;
    dc->viewportExtent = {x, y};
    return true;
}

bool GetTextMetricsA(HDC dc, TextMetrics* metrics)
{
    if (!dc || !metrics)
        return false;
    metrics->tmHeight = dc->textHeight;
    metrics->tmAveCharWidth = dc->charWidth;
    return true;
}

// Appends the text with its rectangle and format to dc->texts and touches no pixels. The rectangle
// is only read, and the result is one line's height however long the text is.
int DrawTextA(HDC dc, const char* text, int count, GdiRect* rect, unsigned format)
{
    if (!dc || !text || !rect)
        return 0;
    // A negative count means the text ends at its terminator. Otherwise exactly count bytes are
    // taken, so the caller must supply that many.
    const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    DrawnText drawn;
    drawn.text.assign(text, length);
    drawn.rect = *rect;
    drawn.format = format;
    // Has to come before the push below, which moves the text away.
    Record(dc, "DrawTextA", drawn.text, rect->left, rect->top, rect->right, rect->bottom, format);
    dc->texts.push_back(std::move(drawn));
    return dc->textHeight;
}

// The context only points to the screen, which must outlive it. Plain new is used, so running out
// of memory throws instead of returning null.
HDC CreateDisplayDC(DrawingSurface* screen)
{
    HDC dc = new DeviceContext(DeviceKind::Display);
    dc->target = screen;
    return dc;
}

// Null and contexts of other kinds are ignored; those belong to DeleteDC.
void ReleaseDisplayDC(HDC dc)
{
    if (dc && dc->kind == DeviceKind::Display)
        delete dc;
}

HDC CreatePrinterDC()
{
    return new (std::nothrow) DeviceContext(DeviceKind::Printer);
}

// Owns its surface, which is freed with the context. From here on, the calls that pass through
// Record are listed in dc->calls.
HDC CreateRecordingDC(int width, int height)
{
    HDC dc = new DeviceContext(DeviceKind::Recording);
    dc->ownSurface = std::make_unique<DrawingSurface>();
    dc->ownSurface->Allocate(width, height);
    dc->recording = true;
    return dc;
}

void SetDeviceResolution(HDC dc, int dpiX, int dpiY)
{
    if (!dc)
        return;
    dc->dpiX = dpiX;
    dc->dpiY = dpiY;
}

// The new height shows up in GetTextMetricsA and as the result of DrawTextA.
void SetDeviceTextHeight(HDC dc, int height)
{
    if (dc)
        dc->textHeight = height;
}

// Stays in force for later calls until set back to false.
void SetCompatibleDCFailure(bool fail)
{
    compatibleDCFails = fail;
}
