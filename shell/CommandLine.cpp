/*
 * Turns the program's arguments into a CommandLine that describes a print job, a conversion or a
 * request for the usage text. ParseCommandLine chooses the road; the road's parser splits each
 * file argument at its commas and reads the parts as format keywords, view words or number lists.
 * A part that cannot be read discards the partial result in favour of Usage(). Parsing changes no
 * settings: ApplyCommandLineSettings copies the outcome into GlobalSettings as a separate step.
 */
#include "shell/CommandLine.h"

#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

#include <climits>
#include <cstdlib>
#include <optional>

namespace {

// The raw string keeps each line break, including the one right after the opening parenthesis, so
// the text starts with an empty line. The parser does not consult it: a change to the keywords or
// options has to be made here as well.
constexpr std::string_view USAGE_TEXT = R"(
Vantoric V3.20 (www.vantoric.example)

 vantoric -p input_name[,format[,view]]
    - prints fit to paper size;
 vantoric -p1 input_name[,format[,view]]
    - prints 1=1 (pixel to pixel for raster files, mm to mm for HP-GL,
      has no effect for 3D);

 vantoric input_name[,format[,x,y,w,h[,rot_angle]][,view]] output_name,format[,width,height][,pos]
    - converts file to the selected format;

      Supported format keywords:
       bmp,dib  - Windows bitmaps;
!      gif      - GIF format;
       jpg,jpeg - JPEG format;
       pcx      - ZSoft PC Paintbrash;
*      pdf      - Adobe Portable Document Format;
       png      - PNG format;
       tiff     - TIFF format;
*      ps       - PostScript;
*      eps      - Encapsulated PostScript;
*      dxf      - Autodesk Drawing eXchange Format;
*      cgm      - Computer Graphics Metafile;
       hpgl     - HP-GL;
*      hpgl2    - HP-GL/2;
!      3ds      - Autodesk 3D Studio;
!      ac3d     - AC3D Format;
       gid      - GiD mesh;
*      iges     - Initial Graphics Exchange Specification;
       lwo      - LightWave 3D;
       obj      - Wavefront;
!      pls      - PLS;
       stlt     - stereolithography text;
       stlb     - stereolithography binary;
!      surf     - Digital SURF;
*      swf      - Macromedia Flash;
!      vrml     - VRML 1.0;
*      vrml2    - VRML 2.0;
       xpm      - the X pixmap format;

* - formats for output only;
! - formats for input only;

x,y,w,h         - clipping window in relative units (0.0..1.0) from left
                  bottom corner for HP-GL, HP-GL/2 only;

rot_angle       - rotate drawing 90, 180 or 270 degrees counterclockwise
                  for HP-GL, HP-GL/2 only;

view            - 3D model view (iso, front, rear, left, right, top, bottom);

width,height    - in pixels for convertion from 2D vector/3D formats
                  to 2D raster formats. 640x480 by default.

pos             - shift drawing into positive coordinates area
                  for HP-GL only;
)";

struct ViewWord {
    std::string_view word;
    ViewKeyword view;
};

// Compared exactly and in lower case as written; "Top" or "top " is not a view.
constexpr ViewWord VIEW_WORDS[] = {
    {"iso", VIEW_ISO},     {"left", VIEW_LEFT},   {"right", VIEW_RIGHT}, {"top", VIEW_TOP},
    {"bottom", VIEW_BOTTOM}, {"front", VIEW_FRONT}, {"rear", VIEW_REAR},
};

// Reads numbers the way formatted input reads "%lf" and "%d" fields separated
// by single commas: each field may start with blanks, the first that does not
// convert ends the scan. Integers are read as strtol reads them.
class NumberScanner {
public:
    // Keeps a pointer into the string's own buffer, so the string must outlive the scanner and
    // stay unchanged meanwhile.
    explicit NumberScanner(const std::string& text) : p_(text.c_str()) {}

    bool Real(double& value)
    {
        if (stopped_)
            return false;
        char* end = nullptr;
        double v = std::strtod(p_, &end);
        // strtod leaves end at the start when nothing converts. value is then untouched, so the
        // caller's default stands.
        if (end == p_)
            return Stop();
        value = v;
        p_ = end;
        return true;
    }

    bool Integer(long& value)
    {
        if (stopped_)
            return false;
        char* end = nullptr;
        // A number too large for a long comes back as the nearest limit, not as a failure, so
        // callers check or clamp the range. "12.5" yields 12, and the point left behind then fails
        // the next Comma().
        long v = std::strtol(p_, &end, 10);
        if (end == p_)
            return Stop();
        value = v;
        p_ = end;
        return true;
    }

