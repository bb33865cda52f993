#include "plot/HpglPlotWriter.h"

#include "plot/HpglMarkup.h"
#include "plot/HpglReader.h"
#include "plot/PlotPage.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/ValueRestorer.h"

namespace {

constexpr char ETX = '\x03';

// Coordinates reach +-2^30, so their differences and offsets leave the int range.
struct Step {
    int64_t x = 0;
    int64_t y = 0;
};

Step Difference(const IntPoint& from, const IntPoint& to)
{
    return Step{int64_t{to.x} - from.x, int64_t{to.y} - from.y};
}

void PutStep(TextOutputFile& file, const Step& step)
{
    file.PutInt64(step.x);
    file.PutChar(' ');
    file.PutInt64(step.y);
}

void PutPeNumber(TextOutputFile& file, int64_t value)
{
    file.PutString(HpglPeNumber(value));
}

void PutPePair(TextOutputFile& file, const Step& step)
{
    PutPeNumber(file, step.x);
    PutPeNumber(file, step.y);
}

// "xmin,xmax,ymin,ymax", the tail of an SC command.
void PutBox(TextOutputFile& file, const Box2i& box)
{
    file.PutInt(box.xmin);
    file.PutChar(',');
    file.PutInt(box.xmax);
    file.PutChar(',');
    file.PutInt(box.ymin);
    file.PutChar(',');
    file.PutInt(box.ymax);
}

int64_t Scaled(int64_t size)
{
    return SaturateToInt64(static_cast<double>(size) * globalSettings.plotScale);
}

// HP-GL: the drawing's own commands; with "pupd" absolute moves offset by (4a, 4b).
class HpglEmitter : public PlotEmitter {
public:
    HpglEmitter(const PlotView& view, TextOutputFile& file) : view_(view), file_(file) {}

    void SetUpPen() override
    {
        switch (globalSettings.colorMode) {
        case COLOR_MODE_MONOCHROME:
        case COLOR_MODE_GREY:
            file_.PutString("PUSP1");
            break;
        case COLOR_MODE_COLOR:
            file_.PutString("PUSP");
            // HP-GL/2 pens 1 to 256 fold onto the plotter's 1 to 16.
            file_.PutInt(view_.hpgl2Pens ? ((view_.currentPen - 1) % 16 + 16) % 16 + 1 : view_.currentPen);
            break;
        default:
            break;
        }
    }

    void Point(const IntPoint& p, int) override
    {
        if (globalSettings.plainPenUpDown) {
            file_.PutString("PU");
            PutStep(file_, Offset(p));
        } else {
            file_.PutString("PUPA");
            PutStep(file_, Step{p.x, p.y});
        }
        file_.PutString("PD");
    }

    void Segment(const IntPoint& start, const IntPoint& end, bool continuing) override
    {
        if (globalSettings.plainPenUpDown) {
            if (continuing) {
                file_.PutChar(',');
            } else {
                file_.PutString("PU");
                PutStep(file_, Offset(start));
                file_.PutString("PD");
            }
            PutStep(file_, Offset(end));
            return;
        }
        if (continuing) {
            file_.PutChar(',');
        } else {
            file_.PutString("PUPA");
            PutStep(file_, Step{start.x, start.y});
            file_.PutString("PDPR");
        }
        PutStep(file_, Difference(start, end));
    }

private:
    static Step Offset(const IntPoint& p)
    {
        return Step{p.x + 4 * int64_t{globalSettings.hpglValueA}, p.y + 4 * int64_t{globalSettings.hpglValueB}};
    }

    const PlotView& view_;
    TextOutputFile& file_;
};

// HP-GL/2 with polyline-encoded coordinates; the PE a pen set-up opens stays
// open for the records after it, and the next command's semicolon ends it.
class Hpgl2Emitter : public PlotEmitter {
public:
    Hpgl2Emitter(const PlotView& view, TextOutputFile& file) : view_(view), file_(file) {}

    void SetUpPen() override
    {
        const int pen = view_.currentPen;
        RgbColor color;
        view_.PaperPenColor(color, pen - 1);
        file_.PutString(";PC");
        file_.PutInt(pen);
        file_.PutChar(',');
        file_.PutInt(color.red);
        file_.PutChar(',');
        file_.PutInt(color.green);
        file_.PutChar(',');
        file_.PutInt(color.blue);
        file_.PutString("SP");
        file_.PutInt(pen);
        file_.PutString("PW");
        if (globalSettings.thinLines)
            file_.PutString("0.1");
        else
            file_.PutFixed3(view_.PenWidthMm() * globalSettings.plotScale);
        file_.PutString("PE7");
    }

    // Line type 0 plots only the end points: each point becomes a dot.
    void Point(const IntPoint& p, int index) override
    {
        if (index == 0) {
            file_.PutString(";LT0PE7<=");
            PutPePair(file_, Step{p.x, p.y});
        } else {
            PutPePair(file_, Difference(previous_, p));
        }
        previous_ = p;
    }

    void EndPoints(int count, int written) override
    {
        // A zero step plots the lone dot.
        if (count == 1 && written == 1)
            file_.PutString("__");
        if (written > 0)
            file_.PutString(";LTPE7");
    }

