#pragma once

// The record layout of the IGES files the plot and model views write: lines
// of 80 characters, the text in columns 1 to 72, the section letter in 73
// and the line's number in the section in 74 to 80. Start, Global, Directory,
// Parameter and Terminate sections; each entity takes two directory lines
// and as many parameter lines as its record needs, a parameter never split
// between two of them. The entities are walked twice, once for their
// directory entries and once for their parameter records, and the same
// function builds each record both times, so the pointers agree.

#include "model/Geometry.h"
#include "platform/ZafDate.h"
#include "shell/OutputFile.h"

#include <cstdint>
#include <string>
#include <string_view>

// Columns of an IGES line before its section letter, those a parameter line
// fills before its directory pointer, and the parameters' share of them.
inline constexpr int IGES_TEXT_COLUMNS = 72;
inline constexpr int IGES_PARAMETER_COLUMNS = 65;
inline constexpr int IGES_PARAMETER_TEXT = 64;

// The line weight gradations and the widest line they reach, in millimetres.
inline constexpr int IGES_WEIGHT_STEPS = 32767;
inline constexpr double IGES_MAX_WIDTH_MM = 327.67;

// Directory status of a definition (a colour) and of a blanked, physically
// dependent entity (a plane's bounding curve); others have 0.
inline constexpr int IGES_STATUS_DEFINITION = 200;
inline constexpr int IGES_STATUS_DEPENDENT = 1010000;

// Lines written so far in each section.
struct IgesCounters {
    int global = 0;
    int directory = 0;
    int parameter = 0;
};

// The file's lines: the column reached on the current one, the fill, and the
// numbered line ends of each section. Columns come from the file's own
// count of bytes, so every number is written by the file in the "C" locale.
class IgesLines {
public:
    explicit IgesLines(TextOutputFile& file) : file_(file), lineStart_(file.Tell()) {}

    TextOutputFile& File() { return file_; }
    int64_t Column() const { return file_.Tell() - lineStart_; }

    // Blanks up to the column; nothing when the line reaches it already.
    void FillTo(int column);
    // The section letter and the line's number in it, then the line end.
    void End(char section, int number);
    // Text filled to the text columns and ended as the next line of the section.
    void FilledLine(char section, int& count);
    // Whole lines built beforehand, such as a parameter record.
    void PutLines(const std::string& text);

private:
    TextOutputFile& file_;
    int64_t lineStart_;
};

// "Vantoric V3.20" as the Start section's one line.
void PutIgesStartSection(IgesLines& lines);

// The global parameters in four pieces, each ended on a line of its own:
// delimiters, product and file name (as many lines as it takes), then the
// producer, number sizes, receiver, units in millimetres, line weights,
// date, resolution ("%lg"), largest coordinate ("%G"), version and drafting
// standard. The file name is written as given; its Hollerith count is its
// length in bytes.
void PutIgesGlobalSection(IgesLines& lines, IgesCounters& counters, std::string_view fileName,
                          const ZafDateData& date, double resolution, double largestCoordinate);

// The counts of the four sections before it, and no line end after it.
void PutIgesTerminateSection(IgesLines& lines, const IgesCounters& counters);

// One entity's parameter record, built line by line into a caller's text:
// each line at most 64 characters of parameters, filled to column 65, then
// the entity's directory pointer in 7 columns, "P" and the line's number.
class IgesParameterLines {
public:
    // linesBefore: parameter lines before this record; entity: its number from 1.
    IgesParameterLines(std::string& text, int linesBefore, int entity);

    // One parameter with its delimiter ("12.5,"): on a new line when it
    // would pass the parameter columns.
    void Add(std::string_view parameter);
    void Add(const char* format, double value);
    void AddInt(const char* format, int value);
    // Ends the last line; the number of lines.
    int Finish();

private:
    void EndLine();

    std::string& text_;
    std::string line_;
    int nextNumber_;
    int directoryPointer_;
    int count_ = 0;
};

// The parameter records of the entities written, each into text (emptied
// first) and returning its number of lines; linesBefore and entity as for
// IgesParameterLines. 314: a colour in percent of the fractions given.
int WriteIgesColor(std::string& text, double red, double green, double blue, int linesBefore, int entity);
// 106 form 12: the triangle's corners and the first again, a closed curve.
int WriteIgesCopiousData(std::string& text, const Vec3d corners[3], int linesBefore, int entity);
// 108 form 1: the plane through the corner with that normal, bounded by the
// copious-data curve of the entity before it.
int WriteIgesPlane(std::string& text, const Vec3d& normal, const Vec3d& corner, int linesBefore, int entity);
// 110: the line from start to end.
int WriteIgesLine(std::string& text, const Vec3d& start, const Vec3d& end, int linesBefore, int entity);

enum class IgesPass { Directory, Parameter };

// What the directory entry says of an entity besides its pointers.
struct IgesEntityKind {
    int type;
    int status;
    int weight;
    int color;  // a colour number, or minus a colour definition's directory line
    int form;
    const char* label;  // up to 8 characters
};

// Writes the entities of one pass in order, numbering them from 1: the
// directory pass writes each entity's two directory lines, the parameter
// pass its record, so both see the same records.
class IgesEntityWriter {
public:
    IgesEntityWriter(IgesLines& lines, IgesCounters& counters, IgesPass pass)
        : lines_(lines), counters_(counters), pass_(pass)
    {
    }

    // The number the next entity gets; its first directory line is 2n - 1.
    int NextEntity() const { return entity_; }

    // build(text, linesBefore, entity) is one of the Write functions above.
    template <class Build>
    void Put(const IgesEntityKind& kind, Build&& build)
    {
        const int count = build(record_, linesBefore_, entity_);
        if (pass_ == IgesPass::Directory)
            PutDirectoryEntry(kind, count);
        else
            lines_.PutLines(record_);
        linesBefore_ += count;
        if (pass_ == IgesPass::Parameter)
            counters_.parameter = linesBefore_;
        ++entity_;
    }

private:
    void PutDirectoryEntry(const IgesEntityKind& kind, int parameterLines);

    IgesLines& lines_;
    IgesCounters& counters_;
    IgesPass pass_;
    int entity_ = 1;
    int linesBefore_ = 0;
    std::string record_;
};
