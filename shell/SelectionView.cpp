/*
 * Lets the user draw, move and resize a rectangle with eight handles over a canvas. It is drawn in
 * XOR, so drawing the same shape a second time restores the picture: a mouse handler that changes
 * the band first redraws the old one to erase it, then changes it, recomputes the handles and
 * draws again. Band and handles must therefore stay untouched between a draw and its erasing.
 * MouseDown chooses between grabbing the existing band and starting a new one, MouseMove applies
 * the change, and MouseUp puts the corners in order or drops an empty band.
 */
#include "shell/SelectionView.h"

#include "platform/ZafColors.h"
#include "shell/BufferedCanvas.h"
#include "shell/Numeric.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Indexed by handle number, so the order must match ComputeHandles and the cases in MouseMove:
// from the lower left corner along the bottom, up the right side, back along the top and down to
// the left edge.
const ZafMouseImage SELECTION_HANDLE_IMAGES[8] = {
    ZAF_MOUSE_CORNER_LOWER_LEFT, ZAF_MOUSE_EDGE_BOTTOM, ZAF_MOUSE_CORNER_LOWER_RIGHT, ZAF_MOUSE_EDGE_RIGHT,
    ZAF_MOUSE_CORNER_UPPER_RIGHT, ZAF_MOUSE_EDGE_TOP, ZAF_MOUSE_CORNER_UPPER_LEFT, ZAF_MOUSE_EDGE_LEFT,
};

namespace {

// Long dashed lines are cut into at most this many dashes.
constexpr int64_t MAX_DASHES = 65536;

// A square of 5 x 5 pixels: centre 10 spans 8 to 12. The 64-bit arithmetic keeps the margin from
// overflowing before the clamp.
Box2i Square(int64_t cx, int64_t cy)
{
    Box2i box;
    box.xmin = ClampToInt(cx - 2);
    box.xmax = ClampToInt(cx + 2);
    box.ymin = ClampToInt(cy - 2);
    box.ymax = ClampToInt(cy + 2);
    return box;
}

// Draws with pens of two colours in XOR and puts the drawing mode back.
class XorPens {
public:
    XorPens(HDC dc, int width, int colorA, int colorB)
        : dc_(dc), a_(CreatePen(PS_SOLID, width, KitColor(colorA))), b_(CreatePen(PS_SOLID, width, KitColor(colorB)))
    {
        oldMode_ = SetROP2(dc_, R2_XORPEN);
        old_ = SelectObject(dc_, a_);
    }
    ~XorPens()
    {
        // A pen must not be deleted while it is selected into a device context, so the previous
        // object goes back first.
        if (old_)
            SelectObject(dc_, old_);
        SetROP2(dc_, oldMode_ ? oldMode_ : R2_COPYPEN);
        DeleteObject(a_);
        DeleteObject(b_);
    }
    XorPens(const XorPens&) = delete;
    XorPens& operator=(const XorPens&) = delete;

