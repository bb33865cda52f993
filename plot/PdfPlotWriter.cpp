/*
 * Writes a range of plot pages as one PDF, strictly front to back, noting the byte offset of each
 * object as it begins. PlotView::WritePdf picks the pages and sets the clip box, PutHead writes
 * the page tree, and WritePdfPage adds four objects per page. PdfEmitter turns the walked drawing
 * and markup into path operators, reading the scale that WritePdfPage stores in the view. The
 * references written ahead of their objects rely on the numbering order, so objects must be
 * allocated in exactly this sequence.
 */
#include "plot/PdfPlotWriter.h"

#include "platform/PdfObjectTable.h"
#include "platform/ProgramName.h"
#include "plot/HpglReader.h"
#include "plot/PlotDocument.h"
#include "plot/PlotPage.h"
#include "plot/PlotPathEmitter.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"
#include "shell/ValueRestorer.h"

#include <algorithm>
#include <string>

namespace {

constexpr int PAGE_MARGIN = PLOT_UNITS_PER_MM;
// Readers take numbers up to this in a content stream.
constexpr int64_t PDF_NUMBER_LIMIT = 32767;

// The pen set-ups and points of a page's content stream; the path is the
// shared one.
class PdfEmitter : public PlotPathEmitter {
public:
    PdfEmitter(const PlotView& view, TextOutputFile& file) : PlotPathEmitter(file, "\nS\n"), view_(view) {}

    void SetUpPen() override
    {
        RgbColor color;
        view_.PaperPenColor(color, view_.currentPen - 1);
        // Strokes what the previous pen drew before colour and width change; PDF applies the state
        // in force at the stroke to the whole path, and allows no such change inside one.
        file_.PutString("\nS\n");
        PutColorFractions(file_, color);
        file_.PutString(" RG\n");
        if (globalSettings.thinLines)
            file_.PutChar('1');
        else
            file_.PutInt(SaturateToInt(view_.PenWidthMm() * view_.pdfScale * PLOT_UNITS_PER_MM));
        // The width is in the same scaled units as the points, so the page matrix brings both to
        // real size together. Thin lines take 1 such unit whatever the pen.
        file_.PutString(" w\n");
        StartPath();
    }

private:
    void PutPoint(const IntPoint& p) override
    {
        // Points keep their plot coordinates, scaled but not shifted; the matrix at the head of
        // the stream moves the box to the origin. With a scale of 0.5, x = 101 becomes 51.
        file_.PutInt(SaturateToInt(p.x * view_.pdfScale + 0.5));
        file_.PutChar(' ');
        file_.PutInt(SaturateToInt(p.y * view_.pdfScale + 0.5));
    }

    const PlotView& view_;
};

void PutReference(TextOutputFile& file, int number)
{
    file.PutInt(number);
    file.PutString(" 0 R");
}

// Object `number` begins here.
void BeginObject(TextOutputFile& file, PdfObjectTable& objects, int number)
{
    // The position is read before the object's first text goes out, so the offset is where that
    // text starts. Any separating newline has to be written before this call.
    file.PutString(objects.Begin(number, static_cast<uint64_t>(file.Tell())));
}

// The catalog, the outlines and the page tree, objects 1 to 3; page i is object 4i.
void PutHead(TextOutputFile& file, PdfObjectTable& objects, int pageCount)
{
    file.PutString("%PDF-1.0\n");
    // The references to objects 2 and 3 are written as literals, so the table must be new and
    // these three must be the first numbers taken.
    BeginObject(file, objects, objects.NewObject());
    file.PutString("<<\n/Type /Catalog\n/Pages 3 0 R\n/Outlines 2 0 R\n>>\nendobj\n\n");
    BeginObject(file, objects, objects.NewObject());
    file.PutString("<<\n/Type /Outlines\n/Count 0\n>>\nendobj\n\n");
    BeginObject(file, objects, objects.NewObject());
    file.PutString("<<\n/Type /Pages\n/Count ");
    file.PutInt(pageCount);
    file.PutString("\n/Kids [");
    // The pages don't exist yet; their numbers follow from three head objects and four per page.
    // Three pages give 4, 8 and 12.
    for (int i = 1; i <= pageCount; ++i) {
        if (i > 1)
            file.PutChar(' ');
        PutReference(file, 4 * i);
    }
    file.PutString("]\n>>\nendobj\n");
}

// The page object, its content stream, the stream's length and its
// procedure set, numbered on from the objects before them.
void WritePdfPage(PlotView& view, PlotWriterFrame& frame, TextOutputFile& file, PdfObjectTable& objects,
                  const PlotPage& page)
{
    // All four numbers are taken before anything is written, since the page refers ahead to the
    // others. The page takes the first one, which keeps it at the multiple of four that PutHead
    // promised.
    const int pageObject = objects.NewObject();
    const int contents = objects.NewObject();
    const int length = objects.NewObject();
    const int procSet = objects.NewObject();
    const auto begin = [&](int number) { BeginObject(file, objects, number); };

    const PdfPageFrame box = PdfPageFrame::Of(view.outputBox);
    // Must be set before the emitter runs, which multiplies points and pen widths by it.
    view.pdfScale = box.scale;
    const double pt = globalSettings.plotScale * POINTS_PER_PLOT_UNIT;

    file.PutChar('\n');
    begin(pageObject);
    file.PutString("<<\n/Type /Page\n/Parent 3 0 R\n/Resources << /ProcSet ");
    PutReference(file, procSet);
    file.PutString(" >>\n/MediaBox [0 0 ");
    file.PutInt(SaturateToInt(static_cast<double>(box.width) * pt));
    file.PutChar(' ');
    file.PutInt(SaturateToInt(static_cast<double>(box.height) * pt));
    file.PutString("]\n/Contents ");
    PutReference(file, contents);
    file.PutString("\n>>\nendobj\n\n");

    begin(contents);
    file.PutString("<< /Length ");
    // The length is a reference because the stream's size is known only after the drawing has been
    // walked; the number follows as an object of its own.
    PutReference(file, length);
    file.PutString(" >>\nstream\n");
    const int64_t streamStart = file.Tell();
    // Round caps and joins; the matrix divides the scale out again and puts
    // the box's lower left corner at the page origin.
    const double s = pt / box.scale;
    file.PutString("1 J\n1 j\n");
    // Points were multiplied by box.scale, so s restores points per plot unit. With pt 0.07 and
    // scale 0.5, s is 0.14: x = 1000 is written as 500 and lands at 70.
    file.PutDouble(s);
    file.PutString(" 0 0 ");
    file.PutDouble(s);
    file.PutChar(' ');
    // Widened to 64 bits before the minus sign, because the lowest int has no positive
    // counterpart.
    file.PutInt64(-int64_t{SaturateToInt(static_cast<double>(box.xmin) * box.scale * s)});
    file.PutChar(' ');
    file.PutInt64(-int64_t{SaturateToInt(static_cast<double>(box.ymin) * box.scale * s)});
    file.PutString(" cm\n");

    PdfEmitter emitter(view, file);
    frame.SetUpPage(page, false);
    frame.WalkDrawing(page, emitter);
    if (frame.HasMarkup(page, true))
        frame.WalkMarkup(page, emitter);

    // Strokes the last path. It belongs to the stream, so the end position is taken after it.
    file.PutString("\nS\n");
    const int64_t streamEnd = file.Tell();
    file.PutString("endstream\nendobj\n\n");
    begin(length);
    file.PutInt64(streamEnd - streamStart);
    file.PutString("\nendobj\n\n");
    begin(procSet);
    file.PutString("[\n/PDF\n]\nendobj\n\n");
}

}  // namespace

