#include "model/ModelReader.h"

#include "model/ModelStatistics.h"
#include "shell/FileTypes.h"
#include "shell/ValueRestorer.h"

#include <exception>
#include <string>

namespace {

// Thrown where a windowed parse cannot go on as the whole file would.
struct WholeFileNeeded {};

}  // namespace

void ModelReader::Release()
{
    model.Clear();
}

bool ModelReader::Build()
{
    return false;
}

bool ModelReader::Error(const std::string& text)
{
    // A scanner stopped by the window's end, not by the data.
    CheckWindowEnd();
    // Met again by a second pass before where the first gave up: shown already.
    const bool shownAlready = Offset() < shownBefore_ && !quiet;
    if (shownAlready) {
        AppendInfo("\r\n");
        AppendInfo(text);
    }
    ValueRestorer<uint8_t> restore(quiet);
    if (shownAlready)
        quiet = 1;
    return FileReader::Error(text);
}

void ModelReader::CheckWindowEnd()
{
    if (restartAtWindowEnd_ && WindowRanOut())
        throw WholeFileNeeded{};
}

void ModelReader::SeekParseStart()
{
    if (IsTextFormat(fileType))
        SeekTextStart();
}

bool ModelReader::ParseRestartingOnWholeFile(const std::function<bool()>& parse, bool restart)
{
    const bool hadInfo = InfoText() != nullptr;
    // Only a pass that may start over needs the info text it would restore.
    const std::string info = restart && hadInfo ? InfoText() : "";
    const int startState = state;
    // Each flag holds for its pass alone: the fault handlers after it report plainly.
    try {
        ValueRestorer<bool> restoreRestart(restartAtWindowEnd_);
        restartAtWindowEnd_ = restart;
        return parse();
    } catch (const WholeFileNeeded&) {
    }
    const int64_t gaveUpAt = Offset();
    Release();
    ClearInfo();
    if (hadInfo)
        AppendInfo(info);
    state = startState;
    if (!LoadWholeFile())
        return false;
    SeekParseStart();
    // The second pass reads the same bytes up to gaveUpAt, so the errors it
    // meets before there are those the first pass showed: they are logged
    // again but not shown twice. lastPercent stays, so the percents go on
    // rather than count the same bytes again.
    ValueRestorer<int64_t> restoreShown(shownBefore_);
    shownBefore_ = gaveUpAt;
    return parse();
}

void ModelReader::WarnOfSkippedVertices()
{
    const int64_t count = model.skippedVertexCount;
    if (count <= 0)
        return;
    ShownWarning(count == 1 ? std::string("1 point with invalid coordinates was skipped.")
                            : std::to_string(count) + " points with invalid coordinates were skipped.");
}

void ModelReader::ComputeDefaultView(const LoadPlan& plan)
{
    ComputeBoundingCube(model, model.homeBox);
    model.viewTransform = model.homeTransform;
    model.viewBox = model.homeBox;
    if (plan.turnDefaultView)
        plan.turnDefaultView(model);
}

bool ModelReader::LoadModel(const std::string& path, const LoadPlan& plan, const std::function<bool()>& parse)
{
    ClearInfo();
    Release();
    state = READER_OK;
    lastPercent = 0;
    if (plan.throwOnError)
        throwOnError = 1;

    // What a fault leaves depends on the reader's pattern; a reader error
    // counts as any other fault but in the first pattern.
    auto unknownFault = [&] {
        FreeBuffer();
        throwOnError = 0;
        Error("Unknown parsing error!");
        if (plan.pattern == LoadFailurePattern::FailKeepingModel) {
            ReportProgress("", true);
            return false;
        }
        if (plan.faultClearsModel)
            model.Clear();
        // The objects kept still get their cube, so a view of them can fit.
        ComputeDefaultView(plan);
        return true;
    };
    try {
        // The first report may honour a stop request, which throws like any
        // reader error; so it is guarded with the rest.
        if (plan.startText)
            ReportProgress(plan.startText, false);
        else
            ReportPercent(0, false);
        // The open is guarded too: a file that cannot be read is one message
        // and a failed load, never a fault of the whole run.
        if (!OpenWindowOrWhole(path, plan.windowBytes)) {
            FreeBuffer();
            if (plan.openFailureText)
                Error(plan.openFailureText);
            return false;
        }
        SeekParseStart();
        if (!ParseRestartingOnWholeFile(parse, plan.restartAtWindowEnd && plan.windowBytes > 0)) {
            FreeBuffer();
            return false;
        }
        FreeBuffer();
        model.EndObject();
        model.EndLoad();
        WarnOfSkippedVertices();
        ReportProgress("Calculating extents...", true);
        ComputeDefaultView(plan);
        AppendInfo(plan.statisticsLead + FormatStatistics(model));
        ReportProgress("", plan.forceFinalReport);
    } catch (const ParserException&) {
        if (plan.pattern != LoadFailurePattern::ClearOnError)
            return unknownFault();
        FreeBuffer();
        model.Clear();
        return false;
    } catch (...) {
        return unknownFault();
    }
    return true;
}
