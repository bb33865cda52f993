// The load protocol every 3D reader shares, through a small reader whose
// parse is a script: the order of the info text, a second load into the
// same reader, the three ways a broken-off load ends, stop requests, and
// files that cannot be read or hold nothing.
#include "model/ModelReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness/TestSupport.h"
#include "model/ModelDump.h"
#include "model/ModelStatistics.h"

namespace {

// A reader of no format: its parse writes two info lines, opens the model
// and then runs the test's script.
class ScriptedReader : public ModelReader {
public:
    // The plan is filled in here but handed over only by Load, so a test may still change its
    // fields after construction, as the window tests do.
    explicit ScriptedReader(LoadFailurePattern pattern, bool throws = true)
        : ModelReader(FILE_TYPE_STL_TEXT)
    {
        plan.pattern = pattern;
        plan.throwOnError = throws;
    }

    bool Load(const std::string& path) override
    {
        // The callback's own result is constant, so a false from Load comes from LoadModel: the
        // file did not open or the parse was broken off. When a window restart is asked for, the
        // callback runs once per pass and writes the format lines and opens the model anew each
        // time.
        return LoadModel(path, plan, [this] {
            AppendInfo("Format: scripted\r\nHeader: h\r\n");
            model.BeginLoad();
            model.weldVertices = 1;
            // An empty script is allowed: the load then gives a model without objects, which the
            // empty-file tests use.
            if (script)
                script(*this);
            return true;
        });
    }

    // One closed object of one triangle, around (1, 2, 3).
    void CloseOneObject()
    {
        // The vertices span x 0..2, y 2..4 and z 3..3, so the box has its centre at (1, 3, 3) and
        // half its diagonal is sqrt(1 + 1 + 0). The home view checks below are built on these
        // numbers; moving a vertex means changing them too.
        model.BeginObject();
        const int a = model.AddVertex(0, 2, 3);
        const int b = model.AddVertex(2, 2, 3);
        const int c = model.AddVertex(1, 4, 3);
        model.AddTriangle(a, b, c);
        model.EndObject();
    }

    using ModelReader::CheckWindowEnd;

    LoadPlan plan;
    // Runs inside LoadModel after BeginLoad and may throw. Scripts that capture locals by
    // reference must not be run after those locals are gone.
    std::function<void(ScriptedReader&)> script;
};

// Compares without tolerance: the view box is expected to hold the very values of the home box,
// not close ones.
bool SameBox(const Box3d& a, const Box3d& b)
{
    return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax && a.zmin == b.zmin &&
           a.zmax == b.zmax;
}

// Tests that load several times compare the whole of Shown() after each load, so they rely on it
// giving only the messages since the previous call.
class ModelReaderProtocol : public harness::ShownMessagesTest {
protected:
    void SetUp() override
    {
        ShownMessagesTest::SetUp();
        // The content is of no interest, since most scripts never read it; the file only has to
        // open.
        box.Write("m.txt", "anything\n");
        path = box.Path("m.txt").string();
    }