    bool Comma()
    {
        // Blanks are skipped before a number but not before a comma: "1, 2" is read through, "1
        // ,2" stops after the 1.
        if (stopped_ || *p_ != ',')
            return Stop();
        ++p_;
        return true;
    }

private:
    bool Stop()
    {
        // Once set, every later call fails too, so a chain of reads cannot pick up again in the
        // middle of the text.
        stopped_ = true;
        return false;
    }

    const char* p_;
    bool stopped_ = false;
};

bool StartsWith(const std::string& text, std::string_view prefix)
{
    // compare cuts the length to what the text has, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

CommandLine Usage()
{
    CommandLine usage;
    // Status 1 marks arguments that were wrong, as opposed to the 0 of a bare command line. The
    // road keeps its default, which ApplyCommandLineSettings takes as nothing to apply.
    usage.usageStatus = 1;
    return usage;
}

// "name[,format[,view]]"
CommandLine ParsePrintRoad(const std::string& option, const std::string& argument)
{
    CommandLine result;
    result.road = CommandRoad::Print;
    // Only the third character is looked at: "-p1" prints one to one, and other endings print
    // fitted to the page.
    result.printOneToOne = option.size() > 2 && option[2] == '1';

    FileArgument input = SplitFileArgument(argument);
    result.inputPath = input.name;
    if (input.remainder) {
        // The whole remainder has to be one view word, so a trailing comma, which leaves an empty
        // remainder, leads to the usage text.
        result.view = ParseViewWord(*input.remainder);
        if (result.view == VIEW_NONE)
            return Usage();
    }
    if (input.format) {
        result.inputType = ParseFormatKeyword(*input.format);
        if (result.inputType == FILE_TYPE_NONE)
            return Usage();
    }
    return result;
}

// The output option: "pos…", "pupd…" or "width,height…".
bool ParseOutputOption(const std::string& option, CommandLine& result)
{
    if (StartsWith(option, "pos")) {
        result.shiftToPositive = true;
        return true;
    }
    if (StartsWith(option, "pupd")) {
        result.plainPenUpDown = true;
        return true;
    }
    NumberScanner scan(option);
    long width = 0, height = 0;
    // Both numbers are required: "800,600" sets the size, while "800" alone fails at the comma.
    if (!(scan.Integer(width) && scan.Comma() && scan.Integer(height)))
        return false;
    // A raster of no pixels, or one whose size does not fit an int, cannot be made.
    if (width < 1 || width > INT_MAX || height < 1 || height > INT_MAX)
        return false;
    result.sizeGiven = true;
    result.outputWidth = static_cast<int>(width);
    result.outputHeight = static_cast<int>(height);
    return true;
}

// "x,y,w,h[,rotation[,a[,b]]]": at least the four window numbers.
bool ParseWindowList(const std::string& list, CommandLine& result)
{
    NumberScanner scan(list);
    double x = 0, y = 0, w = 0, h = 0;
    // result is written only after all four numbers have been read, so a failed list leaves it as
    // it was.
    if (!(scan.Real(x) && scan.Comma() && scan.Real(y) && scan.Comma() && scan.Real(w) && scan.Comma() &&
          scan.Real(h)))
        return false;
    long rotation = 0, valueA = 0, valueB = 0;
    // The optional values are read in order until one is missing, and the rest stay 0.
    // "0,0,1,0.5,90" gives a window of 1 by 0.5 at the origin, rotation 90 and zero for both HP-GL
    // values.
    if (scan.Comma() && scan.Integer(rotation) && scan.Comma() && scan.Integer(valueA) && scan.Comma())
        scan.Integer(valueB);
    result.windowGiven = true;
    result.windowX = x;
    result.windowY = y;
    result.windowW = w;
    result.windowH = h;
    result.rotation = ClampToInt(rotation);
    result.hpglValueA = ClampToInt(valueA);
    result.hpglValueB = ClampToInt(valueB);
    return true;
}

// "input[,format[,rest]] output,format[,option]"
CommandLine ParseConvertRoad(const std::string& inputArgument, const std::string& outputArgument)
{
    CommandLine result;
    result.road = CommandRoad::Convert;

    FileArgument output = SplitFileArgument(outputArgument);
    // The output must name its format, as there is no content yet to tell it from; the input may
    // leave it out.
    if (!output.format)
        return Usage();
    result.outputPath = output.name;
    if (output.remainder && !ParseOutputOption(*output.remainder, result))
        return Usage();
    result.outputType = ParseFormatKeyword(*output.format);
    if (result.outputType == FILE_TYPE_NONE)
        return Usage();

    FileArgument input = SplitFileArgument(inputArgument);
    result.inputPath = input.name;
    if (!input.format)
        return result;  // the type comes from the content
    if (input.remainder) {
        result.view = ParseViewWord(*input.remainder);
        // The view word is tried first, and only a remainder that is none is read as numbers:
        // "front" sets the view, "0,0,1,1,90" the window and rotation.
        if (result.view == VIEW_NONE && !ParseWindowList(*input.remainder, result))
            return Usage();
    }
    result.inputType = ParseFormatKeyword(*input.format);
    if (result.inputType == FILE_TYPE_NONE)
        return Usage();
    // Another angle does not reject the command: 45, 360 and -90 all become 0, and the window
    // still applies.
    if (result.rotation != 90 && result.rotation != 180 && result.rotation != 270)
        result.rotation = 0;
    return result;
}

}  // namespace