    void Use(bool first) { SelectObject(dc_, first ? a_ : b_); }

private:
    HDC dc_;
    HPEN a_;
    HPEN b_;
    int oldMode_ = R2_COPYPEN;
    HGDIOBJ old_ = nullptr;
};

// A run of pixels from..to (inclusive) along x at y, or along y at x, clipped to the rectangle.
void DrawRun(HDC dc, bool horizontal, int64_t fixed, int64_t from, int64_t to, const ZafRegion& clip)
{
    const int64_t fixedLow = horizontal ? clip.top : clip.left;
    const int64_t fixedHigh = horizontal ? clip.bottom : clip.right;
    const int64_t low = horizontal ? clip.left : clip.top;
    const int64_t high = horizontal ? clip.right : clip.bottom;
    if (fixed < fixedLow || fixed > fixedHigh)
        return;
    // Clipping here also bounds the coordinates: after it the casts to int lose nothing, since
    // both ends lie within the region.
    from = std::max(from, low);
    to = std::min(to, high);
    if (from > to)
        return;
    // One-pixel lines leave out their end pixel, so each run ends one further.
    if (horizontal) {
        MoveToEx(dc, static_cast<int>(from), static_cast<int>(fixed), nullptr);
        LineTo(dc, ClampToInt(to + 1), static_cast<int>(fixed));
    } else {
        MoveToEx(dc, static_cast<int>(fixed), static_cast<int>(from), nullptr);
        LineTo(dc, static_cast<int>(fixed), ClampToInt(to + 1));
    }
}

// One edge from s to e (inclusive) in runs: run 0 is s..s+10, run k after it
// s+1+10k..s+10+10k; even runs take the first pen. Runs before the clip are
// skipped by number, so the colours stay in step.
void DrawEdge(HDC dc, XorPens& pens, bool horizontal, int64_t fixed, int64_t s, int64_t e, const ZafRegion& clip)
{
    const int64_t fixedLow = horizontal ? clip.top : clip.left;
    const int64_t fixedHigh = horizontal ? clip.bottom : clip.right;
    if (fixed < fixedLow || fixed > fixedHigh)
        return;
    const int64_t low = horizontal ? clip.left : clip.top;
    const int64_t high = horizontal ? clip.right : clip.bottom;
    // With s = 0 the runs are 0..10, 11..20, 21..30: the first has 11 pixels, the later ones 10,
    // and no pixel belongs to two runs. An overlap would cancel itself in XOR.
    auto runStart = [s](int64_t k) { return k == 0 ? s : s + 1 + 10 * k; };
    auto runEnd = [s](int64_t k) { return s + 10 + 10 * k; };
    // Starts at the run that contains the clip's low side: with s = 0 and low = 25, k is 24 / 10 =
    // 2, the run 21..30, which is even and takes the first pen as it would in a full draw. The
    // work thus depends on the clip's size, not on the edge's length.
    for (int64_t k = low > s + 10 ? (low - s - 1) / 10 : 0; runStart(k) <= e && runStart(k) <= high; ++k) {
        pens.Use(k % 2 == 0);
        DrawRun(dc, horizontal, fixed, runStart(k), std::min(runEnd(k), e), clip);
    }
}

}  // namespace

ColorRef KitColor(int index)
{
    const ZafRgb c = ZafColor(index);
    return RGB(c.red, c.green, c.blue);
}

IntPoint EventPosition(const ZafEventStruct& event)
{
    return IntPoint{event.position.x, event.position.y};
}

SelectionView::SelectionView(bool withCanvas) : ScrolledView(false)
{
    if (withCanvas)
        AttachCanvas(std::make_unique<BufferedCanvas>());
}

// The base leaves the point as it is. An override affects the points from which the band is built
// and moved; SetCursor tests the unsnapped position.
void SelectionView::SnapPoint(IntPoint&) {}

void SelectionView::ComputeHandles()
{
    // While a drag is under way the band's ends may be in reverse order, so the corners come from
    // the smaller and larger value. Handle 0 is thus at the lower left whichever way the user
    // drags.
    const int64_t minX = std::min(band.xmin, band.xmax);
    const int64_t maxX = std::max(band.xmin, band.xmax);
    const int64_t minY = std::min(band.ymin, band.ymax);
    const int64_t maxY = std::max(band.ymin, band.ymax);
    const int64_t midX = (int64_t{band.xmin} + band.xmax) / 2;
    const int64_t midY = (int64_t{band.ymin} + band.ymax) / 2;
    handles[0] = Square(minX, maxY);
    handles[1] = Square(midX, maxY);
    handles[2] = Square(maxX, maxY);
    handles[3] = Square(maxX, midY);
    handles[4] = Square(maxX, minY);
    handles[5] = Square(midX, minY);
    handles[6] = Square(minX, minY);
    handles[7] = Square(minX, midY);
}

int SelectionView::HandleAt(const IntPoint& p) const
{
    // Where squares overlap, the highest number wins: on a band of a single point all eight
    // coincide and handle 7 is returned.
    for (int k = 7; k >= 0; --k) {
        const Box2i& h = handles[k];
        if (p.x >= h.xmin && p.x <= h.xmax && p.y >= h.ymin && p.y <= h.ymax)
            return k;
    }
    return -1;
}

bool SelectionView::InsideBand(const IntPoint& p) const
{
    // Edges count as inside. The test relies on ordered ends, which MouseUp establishes; a
    // reversed band contains no point.
    return band.xmin <= p.x && p.x <= band.xmax && band.ymin <= p.y && p.y <= band.ymax;
}

