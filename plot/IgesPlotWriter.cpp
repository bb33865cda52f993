#include "plot/IgesPlotWriter.h"

#include "platform/ProgramName.h"
#include "platform/ZafDate.h"
#include "plot/CadPlotWriting.h"
#include "plot/PlotPage.h"
#include "plot/PlotView.h"
#include "plot/PlotWriterFrame.h"
#include "shell/ColorTables.h"
#include "shell/GlobalSettings.h"
#include "shell/Numeric.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The line weight gradations and the widest line they reach, in millimetres.
constexpr int IGES_WEIGHT_STEPS = 32767;
constexpr double IGES_MAX_WIDTH_MM = 327.67;

enum class IgesPass { Directory, Parameter };

// The file's lines: the column reached on the current one, the fill, and the
// numbered line ends of each section. Columns come from the file's own
// count of bytes, so every number is written by the file in the "C" locale.
class IgesLines {
public:
    explicit IgesLines(TextOutputFile& file) : file_(file), lineStart_(file.Tell()) {}

    TextOutputFile& File() { return file_; }
    int64_t Column() const { return file_.Tell() - lineStart_; }

    // Blanks up to the column; nothing when the line reaches it already.
    void FillTo(int column)
    {
        if (Column() < column)
            file_.PutString(std::string(static_cast<size_t>(column - Column()), ' '));
    }

    // The section letter and the line's number in it, then the line end.
    void End(char section, int number)
    {
        file_.PutChar(section);
        file_.PrintInt("%07d\n", number);
        lineStart_ = file_.Tell();
    }

    // Text filled to the text columns and ended as the next line of the section.
    void FilledLine(char section, int& count)
    {
        FillTo(IGES_TEXT_COLUMNS);
        End(section, ++count);
    }

    // A parameter line's end: its entity's first directory line, and its own number.
    void EndParameters(int directoryLine, int& count)
    {
        FillTo(IGES_PARAMETER_COLUMNS);
        file_.PrintInt("%7d", directoryLine);
        End('P', ++count);
    }

private:
    TextOutputFile& file_;
    int64_t lineStart_;
};

// Counters of one file: lines written in each section, and the entity being
// written (from 1 in each pass). An entity takes directory lines 2k - 1 and
// 2k and parameter line k.
struct IgesCounters {
    int global = 0;
    int directory = 0;
    int parameter = 0;
    int entity = 1;
};

class IgesEmitter : public PlotEmitter {
public:
    IgesEmitter(const PlotView& view, IgesLines& lines, IgesCounters& counters, IgesPass pass)
        : view_(view), lines_(lines), file_(lines.File()), counters_(counters), pass_(pass)
    {
    }

    void SetUpPen() override
    {
        CadColorFractions c = CadPenColor(view_);
        weight_ = LineWeight();
        if (globalSettings.colorMode == COLOR_MODE_MONOCHROME) {
            color_ = 1;  // the colour number of black
            return;
        }
        if (globalSettings.colorMode == COLOR_MODE_GREY) {
            const double grey = 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
            c = {grey, grey, grey};
        }
        if (pass_ == IgesPass::Directory) {
            counters_.directory += 2;
            PutDirectoryEntry(314, 200, 0, NearestIgesColor(c.red, c.green, c.blue), "COLOR   ");
            // Lines refer to a colour definition by minus its first directory line.
            color_ = 1 - counters_.directory;
        } else {
            file_.PrintDouble("314,%lf,", c.red * 100);
            file_.PrintDouble("%lf,", c.green * 100);
            file_.PrintDouble("%lf,;", c.blue * 100);
            lines_.EndParameters(2 * counters_.entity - 1, counters_.parameter);
        }
        ++counters_.entity;
    }

    // A horizontal line of half the pen's width plots the dot.
    void Point(const IntPoint& p, int) override
    {
        const double x = CadMillimetres(p.x);
        const double y = CadMillimetres(p.y);
        PutLine(x, y, x + weight_ * 0.005, y);
    }

    void Segment(const IntPoint& start, const IntPoint& end, bool) override
    {
        // A line of no length is a dot on a plotter, but CAD readers refuse
        // it, and with it the whole file: it becomes a dot as points do.
        if (start.x == end.x && start.y == end.y) {
            Point(start, 0);
            return;
        }
        PutLine(CadMillimetres(start.x), CadMillimetres(start.y), CadMillimetres(end.x), CadMillimetres(end.y));
    }

private:
    // The pen's width in hundredths of a millimetre at the plot scale, the
    // thinnest for thin lines.
    int LineWeight() const
    {
        if (globalSettings.thinLines)
            return 1;
        const double width = view_.PenWidthMm() * globalSettings.plotScale;
        if (width > IGES_MAX_WIDTH_MM)
            return IGES_WEIGHT_STEPS;
        return SaturateToInt(std::trunc(width * 100));
    }

    void PutLine(double x1, double y1, double x2, double y2)
    {
        if (pass_ == IgesPass::Directory) {
            counters_.directory += 2;
            PutDirectoryEntry(110, 0, weight_, color_, "LINE    ");
        } else {
            file_.PrintDouble("110,%lg,", x1);
            file_.PrintDouble("%lg,0,", y1);
            file_.PrintDouble("%lg,", x2);
            file_.PrintDouble("%lg,0;", y2);
            lines_.EndParameters(2 * counters_.entity - 1, counters_.parameter);
        }
        ++counters_.entity;
    }

