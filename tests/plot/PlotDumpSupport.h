#pragma once

// Running the plotdump tool on fixtures, and what the plot tests check in
// its output: fixture tables, bad-input tables, page boxes, clean loads.

#include "harness/Harness.h"

#include <string>
#include <utility>
#include <vector>

namespace plotdumptest {

// What plotdump printed, split into its parts.
struct Dump {
    harness::RunResult run;
    std::string shown;  // the ShowError lines before the first page
    std::string pages;  // from the first page line up to "info"
    std::string info;   // after the "info" line
};

struct FixtureRow {
    FixtureRow(std::string command, std::string pages, std::vector<std::string> infoHas = {},
               std::vector<std::string> infoLacks = {}, int status = 0, std::string shown = "")
        : command(std::move(command)), pages(std::move(pages)), infoHas(std::move(infoHas)),
          infoLacks(std::move(infoLacks)), status(status), shown(std::move(shown))
    {
    }
    std::string command;  // writes f.plt
    std::string pages;
    std::vector<std::string> infoHas;
    std::vector<std::string> infoLacks;
    int status;
    std::string shown;
};

struct BadRow {
    std::string command;   // writes f.plt
    int status;
    std::string shown;
    std::string pages;     // every page, as plotdump prints them
    std::string messages;  // the info text from the line after "Display messages:" on
};

struct PageBox {
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Runs plotdump on a file of the sandbox, in bounded memory.
Dump RunDump(const harness::Sandbox& sandbox, const std::string& file, double timeout = 60);

// Shell single quotes around a printf format.
std::string Quoted(const std::string& text);
// A printf command that writes the format to f.plt.
std::string Printf(const std::string& format);

std::vector<std::string> Lines(const std::string& text);

// Each row's file dumped: status, nothing on stderr, what is shown, the pages
// exactly, and the info text holding and lacking the given texts.
void RunRows(const std::vector<FixtureRow>& rows);

// The messages part of the info text: the warnings, the format and the sizes.
std::string Messages(const std::string& info);
// Empty when equal, else the first line where they part.
std::string FirstDifference(const std::string& got, const std::string& want);
// Each row ends in time, without a signal, with its status, pages and messages.
void RunBadRows(const std::vector<BadRow>& rows);

std::vector<PageBox> PageBoxes(const std::string& pages);
// The record lines of a dump's pages, without the page and end lines and
// without the boxes.
std::vector<std::string> RecordLines(const Dump& d);
// Writes f.plt with the shell command and dumps it; the run must end by
// itself with status 0, nothing on standard error and nothing shown.
Dump DumpOfCommand(const harness::Sandbox& sandbox, const std::string& command);
// Loads cleanly: status 0, nothing shown, and (when asked) no warning logged.
void ExpectClean(const Dump& d, const std::string& name, bool noWarnings);
// Every warning of the info text is this one, at an excerpt holding this text.
void ExpectOnlyWarning(const Dump& d, const std::string& excerpt, const std::string& warning);

}  // namespace plotdumptest