    harness::Sandbox box;
    std::string path;
};

TEST_F(ModelReaderProtocol, InfoTextListsFileFormatHeaderWarningsThenStatistics)
{
    ScriptedReader reader(LoadFailurePattern::ClearOnError);
    reader.script = [](ScriptedReader& r) {
        r.Warning("first warning");
        r.CloseOneObject();
        r.Warning("second warning");
    };
    ASSERT_TRUE(reader.Load(path));
    // A warning raises the state but does not fail the load.
    EXPECT_EQ(reader.state, READER_WARNING);
    // A warning is preceded by its line break while the format lines end with theirs, which is
    // what puts the blank line between the header and the first warning.
    EXPECT_EQ(std::string(reader.InfoText()), "\r\nFile: " + path +
                                                  "\r\nFormat: scripted\r\nHeader: h\r\n"
                                                  "\r\nfirst warning\r\nsecond warning" +
                                                  FormatStatistics(reader.model));
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(reader.buffer, nullptr);
    // The default view is home: the bounding cube about the triangle's box centre.
    const double r = std::sqrt(1.0 + 1.0);
    // The box is 2 by 2 by 0, so the half-width is sqrt(2) on every axis, even along z where the
    // triangle is flat: x starts near -0.414 and z ends near 4.414.
    EXPECT_DOUBLE_EQ(reader.model.homeBox.xmin, 1.0 - r);
    EXPECT_DOUBLE_EQ(reader.model.homeBox.zmax, 3.0 + r);
    EXPECT_TRUE(SameBox(reader.model.viewBox, reader.model.homeBox));
}

TEST_F(ModelReaderProtocol, SecondLoadStartsFromAnEmptyModelAndInfo)
{
    box.Write("second.txt", "");
    ScriptedReader reader(LoadFailurePattern::ClearOnError);
    reader.script = [](ScriptedReader& r) {
        r.Warning("from the first file");
        r.CloseOneObject();
    };
    ASSERT_TRUE(reader.Load(path));
    ASSERT_EQ(reader.model.Objects().Count(), 1);

    // With no script the second load adds nothing itself, so an object, warning or path found
    // afterwards could only be left over from the first.
    reader.script = nullptr;
    ASSERT_TRUE(reader.Load(box.Path("second.txt").string()));
    EXPECT_EQ(reader.model.Objects().Count(), 0);
    EXPECT_EQ(reader.state, READER_OK);
    const std::string info = reader.InfoText();
    EXPECT_EQ(info.find(path), std::string::npos) << info;
    EXPECT_EQ(info.find("from the first file"), std::string::npos) << info;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(info.rfind("\r\nFile: " + box.Path("second.txt").string(), 0), 0u) << info;
    // Only the default material of BeginLoad is left.
    EXPECT_EQ(reader.model.materialCount, 1);
}

TEST_F(ModelReaderProtocol, EmptyFileGivesEmptyModelWithTheCubeOfNoVertices)
{
    box.Write("empty.txt", "");
    ScriptedReader reader(LoadFailurePattern::ClearOnError);
    ASSERT_TRUE(reader.Load(box.Path("empty.txt").string()));
    EXPECT_EQ(reader.model.Objects().Count(), 0);
    EXPECT_EQ(DumpModel(reader.model),
              "material 0: display 1 1 1 ambient 0.5 0.5 0.5 diffuse 0.5 0.5 0.5 specular 0 0 0 emissive 0 0 0 "
              "shininess 0.1 transparency 0 flag 1 texture no repeat 1 1\n");
    // Centre 0, half-width the diagonal of the empty box.
    EXPECT_DOUBLE_EQ(reader.model.homeBox.xmax, std::sqrt(3.0) * 1e38);
    // The empty box runs from 1e38 down to -1e38 on each axis. Half its diagonal is sqrt(3 *
    // (2e38)^2) / 2 = sqrt(3) * 1e38; the square, 4e76, is beyond a float, so the sum needs
    // double.
    EXPECT_DOUBLE_EQ(reader.model.homeBox.ymin, -std::sqrt(3.0) * 1e38);
    EXPECT_TRUE(SameBox(reader.model.viewBox, reader.model.homeBox));
    EXPECT_NE(std::string(reader.InfoText()).find(FormatStatistics(reader.model)), std::string::npos);
}

TEST_F(ModelReaderProtocol, FileThatCannotBeOpenedFailsWithOneMessage)
{
    const std::string missing = box.Path("nosuch.stl").string();
    for (LoadFailurePattern pattern : {LoadFailurePattern::ClearOnError, LoadFailurePattern::FailKeepingModel,
                                       LoadFailurePattern::SucceedKeepingModel}) {
        ScriptedReader reader(pattern, pattern == LoadFailurePattern::ClearOnError);
        // Starts as the wrong answer, so a Load that throws before assigning cannot pass the check
        // below.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = reader.Load(missing));
        // Even the pattern that succeeds after a broken-off parse fails here, because there was no
        // file to parse.
        EXPECT_FALSE(loaded);
        EXPECT_EQ(Shown(), "Error opening file " + missing + "\n");
        EXPECT_EQ(reader.state, READER_ERROR);
    }
}

enum class Fault { Parser, Runtime, NoMemory };

// A reader error comes through Error where the reader throws, as a scanner's does.
void Raise(ScriptedReader& reader, Fault fault)
{
    switch (fault) {
    case Fault::Parser:
        // Where the reader throws, Error shows the message and leaves by its own exception, so the
        // throw below is not reached. Otherwise the exception is raised directly and its text is
        // never shown, only the unknown error.
        if (reader.throwOnError)
            reader.Error("scripted reader error");
        throw ParserException("scripted reader error");
    case Fault::Runtime:
        throw std::runtime_error("a fault of the reader's own code");
    case Fault::NoMemory:
        // Thrown by hand, so the out-of-memory path is tested without using up memory.
        throw std::bad_alloc();
    }
}

struct FaultCase {
    LoadFailurePattern pattern;
    bool throws;  // the plan's throwOnError
    Fault fault;
    // What Load returns; it can be true even though the state is READER_ERROR.
    bool loaded;
    bool keepsObject;     // the object closed before the fault is still listed
    bool unknownError;    // "Unknown parsing error!" shown and logged
    // The reader's own flag once Load is over: still 1 when a reader error ended the load, 0 after
    // the other faults of a throwing reader.
    uint8_t throwOnErrorAfter;
    bool defaultViewSet;  // the kept object's cube became home and the default view
};

TEST_F(ModelReaderProtocol, FaultsEndTheLoadAsTheReadersPatternSays)
{
    using P = LoadFailurePattern;
    // Under ClearOnError only a reader error empties the model and fails the load; the other two
    // faults keep the closed object and return true. The remaining patterns treat all three faults
    // alike and differ from each other in the result and in whether the default view is set.
    const FaultCase cases[] = {
        {P::ClearOnError, true, Fault::Parser, false, false, false, 1, false},
        {P::ClearOnError, true, Fault::Runtime, true, true, true, 0, true},
        {P::ClearOnError, true, Fault::NoMemory, true, true, true, 0, true},
        {P::FailKeepingModel, false, Fault::Parser, false, true, true, 0, false},
        {P::FailKeepingModel, false, Fault::Runtime, false, true, true, 0, false},
        {P::FailKeepingModel, false, Fault::NoMemory, false, true, true, 0, false},
        {P::SucceedKeepingModel, false, Fault::Parser, true, true, true, 0, true},
        {P::SucceedKeepingModel, false, Fault::Runtime, true, true, true, 0, true},
        {P::SucceedKeepingModel, false, Fault::NoMemory, true, true, true, 0, true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << static_cast<int>(c.pattern) << " fault "
                                        << static_cast<int>(c.fault));
        ScriptedReader reader(c.pattern, c.throws);
        reader.script = [&](ScriptedReader& r) {
            r.CloseOneObject();
            // An object left open, as a fault in the middle of one leaves it.
            r.model.BeginObject();
            r.model.AddVertex(100, 100, 100);
            Raise(r, c.fault);
        };
        // Starts as the opposite of the expected result, so a value never assigned cannot match.
        bool loaded = !c.loaded;
        ASSERT_NO_THROW(loaded = reader.Load(path));
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(reader.buffer, nullptr);
        EXPECT_EQ(reader.state, READER_ERROR);
        EXPECT_EQ(reader.throwOnError, c.throwOnErrorAfter);
        // Two objects were begun and one closed; a count of 1 shows that the open one is not
        // listed.
        EXPECT_EQ(reader.model.Objects().Count(), c.keepsObject ? 1 : 0);

        const std::string info = reader.InfoText();
        const bool errorShown = c.fault == Fault::Parser && c.throws;
        // Each row shows exactly one message: the first the reader's own error, the others the
        // unknown error.
        EXPECT_EQ(Shown(), std::string(errorShown ? "scripted reader error\n" : "") +
                               (c.unknownError ? "Unknown parsing error!\n" : ""));
        EXPECT_EQ(info.find("\r\nUnknown parsing error!") != std::string::npos, c.unknownError) << info;
        // A broken-off load is not summed up.
        EXPECT_EQ(info.find("Polygonal data sizes"), std::string::npos) << info;
        // Clearing goes further than an empty load: even the default material, which an empty file
        // leaves in place, is gone.
        if (!c.keepsObject) {
            EXPECT_EQ(reader.model.materialCount, 0);
        }

        if (c.defaultViewSet) {
            // The cube of the closed triangle only; the open object's far vertex is not in it.
            const double r = std::sqrt(2.0);
            EXPECT_DOUBLE_EQ(reader.model.homeBox.xmin, 1.0 - r);
            EXPECT_DOUBLE_EQ(reader.model.homeBox.ymax, 3.0 + r);
            EXPECT_TRUE(SameBox(reader.model.viewBox, reader.model.homeBox));
        } else {
            // As Release left it: the empty box.
            EXPECT_EQ(reader.model.viewBox.xmin, 1e38);
            EXPECT_EQ(reader.model.viewBox.xmax, -1e38);
        }
    }
}

TEST_F(ModelReaderProtocol, ReaderErrorWithoutThrowingLetsTheParseGoOn)
{
    ScriptedReader reader(LoadFailurePattern::FailKeepingModel, false);
    reader.script = [](ScriptedReader& r) {
        // Without throwing, Error shows and logs the message, sets the state and returns false,
        // leaving it to the caller whether to go on.
        EXPECT_FALSE(r.Error("Can not read integer value!"));
        r.CloseOneObject();
    };
    // FailKeepingModel fails only a load that an exception broke off; here the parse ran to its
    // end, so the result is true and the statistics are written.
    ASSERT_TRUE(reader.Load(path));
    EXPECT_EQ(Shown(), "Can not read integer value!\n");
    EXPECT_EQ(reader.state, READER_ERROR);
    EXPECT_EQ(reader.model.Objects().Count(), 1);
    const std::string info = reader.InfoText();
    EXPECT_LT(info.find("\r\nCan not read integer value!"), info.find("Polygonal data sizes"));
}

TEST_F(ModelReaderProtocol, StopRequestFailsAThrowingReaderAndIsReportedOnceByTheOthers)
{
    auto stopOnce = [](ScriptedReader& r) {
        r.CloseOneObject();
        r.stopRequested = 1;
        // The stop request is acted on here. A throwing reader leaves the script at this first
        // call; the other reports the stop, and the second call must then stay silent.
        r.ReportProgress(nullptr, false);
        r.ReportProgress(nullptr, false);
        r.CloseOneObject();
    };
    ScriptedReader throwing(LoadFailurePattern::ClearOnError);
    throwing.script = stopOnce;
    EXPECT_FALSE(throwing.Load(path));
    EXPECT_EQ(Shown(), "File parsing was stopped!\n");
    EXPECT_EQ(throwing.model.Objects().Count(), 0);

    ScriptedReader going(LoadFailurePattern::FailKeepingModel, false);
    going.script = stopOnce;
    EXPECT_TRUE(going.Load(path));
    EXPECT_EQ(Shown(), "File parsing was stopped!\n");
    // Both objects are there because the script ran on past the reported stop.
    EXPECT_EQ(going.model.Objects().Count(), 2);
}

TEST_F(ModelReaderProtocol, StopRequestedBeforeTheLoadFailsIt)
{
    // The first progress report already honours it; Load must not let the
    // reader error escape.
    ScriptedReader reader(LoadFailurePattern::ClearOnError);
    reader.stopRequested = 1;
    bool loaded = true;
    EXPECT_NO_THROW(loaded = reader.Load(path));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(Shown(), "File parsing was stopped!\n");
    // The request is not dropped when Load starts, yet it is used up once honoured, so it does not
    // stop the next load as well.
    EXPECT_EQ(reader.stopRequested, 0);
}

}  // namespace