void SelectionView::DrawRectangle(const Box2i& rectangle, int lineWidth, int colorA, int colorB)
{
    // The drawing goes to whatever context the canvas currently holds, clipped to its lastPaint.
    // RedrawRectangle sets both for its own call.
    if (!canvas || !canvas->deviceContext)
        return;
    HDC dc = canvas->deviceContext;
    const ZafRegion& clip = canvas->lastPaint;
    const int64_t minX = std::min(rectangle.xmin, rectangle.xmax);
    const int64_t maxX = std::max(rectangle.xmin, rectangle.xmax);
    const int64_t minY = std::min(rectangle.ymin, rectangle.ymax);
    const int64_t maxY = std::max(rectangle.ymin, rectangle.ymax);
    XorPens pens(dc, lineWidth, colorA, colorB);
    DrawEdge(dc, pens, true, minY, minX, maxX, clip);   // top
    DrawEdge(dc, pens, false, maxX, minY, maxY, clip);  // right
    DrawEdge(dc, pens, true, maxY, minX, maxX, clip);   // bottom
    DrawEdge(dc, pens, false, minX, minY, maxY, clip);  // left
}

void SelectionView::DrawHandles(const Box2i (&squares)[8], int color)
{
    if (!canvas || !canvas->deviceContext)
        return;
    HDC dc = canvas->deviceContext;
    const ZafRegion& clip = canvas->lastPaint;
    XorPens pens(dc, 1, color, color);
    for (const Box2i& h : squares) {
        if (h.xmax < clip.left || h.xmin > clip.right || h.ymax < clip.top || h.ymin > clip.bottom)
            continue;
        // Filled row by row, with a 64-bit counter so that a square clamped at the largest int
        // still ends the loop. Both pens have the same colour, so the one selected by the
        // constructor serves throughout.
        for (int64_t y = h.ymin; y <= h.ymax; ++y)
            DrawRun(dc, true, y, h.xmin, h.xmax, clip);
    }
}

void SelectionView::RedrawRectangle()
{
    // A canvas that was never shown has nothing on the screen to draw over.
    if (!bandPresent || !canvas || !canvas->Created())
        return;
    HDC dc = canvas->BeginDraw();
    // DrawRectangle and DrawHandles read their context and clip from the canvas. Both are replaced
    // to cover the whole canvas area and put back afterwards, so a paint that uses these fields
    // finds its own values again.
    const ZafRegion savedPaint = canvas->lastPaint;
    HDC savedContext = canvas->deviceContext;
    canvas->lastPaint = canvas->CanvasArea();
    canvas->deviceContext = dc;
    DrawRectangle(band, 1, ZAF_CLR_DARKGRAY, ZAF_CLR_LIGHTGRAY);
    DrawHandles(handles, ZAF_CLR_LIGHTGRAY);
    canvas->lastPaint = savedPaint;
    canvas->deviceContext = savedContext;
    canvas->EndDraw();
}

void SelectionView::DrawOverlay(const ZafRegion&)
{
    if (!bandPresent)
        return;
    // Uses the context and paint region already set in the canvas. XORing beyond the repainted
    // region would erase the parts of the band still on the screen.
    DrawRectangle(band, 1, ZAF_CLR_DARKGRAY, ZAF_CLR_LIGHTGRAY);
    DrawHandles(handles, ZAF_CLR_LIGHTGRAY);
}

void SelectionView::DrawDashedLine(const IntPoint& from, const IntPoint& to, int lineWidth, int colorA, int colorB)
{
    if (!canvas || !canvas->deviceContext)
        return;
    HDC dc = canvas->deviceContext;
    const double dx = static_cast<double>(from.x) - to.x;
    const double dy = static_cast<double>(from.y) - to.y;
    // A length of 35 gives n = 3 and so 4 dashes of 8.75 pixels each. Even a zero length gives one
    // dash, so the division by dashes below is always defined.
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) / 10.0), MAX_DASHES);
    const int64_t dashes = n + 1;
    XorPens pens(dc, lineWidth, colorA, colorB);
    auto at = [&](int64_t k) {
        // Each end is computed from the whole line rather than added up, so rounding does not
        // accumulate and a dash starts exactly where the previous one ended. The line runs from
        // `to` at k = 0 to `from` at k = dashes.
        const double t = static_cast<double>(k) / static_cast<double>(dashes);
        return std::pair<int, int>(SaturateToInt(to.x + dx * t), SaturateToInt(to.y + dy * t));
    };
    for (int64_t k = 0; k < dashes; ++k) {
        const auto [x0, y0] = at(k);
        const auto [x1, y1] = at(k + 1);
        pens.Use(k % 2 == 0);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    }
}

