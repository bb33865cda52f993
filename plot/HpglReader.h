#pragma once

// The reader of HP-GL and HP-GL/2 plot files (also inside PCL jobs): it
// interprets the command stream into a list of pages of display-list words.
//
// The implementation is split by area: HpglReader.cpp (loading, the parse
// loop, reports), HpglBuilder.cpp (adding records to a page),
// HpglDispatcher.cpp (finding and running commands, escapes),
// HpglParameters.cpp (number scanners), HpglPenMotion.cpp (moves and the
// user-to-plotter mapping), HpglFrameCommands.cpp (IN, BP, PG, SC, IW, RO, SP)
// and HpglDefaults.cpp (DF).

#include "model/Geometry.h"
#include "plot/HpglCommands.h"
#include "plot/HpglState.h"
#include "plot/PlotPage.h"
#include "shell/FileReader.h"
#include "shell/OwningList.h"

#include <cstdint>
#include <string>

class HpglReader : public FileReader {
public:
    HpglReader();
    ~HpglReader() override;

    // Loads the file and builds its pages. False only when the file cannot be
    // read; parse problems are left in the info text.
    bool Load(const std::string& path) override;
    // Both add an excerpt of the input around the cursor to the info text.
    void Warning(const std::string& text) override;
    bool Error(const std::string& text) override;

    // The parse loop over the loaded buffer, closing the last page.
    void Parse();
    // The initial interpreter state of a parse.
    void SetDefaults();
    // DF: the drawing features back to their defaults.
    void SetFeatureDefaults();
    // Deletes every page; no current page, the builder and the state zeroed.
    void ClearPages();

    // ---- Display-list builder (on the current page) ----
    void AppendWord(int word);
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
    bool RecordOpen() const { return builder.recordStart != builder.wordIndex; }

    // ---- Commands ----
    // Reads and carries out one command; false when the data ended or an
    // error ended the parse.
    bool ParseCommand();
    // The escape sequence after an ESC byte; false ends the parse.
    bool HandleEscape();

    // ---- Parameters: lenient scanners; the out value is written only on success ----
    bool ReadInt(int& out);
    bool ReadReal(double& out);
    bool DecodePeNumber(int& out);

    // ---- Pen motion and coordinate transforms ----
    // Finishes the move from lastPoint to current by the pen state; with the
    // pen up it closes the open record.
    void CommitMove();
    // One coordinate pair of PA, PR, PD or PU, in user units; changed in
    // place by the relative offset.
    void AddPoint(HpglPoint& point);
    // User units to plotter units, kept as doubles, then rotated.
    HpglPoint UserToPlotExact(const HpglPoint& user) const;
    // User units to plotter units, truncated, then rotated.
    IntPoint UserToPlot(const HpglPoint& user) const;
    // The inverses, without rounding.
    HpglPoint PlotToUser(const IntPoint& plot) const;
    HpglPoint CurrentToUser(const HpglPoint& plot) const;
    // The RO rotation of an integer point.
    IntPoint RotatePoint(const IntPoint& point) const;
    // Recomputes the scaling rectangle and factors and what follows them.
    void UpdateScaling();
    // IP in HP-GL; IP (percent false) and IR (true) in HP-GL/2.
    void InputP1P2();
    void InputP1P2Hpgl2(bool percent);
    // Records the selection of the current pen in the page.
    void SelectPen();

    // ---- Frame commands ----
    void Initialize();   // IN, ESC E
    void BeginPlot();    // BP
    void Scale();        // SC
    void InputWindow();  // IW

    // ---- State ----
    int commandCount = 0;
    HpglBuilderState builder;
    HpglPeState pe;
    HpglPolygonState polygon;
    HpglMotionState motion;
    HpglWindowState window;
    HpglLineTypeState lineTypes;
    HpglFillState fill;
    HpglTickState ticks;
    HpglLabelState labels;
    HpglFontState fonts;
    HpglPenState pens;
    HpglDownloadState download;

    OwningListOf<PlotPage> pages;
    // The page being built; after loading the first page (null when none).
    PlotPage* currentPage = nullptr;
    uint8_t hpgl2 = 0;
    uint8_t pclMode = 0;

    // After loading: the union of the boxes of the pages with points, before
    // the degenerate axes were widened; the point (0, 0) when none has points.
    Box2i extents;

private:
    // IP and IR once checked: no parameters give defaultFrame, two move P1
    // and P2 with it, four set both; with percent the values are percentages
    // of the page sides width and height.
    void ReadP1P2(const HpglFrame& defaultFrame, bool percent, double width, double height);
    void ClosePage();
    void PostProcessPages();
    void AppendVertex(const IntPoint& p);
    int PenMargin() const;
    void LiftPen();
    void ResetLinePattern();
    bool PolygonCheck();
    bool StartsEntrustTrailer() const;

    // Dispatcher pieces.
    void RunCommand(HpglCommand command);
    void SkipCommand();
    void SkipToNextEscape();
    void PlotCommand(HpglCommand command);
    void RotateCommand();
    void SelectPenCommand();
    void DefineLabelTerminator();
    void ReadLabelText();
    void ReadWdText(uint8_t terminator);
    void ReadMgText();
    void PolylineEncoded();
    void SymbolMode();
    bool SkipDeviceControl();

    // True while the current page is open for writing.
    bool pageOpen = false;
};
