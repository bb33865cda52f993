/*
 * Builds the fixed 80-column lines of an IGES file, section by section. IgesLines measures the
 * column from the output file's own position, pads the text and numbers the line; the global and
 * entity code keep the running counts it prints in IgesCounters. IgesParameterLines instead
 * collects one entity's record in a string, so its line count is known before anything reaches the
 * file. IgesEntityWriter uses that count in the directory pass and the text itself in the
 * parameter pass. The terminate line prints the counts, so it comes last.
 */
#include "plot/IgesRecords.h"

#include "platform/ProgramName.h"

namespace {

// The Hollerith count 15 is fixed: 4 year digits, 4 for month and day, the point, and 6 for the
// time, as in 20240307.140509. A year of more than four digits would no longer match it.
void PutDate(TextOutputFile& file, const ZafDateData& date)
{
    file.PrintInt("15H%4d", date.year);
    file.PrintInt2("%02d%02d.", date.month, date.day);
    file.PrintInt2("%02d%02d", date.hour, date.minute);
    file.PrintInt("%02d", date.second);
}

// Coordinates with a delimiter each, the last one's given.
void AddPoint(IgesParameterLines& lines, const Vec3d& p, const char* lastFormat = "%lg,")
{
    lines.Add("%lg,", p.x);
    lines.Add("%lg,", p.y);
    lines.Add(lastFormat, p.z);
}

}  // namespace

void IgesLines::FillTo(int column)
{
    if (Column() < column)
        file_.PutString(std::string(static_cast<size_t>(column - Column()), ' '));
}

void IgesLines::End(char section, int number)
{
    // Nothing is padded here, so the caller must have brought the line to column 72; the letter
    // and seven digits then make 80. Moving lineStart_ past the newline sets Column() back to 0.
    file_.PutChar(section);
    file_.PrintInt("%07d\n", number);
    lineStart_ = file_.Tell();
}

void IgesLines::FilledLine(char section, int& count)
{
    FillTo(IGES_TEXT_COLUMNS);
    End(section, ++count);
}

void IgesLines::PutLines(const std::string& text)
{
    // The text must end with a newline, because the next line is taken to start right after it.
    file_.PutString(text);
    lineStart_ = file_.Tell();
}

void PutIgesStartSection(IgesLines& lines)
{
    lines.File().PutString(PROGRAM_VERSION_TEXT);
    lines.FillTo(IGES_TEXT_COLUMNS);
    lines.End('S', 1);
}

void PutIgesGlobalSection(IgesLines& lines, IgesCounters& counters, std::string_view fileName,
                          const ZafDateData& date, double resolution, double largestCoordinate)
{
    TextOutputFile& file = lines.File();
    // The file name may take several lines: a Hollerith count of its bytes,
    // the text broken after every 72 of them.
    const std::string piece = ",,7Hunnamed," + std::to_string(fileName.size()) + "H" + std::string(fileName) + ",";
    for (size_t at = 0; at < piece.size(); at += IGES_TEXT_COLUMNS) {
        const std::string_view part = std::string_view(piece).substr(at, IGES_TEXT_COLUMNS);
        file.PutString(part);
        if (part.size() == static_cast<size_t>(IGES_TEXT_COLUMNS))
            lines.End('G', ++counters.global);
    }
    // A piece that fills its last line exactly was already ended in the loop, and no blank line
    // follows. The fixed text takes 16 bytes with a two-digit count, so a 56-byte name gives
    // exactly 72.
    if (lines.Column() > 0)
        lines.FilledLine('G', counters.global);

    // With a program text of 14 characters each copy takes 18 columns, and the 35 fixed ones bring
    // the line to 71 of 72. One character more adds two columns, and FillTo pads but never cuts.
    const std::string version = std::to_string(std::string(PROGRAM_VERSION_TEXT).size()) + "H" + PROGRAM_VERSION_TEXT + ",";
    file.PutString(version + version + "32,38,6,99,15,7Hunnamed,1.0,2,2HMM,");
    lines.FilledLine('G', counters.global);

    file.PrintInt("%d,", IGES_WEIGHT_STEPS);
    file.PrintDouble("%lg,", IGES_MAX_WIDTH_MM);
    PutDate(file, date);
    file.PrintDouble(",%lg,", resolution);
    lines.FilledLine('G', counters.global);

    file.PrintDouble("%G,,,11,0,", largestCoordinate);
    PutDate(file, date);
    file.PutString(",;");
    lines.FilledLine('G', counters.global);
}

void PutIgesTerminateSection(IgesLines& lines, const IgesCounters& counters)
{
    // Four counts of 8 columns and 40 blanks reach column 72. The Start count is fixed at 1
    // because PutIgesStartSection writes a single line.
    TextOutputFile& file = lines.File();
    file.PutString("S0000001");
    file.PrintInt("G%07d", counters.global);
    file.PrintInt("D%07d", counters.directory);
    file.PrintInt("P%07d", counters.parameter);
    file.PutString(std::string(40, ' ') + "T0000001");
}

