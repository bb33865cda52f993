// modeldump PATH[,FORMAT]: opens a 3D file in a model document, as a
// command-line run does, and prints the model the view got: counts,
// materials, line styles, every object element by element, the home and
// default view pairs ("%.9g" numbers), then the reader's info text with its
// CR and LF shown as \r and \n. For the tests only.
//
// The format keyword is the command line's; without one the type is found
// from the content. Status 0 when the view got the model, else 1 (2: usage).

#include "import3d/ModelReaderTable.h"
#include "model/ModelReader.h"
#include "model/ModelDump.h"
#include "shell/FileTypeDetector.h"
#include "shell/FileTypes.h"
#include "shell/GlobalSettings.h"
#include "shell/HostWindow.h"
#include "view3d/ModelDocument.h"
#include "view3d/ModelView.h"

#include <cstdio>
#include <string>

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: modeldump PATH[,FORMAT]\n");
        return 2;
    }
    globalSettings.commandLineMode = 1;
    HostWindow::documentMakers.modelReader = FindModelReader;

    const std::string argument = argv[1];
    const size_t comma = argument.find(',');
    const std::string path = argument.substr(0, comma);
    FileType type = FILE_TYPE_NONE;
    if (comma != std::string::npos) {
        type = ParseFormatKeyword(argument.substr(comma + 1));
        if (type == FILE_TYPE_NONE) {
            std::fprintf(stderr, "modeldump: unknown format keyword: %s\n", argument.substr(comma + 1).c_str());
            return 2;
        }
    } else {
        type = DetectFileType(path, false);  // says why when it fails
        if (type == FILE_TYPE_NONE)
            return 1;
    }

    ModelDocument document(nullptr);
    if (!document.AcceptsType(type)) {
        std::printf("not a model file: type %d\n", static_cast<int>(type));
        return 1;
    }
    document.CreateView();
    document.Open(path, type);

    const ModelView* view = document.View();
    const bool loaded = view && view->modelReader;
    if (const ModelReader* reader = document.Model())
        std::fputs(DumpModel(reader->model, ModelDumpForm::Full).c_str(), stdout);
    std::printf("info\n%s", ShownInfo(document.InfoText()).c_str());
    std::fflush(stdout);
    return loaded ? 0 : 1;
}
