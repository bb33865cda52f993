#pragma once

// The reader of HP-GL and HP-GL/2 plot files (also inside PCL jobs): it
// interprets the command stream into a list of pages of display-list words.
//
// The reader loads the file and reports; the interpreter is an HpglContext
// (state, page builder, parameter scanners) made for each parse, run command
// by command by the dispatcher (HpglDispatcher.cpp) through the rows of the
// command table (HpglCommands.cpp), whose handlers live in one file per
// command family.

#include "model/Geometry.h"
#include "plot/PlotPage.h"
#include "shell/FileReader.h"
#include "shell/OwningList.h"

#include <string>

class HpglContext;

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

    // Deletes every page; no current page, the reader status 0.
    void ClearPages();

    // The parse loop over the loaded buffer, closing the last page; a markup
    // text's nested reader runs it over its own copy.
    void Parse(HpglContext& context);

    OwningListOf<PlotPage> pages;
    // After loading the first page (null when none).
    PlotPage* currentPage = nullptr;
    // After loading: the union of the boxes of the pages with points, before
    // the degenerate axes were widened; the point (0, 0) when none has points.
    Box2i extents;
    // HP-GL/2 mode at the end of the last parse: the pens the pages name
    // are those of the HP-GL/2 tables.
    uint8_t hpgl2 = 0;
};
