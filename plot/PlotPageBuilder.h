#pragma once

// Builds the pages of an interpreted drawing: words appended to the current
// page, point and polyline records closed with their boxes, vertices clipped
// to the input window, pages started and closed, and after parsing the pages
// finished with their boxes and the drawing's extents.

#include "model/Geometry.h"
#include "plot/HpglState.h"
#include "plot/PlotPage.h"
#include "shell/OwningList.h"

#include <functional>
#include <vector>

// Closed words packed at a time: long enough to pack well, short enough
// that the unpacked run stays small next to a large page.
constexpr int PLOT_PACK_RUN_WORDS = 16384;

// A PLOT_SELECT_PEN record: the pen and its width word.
struct PlotPenSelection {
    int pen = 0;
    int widthWord = 0;
};

class PlotPageBuilder {
public:
    // Pages go to the end of pages. Of the interpreter the builder reads the
    // pen position (the point LineTo and AddFillDot add), the pens (the margin
    // of a record's box) and the input window (the clip of every vertex).
    PlotPageBuilder(OwningListOf<PlotPage>& pages, const HpglPoint& current, const HpglPenState& pens,
                    HpglWindowState& window);
    PlotPageBuilder(const PlotPageBuilder&) = delete;
    PlotPageBuilder& operator=(const PlotPageBuilder&) = delete;

    void AppendWord(int word);
    // A PLOT_SELECT_PEN word and its width word; the page now names its pen.
    void AppendPenSelection(int pen, int widthWord);
    // Closes the open record, if any: drops it when empty or a lone point
    // outside the window, gives it its box, and adds that to the page box.
    void FlushRecord();
    // Adds the current point as the next vertex of the open polyline,
    // clipped to the input window. The caller has opened the record.
    void LineTo();
    // Adds the current point as one dot of a point record.
    void AddFillDot();
    // Closes the current page and makes a new (or the reused empty) page current.
    void StartPage();
    // Ends the current page with PLOT_END and trims its words; the page stays current.
    void ClosePage();
    bool RecordOpen() const { return recordStart != wordIndex; }
    // The open one-vertex record restarts a run the pen was down for all
    // along (after an outline or a fill put the pen back): closed without a
    // second vertex it is dropped, not made a dot.
    void MarkResumedRun() { resumedRun = RecordOpen() && recordPoints == 1; }
    // After parsing: drops a last page that holds nothing but its end word,
    // orders and widens the boxes, makes the first page current, and returns
    // the union of the boxes of the pages with points before the widening
    // (the point (0, 0) when none has points).
    Box2i FinishPages();

    // Runs before a page closes: the interpreter lifts its pen there and
    // commits the pending move, which closes the open record.
    std::function<void()> beforeClose;
    // Asked when a record opens on a page that names no pen yet: the pen
    // selection the record is drawn with, false for none. Players start every
    // page without a pen, so it goes before the first record the page keeps.
    std::function<bool(PlotPenSelection&)> pagePen;

    OwningListOf<PlotPage>& pages;
    // The page being built, always the last of pages while parsing.
    PlotPage* currentPage = nullptr;
    int recordStart = 0;   // header of the open record; equal to wordIndex when none
    int wordIndex = 0;     // fill level of the current page's words
    bool resumedRun = false;
    int recordPoints = 0;  // points of the open record
    // Closed records from here up to the fill level are not packed yet.
    int packStart = 0;

private:
    // Packs the closed unpacked records once they make a run this long.
    void PackClosedRecords();
    // Room for the word at index in the open page.
    void Reserve(int index);
    void AppendVertex(const IntPoint& p);
    // A record takes its first point.
    void OpenRecord();
    // The first record the page keeps, at start and complete up to wordIndex,
    // gets the page's pen selection before it; returns where it starts now.
    int NamePenBefore(int start);
    int PenMargin() const;

    const HpglPoint& current;
    const HpglPenState& pens;
    HpglWindowState& window;
    // True while the current page is open for writing.
    bool pageOpen = false;
    // The current page holds a pen selection or a record.
    bool penNamed = false;
    // Of the pen current when the open record took its first point.
    int recordMargin = 0;
    PlotPenSelection pendingPen;
    bool pendingPenValid = false;
    std::vector<int> packed;
    RecordPacker packer;
};
