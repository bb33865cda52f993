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

    PolygonData model;

protected:
    // The load protocol. parse runs with the file in the buffer, the cursor
    // on its first byte (past a byte-order mark for a text format): it checks
    // the format, writes the format's info lines, calls BeginLoad, sets the
    // options and feeds the builder. A parse that returns false fails the
    // load as a reader error would.
    bool LoadModel(const std::string& path, const LoadPlan& plan, const std::function<bool()>& parse);
    // After EndLoad: one warning, shown as well, for the points the builder
    // refused or dropped for their coordinates, read or transformed.
    void WarnOfSkippedVertices();

private:
    // The bounding cube becomes the home box, and home becomes the default
    // view, turned as the plan says.
    void ComputeDefaultView(const LoadPlan& plan);
};
