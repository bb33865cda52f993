#pragma once

// What every plot writer shares: whether there is anything to write, the
// output box, the page set-up, the walk of a page's drawing and markup lists
// with its three modes (search, drawing, skipping), and the tests that decide
// which records, points and segments reach the format. A format supplies
// only its emitters; the frame rotates every coordinate it hands them.

#include "model/Geometry.h"
#include "plot/DisplayList.h"
#include "plot/PlotView.h"
#include "shell/OutputFile.h"

#include <string>

class PlotPage;

// The per-format part of a writer. The frame calls it only for what passed
// the record, point and segment tests, with rotated coordinates.
class PlotEmitter {
public:
    virtual ~PlotEmitter() = default;

    // Writes the set-up of the view's `currentPen`. Called before a record
    // that passed the record test whenever that pen differs from the one set
    // up last (every enabled selection and explicit colour forces it).
    virtual void SetUpPen() = 0;
    // A point of a PLOT_POINTS record that lies inside the clip box; index
    // counts the record's written points from 0.
    virtual void Point(const IntPoint& p, int index) = 0;
    // After a PLOT_POINTS record's points: how many it holds, how many were written.
    virtual void EndPoints(int count, int written)
    {
        (void)count;
        (void)written;
    }
    // A visible polyline segment, clipped; continuing when it goes on from
    // the end of the segment before, so the format writes only its end.
    virtual void Segment(const IntPoint& start, const IntPoint& end, bool continuing) = 0;
};

// A pen colour as the PostScript and PDF operators take it: three fractions
// of 255 with three decimals, one blank apart.
void PutColorFractions(TextOutputFile& file, const RgbColor& color);

class PlotWriterFrame {
public:
    explicit PlotWriterFrame(PlotView& view) : view_(view) {}

    // The page to write: the current page, when the view has been marked
    // dirty, the page's list holds words and does not start with PLOT_END,
    // and the page box meets `clipBox`. Otherwise "No drawing to export."
    // (silent after an earlier error, such as an input that failed to load)
    // and null.
    PlotPage* PageToWrite() const;

    // `outputBox` = `clipBox` rotated.
    void SetOutputBox();

    // Before a page's walk: records are tested unless the page lies inside
    // `clipBox`; the pen tables follow the reader; with resetPenColors every
    // pen takes its default colour (the PDF writer carries colours over).
    void SetUpPage(const PlotPage& page, bool resetPenColors = true);

    // The drawing list, from search mode.
    void WalkDrawing(const PlotPage& page, PlotEmitter& emitter);

    // Whether the page's markup list is to be walked; honourHideMarkup is
    // off for the HP-GL writers, which carry the markup as markup.
    bool HasMarkup(const PlotPage& page, bool honourHideMarkup) const;

    // The markup list, in drawing mode, with the pen state the drawing left,
    // clipped, on the HP-GL/2 pen tables and with pen 1 enabled for the walk.
    void WalkMarkup(const PlotPage& page, PlotEmitter& emitter);

    // Opens the view's output file at path, runs body on it and closes it.
    // A failure of the file shows its message once ("Can't open PATH!",
    // "Can't write to PATH!") and ends the body; the unfinished file is
    // abandoned and a file that was there before stays as it was.
    template <class Body>
    void WriteTextFile(const std::string& path, Body&& body);

private:
    enum class WalkMode { Search, Drawing, Skipping };

    void Walk(const DynArray<int>& list, WalkMode mode, PlotEmitter& emitter);
    // The width word always; an enabled pen becomes the current one. True
    // when the pen is enabled.
    bool SelectPen(const DisplayListRecord& record);
    // The record test, when records are tested.
    bool SkipsRecord(const DisplayListRecord& record) const;
    void SetUpPen(PlotEmitter& emitter);
    void EmitPoints(const DisplayListRecord& record, PlotEmitter& emitter);
    void EmitPolyline(const DisplayListRecord& record, PlotEmitter& emitter);
    // Abandons the view's file: for a body that did not finish.
    void CloseQuietly();

    PlotView& view_;
};

template <class Body>
void PlotWriterFrame::WriteTextFile(const std::string& path, Body&& body)
{
    TextOutputFile& file = view_.outputFile;
    try {
        file.Open(path);
        body(file);
        file.Close();
    } catch (const OutputFailure&) {
        // Shown once already; the view stays sound for the next writer.
        CloseQuietly();
    } catch (...) {
        CloseQuietly();
        throw;
    }
}
