#include "plot/PlotPageBuilder.h"

#include "shell/Numeric.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace {

int64_t Widen(int value, int margin, int sign)
{
    return static_cast<int64_t>(value) + sign * static_cast<int64_t>(margin);
}

Box2i WidenedBox(const Box2i& box, int margin)
{
    return Box2i{ClampPlotCoordinate(Widen(box.xmin, margin, -1)), ClampPlotCoordinate(Widen(box.xmax, margin, 1)),
                 ClampPlotCoordinate(Widen(box.ymin, margin, -1)), ClampPlotCoordinate(Widen(box.ymax, margin, 1))};
}

bool Outside(const Box2i& window, const IntPoint& p)
{
    return p.x < window.xmin || p.x > window.xmax || p.y < window.ymin || p.y > window.ymax;
}

}  // namespace

PlotPageBuilder::PlotPageBuilder(OwningListOf<PlotPage>& pages, const HpglPoint& current, const HpglPenState& pens,
                                 HpglWindowState& window)
    : pages(pages), current(current), pens(pens), window(window)
{
}

void PlotPageBuilder::Reserve(int index)
{
    DynArray<int>& words = currentPage->words;
    if (index < words.Count())
        return;
    // An eighth more each time: the array grows in place (DynArray.h), and
    // what it holds beyond the words stays within an eighth of them and the
    // words a pack gave back (at most a run of PLOT_PACK_RUN_WORDS and the
    // largest record that closes it).
    const int64_t grown = int64_t{index} + index / 8 + 16;
    if (index >= INT_MAX)
        throw std::bad_alloc();
    words.Resize(static_cast<int>(std::min<int64_t>(grown, INT_MAX)));
}

void PlotPageBuilder::AppendWord(int word)
{
    Reserve(wordIndex);
    currentPage->words[wordIndex] = word;
    ++wordIndex;
}

// Half the current pen's width in plotter units: 20 units per millimetre.
int PlotPageBuilder::PenMargin() const
{
    const int margin = SaturateToInt(pens.CurrentWidth() * 20 + 0.5);
    if (margin < 0)
        return 0;
    return margin > PLOT_COORDINATE_LIMIT ? PLOT_COORDINATE_LIMIT : margin;
}

void PlotPageBuilder::FlushRecord()
{
    if (!RecordOpen())
        return;
    DynArray<int>& words = currentPage->words;
    int start = recordStart;
    const int opcode = PlotOpcode(words[start]);
    if (opcode == PLOT_OPCODE_POINTS || opcode == PLOT_OPCODE_POLYLINE) {
        const int points = recordPoints;
        const int margin = recordMargin;
        bool kept = points > 1;
        if (points == 1) {
            const IntPoint p{words[wordIndex - 2], words[wordIndex - 1]};
            kept = !resumedRun && !(window.inputWindowOn && Outside(window.inputWindow, p));
        }
        if (!kept) {
            wordIndex = start;
        } else {
            if (!penNamed)
                start = NamePenBefore(start);
            if (points == 1) {
                const IntPoint p{words[wordIndex - 2], words[wordIndex - 1]};
                words[start] = PLOT_POINTS | 1;
                currentPage->ExtendBox(WidenedBox(Box2i{p.x, p.x, p.y, p.y}, margin));
            } else {
                Box2i box{words[start + 1], words[start + 1], words[start + 2], words[start + 2]};
                for (int i = 1; i < points; ++i)
                    box.Extend(IntPoint{words[start + 1 + 2 * i], words[start + 2 + 2 * i]});
                box = WidenedBox(box, margin);
                // Room for all four box words first, so a failed allocation leaves no half box.
                Reserve(wordIndex + 3);
                AppendWord(box.xmin);
                AppendWord(box.xmax);
                AppendWord(box.ymin);
                AppendWord(box.ymax);
                currentPage->ExtendBox(box);
            }
        }
    }
    recordPoints = 0;
    recordStart = wordIndex;
    resumedRun = false;
    if (wordIndex - packStart >= PLOT_PACK_RUN_WORDS)
        PackClosedRecords();
}

void PlotPageBuilder::PackClosedRecords()
{
    int* words = currentPage->words.Data();
    // The run ends after its last whole record, so that every run starts at a
    // record; what follows waits for the next run.
    int end = packStart;
    for (int at = packStart;;) {
        DisplayListRecord record;
        if (DisplayListWalker::ReadRecord(words, wordIndex, at, record) != DisplayListWalker::Read::RECORD)
            break;
        end = at;
    }
    const int count = end - packStart;
    packed.clear();
    if (packer.Pack(words + packStart, count, packed)) {
        const int saved = count - static_cast<int>(packed.size());
        std::copy(packed.begin(), packed.end(), words + packStart);
        std::copy(words + end, words + wordIndex, words + packStart + packed.size());
        wordIndex -= saved;
        recordStart -= saved;
        end -= saved;
        currentPage->packedWordsSaved += saved;
    }
    packStart = end;
}

int PlotPageBuilder::NamePenBefore(int start)
{
    if (!pendingPenValid) {
        penNamed = true;
        return start;
    }
    const int end = wordIndex;
    // Room first, so a failed allocation leaves the record as it was.
    Reserve(wordIndex + 1);
    AppendPenSelection(pendingPen.pen, pendingPen.widthWord);
    int* words = currentPage->words.Data();
    std::rotate(words + start, words + end, words + wordIndex);
    // The record's header moved: should its box fail to fit, the close that
    // follows finds it there, not the pen selection.
    const int moved = wordIndex - end;
    recordStart = start + moved;
    return start + moved;
}