    void Segment(const IntPoint& start, const IntPoint& end, bool continuing) override
    {
        if (!continuing) {
            file_.PutString("<=");
            PutPePair(file_, Step{start.x, start.y});
        }
        PutPePair(file_, Difference(start, end));
    }

private:
    const PlotView& view_;
    TextOutputFile& file_;
    IntPoint previous_;
};

// From the first number of IP to the last of SC, for the output box: P1
// where the box begins and P2 where it ends, scaled. Read back, every point
// is where it was (times the plot scale), so the pen margins of the box, or
// a box that is not centred, move nothing from one generation to the next.
void PutFrame(TextOutputFile& file, const Box2i& box)
{
    const int64_t left = Scaled(box.xmin);
    const int64_t bottom = Scaled(box.ymin);
    file.PutInt64(left);
    file.PutChar(',');
    file.PutInt64(bottom);
    file.PutChar(',');
    file.PutInt64(left + Scaled(int64_t{box.xmax} - box.xmin));
    file.PutChar(',');
    file.PutInt64(bottom + Scaled(int64_t{box.ymax} - box.ymin));
    file.PutString("SC");
    PutBox(file, box);
}

// The frame of HP-GL; with "pos" or "pupd" from the origin, where b enters as
// 2b while the emitters offset by 4b.
void PutHpglScaling(TextOutputFile& file, const Box2i& box)
{
    if (!globalSettings.shiftToPositive && !globalSettings.plainPenUpDown) {
        PutFrame(file, box);
        return;
    }
    const int64_t halfWidth = Scaled(int64_t{box.xmax} - box.xmin + 1) / 2;
    const int64_t halfHeight = Scaled(int64_t{box.ymax} - box.ymin + 1) / 2;
    const int64_t a = globalSettings.hpglValueA;
    const int64_t b = globalSettings.hpglValueB;
    file.PutString("0,0,");
    file.PutInt64(a != 0 ? 4 * a : 2 * halfWidth);
    file.PutChar(',');
    file.PutInt64(b != 0 ? 2 * b : 2 * halfHeight);
    file.PutString("SC0,");
    file.PutInt64(a != 0 ? 4 * a : int64_t{box.xmax} - box.xmin);
    file.PutString(",0,");
    file.PutInt64(b != 0 ? 2 * b : int64_t{box.ymax} - box.ymin);
}

void WriteHpglPage(PlotView& view, PlotWriterFrame& frame, TextOutputFile& file, const PlotPage& page)
{
    HpglEmitter drawing(view, file);
    Hpgl2Emitter markup(view, file);
    frame.SetUpPage(page);
    file.PutString("IN;IP");
    PutHpglScaling(file, view.outputBox);
    file.PutString(globalSettings.plainPenUpDown ? "PU0,0;" : "PUPA0,0;");
    frame.WalkDrawing(page, drawing);
    if (frame.HasMarkup(page, false)) {
        // Hidden, the whole markup is the text of one WD label ending at the ETX.
        file.PutString(";DT;WD");
        file.PutString(MARKUP_MARKER);
        file.PutString("BP;IN;IP");
        PutHpglScaling(file, view.outputBox);
        if (globalSettings.markupVisible) {
            file.PutChar(ETX);
            file.PutString(";DT;WDMarkup start");
            file.PutChar(ETX);
        }
        frame.WalkMarkup(page, markup);
        if (globalSettings.markupVisible)
            file.PutString(";DT;WDMarkup end");
        file.PutChar(ETX);
    }
    file.PutString("PU;SP;");
}

}  // namespace

std::string HpglPeNumber(int64_t value)
{
    // Unsigned, so the sign step cannot overflow.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    uint64_t v = value < 0 ? 2 * magnitude + 1 : 2 * magnitude;
    std::string text;
    while (v >= 32) {
        text.push_back(static_cast<char>(v % 32 + 63));
        v /= 32;
    }
    text.push_back(static_cast<char>(v + 95));
    return text;
}

void PlotView::WriteHpgl(const std::string& path)
{
    PlotWriterFrame frame(*this);
    PlotPage* first = frame.PageToWrite();
    if (!first)
        return;
    frame.SetOutputBox();
    ValueRestorer<Box2i> savedClip(clipBox);
    ValueRestorer<PlotPage*> savedPage(reader->currentPage);
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        file.PutString("\033.(;\033.I81;;17:\033.N;19:");
        // A conversion writes every page, each later one whole; otherwise the page shown.
        PlotPage* page = globalSettings.commandLineMode ? reader->pages.First() : first;
        while (page) {
            reader->currentPage = page;
            WriteHpglPage(*this, frame, file, *page);
            PlotPage* next = globalSettings.commandLineMode ? reader->pages.After(page) : nullptr;
            if (next) {
                clipBox = next->box;
                frame.SetOutputBox();
                file.PutString("PG;");
            }
            page = next;
        }
        file.PutString("\033.)");
    });
}

void PlotView::WriteHpgl2(const std::string& path)
{
    PlotWriterFrame frame(*this);
    PlotPage* page = frame.PageToWrite();
    if (!page)
        return;
    frame.SetOutputBox();
    frame.SetUpPage(*page);
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        Hpgl2Emitter emitter(*this, file);
        // From IP to the last number of SC: the drawing's frame, and the markup's again.
        const auto putScaling = [&] {
            file.PutString("IP");
            PutFrame(file, outputBox);
        };
        file.PutString("\033%-1BBPIN;NP256;");
        putScaling();
        file.PutString(";LA1,4,2,4;PE7");
        frame.WalkDrawing(*page, emitter);
        if (frame.HasMarkup(*page, false)) {
            // Hidden, the markup is the text of one MG message string.
            file.PutString(";MG\"");
            file.PutString(MARKUP_MARKER);
            file.PutString("BP;IN;");
            putScaling();
            if (globalSettings.markupVisible)
                file.PutString("\";MG\"Markup start\"");
            frame.WalkMarkup(*page, emitter);
            if (globalSettings.markupVisible)
                file.PutString(";MG\"Markup end");
            file.PutChar('"');
        }
        file.PutString(";PUSP0PG;");
    });
}
