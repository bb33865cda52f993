#include "plot/PlotView.h"

#include "plot/HpglReader.h"
#include "plot/PlotPage.h"
#include "platform/ZafColors.h"
#include "shell/BufferedCanvas.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/RasterImage.h"
#include "shell/ValueRestorer.h"

#include <algorithm>
#include <cmath>

namespace {

// Screen points the player hands on stay in this square; segments are cut
// to it in doubles, so a line that leaves it keeps its slope.
Box2d ScreenSquare(const PlotView& view)
{
    const double limit = view.screenLimit;
    return Box2d{-limit, limit, -limit, limit};
}

bool SamePoint(const IntPoint& a, const IntPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

bool SameVec(const Vec2d& a, const Vec2d& b)
{
    return a.x == b.x && a.y == b.y;
}

// A point the clip moved onto the square's side; any rounding keeps it there.
IntPoint RoundOnSquare(const Vec2d& p)
{
    return IntPoint{SaturateToInt(std::round(p.x)), SaturateToInt(std::round(p.y))};
}

DisplayListRecord AllPensDefault()
{
    DisplayListRecord record;
    record.header = PLOT_PEN_COLOR;
    record.opcode = PLOT_OPCODE_PEN_COLOR;
    return record;
}

Box2i OrderedBox(const ZafRegion& region)
{
    Box2i box;
    box.SetFromPoints(IntPoint{region.left, region.top}, IntPoint{region.right, region.bottom});
    return box;
}

// The diagonal in pixels of a width and height, 0 for an empty one.
double Diagonal(double width, double height)
{
    return std::hypot(std::max(width, 0.0), std::max(height, 0.0));
}

// One stretch of a polyline on the device: the mapped vertices in order,
// repeats dropped. A record's vertices fill at most one; a longer (corrupt)
// record is drawn as several that join.
struct DeviceRun {
    GdiPoint points[PLOT_MAX_POLYLINE];
    int count = 0;

    bool Continues(const IntPoint& p) const
    {
        return count > 0 && points[count - 1].x == p.x && points[count - 1].y == p.y;
    }
};

// Both ends of segment a-b in screen pixels, cut to the screen square; false
// when nothing of it lies in the square. An end the cut did not move maps
// exactly as PlotToScreen rounds it.
bool MapSegment(const PlotView& view, const IntPoint& a, const IntPoint& b, IntPoint& from, IntPoint& to)
{
    Vec2d exactA;
    Vec2d exactB;
    view.PlotToScreenExact(exactA, a.x, a.y);
    view.PlotToScreenExact(exactB, b.x, b.y);
    Vec2d cutA = exactA;
    Vec2d cutB = exactB;
    if (ScreenSquare(view).ClipSegment(cutA, cutB) == CLIP_INVISIBLE)
        return false;
    if (SameVec(cutA, exactA))
        view.PlotToScreen(from, a.x, a.y);
    else
        from = RoundOnSquare(cutA);
    if (SameVec(cutB, exactB))
        view.PlotToScreen(to, b.x, b.y);
    else
        to = RoundOnSquare(cutB);
    return true;
}

}  // namespace

void PlotView::MakePen(RasterImage* image)
{
    if (currentPen == emittedPen)
        return;
    RgbColor color = RgbColor::White;
    if (globalSettings.colorMode != COLOR_MODE_MONOCHROME)
        PenColor(color, currentPen - 1);
    const int background = canvas ? canvas->colorIndex : ZAF_CLR_WHITE;
    color = ContrastingPenColor(background, color.red, color.green, color.blue);

    int width = 0;
    if (!globalSettings.thinLines) {
        const double w = penWidthWord != 0 ? penWidthWord : std::trunc(PenWidthMm() * 10000 + 0.5);
        const double s = std::min(std::fabs(screenScaleX), std::fabs(screenScaleY));
        const double diagonal = image ? Diagonal(image->width, image->height)
                                      : Diagonal(static_cast<double>(Region().Width()),
                                                 static_cast<double>(Region().Height()));
        // No pen wider than the target's diagonal.
        const double v = std::min(std::trunc(w * s + 0.5) + 1, 250 * diagonal);
        width = SaturateToInt(std::trunc(v * 0.004 + 0.5));
        if (width <= 1)
            width = 0;
    }
    penPixels = width;

    if (image) {
        image->SetPenColor(color);
        image->penWidth = width;
    } else if (HDC dc = canvas ? canvas->deviceContext : nullptr) {
        if (gdiPen && penDevice != dc)
            ReleasePen();
        if (HPEN pen = CreatePen(PS_SOLID, width, RGB(color.red, color.green, color.blue))) {
            HGDIOBJ replaced = SelectObject(dc, pen);
            if (gdiPen) {
                DeleteObject(gdiPen);
            } else {
                previousPen = replaced;
                penDevice = dc;
            }
            gdiPen = pen;
            gdiPenColor = RGB(color.red, color.green, color.blue);
        }
    }
    emittedPen = currentPen;
}

void PlotView::ReleasePen()
{
    if (!gdiPen)
        return;
    // Still selected means its context is alive: a deleted context lets go
    // of its objects.
    if (gdiPen->selections > 0 && penDevice && previousPen)
        SelectObject(penDevice, previousPen);
    DeleteObject(gdiPen);
    gdiPen = nullptr;
    previousPen = nullptr;
    penDevice = nullptr;
}

void PlotView::DrawPoints(const DisplayListRecord& record, RasterImage* image)
{
    const int n = record.PointCount();
    if (n < 1)
        return;
    if (clipRecords && (n > 1 ? !record.Box().Overlaps(windowBox) : !windowBox.ContainsPoint(record.Point(0))))
        return;
    MakePen(image);
    HDC dc = canvas ? canvas->deviceContext : nullptr;
    const bool thin = globalSettings.thinLines || penPixels == 0;
    for (int i = 0; i < n; ++i) {
        const IntPoint point = record.Point(i);
        Vec2d exact;
        PlotToScreenExact(exact, point.x, point.y);
        // A dot off the screen square is off every target: skipped.
        if (ScreenSquare(*this).Outcode(exact) != 0)
            continue;
        IntPoint p;
        PlotToScreen(p, point.x, point.y);
        if (image) {
            image->DrawLine(p.x, p.y, p.x, p.y, true);
        } else if (thin) {
            SetPixelV(dc, p.x, p.y, gdiPenColor);
        } else {
            const GdiPoint dot[2] = {{p.x, p.y}, {p.x, p.y}};
            Polyline(dc, dot, 2);
        }
    }
}

void PlotView::DrawPolyline(const DisplayListRecord& record, RasterImage* image)
{
    const int n = record.PointCount();
    if (n < 1)
        return;
    if (clipRecords && !record.Box().Overlaps(windowBox))
        return;
    MakePen(image);

    if (image) {
        if (n == 1) {
            IntPoint p;
            if (MapSegment(*this, record.Point(0), record.Point(0), p, p))
                image->DrawLine(p.x, p.y, p.x, p.y, true);
            return;
        }
        for (int i = 1; i < n; ++i) {
            IntPoint from;
            IntPoint to;
            if (!MapSegment(*this, record.Point(i - 1), record.Point(i), from, to))
                continue;
            if (!SamePoint(from, to) || i == n - 1)
                image->DrawLine(from.x, from.y, to.x, to.y, true);
        }
        return;
    }

    HDC dc = canvas ? canvas->deviceContext : nullptr;
    const bool wide = !globalSettings.thinLines && penPixels > 0;
    DeviceRun run;
    auto flush = [&] {
        if (run.count == 0)
            return;
        if (wide) {
            if (run.count == 1)
                run.points[run.count++] = run.points[0];
            Polyline(dc, run.points, run.count);
        } else {
            for (int i = 1; i < run.count; ++i) {
                IntPoint segment[2] = {{run.points[i - 1].x, run.points[i - 1].y}, {run.points[i].x, run.points[i].y}};
                if (screenClip.ClipSegment(segment) != CLIP_INVISIBLE) {
                    const GdiPoint line[2] = {{segment[0].x, segment[0].y}, {segment[1].x, segment[1].y}};
                    Polyline(dc, line, 2);
                }
            }
            // A one-pixel line leaves out its end pixel.
            const GdiPoint& last = run.points[run.count - 1];
            SetPixelV(dc, last.x, last.y, gdiPenColor);
        }
        run.count = 0;
    };
    auto add = [&](const IntPoint& p) {
        if (run.Continues(p))
            return;
        if (run.count == PLOT_MAX_POLYLINE) {
            const GdiPoint joint = run.points[run.count - 1];
            flush();
            run.points[run.count++] = joint;
        }
        run.points[run.count++] = GdiPoint{p.x, p.y};
    };
    for (int i = (n == 1 ? 0 : 1); i < n; ++i) {
        IntPoint from;
        IntPoint to;
        if (!MapSegment(*this, record.Point(i == 0 ? 0 : i - 1), record.Point(i), from, to)) {
            flush();
            continue;
        }
        // A start the square moved breaks the line.
        if (!run.Continues(from))
            flush();
        add(from);
        add(to);
    }
    flush();
}

void PlotView::PlayList(const DynArray<int>& list, RasterImage* image)
{
    DisplayListWalker walker(list);
    DisplayListRecord record;
    while (walker.Next(record)) {
        if (record.IsPolyline()) {
            if (penActive)
                DrawPolyline(record, image);
        } else if (record.IsPoints()) {
            if (penActive)
                DrawPoints(record, image);
        } else if (record.IsSelectPen()) {
            penWidthWord = record.PenWidth();
            if (IsPenEnabled(record.Pen())) {
                penActive = 1;
                currentPen = record.Pen();
                emittedPen = -1;
            } else {
                // Records are skipped up to the next enabled selection.
                penActive = 0;
            }
        } else if (record.IsPenColor()) {
            DefinePenColor(record);
        }
    }
}

bool PlotView::Draw(const ZafRegion& target, const ZafRegion& clip)
{
    const PlotPage* page = CurrentPage();
    if (!Dirty() || !page || !HasRecords(page->words))
        return true;
    screenClip = OrderedBox(clip);
    screenRect = PlotScreenRect{target.left, target.right, target.bottom, target.top};
    FitToScreen();
    if (target.left == target.right || target.top == target.bottom)
        return true;
    if (!page->box.Overlaps(windowBox))
        return true;
    clipRecords = !page->box.Inside(windowBox);
    hpgl2Pens = reader->hpgl2;
    DefinePenColor(AllPensDefault());
    penActive = 0;
    try {
        PlayList(page->words, nullptr);
    } catch (...) {
        // The drawing stops where it failed; the markup is still drawn.
    }
    DrawMarkup(clip);
    return true;
}

void PlotView::DrawMarkup(const ZafRegion& clip)
{
    struct PenRelease {
        PlotView& view;
        ~PenRelease() { view.ReleasePen(); }
    } release{*this};

    const PlotPage* page = CurrentPage();
    if (!Dirty() || !page || hideMarkup || !HasRecords(page->markup))
        return;
    screenClip = OrderedBox(clip);
    ScreenToPlotRect(windowBox, screenClip);
    clipRecords = 1;
    // Markup always uses the HP-GL/2 tables, with pen 1 on whatever the user set.
    hpgl2Pens = 1;
    ValueRestorer<uint8_t> pen1(globalSettings.hpgl2PenEnabled[0]);
    globalSettings.hpgl2PenEnabled[0] = 1;
    DefinePenColor(AllPensDefault());
    try {
        PlayList(page->markup, nullptr);
    } catch (...) {
        // A failed markup walk ends silently.
    }
}