void SelectionView::MouseDown(const ZafEventStruct& event)
{
    dragging = false;
    if (bandPresent) {
        lastPoint = EventPosition(event);
        SnapPoint(lastPoint);
        grabbedHandle = HandleAt(lastPoint);
        // A hit inside the band but on no handle leaves grabbedHandle at -1, which MouseMove takes
        // as moving the whole band. Nothing is redrawn here: the band stays on the screen for the
        // next handler to erase.
        if (grabbedHandle >= 0 || InsideBand(lastPoint)) {
            dragging = true;
            return;
        }
    }
    IntPoint p = EventPosition(event);
    SnapPoint(p);
    if (bandPresent)
        RedrawRectangle();
    // A new band starts as a single point; MouseMove then moves only xmax and ymax, so this corner
    // stays the anchor.
    band.xmin = band.xmax = p.x;
    band.ymin = band.ymax = p.y;
    bandPresent = true;
    ComputeHandles();
    RedrawRectangle();
}

void SelectionView::MouseMove(const ZafEventStruct& event)
{
    IntPoint p = EventPosition(event);
    SnapPoint(p);
    // Erases the band at its old place, so it has to come before any change to band or handles.
    if (bandPresent)
        RedrawRectangle();
    if (dragging) {
        currentPoint = p;
        const int64_t dx = int64_t{p.x} - lastPoint.x;
        const int64_t dy = int64_t{p.y} - lastPoint.y;
        // With handle 7 grabbed at x = 10 and the pointer now at 14, xmin grows by 4 and xmax
        // stays. An edge may pass the opposite one; the same field keeps following the pointer
        // until MouseUp reorders the ends.
        auto move = [](int& value, int64_t by) { value = ClampToInt(value + by); };
        switch (grabbedHandle) {
        case 0: move(band.xmin, dx); move(band.ymax, dy); break;
        case 1: move(band.ymax, dy); break;
        case 2: move(band.xmax, dx); move(band.ymax, dy); break;
        case 3: move(band.xmax, dx); break;
        case 4: move(band.xmax, dx); move(band.ymin, dy); break;
        case 5: move(band.ymin, dy); break;
        case 6: move(band.xmin, dx); move(band.ymin, dy); break;
        case 7: move(band.xmin, dx); break;
        default:
            move(band.xmin, dx);
            move(band.xmax, dx);
            move(band.ymin, dy);
            move(band.ymax, dy);
            break;
        }
        // Movements are relative to the previous event; without this step the earlier distance
        // would be added again on each move.
        lastPoint = p;
    } else {
        band.xmax = p.x;
        band.ymax = p.y;
        bandPresent = true;
    }
    ComputeHandles();
    RedrawRectangle();
}

void SelectionView::MouseUp(const ZafEventStruct& event)
{
    if (bandPresent)
        RedrawRectangle();
    // A finished drag keeps the band as the last MouseMove left it; only a newly drawn band takes
    // its final corner from this event.
    if (dragging) {
        dragging = false;
    } else {
        IntPoint p = EventPosition(event);
        SnapPoint(p);
        band.xmax = p.x;
        band.ymax = p.y;
    }
    // A band without width or height is dropped, so a plain click outside the band clears the
    // selection. It was already erased above, and nothing is drawn again.
    if (band.xmax != band.xmin && band.ymax != band.ymin) {
        if (band.xmin > band.xmax)
            std::swap(band.xmin, band.xmax);
        if (band.ymin > band.ymax)
            std::swap(band.ymin, band.ymax);
        bandPresent = true;
        ComputeHandles();
        RedrawRectangle();
    } else {
        bandPresent = false;
    }
}

void SelectionView::SetCursor(const ZafEventStruct& event)
{
    if (!bandPresent)
        return;
    const IntPoint p = EventPosition(event);
    // While the canvas has the mouse captured, the grabbed handle is kept, so the pointer image
    // does not change when the pointer leaves the small square during a drag.
    if (!canvas || !canvas->captured)
        grabbedHandle = HandleAt(p);
    ZafMouseImage image = ZAF_MOUSE_POINTER;
    if (grabbedHandle >= 0 && grabbedHandle < 8)
        image = SELECTION_HANDLE_IMAGES[grabbedHandle];
    else if (InsideBand(p))
        image = ZAF_MOUSE_MOVE;
    ZafMouse::SetImage(image);
}