void PlotPageBuilder::AppendVertex(const IntPoint& p)
{
    if (recordPoints == 0)
        OpenRecord();
    resumedRun = false;
    AppendWord(p.x);
    AppendWord(p.y);
    ++recordPoints;
    currentPage->words[recordStart] = PLOT_POLYLINE | recordPoints;
    if (recordPoints == PLOT_MAX_POLYLINE) {
        // A long run goes on in a new record that repeats the last vertex.
        FlushRecord();
        AppendWord(PLOT_POLYLINE | 1);
        AppendWord(p.x);
        AppendWord(p.y);
        recordPoints = 1;
    }
}

void PlotPageBuilder::AppendPenSelection(int pen, int widthWord)
{
    AppendWord(PLOT_SELECT_PEN | pen);
    AppendWord(widthWord);
    penNamed = true;
}

void PlotPageBuilder::OpenRecord()
{
    // The pen that draws the record gives its box's margin, and names the
    // page's pen, whatever is selected by the time the record closes.
    recordMargin = PenMargin();
    if (!penNamed)
        pendingPenValid = pagePen && pagePen(pendingPen);
}

void PlotPageBuilder::LineTo()
{
    const IntPoint p{PlotCoordinate(current.x), PlotCoordinate(current.y)};
    if (window.inputWindowOn && recordPoints > 0) {
        DynArray<int>& words = currentPage->words;
        IntPoint a{words[wordIndex - 2], words[wordIndex - 1]};
        IntPoint b = p;
        const int result = window.inputWindow.ClipSegment(a, b);
        if (result == CLIP_INVISIBLE) {
            // The record keeps one vertex outside the window, now the newest.
            words[wordIndex - 2] = p.x;
            words[wordIndex - 1] = p.y;
            return;
        }
        if (result == CLIP_CLIPPED) {
            // Closed while clipping is still on, so a lone vertex outside is dropped.
            FlushRecord();
            window.inputWindowOn = 0;
            AppendWord(PLOT_POLYLINE);
            AppendVertex(a);
            AppendVertex(b);
            FlushRecord();
            window.inputWindowOn = 1;
            AppendWord(PLOT_POLYLINE);
            AppendVertex(p);
            return;
        }
    }
    AppendVertex(p);
}

void PlotPageBuilder::AddFillDot()
{
    const double x = current.x;
    const double y = current.y;
    if (window.inputWindowOn) {
        const Box2i& w = window.inputWindow;
        if (!(x >= w.xmin && x <= w.xmax && y >= w.ymin && y <= w.ymax))
            return;
    }
    if (!RecordOpen()) {
        OpenRecord();
        AppendWord(PLOT_POINTS);
    }
    AppendWord(PlotCoordinate(x));
    AppendWord(PlotCoordinate(y));
    ++recordPoints;
    currentPage->words[recordStart] = PLOT_POINTS | recordPoints;
    if (recordPoints == PLOT_MAX_POINTS)
        FlushRecord();
}

void PlotPageBuilder::StartPage()
{
    ClosePage();
    PlotPage* last = pages.Last();
    if (!last || last->words.Count() > 1)
        last = pages.Append(std::make_unique<PlotPage>());
    // A reused page holds only its end word and keeps its array.
    currentPage = last;
    pageOpen = true;
    recordStart = 0;
    wordIndex = 0;
    packStart = 0;
    recordPoints = 0;
    resumedRun = false;
    penNamed = false;
}

void PlotPageBuilder::ClosePage()
{
    if (!currentPage || !pageOpen)
        return;
    if (beforeClose)
        beforeClose();
    AppendWord(PLOT_END);
    pageOpen = false;
    currentPage->words.Resize(wordIndex);
}

Box2i PlotPageBuilder::FinishPages()
{
    PlotPage* last = pages.Last();
    if (last && last->words.Count() <= 1)
        delete last;

    bool anyPoints = false;
    Box2i extents{0, 0, 0, 0};
    for (PlotPage& page : pages) {
        if (!page.hasPoints)
            continue;
        Box2i& box = page.box;
        if (box.xmax < box.xmin)
            std::swap(box.xmin, box.xmax);
        if (box.ymax < box.ymin)
            std::swap(box.ymin, box.ymax);
        if (!anyPoints) {
            extents = box;
            anyPoints = true;
            continue;
        }
        extents.xmin = std::min(extents.xmin, box.xmin);
        extents.xmax = std::max(extents.xmax, box.xmax);
        extents.ymin = std::min(extents.ymin, box.ymin);
        extents.ymax = std::max(extents.ymax, box.ymax);
    }
    for (PlotPage& page : pages) {
        // A page of only pen words takes the drawing's extents, so it neither
        // spans the empty box values nor stretches the dimensions.
        if (!page.hasPoints)
            page.box = extents;
        Box2i& box = page.box;
        if (box.xmin == box.xmax) {
            box.xmin = ClampPlotCoordinate(static_cast<int64_t>(box.xmin) - PLOT_DEGENERATE_MARGIN);
            box.xmax = ClampPlotCoordinate(static_cast<int64_t>(box.xmax) + PLOT_DEGENERATE_MARGIN);
        }
        if (box.ymin == box.ymax) {
            box.ymin = ClampPlotCoordinate(static_cast<int64_t>(box.ymin) - PLOT_DEGENERATE_MARGIN);
            box.ymax = ClampPlotCoordinate(static_cast<int64_t>(box.ymax) + PLOT_DEGENERATE_MARGIN);
        }
    }
    currentPage = pages.First();
    return extents;
}