PdfPageFrame PdfPageFrame::Of(const Box2i& outputBox)
{
    PdfPageFrame frame;
    // Widened before the margin is taken off, so a box near the int limits doesn't overflow.
    frame.xmin = int64_t{outputBox.xmin} - PAGE_MARGIN;
    frame.ymin = int64_t{outputBox.ymin} - PAGE_MARGIN;
    frame.width = int64_t{outputBox.xmax} + PAGE_MARGIN - frame.xmin + 1;
    frame.height = int64_t{outputBox.ymax} + PAGE_MARGIN - frame.ymin + 1;
    // One factor for both sides keeps the proportions. A larger side of 65534 gives 0.5; up to
    // 32767 the scale stays 1.
    const int64_t larger = std::max(frame.width, frame.height);
    if (larger > PDF_NUMBER_LIMIT)
        frame.scale = static_cast<double>(PDF_NUMBER_LIMIT) / static_cast<double>(larger);
    return frame;
}

void PlotView::WritePdf(const std::string& path)
{
    PlotWriterFrame frame(*this);
    const PlotPage* current = frame.PageToWrite();
    if (!current)
        return;
    // A conversion writes every page; otherwise the print range.
    const int count = reader->pages.Count();
    int first = 1;
    int last = count;
    if (globalSettings.commandLineMode) {
        if (document) {
            document->printOptions.firstPage = 1;
            document->printOptions.lastPage = count;
        }
    } else if (document) {
        // The range is cut to the pages that exist: 3 to 99 of 5 pages writes 3 to 5. A range
        // wholly outside them leaves first above last, and no file is written.
        first = std::max(first, document->printOptions.firstPage);
        last = std::min(last, document->printOptions.lastPage);
    }
    if (first > last)
        return;

    frame.SetOutputBox();
    // The loop below may replace clipBox for each page; this puts the caller's box back on every
    // way out.
    ValueRestorer<Box2i> savedClip(clipBox);
    // Pen colours are reset once for the file: they carry over from page to page.
    frame.SetUpPage(*current);
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        const int pageCount = last - first + 1;
        PdfObjectTable objects;
        PutHead(file, objects, pageCount);
        PlotPage* page = reader->pages.Nth(first - 1);
        for (int i = 0; i < pageCount && page; ++i, page = reader->pages.After(page)) {
            // Without a window each page is framed and clipped by its own box.
            if (!clipWindowGiven) {
                // The box is changed before SetOutputBox, and both before WritePdfPage, which
                // takes the page size from outputBox.
                clipBox = page->box;
                frame.SetOutputBox();
            }
            WritePdfPage(*this, frame, file, objects, *page);
        }
        // Taken after the last page so that it doesn't shift the page numbers: with two pages it
        // is object 12.
        const int info = objects.NewObject();
        BeginObject(file, objects, info);
        file.PutString("<<\n/Creator (");
        file.PutString(PROGRAM_VERSION_TEXT);
        file.PutString(")\n>>\nendobj\n\n");
        // The table's own position, read before it is written, is what the startxref entry at the
        // end needs.
        const int64_t xref = file.Tell();
        file.PutString(objects.CrossReference("\n"));
        file.PutString("trailer\n<<\n/Size ");
        file.PutInt(objects.Size());
        file.PutString("\n/Root 1 0 R\n/Info ");
        file.PutInt(info);
        file.PutString(" 0 R\n>>\n");
        file.PutString(PdfObjectTable::StartXref(static_cast<uint64_t>(xref)));
    });
}