FileArgument SplitFileArgument(const std::string& argument)
{
    FileArgument parts;
    // Only the first two commas split; later ones stay in the remainder. "a.plt,hpgl,0,0,1,1"
    // gives "a.plt", "hpgl" and "0,0,1,1". A path that contains a comma is therefore cut there. A
    // part without its comma stays unset, while a trailing comma gives an empty one.
    size_t first = argument.find(',');
    parts.name = argument.substr(0, first);
    if (first == std::string::npos)
        return parts;
    size_t second = argument.find(',', first + 1);
    parts.format = argument.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos)
        parts.remainder = argument.substr(second + 1);
    return parts;
}

ViewKeyword ParseViewWord(std::string_view word)
{
    for (const ViewWord& v : VIEW_WORDS)
        if (v.word == word)
            return v.view;
    return VIEW_NONE;
}

Matrix3x4 ViewMatrixFor(ViewKeyword view)
{
    switch (view) {
    case VIEW_ISO:
        // The one view that depends on the settings: it returns the matrix they hold at the time
        // of the call.
        return globalSettings.isoViewMatrix;
    case VIEW_LEFT:
        // In the fixed views, the nine numbers after the three zeros, taken as three triples, form
        // a pure rotation (determinant 1), so the model is turned but not mirrored or scaled.
        // Changing the sign of a single entry would mirror it.
        return Matrix3x4(0, 0, 0, 0, 0, -1, 0, 1, 0, 1, 0, 0);
    case VIEW_RIGHT:
        return Matrix3x4(0, 0, 0, 0, 0, 1, 0, 1, 0, -1, 0, 0);
    case VIEW_TOP:
        return Matrix3x4(0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0);
    case VIEW_BOTTOM:
        return Matrix3x4(0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 0);
    case VIEW_FRONT:
        return Matrix3x4(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    case VIEW_REAR:
        return Matrix3x4(0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1);
    case VIEW_NONE:
        break;
    }
    return Matrix3x4();
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return CommandLine();  // the bare command line: usage, status 0
    const std::string& first = arguments[0];
    // A leading '-' makes the argument an option, so an input file whose name starts with one
    // cannot be converted under that name. "-p" without a file ends in the usage text.
    if (!first.empty() && first[0] == '-') {
        if (first.size() > 1 && first[1] == 'p' && arguments.size() > 1)
            return ParsePrintRoad(first, arguments[1]);
        return Usage();
    }
    // arguments holds no program name: the first is the input and the second the output. Any
    // further ones are ignored.
    if (arguments.size() < 2)
        return Usage();
    return ParseConvertRoad(arguments[0], arguments[1]);
}

void ApplyCommandLineSettings(const CommandLine& commandLine, GlobalSettings& settings)
{
    if (commandLine.road == CommandRoad::Usage)
        return;
    settings.commandLineMode = 1;
    // Each setting is written only when the command line asked for it; otherwise the value already
    // in settings remains.
    if (commandLine.printOneToOne)
        settings.printFitToPage = 0;
    if (commandLine.shiftToPositive)
        settings.shiftToPositive = 1;
    if (commandLine.plainPenUpDown)
        settings.plainPenUpDown = 1;
    if (commandLine.sizeGiven) {
        settings.outputWidth = commandLine.outputWidth;
        settings.outputHeight = commandLine.outputHeight;
    }
    // Only the two HP-GL values go to the settings; the window and the rotation stay in the
    // CommandLine. A list that stops before these values stores zeros.
    if (commandLine.windowGiven) {
        settings.hpglValueA = commandLine.hpglValueA;
        settings.hpglValueB = commandLine.hpglValueB;
    }
}

std::string_view UsageText()
{
    return USAGE_TEXT;
}