IgesParameterLines::IgesParameterLines(std::string& text, int linesBefore, int entity)
    : text_(text), nextNumber_(linesBefore + 1), directoryPointer_(2 * entity - 1)
{
    text_.clear();
}

void IgesParameterLines::Add(std::string_view parameter)
{
    // Exactly 64 characters still fit. A parameter longer than that also ends a line already
    // begun, so the cutting loop below starts on an empty one.
    if (!line_.empty() && line_.size() + parameter.size() > static_cast<size_t>(IGES_PARAMETER_TEXT))
        EndLine();
    // A number wider than a whole line (a colour of 1e100 percent) cannot
    // be kept in one piece; cut, it still leaves every line 80 columns.
    while (parameter.size() > static_cast<size_t>(IGES_PARAMETER_TEXT)) {
        line_ = parameter.substr(0, IGES_PARAMETER_TEXT);
        parameter.remove_prefix(IGES_PARAMETER_TEXT);
        EndLine();
    }
    line_ += parameter;
}

void IgesParameterLines::Add(const char* format, double value)
{
    Add(FormatInCLocale(format, value));
}

void IgesParameterLines::AddInt(const char* format, int value)
{
    Add(FormatInCLocale(format, value));
}

int IgesParameterLines::Finish()
{
    // Even a record without parameters gets one line, so the entity's parameter pointer has a line
    // to refer to.
    if (!line_.empty() || count_ == 0)
        EndLine();
    return count_;
}

void IgesParameterLines::EndLine()
{
    // 65 columns, the pointer in 7, "P" and 7 digits make 80. Since the text stops at 64, column
    // 65 stays blank before the pointer.
    line_.resize(IGES_PARAMETER_COLUMNS, ' ');
    text_ += line_;
    text_ += FormatInCLocale("%7dP", directoryPointer_);
    text_ += FormatInCLocale("%07d\n", nextNumber_++);
    line_.clear();
    ++count_;
}

int WriteIgesColor(std::string& text, double red, double green, double blue, int linesBefore, int entity)
{
    IgesParameterLines lines(text, linesBefore, entity);
    lines.Add("314,");
    lines.Add("%lf,", red * 100);
    lines.Add("%lf,", green * 100);
    lines.Add("%lf,", blue * 100);
    // The comma after blue leaves one more parameter empty before the record ends.
    lines.Add(";");
    return lines.Finish();
}

int WriteIgesCopiousData(std::string& text, const Vec3d corners[3], int linesBefore, int entity)
{
    IgesParameterLines lines(text, linesBefore, entity);
    // Interpretation 2 (x, y, z triples), four points.
    lines.Add("106,2,4,");
    for (int i = 0; i < 3; ++i)
        AddPoint(lines, corners[i]);
    AddPoint(lines, corners[0], "%lg;");
    return lines.Finish();
}

int WriteIgesPlane(std::string& text, const Vec3d& normal, const Vec3d& corner, int linesBefore, int entity)
{
    IgesParameterLines lines(text, linesBefore, entity);
    lines.Add("108,");
    AddPoint(lines, normal);
    // The plane's equation is normal · p = d, and the corner lies on it, so the dot product gives
    // d.
    lines.Add("%lg,", normal.Dot(corner));
    // The bounding curve is the entity just before.
    lines.AddInt("%d,", 2 * entity - 3);
    // The display symbol's place, and its size 0.
    AddPoint(lines, corner, "%lg,0;");
    return lines.Finish();
}

int WriteIgesLine(std::string& text, const Vec3d& start, const Vec3d& end, int linesBefore, int entity)
{
    IgesParameterLines lines(text, linesBefore, entity);
    lines.Add("110,");
    AddPoint(lines, start);
    AddPoint(lines, end, "%lg;");
    return lines.Finish();
}

void IgesEntityWriter::PutDirectoryEntry(const IgesEntityKind& kind, int parameterLines)
{
    TextOutputFile& file = lines_.File();
    // Type, parameter pointer, structure, line font, level, view, matrix,
    // label display and status; then type, weight, colour, parameter line
    // count, form, two reserved fields, the label and its subscript.
    const int first[] = {kind.type, linesBefore_ + 1, 0, 0, 0, 0, 0, 0};
    // Eight fields of 8 columns and the zero-filled status make 72, so no fill is needed. In the
    // second line five numbers, 16 blanks, the label and the subscript make 72 again.
    for (int value : first)
        file.PrintInt("%8d", value);
    file.PrintInt("%08d", kind.status);
    lines_.End('D', ++counters_.directory);
    const int second[] = {kind.type, kind.weight, kind.color, parameterLines, kind.form};
    for (int value : second)
        file.PrintInt("%8d", value);
    file.PutString(std::string(16, ' '));
    file.PutString(FormatInCLocale("%-8.8s", kind.label));
    file.PrintInt("%8d", 0);
    lines_.End('D', ++counters_.directory);
}
