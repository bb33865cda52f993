// modeldump PATH[,FORMAT[,VIEW]] [OUT,FORMAT | --export ID OUT]: opens a 3D
// file in a model document,
// as a command-line run does, and prints the model the reader holds: counts,
// materials, line styles, every object element by element, the home and
// default view pairs ("%.9g" numbers), then the reader's info text with its
// CR and LF shown as \r and \n. With OUT, a model that loaded is written
// through the document's export of that format, whatever the conversion
// table allows, so outside readers can judge it; --export names the command
// by its number instead (the C-source writer has no keyword). A view word
// turns the view as on the command line. SAT files, which the
// program opens as text, go to the model document too. For the tests only.
//
// The format keywords are the command line's; without one the input's type
// is found from the content. Status 0 when the view got the model, the
// output (if any) exists and no error was shown, else 1 (2: usage).

#include "import3d/ModelReaderTable.h"
#include "model/ModelReader.h"
#include "model/ModelDump.h"
#include "shell/CommandLine.h"
#include "shell/ErrorReport.h"
#include "shell/FileTypeDetector.h"
#include "shell/FileTypes.h"
#include "shell/GlobalSettings.h"
#include "shell/HostWindow.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace {

// One output line per info line, so that tests can grep them.
std::string ShownInfo(const std::string& info)
{
    std::string out;
    for (const char c : info) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n\n";
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

// PATH[,FORMAT] split at its first comma: the path, and the keyword when there is one.
std::pair<std::string, std::optional<std::string>> SplitFormat(const std::string& argument)
{
    const size_t comma = argument.find(',');
    if (comma == std::string::npos)
        return {argument, std::nullopt};
    return {argument.substr(0, comma), argument.substr(comma + 1)};
}

int Usage()
{
    std::fprintf(stderr, "usage: modeldump PATH[,FORMAT[,VIEW]] [OUT,FORMAT | --export ID OUT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool exportById = argc == 5 && std::string(argv[2]) == "--export";
    if (argc != 2 && argc != 3 && !exportById)
        return Usage();
    globalSettings.commandLineMode = 1;
    HostWindow::documentMakers.modelReader = FindModelReader;

    auto [path, keyword] = SplitFormat(argv[1]);
    ViewKeyword viewWord = VIEW_NONE;
    if (keyword) {
        if (const size_t comma = keyword->find(','); comma != std::string::npos) {
            viewWord = ParseViewWord(keyword->substr(comma + 1));
            if (viewWord == VIEW_NONE) {
                std::fprintf(stderr, "modeldump: unknown view word: %s\n", keyword->substr(comma + 1).c_str());
                return 2;
            }
            keyword->resize(comma);
        }
    }
    FileType type = FILE_TYPE_NONE;
    if (keyword) {
        type = ParseFormatKeyword(*keyword);
        if (type == FILE_TYPE_NONE) {
            std::fprintf(stderr, "modeldump: unknown format keyword: %s\n", keyword->c_str());
            return 2;
        }
    } else {
        type = DetectFileType(path, false);  // says why when it fails
        if (type == FILE_TYPE_NONE)
            return 1;
    }

    std::string outputPath;
    ExportCommand command = EXPORT_NONE;
    if (exportById) {
        char* end = nullptr;
        const long id = std::strtol(argv[3], &end, 10);
        if (end == argv[3] || *end != '\0' || id <= 0 || id > 0x7FFFFFFF)
            return Usage();
        command = static_cast<ExportCommand>(id);
        outputPath = argv[4];
    } else if (argc == 3) {
        const auto [output, outputKeyword] = SplitFormat(argv[2]);
        command = ExportCommandFor(outputKeyword ? ParseFormatKeyword(*outputKeyword) : FILE_TYPE_NONE);
        if (command == EXPORT_NONE) {
            std::fprintf(stderr, "modeldump: no output format in: %s\n", argv[2]);
            return 2;
        }
        outputPath = output;
    }

    ModelDocument document(nullptr);
    // The program opens SAT as text; its reader is reached here only.
    if (!document.AcceptsType(type) && type != FILE_TYPE_SAT) {
        std::printf("not a model file: type %d\n", static_cast<int>(type));
        return 1;
    }
    document.CreateView();
    document.Open(path, type);
    if (viewWord != VIEW_NONE)
        document.SetViewOrientation(ViewMatrixFor(viewWord));

    const ModelView* view = document.View();
    const bool loaded = view && view->modelReader;
    bool written = true;
    if (loaded && command != EXPORT_NONE) {
        document.Export(command, outputPath);
        std::error_code ignored;
        written = std::filesystem::exists(outputPath, ignored);
    }
    if (const ModelReader* reader = document.Model())
        std::fputs(DumpModel(reader->model, ModelDumpForm::Full).c_str(), stdout);
    std::printf("info\n%s", ShownInfo(document.InfoText()).c_str());
    std::fflush(stdout);
    return loaded && written && !ErrorWasShown() ? 0 : 1;
}
