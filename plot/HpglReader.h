#pragma once

// The reader of HP-GL and HP-GL/2 plot files (also inside PCL jobs): it
// interprets the command stream into a list of pages of display-list words.
//
// The reader reads the file through a window it refills between commands
// (a parse that the window's end could change starts again on the whole
// file) and reports; the interpreter is an HpglContext
// (state, page builder, parameter scanners) made for each parse, run command
// by command by the dispatcher (HpglDispatcher.cpp) through the rows of the
// command table (HpglCommands.cpp), whose handlers live in one file per
// command family.

#include "model/Geometry.h"
#include "plot/PlotPage.h"
#include "shell/FileReader.h"
#include "shell/OwningList.h"

#include <cstdint>
#include <memory>
#include <string>

class HpglContext;

// The window an HP-GL file is read through, so that a large plot is never
// held whole.
constexpr int64_t HPGL_WINDOW_BYTES = int64_t{1} << 20;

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
    // A markup text's reader: the errors it shows count as the outer one's,
    // so a parse started again does not show them twice.
    void CountErrorsAs(HpglReader& outer) { errorCounter_ = outer.errorCounter_; }

    OwningListOf<PlotPage> pages;
    // After loading the first page (null when none).
    PlotPage* currentPage = nullptr;
    // After loading: the union of the boxes of the pages with points, before
    // the degenerate axes were widened; the point (0, 0) when none has points.
    Box2i extents;
    // HP-GL/2 mode at the end of the last parse: the pens the pages name
    // are those of the HP-GL/2 tables.
    uint8_t hpgl2 = 0;
    // Bytes of the file held at once while it is parsed; 0 holds it whole.
    int64_t windowBytes = HPGL_WINDOW_BYTES;

    // A windowed parse that meets the window's end (or comes within reach of
    // it) throws to start again on the whole file. A scan whose bytes go to
    // a nested parse checks before that parse shows anything of them.
    void CheckWindowEnd() const;

private:
    // Keeps the window ahead of the cursor before a command.
    void RefillBeforeCommand();
    // Bytes that must lie ahead of a command before the window is refilled.
    int64_t RefillMargin() const;
    // Where the cursor comes near enough to the window's end for the checks
    // of the parse loop to matter; past the end byte when the file ends in it.
    void MarkWindowChecks();
    // The parse of the loaded data with a fresh interpreter; its context.
    std::unique_ptr<HpglContext> ParseLoaded();
    // No pages, and the info text as the open left it.
    void ResetToOpen(const std::string& infoOfOpen);
    // Ends a load whose file could not be read after it was opened, as a
    // failed open ends it.
    bool FailRead(const std::string& infoOfOpen);

    bool restartAtWindowEnd_ = false;
    const uint8_t* checksFrom_ = nullptr;
    // Set while the file is read on; a failure's text waits in readFailure_.
    bool reading_ = false;
    std::string readFailure_;
    // Errors shown by this parse, and those a parse started again skips
    // because the pass before showed them.
    int errorsShown_ = 0;
    int errorShowsToSkip_ = 0;
    HpglReader* errorCounter_ = this;
};
