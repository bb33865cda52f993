#pragma once

// The base of every 3D reader: a FileReader that owns one PolygonData model,
// and the load protocol the readers share. A concrete reader's Load hands
// LoadModel its failure pattern and its own parse; the protocol does the
// rest: dropping the last model, loading the file, closing the model,
// the extents, the default view and the statistics.

#include "model/PolygonData.h"
#include "shell/FileReader.h"

#include <cstdint>
#include <functional>
#include <string>

// The most items of one kind (vertices, triangles, polyline points) one load
// may hand the builder: 2^26, above the largest real models (some 50 million
// triangles), so that only a file that applies its shared parts over and
// over reaches it. A reader that expands shared parts counts them against
// it before it builds, and past it fails the load with "Not enough memory
// for parsing!" before the memory is taken.
inline constexpr int64_t MODEL_EXPANSION_BUDGET = int64_t{1} << 26;

// How a reader ends a load that an exception broke off.
enum class LoadFailurePattern {
    // A reader error (ParserException) clears the model and fails; any other
    // fault reports "Unknown parsing error!" and keeps the objects closed so far.
    ClearOnError,
    // Every fault reports "Unknown parsing error!" and fails; the model stays.
    FailKeepingModel,
    // Every fault reports "Unknown parsing error!" and succeeds with what was closed.
    SucceedKeepingModel,
};

// The window a reader that streams its file reads it through.
constexpr int64_t MODEL_WINDOW_BYTES = int64_t{1} << 20;

struct LoadPlan {
    LoadFailurePattern pattern = LoadFailurePattern::ClearOnError;
    // Reader errors throw from the start of the load (the first pattern's readers).
    bool throwOnError = true;
    // Shown as the first status text instead of "Reading file... 0%".
    const char* startText = nullptr;
    // Appended to the info text just before the statistics.
    const char* statisticsLead = "";
    // The last report, which clears the status line, is forced.
    bool forceFinalReport = false;
    // An unknown fault also clears the objects closed so far.
    bool faultClearsModel = false;
    // Reported after the open's own message when the file cannot be loaded.
    const char* openFailureText = nullptr;
    // Reads the file through a window of this many bytes, which the parse
    // refills (RefillWindow), instead of loading it whole; 0 loads it whole.
    int64_t windowBytes = 0;
    // A scan that ran onto the window's end byte while the file goes on
    // (CheckWindowEnd after a scan, or a scanner's error there) starts the
    // parse over on the whole file, from the model and info it began with,
    // so that it ends as a whole load would.
    bool restartAtWindowEnd = false;
    // Turns the default view once it is the home view: for formats whose up
    // axis is not the view's.
    std::function<void(PolygonData&)> turnDefaultView;
};

class ModelReader : public FileReader {
public:
    explicit ModelReader(FileType type) : FileReader(type) {}
    ~ModelReader() override = default;

    // Drops the model's contents.
    virtual void Release();
    // Turns records read by Load into the model; the readers that build while
    // they parse have nothing to do here.
    virtual bool Build();
    // As a reader's error, but where the load is to start over (see
    // LoadPlan::restartAtWindowEnd), and silent for the errors the pass
    // that gave up has shown already.
    bool Error(const std::string& text) override;

    PolygonData model;

protected:
    // The load protocol. parse runs with the file in the buffer (or its
    // first window, as the plan says), the cursor on its first byte (past a
    // byte-order mark for a text format): it checks
    // the format, writes the format's info lines, calls BeginLoad, sets the
    // options and feeds the builder. A parse that returns false fails the
    // load as a reader error would.
    bool LoadModel(const std::string& path, const LoadPlan& plan, const std::function<bool()>& parse);
    // After EndLoad: one warning, shown as well, for the points the builder
    // refused or dropped for their coordinates, read or transformed.
    void WarnOfSkippedVertices();
    // Starts the load over on the whole file when the last scan ran onto
    // the window's end byte and the plan says so.
    void CheckWindowEnd();

private:
    // The bounding cube becomes the home box, and home becomes the default
    // view, turned as the plan says.
    void ComputeDefaultView(const LoadPlan& plan);
    // Runs the parse; when restart is set and it gives up at the window's
    // end, once more on the whole file.
    bool ParseRestartingOnWholeFile(const std::function<bool()>& parse, bool restart);
    // The parse begins past a text file's leading marks, as every pass must.
    void SeekParseStart();

    bool restartAtWindowEnd_ = false;
    // File offset up to which the second pass's errors were shown by the first.
    int64_t shownBefore_ = 0;
};