TEST_F(ModelReaderProtocol, ScanPastTheWindowStartsTheParseOverOnTheWholeFile)
{
    // One token of 26 letters without a blank, so a scan in a window of 8 bytes is bound to run
    // into the window's end.
    box.Write("w.txt", "abcdefghijklmnopqrstuvwxyz");
    const struct {
        const char* name;
        bool restart;
        bool checkAfterTheScan;  // else a scanner's own error at the window's end
        // The length the script sees in each pass: the window first, then the whole file if a
        // restart is asked for.
        std::vector<int64_t> lengths;
        // "early" is raised in both passes but shown once; "late" and the scanner's error come
        // after the point where the first pass is given up, so only the second pass shows them.
        // Without a restart the single pass goes on past the check and shows both.
        std::string shown;
    } cases[] = {
        {"checked after the scan", true, true, {8, 26}, "early\nlate\n"},
        {"a scanner's error", true, false, {8, 26}, "early\nCan not read integer value!\nlate\n"},
        {"no restart asked", false, true, {8}, "early\nlate\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader reader(LoadFailurePattern::ClearOnError, false);
        reader.plan.windowBytes = 8;
        reader.plan.restartAtWindowEnd = c.restart;
        std::vector<int64_t> lengths;
        reader.script = [&](ScriptedReader& r) {
            // Noted on entry, so the vector also counts the passes.
            lengths.push_back(r.length);
            r.Warning("a warning");
            r.CloseOneObject();
            // Before the point where the first pass gives up: shown by it alone.
            r.Error("early");
            char token[64];
            r.ReadToken(token, sizeof token, nullptr);
            int value = 0;
            if (c.checkAfterTheScan)
                r.CheckWindowEnd();
            else
                r.ReadInt(value);
            r.Error("late");
        };
        ASSERT_TRUE(reader.Load(box.Path("w.txt").string()));
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(Shown(), c.shown);
        // The first pass's model and info are gone; the second's are whole.
        EXPECT_EQ(reader.model.Objects().Count(), 1);
        std::string messages = c.shown;
        // Each step skips the two characters just written, or the same line feed would be found
        // again: in "early\nlate\n" the break at 5 becomes two characters and the search goes on
        // from 7.
        for (size_t at = 0; (at = messages.find('\n', at)) != std::string::npos; at += 2)
            messages.replace(at, 1, "\r\n");
        EXPECT_EQ(std::string(reader.InfoText()), "\r\nFile: " + box.Path("w.txt").string() +
                                                      "\r\nFormat: scripted\r\nHeader: h\r\n\r\na warning\r\n" +
                                                      messages.substr(0, messages.size() - 2) +
                                                      FormatStatistics(reader.model));
        // Errors that do not throw leave the state at READER_ERROR although Load returned true.
        EXPECT_EQ(reader.state, READER_ERROR);
    }
}

TEST_F(ModelReaderProtocol, FaultOfTheWholeFilePassIsShown)
{
    box.Write("w.txt", "abcdefghijklmnopqrstuvwxyz");
    ScriptedReader reader(LoadFailurePattern::ClearOnError);
    reader.plan.windowBytes = 8;
    reader.plan.restartAtWindowEnd = true;
    reader.script = [](ScriptedReader& r) {
        // Puts the cursor at the end of whatever the pass was given. In the first pass, with 8
        // bytes, the check gives up and the throw is not reached; in the second, with all 26, the
        // check returns and the fault is raised.
        r.cursor += r.length;
        r.CheckWindowEnd();
        throw std::runtime_error("fault");
    };
    // True, as for other runtime faults under ClearOnError: the restart does not change how a
    // fault ends the load.
    EXPECT_TRUE(reader.Load(box.Path("w.txt").string()));
    EXPECT_EQ(Shown(), "Unknown parsing error!\n");
}