    // The entity's two directory lines, ending at line D: type, parameter
    // line, structure, line font, level, view, matrix, label display and
    // status; then type, weight, colour, one parameter line, form 0, the
    // label and its subscript 0.
    void PutDirectoryEntry(int type, int status, int weight, int color, const char* label)
    {
        const int first[] = {type, counters_.entity, 0, 0, 0, 0, 0, 0};
        for (int value : first)
            file_.PrintInt("%8d", value);
        file_.PrintInt("%08d", status);
        lines_.End('D', counters_.directory - 1);
        const int second[] = {type, weight, color, 1, 0};
        for (int value : second)
            file_.PrintInt("%8d", value);
        file_.PutString("                ");
        file_.PutString(label);
        file_.PrintInt("%8d", 0);
        lines_.End('D', counters_.directory);
    }

    const PlotView& view_;
    IgesLines& lines_;
    TextOutputFile& file_;
    IgesCounters& counters_;
    IgesPass pass_;
    int weight_ = 0;
    int color_ = 0;  // the lines' colour field: 1, or minus a definition's line
};

void PutDate(TextOutputFile& file, const ZafDateData& date)
{
    file.PrintInt("15H%4d", date.year);
    file.PrintInt2("%02d%02d.", date.month, date.day);
    file.PrintInt2("%02d%02d", date.hour, date.minute);
    file.PrintInt("%02d", date.second);
}

// The global parameters in four pieces, each ended on a line of its own:
// delimiters, product and file name, then the producer, number sizes,
// receiver, units, line weights, date, resolution, largest coordinate,
// version and drafting standard.
void PutGlobalSection(IgesLines& lines, IgesCounters& counters, const std::string& path, const ZafDateData& date,
                      double halfDiagonal)
{
    TextOutputFile& file = lines.File();
    // The file name may take several lines: a Hollerith count of its bytes,
    // the text broken after every 72 of them.
    const std::string fileName = ",,7Hunnamed," + std::to_string(path.size()) + "H" + path + ",";
    for (size_t at = 0; at < fileName.size(); at += IGES_TEXT_COLUMNS) {
        const std::string_view part = std::string_view(fileName).substr(at, IGES_TEXT_COLUMNS);
        file.PutString(part);
        if (part.size() == static_cast<size_t>(IGES_TEXT_COLUMNS))
            lines.End('G', ++counters.global);
    }
    if (lines.Column() > 0)
        lines.FilledLine('G', counters.global);

    const std::string version = std::to_string(std::string(PROGRAM_VERSION_TEXT).size()) + "H" + PROGRAM_VERSION_TEXT + ",";
    file.PutString(version + version + "32,38,6,99,15,7Hunnamed,1.0,2,2HMM,");
    lines.FilledLine('G', counters.global);

    file.PrintInt("%d,", IGES_WEIGHT_STEPS);
    file.PrintDouble("%lg,", IGES_MAX_WIDTH_MM);
    PutDate(file, date);
    file.PrintDouble(",%lg,", globalSettings.plotScale * CAD_MM_PER_UNIT);
    lines.FilledLine('G', counters.global);

    file.PrintDouble("%G,,,11,0,", halfDiagonal);
    PutDate(file, date);
    file.PutString(",;");
    lines.FilledLine('G', counters.global);
}

}  // namespace

void PlotView::WriteIges(const std::string& path)
{
    PlotWriterFrame frame(*this);
    PlotPage* page = frame.PageToWrite();
    if (!page)
        return;
    frame.SetOutputBox();
    const ZafDateData date = ZafDateData::Now();
    // The largest coordinate is half the output box's diagonal, without the
    // plot scale; boxes reach +-2^30 plus margins, so sizes in 64 bits.
    const double widthMm = static_cast<double>(int64_t{outputBox.xmax} - outputBox.xmin + 1) * CAD_MM_PER_UNIT;
    const double heightMm = static_cast<double>(int64_t{outputBox.ymax} - outputBox.ymin + 1) * CAD_MM_PER_UNIT;
    const double halfDiagonal = 0.5 * std::sqrt(widthMm * widthMm + heightMm * heightMm);
    frame.WriteTextFile(path, [&](TextOutputFile& file) {
        IgesLines lines(file);
        IgesCounters counters;
        file.PutString(PROGRAM_VERSION_TEXT);
        lines.FillTo(IGES_TEXT_COLUMNS);
        lines.End('S', 1);
        PutGlobalSection(lines, counters, path, date, halfDiagonal);
        // Both walks see the same records and pen changes.
        for (IgesPass pass : {IgesPass::Directory, IgesPass::Parameter}) {
            frame.SetUpPage(*page);
            counters.entity = 1;
            IgesEmitter emitter(*this, lines, counters, pass);
            frame.WalkDrawing(*page, emitter);
            if (frame.HasMarkup(*page, true))
                frame.WalkMarkup(*page, emitter);
        }
        file.PutString("S0000001");
        file.PrintInt("G%07d", counters.global);
        file.PrintInt("D%07d", counters.directory);
        file.PrintInt("P%07d", counters.parameter);
        file.PutString(std::string(40, ' ') + "T0000001");
    });
}
