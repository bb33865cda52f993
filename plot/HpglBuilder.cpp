// Adding records to the current page: words, polyline vertices with input
// window clipping, fill dots, closing records with their boxes, new pages.

#include "plot/HpglReader.h"

#include "shell/Numeric.h"

#include <memory>

namespace {

// A coordinate of the page from a double: saturated, then held to the bound.
int PlotCoordinate(double value)
{
    return ClampPlotCoordinate(SaturateToInt(value));
}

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

void HpglReader::AppendWord(int word)
{
    currentPage->words.GrowToIndex(builder.wordIndex) = word;
    ++builder.wordIndex;
}

// Half the current pen's width in plotter units: 20 units per millimetre.
int HpglReader::PenMargin() const
{
    const int pen = pens.currentPen;
    if (pen <= 0 || pen >= HPGL_PEN_SLOTS)
        return 0;
    const int margin = SaturateToInt(pens.penWidths[pen] * 20 + 0.5);
    if (margin < 0)
        return 0;
    return margin > PLOT_COORDINATE_LIMIT ? PLOT_COORDINATE_LIMIT : margin;
}

void HpglReader::FlushRecord()
{
    if (!RecordOpen())
        return;
    DynArray<int>& words = currentPage->words;
    const int start = builder.recordStart;
    const int opcode = PlotOpcode(words[start]);
    if (opcode == PLOT_OPCODE_POINTS || opcode == PLOT_OPCODE_POLYLINE) {
        const int points = builder.recordPoints;
        const int margin = PenMargin();
        if (points == 0) {
            builder.wordIndex = start;
        } else if (points == 1) {
            const IntPoint p{words[builder.wordIndex - 2], words[builder.wordIndex - 1]};
            if (window.inputWindowOn && Outside(window.inputWindow, p)) {
                builder.wordIndex = start;
            } else {
                words[start] = PLOT_POINTS | 1;
                currentPage->ExtendBox(WidenedBox(Box2i{p.x, p.x, p.y, p.y}, margin));
            }
        } else {
            Box2i box{words[start + 1], words[start + 1], words[start + 2], words[start + 2]};
            for (int i = 1; i < points; ++i)
                box.Extend(IntPoint{words[start + 1 + 2 * i], words[start + 2 + 2 * i]});
            box = WidenedBox(box, margin);
            // Room for all four box words first, so a failed allocation leaves no half box.
            currentPage->words.GrowToIndex(builder.wordIndex + 3);
            AppendWord(box.xmin);
            AppendWord(box.xmax);
            AppendWord(box.ymin);
            AppendWord(box.ymax);
            currentPage->ExtendBox(box);
        }
    }
    builder.recordPoints = 0;
    builder.recordStart = builder.wordIndex;
}

void HpglReader::AppendVertex(const IntPoint& p)
{
    AppendWord(p.x);
    AppendWord(p.y);
    ++builder.recordPoints;
    currentPage->words[builder.recordStart] = PLOT_POLYLINE | builder.recordPoints;
    if (builder.recordPoints == PLOT_MAX_POLYLINE) {
        // A long run goes on in a new record that repeats the last vertex.
        FlushRecord();
        AppendWord(PLOT_POLYLINE | 1);
        AppendWord(p.x);
        AppendWord(p.y);
        builder.recordPoints = 1;
    }
}

void HpglReader::LineTo()
{
    const IntPoint p{PlotCoordinate(motion.current.x + 0.5), PlotCoordinate(motion.current.y + 0.5)};
    if (window.inputWindowOn && builder.recordPoints > 0) {
        DynArray<int>& words = currentPage->words;
        IntPoint a{words[builder.wordIndex - 2], words[builder.wordIndex - 1]};
        IntPoint b = p;
        const int result = window.inputWindow.ClipSegment(a, b);
        if (result == CLIP_INVISIBLE) {
            // The record keeps one vertex outside the window, now the newest.
            words[builder.wordIndex - 2] = p.x;
            words[builder.wordIndex - 1] = p.y;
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

void HpglReader::AddFillDot()
{
    const double x = motion.current.x;
    const double y = motion.current.y;
    if (window.inputWindowOn) {
        const Box2i& w = window.inputWindow;
        if (!(x >= w.xmin && x <= w.xmax && y >= w.ymin && y <= w.ymax))
            return;
    }
    if (!RecordOpen())
        AppendWord(PLOT_POINTS);
    AppendWord(PlotCoordinate(x));
    AppendWord(PlotCoordinate(y));
    ++builder.recordPoints;
    currentPage->words[builder.recordStart] = PLOT_POINTS | builder.recordPoints;
    if (builder.recordPoints == PLOT_MAX_POINTS)
        FlushRecord();
}

void HpglReader::StartPage()
{
    ClosePage();
    PlotPage* last = pages.Last();
    if (!last || last->words.Count() > 1)
        last = pages.Append(std::make_unique<PlotPage>());
    // A reused page holds only its end word and keeps its array.
    currentPage = last;
    pageOpen = true;
    builder = HpglBuilderState{};
}
