#pragma once

#include "model/Matrix.h"
#include "shell/FileTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GlobalSettings;

// The command line's 3D view words.
enum ViewKeyword : int {
    VIEW_NONE = 0,
    VIEW_ISO = 1,
    VIEW_LEFT = 2,
    VIEW_RIGHT = 3,
    VIEW_TOP = 4,
    VIEW_BOTTOM = 5,
    VIEW_FRONT = 6,
    VIEW_REAR = 7,
};

// A file argument split at commas: the name, the format word, and whatever
// follows the second comma taken whole. A part is absent when its comma is.
struct FileArgument {
    std::string name;
    std::optional<std::string> format;
    std::optional<std::string> remainder;
};

FileArgument SplitFileArgument(const std::string& argument);

// The view word's code; VIEW_NONE unless the text is one of the seven words exactly.
ViewKeyword ParseViewWord(std::string_view word);

// The orientation of a view word: a rotation with zero translation. Iso is the
// stored GlobalSettings::isoViewMatrix; VIEW_NONE gives the identity.
Matrix3x4 ViewMatrixFor(ViewKeyword view);

enum class CommandRoad {
    Usage,    // write the usage text
    Print,    // PrintFile
    Convert,  // ConvertFile
};

// Everything a command line asks for, read without touching the program's state.
struct CommandLine {
    CommandRoad road = CommandRoad::Usage;
    int usageStatus = 0;  // exit status of the usage road: 0 only for the bare command line

    std::string inputPath;
    FileType inputType = FILE_TYPE_NONE;  // none: found from the content
    std::string outputPath;
    FileType outputType = FILE_TYPE_NONE;

    ViewKeyword view = VIEW_NONE;
    bool windowGiven = false;
    double windowX = 0, windowY = 0, windowW = 0, windowH = 0;
    int rotation = 0;  // 0, 90, 180 or 270

    // Settings to change.
    bool printOneToOne = false;     // "-p1": clears GlobalSettings::printFitToPage
    bool shiftToPositive = false;   // output option "pos"
    bool plainPenUpDown = false;    // output option "pupd"
    bool sizeGiven = false;         // output option "width,height"
    int outputWidth = 640;
    int outputHeight = 480;
    int hpglValueA = 0;             // sixth and seventh numbers of the window list
    int hpglValueB = 0;
};

// Reads the arguments that follow the program name. Arguments past the
// output (convert) or the input (print) are ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Writes the command line's settings into the record (nothing on the usage road).
void ApplyCommandLineSettings(const CommandLine& commandLine, GlobalSettings& settings);

// The usage text, LF line ends, written unchanged to standard output.
std::string_view UsageText();
