#pragma once

// What the command handlers of the HP-GL interpreter work on: the plotter's
// state records, the page builder, and the input (the reader's parse buffer
// and cursor, the parameter scanners, the reader's warning and error reports).
// The handlers are free functions on it, one file per command family, and
// the rows of the command table (HpglCommands.cpp) name them. A context lives
// for one parse.

#include "plot/HpglMarkup.h"
#include "plot/HpglReader.h"
#include "plot/HpglState.h"
#include "plot/PlotPage.h"
#include "plot/PlotPageBuilder.h"
#include "shell/OwningList.h"

#include <cstdint>
#include <string>

// The byte after the loaded data (also found inside it), and the escape that
// begins PCL and device-control sequences.
constexpr uint8_t HPGL_END_MARKER = 0xFF;
constexpr uint8_t HPGL_ESC = 27;
constexpr uint8_t HPGL_QUOTE = '"';

class HpglContext {
public:
    // Reads input's parse buffer from its cursor; pages are built into pages.
    HpglContext(HpglReader& input, OwningListOf<PlotPage>& pages);
    HpglContext(const HpglContext&) = delete;
    HpglContext& operator=(const HpglContext&) = delete;

    // ---- Parameters: lenient scanners; the out value is written only on success ----
    bool ReadInt(int& out);
    bool ReadReal(double& out);
    bool DecodePeNumber(int& out);

    // The reader's reports, with their excerpt of the input around the cursor.
    void Warning(const std::string& text);
    bool Error(const std::string& text);

    // The initial interpreter state of a parse.
    void SetDefaults();
    // DF: the drawing features back to their defaults.
    void SetFeatureDefaults();

    // ---- Input ----
    HpglReader& input;
    const uint8_t*& cursor;  // the reader's cursor

    // ---- State ----
    int commandCount = 0;
    // The command that last warned of a bound (HpglLimits.h), -1 for none.
    int boundWarnedCommand = -1;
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
    uint8_t hpgl2 = 0;
    uint8_t pclMode = 0;
    // Set once PCL has handed over to HP-GL/2 (ESC%#B) or taken it back
    // (ESC%#A): a printer job, whose pages end at the PCL page controls.
    uint8_t pclJob = 0;
    HpglMarkupState markup;

    PlotPageBuilder builder;
};
