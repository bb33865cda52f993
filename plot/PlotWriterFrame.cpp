/*
 * Walks a page's display lists and passes an emitter the pen set-ups, points and segments that
 * pass the clip tests, already rotated. The pen state lives in the view, so SelectPen, SetUpPen
 * and the emitter all read the same fields. SetUpPage has to run before WalkDrawing, and again
 * before the drawing is walked a second time, because WalkMarkup overwrites the clip flag and the
 * pen table choice without putting them back.
 */
#include "plot/PlotWriterFrame.h"

#include "plot/HpglReader.h"
#include "plot/PlotPage.h"
#include "shell/ErrorReport.h"
#include "shell/GlobalSettings.h"
#include "shell/ValueRestorer.h"

void PutColorFractions(TextOutputFile& file, const RgbColor& color)
{
    // A channel of 128 is written as 0.502, and 255 as 1.000.
    constexpr double PER_STEP = 0.00392156862745098;  // 1 / 255
    file.PutFixed3(color.red * PER_STEP);
    file.PutChar(' ');
    file.PutFixed3(color.green * PER_STEP);
    file.PutChar(' ');
    file.PutFixed3(color.blue * PER_STEP);
}

PlotPage* PlotWriterFrame::PageToWrite() const
{
    PlotPage* page = view_.CurrentPage();
    if (!view_.Dirty() || !page || !HasRecords(page->words) || !page->box.Overlaps(view_.clipBox)) {
        ShowNoDrawingToExport();
        return nullptr;
    }
    return page;
}

void PlotWriterFrame::SetOutputBox()
{
    // Turning can swap which corner is lower: at 90 degrees (0, 0) and (100, 50) become (0, 0) and
    // (-50, 100), so the box is rebuilt from both points.
    IntPoint low{view_.clipBox.xmin, view_.clipBox.ymin};
    IntPoint high{view_.clipBox.xmax, view_.clipBox.ymax};
    view_.RotatePoint(low);
    view_.RotatePoint(high);
    view_.outputBox.SetFromPoints(low, high);
}

void PlotWriterFrame::SetUpPage(const PlotPage& page, bool resetPenColors)
{
    view_.clipRecords = page.box.Inside(view_.clipBox) ? 0 : 1;
    view_.hpgl2Pens = view_.reader && view_.reader->hpgl2 ? 1 : 0;
    if (resetPenColors) {
        DisplayListRecord allDefault;
        allDefault.header = PLOT_PEN_COLOR;
        allDefault.opcode = PLOT_OPCODE_PEN_COLOR;
        view_.DefinePenColor(allDefault);
    }
}

void PlotWriterFrame::WalkDrawing(const PlotPage& page, PlotEmitter& emitter)
{
    // With no pen active, search mode drops records until the first enabled pen is selected.
    view_.penActive = 0;
    Walk(page.words, WalkMode::Search, emitter);
}

bool PlotWriterFrame::HasMarkup(const PlotPage& page, bool honourHideMarkup) const
{
    return HasRecords(page.markup) && !(honourHideMarkup && view_.hideMarkup);
}

void PlotWriterFrame::WalkMarkup(const PlotPage& page, PlotEmitter& emitter)
{
    view_.clipRecords = 1;
    view_.hpgl2Pens = 1;
    // The markup is drawn with pen 1 even when the user switched it off.
    ValueRestorer<uint8_t> penOne(globalSettings.hpgl2PenEnabled[0]);
    globalSettings.hpgl2PenEnabled[0] = 1;
    Walk(page.markup, WalkMode::Drawing, emitter);
}

void PlotWriterFrame::Walk(const DynArray<int>& list, WalkMode mode, PlotEmitter& emitter)
{
    DisplayListWalker walker(list);
    DisplayListRecord record;
    while (walker.Next(record)) {
        if (record.IsPenColor()) {
            view_.DefinePenColor(record);
        } else if (record.IsSelectPen()) {
            // Read before SelectPen, which clears the flag for a disabled pen. A disabled pen
            // after an active one stops the output until an enabled pen comes.
            const bool wasActive = view_.penActive != 0;
            if (SelectPen(record))
                mode = WalkMode::Drawing;
            else if (mode == WalkMode::Drawing && wasActive)
                mode = WalkMode::Skipping;
            // With no pen active a disabled one is ignored: the previous pen goes on.
        } else if (mode == WalkMode::Drawing) {
            if (record.IsPoints())
                EmitPoints(record, emitter);
            else if (record.IsPolyline())
                EmitPolyline(record, emitter);
        }
    }
}

bool PlotWriterFrame::SelectPen(const DisplayListRecord& record)
{
    view_.penWidthWord = record.PenWidth();
    if (!view_.IsPenEnabled(record.Pen())) {
        view_.penActive = 0;
        return false;
    }
    view_.penActive = 1;
    // No pen has this number, so selecting the same pen again still forces a set-up, which its new
    // width may need.
    view_.emittedPen = -1;
    view_.currentPen = record.Pen();
    return true;
}

bool PlotWriterFrame::SkipsRecord(const DisplayListRecord& record) const
{
    if (!view_.clipRecords)
        return false;
    if (record.HasBox())
        return !record.Box().Overlaps(view_.clipBox);
    return !view_.clipBox.ContainsPoint(record.Point(0));
}

void PlotWriterFrame::SetUpPen(PlotEmitter& emitter)
{
    if (view_.currentPen == view_.emittedPen)
        return;
    emitter.SetUpPen();
    view_.emittedPen = view_.currentPen;
}

void PlotWriterFrame::EmitPoints(const DisplayListRecord& record, PlotEmitter& emitter)
{
    if (SkipsRecord(record))
        return;
    SetUpPen(emitter);
    int written = 0;
    for (int i = 0; i < record.PointCount(); ++i) {
        IntPoint p = record.Point(i);
        // Points are tested whether or not records are.
        if (!view_.clipBox.ContainsPoint(p))
            continue;
        view_.RotatePoint(p);
        // The index leaves no gaps: of five points with the second outside, the others get 0 to 3,
        // and EndPoints receives 5 and 4.
        emitter.Point(p, written++);
    }
    emitter.EndPoints(record.PointCount(), written);
}

void PlotWriterFrame::EmitPolyline(const DisplayListRecord& record, PlotEmitter& emitter)
{
    if (SkipsRecord(record))
        return;
    SetUpPen(emitter);
    bool continuing = false;
    for (int i = 1; i < record.PointCount(); ++i) {
        // Each segment starts from the record's own point, not a clipped end.
        IntPoint start = record.Point(i - 1);
        IntPoint end = record.Point(i);
        const int clip = view_.clipRecords ? view_.clipBox.ClipSegment(start, end) : CLIP_UNCHANGED;
        if (clip == CLIP_INVISIBLE) {
            continuing = false;
            continue;
        }
        // Compared before the rotation below overwrites the end. With x clipped at 100, a segment
        // from 50 to 150 ends at 100, so the next visible one starts a new stroke; if only the
        // start was moved, the stroke goes on.
        const IntPoint vertex = record.Point(i);
        // A stroke goes on unless the clip moved this segment's end.
        const bool endKept = end.x == vertex.x && end.y == vertex.y;
        view_.RotatePoint(start);
        view_.RotatePoint(end);
        emitter.Segment(start, end, continuing);
        continuing = clip == CLIP_UNCHANGED || endKept;
    }
}

void PlotWriterFrame::CloseQuietly()
{
    view_.outputFile.CloseQuietly();
}
