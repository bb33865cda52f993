#include "shell/Main.h"

#include "platform/CheckedFile.h"
#include "platform/InputFileRecord.h"
#include "platform/MessageStream.h"
#include "platform/ReplacingFile.h"
#include "shell/ErrorReport.h"
#include "shell/FileTypeDetector.h"
#include "shell/GlobalSettings.h"
#include "shell/HostWindow.h"
#include "shell/Numeric.h"
#include "shell/OutputFile.h"
#include "shell/PrintDocument.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

void WriteUsage()
{
    std::string_view text = UsageText();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The arguments after the program name, cut short at the first missing entry.
std::vector<std::string> ArgumentsOf(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv && argv[i]; ++i)
        arguments.emplace_back(argv[i]);
    return arguments;
}

HostWindow& CurrentHost()
{
    if (!HostWindow::instance)
        throw std::logic_error("no host window");
    return *HostWindow::instance;
}

int RunCommandLine(const std::vector<std::string>& arguments)
{
    HostWindow host;
    HostWindow::instance = &host;
    host.CreateInitialDocument();

    CommandLine commandLine = ParseCommandLine(arguments);
    ApplyCommandLineSettings(commandLine, globalSettings);
    if (commandLine.road == CommandRoad::Usage) {
        WriteUsage();
        return commandLine.usageStatus;
    }
    // An output sent to standard output must carry nothing but itself.
    std::optional<MessageStreamScope> messages;
    if (commandLine.road == CommandRoad::Convert && NamesStandardOutput(commandLine.outputPath))
        messages.emplace(stderr);

    FileType inputType = commandLine.inputType;
    if (inputType == FILE_TYPE_NONE) {
        // The detector has said why; no usage text follows.
        inputType = DetectFileType(commandLine.inputPath, false);
        if (inputType == FILE_TYPE_NONE)
            return 0;
    }

    if (commandLine.road == CommandRoad::Print) {
        PrintFile(commandLine.inputPath, inputType, commandLine.view);
        return 0;
    }
    if (!ConvertFile(commandLine.inputPath, inputType, commandLine.outputPath, commandLine.outputType,
                     commandLine.view, commandLine.windowGiven, commandLine.windowX, commandLine.windowY,
                     commandLine.windowW, commandLine.windowH, commandLine.rotation)) {
        WriteUsage();
        return 1;
    }
    return 0;
}

}  // namespace

int Main(int argc, char** argv)
{
    return RunGuarded([&] { return RunCommandLine(ArgumentsOf(argc, argv)); });
}

int RunGuarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const OutputFailure&) {
        // Shown where it happened.
    } catch (bool) {
        // A library failure's flag that no handler caught.
        ShowError("Internal error! Please, contact to developer!");
    } catch (...) {
        ShowError("Unknown internal error! Please, contact to developer!");
    }
    return -1;
}

int ExitStatusFor(int mainResult)
{
    if (mainResult == -1)
        return 255;
    if (ErrorWasShown())
        return 1;
    return mainResult;
}

int CloseStandardOutput(int status)
{
    // Close checks ferror too: an earlier failed flush of a full buffer counts.
    if (CheckedFile(stdout).Close())
        return status;
    std::fputs("Can't write to standard output!\n", stderr);
    return status == 0 ? 1 : status;
}

bool ConvertFile(const std::string& inputPath, FileType inputType, const std::string& outputPath,
                 FileType outputType, ViewKeyword view, bool windowGiven, double x, double y, double w,
                 double h, int rotation)
{
    if (!IsConversionAvailable(inputType, outputType, false))
        return false;
    HostWindow& host = CurrentHost();
    // Every file the load opens: the input, a model's libraries and textures.
    InputFileRecord inputs;
    // A file that failed to load has been reported; the export runs on what the document holds.
    host.OpenDocument(inputPath, inputType);
    ExportCommand command = ExportCommandFor(outputType);
    if (command == EXPORT_NONE)
        return false;
    // A finished output would replace a file the run has read: the input,
    // or a texture or material library of a model.
    const std::string input = InputFileRecord::SameFileAs(outputPath);
    if (!input.empty()) {
        ShowError("Output file is the same as input file " + input + "!");
        return true;
    }
    DocumentWindow& document = *host.document;

    Box2i page;
    if (IsHpglType(inputType) && document.CurrentPageBox(page))
        document.ApplyClipWindow(windowGiven ? HpglWindowBox(page, x, y, w, h) : page, windowGiven, rotation);
    if (TakesViewWord(inputType) && view != VIEW_NONE)
        document.SetViewOrientation(ViewMatrixFor(view));

    document.Export(command, outputPath);
    return true;
}

void PrintFile(const std::string& inputPath, FileType inputType, ViewKeyword view)
{
    HostWindow& host = CurrentHost();
    host.OpenDocument(inputPath, inputType);
    if (TakesViewWord(inputType) && view != VIEW_NONE)
        host.document->SetViewOrientation(ViewMatrixFor(view));
    PrintDocument(host.document);
}

Box2i HpglWindowBox(const Box2i& page, double x, double y, double w, double h)
{
    int64_t width = int64_t{page.xmax} - page.xmin + 1;
    int64_t height = int64_t{page.ymax} - page.ymin + 1;
    int x1 = ClampToInt(page.xmin + int64_t{SaturateToInt(static_cast<double>(width) * x)});
    int y1 = ClampToInt(page.ymin + int64_t{SaturateToInt(static_cast<double>(height) * y)});
    int x2 = ClampToInt(x1 + int64_t{SaturateToInt(static_cast<double>(width) * w)});
    int y2 = ClampToInt(y1 + int64_t{SaturateToInt(static_cast<double>(height) * h)});
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    Box2i window;
    window.xmin = x1;
    window.xmax = x2;
    window.ymin = y1;
    window.ymax = y2;
    return window;
}
